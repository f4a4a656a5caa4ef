// The real program, headless on world 1's first mission: the pilot ejects with Ctrl+X, the pod
// climbs out of the wreck and the mission ends some 61 nominal frames later.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/png_read.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

// The frames of the text log in which the text was drawn, in order.
std::vector<int> frames_of(const fs::path& path, const std::string& text) {
  std::vector<int> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int frame = 0, x = 0, y = 0, colour = 0;
    std::string rest;
    fields >> frame >> x >> y >> colour;
    std::getline(fields, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (rest == text) frames.push_back(frame);
  }
  return frames;
}

class EjectionRun : public testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::temp_directory_path() / ("vd_e2e_eject_" + std::to_string(::getpid()));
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
                                "/vandrake' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console_.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path start_;
  std::string console_;
};

// The launch starts the mission at 7.28 s of machine time; Ctrl+X comes at 10.3 s. A nominal
// frame is 60 ms, so 61 of them end the mission near 13.96 s.
TEST_F(EjectionRun, CtrlXEjectsAndTheMissionEndsAboutSixtyOneNominalFramesLater) {
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "10.3 key Left Ctrl down\n10.3 key X down\n10.5 key X up\n10.5 key Left Ctrl up\n"
                             "11 capture pod_early\n12.5 capture pod_later\n"
                             "13.7 capture before_end\n14.3 capture after_end\n" +
                             walk_out_from_results(20);
  EXPECT_EQ(run(script, 60), 0);
  // The cockpit's clock showed until the ejection, 3 s into the mission.
  EXPECT_FALSE(frames_of(start_ / "text.log", "0:03").empty());
  EXPECT_TRUE(frames_of(start_ / "text.log", "0:04").empty());
  // A lost bot sends the pilot to the arming bay after the debriefing.
  EXPECT_NE(console_.find("Screen 27 (Debriefing)\nScreen 3 (Arming bay)"), std::string::npos) << console_;
  // The chase view of the mission until just before 61 nominal frames, the front end's screen
  // just after.
  for (const auto& [name, width, height] :
       {std::tuple{"pod_early", 320, 200}, {"pod_later", 320, 200}, {"before_end", 320, 200}, {"after_end", 640, 480}}) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb((start_ / "captures" / (std::string(name) + ".png")).string(), w, h, rgb)) << name;
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(h, height) << name;
  }
}

}  // namespace
