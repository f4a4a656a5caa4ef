// seeds: GAMEDATA/bot/*.bui
#include <filesystem>

#include "fuzz/harness.h"
#include "platform/startup.h"
#include "render/poly.h"
#include "units/build.h"

// A building built from the input as its layout, with every model slot holding one small
// shape; a model number outside the library ends in the missing-model exit.
FUZZ_BYTES(data, size) {
  static Polyhedron* shape = [] {
    auto* p = new Polyhedron(1, 0);
    for (Polyhedron*& slot : poly_list) slot = p;
    return p;
  }();
  (void)shape;
  std::filesystem::create_directories(fuzz_path("bot"));
  fuzz_write("bot/build77.bui", data, size);
  data_dirs[3] = ".";
  Building building(77);
}
