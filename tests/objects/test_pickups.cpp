// Weapon pickups: the reach test that tells a player's bot a pickup is near, references that
// never outlive the pickup, the spin, and the label floating above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "objects/factory.h"
#include "objects/pickup.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/objects/world_fixture.h"
#include "tests/support/test_support.h"
#include "tools/font_writer.h"

namespace {

constexpr FixVector SPOT = {150000, 150000, 0};
constexpr int32_t PLAYER_ID = 10100;  // the first bot of the participant with roster id 0
constexpr int32_t ROLLING_MINE_ID = 62;

class Pickups : public worldtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    dir_ = fresh_test_dir("vd_pickups");
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    load_font("font.pcx");
    svga_mode = 0;
    graphics_init();
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
  }
  void TearDown() override {
    start_headless_machine();  // closes the log
    World::TearDown();
    std::filesystem::remove_all(dir_);
  }

  static WeaponPickup* drop(int32_t item, FixVector at = SPOT) {
    Spawn_Pickup(item, at.x, at.y, at.z, -1);
    return static_cast<WeaponPickup*>(world_lists[LIST_EFFECTS]->next->object);
  }
  static void frame() {
    Remove_Dead_Objects();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }
  // Looks along +y with the pickup at camera-space (x, depth) and its label, 600 above it, at
  // height z.
  static void view_from(FixVector pickup, int32_t x, int32_t depth, int32_t label_z) {
    camera.basis = camera.view = mat_identity;
    camera.position = vec_sub(pickup, {x, depth, label_z - 600});
  }
  std::string text_log() const { return read_file(dir_ / "text.log"); }

  std::filesystem::path dir_;
};

TEST_F(Pickups, AnEmptyPickupGoesInTheFirstPass) {
  WeaponPickup* empty = drop(0);
  EXPECT_EQ(empty->remove, 1);
  frame();
  EXPECT_EQ(world_lists[LIST_EFFECTS]->next, nullptr);
}

TEST_F(Pickups, APlayersBotWithinReachIsTold) {
  struct Case {
    int32_t id, distance, dying_time;
    bool told;
  } cases[] = {
      {PLAYER_ID, 3071, 0, true},
      {PLAYER_ID, 3072, 0, false},
      {PLAYER_ID, 100, 1, false},  // a dying bot
      {10001, 0, 0, true},
      {10000, 100, 0, false},  // not a player's bot
      {500, 100, 0, false},
  };
  for (const Case& c : cases) {
    WeaponPickup* pickup = drop(ROLLING_MINE_ID);
    GroundBot* bot = add_unit(0, {SPOT.x, SPOT.y + c.distance, 0}, c.id);
    bot->dying_time = c.dying_time;
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    pickup->Update();
    EXPECT_EQ(bot->touched_pickup == pickup, c.told) << c.id << " at " << c.distance;
    Free_World_Lists();
  }
}

// A bot that stands where it was put through the world's update.
struct StillBot : GroundBot {
  void Update() override {}
};

// In the world's update, after the units' pass, the pickup tells the same bots as above, all at
// once among a crowd of bots that are not players' bots.
TEST_F(Pickups, AfterTheUnitsPassThePlayersBotsWithinReachAreTold) {
  struct Case {
    int32_t id;
    FixVector offset;
    int32_t dying_time;
    bool told;
  } cases[] = {
      {PLAYER_ID, {0, 3071, 0}, 0, true},
      {PLAYER_ID, {3072, 0, 0}, 0, false},
      {PLAYER_ID, {0, -100, 0}, 1, false},  // a dying bot
      {10001, {0, 0, 0}, 0, true},
      {10000, {-100, 0, 0}, 0, false},  // not a player's bot
      {500, {100, 0, 0}, 0, false},
      {PLAYER_ID + 1, {-3000, 0, 0}, 0, true},
  };
  WeaponPickup* pickup = drop(ROLLING_MINE_ID);
  std::vector<GroundBot*> crowd;
  for (int32_t i = 0; i < 200; ++i)
    crowd.push_back(add_unit<StillBot>(static_cast<uint8_t>(i & 1), {SPOT.x + (i % 20) * 300 - 3000, SPOT.y + (i / 20) * 600 - 3000, 0}, i + 1));
  std::vector<GroundBot*> bots;
  for (const Case& c : cases) {
    bots.push_back(add_unit<StillBot>(1, vec_add(SPOT, c.offset), c.id));
    bots.back()->dying_time = c.dying_time;
  }
  frame();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(bots[i]->touched_pickup == pickup, cases[i].told) << i;
  for (const GroundBot* b : crowd) EXPECT_EQ(b->touched_pickup, nullptr);
}

TEST_F(Pickups, APickupOnACellBorderFindsBotsOneCellAway) {
  WeaponPickup* pickup = drop(ROLLING_MINE_ID, {5 * 32768 - 1, SPOT.y, 0});
  GroundBot* bot = add_unit(0, {5 * 32768 + 1000, SPOT.y, 0}, PLAYER_ID);
  frame();
  EXPECT_EQ(bot->touched_pickup, pickup);
}

// A bot's pointer to a pickup is cleared before the pickup is deleted, however it goes.
TEST_F(Pickups, NoBotIsLeftPointingAtADeletedPickup) {
  WeaponPickup* taken = drop(ROLLING_MINE_ID);
  GroundBot* taker = add_unit(0, {SPOT.x + 500, SPOT.y, 0}, PLAYER_ID);
  GroundBot* other = add_unit(0, {SPOT.x - 500, SPOT.y, 0}, PLAYER_ID + 100);
  frame();
  ASSERT_EQ(taker->touched_pickup, taken);
  ASSERT_EQ(other->touched_pickup, taken);
  taken->remove = 1;  // the taker's doing
  frame();
  EXPECT_EQ(taker->touched_pickup, nullptr);
  EXPECT_EQ(other->touched_pickup, nullptr);

  // One that reaches a bot in the very update in which it starts to go.
  WeaponPickup* dying = drop(61);
  dying->weapon.explode_time = 1024;
  dying->dying_time = 6;
  frame();
  EXPECT_EQ(dying->remove, 1);
  EXPECT_EQ(taker->touched_pickup, dying);
  frame();
  EXPECT_EQ(taker->touched_pickup, nullptr);
  EXPECT_EQ(other->touched_pickup, nullptr);
}

TEST_F(Pickups, ABlastNeverRemovesAPickup) {
  WeaponPickup* pickup = drop(ROLLING_MINE_ID);
  frame();
  EXPECT_EQ(pickup->Blast_Hit(SPOT, 1000, 100000), 1);
  for (int f = 0; f < 20; ++f) frame();
  EXPECT_EQ(pickup->remove, 0);
}

TEST_F(Pickups, APickupTurnsOnceEvery256ClockTicks) {
  WeaponPickup* pickup = drop(ROLLING_MINE_ID);
  pickup->Update();
  const FixVector start = pickup->orientation.axis1;
  rtl_delay(640);  // a quarter turn
  pickup->Update();
  EXPECT_NEAR(vec_dot(start, pickup->orientation.axis1), 0, 8);
  rtl_delay(1920);
  pickup->Update();
  EXPECT_EQ(pickup->orientation.axis1, start);
}

TEST_F(Pickups, TheLabelShowsTheShortNameDimmedByDistance) {
  WeaponPickup* pickup = drop(ROLLING_MINE_ID);
  pickup->Update();
  // 32 - (20000 >> 11) = 23: shade table 23's entry for colour 252.
  shade_block[23 * 256 + 252] = 77;
  view_from(pickup->position, 0, 20000, 0);
  pickup->Draw();
  EXPECT_EQ(text_log(), "1 160 85 77 RMine\n");
}

TEST_F(Pickups, NoLabelBehindNearOrOffTheView) {
  WeaponPickup* pickup = drop(ROLLING_MINE_ID);
  pickup->Update();
  struct Case {
    int32_t x, depth, z;
    const char* where;  // "x y" of the label, or empty for none
  } cases[] = {
      {0, -20000, 0, ""},          {0, 1024, 0, ""},      {0, 1025, 0, "160 85"},
      {15985, 24000, 0, "319 85"}, {16008, 24000, 0, ""},   {-15900, 24000, 0, "1 85"},
      {-16000, 24000, 0, ""},      {0, 24000, -7665, "160 149"}, {0, 24000, -7688, ""},
      {0, 24000, 10150, "160 1"},  {0, 24000, 10250, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "text.log");
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
    view_from(pickup->position, c.x, c.depth, c.z);
    pickup->Draw();
    const std::string log = text_log();
    if (*c.where == 0) {
      EXPECT_EQ(log, "") << c.x << " " << c.depth << " " << c.z;
    } else {
      EXPECT_EQ(log.substr(0, log.find(' ', log.find(' ', 2) + 1)), std::string("1 ") + c.where)
          << c.x << " " << c.depth << " " << c.z;
    }
  }
}

}  // namespace
