/*
 * Loads the mission's cue lines from cues.txt into heap blocks, one line per slot. It also
 * registers the mission's voice recordings as consecutive sound numbers after VOICE_SOUND:
 * numbered cues first, then a win cue and a loss cue, each falling back to a common recording.
 * Load_Voice_Cues decides once whether every cue is loaded ahead. Play_Voice_Cue and
 * Free_Voice_Cues rely on the totals it leaves.
 */
#include "mission/cues.h"

#include <cstdio>
#include <cstdlib>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/text_tables.h"
#include "platform/startup.h"

char* cue_texts[MAX_CUES] = {};
int32_t cue_count = 0;
int32_t win_cue = 0;
int32_t loss_cue = 0;
int32_t voice_cue_total = 0;
int32_t voice_cues_preloaded = 0;

namespace {

constexpr int CUE_DIR = 18;
constexpr size_t PRELOAD_PROBE_BYTES = 2000000;
constexpr int32_t HIGHEST_SOUND = NUM_SOUNDS - 1;

bool cue_file_exists(const char* relative) {
  // Presence test only: the file is opened for reading under the cue directory and closed at once.
  const std::string path = data_dirs[CUE_DIR] + "\\" + relative;
  FILE* file = dos_fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

void register_cue(int32_t sound, const char* relative, bool preload) {
  Set_Sound_File(sound, relative);
  if (preload) Request_Sound(sound);
}

// The mission's own outcome cue, or the common one.
void register_outcome_cue(int32_t sound, const char* own_format, const char* common, bool preload) {
  char name[64];
  std::snprintf(name, sizeof name, own_format, current_world, current_mission);
  register_cue(sound, cue_file_exists(name) ? name : common, preload);
}

}  // namespace

void Clear_Cues() {
  for (char*& text : cue_texts) {
    std::free(text);
    text = nullptr;
  }
  cue_count = 0;
}

void Load_Cues() {
  cue_count = 1;
  bool unreadable = false;
  FILE* file = text_tables::Open_Table("cues.txt", false, &unreadable);
  if (!file) {
    // -1 marks that cues.txt could not be opened; no slot is touched then.
    cue_count = -1;
    return;
  }
  int slot = 1;
  // One zeroed block and one line per slot; reading stops at the first failed read, so three lines
  // fill slots 1..3, slot 4 fails and cue_count is 3.
  for (; slot < MAX_CUES; ++slot) {
    std::free(cue_texts[slot]);
    cue_texts[slot] = static_cast<char*>(std::calloc(CUE_BLOCK_SIZE, 1));
    if (!cue_texts[slot] || !std::fgets(cue_texts[slot], CUE_LINE_CHARS + 1, file)) {
      // The block of the read that failed holds nothing: no cue shows it.
      std::free(cue_texts[slot]);
      cue_texts[slot] = nullptr;
      break;
    }
  }
  cue_count = slot - 1;
  std::fclose(file);
}

void Free_Cues() { Clear_Cues(); }

void Load_Voice_Cues() {
  mark_heap();
  // The block is freed at once: it only tests whether there is room to load every cue ahead.
  void* probe = rtl_heap_alloc(PRELOAD_PROBE_BYTES);
  const bool preload = probe != nullptr;
  rtl_heap_free(probe);
  voice_cues_preloaded = 0;
  voice_cue_total = 0;
  win_cue = loss_cue = 0;
  if (!voice_option) return;

  // Numbered cues while both outcome cues still fit below the last sound number.
  int32_t sound = VOICE_SOUND + 1;
  // With T1 and T2 present and T3 missing, they take VOICE_SOUND+1 and +2, win takes +3, loss +4,
  // and voice_cue_total is 4.
  for (int32_t n = 1; sound + 2 <= HIGHEST_SOUND; ++n, ++sound) {
    char name[64];
    std::snprintf(name, sizeof name, "CUES\\W%dM%dT%d.wav", current_world, current_mission, n);
    if (!cue_file_exists(name)) break;
    register_cue(sound, name, preload);
  }
  win_cue = sound;
  register_outcome_cue(win_cue, "CUES\\W%dM%dWIN.wav", "CUES\\complete.wav", preload);
  loss_cue = sound + 1;
  register_outcome_cue(loss_cue, "CUES\\W%dM%dLOS.wav", "CUES\\failed.wav", preload);
  voice_cue_total = loss_cue - VOICE_SOUND;
  voice_cues_preloaded = preload ? voice_cue_total : 0;
}

void Free_Voice_Cues() {
  for (int32_t n = 1; n <= voice_cue_total; ++n) Stop_Sound(VOICE_SOUND + n);
  // Only preloaded numbers are unrequested; without preload each play releases its own.
  for (int32_t n = 1; n <= voice_cues_preloaded; ++n) Unrequest_Sound(VOICE_SOUND + n);
  voice_cue_total = 0;
  voice_cues_preloaded = 0;
}

void Play_Voice_Cue(int32_t sound, bool wait_for_disc) {
  if (sound <= VOICE_SOUND || sound > HIGHEST_SOUND) return;
  const bool loaded_ahead = voice_cues_preloaded != 0;
  if (!loaded_ahead) {
    cd_save_position();
    if (wait_for_disc) cd_wait_for_disk(data_dirs[CUE_DIR].c_str());
    Request_Sound(sound);
    cd_done_play(1);
  }
  Play_Sound(sound);
  if (!loaded_ahead) Unrequest_Sound(sound);
}
