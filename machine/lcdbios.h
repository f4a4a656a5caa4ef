// The stand-in for "LCDBios", the resident video-BIOS extension of LCD shutter glasses. It is
// resident only when the machine settings say so (VD_LCD_GLASSES=1) and answers int 10h with
// AX=4FD3h and BH=3Dh; every other call goes on to the video BIOS.
//
//   BL=00h query:   AX=004Fh, CX=4C42h, DX=3344h, BH.BL = version 1.00
//   BL=01h start:   SI, DI, CX, DX = words 0..3 of the first page; answers DX:DI, the real-mode
//                   address of the shared block (four page words, then the status word),
//                   which it fills with those words and status 0
//   BL=02h stop
//   BL=04h prepare: CX=2 for line-interleaved images (BX = 80, one scan line of the unchained
//                   screen: the second eye's lines), CX=0 for page pairs (BX = 8000h)
//   BL=05h finish:  ends what prepare began
// Success answers AX=004Fh; a call out of order (start while started, stop while stopped,
// finish without prepare), an unknown CX or BL, or a failure a test asks for answers 014Fh.
// The stand-in keeps the picture as the program draws it: both eyes' lines stay on screen.
#pragma once

#include <cstdint>
#include <vector>

// The shared block lies in the extension's own resident memory, below the DOS memory the
// extender hands out.
constexpr uint16_t LCDBIOS_BLOCK_SEGMENT = 0x0900;
constexpr uint16_t LCDBIOS_BLOCK_OFFSET = 0x0010;
constexpr uint16_t LCDBIOS_INTERLEAVE_OFFSET = 80;
constexpr uint16_t LCDBIOS_PAGE_OFFSET = 0x8000;

// Every call the extension answered since it was attached, with its input registers.
struct LcdBiosCall {
  uint8_t function = 0;  // BL
  uint16_t cx = 0, dx = 0, si = 0, di = 0;
};
const std::vector<LcdBiosCall>& lcdbios_calls();
// The next call of `function` answers 014Fh (tests).
void lcdbios_fail_next(uint8_t function);
bool lcdbios_started();
