/*
 * Builds polyhedron models and writes them as the little-endian record layout described in the
 * header. Callers make faces with `poly_face`, fill in vertex normals with `set_vertex_normals`,
 * then encode records one by one or as a whole library. `poly_model_problems` is a separate check
 * that reads a finished model and changes nothing.
 */
#include "tools/poly_writer.h"

#include <cmath>
#include <cstdio>

#include "platform/bytes.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

struct Vec {
  double x, y, z;
};
// Widens the integer position to doubles so the Newell products cannot overflow int32.
Vec position(const PolyVertex& v) { return {double(v.x), double(v.y), double(v.z)}; }

}  // namespace

PolyFace poly_face(std::initializer_list<int32_t> vertices, int32_t colour, uint8_t face_type, int32_t texture_page) {
  PolyFace face;
  // Each corner gets only its vertex index; u, v and extra stay 0.
  for (int32_t v : vertices) face.corners.push_back({v, 0, 0, 0});
  face.colour = colour;
  face.face_type = face_type;
  face.texture_page = texture_page;
  return face;
}

// Sums each vertex's adjacent unit face normals and then rescales every sum to length 1024.
void set_vertex_normals(PolyModel& model) {
  std::vector<Vec> sums(model.vertices.size(), Vec{0, 0, 0});
  for (const PolyFace& face : model.faces) {
    size_t n = face.corners.size();
    // Faces with fewer than three corners have no plane and add nothing.
    if (n < 3) continue;
    // Newell's sum over the whole outline, turned to the outward side of a clockwise face.
    Vec normal{0, 0, 0};
    // Cleared when any corner index lies outside the vertex list; the whole face is then skipped,
    // so the later indexing into `sums` only sees checked indices.
    bool inside = true;
    for (size_t k = 0; k < n; ++k) {
      size_t a = static_cast<size_t>(face.corners[k].vertex), b = static_cast<size_t>(face.corners[(k + 1) % n].vertex);
      if (a >= model.vertices.size() || b >= model.vertices.size()) inside = false;
      if (!inside) break;
      Vec p = position(model.vertices[a]), q = position(model.vertices[b]);
      normal.x += (p.y - q.y) * (p.z + q.z);
      normal.y += (p.z - q.z) * (p.x + q.x);
      normal.z += (p.x - q.x) * (p.y + q.y);
    }
    if (!inside) continue;
    double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // A degenerate face, such as collinear corners, has a zero Newell sum and is skipped rather
    // than divided by zero.
    if (length == 0) continue;
    for (const PolyCorner& corner : face.corners) {
      Vec& s = sums[static_cast<size_t>(corner.vertex)];
      s.x -= normal.x / length;
      s.y -= normal.y / length;
      s.z -= normal.z / length;
    }
  }
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    const Vec& s = sums[i];
    double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    PolyVertex& v = model.vertices[i];
    // Covers vertices no usable face touches and sums whose faces cancel out.
    if (length < 1e-9) {
      v.nx = 0, v.ny = 0, v.nz = 1024;
      continue;
    }
    // Example: a unit sum (0.6, 0, 0.8) becomes (614, 0, 819).
    v.nx = static_cast<int32_t>(std::lround(s.x / length * 1024));
    v.ny = static_cast<int32_t>(std::lround(s.y / length * 1024));
    v.nz = static_cast<int32_t>(std::lround(s.z / length * 1024));
  }
}

std::string encode_poly_record(const PolyModel& model) {
  std::string out;
  le::put_i32(out, static_cast<int32_t>(model.vertices.size()));
  le::put_i32(out, static_cast<int32_t>(model.faces.size()));
  // A model with either count zero stops after the 8 count bytes, so counts such as (0, 5) are
  // written with nothing after them.
  if (model.empty()) return out;
  for (const PolyVertex& v : model.vertices) {
    // 24 bytes per vertex: position, then normal.
    le::put_i32(out, v.x), le::put_i32(out, v.y), le::put_i32(out, v.z);
    le::put_i32(out, v.nx), le::put_i32(out, v.ny), le::put_i32(out, v.nz);
  }
  for (const PolyFace& face : model.faces) {
    // Each face entry is 15 + 16n bytes: three int32 fields, the type byte, two filler bytes, then
    // 16 bytes per corner.
    le::put_i32(out, static_cast<int32_t>(face.corners.size()));
    le::put_i32(out, face.colour);
    le::put_i32(out, face.texture_page);
    le::put_u8(out, face.face_type);
    le::put_u16(out, face.filler);
    for (const PolyCorner& c : face.corners) {
      le::put_i32(out, c.vertex), le::put_i32(out, c.u), le::put_i32(out, c.v), le::put_i32(out, c.extra);
    }
  }
  return out;
}

// Records are simply concatenated with no header or padding; record boundaries come only from each
// record's own counts.
std::string encode_poly_library(const std::vector<PolyModel>& models) {
  std::string out;
  for (const PolyModel& model : models) out += encode_poly_record(model);
  return out;
}

bool write_poly_library(const std::string& path, const std::vector<PolyModel>& models) {
  return write_file(path, encode_poly_library(models));
}

std::vector<std::string> poly_model_problems(const PolyModel& model, int texture_pages) {
  std::vector<std::string> problems;
  // Formats one problem line; text longer than 159 characters is cut off by snprintf.
  auto say = [&](const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    problems.emplace_back(line);
  };
  if (model.vertices.size() > MAX_MODEL_VERTICES) say("%zu vertices (max %d)", model.vertices.size(), MAX_MODEL_VERTICES);
  if (model.faces.size() > MAX_MODEL_FACES) say("%zu faces (max %d)", model.faces.size(), MAX_MODEL_FACES);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    const PolyVertex& v = model.vertices[i];
    double length = std::sqrt(double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz);
    // Tolerance of 8 units: a normal (0, 0, 1030) passes, while one of length 1033 is reported.
    if (std::fabs(length - 1024) > 8) say("vertex %zu normal length %.0f", i, length);
  }
  for (size_t f = 0; f < model.faces.size(); ++f) {
    const PolyFace& face = model.faces[f];
    size_t n = face.corners.size();
    if (n < 3 || n > MAX_FACE_VERTICES) say("face %zu has %zu corners", f, n);
    if (face.face_type > FACE_OUTLINE) say("face %zu type %d", f, int(face.face_type));
    if (is_textured(face.face_type) && (face.texture_page < 0 || face.texture_page >= texture_pages))
      say("face %zu texture page %d", f, int(face.texture_page));
    for (size_t k = 0; k < n; ++k) {
      const PolyCorner& c = face.corners[k];
      if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= model.vertices.size())
        say("face %zu corner %zu vertex %d outside the model", f, k, int(c.vertex));
      // Texel ranges are checked on every face, textured or not.
      if (c.u < 0 || c.u >= TEXTURE_PAGE_SIDE || c.v < 0 || c.v >= TEXTURE_PAGE_SIDE)
        say("face %zu corner %zu texel (%d, %d)", f, k, int(c.u), int(c.v));
    }
  }
  return problems;
}

}  // namespace datagen
