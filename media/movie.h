// Movie display options set by start-up.
#pragma once

#include <cstdint>

extern uint8_t movies_full_screen;  // "-window" clears it
extern uint8_t movie_half;          // "-half"
extern uint8_t movie_dithered;      // "-dithered"
