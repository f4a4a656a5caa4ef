// The cockpit in the real program, headless on world 1's first mission: the clock and heading
// tape as drawn, the power keys changing the power display's figures, and the virtual cockpit
// at both resolutions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/png_read.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

struct LoggedText {
  int frame = 0;
  std::string where_and_text;  // "x y colour text"
};

std::vector<LoggedText> read_text_log(const fs::path& path) {
  std::vector<LoggedText> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    out.push_back({std::atoi(line.c_str()), line.substr(space + 1)});
  }
  return out;
}

// The frames in which exactly this text was drawn there, in order.
std::vector<int> frames_of(const std::vector<LoggedText>& log, const std::string& where_and_text) {
  std::vector<int> frames;
  for (const LoggedText& t : log)
    if (t.where_and_text == where_and_text) frames.push_back(t.frame);
  return frames;
}

class CockpitRun : public testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::temp_directory_path() / ("vd_e2e_cockpit_" + std::to_string(::getpid()));
    fs::remove_all(start_);
    ASSERT_TRUE(datagen::build_starter_data(start_.string()));
    fs::create_directories(start_ / "captures");
  }
  void TearDown() override {
    if (!std::getenv("VD_KEEP")) fs::remove_all(start_);
  }

  int run(const std::string& script, int quit_after) {
    std::ofstream(start_ / "script.txt") << script;
    const std::string command = "cd '" + start_.string() +
                                "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=" + std::to_string(quit_after) +
                                " VD_INPUT=script.txt VD_CAPTURE=captures VD_TEXT_LOG=text.log '" VD_TEST_BINARY_DIR
                                "/vandrake' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The capture compared with its reviewed picture tests/e2e/golden/<name>.png
  // (VD_UPDATE_GOLDEN=1 keeps the capture as the new reference instead).
  void expect_capture(const std::string& name, int width, int height) {
    const fs::path capture = start_ / "captures" / (name + ".png");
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

  fs::path start_;
};

// The launch starts the mission at 7.28 s of machine time, so 10.5 s shows 0:03. The chassis-1 bot's middle display is the power display at (188, 135):
// the output setting's figure at (198, 143).
TEST_F(CockpitRun, ClockTapePowerKeysAndTheVirtualCockpit) {
  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      "10.5 capture clock\n"
      // Reactor +10% (scan code 49h), then Reactor -10% (51h) twice.
      "11 key 0x49 down\n11.1 key 0x49 up\n"
      "12 key 0x51 down\n12.1 key 0x51 up\n12.5 key 0x51 down\n12.6 key 0x51 up\n"
      // Virtual View (F2), then Change Visual (F9), which starts again in the cockpit view.
      "13 key F2 down\n13.1 key F2 up\n15 capture view1_320\n"
      "15.5 key F9 down\n15.6 key F9 up\n17 key F2 down\n17.1 key F2 up\n18 capture view1_640\n"
      "19 key Escape down\n19.1 key Escape up\n20 key Escape down\n20.1 key Escape up\n" +
      walk_out_from_results(22);
  ASSERT_EQ(run(script, 60), 0);

  const std::vector<LoggedText> log = read_text_log(start_ / "text.log");
  const std::vector<int> three = frames_of(log, "157 2 252 0:03");
  ASSERT_FALSE(three.empty());
  // The heading tape of a bot facing north: "N" under the middle of the tape, in the HUD colour.
  EXPECT_FALSE(frames_of(log, "158 24 252 N").empty());
  bool north_with_clock = false;
  for (int frame : frames_of(log, "158 24 252 N"))
    if (frame == three.front()) north_with_clock = true;
  EXPECT_TRUE(north_with_clock);

  // 100 until the first key, 110 after it, then 90 after two presses of the other.
  const std::vector<int> at100 = frames_of(log, "198 143 254 100");
  const std::vector<int> at110 = frames_of(log, "198 143 254 110");
  const std::vector<int> at90 = frames_of(log, "198 143 254 90");
  ASSERT_FALSE(at100.empty());
  ASSERT_FALSE(at110.empty());
  ASSERT_FALSE(at90.empty());
  EXPECT_LT(at100.front(), at110.front());
  EXPECT_LT(at110.back(), at90.front());
  EXPECT_TRUE(frames_of(log, "198 143 254 120").empty());

  expect_capture("view1_320", 320, 200);
  expect_capture("view1_640", 640, 480);
}

}  // namespace
