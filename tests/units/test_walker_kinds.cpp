// What the walker kinds do alike when shot at: a line-of-fire probe learns of the hit and
// nothing else; a hit on the owning machine may wake the walker to whoever fired and sends the
// damage at once; a drone's hit and blast leave its copy's damage alone; the kinds that carry
// all ten damage words send them saturated and merge by the larger. And what each kind lets
// be heard: its own foot-falls, one cry as it starts to fall, its voice on a first target.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "objects/damage.h"
#include "objects/world.h"
#include "render/camera.h"
#include "tests/units/recorded_sounds.h"
#include "tests/units/units_fixture.h"
#include "units/biped.h"
#include "units/heavybiped.h"
#include "units/mantis.h"
#include "units/quadped.h"
#include "units/seeth.h"
#include "units/walker.h"
#include "units/worker.h"

namespace {

using unittest::UnitsTest;
using WalkerKinds = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

// A walker of one kind and the part a shot through its middle strikes first of its own: the
// torso, the turret or the crane.
struct Made {
  std::unique_ptr<GroundBot> unit;
  ModelPart* struck;
};

struct Kind {
  const char* name;
  std::function<Made()> make;
  bool wakes;  // a hit may make it look for a target
  bool stops;  // a hit on its torso stops it
};

const Kind KINDS[] = {
    {"biped",
     [] {
       auto u = std::make_unique<Biped>(0);
       ModelPart* p = &u->parts[0];
       return Made{std::move(u), p};
     },
     true, true},
    {"heavy biped",
     [] {
       auto u = std::make_unique<HeavyBiped>(0);
       ModelPart* p = &u->parts[1];
       return Made{std::move(u), p};
     },
     true, true},
    {"quadped",
     [] {
       auto u = std::make_unique<Quadped>(0);
       ModelPart* p = &u->parts[0];
       return Made{std::move(u), p};
     },
     true, false},
    {"worker",
     [] {
       auto u = std::make_unique<Worker>(0);
       ModelPart* p = &u->parts[0];
       return Made{std::move(u), p};
     },
     false, false},
    {"seeth",
     [] {
       auto u = std::make_unique<Seeth>(0);
       ModelPart* p = &u->parts[0];
       return Made{std::move(u), p};
     },
     true, false},
};

// One enemy unit of team 0 ahead in plain sight of a walker of team 1.
GroundBot* enemy_ahead() {
  team_count = 2;
  auto* enemy = new GroundBot();
  enemy->team = 0;
  enemy->position = vec_add(AT, {0, 20000, 0});
  Team_List_Add(enemy, &world_lists[0]);
  return enemy;
}

int shoot_through(GroundBot& unit, const ModelPart& part) {
  FixVector hit;
  return unit.Hit_Segment(vec_add(part.position, {-3000, 0, 0}), vec_add(part.position, {3000, 0, 0}), &hit);
}

// Where a blast comes from, in halves of a distance well within the walker's reach, turned a
// quarter left: its right (x) is then world +y and its front (y) world -x. The larger component
// of the blast's direction in its own frame picks the flinch keyframe; a diagonal counts as
// sideways.
struct BlastSide {
  const char* what;
  int32_t halves_x, halves_y, nudge_x;
  int32_t flinch;
};
const BlastSide BLAST_SIDES[] = {
    {"ahead", -2, 0, 0, 10},
    {"behind", 2, 0, 0, 11},
    {"to its right", 0, 2, 0, 12},
    {"to its left", 0, -2, 0, 13},
    {"equal parts ahead and right go to the side", -1, 1, 0, 12},
    {"behind and to its left, more behind", 1, -1, 1, 11},
};

// A blast of radius 1000 and 100 damage at each side: the pose flinches from the keyframe it was
// leaving (2) and blends back to it, the walker stops, its hold starts at 1023, the body and
// every part take the damage unscaled and it goes out at once.
template <class W>
void expect_flinches(const char* kind, int32_t near, int32_t W::*hold) {
  for (const BlastSide& side : BLAST_SIDES) {
    W w(0);
    w.position = AT;
    w.orientation = mat_from_angles(1024, 0, 0);
    w.Place_Parts();
    w.anim_from = 2;
    w.anim_to = 3;
    w.walk_phase = 500;
    w.speed = 1500;
    const FixVector from = {side.halves_x * near / 2 + side.nudge_x, side.halves_y * near / 2, 0};
    EXPECT_EQ(w.Blast_Hit(vec_add(w.body.position, from), 1000, 100), 1) << kind << ": " << side.what;
    EXPECT_EQ(w.anim_from, side.flinch) << kind << ": " << side.what;
    EXPECT_EQ(w.anim_to, 2) << kind << ": " << side.what;
    EXPECT_EQ(w.walk_phase, 0) << kind << ": " << side.what;
    EXPECT_EQ(w.speed, 0) << kind << ": " << side.what;
    EXPECT_EQ(w.*hold, 1023) << kind << ": " << side.what;
    EXPECT_EQ(w.body.damage, 100) << kind << ": " << side.what;
    for (const ModelPart& p : w.parts) EXPECT_EQ(p.damage, 100) << kind << ": " << side.what;
    EXPECT_EQ(w.send_now, 2) << kind << ": " << side.what;
  }
}

TEST_F(WalkerKinds, ABlastFlinchesTheWalkersThatFlinchAwayInTheirOwnFrame) {
  // Reaches: the four-legged walker's radius 2048 and the giant's 12288, each plus 1000.
  expect_flinches<Quadped>("four-legged", 2000, &Quadped::hold_timer);
  expect_flinches<Mantis>("giant", 5000, &Mantis::flinch_timer);
}

TEST_F(WalkerKinds, AProbeLearnsOfTheHitAndNothingElseHappens) {
  for (const Kind& k : KINDS) {
    for (const bool probe : {true, false}) {
      Init_World_Lists();
      GroundBot* enemy = enemy_ahead();
      Made m = k.make();
      GroundBot& u = *m.unit;
      u.team = 1;
      u.position = AT;
      // Level 9: a chance of time_step >> 0 in 1024, so an owner's hit always wakes it.
      u.skill = 9;
      u.Place_Parts();
      u.speed = 900;
      hit_part = nullptr;
      trace_probe = probe ? 1 : 0;
      EXPECT_EQ(shoot_through(u, *m.struck), 1) << k.name << " probe " << probe;
      trace_probe = 0;
      if (probe) {
        EXPECT_EQ(u.target, nullptr) << k.name;
        EXPECT_EQ(u.send_now, 0) << k.name;
        EXPECT_EQ(u.speed, 900) << k.name;
        EXPECT_EQ(u.aim_yaw, 0) << k.name;
        EXPECT_EQ(u.aim_pitch, 0) << k.name;
      } else {
        EXPECT_EQ(u.target, k.wakes ? enemy : nullptr) << k.name;
        EXPECT_EQ(u.send_now, 2) << k.name;
        EXPECT_EQ(u.speed, k.stops ? 0 : 900) << k.name;
        // Entered through its x-min face, a torso turns by the knock.
        EXPECT_EQ(u.aim_yaw, k.stops ? -TORSO_KNOCK : 0) << k.name;
        EXPECT_EQ(hit_armour, u.armour_class) << k.name;
      }
      u.target = nullptr;
      Free_World_Lists();
    }
  }
}

TEST_F(WalkerKinds, ADronesHitLandsOnTheSparePartAndItsBlastDamagesNothing) {
  for (const Kind& k : KINDS) {
    Init_World_Lists();
    enemy_ahead();
    Made m = k.make();
    GroundBot& u = *m.unit;
    u.team = 1;
    u.position = AT;
    u.Place_Parts();
    u.remote_owned = 1;
    EXPECT_EQ(u.Blast_Hit(u.body.position, 1000, 500), 1) << k.name;
    EXPECT_EQ(u.body.damage, 0) << k.name;
    EXPECT_EQ(m.struck->damage, 0) << k.name;
    EXPECT_EQ(u.send_now, 0) << k.name;
    // Only the owning machine looks for whoever fired.
    EXPECT_EQ(u.target, nullptr) << k.name;
    hit_part = nullptr;
    EXPECT_EQ(shoot_through(u, *m.struck), 1) << k.name;
    EXPECT_EQ(hit_part, &drone_hit_part) << k.name;
    Free_World_Lists();
  }
}

TEST_F(WalkerKinds, TenDamageWordsTravelSaturatedAndMergeByTheLarger) {
  // The body in word 0, parts 0..8 in words 1..9.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<GroundBot>()> make;
    std::function<ModelPart*(GroundBot&)> parts;
  } cases[] = {
      {"quadped", [] { return std::make_unique<Quadped>(0); },
       [](GroundBot& u) { return static_cast<Quadped&>(u).parts; }},
      {"worker", [] { return std::make_unique<Worker>(0); },
       [](GroundBot& u) { return static_cast<Worker&>(u).parts; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GroundBot> sender = c.make();
    ModelPart* sent_parts = c.parts(*sender);
    sender->body.damage = 70000;
    for (int i = 0; i < 9; ++i) sent_parts[i].damage = 100 * (i + 1);
    sent_parts[8].damage = 65536;
    sender->Export_Net_Damage();
    const uint16_t sent[10] = {65535, 100, 200, 300, 400, 500, 600, 700, 800, 65535};
    for (int w = 0; w < 10; ++w) EXPECT_EQ(sender->net_state.part_damage[w], sent[w]) << c.name << " word " << w;

    std::unique_ptr<GroundBot> copy = c.make();
    ModelPart* copy_parts = c.parts(*copy);
    copy_parts[4].damage = 900;  // more than it receives: kept
    copy->Merge_Net_Damage(sender->net_state);
    EXPECT_EQ(copy->body.damage, 65535) << c.name;
    EXPECT_EQ(copy_parts[0].damage, 100) << c.name;
    EXPECT_EQ(copy_parts[4].damage, 900) << c.name;
    EXPECT_EQ(copy_parts[7].damage, 800) << c.name;
    EXPECT_EQ(copy_parts[8].damage, 65535) << c.name;
  }
}

class WalkerSounds : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    // Every voice and step sound of the kinds below, and the convulsion.
    unittest::start_recorded_sounds(dir_, {44, 45, 46, 47, 48, 49, 50, 51, 56, 57, 58, 60, 61, 62, 63});
    camera.position = vec_add(AT, {0, -3000, 1000});
  }
};

TEST_F(WalkerSounds, EachKindsFootFallPlaysItsOwnStepSound) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<GroundBot>()> make;
    int step;
  } cases[] = {
      {"biped 0", [] { return std::make_unique<Biped>(0); }, 57},
      {"biped 1", [] { return std::make_unique<Biped>(1); }, 45},
      {"heavy biped", [] { return std::make_unique<HeavyBiped>(0); }, 48},
      {"quadped", [] { return std::make_unique<Quadped>(2); }, 56},
      {"worker", [] { return std::make_unique<Worker>(0); }, 48},
      {"seeth", [] { return std::make_unique<Seeth>(0); }, 63},
  };
  AnimationSet set{};
  set.step_length = 1024;
  for (const Case& c : cases) {
    std::unique_ptr<GroundBot> w = c.make();
    w->position = AT;
    w->animation = &set;
    // Moving on from keyframe 0, 24 short of the next: at 1000 a frame the walk reaches 1, a
    // foot-fall.
    w->anim_from = 3;
    w->anim_to = 0;
    w->walk_phase = 1000;
    w->speed = 1000;
    unittest::clear_sound_record();
    w->Move();
    ASSERT_EQ(w->anim_to, 1) << c.name;
    EXPECT_TRUE(unittest::sound_started(c.step)) << c.name;
    // On toward 2: no foot-fall.
    w->walk_phase = 1000;
    unittest::clear_sound_record();
    w->Move();
    ASSERT_EQ(w->anim_to, 2) << c.name;
    EXPECT_FALSE(unittest::sound_started(c.step)) << c.name;
  }
}

TEST_F(WalkerSounds, ALostLegCriesOutOnceAsTheFallStarts) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<GroundBot>()> make;
    int lost_part;
    int voice;
  } cases[] = {
      {"biped", [] { return std::make_unique<Biped>(2); }, 3, 46},
      {"heavy biped", [] { return std::make_unique<HeavyBiped>(1); }, 5, 49},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GroundBot> w = c.make();
    w->position = AT;
    Biped* b = dynamic_cast<Biped*>(w.get());
    HeavyBiped* h = dynamic_cast<HeavyBiped*>(w.get());
    (b ? b->parts : h->parts)[c.lost_part].explode_time = 1024;
    for (int frame = 0; frame < 4; ++frame) {
      unittest::clear_sound_record();
      w->Move();
      EXPECT_EQ(unittest::sound_started(c.voice), frame == 0) << c.name << " frame " << frame;
    }
  }
}

TEST_F(WalkerSounds, AVoiceGreetsAFirstTargetButNotABuildingForTheFourLeggedKinds) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<GroundBot>()> make;
    int voice;
    bool building;     // a building in sight, which every kind here takes first or last
    bool had_target;
    bool heard;
  } cases[] = {
      {"biped, first unit", [] { return std::make_unique<Biped>(0); }, 50, false, false, true},
      {"biped, a building over the unit", [] { return std::make_unique<Biped>(0); }, 50, true, false, true},
      {"biped already fighting", [] { return std::make_unique<Biped>(0); }, 50, false, true, false},
      {"quadped, first unit", [] { return std::make_unique<Quadped>(0); }, 58, false, false, true},
      {"quadped, a building", [] { return std::make_unique<Quadped>(0); }, 58, true, false, false},
      {"seeth, first unit", [] { return std::make_unique<Seeth>(0); }, 62, false, false, true},
      {"seeth, a building", [] { return std::make_unique<Seeth>(0); }, 62, true, false, false},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    GroundBot* enemy = enemy_ahead();
    if (c.building) {
      auto* building = new GroundBot();
      building->position = vec_add(AT, {20000, 0, 0});
      List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    }
    std::unique_ptr<GroundBot> w = c.make();
    w->team = 1;
    w->position = AT;
    if (c.had_target) w->target = enemy;
    unittest::clear_sound_record();
    w->Acquire_Target();
    EXPECT_NE(w->target, nullptr) << c.name;
    EXPECT_EQ(unittest::sound_started(c.voice), c.heard) << c.name;
    w->target = nullptr;
    Free_World_Lists();
  }
}

}  // namespace
