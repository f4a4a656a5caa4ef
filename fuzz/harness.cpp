#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/startup.h"
#include "render/poly.h"

namespace {

// What a failure exit throws back to fuzz_run.
struct LoaderExit {
  int code;
};

[[noreturn]] void exit_to_harness(int code) { throw LoaderExit{code}; }

std::filesystem::path& start_dir() {
  static std::filesystem::path dir;
  return dir;
}

void remove_start_dir() {
  std::error_code error;
  std::filesystem::remove_all(start_dir(), error);
}

}  // namespace

void fuzz_fill_models() {
  static Polyhedron* cube = [] {
    auto* p = new Polyhedron(8, 0);
    for (int i = 0; i < 8; ++i) p->vertices[i] = {(i & 1) ? 512 : -512, (i & 2) ? 512 : -512, (i & 4) ? 512 : -512};
    return p;
  }();
  for (Polyhedron*& model : poly_list)
    if (!model) model = cube;
}

void fuzz_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  MachineSettings settings;
  settings.display = DisplayKind::Headless;
  settings.clock = ClockKind::Virtual;  // the one-second pause of fatal_error costs nothing
  machine_init(settings);
  start_dir() = std::filesystem::temp_directory_path() / ("vd_fuzz_" + std::to_string(::getpid()));
  std::filesystem::remove_all(start_dir());
  std::filesystem::create_directories(start_dir());
  std::atexit(remove_start_dir);
  if (dos_chdir(start_dir().c_str()) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", start_dir().c_str());
    std::abort();
  }
  // Every data directory is the start directory, so a loader finds its file wherever it looks.
  for (std::string& dir : data_dirs) dir = dos_getcwd();
  rtl_set_exit_hook(exit_to_harness);
}

std::string fuzz_path(const char* name) { return (start_dir() / name).string(); }

void fuzz_write(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(fuzz_path(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void fuzz_run(const std::function<void()>& body) {
  try {
    body();
  } catch (const LoaderExit&) {
    // A refused file is an expected outcome; only crashes and sanitizer reports are findings.
  }
  dos_chdir(start_dir().c_str());
  for (std::string& dir : data_dirs) dir = dos_getcwd();
}
