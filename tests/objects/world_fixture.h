// Shared by the world and unit tests: every module at its start state (tests/support/reset.h),
// empty world lists and grid, a cube in every model slot (the unit bases fit their body to
// model 0), flat ground and a lone machine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "mission/mission.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tests/support/reset.h"
#include "tests/support/still_units.h"

namespace worldtest {

// Half the edge of the cube at model 0.
constexpr int32_t CUBE_HALF = 512;

class World : public testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    init_trig_tables();
    init_scale_tables();
    // Units, mines, effects and pickups fit their parts to their models: every slot is the cube.
    cube_.reset(cube());
    for (Polyhedron*& model : poly_list) model = cube_.get();
    Init_World_Lists();
    time_step = 1024;
    hit_part = nullptr;
    stillunits::Hold_Units();
  }

  void TearDown() override {
    reset_modules();
    hit_part = nullptr;
    stillunits::Release_Units();
  }

  // A unit of the ground base (or of class U), listed in its team's list.
  template <typename U = GroundBot>
  U* add_unit(uint8_t team, FixVector at, int32_t id = 0) {
    auto* u = new U;
    u->team = team;
    u->position = at;
    u->net_id = id;
    Team_List_Add(u, &world_lists[team]);
    return u;
  }

  static Polyhedron* cube() {
    auto* p = new Polyhedron(8, 0);
    int i = 0;
    for (int32_t x : {-CUBE_HALF, CUBE_HALF})
      for (int32_t y : {-CUBE_HALF, CUBE_HALF})
        for (int32_t z : {-CUBE_HALF, CUBE_HALF}) p->vertices[i++] = {x, y, z};
    return p;
  }

 private:
  std::unique_ptr<Polyhedron> cube_;
};

}  // namespace worldtest
