// The real program around the missions: the intro's film and three pictures before the station,
// and the mission's wireframe map view.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/brief_writer.h"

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

namespace {

// The holoprojector's "Mission Briefing" for world 1's first mission: the flight over the map
// with the pages' lines, then "Planet View" back to the holoprojector.
TEST_F(FrameRun, BriefingFliesOverTheMapWithItsPagesAndReturnsToThePlanet) {
  const std::string script = std::string(SKIP_INTRO) +
                             "1.5 mouse move -2000 -2000\n"
                             "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"  // (80, 230): campaign
                             "6 mouse move 640 -160\n6.5 mouse left down\n6.6 mouse left up\n"  // (400, 150)
                             "9 mouse move -560 610\n9.5 mouse left down\n9.52 mouse left up\n"  // (120, 455)
                             "10.6 capture briefing_1s\n12.6 capture briefing_3s\n"
                             "16 mouse move 420 -14\n16.5 mouse left down\n16.6 mouse left up\n"  // (330, 448)
                             "18 key Escape down\n18.1 key Escape up\n"  // the holoprojector
                             "19 key Escape down\n19.1 key Escape up\n" +  // the ship room
                             leave_from_station(21);
  EXPECT_EQ(run(script, 60), 0);
  const std::vector<LoggedText> log = text_log();
  const datagen::MissionBriefing briefing = datagen::starter_briefing(1, 1, datagen::starter_mission(1, 1));
  const std::vector<int> first = frames_at(log, 55, 20, 252, briefing.pages[0]);
  const std::vector<int> second = frames_at(log, 55, 20, 252, briefing.pages[1]);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_LT(first.front(), second.front());
  // Back on the holoprojector after "Planet View": its mission description under the globe.
  int description = 0;
  for (const LoggedText& t : log)
    if (t.x == 94 && t.y == 123 && t.frame > second.back()) description = t.frame;
  EXPECT_GT(description, 0);
  expect_capture("briefing_1s", 640, 480);
  expect_capture("briefing_3s", 640, 480);
}

}  // namespace
