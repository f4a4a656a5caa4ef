// The real program run headless on a fresh copy of the starter data: an input script on the
// virtual clock, with its captures and text log kept in the start folder for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"
#include "tests/support/fixture_file.h"

namespace programrun {

namespace fs = std::filesystem;

// One line of the text log: the frame, position, colour and text.
struct LoggedText {
  int frame = 0, x = 0, y = 0, colour = 0;
  std::string text;
};

// A network run's machines log some 160,000 lines each; the log is read whole and its numbers
// taken by hand, as a stream per line took most of a test's own time.
inline std::vector<LoggedText> read_text_log(const fs::path& path) {
  std::vector<LoggedText> out;
  std::ifstream in(path, std::ios::binary);
  std::string all;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (!in || error) return out;
  all.resize(size);
  in.read(all.data(), static_cast<std::streamsize>(size));
  all.resize(static_cast<size_t>(in.gcount()));
  const char* p = all.data();
  const char* const end = p + all.size();
  out.reserve(size_t(std::count(p, end, '\n')) + 1);
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!eol) eol = end;
    LoggedText t;
    // Four numbers, then one space and the text; a line that breaks off keeps what it had.
    bool whole = true;
    for (int* field : {&t.frame, &t.x, &t.y, &t.colour}) {
      while (p < eol && (*p == ' ' || *p == '\t')) ++p;
      const auto [after, failed] = std::from_chars(p, eol, *field);
      if (failed != std::errc()) {
        whole = false;
        break;
      }
      p = after;
    }
    if (whole) {
      if (p < eol && *p == ' ') ++p;
      t.text.assign(p, eol);
    }
    out.push_back(std::move(t));
    p = eol + 1;
  }
  return out;
}

// The frames in which the text was drawn, anywhere, in order.
inline std::vector<int> frames_of(const std::vector<LoggedText>& log, const std::string& text) {
  std::vector<int> frames;
  for (const LoggedText& t : log)
    if (t.text == text) frames.push_back(t.frame);
  return frames;
}

// The frames in which the text was drawn at (x, y) in that colour, in order.
inline std::vector<int> frames_at(const std::vector<LoggedText>& log, int x, int y, int colour,
                                  const std::string& text) {
  std::vector<int> frames;
  for (const LoggedText& t : log)
    if (t.x == x && t.y == y && t.colour == colour && t.text == text) frames.push_back(t.frame);
  return frames;
}

// An environment variable set for the program runs of one scope.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  const char* name_;
};

// The capture <name>.png of `folder` compared with its reviewed picture
// tests/e2e/golden/<name>.png (VD_UPDATE_GOLDEN=1 keeps the capture as the new reference instead).
inline void expect_capture_in(const fs::path& folder, const std::string& name, int width, int height) {
  const fs::path capture = folder / (name + ".png");
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png_rgb(capture.string(), w, h, rgb)) << name;
  EXPECT_EQ(w, width) << name;
  EXPECT_EQ(h, height) << name;
  const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/e2e/golden/" + name + ".png";
  if (std::getenv("VD_UPDATE_GOLDEN")) fs::copy_file(capture, golden, fs::copy_options::overwrite_existing);
  if (!png_matches(golden, w, h, rgb)) {
    const std::string kept = std::string(VD_TEST_BINARY_DIR) + "/" + name + ".png";
    fs::copy_file(capture, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the capture differs from " << golden << "; see " << kept;
  }
}

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    start_ = fs::temp_directory_path() / ("vd_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(start_);
    ASSERT_TRUE(vd_test::install_starter_data(start_.string()));
    fs::create_directories(start_ / "captures");
  }
  void TearDown() override {
    if (!std::getenv("VD_KEEP")) fs::remove_all(start_);
  }

  // Runs the program on the script; returns its exit code and keeps its console and error
  // output. A run still going after `seconds_allowed` is killed and fails the test (the caller's
  // trace says which run); its result is then -1.
  int run(const std::string& script, double quit_after, int seconds_allowed = 600) {
    vd_test::write_fixture(start_ / "script.txt", script);
    char quit[32];
    std::snprintf(quit, sizeof quit, "%g", quit_after);
    const std::string command = "cd '" + start_.string() +
                                "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=" + quit +
                                " VD_INPUT=script.txt VD_CAPTURE=captures VD_TEXT_LOG=text.log timeout -s KILL " +
                                std::to_string(seconds_allowed) + " '" VD_TEST_BINARY_DIR "/vandrake' 2>errors.txt";
    errors_.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console_.append(buffer, n);
    const int status = pclose(pipe);
    std::ifstream errors(start_ / "errors.txt", std::ios::binary);
    errors_.assign(std::istreambuf_iterator<char>(errors), {});
    // The shell reports the kill as 128 + its number.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) {
      ADD_FAILURE() << "still running after " << seconds_allowed << " s; killed";
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<LoggedText> text_log() const { return read_text_log(start_ / "text.log"); }

  // A capture's pixels, packed RGB, with its size; empty (a failure noted) when it is missing.
  std::vector<uint8_t> capture_rgb(const std::string& name, int* width = nullptr, int* height = nullptr) const {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(read_png_rgb((start_ / "captures" / (name + ".png")).string(), w, h, rgb)) << name;
    if (width) *width = w;
    if (height) *height = h;
    return rgb;
  }

  // The capture compared with its reviewed picture (expect_capture_in).
  void expect_capture(const std::string& name, int width, int height) {
    expect_capture_in(start_ / "captures", name, width, height);
  }

  fs::path start_;
  std::string console_;
  std::string errors_;  // the last run's
};

}  // namespace programrun
