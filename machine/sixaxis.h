// The stand-in for the six-axis controller's resident driver, present when the machine
// settings ask for it (VD_SIXAXIS=1). Its control block lies in the driver's own resident
// memory, below the DOS memory the extender hands out; the program is given its linear
// address with "-control 38912". Byte 0 names the driver's interrupt; raising it refreshes
// the block: six int16 axes at offsets 4..15 (full deflection is +-512) and the button bits
// at 16..19.
//
// The axes follow the host's first controller when it has six axes (a game controller: left
// stick x and y, right stick x and y, left and right trigger) and its buttons 1..6 the bits
// 0..5; once a test or a script sets values, they are kept instead.
#pragma once

#include <cstdint>

constexpr uint32_t SIXAXIS_BLOCK = 0x9800;
constexpr uint32_t SIXAXIS_BLOCK_BYTES = 20;
constexpr uint8_t SIXAXIS_INTERRUPT = 0x61;
constexpr int SIXAXIS_AXES = 6;
constexpr int SIXAXIS_BUTTONS = 6;
constexpr int32_t SIXAXIS_FULL = 512;

// Tests and scripts: axis 0..5 reports `value`; button 0..5 is held or released. The block
// shows them at the next refresh.
void sixaxis_set_axis(int axis, int16_t value);
void sixaxis_set_button(int button, bool down);
// Refreshes seen since the driver was attached (tests).
int sixaxis_refresh_count();
