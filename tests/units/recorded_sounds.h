// A running sound manager for the unit tests whose chosen effect numbers are short real
// samples, read back frame by frame: clear the record before a frame, then ask what started
// in it. Loops count once, when they start.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "machine/dosfs.h"
#include "media/sound.h"
#include "media/sounddrv.h"
#include "mission/mission.h"
#include "platform/startup.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace unittest {

// Starts the sound card on the folder `dir` (every data folder points there) with the
// numbers given as samples; a failure is a test failure.
inline void start_recorded_sounds(const std::filesystem::path& dir, std::initializer_list<int> numbers) {
  const std::string dos = datagen::dos_name_of_host_path(dir.string());
  ASSERT_EQ(dos_chdir(dos.c_str()), 0);
  for (std::string& d : data_dirs) d = dos;
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir / "hmiset.cfg").string()));
  hi_res_locked = 0;
  mission_loading = 0;
  testing::internal::CaptureStdout();
  Init_Game_Sound();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(digital_sound_on, 1);
  std::filesystem::create_directories(dir / "SOUND8");
  datagen::Pcm pcm;
  pcm.values.assign(2000, 8000);
  for (int n : numbers) {
    char name[16];
    std::snprintf(name, sizeof name, "s%02d.wav", n);
    ASSERT_TRUE(datagen::write_wav((dir / "SOUND8" / name).string(), pcm));
    Set_Sound_File(n, name);
  }
}

// Forgets what has started so far.
inline void clear_sound_record() {
  for (auto& p : sound_playing) p = 0;
}

inline bool sound_started(int n) { return sound_playing[n] != 0; }

}  // namespace unittest
