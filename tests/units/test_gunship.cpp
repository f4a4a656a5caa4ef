// The gunship: whatever reaches its box makes it choose a target, yet it attacks only in attack
// mode; its destination follows the target; the flamethrower runs dry while the zap gun never
// does; the lightning gunship's two bolts; blasts, drones, its dying and its ten words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/camera.h"
#include "tests/support/scene_fixture.h"
#include "tests/units/units_fixture.h"
#include "units/gunship.h"

namespace {

using unittest::UnitsTest;

constexpr FixVector AT = {200000, 200000, 5120};

class Gunships : public UnitsTest {
 protected:
  // An enemy unit of team 0 at AT + offset, for a gunship of team 1.
  GroundBot* enemy(FixVector offset, int32_t id) {
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->net_id = id;
    unit->position = vec_add(AT, offset);
    Team_List_Add(unit, &world_lists[0]);
    return unit;
  }
  static void place(Gunship& g) {
    g.team = 1;
    g.position = AT;
    g.Place_Parts();
  }
  // A vertical segment through the box at (x, y) of the body.
  static int shoot_down(Gunship& g, int32_t x, int32_t y) {
    FixVector hit;
    hit_part = nullptr;
    return g.Hit_Segment(vec_add(AT, {x, y, 5000}), vec_add(AT, {x, y, -5000}), &hit);
  }
  void SetUp() override {
    UnitsTest::SetUp();
    team_count = 2;
  }
};

TEST_F(Gunships, AGrazedGunshipChoosesTheNearestEnemyButKeepsItsMode) {
  // (900, -900) lies in the box but touches only part 8, which variant 0 hides.
  struct Case {
    const char* what;
    int probe, drone;
    bool searches;
  } cases[] = {{"a shot", 0, 0, true}, {"a line-of-fire probe", 1, 0, false}, {"on a drone", 0, 1, false}};
  for (const Case& c : cases) {
    Init_World_Lists();
    enemy({0, 30000, 0}, 71);
    GroundBot* nearest = enemy({0, -20000, 0}, 72);
    Gunship g(0);
    place(g);
    g.remote_owned = c.drone;
    trace_probe = c.probe;
    EXPECT_EQ(shoot_down(g, 900, -900), 0) << c.what;
    trace_probe = 0;
    EXPECT_EQ(g.target, c.searches ? nearest : nullptr) << c.what;
    EXPECT_EQ(g.ai_mode, AI_DEFAULT) << c.what;
    if (c.searches) {
      EXPECT_EQ(g.net_state.target_id, 72);
      EXPECT_EQ(g.destination, vec_add(AT, {0, -9760, 0}));  // 10240 short
      EXPECT_EQ(g.send_now, 1);
    } else {
      EXPECT_EQ(g.send_now, 0) << c.what;
    }
    g.target = nullptr;
    Free_World_Lists();
  }
  // A line outside the box does not count.
  Init_World_Lists();
  enemy({0, 30000, 0}, 71);
  Gunship g(0);
  place(g);
  EXPECT_EQ(shoot_down(g, 1100, 0), 0);
  EXPECT_EQ(g.target, nullptr);
  Free_World_Lists();
}

TEST_F(Gunships, ItFiresAtItsTargetOnlyInAttackMode) {
  for (uint8_t mode : {AI_DEFAULT, AI_ATTACK}) {
    Init_World_Lists();
    Gunship g(0);
    place(g);
    // Straight ahead of the gun.
    GroundBot* e = enemy(vec_sub(g.gun.position, vec_add(AT, {0, -30000, 0})), 71);
    e->radius = 0;
    ASSERT_EQ(shoot_down(g, 900, -900), 0);
    ASSERT_EQ(g.target, e);
    g.ai_mode = mode;
    g.gun.refire_timer = g.gun.refire_interval;
    g.Run_AI();
    EXPECT_EQ(g.gun.ammo, mode == AI_ATTACK ? 19 : 20) << int(mode);
    EXPECT_EQ(g.burst_count, mode == AI_ATTACK ? 1 : 0) << int(mode);
    g.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Gunships, PartEightOfTheLightningGunshipIsStruckWhereVariantZeroHidesIt) {
  Gunship g(1);
  // Put variant 1's part 8 where variant 0 keeps its hidden one.
  g.parts[8].offset = {800, -1127, 307};
  place(g);
  EXPECT_EQ(shoot_down(g, 900, -900), 1);
  EXPECT_EQ(hit_part, &g.parts[8]);
  EXPECT_EQ(hit_armour, 8);
  EXPECT_EQ(g.send_now, 2);

  // A line-of-fire probe along it learns of the hit and nothing more happens.
  Gunship q(1);
  q.parts[8].offset = {800, -1127, 307};
  place(q);
  q.body.damage = 300;
  hit_armour = 0;
  trace_probe = 1;
  EXPECT_EQ(shoot_down(q, 900, -900), 1);
  trace_probe = 0;
  EXPECT_EQ(q.send_now, 0);
  EXPECT_EQ(q.net_state.part_damage[0], 0);
  EXPECT_EQ(hit_armour, 0);

  // The same shot on a drone reports the hit but lands on no part of it.
  Gunship d(1);
  d.parts[8].offset = {800, -1127, 307};
  d.remote_owned = 1;
  place(d);
  EXPECT_EQ(shoot_down(d, 900, -900), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
}

TEST_F(Gunships, WhileAttackingItsDestinationStays8192ShortOfTheMovingTarget) {
  Gunship g(1);
  place(g);
  GroundBot target;
  target.position = vec_add(AT, {0, 30000, 0});
  g.target = &target;
  g.ai_mode = AI_ATTACK;
  g.Attack();
  EXPECT_EQ(g.destination, vec_add(AT, {0, 21808, 0}));
  EXPECT_EQ(g.hover_height, 6144);
  target.position = vec_add(AT, {-30000, 0, 0});
  g.Attack();
  EXPECT_EQ(g.destination, vec_add(AT, {-21808, 0, 0}));
  // The export carries it.
  g.Export_Net_Damage();
  EXPECT_EQ(g.net_state.destination, g.destination);
  g.target = nullptr;
}

TEST_F(Gunships, TheFlamethrowerRunsDryAfterTwentyBurstsAndTheZapGunNever) {
  // Level difficulty + 3 (variant 0) and + 6 (variant 1): level + 1 bursts per target.
  struct Case {
    int32_t variant;
    int frames;
    int drops;  // targets given up after level + 1 bursts
    bool dry;
  } cases[] = {{0, 400, 5, true}, {1, 400, 3, false}};
  for (const Case& c : cases) {
    Init_World_Lists();
    Gunship g(c.variant);
    place(g);
    GroundBot target;
    target.radius = 0;
    target.position = vec_add(g.gun.position, {0, 30000, 0});
    int drops = 0, dry_frames = 0;
    for (int f = 0; f < c.frames; ++f) {
      if (!g.target) {
        g.target = &target;
        g.ai_mode = AI_ATTACK;
        ++drops;
      }
      g.gun.Update();
      g.gun.reserve = 6000;
      g.Place_Parts();
      g.Attack();
      if (g.gun.ammo == 0) ++dry_frames;
    }
    EXPECT_EQ(drops - 1, c.drops) << c.variant;
    if (c.dry) {
      // Empty since the twentieth burst: it keeps its target and attack mode, firing nothing.
      EXPECT_EQ(g.gun.ammo, 0);
      EXPECT_GT(dry_frames, 100);
      EXPECT_EQ(g.target, &target);
      EXPECT_EQ(g.ai_mode, AI_ATTACK);
      EXPECT_EQ(g.burst_count, 0);
    } else {
      EXPECT_GT(g.gun.ammo, 0);
      EXPECT_EQ(dry_frames, 0);
    }
    g.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Gunships, ABlastMakesAnOwnedGunshipLookAndDamagesEveryPartHiddenOrNot) {
  // Radius 2048: a blast of radius 1000 reaches below 3048.
  struct Case {
    int32_t dx;
    int drone;
    int result;
    int32_t damage;
    bool searches;
  } cases[] = {{3047, 0, 1, 100, true}, {3048, 0, 0, 0, false}, {3047, 1, 1, 0, false}};
  for (const Case& c : cases) {
    Init_World_Lists();
    GroundBot* e = enemy({0, 30000, 0}, 71);
    Gunship g(0);
    place(g);
    g.remote_owned = c.drone;
    EXPECT_EQ(g.Blast_Hit(vec_add(AT, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(g.body.damage, c.damage) << c.dx;
    for (int i = 0; i < GUNSHIP_PARTS; ++i) EXPECT_EQ(g.parts[i].damage, c.damage) << c.dx << " part " << i;
    EXPECT_EQ(g.target, c.searches ? e : nullptr) << c.dx;
    EXPECT_EQ(g.ai_mode, AI_DEFAULT);
    g.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Gunships, ItsTenWordsRoundTripAndSaturate) {
  Gunship g(1);
  g.body.damage = 70000;  // a falling body keeps taking damage past the top of a word
  for (int i = 0; i < GUNSHIP_PARTS; ++i) g.parts[i].damage = 100 + i;
  g.parts[8].damage = -5;
  g.Export_Net_Damage();
  const uint16_t sent[10] = {65535, 100, 101, 102, 103, 104, 105, 106, 107, 0};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(g.net_state.part_damage[w], sent[w]) << w;

  Gunship r(1);
  r.parts[2].damage = 500;  // more than received: kept
  BotNetState record;
  for (int w = 0; w < 10; ++w) record.part_damage[w] = sent[w];
  r.Merge_Net_Damage(record);
  EXPECT_EQ(r.body.damage, 65535);
  EXPECT_EQ(r.parts[0].damage, 100);
  EXPECT_EQ(r.parts[2].damage, 500);
  EXPECT_EQ(r.parts[7].damage, 107);
}

TEST_F(Gunships, ItIsRemovedWhenItsBodyHasBurntOutNotAfterAFixedTime) {
  death_blasts_enabled = 0;
  Gunship g(0);
  place(g);
  g.dying_time = 30 * 1024;  // long past the light craft's twenty frames
  g.Dying_Step();
  EXPECT_EQ(g.remove, 0);
  // Past the second frame its parts 2 and 3 are destroyed.
  EXPECT_GT(g.parts[2].damage, g.parts[2].damage_limit);
  EXPECT_GT(g.parts[3].damage, g.parts[3].damage_limit);
  EXPECT_EQ(g.parts[4].damage, 0);
  g.body.hidden = 1;
  g.Dying_Step();
  EXPECT_EQ(g.remove, 1);

  Gunship early(0);
  place(early);
  early.dying_time = 1;
  early.Dying_Step();
  EXPECT_EQ(early.parts[2].damage, 0);
}

TEST_F(Gunships, AnyContactMoreThan256BelowTheFloorWrecksItEnginesOrNot) {
  // Flat ground at 0: the floor is 1024.
  struct Case {
    int32_t z;
    bool crashes;
  } cases[] = {{1024 - 257, true}, {1024 - 256, false}, {1024 - 100, false}};
  for (const Case& c : cases) {
    Init_World_Lists();
    Gunship g(0);
    place(g);
    g.position.z = c.z;
    g.velocity = {0, 0, -1024};
    g.Follow_Terrain();
    EXPECT_EQ(g.position.z, c.crashes ? 1124 : c.z) << c.z;
    EXPECT_EQ(g.body.damage, c.crashes ? 6144 + 1024 : 0) << c.z;
    EXPECT_EQ(g.dying_time, c.crashes ? 1 : 0) << c.z;
    // Ground fire and an explosion.
    EXPECT_EQ(listed(LIST_EFFECTS).size(), c.crashes ? 2u : 0u) << c.z;
    if (c.crashes) {
      EXPECT_EQ(g.velocity.z, 550) << c.z;  // bounced up, slower
    }
    Free_World_Lists();
  }
}

TEST_F(Gunships, ASidePartIsALostEngineOnceHiddenNotWhileItExplodes) {
  struct Case {
    const char* what;
    int part;
    bool hidden, exploding;
    int32_t roll_rate;
  } cases[] = {
      {"whole", 1, false, false, 0},
      {"left part 1 exploding", 1, false, true, 0},
      {"left part 3 gone", 3, true, true, 230},
      {"right part 4 gone", 4, true, true, -230},
      {"right part 2 gone", 2, true, true, -230},
      {"the gun carrier is no engine", 0, true, true, 0},
  };
  for (const Case& c : cases) {
    Gunship g(1);
    place(g);
    g.parts[c.part].hidden = c.hidden ? 1 : 0;
    g.parts[c.part].explode_time = c.exploding ? 1024 : 0;
    g.Move();
    EXPECT_EQ(g.roll_rate, c.roll_rate) << c.what;
    EXPECT_EQ(g.body.damage, c.roll_rate ? 256 : 0) << c.what;  // time_step / 4 a frame
  }
}

TEST_F(Gunships, ItsLevelAndArmourByVariant) {
  difficulty = 2;
  EXPECT_EQ(Gunship(0).skill, 5);
  EXPECT_EQ(Gunship(1).skill, 8);
  EXPECT_EQ(Gunship(0).armour_class, 6);
  EXPECT_EQ(Gunship(1).armour_class, 8);
  EXPECT_TRUE(Gunship(0).parts[7].hidden && Gunship(0).parts[8].hidden);
  EXPECT_FALSE(Gunship(1).parts[7].hidden || Gunship(1).parts[8].hidden);
}

// --- the lightning, as drawn ---

// Draws a gunship into the 640x480 frame from 12000 south of it, with its own shapes hidden so
// that only bolts remain, and its four side parts moved to the corners of a wide square.
class GunshipBolts : public Gunships {
 protected:
  void SetUp() override {
    Gunships::SetUp();
    graphics_init();
    svga_mode = 1;
    set_graphics_mode(1);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    scenefixture::load_shades(0);
    rtl_srand(5);
  }
  void TearDown() override {
    svga_mode = 0;
    set_graphics_mode(0);
    Gunships::TearDown();
  }
  static void corners(Gunship& g) {
    g.parts[1].offset = {-3000, 0, -1500};  // left, low
    g.parts[3].offset = {-3000, 0, 1500};   // left, high
    g.parts[2].offset = {3000, 0, -1500};   // right, low
    g.parts[4].offset = {3000, 0, 1500};    // right, high
    g.body.hidden = 1;
    for (ModelPart& p : g.parts) p.hidden = 1;
  }
  // Bolt pixels in the four outer corners of the frame round the gunship: left-low,
  // left-high, right-low, right-high (far enough out that a bolt crossing the middle does not
  // count).
  struct Corners {
    int count[4] = {};
  };
  static Corners draw(Gunship& g) {
    scenefixture::look_from({AT.x, AT.y - 12000, AT.z}, 0, 0);
    g.position = AT;
    g.Place_Parts();
    std::memset(frame_memory, 0, FRAME_BYTES);
    g.draw_far = 0;
    g.Draw();
    Corners out;
    for (int i = 0; i < HIGH_WIDTH * HIGH_HEIGHT; ++i) {
      if (frame_memory[i] != 255) continue;
      const int x = i % HIGH_WIDTH, y = i / HIGH_WIDTH;
      const int side = x < HIGH_WIDTH / 2 - 60 ? 0 : (x > HIGH_WIDTH / 2 + 60 ? 2 : -1);
      if (side < 0 || y == HIGH_HEIGHT / 2) continue;
      ++out.count[side + (y < HIGH_HEIGHT / 2 ? 1 : 0)];
    }
    return out;
  }
};

TEST_F(GunshipBolts, TwoBoltsAFrameFromEachLeftPartToARightPartChosenAtRandom) {
  Gunship g(1);
  corners(g);
  int right_low = 0, right_high = 0;
  for (int frame = 0; frame < 16; ++frame) {
    const Corners c = draw(g);
    // Every frame one bolt leaves part 1 and one part 3, hidden as they are.
    EXPECT_GT(c.count[0], 0) << frame;
    EXPECT_GT(c.count[1], 0) << frame;
    EXPECT_GT(c.count[2] + c.count[3], 0) << frame;
    right_low += c.count[2] > 0;
    right_high += c.count[3] > 0;
  }
  // Each right part is an end in some frames.
  EXPECT_GT(right_low, 0);
  EXPECT_GT(right_high, 0);
  EXPECT_LT(right_low + right_high, 32);

  Gunship plain(0);
  corners(plain);
  const Corners none = draw(plain);
  EXPECT_EQ(none.count[0] + none.count[1] + none.count[2] + none.count[3], 0);
}

}  // namespace
