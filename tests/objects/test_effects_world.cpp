// Visual effects in the world: their sizes, lifetimes and frames, the burning ground fire and
// the fire loop that follows the nearest one, lightning strikes, the teleport's bolts and
// falling debris.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "objects/effects.h"
#include "objects/factory.h"
#include "platform/video.h"
#include "render/effects.h"
#include "tests/objects/weapons_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

// The fire loop that the nearest ground fire claims.
constexpr int FIRE_LOOP_SOUND = 54;

using weapontest::Armed;

class Effects : public Armed {
 protected:
  // The newest object of the effects list.
  static GameObject* newest() {
    ObjectListNode* n = world_lists[LIST_EFFECTS]->next;
    return n ? n->object : nullptr;
  }
  template <class T>
  static T* spawn(int32_t kind, FixVector at, int32_t size, int32_t owner = 0) {
    Spawn_Effect(static_cast<EffectKind>(kind), at.x, at.y, at.z, size, owner);
    return dynamic_cast<T*>(newest());
  }
  // One frame's object passes.
  static void frame() {
    Remove_Dead_Objects();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }
  static bool listed(const GameObject* o) {
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
      if (n->object == o) return true;
    return false;
  }
};

constexpr FixVector HERE = {100000, 100000, 0};

TEST_F(Effects, SizesAreCappedByKind) {
  struct Case {
    int32_t kind, size, body_size;
  } cases[] = {
      {1, 8000, 12288},  // twice the size given, at most 12288
      {2, 3000, 6000},   {3, 9000, 8192}, {3, 512, 512}, {4, 9000, 8192},
      {5, 7000, 6144},   {6, 9000, 8192}, {6, 100, 100},
  };
  for (const Case& c : cases) {
    Spawn_Effect(static_cast<EffectKind>(c.kind), HERE.x, HERE.y, HERE.z, c.size, 0);
    EXPECT_EQ(newest()->body.size, c.body_size) << "kind " << c.kind << " size " << c.size;
  }
}

TEST_F(Effects, AnExplosionShowsFramesEightToFourteenThenFifteenInItsLastUpdate) {
  auto* e = spawn<Explosion>(1, HERE, 1000);
  ASSERT_NE(e, nullptr);
  // Its age grows by 1024 / 3 = 341 an update; the frame is 8 + age / 1024 and it goes at
  // age 7168.
  struct Step {
    int update, frame, removed;
  } steps[] = {{1, 8, 0}, {3, 8, 0}, {4, 9, 0}, {7, 10, 0}, {12, 11, 0}, {21, 14, 0}, {22, 15, 1}};
  int done = 0;
  for (const Step& s : steps) {
    while (done < s.update) {
      e->Update();
      ++done;
    }
    EXPECT_EQ(e->body.frame, s.frame) << "update " << s.update;
    EXPECT_EQ(e->remove, s.removed) << "update " << s.update;
  }
}

TEST_F(Effects, SmokeAndSmokeCloudsLastSevenNominalFrames) {
  auto* puff = spawn<Smoke>(6, HERE, 1000);
  auto* cloud = spawn<SmokeCloud>(4, HERE, 1000);
  for (int u = 1; u <= 6; ++u) {
    puff->Update();
    cloud->Update();
    EXPECT_EQ(puff->remove, 0) << u;
    EXPECT_EQ(puff->body.frame, u);
  }
  EXPECT_EQ(cloud->body.frame, 29);  // 24 + 6 is held at the last frame
  puff->Update();
  cloud->Update();
  EXPECT_EQ(puff->remove, 1);
  EXPECT_EQ(cloud->remove, 1);
  EXPECT_EQ(puff->body.frame, 7);
}

TEST_F(Effects, AtTimeStepZeroAgingEffectsHoldWhileFlashesAndLightningCountUpdates) {
  time_step = 0;
  auto* e = spawn<Explosion>(1, HERE, 1000);
  auto* puff = spawn<Smoke>(6, HERE, 1000);
  auto* fire = spawn<GroundFire>(5, HERE, 4000);
  auto* flash = spawn<ImpactFlash>(3, HERE, 1000);
  auto* bolt = spawn<Lightning>(7, HERE, 0);
  for (int u = 1; u <= 60; ++u) {
    e->Update();
    puff->Update();
    fire->Update();
    if (u <= 3) flash->Update();
    bolt->Update();
  }
  EXPECT_EQ(e->body.frame, 8);
  EXPECT_EQ(e->remove, 0);
  EXPECT_EQ(puff->body.frame, 0);
  EXPECT_EQ(fire->body.size, 4000);
  EXPECT_EQ(flash->remove, 1);  // seen in three updates
  // The count runs -1, 0, 1, ...; past 50, at update 52, a strike restarts it at 0.
  EXPECT_EQ(bolt->dying_time, 60 - 52);
}

TEST_F(Effects, AFireBurnsDownAndBurnsWhatStandsInIt) {
  GroundBot* victim = add_unit(1, {HERE.x + 5000, HERE.y, 0}, 7);
  victim->armour_class = 0;  // fire row, armour 0: 1024
  victim->Place_Parts();
  auto* fire = spawn<GroundFire>(5, HERE, 6144, 42);
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  fire->Update();
  // 6144 loses fix_mul(6144 >> 6, 1024 >> 2) = 96 x 256 / 1024 = 24.
  EXPECT_EQ(fire->body.size, 6120);
  // fix_mul(6120, 16) = 95 of fire damage within the size.
  EXPECT_EQ(victim->body.damage, 95);
  EXPECT_EQ(victim->last_attacker, 42);

  int32_t before = fire->body.size;
  int updates = 1;
  while (!fire->remove && updates < 2000) {
    before = fire->body.size;
    fire->Update();
    ++updates;
  }
  EXPECT_EQ(fire->remove, 1);
  EXPECT_LT(fire->body.size, 512);
  EXPECT_GE(before, 512);
}

TEST_F(Effects, TheFireLoopFollowsTheNearerFireAndStopsWhenNoneIsLeft) {
  Request_Sound(FIRE_LOOP_SOUND);  // the mission's sound set holds it
  camera.position = {HERE.x, HERE.y, 0};
  auto* far_fire = spawn<GroundFire>(5, {HERE.x + 30000, HERE.y, 0}, 6000);
  auto* near_fire = spawn<GroundFire>(5, {HERE.x, HERE.y + 9000, 0}, 6000);
  frame();
  EXPECT_EQ(nearest_fire_distance, 9000);
  EXPECT_EQ(fire_loop.active, 1);

  near_fire->remove = 1;
  frame();
  EXPECT_EQ(nearest_fire_distance, 30000);
  EXPECT_EQ(fire_loop.active, 1);

  // 65535 or more away a fire never claims the loop.
  far_fire->position.x = HERE.x + 65535;
  frame();
  EXPECT_EQ(nearest_fire_distance, 0xFFFF);
  EXPECT_EQ(fire_loop.active, 0);

  far_fire->position.x = HERE.x + 20000;
  frame();
  EXPECT_EQ(fire_loop.active, 1);
  far_fire->remove = 1;
  frame();
  EXPECT_EQ(fire_loop.active, 0);
  Unrequest_Sound(FIRE_LOOP_SOUND);
}

TEST_F(Effects, ABlastOnLightningReportsAHitAndTheStrikesGoOn) {
  auto* bolt = spawn<Lightning>(7, HERE, 4);
  bolt->Update();
  EXPECT_EQ(bolt->Blast_Hit(HERE, 1000, 50000), 1);
  EXPECT_EQ(bolt->body.damage, 0);
  for (int u = 0; u < 200; ++u) bolt->Update();
  EXPECT_EQ(bolt->remove, 0);
  EXPECT_EQ(bolt->Blast_Hit({HERE.x + 100000, HERE.y, 0}, 1000, 5), 0);
}

TEST_F(Effects, LightningStrikesWithinItsSquareAndWithoutOneAtItsOwnPoint) {
  for (int32_t range : {0, -3}) {
    auto* bolt = spawn<Lightning>(7, {HERE.x + 300, HERE.y + 700, 5000}, range);
    for (int u = 0; u < 52; ++u) bolt->Update();
    EXPECT_EQ(bolt->dying_time, 0);  // the first strike, at update 52
    EXPECT_EQ(bolt->body.position, (FixVector{HERE.x + 300, HERE.y + 700, 0})) << range;
  }
  auto* bolt = spawn<Lightning>(7, HERE, 4);
  bolt->Update();
  for (int strike = 0; strike < 20; ++strike) {
    for (int u = 0; u < 51; ++u) bolt->Update();
    // rand() mod 4096 - 2048: within two cells either way.
    EXPECT_GE(bolt->body.position.x, HERE.x - 2048);
    EXPECT_LT(bolt->body.position.x, HERE.x + 2048);
    EXPECT_GE(bolt->body.position.y, HERE.y - 2048);
    EXPECT_LT(bolt->body.position.y, HERE.y + 2048);
  }
}

TEST_F(Effects, ATeleportRunsDownItsFramesAndGoes) {
  auto* gate = spawn<TeleportIn>(8, HERE, 2);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->position, HERE);
  gate->Update();
  // Lifted 2048 above its point, which is on the ground here.
  EXPECT_EQ(gate->body.position, (FixVector{HERE.x, HERE.y, 2048}));
  gate->Update();
  EXPECT_EQ(gate->remove, 0);  // 2048 - 2 x 1024 is not below 0
  gate->Update();
  EXPECT_EQ(gate->remove, 1);
}

// The teleport's four bolts ring vertices 0, 1, 5 and 4 of its model; a model with fewer than
// six vertices gets none, and is not read past its end.
TEST_F(Effects, TeleportBoltsNeedSixVertices) {
  svga_mode = 0;
  frame_buffer = frame_memory;
  clip_window = {0, 319, 0, 198};
  camera.position = {HERE.x, HERE.y - 10000, 2000};
  camera.basis = camera.view = mat_identity;
  auto drawn_pixels = [](int32_t vertices) {
    auto model = std::make_unique<Polyhedron>(vertices, 0);
    for (int32_t i = 0; i < vertices; ++i) model->vertices[i] = {(i & 1) ? 800 : -800, 0, (i & 4) ? 1600 : 0};
    Polyhedron* saved = poly_list[TELEPORT_MODEL];
    poly_list[TELEPORT_MODEL] = model.get();
    TeleportIn gate(HERE, 10);
    gate.Update();
    gate.body.hidden = 1;  // the bolts alone
    std::memset(frame_memory, 0, 64000);
    rtl_srand(1);  // the same jitter whatever ran before
    gate.Draw();
    poly_list[TELEPORT_MODEL] = saved;
    int lit = 0;
    for (int i = 0; i < 64000; ++i) lit += frame_memory[i] != 0;
    return lit;
  };
  EXPECT_EQ(drawn_pixels(5), 0);
  EXPECT_GT(drawn_pixels(6), 0);
}

TEST_F(Effects, DebrisThrownUpwardRisesFallsAndRests) {
  auto* piece = new Debris({0, 0, 300});
  piece->position = {HERE.x, HERE.y, 0};
  List_Push(piece, world_lists[LIST_EFFECTS]);
  int32_t highest = 0, last = 0;
  int rest_update = 0;
  for (int u = 1; u <= 100; ++u) {
    piece->Update();
    const int32_t z = piece->body.position.z;
    highest = std::max(highest, z);
    if (u > 1 && z == last && rest_update == 0) rest_update = u;
    last = z;
  }
  // 300 out, then 284, 268, ... while above the ground: the top is 300 + 284 + ... + 12.
  EXPECT_EQ(highest, 300 + (284 + 12) * 18 / 2);
  EXPECT_LE(last, 0);
  EXPECT_GT(rest_update, 0);
  EXPECT_EQ(piece->remove, 0);  // it lies until the mission ends
}

}  // namespace
