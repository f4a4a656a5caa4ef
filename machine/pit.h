// The stand-in interval timer's channel 2 (ports 42h, 43h and its gate in port 61h): counts
// down at 1,193,182 Hz of machine time in mode 2 (rate generator), from the count written low
// byte then high byte (0 stands for 65536). Command B4h programs it; command 80h latches the
// count, which then reads low byte then high byte. Port 61h bit 0 gates it: while the gate is
// low the count holds, and raising it starts the count again from the top.
//
// The count reads from the count written less one down to 0, and again, so the difference of
// two readings is the ticks between them (mod 65536) from the first tick on.
//
// Under the virtual clock machine time only moves when something moves it, so a program
// polling the count would wait for ever: a latch at the same instant as the one before, and
// with the same count, moves machine time on to the next device event, by at most 1 ms (not
// while interrupts are off).
#pragma once

#include <cstdint>

constexpr uint32_t PIT_INPUT_HZ = 1193182;
constexpr uint16_t PIT_CHANNEL2_PORT = 0x42;
constexpr uint16_t PIT_COMMAND_PORT = 0x43;
constexpr uint16_t PIT_GATE_PORT = 0x61;

void pit_attach();
