// The real program around the missions: the intro's film and three pictures before the station,
// and the mission's wireframe map view.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

namespace {

using namespace programrun;

class FrameRun : public ProgramRun {};

// Without input the opening film (about 4 s) is followed by the three pictures, 7 s each, then
// the film into the station; the station shows by 27.5 s.
TEST_F(FrameRun, IntroShowsItsThreePicturesSevenSecondsApartThenTheStation) {
  const std::string script = "6 capture intro_publisher\n12.5 capture intro_maker\n13.5 capture intro_maker_later\n"
                             "20 capture intro_title\n27.5 capture intro_station\n" +
                             leave_from_station(28);
  EXPECT_EQ(run(script, 45), 0);
  expect_capture("intro_publisher", 640, 480);
  expect_capture("intro_maker", 640, 480);
  expect_capture("intro_title", 640, 480);
  // The maker's picture appeared between 6 and 12.5 s and still shows a second later.
  expect_capture("intro_maker_later", 640, 480);
  const std::vector<LoggedText> log = text_log();
  ASSERT_FALSE(frames_of(log, "Go on Campaign").empty());
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
}

// View 3 of world 1's first mission: the ground's wireframe, the markers, "YOU" and the
// compass inside the tactical picture's window.
TEST_F(FrameRun, MapViewDrawsTheGroundTheMarkersAndTheCompass) {
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "8 key F4 down\n8.1 key F4 up\n10 capture map_view\n"
                             "10.5 key Escape down\n10.6 key Escape up\n11 key Escape down\n11.1 key Escape up\n" +
                             walk_out_from_results(13);
  EXPECT_EQ(run(script, 40), 0);
  const std::vector<LoggedText> log = text_log();
  int compass = 0, you = 0;
  for (const LoggedText& t : log) {
    if (t.colour == 253 && (t.text == "N" || t.text == "S" || t.text == "E" || t.text == "W")) ++compass;
    if (t.colour == 253 && t.text == "YOU") ++you;
  }
  EXPECT_GT(compass, 0);
  EXPECT_GT(you, 0);
  expect_capture("map_view", 320, 200);
}

}  // namespace
