// Shared by the tests of a player's bot in combat: the player's bot fixture with a running sound
// manager whose combat cues are short real samples, so that what plays can be read back.
#pragma once

#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "render/camera.h"
#include "tests/mission/player_fixture.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace playertest {

class CombatTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    saved_all_dirs_.assign(std::begin(data_dirs), std::end(data_dirs));
    const std::string dos = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    for (std::string& d : data_dirs) d = dos;
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
    sound_reset();
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    datagen::Pcm pcm;
    pcm.values.assign(2000, 8000);
    for (int n : {20, 21, 80, 88, 91}) {
      const std::string name = "cue" + std::to_string(n) + ".wav";
      ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / name).string(), pcm));
      Set_Sound_File(n, name.c_str());
    }
    trace_probe = 0;
    mission_loading = 0;
  }
  // 3D sounds are heard from the camera: put it where the action is.
  static void listen_at(FixVector at) {
    camera = Camera{};
    camera.position = at;
    camera.view = camera.basis = mat_identity;
  }
  void TearDown() override {
    Free_World_Lists();
    sound_reset();
    trace_probe = 0;
    for (size_t i = 0; i < saved_all_dirs_.size(); ++i) data_dirs[i] = saved_all_dirs_[i];
    PlayerTest::TearDown();
  }

  static void clear_played() {
    for (auto& p : sound_playing) p = 0;
  }
  static bool played(int n) { return sound_playing[n] != 0; }

  std::vector<std::string> saved_all_dirs_;
};

}  // namespace playertest
