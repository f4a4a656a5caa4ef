// The script's timed wait lands a craft, end to end: the aircraft mission's landing script loaded
// from its folder, the craft spawned from its layout over the test ground, and the world's
// object passes run frame by frame. The craft comes down, rests on the floor (terrain + 1024)
// with no velocity, and when the wait ends climbs back to a cruise height of 6144 rather than
// its own class's. What the unarmed aircraft plays is caught frame by frame from the recorded
// sounds: its touchdown and take-off sounds once each, its engine loop stopped on the ground.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "media/sound.h"
#include "mission/layout.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "objects/airbot.h"
#include "objects/world.h"
#include "render/camera.h"
#include "tests/support/air_mission.h"
#include "tests/units/recorded_sounds.h"
#include "tests/units/units_fixture.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace {

constexpr int32_t CELL = 1024;
constexpr int32_t FLOOR_ABOVE_TERRAIN = 1024;
constexpr int32_t CLIMB_HEIGHT = 6144;
constexpr int ENGINE_LOOP_SOUND = 76, TAKE_OFF_SOUND = 77, TOUCHDOWN_SOUND = 78;
constexpr int32_t FLAT_GROUND = datagen::TEST_GROUND_HEIGHT * 64;

// Which frames started each sound: the recorder reads the sound record after every frame
// and clears it.
class SoundRecorder {
 public:
  void after_frame(int frame) {
    for (int n = 0; n < NUM_SOUNDS; ++n)
      if (unittest::sound_started(n)) plays_.push_back({frame, n});
    unittest::clear_sound_record();
  }
  std::vector<int> frames_of(int sound) const {
    std::vector<int> out;
    for (const Play& p : plays_)
      if (p.sound == sound) out.push_back(p.frame);
    return out;
  }

 private:
  struct Play {
    int frame, sound;
  };
  std::vector<Play> plays_;
};

class AirLanding : public unittest::UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    // The unarmed aircraft's engine loop, touchdown and take-off as recorded samples.
    ASSERT_NO_FATAL_FAILURE(unittest::start_recorded_sounds(dir_, {ENGINE_LOOP_SOUND, TAKE_OFF_SOUND, TOUCHDOWN_SOUND}));
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                       datagen::sky_palette(0)));
    Load_Terrain_Maps();
    team_count = 2;
    play_mode = 0;
  }

  // The mission's folder with only the craft of the given type, spawned from its layout.
  AirBot* spawn_alone(int32_t type) {
    datagen::MissionFolder m = airmission::mission();
    m.layout.bots.clear();
    for (const airmission::Placed& p : airmission::AIRCRAFT)
      if (p.type == type) m.layout.bots.push_back({p.type, p.x, p.y, p.script, 0, 0, p.heading});
    m.layout.buildings.clear();
    EXPECT_TRUE(datagen::write_mission_folder(dir_.string(), m));
    EXPECT_TRUE(Load_Mission_Layout());
    if (local_player) {  // the player takes no part
      local_player->remove = 1;
      Remove_Dead_Objects();
      Drop_Dead_References(false);
      local_player = nullptr;
    }
    Load_Mission_Data();
    AirBot* craft = nullptr;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (auto* a = dynamic_cast<AirBot*>(n->object)) craft = a;
    // The listener beside the craft's landing spot, so that what it plays is heard.
    if (craft) camera.position = {craft->position.x + 4 * CELL, craft->position.y, FLAT_GROUND + 2048};
    return craft;
  }

  void frame() {
    Simulate_World();
    recorder_.after_frame(++frame_);
  }

  // The height of the floor under the craft.
  static int32_t floor_under(const AirBot& a) { return terrain_height(a.position.x, a.position.y) + FLOOR_ABOVE_TERRAIN; }

  SoundRecorder recorder_;
  int frame_ = 0;
};

struct LandingCase {
  int32_t type;
  const char* what;
  int32_t class_height;  // its constructor's cruise height, which the climb must not return to
};

class AirLandingByType : public AirLanding, public testing::WithParamInterface<LandingCase> {};

// Every craft on the landing script starts with a wait where it spawned: it comes down from the
// spawn height, rests on the floor with no velocity, and after the wait climbs to 6144.
TEST_P(AirLandingByType, AWaitLandsOnTheFloorAndTheCraftClimbsBackTo6144) {
  const LandingCase c = GetParam();
  AirBot* craft = spawn_alone(c.type);
  ASSERT_NE(craft, nullptr) << c.what;
  ASSERT_EQ(craft->hover_height, c.class_height) << c.what << ": the class's own cruise height";
  constexpr int WAIT = airmission::LANDING_FRAMES;

  // The wait runs for its length at one nominal frame a pass. Once down, every pass's ground
  // contact puts the craft on the floor with no velocity, and the landed sink then draws it at
  // most one frame's step (64: an acceleration of at most 1024) below: it rests, unmoving.
  int down_at = 0;
  FixVector rest{};
  for (int f = 1; f < WAIT; ++f) {
    frame();
    ASSERT_EQ(craft->landing, 1) << c.what << " frame " << f;
    if (!down_at && craft->position.z <= floor_under(*craft)) down_at = f;
    if (down_at && f == down_at + 1) rest = craft->position;
    if (down_at && f > down_at) {
      EXPECT_EQ(craft->position.x, rest.x) << c.what << " frame " << f;
      EXPECT_EQ(craft->position.y, rest.y) << c.what << " frame " << f;
      EXPECT_EQ(craft->position.z, rest.z) << c.what << " frame " << f;
      EXPECT_EQ(craft->velocity.x, 0) << c.what << " frame " << f;
      EXPECT_EQ(craft->velocity.y, 0) << c.what << " frame " << f;
    }
  }
  ASSERT_NE(down_at, 0) << c.what << " never came down to the floor";
  EXPECT_LT(down_at, WAIT * 3 / 4) << c.what << " came down only at the very end of the wait";
  EXPECT_LE(rest.z, floor_under(*craft)) << c.what;
  EXPECT_GE(rest.z, floor_under(*craft) - 64) << c.what;
  EXPECT_EQ(craft->body.damage, 0) << c.what << ": a landing is not a crash";

  // The wait ends: off again, at the height every wait leaves behind.
  frame();
  ASSERT_EQ(craft->landing, 0) << c.what;
  ASSERT_EQ(craft->hover_height, CLIMB_HEIGHT) << c.what;

  // Along its own side of the ridge to the next landing spot: it climbs to 6144 above the flat
  // ground and holds there, never up to its own cruise height.
  int32_t low = INT32_MAX, high = 0;
  int held = 0;
  for (int f = 1; f <= 250; ++f) {
    frame();
    if (craft->landing) break;
    EXPECT_EQ(craft->hover_height, CLIMB_HEIGHT) << c.what;
    const int32_t height = craft->position.z - FLAT_GROUND;
    high = std::max(high, height);
    if (held == 0 && std::abs(height - CLIMB_HEIGHT) >= 512) continue;
    ++held;
    low = std::min(low, height);
  }
  ASSERT_GT(held, 10) << c.what << " never climbed to 6144 and held it";
  EXPECT_GT(low, CLIMB_HEIGHT - 512) << c.what;
  EXPECT_LT(high, CLIMB_HEIGHT + 512) << c.what;
  EXPECT_EQ(craft->body.damage, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(LandingCraft, AirLandingByType,
                         testing::Values(LandingCase{13, "light hover craft", 7168},
                                         LandingCase{112, "unarmed aircraft", 15360},
                                         LandingCase{120, "missile gunship", 12288}),
                         [](const testing::TestParamInfo<LandingCase>& info) {
                           return "type_" + std::to_string(info.param.type);
                         });

// The unarmed aircraft's touchdown sound plays once, on the frame it comes to rest, and its
// engine loop stops; the take-off sound plays once, on the frame the wait ends, and the loop
// starts again.
TEST_F(AirLanding, TheUnarmedAircraftSoundsItsTouchdownAndTakeOffOnceEach) {
  AirBot* craft = spawn_alone(112);
  ASSERT_NE(craft, nullptr);
  frame();
  EXPECT_EQ(craft->loop_sound.active, 1) << "the engine loop plays in the air";
  int took_off_at = 0;
  std::vector<int32_t> heights = {craft->position.z};  // at the end of frames 1, 2, ...
  std::vector<int32_t> loop = {craft->loop_sound.active};
  for (int f = 2; f <= airmission::LANDING_FRAMES + 30; ++f) {
    const int32_t was_landing = craft->landing;
    frame();
    heights.push_back(craft->position.z);
    loop.push_back(craft->loop_sound.active);
    if (!took_off_at && was_landing && !craft->landing) took_off_at = f;
  }
  ASSERT_NE(took_off_at, 0);
  const int32_t floor = floor_under(*craft);

  // Touchdown once, while landing, at the floor; from then on silent engines until take-off.
  const std::vector<int> touchdowns = recorder_.frames_of(TOUCHDOWN_SOUND);
  ASSERT_EQ(touchdowns.size(), 1u);
  const int touchdown = touchdowns[0];
  EXPECT_LT(touchdown, took_off_at);
  EXPECT_LE(heights[size_t(touchdown - 1)], floor);
  EXPECT_GE(heights[size_t(touchdown - 1)], floor - 64);
  EXPECT_GE(heights[size_t(touchdown - 3)], floor) << "it was still above the floor two frames before";
  for (int f = touchdown; f < took_off_at; ++f) EXPECT_EQ(loop[size_t(f - 1)], 0) << "frame " << f << ": on the ground";

  // Take-off once, on the frame the wait ends, and the engine loop again.
  EXPECT_EQ(recorder_.frames_of(TAKE_OFF_SOUND), std::vector<int>{took_off_at});
  for (int f = took_off_at; f <= int(loop.size()); ++f) EXPECT_EQ(loop[size_t(f - 1)], 1) << "frame " << f << ": airborne";
}

}  // namespace
