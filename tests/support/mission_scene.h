// A mission's scene run headless on the test ground under a dusk sky: the machine, the ground,
// every starter model, the keyframes, the buildings' and units' files and the shots' damage
// set up as the program sets them up, the mission loaded from its folder without the player's
// bot, the object passes of a mission frame, and views of the scene in either resolution
// compared with reviewed pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "objects/damage.h"
#include "objects/objects.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/scene_fixture.h"
#include "tools/animation_writer.h"
#include "tools/building_writer.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/terrain_writer.h"
#include "units/unit.h"

namespace scenefixture {

class MissionScene : public rendertest::RenderTest {
 protected:
  static constexpr int SKY = 1;  // dusk: a dark fog, under which shadows, lights and lines show

  // The scene in a fresh folder named after `prefix`, its frames `step` long.
  void start(const std::string& prefix, int32_t step) {
    RenderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start_high_res(dir_, prefix));
    vd_test::require_written(datagen::write_terrain(dir_.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                                    datagen::sky_palette(SKY)),
                             dir_);
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_DARK);
    load_shades(SKY);
    load_explosions(dir_);
    load_weapon_art(dir_);
    vd_test::require_written(datagen::write_texture_library((dir_ / "texlib.tex").string()), dir_ / "texlib.tex");
    load_texture_library("texlib.tex");
    std::copy(std::begin(poly_list), std::end(poly_list), saved_models_);
    const auto library = datagen::starter_poly_library();
    for (size_t m = 0; m < library.size() && m < std::size(poly_list); ++m) {
      if (library[m].vertices.empty()) continue;
      models_.push_back(rendertest::make_poly(library[m]));
      poly_list[m] = models_.back().get();
    }
    for (Polyhedron*& model : poly_list)
      if (!model) model = models_.front().get();
    sky_hi_ = datagen::make_sky_picture(SKY, 640, 480);
    sky_low_ = datagen::make_sky_picture(SKY, 320, 200);
    // The keyframes as the program loads them, from the data folder's "animate".
    vd_test::require_written(datagen::write_starter_animations(dir_.string()), dir_);
    data_dirs[0] = datagen::dos_name_of_host_path(dir_.string());
    data_dirs[1] = data_dirs[0];
    Load_Animations();
    data_dirs[3] = data_dirs[0];
    vd_test::require_written(datagen::write_starter_buildings(dir_.string()), dir_);
    vd_test::require_written(datagen::write_starter_unit_layouts(dir_.string()), dir_);
    start_world(step);
    // The shots' damage by weapon and armour, as the program sets it up at start.
    Init_Damage_Table();
  }

  void TearDown() override {
    end_world();
    Free_Animations();
    free_bitmap_libraries();
    free_texture_library();
    std::copy(std::begin(saved_models_), std::end(saved_models_), poly_list);
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    std::filesystem::remove_all(dir_);
    RenderTest::TearDown();
  }

  // The mission from its folder; the layout's player's bot takes no part.
  void load_mission(const datagen::MissionFolder& m) {
    vd_test::require_written(datagen::write_mission_folder(dir_.string(), m), dir_);
    ASSERT_TRUE(Load_Mission_Layout());
    if (local_player) {
      local_player->remove = 1;
      Remove_Dead_Objects();
      Drop_Dead_References(false);
      local_player = nullptr;
    }
    Load_Mission_Data();
  }

  // One mission frame of the object passes. The marks the last frame painted are wiped first,
  // as every frame's view wipes them in the game, so that shadows and scorches leave no trail.
  static void frame() {
    restore_map_rect();
    Simulate_World();
  }

  // Every unit of both sides.
  static std::vector<Bot*> units() {
    std::vector<Bot*> out;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) out.push_back(static_cast<Bot*>(n->object));
    return out;
  }

  // Every object of the class on both sides.
  template <class T>
  static std::vector<T*> all_of() {
    std::vector<T*> out;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (auto* u = dynamic_cast<T*>(n->object)) out.push_back(u);
    return out;
  }

  // The heading whose forward axis points most nearly along (dx, dy).
  static int32_t heading_along(int64_t dx, int64_t dy) {
    int32_t yaw = 0;
    int64_t best = INT64_MIN;
    for (int32_t a = 0; a < 4096; a += 8) {
      const FixVector ahead = mat_from_angles(a, 0, 0).axis1;
      const int64_t facing = ahead.x * dx + ahead.y * dy;
      if (facing > best) {
        best = facing;
        yaw = a;
      }
    }
    return yaw;
  }

  // The camera at `eye` turned by the angles, the mode set and the sky drawn.
  void open_view(FixVector eye, int32_t yaw, int32_t pitch, bool high) {
    svga_mode = high ? 1 : 0;
    set_graphics_mode(high ? 1 : 0);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    look_from(eye, yaw, pitch);
    terrain_view_window();
    std::memset(frame_memory, 0, FRAME_BYTES);
    const std::vector<uint8_t>& sky = high ? sky_hi_ : sky_low_;
    draw_sky(sky.data(), ((yaw * 6) >> 4) % 320, 140 + ((camera.basis.axis1.z * 184) >> 10));
  }

  // What the view shows listed, then the ground and the objects drawn.
  static void draw_objects(bool high) {
    Update_Radar();
    if (high) render_terrain_high();
    else render_terrain_low();
    scene_list_draw_all();
  }

  // The view finished and compared with its reviewed picture, then back to the high mode the
  // frames run in: a part that starts exploding takes the explosion sprites of the mode's
  // library.
  void finish_view(const std::string& name, bool high) {
    scenefixture::frame_view_edges();
    restore_map_rect();
    present_frame();
    expect_golden("units", SKY, name, high);
    svga_mode = 1;
    set_graphics_mode(1);
  }

  // The whole scene from `eye`, as a mission frame draws it.
  void whole_view(const std::string& name, FixVector eye, int32_t yaw, int32_t pitch, bool high) {
    open_view(eye, yaw, pitch, high);
    draw_objects(high);
    finish_view(name, high);
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> sky_hi_, sky_low_;

 private:
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

}  // namespace scenefixture
