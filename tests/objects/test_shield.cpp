// Shield generators and reactors: capacities by difficulty, the overload latch, the reactor's
// shares, steady temperatures and trips.
#include <gtest/gtest.h>

#include "net/net.h"
#include "objects/factory.h"
#include "objects/shield.h"
#include "platform/fade.h"

namespace {

// Saves time_step and difficulty and puts them back after each test, while play_mode and game_mode
// are set to 0 and 1 both before and after rather than saved.
class Equipment : public testing::Test {
 protected:
  void SetUp() override {
    saved_step_ = time_step;
    saved_difficulty_ = difficulty;
    time_step = 1024;
    play_mode = 0;
    game_mode = 1;
  }
  void TearDown() override {
    time_step = saved_step_;
    difficulty = saved_difficulty_;
    play_mode = 0;
    game_mode = 1;
  }
  int32_t saved_step_ = 0, saved_difficulty_ = 0;
};

// Item 100 gains 2048 per step down in difficulty, from 4096 at 3 to 10240 at 0. Play mode 1 with
// game mode 2 gives 6144 at both difficulty 0 and 3, while play mode 1 with game mode 1 still lets
// item 102 reach 18432. Items 99, 103 and 0 give no capacity.
TEST_F(Equipment, ShieldCapacityByItemDifficultyAndGame) {
  const struct {
    int32_t item, difficulty, play_mode, game_mode, capacity;
  } cases[] = {
      {100, 3, 0, 1, 4096},  {100, 2, 0, 1, 6144},  {100, 1, 0, 1, 8192},  {100, 0, 0, 1, 10240},
      {101, 2, 0, 1, 12288}, {102, 0, 0, 1, 24576},
      {102, 3, 1, 1, 18432},  // a cooperative network game keeps the bonus
      {100, 0, 1, 2, 6144},  {100, 3, 1, 2, 6144},  // free-for-all: none
      {99, 0, 0, 1, 0},      {103, 0, 0, 1, 0},     {0, 3, 0, 1, 0},
  };
  for (const auto& c : cases) {
    difficulty = c.difficulty;
    play_mode = c.play_mode;
    game_mode = c.game_mode;
    ShieldGenerator s;
    s.Set_Type(c.item);
    EXPECT_EQ(s.damage_limit, c.capacity) << c.item << " at " << c.difficulty << " mode " << c.play_mode;
  }
}

// At capacity 4096 a load one short is left alone, and a load equal to it is raised to 5120 and
// latched. While latched, 4096 is not raised again. A load of 4000 clears the latch, and after
// that a load of 9000 is raised by 1024 to 10024.
TEST_F(Equipment, AFullShieldIsPushed1024PastItsCapacityOnceUntilDrainedBelowIt) {
  difficulty = 3;
  ShieldGenerator s;
  s.Set_Type(100);  // 4096
  EXPECT_EQ(s.damage, 0);
  s.damage = 4095;
  s.Update();
  EXPECT_EQ(s.damage, 4095);
  s.damage = 4096;
  s.Update();
  EXPECT_EQ(s.damage, 5120);
  EXPECT_EQ(s.overloaded, 1);
  s.damage = 4096;  // drained, but not below the capacity
  s.Update();
  EXPECT_EQ(s.damage, 4096);
  s.damage = 4000;
  s.Update();
  EXPECT_EQ(s.overloaded, 0);
  s.damage = 9000;
  s.Update();
  EXPECT_EQ(s.damage, 10024);
}

// Update clamps a negative load to 0 whatever the capacity. With item 0 the capacity is 0, yet a
// load of 700 is neither raised nor cut.
TEST_F(Equipment, ANegativeLoadReadsZeroAndAShieldWithoutCapacityKeepsItsLoad) {
  ShieldGenerator s;
  s.Set_Type(101);
  s.damage = -500;
  s.Update();
  EXPECT_EQ(s.damage, 0);
  ShieldGenerator none;
  none.Set_Type(0);
  none.damage = 700;
  none.Update();
  EXPECT_EQ(none.damage, 700);
  none.damage = -1;
  none.Update();
  EXPECT_EQ(none.damage, 0);
}

TEST_F(Equipment, ANewShieldHasLimit5AndTheReactorItsDefaults) {
  ShieldGenerator s;
  EXPECT_EQ(s.damage_limit, 5);
  EXPECT_EQ(s.overloaded, 0);
  Reactor r;
  EXPECT_EQ(r.output_setting, 100);
  EXPECT_EQ(r.temperature, 2000);
  EXPECT_EQ(r.item_id, 103);
  EXPECT_EQ(r.output, 0);
}

// The values set before Set_Type show what it resets for every item: the setting, both
// temperatures and the overheat time. Items 103 to 105 give outputs 100, 200 and 400. Items 0 and
// 106 zero the output and the shares, and 106 is stored as item 0.
TEST_F(Equipment, ReactorLevelsAndNoReactor) {
  const struct {
    int32_t item, output, share, drive, item_after;
  } cases[] = {{103, 100, 50, 75, 103}, {104, 200, 50, 75, 104}, {105, 400, 50, 75, 105}, {0, 0, 0, 0, 0},
               {106, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    Reactor r;
    r.temperature = 3000;
    r.overheat_time = 40;
    r.output_setting = 120;
    r.Set_Type(c.item);
    EXPECT_EQ(r.output, c.output) << c.item;
    EXPECT_EQ(r.shield_share, c.share);
    EXPECT_EQ(r.weapon_share, c.share);
    EXPECT_EQ(r.drive_share, c.drive);
    EXPECT_EQ(r.item_id, c.item_after);
    EXPECT_EQ(r.output_setting, 100);
    EXPECT_EQ(r.temperature, 2000);
    EXPECT_EQ(r.shown_temperature, 2000);
    EXPECT_EQ(r.overheat_time, 0);
  }
}

// The expected drives fit the setting less a quarter of each share, rounded down: 100 - 12 - 12 =
// 76 and 80 - 12 - 12 = 56 with shares of 50, and 130 - 27 - 0 = 103 with shares of 110 and 0.
// With time_step 0 the drive is still recomputed, while the temperature and the overheat time stay
// as set.
TEST_F(Equipment, TheDriveGetsWhatTheSettingLeavesEvenWhilePaused) {
  Reactor r;
  r.Set_Type(103);
  r.Update();
  EXPECT_EQ(r.drive_share, 76);  // 100 - 12 - 12
  r.output_setting = 80;
  r.Update();
  EXPECT_EQ(r.drive_share, 56);
  time_step = 0;
  r.temperature = 4500;
  r.overheat_time = 300;
  r.shield_share = 110;
  r.weapon_share = 0;
  r.output_setting = 130;
  r.Update();
  EXPECT_EQ(r.drive_share, 103);  // 130 - 27
  EXPECT_EQ(r.temperature, 4500);
  EXPECT_EQ(r.overheat_time, 300);
}

// Heating ((setting - 75) * 2) / 3 per frame meets cooling (t - 1000) / 100 where the
// temperature t satisfies (t + h - 1000) / 100 = h: t in 1000 + 99 h .. 1099 + 99 h.
TEST_F(Equipment, TemperatureSettlesWhereHeatingMeetsCooling) {
  const struct {
    int32_t setting, heat;
  } cases[] = {{100, 16}, {110, 23}, {120, 30}, {130, 36}, {75, 0}};
  // Setting 100 heats 50 / 3 = 16 a frame, so the temperature must settle in 2584..2683. The shown
  // temperature is the real one rounded down to a hundred.
  for (const auto& c : cases) {
    Reactor r;
    r.Set_Type(0);  // never trips
    r.output_setting = c.setting;
    for (int frame = 0; frame < 3000; ++frame) r.Update();
    EXPECT_GE(r.temperature, 1000 + 99 * c.heat) << c.setting;
    EXPECT_LE(r.temperature, 1099 + 99 * c.heat) << c.setting;
    EXPECT_EQ(r.shown_temperature, r.temperature / 100 * 100);
    const int32_t steady = r.temperature;
    r.Update();
    EXPECT_EQ(r.temperature, steady);
  }
}

// Each case trips on exactly its last update: 188 * 4 = 752 reaches 750 while 187 * 4 = 748 does
// not, and likewise 317 * 3 against 316 * 3 and 525 * 2 against 524 * 2. A trip drops the setting
// to 80, resets both shares to 50 and clears the overheat time.
TEST_F(Equipment, AReactorHeldHotTripsWhenItsOverheatTimeReachesItsLevelsLimit) {
  const struct {
    int32_t item, setting, start, frames;
  } cases[] = {
      {103, 130, 4600, 188},  // hot: 4 a frame to 750
      {104, 130, 4600, 317},  // hot: 3 a frame to 950
      {105, 130, 4600, 525},  // hot: 2 a frame to 1050
      {103, 115, 3600, 300},  // warm (steady 3574..3673): 2 a frame to 600
  };
  for (const auto& c : cases) {
    Reactor r;
    r.Set_Type(c.item);
    r.output_setting = c.setting;
    r.temperature = c.start;
    r.shield_share = 70;
    r.weapon_share = 20;
    for (int frame = 1; frame < c.frames; ++frame) r.Update();
    EXPECT_EQ(r.output_setting, c.setting) << c.item << " tripped early";
    r.Update();
    EXPECT_EQ(r.output_setting, 80) << c.item;
    EXPECT_EQ(r.shield_share, 50);
    EXPECT_EQ(r.weapon_share, 50);
    EXPECT_EQ(r.overheat_time, 0);
  }
}

// 100 hot frames at 4 each gather 400, short of item 103's 750. Running cooler at 2600 then
// neither adds to that time nor drains it.
TEST_F(Equipment, OverheatTimeGatheredInOneHotSpellCountsTowardsTheNext) {
  Reactor r;
  r.Set_Type(103);
  r.output_setting = 130;
  r.temperature = 4600;
  for (int frame = 0; frame < 100; ++frame) r.Update();
  EXPECT_EQ(r.overheat_time, 400);
  r.output_setting = 100;
  r.temperature = 2600;
  for (int frame = 0; frame < 100; ++frame) r.Update();
  EXPECT_EQ(r.overheat_time, 400);
}

}  // namespace
