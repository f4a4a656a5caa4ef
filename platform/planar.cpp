/*
 * Splits a 320-pixel row across the four VGA planes: for each plane it sets the sequencer's map
 * mask, gathers that plane's 80 pixels and writes them to the same destination address.
 */
#include "platform/planar.h"

#include "machine/machine.h"
#include "machine/vga.h"

namespace {
constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr int PLANES = 4;
}  // namespace

void write_planar_row(const uint8_t* source, uint32_t destination) {
  uint8_t plane_bytes[PLANAR_ROW_PIXELS / PLANES];
  for (int p = 0; p < PLANES; ++p) {
    outp(SEQ_INDEX, SEQ_MAP_MASK);
    outp(SEQ_DATA, static_cast<uint8_t>(1 << p));
    // Pixel p + 4i goes to byte i of plane p, so row pixel 6 is byte 1 of plane 2.
    for (int i = 0; i < PLANAR_ROW_PIXELS / PLANES; ++i) plane_bytes[i] = source[p + i * PLANES];
    vga_mem_write(destination, plane_bytes, sizeof plane_bytes);
  }
}
