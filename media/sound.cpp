/*
 * Keeps per-number tables of file names, loaded samples, request counts and kit handles for the
 * 120 sound numbers, and turns requests and plays into calls on the driver wrapper in sounddrv.
 * Set_Sound_File first gives a number its file. Request_Sound then loads it on its first request,
 * Play_Sound, Play_Sound_3D or Play_Loop_Sound_3D start it, and Unrequest_Sound drops the count. A
 * sample whose count reaches zero stays loaded until a later first request sweeps it. Every public
 * entry passes its number through remap, so in low-memory mode substitutes share one sample and
 * warnings go silent. Init_Game_Sound and Load_Sound_Table must run before any of this.
 */
#include "media/sound.h"
#include "media/sound_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "mission/state.h"
#include "platform/startup.h"
#include "render/camera.h"


// Owned copies made by strdup, released with std::free by Set_Sound_File, Init_Game_Sound,
// Close_Game_Sound and sound_reset.
char* sound_names[NUM_SOUNDS] = {};
SampleRecord* sound_samples[NUM_SOUNDS] = {};
// The rate read from each loaded file, kept because Start_Sample adds its pitch offset into the
// record's own rate; Play_Sound_3D writes this value back before each start so offsets do not pile
// up.
int32_t sound_rates[NUM_SOUNDS] = {};
// Reference count per number: the file is loaded when it goes from 0 to 1, and a sweep is
// scheduled when it falls back to 0.
int16_t sound_requests[NUM_SOUNDS] = {};
// Low 16 bits of the kit handle of the latest start of each number, trusted only while
// Sample_Plays still finds that number's record on it.
int32_t sound_handles[NUM_SOUNDS] = {};
// Set on each start and cleared by Stop_Sound, reloads and frees; done_of treats a number without
// this flag as finished.
int16_t sound_playing[NUM_SOUNDS] = {};
// Remap table: identity except for the SUBSTITUTES rows that Load_Sound_Table writes, and read by
// remap only while hi_res_locked is set.
int16_t sample_default[NUM_SOUNDS] = {};
// Set when a count falls to zero; the next first request sweeps unheld samples and clears it, or
// sets it again if one of them still sounds.
int32_t sound_purge_pending = 0;
int32_t sound_errors_logged = 0;
FILE* sound_log = nullptr;
int32_t reverse_stereo = 0;

// Load_Sound_Table indexes the file table by effect number, so the two counts must agree.
static_assert(sizeof(EFFECT_SOUND_FILES) / sizeof(EFFECT_SOUND_FILES[0]) == NUM_EFFECT_SOUNDS);

namespace {

constexpr int PLAIN_VOLUME = 80;
constexpr int CENTRE_PAN = 50;
constexpr int BASE_PRIORITY = 10;
constexpr int NEAREST_CELLS = 20;
constexpr int MAX_VOLUME_3D = 75;
constexpr int QUIETEST_ONE_SHOT = 2;  // at or below this a one-shot is not started
constexpr int CUE_DIR = 18, BRIEFS_DIR = 19, SOUND_DIR = 9;

// Low-memory substitutes: {number, substitute}.
const int16_t SUBSTITUTES[][2] = {
    {SOUND_CANNON_50MM_SPIN, SOUND_CANNON_30MM_SPIN},
    {SOUND_CANNON_50MM_SPIN_DOWN, SOUND_CANNON_30MM_SPIN_DOWN},
    {SOUND_CANNON_70MM_SPIN_DOWN, SOUND_CANNON_30MM_SPIN_DOWN},
    {SOUND_COMBAT_LASER, SOUND_LIGHT_LASER},
    {SOUND_COMBAT_LASER_HIT, SOUND_LASER_HIT},
    {SOUND_HEAVY_LASER, SOUND_LIGHT_LASER},
    {SOUND_HEAVY_LASER_HIT, SOUND_LASER_HIT},
    {SOUND_PLASMA_HIT, SOUND_LASER_HIT},
    {SOUND_PLASMA_GROUND_HIT, SOUND_LASER_GROUND_HIT},
    {SOUND_HEAVY_PLASMA, SOUND_LIGHT_PLASMA},
    {SOUND_ROCKET_SALVO, SOUND_ROCKET_LAUNCH},
    {SOUND_HOWITZER_210MM_HIT, SOUND_HOWITZER_120MM_HIT},
    {SOUND_MINE_LAY, SOUND_MORTAR},
    {SOUND_MINE_BLAST, SOUND_EXPLOSION},
    {SOUND_RAPIDFIRE, SOUND_LIGHT_LASER},
    {SOUND_FOOTSTEP, SOUND_HEAVY_FOOTSTEP},
    {SOUND_HEAVY_ALIEN_GUN, SOUND_ALIEN_GUN},
    {SOUND_BIPED_1_VOICE, SOUND_BIPED_0_VOICE},
    {SOUND_BIPED_2_VOICE, SOUND_BIPED_0_VOICE},
    {SOUND_HEAVY_BIPED_1_VOICE, SOUND_HEAVY_BIPED_0_VOICE},
    {SOUND_WARN_SHIELD_LOADED, SILENT_SOUND},
    {SOUND_WARN_DESTROYED, SILENT_SOUND},
    {SOUND_WARN_GUN_EMPTY, SILENT_SOUND},
    {SOUND_WARN_HEAT, SILENT_SOUND},
    {SOUND_WARN_DAMAGE, SILENT_SOUND},
    {SOUND_WARN_SECONDARY_EMPTY, SILENT_SOUND},
};

const int MISSION_SET[] = {SOUND_PICKUP, SOUND_EXPLOSION, SOUND_FIRE_LOOP, SOUND_SCREEN_WIPE, SOUND_DOOR_OPEN};
const int GUI_SET[] = {SOUND_CLICK,       SOUND_LAUNCH,        SOUND_PICKUP,   SOUND_ITEM_DROP,
                       SOUND_SCREEN_WIPE, SOUND_HOLOPROJECTOR, SOUND_EXPLOSION};

// Every loop the manager started, by kit handle, so that a loop handle is stopped only while
// it still plays that sample.
SampleRecord* loop_records[KIT_HANDLES] = {};

bool in_range(int n) { return n >= 0 && n < NUM_SOUNDS; }

// The low-memory remap; numbers outside 0..119 (and silent substitutes) give -1.
int remap(int n) {
  if (!in_range(n)) return SILENT_SOUND;
  // Substitutes are one level deep, as Check_Sample_Default enforces: SOUND_HEAVY_LASER gives
  // SOUND_LIGHT_LASER, and a warning gives SILENT_SOUND, which the next line returns as -1.
  if (hi_res_locked) n = sample_default[n];
  return in_range(n) ? n : SILENT_SOUND;
}

// Writes only in debug mode, and sets the error flag even when SOUND.LOG could not be opened. The
// format always receives two int arguments, the second being 0 unless given.
void log_error(const char* format, int a, int b = 0) {
  if (!debug_mode) return;
  sound_errors_logged = 1;
  if (sound_log) {
    std::fprintf(sound_log, format, a, b);
    std::fflush(sound_log);
  }
}

// Debug-only check for playing a number that has no file or no outstanding request; callers remap
// first, so n is in range.
void Log_Sound_Play(int n) {
  if (!debug_mode) return;
  if (!sound_names[n]) log_error("Playing Unloaded sound %d\n", n);
  if (sound_requests[n] < 1) log_error("Playing non-requested sound %d\n", n);
}

// The kit's answer for a number that is in range and remapped already.
int done_of(int n) {
  // Answers 1 (done) whenever there is nothing of ours to ask about: sound off, no sample, or
  // never started or since stopped.
  if (!digital_sound_on || !sound_samples[n] || !sound_playing[n]) return 1;
  int h = sound_handles[n];
  // A handle that the kit now gives to another record means our sound has already ended, so the
  // answer is 1 again; only a handle still holding this record reaches Sample_Done.
  if (h >= KIT_HANDLES || !Sample_Plays(h, sound_samples[n])) return 1;
  return Sample_Done(h);
}

// Free_Sample stops any kit handle on the record before releasing it, so freeing a number that is
// sounding silences it.
void free_sample_of(int n) {
  Free_Sample(sound_samples[n]);
  sound_samples[n] = nullptr;
  sound_playing[n] = 0;
}

// Only the name's case is folded; the prefix must already be upper case.
bool has_prefix(const char* name, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (std::strlen(name) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
  }
  return true;
}

std::string path_of(const char* name) {
  if (has_prefix(name, "CUES\\")) return data_dirs[CUE_DIR] + "\\" + name;
  if (has_prefix(name, "BRIEFS\\")) return data_dirs[BRIEFS_DIR] + "\\" + name;
  return data_dirs[SOUND_DIR] + "\\SOUND8\\" + name;
}

// Camera space of a world position, its distance in map cells (at least 20) and its pan.
struct Placement {
  int32_t cells;
  int pan;
};

Placement place(FixVector position) {
  FixVector v = mat_mul_vec(camera.view, vec_sub(position, camera.position));
  Placement p;
  // The floor of NEAREST_CELLS caps the 2000 / cells term in the volume formulas at 2000 / 20 =
  // 100.
  p.cells = std::max(vec_length(v) >> 10, NEAREST_CELLS);
  FixVector u = vec_normalize_fast(v);
  // Straight ahead gives 50; for example u.x = 512 gives (512*50)>>10 = 25, so pan 75, and the
  // clamp keeps the result within 0..100.
  p.pan = std::clamp(((u.x * 50) >> 10) + 50, 0, 100);
  // Mirrors about the centre, so 75 becomes 25.
  if (reverse_stereo) p.pan = 100 - p.pan;
  return p;
}

// Each member gets one request or one release, so a set stays balanced only when its Request_ and
// Release_ calls pair up.
void request_set(const int* set, size_t count) {
  for (size_t i = 0; i < count; ++i) Request_Sound(set[i]);
}
void release_set(const int* set, size_t count) {
  for (size_t i = 0; i < count; ++i) Unrequest_Sound(set[i]);
}

}  // namespace

// Must run before Load_Sound_Table and any request, because the driver start inside it sets
// digital_sound_on, which every other entry checks.
void Init_Game_Sound() {
  // Whatever an earlier start left behind goes first (tests start the engine again).
  for (int n = 0; n < NUM_SOUNDS; ++n) {
    std::free(sound_names[n]);
    sound_names[n] = nullptr;
  }
  // Init_Sound_Driver ends the program when hmiset.cfg is missing or incomplete.
  Init_Sound_Driver();
  if (debug_mode) sound_log = dos_fopen("SOUND.LOG", "w");
  for (int n = 0; n < NUM_SOUNDS; ++n) {
    sound_samples[n] = nullptr;
    sound_requests[n] = 0;
    sound_handles[n] = 0;
    sound_playing[n] = 0;
    sound_rates[n] = 0;
    sample_default[n] = static_cast<int16_t>(n);
  }
  std::fill(std::begin(loop_records), std::end(loop_records), nullptr);
  sound_purge_pending = 0;
  sound_errors_logged = 0;
}

void Load_Sound_Table() {
  if (digital_sound_on) {
    // Effects get file names only with digital sound on; without them every request and play of
    // these numbers returns early.
    for (int n = 0; n < NUM_EFFECT_SOUNDS; ++n) Set_Sound_File(n, EFFECT_SOUND_FILES[n]);
  }
  for (int n = 0; n < NUM_SOUNDS; ++n) sample_default[n] = static_cast<int16_t>(n);
  // The substitute rows are written after the identity fill, so the table is complete before the
  // check.
  for (const auto& s : SUBSTITUTES) sample_default[s[0]] = s[1];
  Check_Sample_Default();
}

// Each target must be silent or must map to itself. A row sending A to B while B is sent on to C
// stops the program, because remap follows one step only.
void Check_Sample_Default() {
  for (int n = 0; n < NUM_SOUNDS; ++n) {
    int t = sample_default[n];
    if (t == SILENT_SOUND) continue;
    if (!in_range(t) || sample_default[t] != t) {
      con_printf("ERROR: Improper sample_default[%d]\n", n);
      rtl_exit(1);
    }
  }
}

void Set_Sound_File(int n, const char* name) {
  n = remap(n);
  if (n < 0) return;
  // Warnings are left out of this log because each mission registers them afresh.
  if (sound_names[n]) {
    if (debug_mode && n < FIRST_WARNING_SOUND && sound_log) {
      std::fprintf(sound_log, "Loading %s over existing sound num: %d\n", name ? name : "(none)", n);
    }
    std::free(sound_names[n]);
    sound_names[n] = nullptr;
  }
  // A null name leaves the number without a file, so later requests log it as unloaded and return.
  if (name) sound_names[n] = strdup(name);
}

void Request_Sound(int n) {
  n = remap(n);
  if (n < 0) return;
  if (!sound_names[n]) log_error("Requesting unloaded sound %d\n", n);
  if (!digital_sound_on || !sound_names[n]) return;
  // Only the first holder loads the file; later requests just count.
  if (++sound_requests[n] != 1) return;
  if (sound_purge_pending) {
    sound_purge_pending = 0;
    for (int i = 0; i < NUM_SOUNDS; ++i) {
      // The number being loaded and any number still held are never swept.
      if (i == n || sound_requests[i] > 0 || !sound_samples[i]) continue;
      // A sample that still sounds is kept and the flag is set again, so a later first request
      // tries it once more.
      if (sound_playing[i] && done_of(i) == 0) {
        sound_purge_pending = 1;
      } else {
        free_sample_of(i);
      }
    }
  }
  // Every first request reloads the file; an earlier copy may still be sounding.
  if (sound_samples[n]) free_sample_of(n);
  std::string path = path_of(sound_names[n]);
  sound_samples[n] = Load_Sample_File(path.c_str());
  // Load_Sample_File leaves its reason in sample_file_problem for this report. The number stays
  // requested without a sample, and plays of it return early.
  if (!sound_samples[n]) Report_Sample_Failure(path.c_str());
  sound_playing[n] = 0;
  if (sound_samples[n]) sound_rates[n] = static_cast<int32_t>(sound_samples[n]->rate);
}

void Unrequest_Sound(int n) {
  n = remap(n);
  if (n < 0) return;
  if (!sound_names[n]) log_error("Unrequesting unloaded sound %d\n", n);
  if (!digital_sound_on || !sound_names[n]) return;
  // Extra releases are logged and ignored, so the count never goes below zero.
  if (sound_requests[n] <= 0) {
    log_error("Unrequesting %d too many times\n", n);
    return;
  }
  // The sample is not freed here because it may still be sounding; it is swept at a later first
  // request.
  if (--sound_requests[n] == 0) sound_purge_pending = 1;
}

// Frees at once, whatever the request count.
void Free_Sound_Sample(int n) {
  n = remap(n);
  if (n < 0 || !digital_sound_on) return;
  free_sample_of(n);
}

void Play_Sound(int n) {
  n = remap(n);
  if (n < 0 || !digital_sound_on) return;
  Log_Sound_Play(n);
  if (!sound_samples[n]) return;
  // Plain plays use a fixed volume of 80, centre pan, no pitch offset and the base priority.
  int h = Start_Sample(sound_samples[n], PLAIN_VOLUME, CENTRE_PAN, 0, BASE_PRIORITY);
  sound_handles[n] = h & 0xFFFF;
  sound_playing[n] = 1;
  if (debug_mode) {
    // Debug check that the kit does not already report the sample as finished right after its
    // start.
    int done = done_of(n);
    if (done) log_error("immediate done %d sound %d\n", done, n);
  }
}

void Play_Sound_3D(int n, FixVector position, int priority_bias, int loudness, int pitch_shift) {
  n = remap(n);
  if (n < 0 || !digital_sound_on) return;
  Log_Sound_Play(n);
  Placement p = place(position);
  // Worked examples at loudness 100: 20 cells gives 100 - 30 = 70; 50 cells gives 40 - 30 = 10; 62
  // cells gives 32 - 30 = 2, which the check below refuses to start.
  int volume = (2000 / p.cells - 30) * loudness / 100;
  // Capped at 75 and floored at 1, so far sounds come out as 1 and are then dropped.
  volume = std::max(std::min(volume, MAX_VOLUME_3D), 1);
  if (volume <= QUIETEST_ONE_SHOT) return;
  SampleRecord* s = sound_samples[n];
  if (!s) return;
  // Restores the file's rate, because Start_Sample adds pitch_shift onto the record's rate at each
  // start.
  s->rate = static_cast<uint32_t>(sound_rates[n]);
  // A larger priority_bias gives a smaller priority value.
  int h = Start_Sample(s, volume, p.pan, pitch_shift, BASE_PRIORITY - priority_bias);
  sound_handles[n] = h & 0xFFFF;
  sound_playing[n] = 1;
}

void Play_Loop_Sound_3D(int n, FixVector position, LoopSoundHandle* loop, int priority_bias, int loudness) {
  n = remap(n);
  // Loops are neither started nor updated while a mission loads.
  if (n < 0 || !loop || !digital_sound_on || mission_loading) return;
  Log_Sound_Play(n);
  Placement p = place(position);
  // Subtracts 20 where one-shots subtract 30, so loops carry further: at 100 cells 20 - 20 = 0
  // stops the loop, while a one-shot is already refused at 62.
  int volume = (2000 / p.cells - 20) * loudness / 100;
  volume = std::max(std::min(volume, MAX_VOLUME_3D), 0);
  SampleRecord* s = sound_samples[n];
  // A loop whose kit sample was taken away (its sample freed) counts as stopped.
  if (loop->active && !Sample_Plays(loop->sample_handle, s)) *loop = LoopSoundHandle{};
  if (!loop->active) {
    // When the loop is silent or unloaded nothing starts and the record stays inactive, so a later
    // call can start it.
    if (volume <= 0 || !s) return;
    int h = Start_Loop_Sample(s, volume, p.pan, BASE_PRIORITY - priority_bias);
    if (h < 0) return;  // refused: the record stays inactive
    loop->sample_handle = h & 0xFFFF;
    // Records which sample this handle plays, for the check in Stop_Loop_Sound.
    loop_records[loop->sample_handle] = s;
    sound_handles[n] = loop->sample_handle;
    sound_playing[n] = 1;
    loop->active = 1;
  } else if (volume > 0) {
    Set_Sample_Volume_Pan(loop->sample_handle, volume, p.pan);
  } else {
    // A loop that moves out of earshot is stopped, and it starts again once a later call finds it
    // back in range.
    Stop_Loop_Sound(loop);
  }
}

// Stops the kit handle only while it still plays the record saved at start; the handle record is
// cleared either way.
void Stop_Loop_Sound(LoopSoundHandle* loop) {
  if (!loop || !loop->active || !digital_sound_on) return;
  int h = loop->sample_handle;
  if (h >= 0 && h < KIT_HANDLES && Sample_Plays(h, loop_records[h])) Stop_Sample(h);
  *loop = LoopSoundHandle{};
}

// Only the number's latest start is stopped; earlier overlapping starts of the same sample keep
// playing.
void Stop_Sound(int n) {
  n = remap(n);
  if (n < 0 || !digital_sound_on || !sound_samples[n]) return;
  int h = sound_handles[n];
  if (sound_playing[n] && h < KIT_HANDLES && Sample_Plays(h, sound_samples[n])) Stop_Sample(h);
  sound_playing[n] = 0;
}

// Out-of-range and silent numbers count as done.
int Sound_Done(int n) {
  n = remap(n);
  if (n < 0) return 1;
  return done_of(n);
}

// The voice number holds one file at a time. The request loads it, the play starts it, and the
// release drops the count so the sample can be swept once it has finished.
void Play_Voice_File(const char* path) {
  Set_Sound_File(VOICE_SOUND, path);
  Request_Sound(VOICE_SOUND);
  Play_Sound(VOICE_SOUND);
  Unrequest_Sound(VOICE_SOUND);
}

void Set_Sound_Volumes(int effects_percent, int cd_percent) {
  effects_percent = std::clamp(effects_percent, 0, 100);
  cd_percent = std::clamp(cd_percent, 0, 100);
  if (digital_sound_on) Set_Effects_Volume(effects_percent);
  // CD volume uses a 0..255 scale: 50 percent gives 50*255/100 = 127.
  cd_set_volume(static_cast<uint8_t>(cd_percent * 255 / 100));
}

void Request_Mission_Sounds() { request_set(MISSION_SET, std::size(MISSION_SET)); }
void Release_Mission_Sounds() { release_set(MISSION_SET, std::size(MISSION_SET)); }
void Request_GUI_Sounds() { request_set(GUI_SET, std::size(GUI_SET)); }

void Release_GUI_Sounds() {
  // The voice is stopped before the GUI set is released.
  if (sound_playing[VOICE_SOUND]) Stop_Sound(VOICE_SOUND);
  release_set(GUI_SET, std::size(GUI_SET));
}

// Frees names and samples together; any count still above zero is logged in debug mode and then
// zeroed.
void Close_Game_Sound() {
  for (int n = 0; n < NUM_SOUNDS; ++n) {
    std::free(sound_names[n]);
    sound_names[n] = nullptr;
    Free_Sound_Sample(n);
    if (debug_mode && sound_requests[n] > 0) {
      log_error("Close_Game_Sound: non-unrequested sound num %d (requests %d)\n", n, sound_requests[n]);
    }
    sound_requests[n] = 0;
  }
  if (debug_mode) {
    if (sound_errors_logged) con_printf("Sound system errors: see SOUND.LOG\n");
    if (sound_log) std::fclose(sound_log);
    sound_log = nullptr;
  }
}

// Samples are freed before sound_driver_reset, so Free_Sample can still ask the driver which
// handles hold them.
void sound_reset() {
  for (int n = 0; n < NUM_SOUNDS; ++n) {
    std::free(sound_names[n]);
    sound_names[n] = nullptr;
    free_sample_of(n);
    sound_requests[n] = 0;
    sound_handles[n] = 0;
    sound_rates[n] = 0;
    sample_default[n] = static_cast<int16_t>(n);
  }
  std::fill(std::begin(loop_records), std::end(loop_records), nullptr);
  sound_purge_pending = 0;
  sound_errors_logged = 0;
  if (sound_log) std::fclose(sound_log);
  sound_log = nullptr;
  reverse_stereo = 0;
  sound_driver_reset();
}
