// The intelligence screen's rules: which types it lists and in what order, the model it builds,
// and the pace of the model's animation and turn.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "frontend/intel.h"
#include "objects/world.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/scene_fixture.h"
#include "tools/models.h"

namespace {

class IntelTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    const auto library = datagen::starter_poly_library();
    std::vector<int> slots;
    for (size_t i = 0; i < library.size(); ++i)
      if (!library[i].empty()) slots.push_back(int(i));
    models_.show(slots.data(), slots.size());
  }
  void TearDown() override {
    models_.restore();
    player_bot_hook = saved_hook_;
    FrontEndTest::TearDown();
  }
  Bot* (*saved_hook_)(int32_t) = player_bot_hook;
  scenefixture::ShownModels models_;
};

// A new campaign knows only the first chassis: both ways lead back to it.
TEST_F(IntelTest, TheFirstVisitKnowsOnlyTheFirstChassis) {
  uint8_t seen[NUM_INTEL_TYPES] = {};
  Forget_Unlisted_Types(seen);
  EXPECT_EQ(std::count(std::begin(seen), std::end(seen), 1), 1);
  EXPECT_EQ(seen[131], 1);
  EXPECT_EQ(Next_Known_Type(seen, 131, 1), 131);
  EXPECT_EQ(Next_Known_Type(seen, 131, -1), 131);
}

// Types met outside the listed ones (the other turrets and fighters, the mines, the ids no unit
// has) lose their flag; listed ones keep it; the steps wrap at both ends of 0..141.
TEST_F(IntelTest, UnlistedTypesAreForgottenAndTheStepsWrap) {
  uint8_t seen[NUM_INTEL_TYPES];
  std::fill(std::begin(seen), std::end(seen), uint8_t{1});
  Forget_Unlisted_Types(seen);
  const struct {
    int type;
    uint8_t kept;
  } flags[] = {{0, 1}, {6, 0}, {14, 0}, {16, 0}, {21, 0}, {32, 1}, {104, 0}, {113, 0}, {129, 0}, {130, 0},
               {131, 1}, {137, 1}, {138, 0}, {141, 1}};
  for (const auto& f : flags) EXPECT_EQ(seen[f.type], f.kept) << f.type;
  EXPECT_EQ(std::count(std::begin(seen), std::end(seen), 1), 37);
  const struct {
    int from, step, to;
  } steps[] = {{141, 1, 0}, {0, -1, 141}, {5, 1, 9}, {9, -1, 5}, {32, 1, 103}, {122, 1, 131}, {137, 1, 139}};
  for (const auto& s : steps) EXPECT_EQ(Next_Known_Type(seen, s.from, s.step), s.to) << s.from << " " << s.step;
}

// Placements by the type's row; type 32 and types without a row take the default row.
TEST_F(IntelTest, EachTypeStandsAtItsRow) {
  const struct {
    int type;
    FixVector at;
  } rows[] = {{0, {-389, 1615, -214}}, {20, {-146, 6892, -693}}, {131, {-418, 1556, -234}},
              {32, {-629, 2066, -304}}, {7, {-629, 2066, -304}}};
  for (const auto& r : rows) {
    const FixVector p = Intel_Placement(r.type);
    EXPECT_EQ(p.x, r.at.x) << r.type;
    EXPECT_EQ(p.y, r.at.y) << r.type;
    EXPECT_EQ(p.z, r.at.z) << r.type;
  }
}

// The keyframes run 0, 1, 2, 3 and back to 0, each taking 1024 / (speed / 32) frames.
TEST_F(IntelTest, KeyframesCycleAtThePaceOfTheFrameTime) {
  const struct {
    int32_t speed;
    int frames;                  // frames run
    int32_t previous, keyframe;  // after them
    int32_t blend;
  } cases[] = {
      {2048, 15, 0, 0, 960},     // 64 a frame: not yet a whole keyframe
      {2048, 16, 0, 1, 0},       // the first step
      {2048, 64, 3, 0, 0},       // four steps: back at 0, coming from 3
      {1024, 64, 1, 2, 0},       // 32 a frame: two steps in 64 frames
      {MAX_INTEL_SPEED, 5, 0, 1, 0},      // a whole keyframe a frame
  };
  for (const auto& c : cases) {
    IntelScreen s;
    s.speed = c.speed;
    for (int i = 0; i < c.frames; ++i) s.Advance_Animation();
    EXPECT_EQ(s.previous_keyframe, c.previous) << c.speed << " " << c.frames;
    EXPECT_EQ(s.keyframe, c.keyframe) << c.speed << " " << c.frames;
    EXPECT_EQ(s.blend, c.blend) << c.speed << " " << c.frames;
  }
}

// The frame time is measured every 11 frames, in 1/1024 units of 10 ticks, and capped; the
// turn drops whole turns.
TEST_F(IntelTest, TheMeasuredPaceIsCappedAndTheTurnWraps) {
  const struct {
    int32_t ticks;  // clock ticks over the 11 frames
    int32_t speed;
  } cases[] = {{20, 2048}, {10, 1024}, {0, 0}, {320, MAX_INTEL_SPEED}, {100000, MAX_INTEL_SPEED}};
  for (const auto& c : cases) {
    IntelScreen s;
    s.measured_at = 1000;
    for (int i = 0; i < 10; ++i) s.Count_Frame(1000 + c.ticks);
    EXPECT_EQ(s.speed, 2048) << "before the 11th frame";
    s.Count_Frame(1000 + c.ticks);
    EXPECT_EQ(s.speed, c.speed) << c.ticks;
  }
  IntelScreen s;
  s.speed = MAX_INTEL_SPEED;
  s.spin = INTEL_SPIN_TURN - 1000;
  s.Advance_Spin();
  EXPECT_EQ(s.spin, MAX_INTEL_SPEED * 8 - 1000);
}

// The model is only looked at: building one for every type with a report marks no type met,
// clears none, joins no world list and leaves the roster and the local player alone.
TEST_F(IntelTest, TheModelsTouchNothingOfTheCampaign) {
  uint8_t seen[NUM_INTEL_TYPES] = {};
  seen[131] = seen[4] = 1;
  std::memcpy(types_seen, seen, sizeof seen);
  roster_count = 1;
  roster[0].chassis = 3;
  IntelScreen s;
  for (int32_t t = 0; t < NUM_INTEL_TYPES; ++t) {
    if (!Has_Intel_Entry(t)) continue;
    s.Build_Intel_Model(t);
    EXPECT_NE(s.model, nullptr) << t;
    EXPECT_EQ(s.distance, 3072);
  }
  delete s.model;
  s.model = nullptr;
  EXPECT_EQ(std::memcmp(types_seen, seen, sizeof seen), 0);
  for (ObjectListNode* head : world_lists) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(local_player, nullptr);
  EXPECT_EQ(roster_count, 1);
  EXPECT_EQ(roster[0].chassis, 3);
}

// A type whose model cannot be made (no memory for it) leaves the screen with its text alone.
TEST_F(IntelTest, NoModelLeavesTheTextAlone) {
  player_bot_hook = [](int32_t) -> Bot* { return nullptr; };
  IntelScreen s;
  s.Build_Intel_Model(131);
  EXPECT_EQ(s.model, nullptr);
  EXPECT_EQ(s.placement.y, 1556);
}

}  // namespace
