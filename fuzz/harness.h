// What every fuzz target shares: a headless machine on the virtual clock whose current
// directory is a scratch start directory of this process, and a way to run a loader so that
// its failure exit (fatal_error, rtl_exit) returns to the target instead of ending the process.
//
// A target is one file in fuzz/targets/: a "// seeds:" line naming starter-data files (globs
// relative to the start directory the builder writes) and one of the two forms below.
//
//   FUZZ_FILE("player.cfg") { load_player_config(&controls, "player.cfg"); }
//       the input is written as that file of the start directory, then the body runs;
//   FUZZ_BYTES(data, size) { ... }
//       the body gets the input itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Brings the machine up and enters the start directory (once per process).
void fuzz_setup();
// Host path of a file in the start directory.
std::string fuzz_path(const char* name);
// Writes the bytes as a file of the start directory.
void fuzz_write(const char* name, const uint8_t* data, size_t size);
// Fills every empty model slot with a bare cube, enough for units to fit their parts to.
void fuzz_fill_models();
// Runs `body`; a failure exit inside it comes back here. The machine's current directory and
// the data directories are put back afterwards, so the next input starts where this one did.
void fuzz_run(const std::function<void()>& body);

#define FUZZ_FILE(name)                                                                  \
  static void fuzz_body();                                                               \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {              \
    fuzz_setup();                                                                        \
    fuzz_write(name, data, size);                                                        \
    fuzz_run(fuzz_body);                                                                 \
    return 0;                                                                            \
  }                                                                                      \
  static void fuzz_body()

#define FUZZ_BYTES(data_name, size_name)                                                 \
  static void fuzz_body(const uint8_t* data_name, size_t size_name);                     \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {              \
    fuzz_setup();                                                                        \
    fuzz_run([&] { fuzz_body(data, size); });                                            \
    return 0;                                                                            \
  }                                                                                      \
  static void fuzz_body(const uint8_t* data_name, size_t size_name)
