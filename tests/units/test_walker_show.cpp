// The walkers' mission: one of every walker kind facing the player's side's buildings and
// tanks on the test ground under a dusk sky, loaded from its mission folder and run through
// the object passes on the virtual clock, with the starter keyframes loaded as the program
// loads them. The reviewed views show each kind alone through its Draw_Parts, and the row
// walking, turning, firing, flinching from blasts, falling over and dying; the scorpion's
// shield shimmering and its tail striking, and the giant walker flinching and firing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/effects.h"
#include "objects/objects.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/mission_scene.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/walker_mission.h"
#include "tools/bitmap_writer.h"
#include "tools/animation_writer.h"
#include "tools/building_writer.h"
#include "tools/ebt_writer.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/terrain_writer.h"
#include "units/biped.h"
#include "units/factory.h"
#include "units/mantis.h"
#include "units/quadped.h"
#include "units/scorpion.h"
#include "units/unit.h"
#include "objects/damage.h"
#include "units/walker.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;

using namespace walkermission;

class WalkerShow : public scenefixture::MissionScene {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("vd_walkers", 1024)); }

  // Loads the mission and puts every unit exactly on its spot, without the spawn's scatter.
  void load_mission() {
    ASSERT_NO_FATAL_FAILURE(MissionScene::load_mission(mission()));
    for (Bot* u : units()) {
      const int i = walker_index(u->type);
      if (i < 0) continue;
      const Spot s = walker_spot(i);
      u->position = {s.x * CELL, s.y * CELL, terrain_height(s.x * CELL, s.y * CELL)};
    }
  }

  // One mission frame of the object passes; every unit counts as drawn in the frame before,
  // so that each poses its parts.
  static void frame() {
    for (Bot* u : units()) u->on_screen = 1;
    MissionScene::frame();
  }

  static Bot* unit_of_type(int32_t type) {
    for (Bot* u : units())
      if (u->type == type) return u;
    return nullptr;
  }

  static int32_t heading_toward(Spot eye, Spot at) {
    return heading_along(int64_t{at.x - eye.x} * CELL, int64_t{at.y - eye.y} * CELL);
  }

  // The camera at `eye` (world units) turned toward `at`, the mode set and the sky and the
  // ground drawn.
  void begin_view(FixVector eye, FixVector at, bool high) {
    const FixVector d = vec_sub(at, eye);
    const int32_t yaw = heading_toward({0, 0}, {d.x / 64, d.y / 64});
    const int64_t flat = vec_length_fast({d.x, d.y, 0});
    int32_t pitch = 0;
    // The pitch whose forward axis climbs as the line to `at` does.
    int64_t best = INT64_MAX;
    for (int32_t p = -1024; p <= 1024; p += 4) {
      const FixVector ahead = mat_from_angles(0, p, 0).axis1;
      const int64_t miss = std::llabs(int64_t{ahead.z} * flat - int64_t{ahead.y} * d.z);
      if (ahead.y > 0 && miss < best) {
        best = miss;
        pitch = p;
      }
    }
    open_view(eye, yaw, pitch, high);
    if (high) render_terrain_high();
    else render_terrain_low();
  }

  // The whole scene from `eye` toward `at`, as a mission frame draws it; the ground is drawn
  // again over nothing new.
  void view(const std::string& name, FixVector eye, FixVector at, bool high) {
    begin_view(eye, at, high);
    draw_objects(high);
    finish_view(name, high);
  }

  // The unit's parts, the body first.
  static std::vector<ModelPart*> parts_of(Bot* u) {
    std::vector<ModelPart*> out = {&u->body};
    if (auto* shell = dynamic_cast<UnitShell<GroundBot>*>(u))
      for (int p = 0; p < shell->Part_Count(); ++p) out.push_back(shell->Part(p));
    return out;
  }

  // How high the top of the unit's highest part stands above the ground.
  static int32_t height_of(Bot* u) {
    int32_t top = 0;
    for (ModelPart* p : parts_of(u)) {
      const FixMatrix& o = p->orientation;
      const auto half = [](int32_t lo, int32_t hi) { return int64_t{std::max(std::abs(lo), std::abs(hi))}; };
      const int64_t reach = (std::abs(o.axis0.z) * half(p->box_min.x, p->box_max.x) +
                             std::abs(o.axis1.z) * half(p->box_min.y, p->box_max.y) +
                             std::abs(o.axis2.z) * half(p->box_min.z, p->box_max.z)) >> 10;
      top = std::max(top, int32_t(p->position.z + reach) - terrain_height(u->position.x, u->position.y));
    }
    return top;
  }

  // A unit of the kind spawned alone on `at`, turned to `heading`, on the ground.
  static Bot* spawn_alone(int32_t type, Spot at, int32_t heading) {
    Spawn_Bot(type, at.x * CELL, at.y * CELL, 0, 0, 0, 0, heading, 9000 + type);
    Bot* u = nullptr;
    for (Bot* b : units())
      if (b->net_id == 9000 + type) u = b;
    if (!u) return nullptr;
    u->position = {at.x * CELL, at.y * CELL, terrain_height(at.x * CELL, at.y * CELL)};
    u->heading = heading;
    u->orientation = mat_from_angles(heading, 0, 0);
    return u;
  }

  // Runs the walker's own movement and walk cycle for `frames` frames with the given speed and
  // turn rate, its AI left out, then places its parts.
  static void drive(Bot* u, int32_t speed, int32_t turn_rate, int frames) {
    for (int f = 0; f < frames; ++f) {
      u->on_screen = 1;
      u->speed = speed;
      u->turn_rate = turn_rate;
      static_cast<GroundBot*>(u)->Follow_Terrain();
      u->Move();
      u->Place_Parts();
    }
  }

  // The whole scene from ahead of the unit and to its right, close enough for its height.
  void close_view(const std::string& name, Bot* u, bool high) {
    const int32_t h = std::max(height_of(u), 3000);
    const FixVector ahead = u->orientation.axis1, right = u->orientation.axis0;
    const FixVector at = {u->position.x, u->position.y, u->position.z + h / 2};
    const int64_t ax = (int64_t{ahead.x} * 3 + right.x) * h / 1024, ay = (int64_t{ahead.y} * 3 + right.y) * h / 1024;
    view(name, {at.x + int32_t(ax / 2), at.y + int32_t(ay / 2), u->position.z + h}, at, high);
  }

  // A view drawn but not kept, as the frames between two pictures draw it.
  void view_untested(FixVector eye, FixVector at) {
    begin_view(eye, at, true);
    Update_Radar();
    scene_list_draw_all();
    restore_map_rect();
  }

  // Removes every unit and effect, for a fresh scene.
  static void clear_units() {
    for (Bot* u : units()) u->remove = 1;
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next) n->object->remove = 1;
    Remove_Dead_Objects();
    Drop_Dead_References(false);
  }
};

// Each kind alone through its Draw_Parts, standing, seen from ahead and to its right: every
// part drawn, the legs on the ground under the body.
TEST_F(WalkerShow, EachKindAloneThroughItsPartDrawing) {
  const Spot spot = {200, 300};
  for (int32_t type : WALKER_TYPES) {
    SCOPED_TRACE(type);
    Bot* u = spawn_alone(type, spot, FACING_SOUTH + 256);
    ASSERT_NE(u, nullptr);
    // Stood still long enough to settle into the standing keyframe.
    drive(u, 0, 0, 40);
    EXPECT_EQ(u->anim_from, STAND_KEYFRAME);
    EXPECT_EQ(u->anim_to, STAND_KEYFRAME);
    const int32_t h = std::max(height_of(u), 1500);
    const FixVector at = {u->position.x, u->position.y, u->position.z + h / 2};
    const FixVector eye = {at.x + h * 7 / 10, at.y - h * 3 / 2, u->position.z + h * 9 / 10};
    begin_view(eye, at, false);
    std::vector<uint8_t> ground(frame_memory, frame_memory + LOW_WIDTH * LOW_HEIGHT);
    // Lit as the ground under it, as a view lights it.
    light_level_at(u->position.x, u->position.y, u->position.z);
    u->Draw_Parts();
    int drawn = 0;
    for (int i = 0; i < LOW_WIDTH * LOW_HEIGHT; ++i) drawn += frame_memory[i] != ground[size_t(i)];
    // A fair share of the view, not a speck: the camera stands off by the unit's height.
    EXPECT_GT(drawn, LOW_WIDTH * LOW_HEIGHT / 25);
    finish_view("walker_alone_" + std::to_string(type) + ".png", false);
    clear_units();
  }
}

// Four kinds side by side turning on the spot, their speed held at 0: each runs its turning
// keyframes (4..7), the legs crossing as the body swings round.
TEST_F(WalkerShow, TurningOnTheSpot) {
  const int32_t kinds[] = {0, 3, 19, 28};
  std::vector<Bot*> row;
  for (int i = 0; i < 4; ++i) {
    row.push_back(spawn_alone(kinds[i], {196 + 5 * i, 300}, FACING_SOUTH));
    ASSERT_NE(row.back(), nullptr) << kinds[i];
  }
  for (Bot* u : row) {
    drive(u, 0, 48, 7);
    EXPECT_GE(u->anim_to, TURN_FIRST) << u->type;
    EXPECT_LE(u->anim_to, TURN_LAST) << u->type;
    EXPECT_NE(u->heading, FACING_SOUTH) << u->type;
  }
  const FixVector at = {204 * CELL, 300 * CELL, terrain_height(204 * CELL, 300 * CELL) + 2000};
  view("walkers_turning.png", {204 * CELL, 282 * CELL, at.z + 2500}, at, true);

  // The worker, the scorpion and the giant walker, further along, turning the other way: the
  // phase runs negative and the keyframes back from 7 to 4.
  clear_units();
  const int32_t larger[] = {9, 18, 20};
  const int32_t at_x[] = {195, 203, 214};
  row.clear();
  for (int i = 0; i < 3; ++i) {
    row.push_back(spawn_alone(larger[i], {at_x[i], 300}, FACING_SOUTH));
    ASSERT_NE(row.back(), nullptr) << larger[i];
  }
  for (Bot* u : row) {
    drive(u, 0, -48, 7);
    EXPECT_GE(u->anim_to, TURN_FIRST) << u->type;
    EXPECT_LE(u->anim_to, TURN_LAST) << u->type;
    EXPECT_LT(u->walk_phase, 0) << u->type;
  }
  const FixVector mid = {205 * CELL, 300 * CELL, terrain_height(205 * CELL, 300 * CELL) + 2000};
  view("walkers_turning_large.png", {205 * CELL, 272 * CELL, mid.z + 4000}, mid, true);
}

// The mission's row on the object passes: the walkers make for the buildings and shoot, the
// tanks answer, and the row is seen mid-fight from behind the buildings in both modes. Then a
// light walker loses a leg, topples and dies; a four-legged walker holds still after a blast
// and another, killed by a blast from its right, falls from its flinch; a large walker dies.
TEST_F(WalkerShow, TheRowWalksFightsFallsAndDies) {
  load_mission();
  // Each walker has looked round once: the fight does not wait on the chance of a search.
  for (Bot* u : units())
    if (u->type < 100) u->Acquire_Target();
  std::set<int32_t> walked, fired, struck;
  const auto watch = [&] {
    for (Bot* u : units()) {
      if (u->type >= 100) continue;
      if (std::abs(u->ground_speed) > WALK_SPEED_MIN && u->anim_to <= WALK_LAST) walked.insert(u->type);
      if (u->burst_count > 0) fired.insert(u->type);
      for (ModelPart* p : parts_of(u))
        if (p->damage > 0) struck.insert(u->type);
    }
  };
  for (int f = 1; f <= 60; ++f) {
    frame();
    watch();
  }
  const FixVector eye = {160 * CELL, 306 * CELL, terrain_height(160 * CELL, 306 * CELL) + 5000};
  const FixVector at = {160 * CELL, 338 * CELL, terrain_height(160 * CELL, 338 * CELL) + 1500};
  view("walkers_fight.png", eye, at, true);
  view("walkers_fight_low.png", eye, at, false);
  // The light walker's first leg shot away below the knee: it rolls over to the positive side,
  // faster each frame, and dies when the roll passes 750.
  auto* biped = dynamic_cast<Biped*>(unit_of_type(1));
  ASSERT_NE(biped, nullptr);
  ASSERT_EQ(biped->dying_time, 0);
  biped->parts[3].damage = biped->parts[3].damage_limit + 1;
  // A four-legged walker blasted from ahead, lightly: it stops and holds for eight frames.
  auto* holder = dynamic_cast<Quadped*>(unit_of_type(4));
  ASSERT_NE(holder, nullptr);
  const FixVector front = vec_add(holder->body.position, vec_scale(holder->body.orientation.axis1, 2500));
  EXPECT_EQ(holder->Blast_Hit(front, 512, 10), 1);
  EXPECT_EQ(holder->hold_timer, 1023);
  EXPECT_EQ(holder->anim_from, 10);
  // Another killed by a blast from its right: it falls from its flinch keyframe.
  auto* flincher = dynamic_cast<Quadped*>(unit_of_type(3));
  ASSERT_NE(flincher, nullptr);
  const FixVector side = vec_add(flincher->body.position, vec_scale(flincher->body.orientation.axis0, 2500));
  EXPECT_EQ(flincher->Blast_Hit(side, 512, flincher->body.damage_limit + 1), 1);
  EXPECT_EQ(flincher->anim_from, 12);
  // The large walker of the first kind killed outright.
  Bot* heavy = unit_of_type(28);
  ASSERT_NE(heavy, nullptr);
  heavy->body.damage = heavy->body.damage_limit + 1;

  int32_t last_roll = 0;
  int rolled_frames = 0;
  for (int f = 1; f <= 24; ++f) {
    frame();
    watch();
    if (holder->dying_time == 0 && f <= 7) {
      EXPECT_EQ(holder->speed, 0) << f;
      EXPECT_GT(holder->hold_timer, 0) << f;
    }
    // The leg explodes in the frame's update, after the move: the roll starts a frame later.
    if (biped->dying_time == 0 && f > 1) {
      EXPECT_GT(biped->roll, last_roll) << f;
      last_roll = biped->roll;
      ++rolled_frames;
    }
    if (f == 12) close_view("biped_falling.png", biped, true);
    if (f == 5) {
      EXPECT_GT(flincher->dying_time, 0);
      EXPECT_GT(heavy->dying_time, 0);
      close_view("quadped_blasted_dying.png", flincher, true);
      close_view("heavy_biped_dying.png", heavy, false);
    }
  }
  EXPECT_GT(rolled_frames, 12);
  EXPECT_GT(biped->dying_time, 0);
  EXPECT_EQ(holder->dying_time, 0);
  EXPECT_EQ(holder->hold_timer, 0);

  for (int f = 85; f <= 120; ++f) {
    frame();
    watch();
  }
  // Every walker walked; every armed one fired; the tanks' fire reached the row.
  for (int32_t type : WALKER_TYPES) EXPECT_TRUE(walked.count(type)) << type;
  for (int32_t type : {0, 1, 2, 3, 18, 19, 28, 29}) EXPECT_TRUE(fired.count(type)) << type;
  EXPECT_GE(struck.size(), 3u);
}

// The giant walker blasted from its right stands and leans away, blending from the flinch
// keyframe (12) back to its former keyframe over eight frames; then, a building ahead taken as
// its target, its plasma gun fires from the head.
TEST_F(WalkerShow, GiantFlinchesFromABlastAndFires) {
  auto* mantis = dynamic_cast<Mantis*>(spawn_alone(20, {200, 300}, 0));
  ASSERT_NE(mantis, nullptr);
  // The search held off until the flinch is over.
  mantis->path_marker = 1;
  for (int f = 0; f < 30; ++f) frame();
  const FixVector side = vec_add(mantis->body.position, vec_scale(mantis->body.orientation.axis0, 3000));
  EXPECT_EQ(mantis->Blast_Hit(side, 512, 1), 1);
  EXPECT_EQ(mantis->anim_from, 12);
  EXPECT_EQ(mantis->flinch_timer, 1023);
  for (int f = 1; f <= 9; ++f) {
    frame();
    if (f <= 7) {
      EXPECT_EQ(mantis->speed, 0) << f;
      EXPECT_EQ(mantis->anim_from, 12) << f;
    }
    if (f == 3) {
      const int32_t h = std::max(height_of(mantis), 3000);
      const FixVector middle = {mantis->position.x, mantis->position.y, mantis->position.z + h / 2};
      const FixVector eye = vec_add(middle, vec_scale(vec_sub(mantis->orientation.axis1, mantis->orientation.axis0), h * 2));
      view("giant_flinch.png", {eye.x, eye.y, middle.z + h / 2}, middle, true);
    }
  }
  EXPECT_EQ(mantis->flinch_timer, 0);
  EXPECT_NE(mantis->anim_from, 12);

  // A building ahead, within the usual range: the plasma gun fires when the head is aimed.
  Spawn_Building(104, 200 * CELL, 330 * CELL, 0, 0, 0, 0);
  mantis->path_marker = -1;
  frame();
  mantis->Acquire_Target();
  ASSERT_NE(mantis->target, nullptr);
  int fired_at = 0;
  for (int f = 1; f <= 60 && !fired_at; ++f) {
    frame();
    if (mantis->burst_count > 0) fired_at = f;
  }
  ASSERT_NE(fired_at, 0) << "the giant walker never fired";
  frame();
  const int32_t h = std::max(height_of(mantis), 3000);
  const FixVector middle = {mantis->position.x, mantis->position.y, mantis->position.z + h / 2};
  const FixVector eye = vec_add(middle, vec_scale(vec_sub(mantis->orientation.axis0, mantis->orientation.axis1), h * 2));
  view("giant_fires.png", {eye.x, eye.y, middle.z + h / 2}, middle, true);
}

// A shot at the scorpion while its shield is up: the shield takes it whole, shows on the side
// the shot came from and shimmers for the next six drawn frames; no part is damaged.
TEST_F(WalkerShow, ScorpionShieldShimmersWhereTheShotStrikes) {
  auto* scorpion = dynamic_cast<Scorpion*>(spawn_alone(18, {200, 300}, FACING_SOUTH));
  ASSERT_NE(scorpion, nullptr);
  frame();
  ASSERT_TRUE(scorpion->Shield_Up());
  const int32_t load = scorpion->shield.damage;
  // From the east-south-east, level with the body, through its middle.
  const FixVector aim = scorpion->body.position;
  const FixVector from = {aim.x + 12000, aim.y - 5000, aim.z};
  EXPECT_EQ(Hit_Scan_Shot(from, vec_add(aim, vec_sub(aim, from)), 400, 4, No_Damage_Owner), 1);
  EXPECT_EQ(scorpion->shield_flash, 6);
  EXPECT_GT(scorpion->shield.damage, load);
  for (ModelPart* p : parts_of(scorpion)) EXPECT_EQ(p->damage, 0);
  // The shield shows 5000 out from the body, level, toward the shot.
  const FixVector at = scorpion->shield.offset;
  EXPECT_EQ(at.z, 0);
  const FixVector toward = in_axes(scorpion->orientation, vec_sub(from, aim));
  EXPECT_GT(int64_t{at.x} * toward.x + int64_t{at.y} * toward.y, 0);
  EXPECT_NEAR(vec_length_fast(at), 5000, 300);

  // The next frame places the shield where the hit put it; only drawing wears the shimmer.
  frame();
  EXPECT_EQ(scorpion->shield_flash, 6);
  const int32_t h = std::max(height_of(scorpion), 3000);
  const FixVector middle = {aim.x, aim.y, scorpion->position.z + h / 2};
  // Seen from behind the shot's line, a little to the side and above, the shield between.
  const FixVector eye = {aim.x + 11000, aim.y - 8000, middle.z + 2500};
  view("scorpion_shimmer.png", eye, middle, true);
  EXPECT_EQ(scorpion->shield_flash, 5);
  for (int drawn = 0; drawn < 5; ++drawn) view_untested(eye, middle);
  EXPECT_EQ(scorpion->shield_flash, 0);
}

// The scorpion strikes at a building ahead with its tail: cocked to -700 in each frame the
// target lies in the strike window, the gun fired from the tail's tip; with the target gone the
// tail swings up 64 a frame (time step 1024) and comes to rest just above -128, at -124.
TEST_F(WalkerShow, ScorpionTailStrikesAndSwingsUp) {
  auto* scorpion = dynamic_cast<Scorpion*>(spawn_alone(18, {200, 300}, 0));
  ASSERT_NE(scorpion, nullptr);
  Spawn_Building(104, 200 * CELL, 318 * CELL, 0, 0, 0, 0);
  frame();
  scorpion->Acquire_Target();
  ASSERT_NE(scorpion->target, nullptr);
  ASSERT_EQ(scorpion->target->type, 104);
  int struck_at = 0;
  for (int f = 1; f <= 60 && !struck_at; ++f) {
    frame();
    // The strike cocks the tail to -700 and poses it so; the frame's tail step then swings it
    // up once, by 64.
    if (scorpion->burst_count > 0) struck_at = f;
  }
  ASSERT_NE(struck_at, 0) << "the scorpion never struck";
  EXPECT_EQ(scorpion->tail_angle, -636);
  EXPECT_EQ(scorpion->mount0.ammo, 499);
  const int32_t h = std::max(height_of(scorpion), 3000);
  const FixVector middle = {scorpion->position.x, scorpion->position.y, scorpion->position.z + h / 2};
  // From behind and to its right, a little above: the tail curled under the rear.
  const FixVector side = vec_add(middle, vec_scale(vec_sub(scorpion->orientation.axis0, scorpion->orientation.axis1), 2 * h));
  view("scorpion_tail_cocked.png", {side.x, side.y, middle.z + h}, middle, true);

  // The target gone and the search held off: the tail swings up.
  scorpion->target = nullptr;
  scorpion->ai_mode = AI_DEFAULT;
  scorpion->path_marker = 1;
  std::vector<int32_t> angles;
  for (int f = 0; f < 10; ++f) {
    frame();
    angles.push_back(scorpion->tail_angle);
  }
  const std::vector<int32_t> swing = {-572, -508, -444, -380, -316, -252, -188, -124, -124, -124};
  EXPECT_EQ(angles, swing);
  view("scorpion_tail_up.png", {side.x, side.y, middle.z + h}, middle, true);
}

}  // namespace
