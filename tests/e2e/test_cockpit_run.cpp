// The cockpit in the real program, headless on world 1's first mission: the clock and heading
// tape as drawn, the power keys changing the power display's figures, a glass display framed
// where it is darkened, and the virtual cockpit at both resolutions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class CockpitRun : public ProgramRun {
};

// The launch starts the mission at 7.28 s of machine time, so 10.5 s shows 0:03. The chassis-1 bot's middle display is the power display at (188, 135):
// the output setting's figure at (198, 143).
TEST_F(CockpitRun, ClockTapePowerKeysAndTheVirtualCockpit) {
  ASSERT_TRUE(patrolmission::install(start_));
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
  const std::vector<int> three = frames_at(log, 157, 2, 252, "0:03");
  ASSERT_FALSE(three.empty());
  // The heading tape of a bot facing north: "N" under the middle of the tape, in the HUD colour.
  EXPECT_FALSE(frames_at(log, 158, 24, 252, "N").empty());
  bool north_with_clock = false;
  for (int frame : frames_at(log, 158, 24, 252, "N"))
    if (frame == three.front()) north_with_clock = true;
  EXPECT_TRUE(north_with_clock);

  // 100 until the first key, 110 after it, then 90 after two presses of the other.
  const std::vector<int> at100 = frames_at(log, 198, 143, 254, "100");
  const std::vector<int> at110 = frames_at(log, 198, 143, 254, "110");
  const std::vector<int> at90 = frames_at(log, 198, 143, 254, "90");
  ASSERT_FALSE(at100.empty());
  ASSERT_FALSE(at110.empty());
  ASSERT_FALSE(at90.empty());
  EXPECT_LT(at100.front(), at110.front());
  EXPECT_LT(at110.back(), at90.front());
  EXPECT_TRUE(frames_at(log, 198, 143, 254, "120").empty());

  // Its right display is glass at (225, 38): the view darkened over columns 225..296 and the
  // frame's inner edge right against it on both sides, columns 224 and 297.
  int width = 0, height = 0;
  const std::vector<uint8_t> clock = capture_rgb("clock", &width, &height);
  ASSERT_EQ(width, 320);
  auto rgb = [&](int x, int y) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return std::array<uint8_t, 3>{clock[i], clock[i + 1], clock[i + 2]};
  };
  for (int y = 45; y <= 90; ++y) EXPECT_EQ(rgb(297, y), rgb(224, y)) << "row " << y;

  expect_capture("view1_320", 320, 200);
  expect_capture("view1_640", 640, 480);
}

}  // namespace
