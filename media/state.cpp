// The sound layer's globals that the layers below it read and set. This file is the library
// vd_media_state at the bottom of the build, so it holds only data.
#include "media/movie.h"
#include "media/sound.h"

int32_t hi_res_locked = 0;

uint8_t movies_full_screen = 1;
uint8_t movie_half = 0;
uint8_t movie_dithered = 0;
