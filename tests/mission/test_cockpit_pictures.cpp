// The cockpit of every chassis at both resolutions over a plain sky and ground, compared with
// reviewed pictures: the cockpit picture, its gun icons, the three displays in their frames
// (darkened where the picture has glass), the heading tape, clock, target marker and reticle.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/png.h"
#include "mission/cockpit.h"
#include "mission/visual.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/packed.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/sky.h"
#include "tests/mission/player_fixture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/png_read.h"
#include "tools/bitmap_writer.h"
#include "tools/cockpit_writer.h"
#include "tools/font_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"

namespace playertest {
namespace {

constexpr int SKY = 0;

class CockpitPictures : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    init_scale_tables();
    graphics_init();
    const auto tables = datagen::make_shade_tables(datagen::sky_palette(SKY), datagen::sky_shade_rule(SKY));
    std::copy(tables.begin(), tables.end(), shade_block);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
    // Both fonts are written into the test directory and loaded afterwards by bare name, so the
    // dos_chdir into that directory has to come before either load.
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16));
    ASSERT_EQ(dos_chdir(datagen::dos_name_of_host_path(dir_.string()).c_str()), 0);
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    // One weapon-icon library per resolution: the 64-texel one serves 320x200 and the 128-texel
    // one serves 640x480, and the test picks one by svga_mode.
    for (int texels : {64, 128})
      vd_test::write_fixture(dir_ / ("cweap" + std::to_string(texels) + ".lib"),
                             datagen::encode_sprite_library(datagen::cockpit_weapon_sprites(texels)));
    // The bots' own models, for the damage display's wireframe.
    const datagen::PolyLibrary library = datagen::starter_poly_library();
    // The loop is bounded by both the library size and MAX_POLYHEDRA. Empty library entries leave
    // their poly_list slot untouched. models_ owns each Polyhedron, and poly_list only points into
    // it, so the fixture must outlive any drawing.
    for (size_t i = 0; i < library.size() && i < size_t(MAX_POLYHEDRA); ++i)
      if (!library[i].empty()) {
        models_.push_back(rendertest::make_poly(library[i]));
        poly_list[i] = models_.back().get();
      }
  }
  // Clearing the cockpit image and the sprite libraries, then dropping back to the low mode,
  // leaves the shared globals as a later test expects to find them.
  void TearDown() override {
    cockpit_image = PackedImage{};
    free_bitmap_libraries();
    svga_mode = 0;
    set_graphics_mode(0);
    PlayerTest::TearDown();
  }

  // Sky above the horizon, bands of the ground's colours below it: something for the glass
  // panels to darken.
  void draw_backdrop() {
    // Both skies are static, so each is built once per process and reused for every chassis and
    // both resolutions.
    static const std::vector<uint8_t> sky_low = datagen::make_sky_picture(SKY, 320, 200);
    static const std::vector<uint8_t> sky_high = datagen::make_sky_picture(SKY, 640, 480);
    // The clip window is opened to the full 320x200 for the backdrop. The ten ground bands run
    // from rows 100–109 in colour 20 to rows 190–199 in colour 56. After drawing, the bottom row
    // is clipped off again.
    clip_window = {0, 319, 0, 199};
    fill_screen(0);
    draw_sky(svga_mode ? sky_high.data() : sky_low.data(), 0, 100);
    for (int band = 0; band < 10; ++band) fill_rect(0, 100 + band * 10, 320, 109 + band * 10, uint8_t(20 + band * 4));
    clip_window = {0, 319, 0, 198};
  }

  // Reads the first width*height palette indices of frame_memory. It widens each 6-bit palette
  // value to 8 bits with v*4 + v/16, so 63 becomes 252 + 3 = 255 and 0 stays 0.
  std::vector<uint8_t> frame_rgb(int width, int height) const {
    const auto pal = datagen::sky_palette(SKY);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int i = 0; i < width * height; ++i)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
        rgb[size_t(i) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
      }
    return rgb;
  }

  // With VD_UPDATE_GOLDEN set, the golden is rewritten before the comparison, so that run passes.
  // On a mismatch, the actual picture goes to the binary directory and ADD_FAILURE records the
  // failure without stopping the remaining chassis.
  void expect_golden(const std::string& name, int width, int height) {
    const std::vector<uint8_t> rgb = frame_rgb(width, height);
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/mission/golden/" + name;
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      ASSERT_TRUE(png_write_rgb(golden, width, height, rgb.data()));
    }
    if (!png_matches(golden, width, height, rgb)) {
      const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
      png_write_rgb(actual, width, height, rgb.data());
      ADD_FAILURE() << "the cockpit differs from " << golden << "; see " << actual;
    }
  }

  std::vector<std::unique_ptr<Polyhedron>> models_;
};

// Each resolution sets the mode and points frame_buffer at frame_memory before anything is drawn.
// It then reloads its own weapon-icon library.
TEST_F(CockpitPictures, EveryChassisInBothResolutions) {
  for (int hi : {0, 1}) {
    svga_mode = hi;
    set_graphics_mode(hi);
    frame_buffer = frame_memory;
    // The previous resolution's sprites are freed first, so the slots from
    // COCKPIT_WEAPON_FIRST_SLOT up hold only this resolution's icons.
    free_bitmap_libraries();
    load_sprite_library(hi ? "cweap128.lib" : "cweap64.lib", COCKPIT_WEAPON_FIRST_SLOT);
    // Packed into rows as the display's loading does.
    for (int slot = COCKPIT_WEAPON_FIRST_SLOT; slot < NUM_SPRITE_SLOTS; ++slot)
      if (sprite_bitmaps[slot]) {
        if (hi) pack_sprite128(sprite_bitmaps[slot]);
        else pack_sprite64(sprite_bitmaps[slot]);
      }
    const int width = hi ? HIGH_WIDTH : LOW_WIDTH, height = hi ? HIGH_HEIGHT : LOW_HEIGHT;
    for (int chassis = 1; chassis <= 7; ++chassis) {
      SCOPED_TRACE(testing::Message() << "chassis " << chassis << (hi ? " at 640x480" : " at 320x200"));
      // The world lists are rebuilt for each chassis, so no bot from the previous chassis stays in
      // the scene.
      Free_World_Lists();
      Init_World_Lists();
      Player* p = add(new Player(100 + chassis), {200000, 200000, 0});
      p->heading = 300;
      p->on_screen = 1;
      p->Animate(0, 0, 0);  // the legs in their standing pose
      p->Place_Parts();
      // The target a little ahead and to the right, at rest.
      Player* target = add(new Player(101), {203000, 230000, 0});
      target->Place_Parts();
      p->target = target;
      p->target_colour = 196;
      // A shield two-thirds loaded, the weapons share high, a warm reactor.
      p->shield_generator.damage = p->shield_generator.damage_limit * 2 / 3;
      p->reactor.weapon_share = 90;
      p->reactor.shield_share = 40;
      p->reactor.drive_share = 70;
      p->reactor.temperature = p->reactor.shown_temperature = 3200;
      p->primary_mounts[0].ammo = 37;
      // Weapons, power and radar on the lighter chassis; the damage display on the heavier.
      p->mfd_mode[0] = chassis <= 4 ? MFD_WEAPONS : MFD_DAMAGE;
      // One part is set to three-quarters of its damage limit, so the damage display has a part to
      // show as hurt.
      p->parts[7].damage = p->parts[7].damage_limit * 3 / 4;
      p->radar_sweep = 12 * 1024;
      // Three blips with distinct offsets and kinds are placed around the radar centre.
      radar_blips[0] = {40, 60, 1};
      radar_blips[1] = {-70, 20, 0};
      radar_blips[2] = {20, -50, 3};
      radar_blip_count = 3;
      mission_minutes = 1;
      mission_seconds = 7;

      camera.position = p->parts[0].position;
      camera.basis = p->parts[0].orientation;
      const FixMatrix& b = camera.basis;
      // The view matrix is built from the basis axes as rows, so it is the transpose of the torso
      // orientation.
      camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x,
                                  b.axis2.y, b.axis2.z);
      std::vector<uint8_t> picture = datagen::make_cockpit_picture(chassis, width, height);
      cockpit_image = pack_cockpit(picture.data());

      draw_backdrop();
      Draw_Cockpit(p);
      // The packed cockpit is cleared before the next chassis packs its own picture.
      cockpit_image = PackedImage{};
      // For example, chassis 3 in the high mode is compared with cockpit640_chassis3.png.
      expect_golden("cockpit" + std::to_string(hi ? 640 : 320) + "_chassis" + std::to_string(chassis) + ".png", width,
                    height);
    }
  }
}

}  // namespace
}  // namespace playertest
