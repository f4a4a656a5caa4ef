// Drawing polyhedra: back faces, the clip window, the two projection paths and the near
// plane, vertex lighting, and the drawing of each face type.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "tests/render/render_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

using namespace rendertest;
using drawtest::changed_pixels;
using drawtest::SENTINEL;

namespace {

// A triangle upright in the model's x-z plane, facing a camera that looks along +y, in colour 100.
std::unique_ptr<Polyhedron> facing_triangle() {
  PolyModel tri;
  tri.vertices = {{-1000, 0, -1000}, {0, 0, 1000}, {1000, 0, -1000}};
  tri.faces = {datagen::poly_face({0, 1, 2}, 100)};
  return make_poly(tri);
}

class PolyDraw : public RenderTest {
 protected:
  // The main light's level and direction, whether the second light (the sun) shines, and its
  // level and direction.
  static void set_lights(int32_t level, FixVector light, int32_t second, int32_t sun, FixVector sun_dir) {
    light_level = level;
    light_direction = light;
    second_light = second;
    sun_level = sun;
    sun_direction = sun_dir;
  }
};

// The model passes in one form, checked against the plain one; skipped where the processor or
// the row path lacks the form.
class PolyForms : public PolyDraw, public ::testing::WithParamInterface<PolyPasses> {
 protected:
  void SetUp() override {
    PolyDraw::SetUp();
    if (!poly_use_passes(GetParam())) GTEST_SKIP() << "the processor or the row path lacks these forms";
  }
  void TearDown() override {
    poly_set_wide(true);
    PolyDraw::TearDown();
  }
  // Draws poly at p with axes M by the plain passes, then from a cleared frame by the form under
  // test, whose frame is left; each draw lights the model afresh. Gives the plain passes' frame
  // and leaves their intensities in plain_lit.
  std::vector<uint8_t> plain_then_form(Polyhedron* poly, FixVector p, const FixMatrix& M) {
    clear();
    poly_use_passes(PolyPasses::Plain);
    poly->lit_by.made = false;
    draw_polyhedron(poly, p, M);
    std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
    plain_lit.assign(poly->intensities, poly->intensities + poly->vertex_count);
    clear();
    poly_use_passes(GetParam());
    poly->lit_by.made = false;
    draw_polyhedron(poly, p, M);
    return plain;
  }
  // Whether the form's draw left the plain draw's frame and intensities.
  bool alike(const std::vector<uint8_t>& plain, const Polyhedron* poly) const {
    return std::equal(plain.begin(), plain.end(), frame_memory) &&
           std::equal(plain_lit.begin(), plain_lit.end(), poly->intensities);
  }
  std::vector<int32_t> plain_lit;
};
// The same, the plain form too, for tests that also check the drawing itself.
class PolyFormsAndPlain : public PolyForms {};

std::string form_name(const ::testing::TestParamInfo<PolyPasses>& info) {
  switch (info.param) {
    case PolyPasses::Plain: return "Plain";
    case PolyPasses::Avx2: return "Avx2";
    case PolyPasses::Avx512: return "Avx512";
  }
  return "";
}

// The distinct pixel values drawn.
std::set<int> drawn_values() {
  std::set<int> out;
  for (int i = 0; i < FRAME_BYTES; ++i)
    if (frame_memory[i] != SENTINEL) out.insert(frame_memory[i]);
  return out;
}

// Camera-space position of a model point: M v + p.
void to_camera(const FixMatrix& M, FixVector p, const double v[3], double out[3]) {
  const FixVector* axes[3] = {&M.axis0, &M.axis1, &M.axis2};
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
  for (int a = 0; a < 3; ++a) {
    out[0] += axes[a]->x * v[a] / 1024.0;
    out[1] += axes[a]->y * v[a] / 1024.0;
    out[2] += axes[a]->z * v[a] / 1024.0;
  }
}

// A floor quad at height z below the camera's eye from depth y0 to y1, x within +-hx, facing up.
PolyModel floor_quad(int32_t hx, int32_t y0, int32_t y1, int32_t z, int32_t colour) {
  PolyModel m;
  m.vertices = {{-hx, y0, z}, {hx, y0, z}, {hx, y1, z}, {-hx, y1, z}};
  m.faces = {datagen::poly_face({0, 3, 2, 1}, colour)};  // clockwise seen from above
  datagen::set_vertex_normals(m);
  return m;
}

// A cone of `vertices` corners: an apex over a ring of the others, the ring closed by a fan of
// triangles, its faces turned outwards.
PolyModel cone(int vertices) {
  PolyModel m;
  const int ring = vertices - 1;
  m.vertices.push_back({0, 0, 1500});
  for (int k = 0; k < ring; ++k) {
    const double a = 2 * 3.14159265358979 * k / ring;
    m.vertices.push_back({int32_t(1200 * std::cos(a)), int32_t(1200 * std::sin(a)), -700});
  }
  for (int k = 0; k < ring; ++k) m.faces.push_back(datagen::poly_face({0, 1 + k, 1 + (k + 1) % ring}, 20 + k));
  for (int k = 1; k + 1 < ring; ++k) m.faces.push_back(datagen::poly_face({1, 1 + k, 2 + k}, 40 + k));
  face_outwards(m);
  datagen::set_vertex_normals(m);
  return m;
}

// How squarely face f of m drawn at p with axes M faces the eye: the cosine between its outward
// normal and the line from its centre to the eye (1 facing it, -1 facing away).
double toward_eye(const PolyModel& m, const datagen::PolyFace& face, const FixMatrix& M, FixVector p) {
  double n[3], c[3] = {0, 0, 0}, nc[3], cc[3];
  outward(m, face, n);
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (double& x : n) x /= len;
  const double corners = double(face.corners.size());
  for (const auto& corner : face.corners) {
    const auto& v = m.vertices[size_t(corner.vertex)];
    c[0] += v.x / corners, c[1] += v.y / corners, c[2] += v.z / corners;
  }
  const double n_tip[3] = {c[0] + n[0] * 1024, c[1] + n[1] * 1024, c[2] + n[2] * 1024};
  to_camera(M, p, c, cc);
  to_camera(M, p, n_tip, nc);
  return -((nc[0] - cc[0]) * cc[0] + (nc[1] - cc[1]) * cc[1] + (nc[2] - cc[2]) * cc[2]) /
         (1024 * std::sqrt(cc[0] * cc[0] + cc[1] * cc[1] + cc[2] * cc[2]));
}

}  // namespace

TEST_F(PolyDraw, BackFacesAreNeverDrawn) {
  // Face f is drawn in colour 20 f + 10, shown as 20 f + 11 through shade table 0.
  PolyModel m = box(1500, 2500, 1000, {10, 30, 50, 70, 90, 110});
  auto poly = make_poly(m);
  int checked_front = 0;
  for (int32_t depth : {4000, 30000})
    for (int32_t yaw = 0; yaw < 4096; yaw += 4096 / 16)
      for (int32_t pitch = -1024; pitch <= 1024; pitch += 256) {
        clear();
        const FixMatrix M = mat_from_angles(yaw, pitch, 300);
        const FixVector p = {depth / 5, depth, -depth / 8};
        draw_polyhedron(poly.get(), p, M);
        const std::set<int> seen = drawn_values();
        for (size_t f = 0; f < m.faces.size(); ++f) {
          const double facing = toward_eye(m, m.faces[f], M, p);
          const int shown = int(20 * f + 11);
          if (facing < -0.02) {
            EXPECT_FALSE(seen.count(shown)) << "back face " << f << " yaw " << yaw << " pitch " << pitch;
          }
          if (facing > 0.3) {
            EXPECT_TRUE(seen.count(shown)) << "front face " << f << " yaw " << yaw << " pitch " << pitch;
            ++checked_front;
          }
        }
      }
  EXPECT_GT(checked_front, 200);
}

TEST_P(PolyFormsAndPlain, FrontFacesOfModelsOfManyFacesAndVertices) {
  // Boxes apart in the screen's plane and a square over them on the last four vertices: twelve
  // make 100 vertices and 73 faces (ten 84 and 61), so the faces run to five (four) groups of 16
  // and their corners over every range of 16 vertices; three make 28 vertices (four 36), just
  // past the 24 and 32 that fill whole registers of 8 points. Faces 5, 20 and 41, where there are
  // so many, keep only two corners and are never drawn. Face f is drawn in colour 3 f + 10.
  struct Case {
    int boxes, least_checked;
  };
  for (const Case c : {Case{12, 1200}, Case{10, 1200}, Case{4, 400}, Case{3, 300}}) {
    const int boxes = c.boxes;
    PolyModel m;
    for (int b = 0; b < boxes; ++b) {
      PolyModel one = box(400, 400, 400, {0});
      const int32_t x = (b % 4) * 2000 - 3000, z = (b / 4) * 2000 - 2000;
      for (auto& face : one.faces) {
        for (auto& corner : face.corners) corner.vertex += int32_t(m.vertices.size());
        m.faces.push_back(face);
      }
      for (auto v : one.vertices) m.vertices.push_back({v.x + x, v.y, v.z + z});
    }
    m.vertices.insert(m.vertices.end(), {{-400, -400, 3200}, {400, -400, 3200}, {400, -400, 4000}, {-400, -400, 4000}});
    const int32_t last = 8 * boxes;
    m.faces.push_back(datagen::poly_face({last, last + 1, last + 2, last + 3}, 0));
    double n[3];
    outward(m, m.faces.back(), n);
    if (n[1] > 0) std::reverse(m.faces.back().corners.begin(), m.faces.back().corners.end());
    const std::set<size_t> two_corners = {5, 20, 41};
    for (size_t f : two_corners)
      if (f < m.faces.size()) m.faces[f].corners.resize(2);
    for (size_t f = 0; f < m.faces.size(); ++f) m.faces[f].colour = int32_t(3 * f + 10);
    datagen::set_vertex_normals(m);
    auto poly = make_poly(m);
    ASSERT_NE(poly->face_groups, nullptr);

    int checked_front = 0;
    for (int32_t depth : {9000, 17000})
      for (int32_t yaw = -256; yaw <= 256; yaw += 64)
        for (int32_t pitch = -256; pitch <= 256; pitch += 128) {
          const FixMatrix M = mat_from_angles(yaw, pitch, 300);
          const FixVector p = {depth / 20, depth, -depth / 40};
          // The face by face test draws the same frame.
          const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
          ASSERT_TRUE(alike(plain, poly.get())) << boxes << " " << depth << " " << yaw;
          const std::set<int> seen = drawn_values();
          for (size_t f = 0; f < m.faces.size(); ++f) {
            const int shown = drawtest::shaded(0, int(3 * f + 10));
            if (two_corners.count(f)) {
              EXPECT_FALSE(seen.count(shown)) << "two corners " << f;
              continue;
            }
            const double facing = toward_eye(m, m.faces[f], M, p);
            if (facing < -0.02) {
              EXPECT_FALSE(seen.count(shown)) << "back face " << f << " " << yaw << " " << pitch;
            }
            if (facing > 0.3) {
              EXPECT_TRUE(seen.count(shown)) << "front face " << f << " " << yaw << " " << pitch;
              ++checked_front;
            }
          }
        }
    EXPECT_GT(checked_front, c.least_checked) << boxes;
  }

  // A face whose corner lies beyond the model's vertices leaves the model without groups.
  PolyModel stray = box(400, 400, 400, {0});
  stray.faces[3].corners[1].vertex = 8;
  stray.vertices.push_back({0, 0, 0});
  auto unindexed = make_poly(stray);
  EXPECT_NE(unindexed->face_groups, nullptr);
  unindexed->vertex_count = 8;
  index_faces(*unindexed);
  EXPECT_EQ(unindexed->face_groups, nullptr);
}

TEST_F(PolyDraw, NothingLandsOutsideTheClipWindow) {
  auto cube = make_poly(box(2000, 2000, 2000, {40, 41, 42, 43, 44, 45}));
  auto textured = make_poly(box(3000, 1000, 2000, {5}, FACE_TEXTURED_MASKED, 0));
  auto floor = make_poly(floor_quad(20000, -5000, 30000, -1500, 60));
  static TexturePage page;
  for (int i = 0; i < TEXTURE_PAGE_BYTES; ++i) page[i] = uint8_t(i % 7);
  texture_pages[0] = &page;
  texture_page_count = std::max(texture_page_count, 1);
  clip_window = {37, 250, 21, 160};
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clear();
    int pictures = 0;
    for (int32_t x = -40000; x <= 40000; x += 8000)
      for (int32_t depth : {500, 3000, 16383, 16384, 40000})
        for (int32_t z : {-9000, 0, 7000}) {
          const FixMatrix M = mat_from_angles(x / 7, z / 5, 200);
          draw_polyhedron(cube.get(), {x, depth, z}, M);
          draw_polyhedron(textured.get(), {z, depth, x / 4}, M);
          ++pictures;
        }
    draw_polyhedron(floor.get(), {0, 0, 0}, mat_identity);
    // Models far off to the side or above, where projected values leave the 32-bit range.
    for (int32_t far : {1 << 21, 1 << 26, INT32_MAX / 2, -(1 << 30)})
      for (int32_t depth : {300, 3000, 20000, 60000}) {
        draw_polyhedron(cube.get(), {far, depth, 0}, mat_from_angles(300, 200, 100));
        draw_polyhedron(cube.get(), {0, depth, far}, mat_from_angles(300, 200, 100));
        draw_polyhedron_wire(cube.get(), {far, std::max(depth, 2048), far}, mat_identity, 9);
      }
    ASSERT_GT(pictures, 0);
    const int x0 = mode ? 2 * 37 : 37, x1 = mode ? 2 * 251 : 251;
    const int y0 = mode ? scale_y(21) : 21, y1 = mode ? scale_y(161) : 161;
    const auto pixels = changed_pixels();
    EXPECT_GT(pixels.size(), 1000u);
    for (auto [x, y] : pixels) {
      ASSERT_GE(x, x0) << mode;
      ASSERT_LT(x, x1) << mode;
      ASSERT_GE(y, y0) << mode;
      ASSERT_LT(y, y1) << mode;
    }
  }
}

TEST_F(PolyDraw, AFaceWithEveryCornerOutsideTheWindowStillCoversIt) {
  // Screen corners near (20, 20), (300, 40) and (150, 190) around the window x 100..200,
  // y 60..120: every corner lies outside it, but on different sides, so the face covers it. A
  // face with every corner left of it draws nothing.
  struct Case {
    const char* what;
    int32_t ax, az, bx, bz, cx, cz;  // at depth 20000
    bool covers;
  } cases[] = {
      {"corners on different sides", -11667, 6500, 11667, 4500, -833, -10500, true},
      {"every corner left of the window", -11667, 6500, -6000, 4500, -9000, -10500, false},
  };
  clip_window = {100, 200, 60, 120};
  for (const Case& c : cases)
    for (int32_t mode : {0, 1})
      for (bool near_path : {false, true}) {
        svga_mode = mode;
        // The model placed at depth 20000 goes by the tables; with its points at that depth and
        // itself at the eye, by division.
        const int32_t y = near_path ? 20000 : 0;
        PolyModel tri;
        tri.vertices = {{c.ax, y, c.az}, {c.bx, y, c.bz}, {c.cx, y, c.cz}};
        tri.faces = {datagen::poly_face({0, 1, 2}, 100)};
        auto poly = make_poly(tri);
        clear();
        draw_polyhedron(poly.get(), {0, 20000 - y, 0}, mat_identity);
        const int x0 = mode ? scale_x(101) : 101, x1 = mode ? scale_x(200) : 200;
        const int y0 = mode ? scale_y(61) : 61, y1 = mode ? scale_y(120) : 120;
        int inside = 0;
        for (int py = y0; py < y1; ++py)
          for (int px = x0; px < x1; ++px) inside += drawtest::at(px, py) != SENTINEL;
        EXPECT_EQ(inside, c.covers ? (x1 - x0) * (y1 - y0) : 0) << c.what << " " << mode << " " << near_path;
        if (!c.covers) {
          EXPECT_TRUE(changed_pixels().empty()) << c.what << " " << mode << " " << near_path;
        }
      }
}

TEST_P(PolyForms, FarModelsDrawAlikeAtEveryDepthOfTheTables) {
  // Twelve slim boxes (96 vertices) across the window, scaled with the depth so that they keep
  // their place on the screen: a far vertex's screen point moves with its reciprocals, so a
  // reciprocal worked out wrong at any depth moves some corner across a pixel's edge. Each box
  // reaches 64 units in depth, four entries of the tables; the model's origin steps through
  // every entry.
  PolyModel m;
  for (int b = 0; b < 12; ++b) {
    PolyModel one = box(13, 32, 100 + 10 * b, {30 + 5 * b});
    for (auto& face : one.faces) {
      for (auto& corner : face.corners) corner.vertex += int32_t(m.vertices.size());
      m.faces.push_back(face);
    }
    for (auto v : one.vertices) m.vertices.push_back({v.x + 100 * b - 550, v.y, v.z + 7 * b});
  }
  datagen::set_vertex_normals(m);
  auto poly = make_poly(m);
  // The tables cover depths below 8192 * 16; the boxes reach 32 units either side of the origin.
  constexpr int32_t first = NEAR_MODEL_DEPTH + 40, last = 8192 * 16 - 1 - 40;
  POLY_CLIPPING_PLANE = 128;
  int drawn = 0;
  for (int32_t depth = first; depth <= last; depth += 16) {
    // A model unit spans a thousandth of the depth: the boxes' ends lie some 135 columns either
    // side of the centre at every depth.
    const int32_t scale = int32_t(int64_t(depth) * 1024 / 1000);
    const FixMatrix M = mat_from_rows(scale, 0, 0, 0, 1024, 0, 0, 0, scale);
    const FixVector p = {depth / 97, depth, -depth / 131};
    const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
    ASSERT_TRUE(alike(plain, poly.get())) << depth;
    drawn += std::any_of(plain.begin(), plain.end(), [](uint8_t c) { return c != SENTINEL; });
  }
  EXPECT_EQ(drawn, (last - first) / 16 + 1);
}

// Models of few vertices, as most of a mission's are, place and light alike in each form:
// cones of 3 to 12 corners in many turns, depths and lights, some normals beyond 16 bits. Each
// draw works out its lighting afresh, and leaves the same frame and the same intensities.
TEST_P(PolyForms, SmallModelsPlaceAndLightAlike) {
  std::mt19937 rng(8642);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int drawn = 0;
  for (int vertices = 3; vertices <= 12; ++vertices) {
    auto poly = make_poly(cone(vertices));
    for (int round = 0; round < 60; ++round) {
      svga_mode = round % 2;
      if (round % 4 == 3)
        for (int i = 0; i < vertices; ++i) poly->normals[i] = {pick(-70000, 70000), pick(-70000, 70000), pick(-70000, 70000)};
      set_lights(pick(0, 256), {pick(-1024, 1024), pick(-1024, 1024), pick(-1024, 1024)}, pick(0, 1), pick(0, 64),
                 {pick(-1024, 1024), pick(-1024, 1024), pick(-1024, 1024)});
      const FixMatrix M = mat_from_angles(pick(-512, 511), pick(-512, 511), pick(-512, 511));
      const int32_t depth = pick(0, 3) ? pick(NEAR_MODEL_DEPTH + 2000, 30000) : pick(30000, 8192 * 16 - 2000);
      const FixVector p = {pick(-depth / 2, depth / 2), depth, pick(-depth / 3, depth / 3)};
      const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
      ASSERT_TRUE(alike(plain, poly.get())) << vertices << " round " << round;
      drawn += std::any_of(plain.begin(), plain.end(), [](uint8_t c) { return c != SENTINEL; });
    }
  }
  EXPECT_GT(drawn, 450);
}

// Models across each edge of a window inside the screen place alike in each form, whether a
// form takes them in one pass of 8 lanes, one of 16 or two: cones of 6, 12 and 20 corners
// whose screen points fall on both sides of the edge, or all on one side of it, in many turns.
TEST_P(PolyForms, ModelsAcrossTheWindowEdgesPlaceAlike) {
  std::mt19937 rng(5731);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const ClipWindow window = {60, 259, 40, 159};
  struct Edge {
    int32_t x, y;  // a screen point on the edge
  };
  const Edge edges[] = {{60, 100}, {259, 100}, {160, 40}, {160, 159}};
  int drawn = 0;
  for (int vertices : {6, 12, 20}) {
    auto poly = make_poly(cone(vertices));
    for (const Edge& edge : edges)
      for (int round = 0; round < 40; ++round) {
        svga_mode = round % 2;
        const FixMatrix M = mat_from_angles(pick(-512, 511), pick(-512, 511), pick(-512, 511));
        // At these depths the cone spans some 10 to 30 columns; its centre lies up to 24 either
        // side of the edge.
        const int32_t depth = pick(NEAR_MODEL_DEPTH + 2000, 40000);
        const int32_t sx = edge.x + pick(-24, 24), sy = edge.y + pick(-24, 24);
        const FixVector p = {(sx - 160) * depth / 240, depth, (85 - sy) * depth / 200};
        clip_window = window;
        const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
        ASSERT_TRUE(alike(plain, poly.get())) << vertices << " round " << round;
        drawn += std::any_of(plain.begin(), plain.end(), [](uint8_t c) { return c != SENTINEL; });
      }
  }
  EXPECT_GT(drawn, 300);
}

// Near models, drawn by division, place and light alike in each form: cones of 3 to 20 corners,
// some reaching behind the near plane, some so far to the side that their quotients need more
// than 30 bits (their faces are then tested for facing in 64 bits) or 32 (every form hands those
// back to the division one vertex at a time).
TEST_P(PolyForms, NearModelsPlaceAlike) {
  std::mt19937 rng(4093);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int drawn = 0;
  for (int vertices = 3; vertices <= 20; ++vertices) {
    auto poly = make_poly(cone(vertices));
    for (int round = 0; round < 24; ++round) {
      svga_mode = round % 2;
      set_lights(pick(0, 256), {pick(-1024, 1024), pick(-1024, 1024), pick(-1024, 1024)}, pick(0, 1), pick(0, 64),
                 {pick(-1024, 1024), pick(-1024, 1024), pick(-1024, 1024)});
      const FixMatrix M = mat_from_angles(pick(-512, 511), pick(-512, 511), pick(-512, 511));
      // The cone's corners lie within 1500 of its origin: nearer than 2000 some may lie behind the
      // plane.
      int32_t depth = pick(0, 2) ? pick(2000, NEAR_MODEL_DEPTH - 1) : pick(300, 2000);
      int32_t side = pick(-depth / 2, depth / 2);
      if (round % 6 == 4) side = pick(0, 1) ? 1 << 30 : -(1 << 29);
      // Quotients near 1.5 x 2^30.
      if (round % 6 == 5) depth = pick(300, 1300), side = depth * 1536 * 1024;
      const FixVector p = {side, depth, pick(-depth / 3, depth / 3)};
      const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
      ASSERT_TRUE(alike(plain, poly.get())) << vertices << " round " << round;
      drawn += std::any_of(plain.begin(), plain.end(), [](uint8_t c) { return c != SENTINEL; });
    }
  }
  EXPECT_GT(drawn, 200);
}

// Far models read tables other than the start-up ones entry by entry (the start-up ones are
// divided out): alike in each form with entries whose doubling is held to 32 bits, negative ones
// and ones off by a little, for models whose vertices fill one register or several.
TEST_P(PolyForms, FarModelsReadOtherTablesAlike) {
  static int32_t r120[8192], r200[8192];
  for (int32_t i = 0; i < 8192; ++i) {
    const int32_t entries[] = {INT32_MAX - i, (1 << 30) + i, -(1 << 30) - i, recip120_table[i] + i % 7};
    r120[i] = entries[i % 4];
    r200[i] = i % 4 == 2 ? -recip200_table[i] : recip200_table[i] - i % 5;
  }
  const int32_t* saved[] = {recip120, recip200};
  recip120 = r120, recip200 = r200;
  std::mt19937 rng(977);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int drawn = 0;
  for (int vertices : {7, 12, 30}) {
    auto poly = make_poly(cone(vertices));
    for (int round = 0; round < 60; ++round) {
      svga_mode = round % 2;
      const FixMatrix M = mat_from_angles(pick(-512, 511), pick(-512, 511), pick(-512, 511));
      const int32_t depth = pick(NEAR_MODEL_DEPTH + 2000, 8192 * 16 - 2000);
      const FixVector p = {pick(-depth / 2, depth / 2), depth, pick(-depth / 3, depth / 3)};
      const std::vector<uint8_t> plain = plain_then_form(poly.get(), p, M);
      const bool same = alike(plain, poly.get());
      if (!same) recip120 = saved[0], recip200 = saved[1];
      ASSERT_TRUE(same) << vertices << " round " << round;
      drawn += std::any_of(plain.begin(), plain.end(), [](uint8_t c) { return c != SENTINEL; });
    }
  }
  recip120 = saved[0], recip200 = saved[1];
  EXPECT_GT(drawn, 20);
}

INSTANTIATE_TEST_SUITE_P(Wide, PolyForms, ::testing::Values(PolyPasses::Avx2, PolyPasses::Avx512), form_name);
INSTANTIATE_TEST_SUITE_P(All, PolyFormsAndPlain,
                         ::testing::Values(PolyPasses::Plain, PolyPasses::Avx2, PolyPasses::Avx512), form_name);

TEST_F(PolyDraw, DepthSwitchBetweenTableAndClippingPaths) {
  // With empty reciprocal tables the table path folds every vertex onto the screen centre and
  // draws nothing; the clipping path divides and still draws.
  static const int32_t zeros[8192] = {};
  const int32_t* saved[] = {recip120, recip200, recip240};
  auto cube = make_poly(box(1000, 1000, 1000, {40}));
  struct Case {
    int32_t depth;
    bool drawn_without_tables;
  } cases[] = {{16383, true}, {16384, false}, {20000, false}, {3000, true}};
  for (const Case& c : cases) {
    recip120 = recip200 = recip240 = zeros;
    clear();
    draw_polyhedron(cube.get(), {0, c.depth, 0}, mat_identity);
    EXPECT_EQ(!changed_pixels().empty(), c.drawn_without_tables) << c.depth;
    recip120 = saved[0], recip200 = saved[1], recip240 = saved[2];
    // With the tables both paths show the same square within a pixel.
    clear();
    draw_polyhedron(cube.get(), {0, c.depth, 0}, mat_identity);
    const auto pixels = changed_pixels();
    ASSERT_FALSE(pixels.empty()) << c.depth;
    const double half = 240.0 * 1000 / (c.depth - 1000);
    int min_x = 320, max_x = -1;
    for (auto [x, y] : pixels) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    EXPECT_NEAR(max_x - min_x + 1, 2 * half, 2.5) << c.depth;
  }
}

TEST_F(PolyDraw, FarLimitIsThePolyClippingPlane) {
  auto cube = make_poly(box(3000, 1000, 3000, {40}));
  POLY_CLIPPING_PLANE = 20;
  draw_polyhedron(cube.get(), {0, 20 * 1024 + 1, 0}, mat_identity);
  EXPECT_TRUE(changed_pixels().empty());
  draw_polyhedron(cube.get(), {0, 20 * 1024, 0}, mat_identity);
  EXPECT_FALSE(changed_pixels().empty());
  draw_polyhedron(nullptr, {0, 20000, 0}, mat_identity);
  draw_polyhedron_clipped(nullptr, {0, 2000, 0}, mat_identity);
}

TEST_F(PolyDraw, FacesCutByTheNearPlane) {
  // A floor running from behind the eye into the distance: only what lies at depth 256 or more
  // is drawn, which reaches the bottom of the screen and stops below the horizon.
  auto floor = make_poly(floor_quad(5000, -5000, 20000, -1024, 60));
  draw_polyhedron_clipped(floor.get(), {0, 0, 0}, mat_identity);
  const auto pixels = changed_pixels();
  ASSERT_FALSE(pixels.empty());
  int top = 200, bottom = 0;
  for (auto [x, y] : pixels) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_NEAR(top, 85 + 200.0 * 1024 / 20000, 1.5);
  EXPECT_GE(bottom, 197);
  for (int x = 0; x < 319; ++x) ASSERT_NE(drawtest::at(x, bottom), SENTINEL) << x;

  // The same floor as a model whose origin lies far away: its near corners are off the
  // reciprocal tables, so it is drawn by the clipping path and looks the same.
  std::vector<uint8_t> first(frame_memory, frame_memory + 64000);
  clear();
  auto far_floor = make_poly(floor_quad(5000, -5000 - 20000, 0, -1024, 60));
  draw_polyhedron(far_floor.get(), {0, 20000, 0}, mat_identity);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), frame_memory));

  struct Case {
    const char* what;
    int32_t y0, y1;
    bool drawn;
  } cases[] = {{"all behind", -3000, 255, false}, {"one corner in front", -3000, 2000, true}};
  for (const Case& c : cases) {
    clear();
    PolyModel tri;
    tri.vertices = {{-2000, c.y0, -500}, {2000, c.y0, -500}, {0, c.y1, -500}};
    tri.faces = {datagen::poly_face({0, 2, 1}, 60)};
    datagen::set_vertex_normals(tri);
    auto t = make_poly(tri);
    draw_polyhedron_clipped(t.get(), {0, 0, 0}, mat_identity);
    EXPECT_EQ(!changed_pixels().empty(), c.drawn) << c.what;
  }
}

TEST_F(PolyDraw, NearModelsProjectByTruncatedDivision) {
  // A near model's corner at camera-space (x, y, z) lands on screen at
  // 160 + floor(q(x) * 240 / 1024), 85 - floor(q(z) * 200 / 1024), where q(v) = v * 1024 / y
  // truncated toward zero and wrapped to 32 bits; the face comes out as the flat filler draws
  // those corners.
  auto q = [](int64_t v, int64_t depth) { return int64_t(static_cast<int32_t>(v * 1024 / depth)); };
  auto floor_div = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
  struct Case {
    const char* what;
    FixVector a, b, c;
    int corner;  // one corner's screen x, worked out by hand
    int32_t screen_x;
    int32_t placed_x = 0;  // the model's position across
  } cases[] = {
      // -1000 * 1024 / 3000 = -341.3 truncates to -341, and -341 * 240 / 1024 = -79.9 floors to
      // -80: x 80 (and the +1000 corner 160 + 79).
      {"quotients of either sign between whole numbers", {-1000, 3000, -700}, {0, 3000, 900}, {1000, 3000, -700}, 0, 80},
      // -1500 * 1024 / 3072 = -500 exactly, -500 * 240 / 1024 = -117.2: x 42.
      {"whole quotients", {-1500, 3072, -750}, {0, 3072, 1500}, {1500, 3072, -750}, 0, 42},
      // 5000 * 1024 / 15000 = 341.3: x 239.
      {"corners at different depths", {-4000, 9000, -2000}, {300, 700, 250}, {5000, 15000, -1900}, 2, 239},
      // Placed 2^30 to the right: (2^30 - 100) * 1024 / 256 = 2^32 - 400 leaves the 32-bit
      // range and wraps to -400, and -400 * 240 / 1024 = -93.75: x 66.
      {"quotients that wrap", {-100, 256, -50}, {0, 256, 50}, {100, 256, -50}, 0, 66, 1 << 30},
  };
  for (const Case& c : cases) {
    PolyModel tri;
    tri.vertices = {{c.a.x, c.a.y, c.a.z}, {c.b.x, c.b.y, c.b.z}, {c.c.x, c.c.y, c.c.z}};
    tri.faces = {datagen::poly_face({0, 1, 2}, 100)};
    auto poly = make_poly(tri);
    poly->lit = 0;
    for (int i = 0; i < 3; ++i) poly->intensities[i] = 0;
    clear();
    draw_polyhedron_clipped(poly.get(), {c.placed_x, 0, 0}, mat_identity);
    const std::vector<uint8_t> drawn(frame_memory, frame_memory + 64000);

    clear();
    FlatPolygon expected{};
    expected.count = 3;
    expected.colour = shade_block[100];
    const FixVector corners[3] = {c.a, c.b, c.c};
    for (int k = 0; k < 3; ++k) {
      expected.x[k] = static_cast<int32_t>(160 + floor_div(q(c.placed_x + corners[k].x, corners[k].y) * 240, 1024));
      expected.y[k] = static_cast<int32_t>(85 - floor_div(q(corners[k].z, corners[k].y) * 200, 1024));
    }
    EXPECT_EQ(expected.x[c.corner], c.screen_x) << c.what;
    fill_poly_flat(expected);
    ASSERT_FALSE(changed_pixels().empty()) << c.what;
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), frame_memory)) << c.what;
  }
}

TEST_F(PolyDraw, TenCornerFaceCutAtOneCornerFillsItsClippedOutline) {
  // A decagon on the floor plane with one corner behind the eye becomes an 11-point polygon.
  PolyModel m;
  const double pi = std::acos(-1.0);
  for (int k = 0; k < 10; ++k) {
    const double a = -2 * pi * k / 10 - pi / 2;  // clockwise seen from above, corner 0 nearest
    m.vertices.push_back({int32_t(std::lround(3000 * std::cos(a))), int32_t(std::lround(2700 + 3000 * std::sin(a))), -600});
  }
  datagen::PolyFace face = datagen::poly_face({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 60);
  m.faces = {face};
  datagen::set_vertex_normals(m);
  // Corner 0 lies at depth -300, its neighbours in front of the plane.
  ASSERT_LT(m.vertices[0].y, 256);
  ASSERT_GE(m.vertices[1].y, 256);
  ASSERT_GE(m.vertices[9].y, 256);
  auto poly = make_poly(m);
  draw_polyhedron_clipped(poly.get(), {0, 0, 0}, mat_identity);

  // The same outline cut in floating point and projected.
  std::vector<std::array<double, 3>> pts;
  const auto& f = m.faces[0];
  const size_t n = f.corners.size();
  for (size_t j = 0; j < n; ++j) {
    auto v = [&](size_t k) {
      const auto& q = m.vertices[size_t(f.corners[k % n].vertex)];
      return std::array<double, 3>{double(q.x), double(q.y), double(q.z)};
    };
    const auto a = v(j), b = v(j + 1);
    if (a[1] >= 256) pts.push_back(a);
    if ((a[1] >= 256) != (b[1] >= 256)) {
      const double t = (256 - a[1]) / (b[1] - a[1]);
      pts.push_back({a[0] + (b[0] - a[0]) * t, 256, a[2] + (b[2] - a[2]) * t});
    }
  }
  ASSERT_EQ(pts.size(), 11u);
  double area = 0, min_y = 1e9, max_y = -1e9, min_x = 1e9, max_x = -1e9;
  std::vector<std::pair<double, double>> screen;
  for (const auto& p : pts) screen.push_back({160 + 240 * p[0] / p[1], 85 - 200 * p[2] / p[1]});
  for (size_t k = 0; k < screen.size(); ++k) {
    const auto [x0, y0] = screen[k];
    const auto [x1, y1] = screen[(k + 1) % screen.size()];
    area += x0 * y1 - x1 * y0;
  }
  for (const auto& [x, y] : screen) {
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  // The whole outline: count what of it lies on the screen, within the window.
  double visible = 0;
  for (int y = 0; y <= 198; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = true;
      for (size_t k = 0; k < screen.size() && inside; ++k) {
        const auto [x0, y0] = screen[k];
        const auto [x1, y1] = screen[(k + 1) % screen.size()];
        const double cross = (x1 - x0) * (y + 0.5 - y0) - (y1 - y0) * (x + 0.5 - x0);
        inside = (area > 0) ? cross >= 0 : cross <= 0;
      }
      visible += inside;
    }
  const auto pixels = changed_pixels();
  ASSERT_GT(visible, 2000);
  EXPECT_NEAR(double(pixels.size()), visible, visible * 0.03);
  for (auto [x, y] : pixels) {
    EXPECT_GE(x, min_x - 2);
    EXPECT_LE(x, max_x + 2);
    EXPECT_GE(y, min_y - 2);
  }
}

TEST_F(PolyDraw, VertexLighting) {
  struct Case {
    const char* what;
    int32_t level, second, sun;
    FixVector light, sun_dir, normal;
    int32_t lit, preset;
    int32_t expected;
  } cases[] = {
      {"dark", 0, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, 1024}, 1, 9, 0},
      {"full light clamps at 63", 128, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, 1024}, 1, 9, 63},
      {"side-on", 40, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {1024, 0, 0}, 1, 9, 40},
      {"half", 20, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 724, 724}, 1, 9, 20 + ((724 * 20) >> 10)},
      {"long normal away from the light clamps at 0", 64, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, -1100}, 1, 9, 0},
      {"second light wins", 20, 1, 16, {0, 0, 1024}, {0, -1024, 0}, {0, -1024, 0}, 1, 9, 32},
      {"main light wins", 30, 1, 16, {0, -1024, 0}, {0, 0, 1024}, {0, -1024, 0}, 1, 9, 60},
      {"negative second term counts as 0", 0, 1, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, -1100}, 1, 9, 0},
      {"unlit model keeps its intensities", 128, 1, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, 1024}, 0, 9, 9},
      // Beyond the usual ranges: 300 + floor(-1000 * 300 / 1024) = 300 - 293, and
      // floor(16 * -50000 / 1024) = -782, 10 + floor(-782 * 10 / 1024) = 10 - 8.
      {"level beyond 256", 300, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, -1000}, 1, 9, 7},
      {"normal beyond 16 bits", 10, 0, 16, {0, 0, 16}, {0, 0, 1024}, {0, 0, -50000}, 1, 9, 2},
      // Products past 32 bits: 10 + floor(-3000000 * 10 / 1024) = 10 - 29297.
      {"normal whose products pass 32 bits", 10, 0, 16, {0, 0, 1024}, {0, 0, 1024}, {0, 0, -3000000}, 1, 9, 0},
  };
  for (const Case& c : cases) {
    auto poly = facing_triangle();
    for (int i = 0; i < 3; ++i) poly->normals[i] = c.normal, poly->intensities[i] = c.preset;
    poly->lit = c.lit;
    set_lights(c.level, c.light, c.second, c.sun, c.sun_dir);
    for (int32_t depth : {20000, 3000}) {
      clear();
      draw_polyhedron(poly.get(), {0, depth, 0}, mat_identity);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(poly->intensities[i], c.expected) << c.what << " " << depth;
      // A flat face goes through the shade table of its corners' level.
      EXPECT_EQ(drawn_values(), (std::set<int>{drawtest::shaded(c.expected, 100)})) << c.what;
    }
  }
}

TEST_F(PolyDraw, AModelDrawnAgainInAnotherLightIsLitAgain) {
  // One model, upward normals, drawn in turn as the light changes one thing at a time. Main term
  // level + (dot * level >> 10), second sun_level + (dot2 * sun_level >> 10), the larger held
  // to 0..63.
  auto poly = facing_triangle();
  for (int i = 0; i < 3; ++i) poly->normals[i] = {0, 0, 1024};
  const FixVector up = {0, 0, 1024}, down = {0, 0, -1024}, side = {1024, 0, 0};
  const struct {
    const char* what;
    int32_t level;
    FixVector light;
    int32_t second, sun;
    FixVector sun_dir;
    int32_t expected;
  } steps[] = {
      {"overhead", 10, up, 0, 0, up, 20},
      {"the same light again", 10, up, 0, 0, up, 20},
      {"brighter", 15, up, 0, 0, up, 30},
      {"from the side", 15, side, 0, 0, up, 15},
      {"sun overhead", 15, side, 1, 16, up, 32},
      {"brighter sun", 15, side, 1, 20, up, 40},
      {"sun below", 15, side, 1, 20, down, 15},
      {"overhead with the sun below", 15, up, 1, 20, down, 30},
      {"from the side again", 15, side, 1, 20, down, 15},
      {"sun overhead again", 15, side, 1, 20, up, 40},
      {"sun gone", 15, side, 0, 20, up, 15},
  };
  for (const auto& s : steps) {
    set_lights(s.level, s.light, s.second, s.sun, s.sun_dir);
    for (int32_t depth : {20000, 3000}) {
      clear();
      draw_polyhedron(poly.get(), {0, depth, 0}, mat_identity);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(poly->intensities[i], s.expected) << s.what << " " << depth;
    }
  }
  // New normals, told to the model: lit from the side, they take 15 + 15.
  for (int i = 0; i < 3; ++i) poly->normals[i] = side;
  poly->lit_by = {};
  clear();
  draw_polyhedron(poly.get(), {0, 20000, 0}, mat_identity);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(poly->intensities[i], 30);
}

TEST_F(PolyDraw, AnUnlitFlatFaceTakesTheTableOfItsFirstAndThirdCornersMeanHeldToTheTables) {
  // Table (i0 + i2) >> 1, held to 0..127; the second corner's intensity plays no part.
  const struct {
    int32_t first, third, table;
  } cases[] = {
      {10, 30, 20}, {127, 128, 127}, {200, 100, 127}, {-40, -2, 0}, {-3, 2, 0}, {0, 1, 0}, {63, 64, 63},
  };
  for (const auto& c : cases) {
    auto poly = facing_triangle();
    poly->lit = 0;
    poly->intensities[0] = c.first;
    poly->intensities[1] = 999;
    poly->intensities[2] = c.third;
    for (int32_t depth : {20000, 3000}) {
      clear();
      draw_polyhedron(poly.get(), {0, depth, 0}, mat_identity);
      EXPECT_EQ(drawn_values(), (std::set<int>{drawtest::shaded(c.table, 100)})) << c.first << " " << c.third;
    }
  }
}

TEST_F(PolyDraw, LightTurnsWithTheModelAndTheCamera) {
  // The light comes from the camera's right; a model turned a quarter turn shows its +y side there.
  auto poly = facing_triangle();
  for (int i = 0; i < 3; ++i) poly->normals[i] = {0, 1024, 0};
  light_level = 50;
  camera.view = mat_from_angles(1024, 0, 0);  // world +y seen as the camera's x or -x
  const FixVector lc = mat_mul_vec(camera.view, {0, 1024, 0});
  ASSERT_NEAR(std::abs(lc.x), 1024, 2);
  light_direction = {0, 1024, 0};
  // M maps model +y onto the camera-space x of the light.
  FixMatrix M = mat_from_angles(1024, 0, 0);
  if ((mat_mul_vec(M, {0, 1024, 0}).x > 0) != (lc.x > 0)) M = mat_from_angles(3072, 0, 0);
  ASSERT_NEAR(mat_mul_vec(M, {0, 1024, 0}).x, lc.x, 2);
  draw_polyhedron_clipped(poly.get(), {0, 3000, 0}, M);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(poly->intensities[i], 63, 1);
}

TEST_F(PolyDraw, FaceTypes) {
  static TexturePage page;
  for (int i = 0; i < TEXTURE_PAGE_BYTES; ++i) page[i] = uint8_t(150 + (i & 1));
  page[2048] = 77;  // row 32, column 0
  page[2049] = 77;
  texture_pages[0] = &page;
  texture_page_count = 1;
  POLY_CLIPPING_PLANE = 100;
  light_level = 0;  // every intensity 0: shade table 0 maps p to p + 1
  auto values = [](uint8_t type, int32_t colour, int32_t page_no, int32_t depth, std::vector<int32_t> preset = {}) {
    auto poly = make_poly(box(3000, 3000, 3000, {colour}, type, page_no));
    if (!preset.empty()) {
      poly->lit = 0;
      for (int i = 0; i < poly->vertex_count; ++i) poly->intensities[i] = preset[size_t(i) % preset.size()];
    }
    drawtest::FrameTest::clear();
    draw_polyhedron(poly.get(), {0, depth, 0}, mat_identity);
    return std::make_pair(drawn_values(), poly->faces[0].colour);
  };
  using Set = std::set<int>;
  EXPECT_EQ(values(FACE_FLAT, 40, 0, 20000).first, (Set{41}));
  // Textured: the page's texels through shade table 0.
  const Set texels{78, 151, 152};
  auto textured = [&texels](const Set& s) {
    return s.count(151) && s.count(152) && std::includes(texels.begin(), texels.end(), s.begin(), s.end());
  };
  EXPECT_TRUE(textured(values(FACE_TEXTURED, 40, 0, 20000).first));
  EXPECT_TRUE(textured(values(FACE_TEXTURED, 40, 0, 65536).first));
  // Beyond texture_distance a textured face is drawn flat in its page's texel (32, 0), which
  // stays its colour; the masked type stays textured.
  auto far = values(FACE_TEXTURED, 40, 0, 65537);
  EXPECT_EQ(far.first, (Set{78}));
  EXPECT_EQ(far.second, 77);
  EXPECT_TRUE(textured(values(FACE_TEXTURED_MASKED, 40, 0, 65537).first));
  textures_enabled = 0;
  EXPECT_EQ(values(FACE_TEXTURED, 40, 0, 20000).first, (Set{78}));
  textures_enabled = 1;
  // A page the library does not hold: drawn flat in the stored colour.
  EXPECT_EQ(values(FACE_TEXTURED, 40, 3, 20000).first, (Set{41}));
  EXPECT_EQ(values(FACE_TEXTURED_MASKED, 40, 1, 20000).first, (Set{41}));
  // Translucent: the pixels behind go through the face colour's shade table (sentinel + 5 + 1).
  EXPECT_EQ(values(FACE_TRANSLUCENT, 5, 0, 20000).first, (Set{drawtest::shaded(5, SENTINEL)}));
  detail_enabled = 0;
  EXPECT_EQ(values(FACE_TRANSLUCENT, 5, 0, 20000).first, (Set{6}));
  detail_enabled = 1;
  for (int type : {3, 8, 200}) EXPECT_TRUE(values(uint8_t(type), 40, 0, 20000).first.empty()) << type;
  // Outline: the edges of the front face alone, in the face colour. The back face's edges
  // (the rasteriser does not turn lines away) would lie inside it.
  auto outline = values(FACE_OUTLINE, 33, 0, 20000).first;
  EXPECT_EQ(outline, (Set{33}));
  for (auto [x, y] : changed_pixels()) {
    EXPECT_FALSE(std::abs(x - 160) <= 36 && std::abs(y - 85) <= 30) << x << "," << y;
  }
  // Gouraud ramp: palette colours 72..103 whatever the intensities.
  for (auto preset : std::vector<std::vector<int32_t>>{{-50, 0, 7, 63, 100}, {63}, {-1}}) {
    auto ramp = values(FACE_GOURAUD_RAMP, 0, 0, 20000, preset).first;
    ASSERT_FALSE(ramp.empty());
    EXPECT_GE(*ramp.begin(), 72);
    EXPECT_LE(*ramp.rbegin(), 103);
  }
  // Gouraud shaded: the pixels behind go through shade tables graded between the corners'
  // levels (0 and 63 here).
  auto shaded = values(FACE_GOURAUD_SHADED, 0, 0, 20000, {0, 63}).first;
  ASSERT_GT(shaded.size(), 10u);
  for (int v : shaded) EXPECT_LE((v - drawtest::shaded(0, SENTINEL) + 256) % 256, 63) << v;
}

TEST_F(PolyDraw, AModelWhollyBeyondAnEdgeDrawsNothingYetItsFlatTexturesTakeTheirPageColour) {
  // A box 6000 wide at depth 20000 spans 72 columns and 60 rows around its centre (scale 240 and
  // 200 over 20000); placed 20000 aside it lies 240 columns (200 rows) off the centre, beyond
  // the window's edge. Textured faces drawn flat take texel (32, 0) of their page, 77, wherever
  // the model lies; an outline beyond the window draws no line either.
  static TexturePage page;
  for (int i = 0; i < TEXTURE_PAGE_BYTES; ++i) page[i] = 150;
  page[2048] = 77;
  texture_pages[0] = &page;
  texture_page_count = 1;
  POLY_CLIPPING_PLANE = 100;
  struct Case {
    const char* what;
    uint8_t type;
    FixVector at;
    int32_t textures;
    bool drawn;
    int32_t colour;  // of face 0 afterwards
  } cases[] = {
      {"left, textures off", FACE_TEXTURED, {-20000, 20000, 0}, 0, false, 77},
      {"right, beyond texture distance", FACE_TEXTURED, {60000, 66000, 0}, 1, false, 77},
      {"above, textures on", FACE_TEXTURED, {0, 20000, 20000}, 1, false, 40},
      {"below, outline", FACE_OUTLINE, {0, 20000, -20000}, 1, false, 40},
      {"across the left edge, textures off", FACE_TEXTURED, {-13000, 20000, 0}, 0, true, 77},
      {"across the top edge, outline", FACE_OUTLINE, {0, 20000, 9000}, 1, true, 40},
      // Near models, drawn by division: every vertex in front of the near plane.
      {"near, left, textures off", FACE_TEXTURED, {-12000, 9000, 0}, 0, false, 77},
      {"near, across the right edge, outline", FACE_OUTLINE, {7000, 9000, 0}, 1, true, 40},
  };
  for (const Case& c : cases) {
    auto poly = make_poly(box(3000, 3000, 3000, {40}, c.type, 0));
    textures_enabled = c.textures;
    clear();
    draw_polyhedron(poly.get(), c.at, mat_from_angles(40, 30, 0));
    textures_enabled = 1;
    EXPECT_EQ(!changed_pixels().empty(), c.drawn) << c.what;
    EXPECT_EQ(poly->faces[0].colour, c.colour) << c.what;
  }
}

TEST_F(PolyDraw, FacesOfTwoCornersOrFewerAreNotDrawn) {
  PolyModel m = box(2000, 2000, 2000, {40});
  for (auto& f : m.faces) f.corners.resize(2);
  auto poly = make_poly(m);
  for (int32_t depth : {20000, 3000}) draw_polyhedron(poly.get(), {0, depth, 0}, mat_identity);
  EXPECT_TRUE(changed_pixels().empty());
}

TEST_F(PolyDraw, WireframeDepthLimitsAndCentre) {
  auto poly = make_poly(box(300, 300, 300, {40, 41, 42, 43, 44, 45}, FACE_FLAT));
  struct Case {
    int32_t depth;
    bool drawn;
  } cases[] = {{2047, false}, {2048, true}, {65536, true}, {65537, false}};
  for (const Case& c : cases) {
    clear();
    draw_polyhedron_wire(poly.get(), {0, c.depth, 0}, mat_identity, 9);
    EXPECT_EQ(!changed_pixels().empty(), c.drawn) << c.depth;
    if (c.drawn) {
      EXPECT_EQ(drawn_values(), (std::set<int>{9}));
    }
  }
  // Projected around wire_view_centre rather than the 3D view's centre.
  wire_view_centre = {60, 40, 0};
  clear();
  draw_polyhedron_wire(poly.get(), {0, 4000, 0}, mat_identity, 9);
  int sum_x = 0, sum_y = 0, n = 0;
  for (auto [x, y] : changed_pixels()) sum_x += x, sum_y += y, ++n;
  ASSERT_GT(n, 0);
  EXPECT_NEAR(double(sum_x) / n, 60, 3);
  EXPECT_NEAR(double(sum_y) / n, 40, 3);
  draw_polyhedron_wire(nullptr, {0, 4000, 0}, mat_identity, 9);
  // Set before the angle tables exist, so a constant.
  EXPECT_EQ(wire_saved_basis, mat_identity);
}

TEST_F(PolyDraw, StarterModelsLoadAndDrawInsideTheWindow) {
  namespace fs = std::filesystem;
  start_headless_machine();
  const fs::path dir = fs::temp_directory_path() / ("vd_polydraw_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(vd_test::install_starter_data(dir.string()));
  fs::path polys, textures;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename() == "world1.pol") polys = entry.path().parent_path();
    if (entry.path().filename() == "texlib.tex") textures = entry.path().parent_path();
  }
  ASSERT_FALSE(polys.empty());
  ASSERT_FALSE(textures.empty());
  ASSERT_EQ(dos_chdir(polys.c_str()), 0);
  load_poly_library("world1.pol");
  ASSERT_EQ(dos_chdir(textures.c_str()), 0);
  load_texture_library("texlib.tex");
  check_poly_texture_pages("texlib.tex");  // every textured face names a loaded page

  clip_window = {20, 299, 15, 180};
  int models = 0;
  for (Polyhedron* poly : poly_list) {
    if (!poly) continue;
    ++models;
    for (int32_t yaw : {0, 1365, 2730})
      for (int32_t depth : {1500, 9000, 30000}) {
        const FixMatrix M = mat_from_angles(yaw, 300, 0);
        draw_polyhedron(poly, {depth / 10, depth, -depth / 20}, M);
        draw_polyhedron_wire(poly, {0, depth + 2048, 0}, M, 7);
      }
  }
  EXPECT_GT(models, 20);
  EXPECT_FALSE(changed_pixels().empty());
  for (auto [x, y] : changed_pixels()) {
    ASSERT_TRUE(x >= 20 && x < 300 && y >= 15 && y <= 180) << x << "," << y;
  }
  dosfs_init();
  fs::remove_all(dir);
}
