// Shared by the render tests: models built in memory from the writer's descriptions, the
// angle and perspective tables, and a neutral camera and light over the drawing fixture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "machine/png.h"
#include "platform/fixmath.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/render.h"
#include "render/terrain.h"
#include "tests/platform/frame_fixture.h"
#include "tools/palette_writer.h"
#include "tools/poly_writer.h"

namespace rendertest {

using datagen::PolyModel;

// A model as the loader would build it.
inline std::unique_ptr<Polyhedron> make_poly(const PolyModel& m) {
  auto p = std::make_unique<Polyhedron>(int32_t(m.vertices.size()), int32_t(m.faces.size()));
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const auto& v = m.vertices[i];
    p->vertices[i] = {v.x, v.y, v.z};
    p->normals[i] = {v.nx, v.ny, v.nz};
  }
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const auto& in = m.faces[f];
    PolyFace& out = p->faces[f];
    out.vertex_count = int32_t(in.corners.size());
    out.colour = in.colour;
    out.texture_page = in.texture_page;
    out.face_type = in.face_type;
    for (size_t k = 0; k < in.corners.size(); ++k) {
      out.corner[k] = uint8_t(in.corners[k].vertex);
      out.tex_u[k] = uint8_t(in.corners[k].u);
      out.tex_v[k] = uint8_t(in.corners[k].v);
    }
  }
  index_faces(*p);
  return p;
}

// Outward normal of corners c0, c1, c2 of a face, as the drawers' facing test sees it.
inline void outward(const PolyModel& m, const datagen::PolyFace& f, double n[3]) {
  auto at = [&](int k) { return m.vertices[size_t(f.corners[size_t(k)].vertex)]; };
  const double ax = at(0).x - at(1).x, ay = at(0).y - at(1).y, az = at(0).z - at(1).z;
  const double bx = at(2).x - at(1).x, by = at(2).y - at(1).y, bz = at(2).z - at(1).z;
  n[0] = ay * bz - az * by;
  n[1] = az * bx - ax * bz;
  n[2] = ax * by - ay * bx;
}

// Turns every face of a model around the origin to face outwards, then sets the normals.
inline void face_outwards(PolyModel& m) {
  for (auto& f : m.faces) {
    double n[3], c[3] = {0, 0, 0};
    outward(m, f, n);
    for (const auto& corner : f.corners) {
      const auto& v = m.vertices[size_t(corner.vertex)];
      c[0] += v.x, c[1] += v.y, c[2] += v.z;
    }
    if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] < 0) std::reverse(f.corners.begin(), f.corners.end());
  }
  datagen::set_vertex_normals(m);
}

// A box of half-extents hx, hy, hz; face f has colour colours[f] and the type and page given.
// Texels run over each face's full 64x64 page.
inline PolyModel box(int32_t hx, int32_t hy, int32_t hz, std::vector<int32_t> colours,
                     uint8_t type = FACE_FLAT, int32_t page = 0) {
  PolyModel m;
  for (int i = 0; i < 8; ++i) m.vertices.push_back({(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (int f = 0; f < 6; ++f) {
    datagen::PolyFace face =
        datagen::poly_face({quads[f][0], quads[f][1], quads[f][2], quads[f][3]}, colours[size_t(f) % colours.size()],
                           type, page);
    m.faces.push_back(face);
  }
  face_outwards(m);
  const int uv[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  for (auto& f : m.faces)
    for (size_t k = 0; k < 4; ++k) f.corners[k].u = uv[k][0], f.corners[k].v = uv[k][1];
  return m;
}

// Starts from a neutral state: camera at the origin looking along +y (camera space = world
// space), light from above at level 0.
class RenderTest : public drawtest::FrameTest {
 protected:
  static void SetUpTestSuite() {
    init_trig_tables();
    init_scale_tables();
  }
  void SetUp() override {
    FrameTest::SetUp();
    camera = {zero_vector, mat_identity, mat_identity};
    light_level = 0;
    light_direction = {0, 0, 1024};
    sun_direction = {0, 0, 1024};
  }

  // Real shade tables of the general palette, for pictures a person looks at.
  static void use_general_palette() {
    const auto pal = datagen::general_palette();
    const auto tables = datagen::make_shade_tables(pal);
    std::copy(tables.begin(), tables.end(), shade_block);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
  }

  // The frame through the general palette as a PNG, for review; untouched pixels dark blue.
  static bool write_png(const std::string& path) {
    const auto pal = datagen::general_palette();
    const int w = svga_mode ? HIGH_WIDTH : LOW_WIDTH, h = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    const uint8_t background[3] = {20, 28, 48};
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
        rgb[size_t(i) * 3 + size_t(c)] =
            frame_memory[i] == drawtest::SENTINEL ? background[c] : uint8_t(v * 4 + v / 16);
      }
    return png_write_rgb(path, w, h, rgb.data());
  }
};

}  // namespace rendertest
