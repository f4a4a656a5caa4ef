/*
 * Writes the sound settings as two sections: [DIGITAL] with ID, port, DMA and IRQ, and [MIDI] with
 * ID and port. IDs and ports are in hex, with CR LF line ends.
 */
#include <cstdio>

#include "tools/datagen.h"

namespace datagen {

bool write_hmiset_cfg(const std::string& path, const SoundCardSettings& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "[DIGITAL]\r\nDeviceID=0x%x\r\nDevicePort=0x%x\r\nDeviceDMA=%d\r\nDeviceIRQ=%d\r\n"
                "[MIDI]\r\nDeviceID=0x%x\r\nDevicePort=0x%x\r\n",
                s.digital_id, s.digital_port, s.digital_dma, s.digital_irq, s.midi_id, s.midi_port);
  return write_file(path, text);
}

}  // namespace datagen
