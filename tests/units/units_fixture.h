// Shared by the unit tests: every module at its start state (tests/support/reset.h), a headless
// machine, a cube in every model slot (every unit's body until its own shapes exist), empty
// world lists and a bot folder of the test's own.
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
#include "tests/support/reset.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "units/unit.h"

namespace unittest {

// The walker at `at`, attacking `enemy` 30000 ahead of it after `volleys` volleys, runs its
// attack once.
template <class Walker>
void attack_after_volleys(Walker& w, FixVector at, GroundBot& enemy, int32_t volleys) {
  w.position = at;
  enemy.position = vec_add(at, {0, 30000, 0});
  w.target = &enemy;
  w.ai_mode = AI_ATTACK;
  w.burst_count = volleys;
  w.Place_Parts();
  w.Attack();
}

constexpr int32_t CUBE_HALF = 512;

class UnitsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { init_trig_tables(); }

  void SetUp() override {
    reset_modules();
    start_headless_machine();
    // Units, mines, effects and pickups fit their parts to their models: every slot is the cube.
    cube_ = rendertest::make_poly(rendertest::box(CUBE_HALF, CUBE_HALF, CUBE_HALF, {88}));
    for (Polyhedron*& model : poly_list) model = cube_.get();
    Init_World_Lists();
    dir_ = fresh_test_dir("vd_units");
    std::filesystem::create_directories(dir_ / "bot");
    data_dirs[3] = datagen::dos_name_of_host_path(dir_.string());
    time_step = 1024;
  }

  void TearDown() override {
    reset_modules();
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
  std::unique_ptr<Polyhedron> cube_;
};

}  // namespace unittest
