// Effect primitives: sprites and billboards from the part draw list, and the beams, bolts,
// lightning, thick lines, tracers and stars that shots and effects draw. Checked by what the
// frame shows, and once as a whole scene against a reviewed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "render/effects.h"
#include "tests/render/render_fixture.h"
#include "tools/bitmap_writer.h"

using namespace rendertest;
using drawtest::changed_pixels;
using drawtest::SENTINEL;

namespace {

class Effects : public RenderTest {};

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
  bool empty() const { return x0 > x1; }
};
Box drawn_box() {
  Box b;
  for (auto [x, y] : changed_pixels()) {
    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
  }
  return b;
}
std::set<int> drawn_values() {
  std::set<int> out;
  for (int i = 0; i < FRAME_BYTES; ++i)
    if (frame_memory[i] != SENTINEL) out.insert(frame_memory[i]);
  return out;
}
std::vector<uint8_t> frame_copy() { return std::vector<uint8_t>(frame_memory, frame_memory + FRAME_BYTES); }

// A billboard whose frame f is filled with 10 + f, padded as the loader pads it.
std::vector<uint8_t> frame_numbered_billboard() {
  std::vector<uint8_t> b(BILLBOARD_ALLOC_BYTES, 0);
  for (int f = 0; f < BILLBOARD_FRAMES; ++f)
    std::fill(b.begin() + f * BILLBOARD_FRAME_BYTES, b.begin() + (f + 1) * BILLBOARD_FRAME_BYTES, uint8_t(10 + f));
  return b;
}

}  // namespace

TEST_F(Effects, SpritesStartAtDepth1500AndCoverTheirProjectedSquare) {
  const std::vector<uint8_t> bitmap(SPRITE64_BYTES, 50);
  draw_sprite_64(bitmap.data(), {0, 1499, 0}, 150);
  EXPECT_TRUE(changed_pixels().empty());

  // Half-size 150 at depth 1500: a = 102, so columns 136..182 and rows 66..105.
  draw_sprite_64(bitmap.data(), {0, 1500, 0}, 150);
  const Box b = drawn_box();
  EXPECT_EQ(b.x0, 136);
  EXPECT_EQ(b.x1, 182);
  EXPECT_EQ(b.y0, 66);
  EXPECT_EQ(b.y1, 105);
  EXPECT_EQ(drawn_values(), std::set<int>{50});
  EXPECT_EQ(int(changed_pixels().size()), (182 - 136 + 1) * (105 - 66 + 1));
}

TEST_F(Effects, ShadedSpritesGoThroughTheLightLevelsTable) {
  // The fixture's table t maps texel p to p + t + 1.
  std::vector<uint8_t> small(SPRITE64_BYTES, 50), large(SPRITE128_BYTES, 0);
  for (int v = 0; v < 128; ++v)
    for (int u = 0; u < 128; ++u) large[size_t(v) * 128 + u] = uint8_t(1 + u / 8);  // 16 bands
  light_level = 5;
  const struct {
    std::function<void()> draw;
    std::set<int> values;
  } cases[] = {
      {[&] { draw_sprite_64_shaded(small.data(), {0, 3000, 0}, 1000); }, {56}},
      {[&] { draw_sprite_64(small.data(), {0, 3000, 0}, 1000); }, {50}},
      {[&] { draw_sprite_128(large.data(), {0, 3000, 0}, 1000); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {[&] { draw_sprite_128_shaded(large.data(), {0, 3000, 0}, 1000); },
       {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {[&] { draw_sprite_64(nullptr, {0, 3000, 0}, 1000); }, {}},  // empty slot
  };
  for (const auto& c : cases) {
    clear();
    c.draw();
    EXPECT_EQ(drawn_values(), c.values);
  }
}

TEST_F(Effects, BillboardFrameFollowsTheAxisAndTheQuadTurnsWithIt) {
  const std::vector<uint8_t> bb = frame_numbered_billboard();
  const FixVector p = {0, 8192, 0};
  struct Case {
    FixVector axis;
    int frame;
  } cases[] = {
      {{0, 1024, 0}, 0},     // pointing away: seen from behind
      {{0, -1024, 0}, 16},   // pointing at the camera
      {{1024, 0, 0}, 8},     // side-on
      {{-1024, 0, 0}, 8},    // side-on, pointing left
      {{724, 724, 0}, 6},    // half-way away: the frames crowd toward the side view
      {{724, -724, 0}, 10},  // half-way toward
  };
  for (const Case& c : cases) {
    clear();
    FixMatrix M = mat_identity;
    M.axis1 = c.axis;
    draw_billboard(bb.data(), p, M, 1024);
    // draw_billboard lights at 32: frame f shows 10 + f + 33.
    EXPECT_EQ(drawn_values(), std::set<int>{10 + c.frame + 33}) << c.axis.x << "," << c.axis.y;
    // Along the axis or side-on the quad stays unrotated: corners at s = +-128, t = +-64 of
    // 8192 give columns 130..190 and rows 73..98.
    if (c.axis.x == 0 || c.axis.y == 0) {
      const Box b = drawn_box();
      EXPECT_GE(b.x0, 129);
      EXPECT_LE(b.x1, 190);
      EXPECT_GE(b.y0, 72);
      EXPECT_LE(b.y1, 98);
      EXPECT_GT(int(changed_pixels().size()), 55 * 22);
    }
  }
  // Nearer than 512, or an empty slot: nothing.
  clear();
  draw_billboard(bb.data(), {0, 511, 0}, mat_identity, 64);
  draw_billboard(nullptr, p, mat_identity, 1024);
  EXPECT_TRUE(changed_pixels().empty());
}

TEST_F(Effects, BillboardPointingLeftKeepsItsTopUp) {
  // Frame 8 in quadrants: top-left 60, top-right 61, bottom-left 62, bottom-right 63.
  std::vector<uint8_t> bb(BILLBOARD_ALLOC_BYTES, 0);
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 64; ++col)
      bb[size_t(8 * BILLBOARD_FRAME_BYTES + row * 64 + col)] = uint8_t(60 + (col >= 32) + 2 * (row >= 16));
  struct Case {
    int32_t axis_x;
    int top_left, top_right, bottom_left, bottom_right;
  } cases[] = {{1024, 60, 61, 62, 63}, {-1024, 61, 60, 63, 62}};
  for (const Case& c : cases) {
    clear();
    FixMatrix M = mat_identity;
    M.axis1 = {c.axis_x, 0, 0};
    draw_billboard(bb.data(), {0, 8192, 0}, M, 1024);
    EXPECT_EQ(drawtest::at(140, 78), c.top_left + 33) << c.axis_x;
    EXPECT_EQ(drawtest::at(180, 78), c.top_right + 33) << c.axis_x;
    EXPECT_EQ(drawtest::at(140, 93), c.bottom_left + 33) << c.axis_x;
    EXPECT_EQ(drawtest::at(180, 93), c.bottom_right + 33) << c.axis_x;
  }
}

TEST_F(Effects, LitBillboardTakesItsLightFromTheLightDirection) {
  const std::vector<uint8_t> bb = frame_numbered_billboard();
  FixMatrix M = mat_identity;
  M.axis1 = {1024, 0, 0};  // frame 8: texel 18
  struct Case {
    FixVector light;
    int table;
  } cases[] = {{{0, 0, 1024}, 18}, {{0, -1024, 0}, 30}, {{0, 1024, 0}, 6}};
  for (const Case& c : cases) {
    clear();
    light_direction = c.light;
    draw_billboard_lit(bb.data(), {0, 8192, 0}, M, 1024);
    EXPECT_EQ(drawn_values(), std::set<int>{18 + c.table + 1}) << c.table;
  }
}

TEST_F(Effects, BeamCutAtTheNearPlaneDrawsLikeItsVisiblePart) {
  // Both ends nearer than 256: nothing.
  draw_beam({-100, 255, 0}, {100, -3000, 10}, 40, 104, 119);
  draw_tracer({-100, 200, 0}, {100, 100, 10}, 200);
  draw_bolt_segment({-100, 200, 0}, {100, 100, 10}, 40, 200);
  EXPECT_TRUE(changed_pixels().empty());

  // One end behind the camera: its x moves by fix_div(fix_mul(1000, 1256), 4000) = 313 toward
  // the other end and its depth becomes 256.
  const FixVector behind = {-500, -1000, 0}, cut = {-500 + 313, 256, 0}, far = {500, 3000, 0};
  const std::function<void(FixVector, FixVector)> shapes[] = {
      [](FixVector a, FixVector b) { draw_beam(a, b, 30, 104, 119); },
      [](FixVector a, FixVector b) { draw_tracer(a, b, 200); },
      [](FixVector a, FixVector b) { draw_bolt_segment(a, b, 30, 200); },
      [](FixVector a, FixVector b) { draw_thick_line(a, b, 30, 200); },
  };
  for (const auto& shape : shapes) {
    clear();
    shape(behind, far);
    const auto whole = frame_copy();
    EXPECT_FALSE(changed_pixels().empty());
    clear();
    shape(cut, far);
    EXPECT_EQ(frame_copy(), whole);
  }
}

TEST_F(Effects, BeamHalfWidthsNeverExceedFiftyPixels) {
  // A horizontal beam close up: 200 * 2000 / 300 would be 1333 pixels.
  draw_beam({-200, 300, 0}, {200, 300, 0}, 2000, 104, 119);
  const Box wide = drawn_box();
  EXPECT_GE(wide.y0, 85 - 51);
  EXPECT_LE(wide.y1, 85 + 51);
  EXPECT_LE(wide.y1 - wide.y0, 102);
  EXPECT_GE(wide.y1 - wide.y0, 98);
  // Edge colour at the rim, core colour along the middle.
  EXPECT_EQ(drawtest::at(160, 85), 119);
  // A thin far beam keeps its own width: 200 * 60 / 3000 = 4 pixels each side.
  clear();
  draw_beam({-1000, 3000, 0}, {1000, 3000, 0}, 60, 104, 119);
  const Box thin = drawn_box();
  EXPECT_GE(thin.y0, 85 - 5);
  EXPECT_LE(thin.y1, 85 + 5);
}

TEST_F(Effects, ThickLineOfTwiceTheWidthCoversTheGlowingBolt) {
  const FixVector a = {-700, 2000, -300}, b = {900, 2600, 500};
  draw_thick_line(a, b, 120, 200);
  std::vector<std::pair<int, int>> thick = changed_pixels();
  EXPECT_EQ(drawn_values(), std::set<int>{200});

  clear();
  draw_bolt_segment(a, b, 60, 200);
  // The same outline; the gouraud filler may place an edge a pixel from where the flat one
  // does.
  const Box thick_box = [&] {
    Box b;
    for (auto [x, y] : thick) b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    return b;
  }();
  const Box glow_box = drawn_box();
  EXPECT_LE(std::abs(glow_box.x0 - thick_box.x0), 1);
  EXPECT_LE(std::abs(glow_box.x1 - thick_box.x1), 1);
  EXPECT_LE(std::abs(glow_box.y0 - thick_box.y0), 1);
  EXPECT_LE(std::abs(glow_box.y1 - thick_box.y1), 1);
  EXPECT_NEAR(double(changed_pixels().size()), double(thick.size()), thick.size() * 0.1);
  // Under the glow each pixel is remapped through tables 32..96 (the fixture's table t adds
  // t + 1); the centre line is in the bolt's colour.
  for (int v : drawn_values()) {
    const int added = (v - SENTINEL + 256) % 256;
    EXPECT_TRUE(v == 200 || (added >= 33 && added <= 97)) << v;
  }

  // With detail off the bolt is the thick line of its width.
  detail_enabled = 0;
  clear();
  draw_bolt_segment(a, b, 120, 200);
  EXPECT_EQ(changed_pixels(), thick);
  EXPECT_EQ(drawn_values(), std::set<int>{200});
}

TEST_F(Effects, LightningWithoutDetailIsFlatAndStaysWithinItsJitter) {
  const FixVector a = {-2000, 8000, 3000}, b = {2000, 8000, -3000};
  for (int detail : {1, 0}) {
    detail_enabled = detail;
    clear();
    rtl_srand(7);
    draw_lightning(a, b, 100);
    const std::set<int> values = drawn_values();
    ASSERT_FALSE(values.empty());
    if (detail == 0) {
      EXPECT_EQ(values, std::set<int>{255});
    } else {
      EXPECT_GT(values.size(), 3u);  // glow levels and the white line
    }
    // Jitter 100 moves a point by at most 100 / 1024 of a quarter of the bolt's length per
    // component and level; the bolt stays near the line between its ends.
    const Box box = drawn_box();
    EXPECT_GE(box.x0, 160 - 70);
    EXPECT_LE(box.x1, 160 + 70);
  }
  // The same seed draws the same bolt.
  rtl_srand(7);
  clear();
  draw_lightning(a, b, 100);
  const auto first = frame_copy();
  rtl_srand(7);
  clear();
  draw_lightning(a, b, 100);
  EXPECT_EQ(frame_copy(), first);
}

TEST_F(Effects, JitterOffsetsTakeOnlyTheValuesTheMaskAllows) {
  // Range 100: 2 * 100 = 200 = 0b11001000, so (rand & 200) - 100 is one of 16 values.
  std::set<int32_t> allowed;
  for (int m = 0; m < 256; ++m)
    if ((m & 200) == m) allowed.insert(m - 100);
  rtl_srand(1);
  for (int i = 0; i < 200; ++i) {
    const FixVector j = jitter_point({0, 0, 0}, 1024, 100);
    EXPECT_TRUE(allowed.count(j.x) && allowed.count(j.y) && allowed.count(j.z)) << j.x << " " << j.y << " " << j.z;
  }
}

TEST_F(Effects, TracerBrightensItsLastQuarter) {
  // Row 85 from column 64 to 256; the last quarter from 208 in shade 35 (colour + 36 here).
  draw_tracer({-400, 1000, 0}, {400, 1000, 0}, 100);
  for (int x = 64; x < 256; ++x) EXPECT_EQ(drawtest::at(x, 85), x < 208 ? 100 : 136) << x;
  EXPECT_EQ(drawtest::at(63, 85), SENTINEL);
  EXPECT_EQ(drawtest::at(256, 85), SENTINEL);
}

TEST_F(Effects, StarsReachFourTimesTheirSizeAroundTheirPoint) {
  // size 128 at depth 4096: s = 7, spikes 28 long.
  draw_star_flare({0, 4096, 0}, 128);
  Box b = drawn_box();
  EXPECT_NEAR(b.x0, 160 - 28, 1);
  EXPECT_NEAR(b.x1, 160 + 28, 1);
  EXPECT_NEAR(b.y0, 85 - 28, 1);
  EXPECT_NEAR(b.y1, 85 + 28, 1);
  for (int v : drawn_values()) EXPECT_TRUE(v >= 198 && v <= 203) << v;
  // Bright at the centre, dark at the tips.
  EXPECT_GE(drawtest::at(160, 85), 201);
  EXPECT_LE(drawtest::at(160, 85 - 26), 199);

  // The glow remaps what lies under it (levels 32..63 here: +33..+64, twice where two
  // triangles share an edge).
  clear();
  draw_star_glow({0, 4096, 0}, 128);
  for (int v : drawn_values()) {
    const int added = (v - SENTINEL + 256) % 256;
    EXPECT_TRUE(added >= 33 && added <= 128) << v;
  }
  b = drawn_box();
  EXPECT_NEAR(b.x0, 160 - 28, 1);

  clear();
  draw_star_flare({0, 255, 0}, 128);
  draw_star_glow({0, 255, 0}, 128);
  EXPECT_TRUE(changed_pixels().empty());
}

TEST_F(Effects, NothingIsDrawnOutsideTheClipWindow) {
  std::vector<uint8_t> sprite64(SPRITE64_BYTES, 40), sprite128(SPRITE128_BYTES, 41);
  const std::vector<uint8_t> bb = frame_numbered_billboard();
  FixMatrix turned = mat_from_angles(300, 200, 0);
  const std::function<void()> draws[] = {
      [&] { draw_sprite_64(sprite64.data(), {300, 1600, 200}, 3000); },
      [&] { draw_sprite_64_shaded(sprite64.data(), {-900, 2000, -400}, 1500); },
      [&] { draw_sprite_128(sprite128.data(), {0, 1500, 900}, 2500); },
      [&] { draw_sprite_128_shaded(sprite128.data(), {2000, 4000, 0}, 2500); },
      [&] { draw_billboard(bb.data(), {0, 600, 0}, turned, 2000); },
      [&] { draw_billboard_lit(bb.data(), {700, 900, -300}, mat_identity, 3000); },
      [&] { draw_beam({-5000, 500, -900}, {5000, 9000, 4000}, 500, 104, 119); },
      [&] { draw_bolt_segment({-5000, -500, 900}, {5000, 3000, -2000}, 400, 255); },
      [&] { draw_thick_line({-3000, 300, 0}, {4000, 300, 300}, 900, 70); },
      [&] { draw_tracer({-9000, 2000, 3000}, {9000, 2000, -3000}, 90); },
      [&] { draw_lightning({-6000, 3000, 3000}, {6000, 3000, -3000}, 400); },
      [&] { draw_star_flare({400, 1000, 300}, 400); },
      [&] { draw_star_glow({-400, 1000, -300}, 400); },
  };
  for (int mode : {0, 1}) {
    svga_mode = mode;
    clip_window = {60, 259, 40, 159};
    // In 640x480 the window covers the scaled rows and columns of its 320x200 bounds.
    const int x0 = mode ? scale_x(60) : 60, x1 = mode ? scale_x(260) - 1 : 259;
    const int y0 = mode ? scale_y(40) : 40, y1 = mode ? scale_y(160) - 1 : 159;
    int index = 0;
    for (const auto& draw : draws) {
      clear();
      rtl_srand(3);
      draw();
      const auto pixels = changed_pixels();
      EXPECT_FALSE(pixels.empty()) << "draw " << index << " mode " << mode;
      for (auto [x, y] : pixels) {
        ASSERT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1)
            << "draw " << index << " mode " << mode << " pixel " << x << "," << y;
      }
      ++index;
    }
  }
}

// The picture goes to <build>/render/effects.png; the reviewed one is kept in
// tests/render/golden/. The test checks that each primitive shows within the window.
TEST_F(Effects, SceneFromAScriptedCamera) {
  use_general_palette();
  // A camera over the map at (20000, 10000, 3000), turned and looking slightly down.
  camera.position = {20000, 10000, 3000};
  camera.basis = mat_from_angles(300, -60, 0);
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y,
                              b.axis2.z);
  auto world = [&](int32_t right, int32_t depth, int32_t height) {
    return vec_add(camera.position, mat_mul_vec(camera.basis, {right, depth, height}));
  };
  auto in_camera = [&](FixVector w) { return mat_mul_vec(camera.view, vec_sub(w, camera.position)); };

  // Sky above the middle row, ground below; the window leaves a border.
  for (int y = 0; y < 200; ++y)
    std::fill(frame_memory + y * 320, frame_memory + (y + 1) * 320, uint8_t(y < 100 ? 66 + y / 20 : 20 + (y - 100) / 8));
  clip_window = {4, 315, 4, 194};
  light_level = 32;

  const auto sprites = datagen::explosion_sprites(64);
  const auto billboards = datagen::weapon_billboards();
  std::vector<uint8_t> cannon(BILLBOARD_ALLOC_BYTES, 0), tree(BILLBOARD_ALLOC_BYTES, 0);
  std::copy(billboards[0].begin(), billboards[0].end(), cannon.begin());
  std::copy(billboards[8].begin(), billboards[8].end(), tree.begin());
  FixMatrix upright = mat_identity;
  upright.axis1 = {0, 0, 1024};
  rtl_srand(11);

  const std::function<void()> draws[] = {
      [&] { draw_sprite_64(sprites[11].texels.data(), in_camera(world(-2600, 9000, 300)), 1400); },
      [&] { draw_sprite_64_shaded(sprites[27].texels.data(), in_camera(world(-900, 12000, -600)), 1500); },
      [&] { draw_billboard_lit(tree.data(), in_camera(world(2600, 9000, 0)), mat_mul(camera.view, upright), 1000); },
      [&] {
        draw_billboard(cannon.data(), in_camera(world(1200, 5000, -700)),
                       mat_mul(camera.view, mat_from_angles(700, 0, 0)), 500);
      },
      [&] { draw_beam(world(-3000, 3000, -900), world(-500, 16000, 300), 60, 104, 118); },
      [&] { draw_bolt_segment(world(2500, 4000, -1200), world(1000, 14000, 800), 160, 255); },
      [&] { draw_lightning(world(3500, 15000, 4000), world(3000, 15000, -1000), 100); },
      [&] { draw_thick_line(world(-4000, 6000, -1500), world(-1500, 6000, -1400), 80, 176); },
      [&] { draw_tracer(world(-200, 2000, -600), world(600, 9000, 200), 253); },
      [&] { draw_star_flare(world(0, 7000, 1200), 100); },
      [&] { draw_star_glow(world(1800, 6000, 1500), 150); },
  };
  const std::vector<uint8_t> backdrop = frame_copy();
  int index = 0;
  for (const auto& draw : draws) {
    const std::vector<uint8_t> before = frame_copy();
    draw();
    int changed = 0;
    for (int i = 0; i < 64000; ++i) changed += frame_memory[i] != before[size_t(i)];
    EXPECT_GT(changed, 20) << "draw " << index;
    ++index;
  }
  for (int i = 0; i < 64000; ++i) {
    const int x = i % 320, y = i / 320;
    if (x < 4 || x > 315 || y < 4 || y > 194) {
      ASSERT_EQ(frame_memory[i], backdrop[size_t(i)]) << x << "," << y;
    }
  }
  const std::filesystem::path out_dir = std::filesystem::path(VD_TEST_BINARY_DIR) / "render";
  std::filesystem::create_directories(out_dir);
  ASSERT_TRUE(write_png((out_dir / "effects.png").string()));
}
