// "world1.pol", the polyhedron library: MAX_POLYHEDRA records, one per model slot, in slot
// order. The limits and face types are the game's own (render/poly.h).
//
// Record: int32 vertex count V, int32 face count F; when both are non-zero, V vertex entries
// (int32 x, y, z, nx, ny, nz; 1024 = 1.0, normals of length 1024) and F face entries (int32
// corner count n, int32 colour, int32 texture page, u8 face type, 2 filler bytes, then n
// corners of int32 vertex index, u, v, extra). A record with V or F zero is only its 8 bytes
// of counts and leaves the slot empty. All numbers little-endian.
//
// The writer writes what it is given and checks nothing, so tests can build faulty files too
// (11-corner faces, out-of-range indices, counts (0, 5) and so on); `poly_model_problems`
// checks a model against the game's limits.
//
// Model space: x right, y forward, z up (right-handed). A face's corners run clockwise seen
// from its front, so its outward normal is (c0 - c1) x (c2 - c1).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/bitmaps.h"
#include "render/poly.h"

namespace datagen {

struct PolyVertex {
  int32_t x = 0, y = 0, z = 0;     // position, 1024 = 1.0
  int32_t nx = 0, ny = 0, nz = 0;  // unit normal, length 1024
};

struct PolyCorner {
  int32_t vertex = 0;  // index into the model's vertices (the game keeps the low byte)
  int32_t u = 0;       // texel column on the page (low byte kept)
  int32_t v = 0;       // texel row on the page (low byte kept)
  int32_t extra = 0;   // kept by the game, never drawn
};

struct PolyFace {
  std::vector<PolyCorner> corners;  // corner count n = corners.size()
  int32_t colour = 0;               // palette colour (shade table of a translucent face)
  int32_t texture_page = 0;         // page of "texlib.tex" for textured faces
  uint8_t face_type = FACE_FLAT;
  uint16_t filler = 0;  // the two bytes after the type; the game ignores them
};

// One model. An empty model (no vertices or no faces) is written as its two counts alone.
struct PolyModel {
  std::vector<PolyVertex> vertices;
  std::vector<PolyFace> faces;
  bool empty() const { return vertices.empty() || faces.empty(); }
};

// A face from vertex indices, all u, v and extra 0.
PolyFace poly_face(std::initializer_list<int32_t> vertices, int32_t colour, uint8_t face_type = FACE_FLAT,
                   int32_t texture_page = 0);

// Gives every vertex the normalised sum of the outward normals of the faces that use it
// (length 1024; a vertex no face uses gets (0, 0, 1024)).
void set_vertex_normals(PolyModel& model);

// The bytes of one record, and of a library: one record per model in order (no padding to
// 1000; pass 1000 models for a whole library).
std::string encode_poly_record(const PolyModel& model);
std::string encode_poly_library(const std::vector<PolyModel>& models);
bool write_poly_library(const std::string& path, const std::vector<PolyModel>& models);

// What is wrong with a model by the game's limits, one line each; empty when it is sound.
// Checks counts (at most MAX_MODEL_VERTICES vertices and MAX_MODEL_FACES faces), corners (3 to
// MAX_FACE_VERTICES a face, indices inside the model, u and v on the texture page), texture
// pages below `texture_pages` for textured faces, face types 0..7, and normals of length 1024
// (within 8).
std::vector<std::string> poly_model_problems(const PolyModel& model, int texture_pages = MAX_TEXTURE_PAGES);

}  // namespace datagen
