// The stand-in for a head tracker's resident driver, which hooks the mouse interrupt int 33h
// and answers the function group AH=64h. It is resident only when the machine settings say so
// (VD_TRACKER=mouse or VD_TRACKER=script):
//
//   AL=7Fh detect:      AX=7F64h
//   AL=03h descriptors: its descriptor records at ES:DI, CX = their byte count, AX=0
//   AL=04h configure:   takes 256 bytes at ES:DI, AX=0
//   AL=05h data:        one head-sensor record (int16 yaw, pitch, roll) and one puck record
//                       (int16 0, y, x, byte buttons) at ES:DI, CX=13, AX=0
//   AL=08h command:     BH=3 recentres (the head now reads as straight ahead), AH=0
//
// The head follows script commands and, with VD_TRACKER=mouse, the mouse while Right Ctrl is
// held: motion turns the head and the mouse buttons are the puck's buttons (Right Ctrl and
// that motion do not reach the keyboard and the mouse). The yaw word runs +-16384 (left is
// positive), the pitch word +-4224 (down is positive) from the centre.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

constexpr uint8_t HEADTRACKER_GROUP = 0x64;
constexpr int32_t HEADTRACKER_YAW_RANGE = 16384;
constexpr int32_t HEADTRACKER_PITCH_RANGE = 4224;
constexpr int32_t HEADTRACKER_YAW_PER_MICKEY = 64;
constexpr int32_t HEADTRACKER_PITCH_PER_MICKEY = 16;
constexpr int HEADTRACKER_BUTTONS = 3;

// Called first by the mouse driver: true when the call was the tracker's to answer.
bool headtracker_int33(RealModeRegs& regs);

// Tests and scripts: the words the sensor and the puck report (before recentring) and the
// puck's buttons 0..2.
void headtracker_set_head(int16_t yaw, int16_t pitch);
void headtracker_set_puck(int16_t x, int16_t y);
void headtracker_set_button(int button, bool down);
// Tests: other descriptor records, and the byte count reported with them (< 0: their size);
// the byte count reported with the data records (< 0: the true 13); function AL answers
// failure (7Fh: no answer) until the driver is attached again (-1: none).
void headtracker_set_descriptors(const std::vector<uint8_t>& records, int reported_count);
void headtracker_set_data_count(int reported_count);
void headtracker_fail_function(int function);
int headtracker_recentre_count();
