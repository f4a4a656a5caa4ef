// CD audio: music tracks of the game disc played through the CD extensions' device requests,
// kept going by a polling service that loops a track, restarts it after a data read moved
// the head, resumes at a saved place, and looks again for a missing disc.
#pragma once

#include <cstdint>

constexpr int32_t CD_POLL_TICKS = 1000;
constexpr uint32_t CD_LOOP_MARGIN = 100;     // sectors before the end at which a track loops
constexpr uint32_t CD_HEAD_SLACK = 200;      // a head this far before the start is still sane
constexpr int32_t CD_WAIT_POLL_MS = 500;

// Polling states of `cd_no_polling`.
constexpr uint8_t CD_POLLING_ON = 0, CD_POLLING_OFF = 1, CD_POLLING_BAD_HEAD = 2;

struct CdSaved {
  int32_t resume = 0;
  uint32_t position = 0;
};

extern int32_t cd_next_poll;
extern uint32_t cd_last_head;
extern int32_t cd_clock_now;
extern int32_t cd_playing;
extern int32_t cd_paused;
extern int32_t cd_drive;        // drive letter number of the CD drive, 0 = none
extern int32_t cd_audio_disk;   // an audio disc is in the drive
extern uint32_t cd_play_start, cd_play_end;
extern CdSaved cd_saved;
extern uint8_t cd_no_polling;   // polling state
extern int32_t cd_track_count;  // the disc's highest track number
extern uint8_t cd_volume;
extern uint8_t cd_channels[9];
extern uint16_t cd_status;      // of the last request
extern uint8_t cd_lowest_track, cd_highest_track;
extern uint32_t cd_lead_out;    // sector
extern uint32_t cd_track_start; // of the last track asked about
extern uint8_t cd_track_control;
extern uint16_t cd_drive_count;

int finddisk();       // 0 ready, -1 no drive, -2 no audio disc
int cd_check_disk();  // 0 or -2
void cd_track_range(int32_t track, uint32_t* start, uint32_t* end);
void cd_play(int32_t track);
void cd_stop();
void cd_stop_at_exit();
void cd_done_play(int32_t force);
void cd_save_position();
void cd_wait_for_disk(const char* path);
// Shows the front end's prompt while cd_wait_for_disk waits. Set by the program, since the front
// end sits above this layer; until then it shows nothing.
extern void (*reading_cd_hook)();
void cd_set_volume(uint8_t volume);

// Back to the start state (tests and benchmarks): no drive, nothing playing, polling on.
void cdaudio_reset();
