// The stand-in video card: VGA with a VESA BIOS offering 640x480x256 (mode 101h).
//
// The card answers int 10h and the VGA ports, holds 512 KB of video memory and builds the
// displayed picture from it. The host cannot trap plain pointer writes into A0000h, so the
// game reaches the 64 KB window through the vga_mem_* calls, which apply the card's
// addressing: chain-4 in mode 13h, planes by the map mask when unchained, the window
// position in mode 101h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "machine/machine.h"

constexpr uint32_t VGA_WINDOW = 0xA0000;           // linear address of the memory window
constexpr uint32_t VGA_WINDOW_SIZE = 0x10000;      // 64 KB
constexpr uint32_t VGA_VRAM_BYTES = 512 * 1024;    // 640x480 needs five banks: more than 256 KB
constexpr uint32_t VGA_PLANAR_BYTES = 256 * 1024;  // what the VGA modes reach: 4 planes of 64 KB

// Video memory through the window. Bytes outside A0000h..AFFFFh, or while the window is not
// mapped (text mode), are dropped; reads of them give FFh.
void vga_mem_write(uint32_t linear, const uint8_t* src, size_t n);
void vga_mem_fill(uint32_t linear, uint8_t value, size_t n);
void vga_mem_read(uint32_t linear, uint8_t* dst, size_t n);

// The refresh: builds the displayed picture from video memory, hands it to the host and waits
// for the 70 Hz refresh (machine_frame_presented). Every present path of the game ends here.
// The display start (CRTC 0Ch/0Dh, or the VESA display start) takes effect at the start of the
// next refresh, when the retrace latches it, as on the real card. Between presents the monitor
// keeps scanning out: at the start of every refresh the card builds the picture again when the
// latched start (or the mode) has changed since the last one, as page flipping does.
void vga_refresh();

// The last picture the card built (at a refresh or a mode set), at its own resolution:
// 640x480 in mode 101h, 320x200 in mode 13h, 320x400 with lines shown once.
struct VgaPicture {
  int width = 0, height = 0;
  const uint8_t* pixels = nullptr;  // width * height palette indices
  const uint8_t* rgb = nullptr;     // 768, 8 bits per component
};
VgaPicture vga_picture();

// What the card's BIOS offers; vga_attach resets it to Present (VBE 1.2 with mode 101h).
// Tests choose the others. Vbe2 is a VBE 2.0 BIOS that also offers 320x200x256 as mode 153h
// (banked like 101h, no linear frame buffer, no protected-mode interface).
enum class VesaBios { Present, Without101h, Absent, Vbe2 };
void vga_set_vesa_bios(VesaBios bios);

// A resident extension of the video BIOS, as a resident program hooks int 10h: it sees every
// call first and returns true when it has answered it. vga_attach removes it.
using VideoBiosExtension = std::function<bool(RealModeRegs&)>;
void vga_set_bios_extension(VideoBiosExtension extension);

// Linear video memory as the card holds it, for tests: VGA plane p, offset o lies at 4*o + p
// (so mode 13h address a lies at a), and VESA bank b, offset o at b*65536 + o.
const uint8_t* vga_vram();
