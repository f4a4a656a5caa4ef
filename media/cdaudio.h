// CD audio: the drive, the disc's tracks and the polling service.
#pragma once

#include <cstdint>

extern int32_t cd_drive;        // drive letter number of the CD drive, 0 = none
extern int32_t cd_audio_disk;   // an audio disc is in the drive
extern int32_t cd_track_count;  // the disc's highest track number
extern uint8_t cd_no_polling;   // "-noloop", "-nopoll"

int finddisk();  // 0 ready, -1 no drive, -2 no audio disc
void cd_stop_at_exit();
void cd_set_volume(uint8_t volume);
