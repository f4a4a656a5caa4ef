// The real program, headless on a patrol mission in place of world 1's first: the pilot ejects with Ctrl+X, the pod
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
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class EjectionRun : public ProgramRun {
};

// The launch starts the mission at 7.28 s of machine time; Ctrl+X comes at 10.3 s. A nominal
// frame is 60 ms, so 61 of them end the mission near 13.96 s.
TEST_F(EjectionRun, CtrlXEjectsAndTheMissionEndsAboutSixtyOneNominalFramesLater) {
  ASSERT_TRUE(patrolmission::install(start_));
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "10.3 key Left Ctrl down\n10.3 key X down\n10.5 key X up\n10.5 key Left Ctrl up\n"
                             "11 capture pod_early\n12.5 capture pod_later\n"
                             "13.7 capture before_end\n14.3 capture after_end\n" +
                             walk_out_from_results(20);
  EXPECT_EQ(run(script, 60), 0);
  // The cockpit's clock showed until the ejection, 3 s into the mission.
  EXPECT_FALSE(frames_of(text_log(), "0:03").empty());
  EXPECT_TRUE(frames_of(text_log(), "0:04").empty());
  // A lost bot sends the pilot to the arming bay after the debriefing, where the second bot
  // stands.
  EXPECT_FALSE(frames_at(text_log(), 40, 60, 252, "Mission Debriefing").empty());
  EXPECT_FALSE(frames_at(text_log(), 81, 351, 101, "Bot Number : 2").empty());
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
