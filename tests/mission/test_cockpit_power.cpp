// The power panel's rules: the shield load drained by the SHIELD share, the share, reactor and
// MFD keys with their click, targeting, auto aim, head centring and the pilot's warning voices.
#include <string>
#include <vector>

#include "frontend/campaign_state.h"
#include "machine/dosfs.h"
#include "mission/cockpit.h"
#include "platform/tracker.h"
#include "tests/mission/player_fixture.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace playertest {
namespace {

// From the tests below: 87 is the shield voice, 89 the gun voice, 90 the heat voice and 92 the
// secondary voice. All of them, along with the click, get a sound file in SetUp.
constexpr int CLICK = 79;
constexpr int VOICES[] = {CLICK, 87, 89, 90, 92};

// A local human's bot with a sound manager whose click and voices are on file, so that
// sound_playing tells what played.
class Power : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Every entry of data_dirs points at the test directory, and the entries are saved for
    // TearDown to restore. That way the sound files written under SOUND8 are the ones found.
    const std::string dos = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    saved_.assign(std::begin(data_dirs), std::end(data_dirs));
    for (std::string& d : data_dirs) d = dos;
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
    sound_reset();
    // Init_Game_Sound's console output is captured and thrown away. The assertion after it checks
    // that the written hmiset.cfg turned digital sound on.
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
    datagen::Pcm pcm;
    // Each voice is a flat 200-sample WAV. Every number is both registered and requested, so it
    // can play when Manage_Power asks for it.
    pcm.values.assign(200, 8000);
    for (int n : VOICES) {
      const std::string name = "v" + std::to_string(n) + ".wav";
      ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / name).string(), pcm));
      Set_Sound_File(n, name.c_str());
      Request_Sound(n);
    }
    p_ = add(new Player(0));
    ASSERT_EQ(p_->controller, CONTROLLER_HUMAN);
    p_->reactor.shield_share = 30;  // no drain unless a test asks for one
    // The flags are cleared so nothing played during SetUp counts against a test.
    quiet();
  }
  void TearDown() override {
    Free_World_Lists();
    sound_reset();
    for (size_t i = 0; i < saved_.size(); ++i) data_dirs[i] = saved_[i];
    PlayerTest::TearDown();
  }

  static void quiet() {
    for (auto& s : sound_playing) s = 0;
  }
  static bool played(int n) { return sound_playing[n] != 0; }
  // One frame with the binding pressed (down now, up before).
  void press(int binding) {
    // Down now and up on the previous frame makes a fresh press. The state is released after the
    // one Manage_Power call, so later calls do not see the key held; previous_state is left at 0.
    controls.bindings[binding].state = 1;
    controls.previous_state[binding] = 0;
    Manage_Power(p_);
    controls.bindings[binding].state = 0;
  }

  Player* p_ = nullptr;
  std::vector<std::string> saved_;
};

// The load falls by the drain and never below 0. Shares under 30 give a negative drain, which adds
// load; for example, share 0 adds 10, whatever the step.
TEST_F(Power, ShieldShareDrainsOrLoadsTheShield) {
  struct Case {
    int32_t share, step, load, expected;
  };
  const Case cases[] = {
      {30, 1024, 500, 500},   // 30 holds
      {0, 1024, 500, 510},    // 0 adds 10
      {0, 1024, 0, 10},       // and loads an empty shield too
      {110, 1024, 500, 477},  // 110 x 1024 / 7 >> 10 = 15, + 8 = 23
      {110, 1024, 10, 0},     // stops at 0
      {20, 2048, 500, 497},   // 20 x 2048 / 3 >> 10 = 13, - 10 = 3
      {40, 1024, 500, 487},   // 40 x 1024 / 7 >> 10 = 5, + 8 = 13
      {20, 1024, 500, 504},   // 20 x 1024 / 3 >> 10 = 6, - 10 = -4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "share " << c.share << " step " << c.step << " load " << c.load);
    time_step = c.step;
    p_->reactor.shield_share = c.share;
    p_->shield_generator.damage = c.load;
    Manage_Power(p_);
    EXPECT_EQ(p_->shield_generator.damage, c.expected);
  }
}

TEST_F(Power, NetworkGamesDrainOnlyWithTheDrainOption) {
  // play_mode 1 is a network game. There, share 110 drains by the same 23 as in the single-player
  // table, but only when net_energy_drain is set.
  play_mode = 1;
  p_->reactor.shield_share = 110;
  for (int32_t drain : {0, 1}) {
    net_energy_drain = drain;
    p_->shield_generator.damage = 500;
    Manage_Power(p_);
    EXPECT_EQ(p_->shield_generator.damage, drain ? 477 : 500) << drain;
  }
}

TEST_F(Power, EveryBotDrainsItsShieldButOnlyTheLocalHumanTakesKeys) {
  // The computer bot's shield loads by 10 like anyone's, but its weapon share ignores the held
  // key.
  Player* computer = add(new Player(101));
  computer->reactor.shield_share = 0;
  computer->shield_generator.damage = 0;
  const int32_t weapons = computer->reactor.weapon_share;
  controls.bindings[BIND_WEAPONS_UP].state = 1;
  Manage_Power(computer);
  EXPECT_EQ(computer->shield_generator.damage, 10);
  EXPECT_EQ(computer->reactor.weapon_share, weapons);

  // A remote-owned bot also ignores the key, and no click plays.
  p_->remote_owned = 1;  // another human's bot held here as a drone
  p_->reactor.weapon_share = 50;
  Manage_Power(p_);
  EXPECT_EQ(p_->reactor.weapon_share, 50);
  EXPECT_FALSE(played(CLICK));
}

TEST_F(Power, ShareKeysStepByTenWithinTheirRangeAndAlwaysClick) {
  Reactor& r = p_->reactor;
  struct Case {
    int binding;
    int32_t Reactor::*field;
    int32_t before, after;
  };
  // A pointer to member lets one table cover the three reactor values. From the cases, the shares
  // stay within 0..110 and the output setting within 80..130. The click plays even when a key is
  // stopped at a limit.
  const Case cases[] = {
      {BIND_WEAPONS_UP, &Reactor::weapon_share, 50, 60},    {BIND_WEAPONS_UP, &Reactor::weapon_share, 110, 110},
      {BIND_WEAPONS_DOWN, &Reactor::weapon_share, 0, 0},    {BIND_WEAPONS_DOWN, &Reactor::weapon_share, 60, 50},
      {BIND_SHIELDS_UP, &Reactor::shield_share, 100, 110},  {BIND_SHIELDS_UP, &Reactor::shield_share, 110, 110},
      {BIND_SHIELDS_DOWN, &Reactor::shield_share, 10, 0},   {BIND_SHIELDS_DOWN, &Reactor::shield_share, 0, 0},
      {BIND_REACTOR_UP, &Reactor::output_setting, 100, 110}, {BIND_REACTOR_UP, &Reactor::output_setting, 130, 130},
      {BIND_REACTOR_DOWN, &Reactor::output_setting, 80, 80}, {BIND_REACTOR_DOWN, &Reactor::output_setting, 90, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "binding " << c.binding << " from " << c.before);
    r.*c.field = c.before;
    quiet();
    press(c.binding);
    EXPECT_EQ(r.*c.field, c.after);
    EXPECT_TRUE(played(CLICK));
  }
}

TEST_F(Power, AHeldKeyActsOnlyOnItsFirstFrame) {
  p_->reactor.weapon_share = 50;
  controls.bindings[BIND_WEAPONS_UP].state = 1;
  // previous_state 1 marks the key as already held, so this frame is not a press.
  controls.previous_state[BIND_WEAPONS_UP] = 1;
  Manage_Power(p_);
  EXPECT_EQ(p_->reactor.weapon_share, 50);
  EXPECT_FALSE(played(CLICK));
}

TEST_F(Power, MfdKeysStepTheirDisplayThroughTheFourModes) {
  struct Case {
    int binding, mfd;
    uint8_t before, after;
  };
  const Case cases[] = {
      {BIND_LEFT_MFD, 0, 0, 1}, {BIND_MIDDLE_MFD, 1, 1, 2}, {BIND_RIGHT_MFD, 2, 2, 3},
      {BIND_LEFT_MFD, 0, 3, 0}, {BIND_RIGHT_MFD, 2, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mfd " << c.mfd << " from " << int{c.before});
    // The other two displays start at their own index, so any change to them shows up as a
    // mismatch. Each press steps one display by 1 and wraps from 3 back to 0.
    p_->mfd_mode[0] = 0;
    p_->mfd_mode[1] = 1;
    p_->mfd_mode[2] = 2;
    p_->mfd_mode[c.mfd] = c.before;
    quiet();
    press(c.binding);
    EXPECT_EQ(p_->mfd_mode[c.mfd], c.after);
    for (int other = 0; other < 3; ++other) {
      if (other != c.mfd) {
        EXPECT_EQ(p_->mfd_mode[other], other);
      }
    }
    EXPECT_TRUE(played(CLICK));
  }
}

TEST_F(Power, ToggleAndInvertChooseTheSecondariesThatFire) {
  // Chassis 1 has one secondary mount in use: inverting leaves the unused entries alone.
  ASSERT_EQ(p_->chassis, 1);
  ASSERT_EQ(p_->secondary_count, 1);
  ASSERT_NE(p_->secondary_mounts[0].weapon_type, 0);
  // Toggling the first secondary clears it and toggling the third sets it. Inverting then flips
  // only the first, the one mount in use.
  press(BIND_TOGGLE_SEC_1);
  press(BIND_TOGGLE_SEC_3);
  EXPECT_EQ(p_->secondary_selected[0], 0);
  EXPECT_EQ(p_->secondary_selected[2], 1);
  press(BIND_INVERT_SECONDARIES);
  EXPECT_EQ(p_->secondary_selected[0], 1);
  EXPECT_EQ(p_->secondary_selected[1], 0);
  EXPECT_EQ(p_->secondary_selected[2], 1);
}

TEST_F(Power, AutoAimTogglesOnlyWhereTheSettingAllowsIt) {
  auto_aim_allowed = 1;
  p_->auto_aim = 0;
  press(BIND_AUTO_AIM);
  EXPECT_EQ(p_->auto_aim, 1);
  EXPECT_STREQ(message_text, "Auto Aiming ON");
  // The message stays up for 30 seconds of 1024-unit time.
  EXPECT_EQ(message_timer, 30 * 1024);
  press(BIND_AUTO_AIM);
  EXPECT_EQ(p_->auto_aim, 0);
  EXPECT_STREQ(message_text, "Auto Aiming OFF");

  // Where auto aim is not allowed, the key forces it off rather than toggling it.
  auto_aim_allowed = 0;
  p_->auto_aim = 1;
  press(BIND_AUTO_AIM);
  EXPECT_EQ(p_->auto_aim, 0);
  EXPECT_STREQ(message_text, "Auto Aiming Not Available");
}

TEST_F(Power, CenterHeadStraightensTheTorsoAndZeroesTheAxes) {
  p_->torso_yaw = 400;
  p_->torso_pitch = -100;
  tracker.yaw = 60;
  controls.axes[0] = 90;
  controls.axes[2] = -50;
  // One press zeroes the torso angles, the head tracker's yaw and the control axes together.
  press(BIND_CENTER_HEAD);
  EXPECT_EQ(p_->torso_yaw, 0);
  EXPECT_EQ(p_->torso_pitch, 0);
  EXPECT_EQ(tracker.yaw, 0);
  EXPECT_EQ(controls.axes[0], 0);
  EXPECT_EQ(controls.axes[2], 0);
}

// A bot that counts its target changes.
class CountingPlayer : public Player {
 public:
  CountingPlayer() : Player(0) {}
  // The override only counts calls, so the test sees whether Manage_Power asked for a new target
  // without any target existing.
  void Select_Next_Target() override { ++selected; }
  int selected = 0;
};

TEST_F(Power, NextTargetAsksTheBotForItsNextTarget) {
  auto* p = static_cast<CountingPlayer*>(add(new CountingPlayer));
  // p_ is switched so press drives the counting bot. The SetUp bot stays in the world lists.
  p_ = p;
  press(BIND_NEXT_TARGET);
  EXPECT_EQ(p->selected, 1);
}

TEST_F(Power, ShieldGaugeReadsTheLoadInSixths) {
  struct Case {
    int32_t load, capacity, gauge;
  };
  // The load is scaled to 1024ths before the sixths. For example, 160 of 1000 scales to 163, and
  // 163 x 6 = 978, which >> 10 gives 0.
  const Case cases[] = {
      {0, 1000, 0}, {1000, 1000, 6}, {500, 1000, 3},  // 512 x 6 >> 10
      {999, 1000, 5},                                  // 1022 x 6 >> 10
      {160, 1000, 0},                                  // 163 x 6 >> 10
      {0, 0, 6},                                       // no shield reads full
  };
  for (const Case& c : cases) {
    p_->shield_generator.damage = c.load;
    p_->shield_generator.damage_limit = c.capacity;
    EXPECT_EQ(Shield_Gauge(p_), c.gauge) << c.load << "/" << c.capacity;
  }
}

TEST_F(Power, ShieldVoicePlaysOnceWhenLoadedAndAgainAfterTheShieldRecovers) {
  ShieldGenerator& s = p_->shield_generator;
  s.damage_limit = 1000;
  // The voice latches when the gauge reads 6. From the cases, a gauge of 3 re-arms it and a gauge
  // of 4 does not.
  s.damage = 1000;  // loaded from the start: the bot starts with the voice latched
  Manage_Power(p_);
  EXPECT_FALSE(played(87));
  s.damage = 500;  // gauge 3 re-arms it
  Manage_Power(p_);
  s.damage = 1000;
  Manage_Power(p_);
  EXPECT_TRUE(played(87));
  quiet();
  Manage_Power(p_);
  s.damage = 700;  // gauge 4 does not re-arm
  Manage_Power(p_);
  s.damage = 1000;
  Manage_Power(p_);
  EXPECT_FALSE(played(87));
}

TEST_F(Power, GunVoicePlaysWhenEmptyAndAgainOnlyAfterAReload) {
  WeaponMount& gun = p_->primary_mounts[0];
  // With more than 16 rounds, an eighth is at least 2, so eighth and eighth + 1 are both positive
  // and distinct.
  ASSERT_GT(gun.max_ammo, 16);
  const int32_t eighth = gun.max_ammo / 8;
  gun.ammo = gun.max_ammo;
  Manage_Power(p_);  // re-armed by the full load
  gun.ammo = 0;
  Manage_Power(p_);
  EXPECT_TRUE(played(89));
  quiet();
  gun.ammo = eighth;  // not above an eighth: still latched
  Manage_Power(p_);
  gun.ammo = 0;
  Manage_Power(p_);
  EXPECT_FALSE(played(89));
  gun.ammo = eighth + 1;
  Manage_Power(p_);
  // A negative ammo count counts as empty just as 0 does.
  gun.ammo = -1;
  Manage_Power(p_);
  EXPECT_TRUE(played(89));
}

TEST_F(Power, SecondaryVoicePlaysOnceForTheMission) {
  WeaponMount& launcher = p_->secondary_mounts[0];
  launcher.ammo = 0;
  Manage_Power(p_);
  EXPECT_TRUE(played(92));
  quiet();
  // A refill does not re-arm the secondary voice, so it can play only once per bot.
  launcher.ammo = launcher.max_ammo;
  Manage_Power(p_);
  launcher.ammo = 0;
  Manage_Power(p_);
  EXPECT_FALSE(played(92));
}

TEST_F(Power, HeatVoicePlaysAtFourThousandAndAgainAfterCooling) {
  Reactor& r = p_->reactor;
  r.temperature = 3999;
  Manage_Power(p_);
  r.temperature = 4000;
  Manage_Power(p_);
  EXPECT_TRUE(played(90));
  quiet();
  // While the voice is latched, a higher temperature stays silent. Only dropping below 4000
  // re-arms it.
  r.temperature = 4500;
  Manage_Power(p_);
  EXPECT_FALSE(played(90));
  r.temperature = 3999;
  Manage_Power(p_);
  r.temperature = 4000;
  Manage_Power(p_);
  EXPECT_TRUE(played(90));
}

TEST_F(Power, ComputerBotsHearNoVoices) {
  Player* computer = add(new Player(101));
  // Starting below 4000 arms the heat voice before the jump to 5000. The silence then shows that
  // computer bots are never spoken to, rather than that the voice was simply latched.
  computer->reactor.temperature = 3000;
  Manage_Power(computer);
  computer->reactor.temperature = 5000;
  computer->secondary_mounts[0].ammo = 0;
  Manage_Power(computer);
  EXPECT_FALSE(played(90));
  EXPECT_FALSE(played(92));
}

}  // namespace
}  // namespace playertest
