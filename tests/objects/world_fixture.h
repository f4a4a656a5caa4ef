// Shared by the world and unit tests: empty world lists and grid, a cube at model 0 (which the
// unit bases fit their body to) and in every empty model slot, flat ground, a lone machine,
// and every global the world passes read put back afterwards.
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
#include "tests/support/still_units.h"

namespace worldtest {

// Half the edge of the cube at model 0.
constexpr int32_t CUBE_HALF = 512;

class World : public testing::Test {
 protected:
  void SetUp() override {
    init_trig_tables();
    init_scale_tables();
    // Units, mines, effects and pickups fit their parts to their models: model 0 and every
    // empty slot are the cube.
    cube_.reset(cube());
    for (int i = 0; i < MAX_POLYHEDRA; ++i) {
      saved_models_[i] = poly_list[i];
      if (i == 0 || !poly_list[i]) poly_list[i] = cube_.get();
    }
    world_reset();
    net_reset();
    bot_reset();
    groundbot_reset();
    Init_World_Lists();
    local_team = 0;
    local_player = nullptr;
    saved_clock_ = frame_clock;
    saved_interval_ = send_interval;
    saved_step_ = time_step;
    saved_debug_ = debug_mode;
    saved_camera_ = camera;
    frame_clock = 0;
    send_interval = 100;
    time_step = 1024;
    debug_mode = 0;
    message_timer = 0;
    message_text[0] = 0;
    hit_part = nullptr;
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    Clear_Fired_Events();
    stillunits::Hold_Units();
  }

  void TearDown() override {
    world_reset();
    net_reset();
    bot_reset();
    groundbot_reset();
    for (int i = 0; i < MAX_POLYHEDRA; ++i) poly_list[i] = saved_models_[i];
    cube_.reset();
    local_player = nullptr;
    frame_clock = saved_clock_;
    send_interval = saved_interval_;
    time_step = saved_step_;
    debug_mode = saved_debug_;
    camera = saved_camera_;
    hit_part = nullptr;
    Clear_Fired_Events();
    stillunits::Release_Units();
  }

  // A unit of the ground base, listed in its team's list.
  GroundBot* add_unit(uint8_t team, FixVector at, int32_t id = 0) {
    auto* u = new GroundBot;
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
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  int32_t saved_clock_ = 0, saved_interval_ = 0, saved_step_ = 0;
  uint8_t saved_debug_ = 0;
  Camera saved_camera_{};
};

}  // namespace worldtest
