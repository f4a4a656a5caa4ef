// seeds: GAMEDATA/polys/world1.pol
#include "fuzz/harness.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/poly.h"

// Every model the library gave is also drawn, near (through the clipping path) and farther
// off, turned, so that what its faces and points hold is used as the game uses it.
FUZZ_FILE("world1.pol") {
  static bool drawing = false;
  if (!drawing) {
    graphics_init();
    drawing = true;
  }
  frame_buffer = frame_memory;
  load_poly_library("world1.pol");
  check_poly_texture_pages("texlib.tex");
  const FixMatrix turned = mat_from_angles(300, -200, 100);
  for (Polyhedron* model : poly_list) {
    if (!model) continue;
    draw_polyhedron(model, {0, 1478, -98}, mat_identity);
    draw_polyhedron(model, {200, 12000, 300}, turned);
    draw_polyhedron(model, {0, 30000, 0}, turned);
  }
}
