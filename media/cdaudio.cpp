// Not built yet: no CD drive answers.
#include "media/cdaudio.h"

int32_t cd_drive = 0;
int32_t cd_audio_disk = 0;
int32_t cd_track_count = 0;
uint8_t cd_no_polling = 0;

int finddisk() {
  cd_drive = 0;
  return -1;
}

void cd_stop_at_exit() {}

void cd_set_volume(uint8_t) {}
