// Full-screen palette flashes that run back to the normal palette over a number of frames.
#pragma once

#include <cstdint>

extern uint8_t fade_palette[768];  // shown while a fade runs
extern uint8_t fade_target[768];   // the palette the fade returns to
extern int32_t fade_time;          // remaining time in time_step units; 0: no fade runs

// The simulation's frame length in 1/1024 of a nominal frame, owned by the mission runtime.
extern int32_t time_step;

void palette_fade_white(int32_t length);
void palette_fade_tint();
void palette_fade_brighten();
void palette_fade_step();

// Back to the start state (tests and benchmarks): no fade running, the time step at 512.
void fade_reset();
