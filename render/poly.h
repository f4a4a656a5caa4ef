// Polyhedral models: the library loaded from "world1.pol" at start-up, and their drawing in
// camera space (lit vertices, table or near-plane projection, back faces dropped, each face
// handed to the rasteriser of its type).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/fixmath.h"

constexpr int MAX_POLYHEDRA = 1000;
constexpr int MAX_FACE_VERTICES = 10;
constexpr int MAX_MODEL_VERTICES = 100;
constexpr int MAX_MODEL_FACES = 100;

// Depth below which the clipped drawer cuts faces.
constexpr int32_t NEAR_PLANE = 256;
// Models whose origin lies nearer than this are drawn through the clipping path.
constexpr int32_t NEAR_MODEL_DEPTH = 16384;

// How a face is drawn; 3 and 8..255 are never drawn.
enum FaceType : uint8_t {
  FACE_FLAT = 0,
  FACE_GOURAUD_RAMP = 1,
  FACE_TEXTURED = 2,
  FACE_HIDDEN = 3,
  FACE_TRANSLUCENT = 4,
  FACE_TEXTURED_MASKED = 5,
  FACE_GOURAUD_SHADED = 6,
  FACE_OUTLINE = 7,
};
// Faces drawn from a texture page; the page they name must be one a library can hold.
constexpr bool is_textured(uint8_t face_type) { return face_type == FACE_TEXTURED || face_type == FACE_TEXTURED_MASKED; }

// One flat convex face; corners run clockwise on the screen when seen from the front. Only
// the first `vertex_count` entries of the corner arrays mean anything.
struct PolyFace {
  uint8_t corner[MAX_FACE_VERTICES];        // index into the model's vertices
  uint8_t tex_u[MAX_FACE_VERTICES];         // texel column 0..63
  uint8_t tex_v[MAX_FACE_VERTICES];         // texel row 0..63
  uint8_t corner_extra[MAX_FACE_VERTICES];  // kept from the file, unused
  int32_t texture_page;
  int32_t colour;  // lit base colour, shade table (translucent) or line colour (outline)
  int32_t vertex_count;
  uint8_t face_type;
};

// The first three corners of 16 faces, laid out for the drawers' facing test of 16 faces at
// once: the corners by position, then a bit for each face of 3 or more corners.
struct alignas(64) FaceGroup {
  uint8_t corner[3][16];
  uint16_t drawn;
};

// The light a lit model's intensities were last worked out in: its light directions in model
// space and their levels. Without a second light, the main one's direction and level 0 stand
// for it, which light the same as none.
struct LightingKey {
  FixVector main, second;
  int32_t level = 0, second_level = 0;
  bool made = false;
};

// One loaded model; it owns its arrays.
struct Polyhedron {
  PolyFace* faces = nullptr;
  FixVector* normals = nullptr;     // unit normals, length 1024
  // 0..63; a draw of a lit model that reaches the window rewrites them when the model's light is
  // not the one they were worked out in (lit_by).
  int32_t* intensities = nullptr;
  FixVector* vertices = nullptr;    // model space, 1024 = 1.0
  int32_t vertex_count = 0;
  int32_t face_count = 0;
  int32_t lit = 1;  // 0: draws use `intensities` as they stand
  // The faces in groups of 16 (index_faces); null until made, and for a model with a face whose
  // corner lies beyond its vertices. Without them the drawers test the faces one by one.
  FaceGroup* face_groups = nullptr;
  // A caller that changes the normals of a lit model, or writes its intensities, clears this.
  LightingKey lit_by;

  // Allocates the arrays (zeroed) for the given counts.
  Polyhedron(int32_t vertex_count, int32_t face_count);
  ~Polyhedron();
  Polyhedron(const Polyhedron&) = delete;
  Polyhedron& operator=(const Polyhedron&) = delete;
};

// Makes the model's face_groups from its faces (the loader does so for every model). A model
// whose faces change afterwards is indexed again, or its drawings use the old corners.
void index_faces(Polyhedron& model);

// Slot numbers are record positions in the library file; null = empty slot.
extern Polyhedron* poly_list[MAX_POLYHEDRA];
// Slot of the record being read (quoted by the loader's messages).
extern int32_t poly_load_index;

// Fills poly_list from the named file in the current directory. A missing file returns to
// text mode, prints "<name> not found" and exits with code 1. A file that ends early or goes
// on after its 1000th record, a negative count, a model beyond 100 vertices or faces, a face beyond 10 corners, a corner
// outside its model or a textured face naming a page no library can hold (outside 0..499)
// stops the program through fatal_error naming the file or the model. Models already loaded
// are freed first.
void load_poly_library(const char* file_name);
// Back to the start state (tests and benchmarks): the loaded models deleted, every slot empty
// (a model put in a slot by its caller stays the caller's), the drawing limits and switches
// and the wireframe view as at start.
void poly_reset();
// One record of the library being loaded: a new model, or null for an empty slot.
Polyhedron* read_polyhedron(FILE* file);

// Stops the program (text mode, "poly_list[%d]==NULL\n" on the console, exit code 1) when
// `model` names no loaded model; otherwise returns it. For callers that cannot do without
// the model.
Polyhedron* require_polyhedron(int32_t model);
// The loaded model of that number, or null for an empty or out-of-range slot.
Polyhedron* find_polyhedron(int32_t model);

// Stops the program through fatal_error naming the model and face when a textured face names
// a page beyond the `texture_page_count` pages loaded from `texture_file` (named on the
// console with the polyhedron library). For start-up, once both libraries are loaded; until
// then a face with such a page draws flat in its stored colour.
void check_poly_texture_pages(const char* texture_file);

// --- Drawing settings ---

extern int32_t POLY_CLIPPING_PLANE;  // far limit of model drawing, units of 1024 (63)
extern int32_t texture_distance;     // depth beyond which textured faces draw flat (65536)
extern int32_t textures_enabled;     // 0: textured faces draw flat (1)
extern int32_t detail_enabled;       // 0: translucent faces draw flat (1)

// The wireframe target display projects around this screen point; the saved position and
// basis are the display's own.
extern FixVector wire_view_centre;     // (160, 100, 0)
extern FixVector wire_saved_position;  // zero_vector
extern FixMatrix wire_saved_basis;     // identity

// Tests: whether the model passes take their widest forms the processor and the row path allow
// (AVX-512, else AVX2: the start state) or the plain ones; gives the previous setting.
bool poly_set_wide(bool on);
// Tests: the model passes' AVX-512 forms, their AVX2 ones (taken in place of AVX-512 where the
// 64-byte path is not in use), or the plain ones. False, changing nothing, where the processor or
// the row path lacks the instructions; poly_set_wide(true) goes back to the start state.
enum class PolyPasses { Plain, Avx2, Avx512 };
bool poly_use_passes(PolyPasses passes);

// Draws a model whose origin lies at camera-space p with camera-space orientation M (model
// axes seen from the camera). Nothing for null or beyond POLY_CLIPPING_PLANE * 1024; depths
// below 16384 go to the clipping path.
void draw_polyhedron(Polyhedron* poly, FixVector p, const FixMatrix& M);
// The same with every face clipped at NEAR_PLANE; no far limit.
void draw_polyhedron_clipped(Polyhedron* poly, FixVector p, const FixMatrix& M);
// Outlines the front faces in one colour around wire_view_centre; nothing for null or a depth
// outside 2048..65536.
void draw_polyhedron_wire(Polyhedron* poly, FixVector p, const FixMatrix& M, uint8_t colour);
