// The polyhedron library: "world1.pol" read record by record into poly_list.
#include "render/poly.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/occlusion.h"

Polyhedron* poly_list[MAX_POLYHEDRA];
int32_t poly_load_index = 0;

FixVector wire_view_centre = {160, 100, 0};
FixVector wire_saved_position = zero_vector;
// A constant: this runs before the angle tables exist.
FixMatrix wire_saved_basis = mat_identity;

namespace {

// Name of the library being loaded, for the messages of a faulty file.
std::string load_name = "world1.pol";

// Little-endian int32; a file that ends first stops the program.
int32_t read_i32(FILE* file) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4)
    fatal_error("%s ends before the end of model %d\n", load_name.c_str(), poly_load_index);
  return le::get_i32(b);
}

// Before the message of a model the file cannot hold, the console names the file.
void name_damaged_library() { con_printf("%s holds a damaged model:\n", load_name.c_str()); }

uint8_t read_u8(FILE* file) {
  uint8_t b;
  if (std::fread(&b, 1, 1, file) != 1)
    fatal_error("%s ends before the end of model %d\n", load_name.c_str(), poly_load_index);
  return b;
}

// The models the loader made, slot by slot: a slot may also hold a model that is not the
// loader's (a test's or a benchmark's), which is never deleted here.
Polyhedron* loaded_models[MAX_POLYHEDRA];

void free_poly_list() {
  for (int i = 0; i < MAX_POLYHEDRA; ++i) {
    delete loaded_models[i];
    loaded_models[i] = nullptr;
    poly_list[i] = nullptr;
  }
}

}  // namespace

Polyhedron::Polyhedron(int32_t vertices_wanted, int32_t faces_wanted)
    : faces(new PolyFace[faces_wanted]()),
      normals(new FixVector[vertices_wanted]()),
      intensities(new int32_t[vertices_wanted]()),
      vertices(new FixVector[vertices_wanted]()),
      vertex_count(vertices_wanted),
      face_count(faces_wanted),
      lit(1) {
  occlusion_models_changed();
}

Polyhedron::~Polyhedron() {
  occlusion_models_changed();
  delete[] faces;
  delete[] normals;
  delete[] vertices;
  delete[] intensities;
  delete[] face_groups;
}

void index_faces(Polyhedron& model) {
  occlusion_models_changed();
  delete[] model.face_groups;
  model.face_groups = nullptr;
  // The drawers project at most this many vertices; a corner beyond them reads what it finds.
  const int32_t vertices = std::min(model.vertex_count, MAX_MODEL_VERTICES);
  auto groups = std::make_unique<FaceGroup[]>(size_t(std::max(model.face_count, 0) + 15) / 16);
  for (int32_t f = 0; f < model.face_count; ++f) {
    const PolyFace& face = model.faces[f];
    if (face.vertex_count < 3) continue;
    FaceGroup& group = groups[size_t(f / 16)];
    for (int k = 0; k < 3; ++k) {
      if (face.corner[k] >= vertices) return;
      group.corner[k][f % 16] = face.corner[k];
    }
    group.drawn = static_cast<uint16_t>(group.drawn | 1u << (f % 16));
  }
  model.face_groups = groups.release();
}

Polyhedron* read_polyhedron(FILE* file) {
  const int32_t vertex_count = read_i32(file);
  const int32_t face_count = read_i32(file);
  if (vertex_count == 0 || face_count == 0) return nullptr;
  // The drawers' working buffers hold 100 vertices and 100 faces.
  if (vertex_count < 0 || vertex_count > MAX_MODEL_VERTICES) {
    name_damaged_library();
    fatal_error("Poly %d uses %d verticies (max %d)\n", poly_load_index, vertex_count, MAX_MODEL_VERTICES);
  }
  if (face_count < 0 || face_count > MAX_MODEL_FACES) {
    name_damaged_library();
    fatal_error("Poly %d has %d sides (max %d)\n", poly_load_index, face_count, MAX_MODEL_FACES);
  }

  auto model = std::make_unique<Polyhedron>(vertex_count, face_count);
  for (int32_t i = 0; i < vertex_count; ++i) {
    FixVector& v = model->vertices[i];
    v.x = read_i32(file);
    v.y = read_i32(file);
    v.z = read_i32(file);
    FixVector& n = model->normals[i];
    n.x = read_i32(file);
    n.y = read_i32(file);
    n.z = read_i32(file);
  }
  for (int32_t f = 0; f < face_count; ++f) {
    PolyFace& face = model->faces[f];
    const int32_t corners = read_i32(file);
    if (corners > MAX_FACE_VERTICES || corners < 0) {
      name_damaged_library();
      fatal_error("Poly %d Side %d uses %d (max %d) verticies\n", poly_load_index, f, corners, MAX_FACE_VERTICES);
    }
    face.vertex_count = corners;
    face.colour = read_i32(file);
    face.texture_page = read_i32(file);
    face.face_type = read_u8(file);
    read_u8(file);
    read_u8(file);
    // No library holds more pages than this; the loaded count is checked once the texture
    // library is in (check_poly_texture_pages) and at every draw.
    if (is_textured(face.face_type) && (face.texture_page < 0 || face.texture_page >= MAX_TEXTURE_PAGES)) {
      name_damaged_library();
      fatal_error("Poly %d Side %d uses texture page %d (max %d)\n", poly_load_index, f, face.texture_page,
                  MAX_TEXTURE_PAGES - 1);
    }
    for (int32_t c = 0; c < corners; ++c) {
      face.corner[c] = static_cast<uint8_t>(read_i32(file));
      face.tex_u[c] = static_cast<uint8_t>(read_i32(file));
      face.tex_v[c] = static_cast<uint8_t>(read_i32(file));
      face.corner_extra[c] = static_cast<uint8_t>(read_i32(file));
      // The stored low byte is what the drawers index with.
      if (face.corner[c] >= vertex_count) {
        name_damaged_library();
        fatal_error("Poly %d Side %d corner %d uses vertex %d of %d\n", poly_load_index, f, c, face.corner[c],
                    vertex_count);
      }
    }
  }
  index_faces(*model);
  return model.release();
}

void load_poly_library(const char* file_name) {
  // A second load replaces the models of the first instead of losing them.
  free_poly_list();
  FILE* file = dos_fopen(file_name, "rb");
  if (!file) {
    graphics_close();
    con_printf("%s not found", file_name);
    rtl_exit(1);  // a failure exit is never 0
  }
  load_name = file_name;
  for (int32_t i = 0; i < MAX_POLYHEDRA; ++i) {
    poly_load_index = i;
    poly_list[i] = loaded_models[i] = read_polyhedron(file);
  }
  // The records are bounded, so reading stops after the last one; bytes beyond it mean the
  // file is no library (or never ends, like a link to an endless device).
  const bool more = std::fgetc(file) != EOF;
  std::fclose(file);
  if (more) fatal_error("%s holds more than its %d models\n", load_name.c_str(), MAX_POLYHEDRA);
}

Polyhedron* find_polyhedron(int32_t model) {
  if (model < 0 || model >= MAX_POLYHEDRA) return nullptr;
  return poly_list[model];
}

Polyhedron* require_polyhedron(int32_t model) {
  Polyhedron* poly = find_polyhedron(model);
  if (!poly) {
    graphics_close();
    con_printf("poly_list[%d]==NULL\n", model);
    rtl_exit(1);
  }
  return poly;
}

void check_poly_texture_pages(const char* texture_file) {
  for (int32_t m = 0; m < MAX_POLYHEDRA; ++m) {
    const Polyhedron* poly = poly_list[m];
    if (!poly) continue;
    for (int32_t f = 0; f < poly->face_count; ++f) {
      const PolyFace& face = poly->faces[f];
      if (is_textured(face.face_type) && (face.texture_page < 0 || face.texture_page >= texture_page_count))
        fatal_error("Poly %d Side %d of %s uses texture page %d of the %d in %s\n", m, f, load_name.c_str(),
                    face.texture_page, texture_page_count, texture_file);
    }
  }
}

void poly_reset() {
  free_poly_list();
  poly_load_index = 0;
  wire_view_centre = {160, 100, 0};
  wire_saved_position = zero_vector;
  wire_saved_basis = mat_identity;
  load_name = "world1.pol";
  POLY_CLIPPING_PLANE = 63;
  texture_distance = 65536;
  textures_enabled = 1;
  detail_enabled = 1;
}
