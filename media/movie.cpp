#include "media/movie.h"

uint8_t movies_full_screen = 1;
uint8_t movie_half = 0;
uint8_t movie_dithered = 0;
