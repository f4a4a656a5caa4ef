// The object passes of one mission frame with 50, 200 and 800 ground fires burning among 400
// ground units: each fire burns down, burns what stands in it and bids for the fire loop.
// Burnt-out fires are replaced every frame, in frames per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "machine/machine.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/effects.h"
#include "objects/factory.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

constexpr int32_t kFireSize = 6144;
// The field of units spans these cells.
constexpr int32_t kFieldStart = 196 * 1024, kFieldSpan = 120 * 1024;

// The field of units, seen from south of it.
struct Field : UnitField {
  Field() { camera.position = {kFieldStart + kFieldSpan / 2, kFieldStart - 8192, 4096}; }
};

int fires_burning() {
  int n = 0;
  for (ObjectListNode* node = world_lists[LIST_EFFECTS]->next; node; node = node->next) n += !node->object->remove;
  return n;
}

void frame(Field& f, int fires) {
  for (int n = fires_burning(); n < fires; ++n) {
    const int32_t x = kFieldStart + rtl_rand() % kFieldSpan, y = kFieldStart + rtl_rand() % kFieldSpan;
    Spawn_Effect(EffectKind::GroundFire, x, y, 0, kFireSize, 100);
  }
  Remove_Dead_Objects();
  clear_lights();
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  Update_World_Objects();
  // Nobody dies: the field stays the same from frame to frame.
  for (GroundBot* u : f.units) u->body.damage = 0;
}

void BM_ground_fires_among_400_units(benchmark::State& state) {
  Field f;
  const int fires = int(state.range(0));
  rtl_srand(1);
  for (int warm = 0; warm < 20; ++warm) frame(f, fires);
  for (auto _ : state) frame(f, fires);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ground_fires_among_400_units)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
