// The object passes of one mission frame with 100, 400 and 1600 shots in flight among 400
// ground units: lasers, plasma bolts and the guns' rays with their tracers, fired from random
// units in random directions and topped up every frame, in frames per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "objects/damage.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

constexpr int kUnits = UnitField::kUnits;
constexpr int32_t kWeapons[] = {1, 8, 5};  // laser, plasma, a gun's ray

using Range = UnitField;

int shots_in_flight() {
  int n = 0;
  for (ObjectListNode* node = world_lists[LIST_PROJECTILES]->next; node; node = node->next) n += !node->object->remove;
  return n;
}

void frame(Range& r, int shots, int& next_weapon) {
  for (int n = shots_in_flight(); n < shots; ++n) {
    const GroundBot* from = r.units[size_t(rtl_rand() % kUnits)];
    const FixMatrix aim = mat_from_angles(rtl_rand() & 4095, 0, 0);
    const FixVector muzzle = vec_add(from->body.position, vec_scale(aim.axis1, 2048));
    Fire_Projectile(kWeapons[next_weapon], muzzle, aim, 100);
    next_weapon = (next_weapon + 1) % int(std::size(kWeapons));
  }
  Remove_Dead_Objects();
  clear_lights();
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  Update_World_Objects();
  // Nobody dies: the field stays the same from frame to frame.
  for (GroundBot* u : r.units) u->body.damage = 0;
}

void BM_shots_among_400_units(benchmark::State& state) {
  Range r;
  const int shots = int(state.range(0));
  rtl_srand(1);
  int next_weapon = 0;
  for (int warm = 0; warm < 20; ++warm) frame(r, shots, next_weapon);
  for (auto _ : state) frame(r, shots, next_weapon);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_shots_among_400_units)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

}  // namespace
