// The real program, headless, on the units-and-buildings mission in place of world 1's first
// mission: the player starts south of the units and buildings, facing them, watches for a few
// seconds in both resolutions and leaves with ESC twice.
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
#include "tests/support/showcase_mission.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

// The frames in which exactly this text was drawn there ("x y colour text"), in order.
std::vector<int> frames_of(const fs::path& log, const std::string& where_and_text) {
  std::vector<int> frames;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.substr(space + 1) == where_and_text)
      frames.push_back(std::atoi(line.c_str()));
  }
  return frames;
}

class ShowcaseRun : public testing::Test {
 protected:
  void SetUp() override {
    // Short: the data directories' names in "dir.flt" have a length limit.
    start_ = fs::temp_directory_path() / ("vd_e2e_show_" + std::to_string(::getpid()));
    fs::remove_all(start_);
    ASSERT_TRUE(datagen::build_starter_data(start_.string()));
    fs::create_directories(start_ / "captures");
  }
  void TearDown() override {
    if (!std::getenv("VD_KEEP")) fs::remove_all(start_);
  }

  // Runs the program on the script; returns its exit code and keeps its console output.
  int run(const std::string& script, int quit_after) {
    std::ofstream(start_ / "script.txt") << script;
    const std::string command = "cd '" + start_.string() +
                                "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=" + std::to_string(quit_after) +
                                " VD_INPUT=script.txt VD_CAPTURE=captures VD_TEXT_LOG=text.log '" VD_TEST_BINARY_DIR
                                "/vandrake' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console_.append(buffer, n);
    const int status = pclose(pipe);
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
  std::string console_;
};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(ShowcaseRun, UnitsAndBuildingsInViewAtBothResolutions) {
  datagen::MissionFolder m = showcase::mission();
  // One objective that nothing in the mission meets, so that it runs until left.
  m.objectives = {{0, 1, 0, "Watch the units."}};
  // Every start slot just south of the tanks, facing north toward them and the buildings' rows.
  for (datagen::LayoutSlot& slot : m.layout.slots) slot = {205, 288, 0};
  const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));

  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      "10.5 capture showcase_320\n"
      "11 key F9 down\n11.1 key F9 up\n12.5 capture showcase_640\n"
      "13 key Escape down\n13.1 key Escape up\n"
      "14 key Escape down\n14.1 key Escape up\n" +
      walk_out_from_results(16);
  EXPECT_EQ(run(script, 40), 0);
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;

  const fs::path log = start_ / "text.log";
  // The mission ran: its clock reached 0:03 in the cockpit.
  EXPECT_FALSE(frames_of(log, "157 2 252 0:03").empty());
  // Left, not won: the hint after the first ESC, and no mission-complete line.
  EXPECT_FALSE(frames_of(log, "12 2 252 Hit ESC Again to Exit").empty());
  EXPECT_TRUE(frames_of(log, "12 2 252 MISSION COMPLETE PRESS ESC TO EXIT").empty());
  bool aborted = false;  // the results screen's verdict
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    aborted = aborted || line.find(" MISSION ABORTED") != std::string::npos;
  EXPECT_TRUE(aborted);

  expect_capture("showcase_320", 320, 200);
  expect_capture("showcase_640", 640, 480);
}

}  // namespace
