// Shared by the weapon tests: the world fixture with the damage table, and a running sound
// manager whose effects 0..59 are short real samples, so that what a weapon requests, plays
// and loops can be read back from the manager's own tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/sound.h"
#include "media/sounddrv.h"
#include "objects/damage.h"
#include "objects/weapons.h"
#include "tests/objects/world_fixture.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace weapontest {

constexpr int TEST_SOUNDS = 60;

class Armed : public worldtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Init_Damage_Table();
    dir_ = fresh_test_dir("vd_weapons");
    machine_init(headless_machine());
    const std::string dos = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    for (std::string& d : data_dirs) d = dos;
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
    hi_res_locked = 0;
    mission_loading = 0;
    camera = Camera{};
    camera.view = camera.basis = mat_identity;
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
    datagen::Pcm pcm;
    pcm.values.assign(2000, 8000);
    for (int n = 0; n < TEST_SOUNDS; ++n) {
      char name[24];  // room for any int the format could print
      std::snprintf(name, sizeof name, "s%02d.wav", n);
      ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / name).string(), pcm));
      Set_Sound_File(n, name);
    }
  }

  void TearDown() override {
    World::TearDown();
    std::filesystem::remove_all(dir_);
  }

  // Forgets which sounds have played so far.
  static void clear_played() {
    for (auto& p : sound_playing) p = 0;
  }
  static bool played(int n) { return sound_playing[n] != 0; }
  static int held(int n) { return sound_requests[n]; }
  // The kit priority the sound plays at (10 - the caller's priority bias); -1 when it plays not.
  static int priority_of(int n) {
    const SampleRecord* r = kit_sample_record(sound_driver, uint16_t(sound_handles[n]));
    return r && r == sound_samples[n] ? int(r->priority) : -1;
  }

  // Shots in the projectile list.
  static int shots() {
    int count = 0;
    for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next) ++count;
    return count;
  }

  std::filesystem::path dir_;
};

}  // namespace weapontest
