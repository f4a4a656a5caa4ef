// The stand-in keyboard controller: host keys become scan codes (set 1) at port 60h, each one
// raising IRQ 1 (int 9) on the main thread. The controller also holds the interrupt
// controller's command port 20h, where handlers signal end of interrupt.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr uint8_t KEYBOARD_VECTOR = 9;

// Typematic repeat of the last key pressed: first repeat after the delay, then at the rate.
constexpr int64_t TYPEMATIC_DELAY_US = 500000;
constexpr int64_t TYPEMATIC_PERIOD_US = 92000;  // 10.9 per second
// A host key pressed and released within one instant still reaches the program as held for
// this long, and a key pressed again at once after its release stays up this long first, so a
// program that looks at its key table once a frame sees every press.
constexpr int64_t KEY_MIN_HOLD_US = 50000;

// The set-1 bytes a host key (SDL scancode) sends when pressed and when released; both empty
// for a key the PC keyboard does not have. Pause sends its whole sequence on press and nothing
// on release.
struct ScanCodes {
  std::vector<uint8_t> make, brk;
};
ScanCodes scan_codes_for_host_key(int sdl_scancode);
// The host key (SDL scancode) that sends the set-1 code, with 0 or E0h as its prefix; 0 for none.
int host_key_for_scan_code(uint8_t prefix, uint8_t code);

// Feeds one host event to the keyboard and the mouse (the machine's input listener).
void machine_input_event(const HostInputEvent& event);

// Sends raw bytes as the keyboard would, one interrupt each (tests and scripts).
void keyboard_send_codes(const std::vector<uint8_t>& bytes);
// Bytes waiting in the controller, not yet taken by an int 9 handler.
size_t keyboard_pending();
// Typematic repeats and held releases come due with machine time; the host calls this at
// every pump.
void keyboard_tick();
