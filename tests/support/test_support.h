// Helpers the test programs share: a headless machine on the virtual clock, a scratch folder
// per test, whole-file reading and writing, and the VGA's index/data register pairs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "tests/support/fixture_file.h"

// No window, and a clock that moves only when the program waits or presents, so timings are
// exact.
inline MachineSettings headless_machine() {
  MachineSettings s;
  s.display = DisplayKind::Headless;
  s.clock = ClockKind::Virtual;
  return s;
}

inline void start_headless_machine() { machine_init(headless_machine()); }

// Removes the folders handed out by fresh_test_dir when their test ends, so runs leave no
// litter in the temporary folder (a set a failing test wants to look at is gone too: rerun it
// under a debugger to keep it).
class TestDirCleaner : public testing::EmptyTestEventListener {
 public:
  static void keep_until_test_end(const std::filesystem::path& dir) {
    static TestDirCleaner* cleaner = [] {
      auto* listener = new TestDirCleaner;  // owned by gtest's listener list
      cleaner_instance() = listener;
      testing::UnitTest::GetInstance()->listeners().Append(listener);
      // A death test's child ends through exit() and never reaches the end of its test; a
      // forked child leaves its parent's folders alone.
      std::atexit([] { cleaner_instance()->remove_all(); });
      return listener;
    }();
    cleaner->dirs_.push_back({::getpid(), dir});
  }

 private:
  static TestDirCleaner*& cleaner_instance() {
    static TestDirCleaner* instance = nullptr;
    return instance;
  }
  void remove_all() {
    std::error_code ignored;
    for (const auto& [owner, dir] : dirs_)
      if (owner == ::getpid()) std::filesystem::remove_all(dir, ignored);
    dirs_.clear();
  }
  void OnTestEnd(const testing::TestInfo&) override { remove_all(); }
  std::vector<std::pair<pid_t, std::filesystem::path>> dirs_;
};

// An empty folder of the running test's own, "<temp>/<prefix>_<pid>_<test name>", so that
// test programs run side by side never share one; it is removed when the test ends. A
// parameterised test's name ends in "/<index>", which would make a folder inside a folder and
// leave the outer one behind, so the name's slashes become underscores.
inline std::filesystem::path fresh_test_dir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const fs::path dir = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  TestDirCleaner::keep_until_test_end(dir);
  return dir;
}

// A fixture file that cannot be written fails the test at once (see write_fixture).
inline void write_file(const std::filesystem::path& path, const std::string& bytes) { vd_test::write_fixture(path, bytes); }

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  machine_flush_text_log();  // the text log may be the file, its frame not yet presented
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A VGA register behind an index port, its data port next to it.
inline uint8_t read_reg(uint16_t index_port, uint8_t index) {
  outp(index_port, index);
  return inp(static_cast<uint16_t>(index_port + 1));
}

inline void write_reg(uint16_t index_port, uint8_t index, uint8_t value) {
  outp(index_port, index);
  outp(static_cast<uint16_t>(index_port + 1), value);
}

// Host mouse input as the window would deliver it.
inline void host_mouse_move(int dx, int dy) {
  HostInputEvent e;
  e.kind = HostInputEvent::MouseMove;
  e.dx = dx;
  e.dy = dy;
  machine_input_event(e);
}

inline void host_mouse_button(int button, bool down) {
  HostInputEvent e;
  e.kind = HostInputEvent::MouseButton;
  e.button = button;
  e.down = down;
  machine_input_event(e);
}
