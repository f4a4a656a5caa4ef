// The object passes of one mission frame with 10, 40 and 160 infrared missiles in flight among
// 400 ground units, each looking up its target by id or searching every unit for one, topped
// up every frame; and one update of a shock ring growing through radius 100, in frames per
// second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "objects/damage.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/shockring.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

constexpr int kUnits = UnitField::kUnits;
constexpr int32_t kInfraredMissile = 54;

// The field of units, each with its own id.
struct Field : UnitField {
  Field() {
    team_count = 2;
    for (int i = 0; i < kUnits; ++i) units[size_t(i)]->net_id = 1 + i;
  }
};

int missiles_in_flight() {
  int n = 0;
  for (ObjectListNode* node = world_lists[LIST_PROJECTILES]->next; node; node = node->next) n += !node->object->remove;
  return n;
}

void frame(Field& f, int missiles) {
  for (int n = missiles_in_flight(); n < missiles; ++n) {
    const GroundBot* from = f.units[size_t(rtl_rand() % kUnits)];
    const FixMatrix aim = mat_from_angles(rtl_rand() & 4095, 0, 0);
    const FixVector muzzle = vec_add(from->body.position, vec_scale(aim.axis1, 2048));
    Fire_Projectile(kInfraredMissile, muzzle, aim, 100);
  }
  Remove_Dead_Objects();
  clear_lights();
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  Update_World_Objects();
  // Nobody dies: the field stays the same from frame to frame.
  for (GroundBot* u : f.units) u->body.damage = 0;
}

void clear_world_effects() {
  for (int list : {LIST_PROJECTILES, LIST_EFFECTS})
    for (ObjectListNode* node = world_lists[list]->next; node; node = node->next) node->object->remove = 1;
  Remove_Dead_Objects();
}

void BM_homing_missiles_among_400_units(benchmark::State& state) {
  Field f;
  const int missiles = int(state.range(0));
  rtl_srand(1);
  for (int warm = 0; warm < 20; ++warm) frame(f, missiles);
  for (auto _ : state) frame(f, missiles);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  clear_world_effects();
}
BENCHMARK(BM_homing_missiles_among_400_units)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// The ring's update at radius 100: the old ring out, the loop sound placed, the new one laid.
void BM_shock_ring_at_radius_100(benchmark::State& state) {
  Field f;
  auto* ring = new ShockRing(30, 1, 200, 256 * 1024, 256 * 1024, 4000);
  for (auto _ : state) {
    ring->ring_radius = 99;
    ring->applied_radius = 99;
    ring->Update();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  std::memset(terrain_heights, 32, TERRAIN_CELLS);
  clear_world_effects();
}
BENCHMARK(BM_shock_ring_at_radius_100)->Unit(benchmark::kMicrosecond);

}  // namespace
