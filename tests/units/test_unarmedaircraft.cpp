// The unarmed aircraft: its parts, that it never attacks or answers fire, its touchdown and
// take-off sounds, the nose that destroys it, its dying, its damage words and its doubled
// state timer.
#include <gtest/gtest.h>

#include "net/net.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "tests/units/recorded_sounds.h"
#include "tests/units/units_fixture.h"
#include "units/unarmedaircraft.h"

namespace {

// The engine loop, the touchdown and the take-off.
constexpr int UNARMED_AIRCRAFT_ENGINE_SOUND = 76, UNARMED_AIRCRAFT_TOUCHDOWN_SOUND = 78,
              UNARMED_AIRCRAFT_TAKE_OFF_SOUND = 77;

using unittest::UnitsTest;
using Unarmed = UnitsTest;

constexpr FixVector AT = {200000, 200000, 20000};

// Returns an absolute point offset from AT, so shot ends and other units can be placed relative to
// the craft.
FixVector at(int32_t dx, int32_t dy, int32_t dz) { return {AT.x + dx, AT.y + dy, AT.z + dz}; }

// A craft of team 1 at AT facing +y, its parts placed: the body sits 750 above the object.
void ready(UnarmedAircraft& craft) {
  craft.position = AT;
  craft.team = 1;
  // Place_Parts runs after the position is set, so the parts' world positions are taken from AT;
  // the hit and blast checks below rely on that placement.
  craft.Place_Parts();
}

TEST_F(Unarmed, ItIsBuiltOfABodyTwoWingsTwoHiddenSidePartsAndANose) {
  // Only the constructor runs here, so every value checked is a construction-time default, with no
  // placement or update applied.
  UnarmedAircraft craft(0);
  EXPECT_EQ(craft.body.model, 74);
  EXPECT_EQ(craft.body.damage_limit, 3072);
  EXPECT_EQ(craft.body.offset, (FixVector{0, 0, 750}));
  struct Case {
    int32_t model, limit;
    FixVector offset;
    uint8_t hidden;
  } parts[] = {
      {75, 1024, {-750, 78, -76}, 0}, {75, 1024, {750, 78, -76}, 0},   {74, 3072, {-1000, -900, 150}, 1},
      {74, 3072, {2000, -1800, 300}, 1}, {76, 3072, {0, 2099, -260}, 0},
  };
  // The table holds one row per part: rows 2 and 3 are the hidden side parts (hidden 1), and row 4
  // is the nose, the only part with model 76.
  for (int i = 0; i < UNARMED_AIRCRAFT_PARTS; ++i) {
    EXPECT_EQ(craft.part[i].model, parts[i].model) << i;
    EXPECT_EQ(craft.part[i].damage_limit, parts[i].limit) << i;
    EXPECT_EQ(craft.part[i].offset, parts[i].offset) << i;
    EXPECT_EQ(craft.part[i].hidden, parts[i].hidden) << i;
  }
  // The wings are rolled by 300 and -2348, about their own forward axes.
  EXPECT_EQ(craft.part[0].local_orientation.axis1, (FixVector{0, 1024, 0}));
  // Rolling about the forward axis leaves axis1 at {0, 1024, 0}, so axis0 alone tells the two roll
  // angles apart.
  EXPECT_EQ(craft.part[0].local_orientation.axis0, mat_from_angles(0, 0, 300).axis0);
  EXPECT_EQ(craft.part[1].local_orientation.axis0, mat_from_angles(0, 0, -2348).axis0);
  EXPECT_EQ(craft.radius, 2048);
  EXPECT_EQ(craft.box_min, (FixVector{-1000, -1000, -512}));
  EXPECT_EQ(craft.box_max, (FixVector{1000, 1000, 512}));
  EXPECT_EQ(craft.mass, 10240);
  EXPECT_EQ(craft.drag, 5120);
  EXPECT_EQ(craft.hover_height, 15360);
  EXPECT_EQ(craft.skill, 6);
  // The craft starts with touchdown 0, airborne; the sound tests rely on this starting state.
  EXPECT_EQ(craft.touchdown, 0);
}

TEST_F(Unarmed, AScriptLineThatSetsTheAttackModeIsUndoneInTheNextFrame) {
  // The script line is written before the craft is built, so the first Update finds it.
  bot_scripts[1 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_MODE, AI_ATTACK, 0};
  UnarmedAircraft craft(0);
  ready(craft);
  craft.Update();
  EXPECT_EQ(craft.ai_mode, AI_ATTACK);
  // The second Update drops the mode back to AI_DEFAULT and leaves no target, even though the
  // script set AI_ATTACK.
  craft.Update();
  EXPECT_EQ(craft.ai_mode, AI_DEFAULT);
  EXPECT_EQ(craft.target, nullptr);
}

TEST_F(Unarmed, ShotsAndBlastsNeverMakeItLookForATarget) {
  // Two teams, with an enemy 20000 ahead on team 0, so a target search would have a candidate to
  // find.
  team_count = 2;
  auto* craft = new UnarmedAircraft(0);
  ready(*craft);
  Team_List_Add(craft, &world_lists[1]);
  auto* enemy = new GroundBot();
  enemy->team = 0;
  enemy->position = at(0, 20000, 0);
  Team_List_Add(enemy, &world_lists[0]);
  // Through the body, which sits 750 up: every shot hits.
  for (int shot = 0; shot < 50; ++shot) {
    FixVector hit;
    EXPECT_EQ(craft->Hit_Segment(at(0, 0, 3000), at(0, 0, -3000), &hit), 1);
    // Each blast deals 1, so 50 blasts add only 50, far below the body's limit of 3072 and the
    // wings' 1024; the craft stays alive throughout the loop.
    EXPECT_EQ(craft->Blast_Hit(AT, 100, 1), 1);
  }
  EXPECT_EQ(craft->target, nullptr);
  EXPECT_EQ(craft->ai_mode, AI_DEFAULT);
  // Even a direct call to the target search leaves the target empty.
  craft->Acquire_Target();
  EXPECT_EQ(craft->target, nullptr);
}

TEST_F(Unarmed, ADroneIsHitButTakesNoDamageWhileTheOwnedCopyTakesBlastsOnEveryPart) {
  for (int drone : {0, 1}) {
    UnarmedAircraft craft(0);
    ready(craft);
    craft.remote_owned = drone;
    // Cleared each pass, so a pointer left from the previous pass cannot satisfy the check.
    hit_part = nullptr;
    FixVector hit;
    EXPECT_EQ(craft.Hit_Segment(at(0, 0, 3000), at(0, 0, -3000), &hit), 1);
    // A drone reports the shared drone_hit_part rather than its own body.
    EXPECT_EQ(hit_part, drone ? &drone_hit_part : &craft.body);
    EXPECT_EQ(craft.Blast_Hit(AT, 100, 600), 1);
    // The owned copy (drone 0) takes the full 600 on its body and on each of its five parts; the
    // drone takes nothing anywhere.
    const int32_t want = drone ? 0 : 600;
    EXPECT_EQ(craft.body.damage, want);
    // Hidden parts 2 and 3 take a blast too.
    for (const ModelPart& p : craft.part) EXPECT_EQ(p.damage, want) << drone;
  }
}

TEST_F(Unarmed, LosingTheNoseDestroysItInTheSameFrameLosingAWingDoesNot) {
  struct Case {
    int part;
    bool destroyed;
  } cases[] = {{4, true}, {0, false}, {1, false}};
  for (const Case& c : cases) {
    UnarmedAircraft craft(0);
    ready(craft);
    // One point past the limit marks the part as lost.
    craft.part[c.part].damage = craft.part[c.part].damage_limit + 1;
    craft.Update();
    EXPECT_EQ(craft.body.damage > craft.body.damage_limit, c.destroyed) << c.part;
    if (c.destroyed) {
      // The nose's loss puts the body exactly one past its limit of 3072 within this single
      // Update.
      EXPECT_EQ(craft.body.damage, 3072 + 1);
    }
  }
}

TEST_F(Unarmed, ALostSidePartRollsAndTurnsItToThatSideUnlessItIsDying) {
  struct Case {
    int part;
    int32_t dying;
    int32_t roll_rate, turned;  // the heading after one frame, from 0
  } cases[] = {
      {0, 0, 80, -128}, {2, 0, 80, -128}, {1, 0, -80, 128}, {3, 0, -80, 128},
      {0, 1, 80, 0},
  };
  // Left parts 0 and 2 give a roll rate of +80 and turn the heading to -128 in one frame, and
  // right parts 1 and 3 mirror that; with dying_time set the roll rate stays, but the heading
  // remains 0.
  for (const Case& c : cases) {
    UnarmedAircraft craft(0);
    ready(craft);
    craft.part[c.part].explode_time = 1024;  // its explosion runs: lost
    craft.dying_time = c.dying;
    craft.Update();
    EXPECT_EQ(craft.roll_rate, c.roll_rate) << c.part;
    // Headings wrap at 4096, so -128 is compared as -128 & 4095 = 3968.
    EXPECT_EQ(craft.heading & 4095, c.turned & 4095) << c.part << " dying " << c.dying;
    // It falls, and the fall wears its body down by a quarter of the step a frame.
    EXPECT_LT(craft.velocity.z, 0) << c.part;
    EXPECT_EQ(craft.body.damage, 256) << c.part;
  }
}

TEST_F(Unarmed, DyingTakesTheLeftWingAndARightSidePartAndEndsWhenTheBodyIsGone) {
  // Death blasts are off, so the checks on parts 1, 2 and 4 staying at 0 measure Dying_Step alone.
  death_blasts_enabled = 0;
  struct Case {
    int32_t dying_time;
    uint8_t body_hidden;
    bool lost;
    int remove;
  } cases[] = {
      {1024, 0, false, 0},
      {2048, 0, true, 0},
      {100000, 0, true, 0},
      {3000, 1, true, 1},
  };
  // At dying_time 1024 nothing is lost yet; from 2048 on, part 0 and part 3 are past their limits;
  // remove is set only once the body is hidden.
  for (const Case& c : cases) {
    UnarmedAircraft craft(0);
    craft.dying_time = c.dying_time;
    craft.body.hidden = c.body_hidden;
    craft.Dying_Step();
    EXPECT_EQ(craft.part[0].damage > craft.part[0].damage_limit, c.lost) << c.dying_time;
    EXPECT_EQ(craft.part[3].damage > craft.part[3].damage_limit, c.lost) << c.dying_time;
    for (int i : {1, 2, 4}) EXPECT_EQ(craft.part[i].damage, 0) << i;
    EXPECT_EQ(craft.remove, c.remove) << c.dying_time;
  }
}

TEST_F(Unarmed, SixDamageWordsRoundTripAndSaturate) {
  UnarmedAircraft sender(0), receiver(0);
  sender.body.damage = 10;
  for (int i = 0; i < UNARMED_AIRCRAFT_PARTS; ++i) sender.part[i].damage = 100 * (i + 1);
  // 1 << 20 does not fit in 16 bits, so the exported word saturates at 65535.
  sender.part[4].damage = 1 << 20;
  sender.Export_Net_Damage();
  // Word 0 carries the body, and words 1 to 5 carry parts 0 to 4 in order.
  const uint16_t words[] = {10, 100, 200, 300, 400, 65535};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(sender.net_state.part_damage[w], words[w]) << w;
  receiver.part[2].damage = 5000;
  // The merge keeps the larger damage: part 2 stays at 5000 because it beats the incoming 300.
  receiver.Merge_Net_Damage(sender.net_state);
  EXPECT_EQ(receiver.body.damage, 10);
  EXPECT_EQ(receiver.part[0].damage, 100);
  EXPECT_EQ(receiver.part[1].damage, 200);
  EXPECT_EQ(receiver.part[2].damage, 5000);
  EXPECT_EQ(receiver.part[3].damage, 400);
  EXPECT_EQ(receiver.part[4].damage, 65535);
}

TEST_F(Unarmed, InANetworkGameItsStateTimerRunsTwiceAFrame) {
  play_mode = 1;
  struct Case {
    int drone;
    int32_t after;
  } cases[] = {{0, 100000 - 2 * 1024}, {1, 100000}};
  for (const Case& c : cases) {
    UnarmedAircraft craft(0);
    ready(craft);
    craft.remote_owned = c.drone;
    craft.send_timer = 100000;
    // send_now is cleared so that only the timer decides the sending.
    craft.send_now = 0;
    craft.Update();
    EXPECT_EQ(craft.send_timer, c.after) << c.drone;
  }
}

class UnarmedSounds : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    // The fixture records starts of exactly the engine, touchdown and take-off sounds.
    unittest::start_recorded_sounds(dir_, {UNARMED_AIRCRAFT_ENGINE_SOUND, UNARMED_AIRCRAFT_TOUCHDOWN_SOUND,
                                           UNARMED_AIRCRAFT_TAKE_OFF_SOUND});
  }

  // Runs one frame of the craft with the viewpoint on it; the sounds that started in it.
  static std::vector<int> frame(UnarmedAircraft& craft) {
    camera.position = craft.position;
    // The record is cleared first, so the result lists only the starts from this frame.
    unittest::clear_sound_record();
    craft.Update();
    std::vector<int> started;
    // Results follow this fixed order, not the order of starting, so a frame with both appears as
    // {76, 77}.
    for (int n : {UNARMED_AIRCRAFT_ENGINE_SOUND, UNARMED_AIRCRAFT_TOUCHDOWN_SOUND, UNARMED_AIRCRAFT_TAKE_OFF_SOUND})
      if (unittest::sound_started(n)) started.push_back(n);
    return started;
  }
};

TEST_F(UnarmedSounds, ItHoldsItsThreeSoundsForItsLifetime) {
  {
    UnarmedAircraft craft(0);
    // While the craft exists, each of its three sounds is requested exactly once.
    for (int n : {76, 77, 78}) EXPECT_EQ(sound_requests[n], 1) << n;
  }
  // Once the craft is destroyed, all three requests are released back to 0.
  for (int n : {76, 77, 78}) EXPECT_EQ(sound_requests[n], 0) << n;
}

TEST_F(UnarmedSounds, TouchdownAndTakeOffAreHeardOnceEachAndTheEngineRestsBetween) {
  UnarmedAircraft craft(0);
  ready(craft);
  EXPECT_EQ(frame(craft), (std::vector<int>{76}));
  EXPECT_EQ(craft.loop_sound.active, 1);
  // Landing: below the floor at terrain (0) + 1024.
  craft.landing = 1;
  // At z 1000 the craft sits below the floor of 1024, so the touchdown sound plays and the engine
  // loop stops.
  craft.position.z = 1000;
  EXPECT_EQ(frame(craft), (std::vector<int>{78}));
  EXPECT_EQ(craft.touchdown, 1);
  EXPECT_EQ(craft.loop_sound.active, 0);
  // Held on the ground for five frames, it starts no sound again.
  for (int rest = 0; rest < 5; ++rest) {
    craft.position.z = 1000;
    EXPECT_EQ(frame(craft), (std::vector<int>{})) << rest;
    EXPECT_EQ(craft.loop_sound.active, 0);
  }
  // The wait is over: it lifts off, and its engine runs again.
  craft.landing = 0;
  // With landing cleared, the engine loop and the take-off sound both start in the same frame.
  EXPECT_EQ(frame(craft), (std::vector<int>{76, 77}));
  EXPECT_EQ(craft.touchdown, 0);
  EXPECT_EQ(craft.loop_sound.active, 1);
  for (int climb = 0; climb < 5; ++climb) EXPECT_EQ(frame(craft), (std::vector<int>{})) << climb;
}

TEST_F(UnarmedSounds, TheDyingCraftStopsItsEngine) {
  UnarmedAircraft craft(0);
  ready(craft);
  frame(craft);
  ASSERT_EQ(craft.loop_sound.active, 1);
  craft.dying_time = 1;
  // A single Dying_Step stops the engine loop, and the frame that follows restarts nothing.
  craft.Dying_Step();
  EXPECT_EQ(craft.loop_sound.active, 0);
  EXPECT_EQ(frame(craft), (std::vector<int>{}));
}

}  // namespace
