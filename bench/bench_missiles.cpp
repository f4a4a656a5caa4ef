// The object passes of one mission frame with 10, 40 and 160 infrared missiles in flight among
// 400 ground units, each looking up its target by id or searching every unit for one, topped
// up every frame; and one update of a shock ring growing through radius 100, in frames per
// second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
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

constexpr int kUnits = 400;
constexpr int32_t kInfraredMissile = 54;

struct Field {
  std::vector<GroundBot*> units;
};

Field& field() {
  static Field f = [] {
    Field f;
    MachineSettings s;
    s.display = DisplayKind::Headless;
    s.clock = ClockKind::Real;
    s.pacing = false;
    machine_init(s);
    init_trig_tables();
    init_scale_tables();
    Init_Damage_Table();
    Init_World_Lists();
    std::memset(terrain_heights, 32, TERRAIN_CELLS);
    team_count = 2;
    time_step = 1024;
    if (!poly_list[0]) {
      auto* cube = new Polyhedron(8, 0);
      int k = 0;
      for (int32_t x : {-512, 512})
        for (int32_t y : {-512, 512})
          for (int32_t z : {-512, 512}) cube->vertices[k++] = {x, y, z};
      poly_list[0] = cube;
    }
    // A 20 x 20 field, 6 cells apart, each unit with its own id.
    for (int i = 0; i < kUnits; ++i) {
      auto* u = new GroundBot;
      u->team = uint8_t(i & 1);
      u->net_id = 1 + i;
      const int32_t x = (196 + 6 * (i % 20)) * 1024, y = (196 + 6 * (i / 20)) * 1024;
      u->position = {x, y, terrain_height(x, y)};
      u->Place_Parts();
      Team_List_Add(u, &world_lists[u->team]);
      f.units.push_back(u);
    }
    return f;
  }();
  return f;
}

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
  Field& f = field();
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
  field();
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
