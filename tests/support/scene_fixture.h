// The pieces every headless 3D scene test shares: the machine in the high-resolution mode in a
// fresh folder, the ground's shades and explosion sprites, a camera, the drawn view, and the
// comparison of that view with a reviewed picture. Each fixture keeps its own order of set-up
// around these, since the order decides what a scene draws.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"
#include "units/unit.h"

namespace scenefixture {

// Starts the headless machine drawing in the high-resolution mode and makes a fresh folder
// named after `prefix` the current one.
inline void start_high_res(std::filesystem::path& dir, const std::string& prefix) {
  start_headless_machine();
  graphics_init();
  svga_mode = 1;
  set_graphics_mode(1);
  frame_buffer = frame_memory;
  clip_window = {0, 319, 0, 198};
  dir = fresh_test_dir(prefix);
  ASSERT_EQ(dos_chdir(dir.c_str()), 0);
}

// The starter test ground (world 1, mission 5), or null.
inline const datagen::StarterTerrain* test_ground() {
  for (const auto& t : datagen::starter_terrains())
    if (t.world == 1 && t.mission == 5) return &t;
  return nullptr;
}

// The shade tables of a sky's palette.
inline void load_shades(int sky) {
  const auto tables = datagen::make_shade_tables(datagen::sky_palette(sky), datagen::sky_shade_rule(sky));
  std::copy(tables.begin(), tables.end(), shade_block);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
}

// The explosion sprites, written to the folder and loaded from it.
inline void load_explosions(const std::filesystem::path& dir) {
  vd_test::write_fixture(dir / "expl128.lib", datagen::encode_sprite_library(datagen::explosion_sprites(128)));
  load_sprite_library("expl128.lib", 0);
}

// The weapons' billboards and both fonts, written to the folder and loaded from it.
inline void load_weapon_art(const std::filesystem::path& dir) {
  vd_test::write_fixture(dir / "weapons.lib", datagen::encode_billboard_library(datagen::weapon_billboards()));
  load_billboard_library("weapons.lib", 0);
  ASSERT_TRUE(datagen::write_font_pcx((dir / "font.pcx").string(), 8));
  ASSERT_TRUE(datagen::write_font_pcx((dir / "svgafont.pcx").string(), 16));
  load_font("font.pcx");
  load_font_hi("svgafont.pcx");
}

// The starter models at the given slots, put into the model table in place of what was there,
// which restore() puts back.
class ShownModels {
 public:
  void show(const int* slots, size_t n) {
    const auto library = datagen::starter_poly_library();
    for (size_t i = 0; i < n; ++i) {
      slots_.push_back(slots[i]);
      saved_.push_back(poly_list[slots[i]]);
      models_.push_back(rendertest::make_poly(library[size_t(slots[i])]));
      poly_list[slots[i]] = models_.back().get();
    }
  }
  void restore() {
    for (size_t i = 0; i < saved_.size(); ++i) poly_list[slots_[i]] = saved_[i];
  }

 private:
  std::vector<int> slots_;
  std::vector<Polyhedron*> saved_;
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

// The object modules a scene drives, back to their start state.
inline void reset_object_modules() {
  world_reset();
  net_reset();
  bot_reset();
  groundbot_reset();
  factory_reset();
  damage_reset();
  weapons_reset();
  fire_reset();
}

// The camera at `at`, turned by the given angles.
inline void look_from(FixVector at, int32_t yaw, int32_t pitch) {
  camera.position = at;
  camera.basis = mat_from_angles(yaw, pitch, 0);
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x,
                              b.axis2.y, b.axis2.z);
}

// The frame's blank edge strip over the view, as the player sees it (the terrain leaves its
// last column to it); the scene's clip window kept.
inline void frame_view_edges() {
  const ClipWindow kept = clip_window;
  Blank_View_Edges();
  clip_window = kept;
}

// Draws the view as a mission frame does: sky (scrolled by `sky_x`), radar, ground, objects,
// the frame's edge strip.
inline void draw_view(const std::vector<uint8_t>& sky, int32_t sky_x) {
  std::memset(frame_memory, 0, FRAME_BYTES);
  draw_sky(sky.data(), sky_x, 140 + ((camera.basis.axis1.z * 184) >> 10));
  Update_Radar();
  render_terrain_high();
  scene_list_draw_all();
  frame_view_edges();
  restore_map_rect();
  present_frame();
}

// The world of a mission about to load: empty lists, two sides, the same scatter and timers
// whatever ran before, frames `step` long.
inline void start_world(int32_t step) {
  Init_World_Lists();
  rtl_srand(1);
  team_count = 2;
  time_step = step;
  play_mode = 0;
  unit_factory_reset();
  factory_reset();
  units_reset();
  local_player = nullptr;
  Clear_Fired_Events();
}

// The mission's world gone: its scripts, layout, objects and grids, and the scene's list of
// what the last view showed.
inline void end_world() {
  scripts_reset();
  layout_reset();
  Free_World_Lists();
  unit_factory_reset();
  Clear_Unit_Grid();
  Clear_Building_Grid();
  scene_list_draw_all();
}

// The drawn frame of either mode as RGB through a sky's palette.
inline std::vector<uint8_t> frame_rgb(int sky, bool high = true) {
  const int w = high ? HIGH_WIDTH : LOW_WIDTH, h = high ? HIGH_HEIGHT : LOW_HEIGHT;
  const auto pal = datagen::sky_palette(sky);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
      rgb[size_t(i) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
    }
  return rgb;
}

// Compares the frame with the reviewed picture tests/<suite>/golden/<name> (VD_UPDATE_GOLDEN=1
// writes it instead); a differing frame is left in the build folder for a look.
inline void expect_golden(const std::string& suite, int sky, const std::string& name, bool high = true) {
  const int w = high ? HIGH_WIDTH : LOW_WIDTH, h = high ? HIGH_HEIGHT : LOW_HEIGHT;
  const std::vector<uint8_t> rgb = frame_rgb(sky, high);
  const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/" + suite + "/golden/" + name;
  if (std::getenv("VD_UPDATE_GOLDEN")) {
    ASSERT_TRUE(png_write_rgb(golden, w, h, rgb.data()));
  }
  if (!png_matches(golden, w, h, rgb)) {
    const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
    png_write_rgb(actual, w, h, rgb.data());
    ADD_FAILURE() << "the view differs from " << golden << "; see " << actual;
  }
}

}  // namespace scenefixture
