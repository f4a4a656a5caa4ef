// Shared by the unit tests: a headless machine, a cube in model slot 0 (every unit's body
// until its own shapes exist), empty world lists, and the globals the units read put back
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "mission/mission.h"
#include "net/net.h"
#include "units/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/startup.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "units/unit.h"

namespace unittest {

constexpr int32_t CUBE_HALF = 512;

// The world lists are made once per process, as at start-up.
inline void ensure_world_lists() {
  static bool made = false;
  if (!made) Init_World_Lists();
  made = true;
}

class UnitsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_trig_tables();
    ensure_world_lists();
  }

  void SetUp() override {
    start_headless_machine();
    // Units, mines, effects and pickups fit their parts to their models: model 0 and every
    // empty slot are the cube.
    cube_ = rendertest::make_poly(rendertest::box(CUBE_HALF, CUBE_HALF, CUBE_HALF, {88}));
    for (int i = 0; i < MAX_POLYHEDRA; ++i) {
      saved_models_[i] = poly_list[i];
      if (i == 0 || !poly_list[i]) poly_list[i] = cube_.get();
    }
    saved_bot_dir_ = data_dirs[3];
    dir_ = fresh_test_dir("vd_units");
    std::filesystem::create_directories(dir_ / "bot");
    data_dirs[3] = datagen::dos_name_of_host_path(dir_.string());
    std::memset(terrain_heights, 0, TERRAIN_CELLS);
    unit_factory_reset();
    factory_reset();
    units_reset();
    saved_ints_ = {team_count, building_grid_dirty, roster_count, in_game_humans, team_game, own_index};
    time_step = 1024;
    play_mode = 0;
    team_count = 2;
    local_player = nullptr;
    ipx_link = 0;
    Clear_Fired_Events();
    Clear_Queued_Messages();
  }

  void TearDown() override {
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    for (int i = 0; i < MAX_POLYHEDRA; ++i) poly_list[i] = saved_models_[i];
    data_dirs[3] = saved_bot_dir_;
    unit_factory_reset();
    factory_reset();
    units_reset();
    time_step = 512;
    play_mode = 0;
    local_player = nullptr;
    ipx_link = 0;
    int32_t* ints[] = {&team_count, &building_grid_dirty, &roster_count, &in_game_humans, &team_game, &own_index};
    for (size_t i = 0; i < saved_ints_.size(); ++i) *ints[i] = saved_ints_[i];
    std::filesystem::remove_all(dir_);
    dosfs_init();
  }

  // The objects of a world list in list order (dummy heads skipped).
  static std::vector<GameObject*> listed(int list) {
    std::vector<GameObject*> out;
    for (ObjectListNode* n = world_lists[list]; n; n = n->next)
      if (n->object) out.push_back(n->object);
    return out;
  }

  std::filesystem::path dir_;

 private:
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::unique_ptr<Polyhedron> cube_;
  std::string saved_bot_dir_;
  std::vector<int32_t> saved_ints_;
};

}  // namespace unittest
