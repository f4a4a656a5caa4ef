// The sound layer's globals that the layers below it read and set. This file is the library
// vd_media_state at the bottom of the build, so it holds only data.
#include "media/sound.h"

int32_t hi_res_locked = 0;
