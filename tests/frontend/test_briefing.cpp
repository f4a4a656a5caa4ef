// The briefing's flight, pages and summary, its ways out, a mission without its folder, and
// the debriefing's choice of text and voice; each on a mission folder of the test's own.
#include <string>

#include "frontend/briefing.h"
#include "frontend/mapview.h"
#include "frontend/options.h"
#include "net/net.h"
#include "platform/bytes.h"
#include "render/terrain.h"
#include "tests/frontend/station_fixture.h"
#include "tests/support/fixture_file.h"
#include "tools/brief_writer.h"
#include "tools/frame_pictures.h"

namespace {

namespace fs = std::filesystem;

class BriefingTest : public StationScreensTest {
 protected:
  void SetUp() override {
    static const bool written = datagen::write_frame_pictures((data_folder() / "SCREENS").string());
    ASSERT_TRUE(written);
    StationScreensTest::SetUp();
  }
  // A screen left on a press never reads the release: the next test starts with the button up.
  void TearDown() override {
    mouse.left = 0;
    StationScreensTest::TearDown();
  }
  // The missions' folders are the test's own: world_1\miss1 under its start folder.
  void start_here(const std::string& script, double quit_after) {
    start(script, quit_after);
    data_dirs[12] = data_dirs[0];
    briefing_voices_on = 0;
    current_world = 1;
    current_mission = 1;
  }
  fs::path folder() const { return dir_ / "world_1" / "miss1"; }
  void write_mission(const datagen::MissionBriefing& b) {
    fs::create_directories(folder());
    vd_test::require_written(datagen::write_mission_briefing(folder().string(), b), folder());
  }
  static datagen::MissionBriefing three_points() {
    datagen::MissionBriefing b;
    b.summary = "Summary of the mission";
    b.key_points = {{0, 0, 40 * 1024, 0, 3700, 10, 1}, {60 * 1024, 60 * 1024, 40 * 1024, 0, 3700, 10, 2},
                    {120 * 1024, 60 * 1024, 40 * 1024, 0, 3700, 10, 2}};
    b.pages = {"The first page", "The second page"};
    return b;
  }
  static std::string click_at(double t, int dx, int dy) {
    char line[160];
    std::snprintf(line, sizeof line, "%g mouse move %d %d\n%g mouse left down\n%g mouse left up\n", t, 2 * dx, 2 * dy,
                  t + 0.1, t + 0.2);
    return line;
  }
};

TEST_F(BriefingTest, FlightShowsThePagesThenTheSummaryScrolls) {
  // Six key points: a short first leg, then four of about 1.2 s. Button 3 at (120, 458) shows
  // the summary for the rest of the pass, where button 1 at (425, 413) scrolls up and button 0
  // at (245, 410) back down; the flight then starts again.
  start_here(click_at(0.5, 20, 358) + click_at(2.0, 305, -45) + click_at(3.0, -180, -3), 8);
  datagen::MissionBriefing b = three_points();
  for (int k = 3; k < 6; ++k) b.key_points.push_back({k * 60 * 1024, 0, 40 * 1024, 0, 3700, 10, 2});
  write_mission(b);
  briefing_screen.Enter();
  briefing_screen.Run();
  briefing_screen.Leave();
  EXPECT_GT(frame_of("The first page"), 0);
  EXPECT_TRUE(logged(55, 20, 252, "The first page"));
  EXPECT_TRUE(logged(55, 20, 252, "The second page"));
  EXPECT_LT(frame_of("The first page"), frame_of("The second page"));
  // load_text_file puts a blank before the text.
  EXPECT_TRUE(logged(55, 20, 252, " Summary of the mission"));
  EXPECT_TRUE(logged(55, 13, 252, " Summary of the mission"));
  // Without voices the legs lengthen from 5 frames towards 1.2 s.
  EXPECT_GT(briefing_screen.frames_per_leg, 40);
  EXPECT_EQ(previous_screen, SCREEN_BRIEFING);
}

TEST_F(BriefingTest, ButtonsLeaveForTheirScreens) {
  struct Case {
    int x, y;
    int32_t screen;
  } cases[] = {{330, 450, SCREEN_HOLOPROJECTOR}, {600, 200, SCREEN_SHIP_ROOM}, {500, 450, SCREEN_INTEL},
               {30, 200, SCREEN_MISSION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    start_here(click_at(0.5, c.x - 100, c.y - 100), 3);
    write_mission(three_points());
    current_screen = SCREEN_BRIEFING;
    briefing_screen.Enter();
    briefing_screen.Run();
    briefing_screen.Leave();
    EXPECT_EQ(current_screen, c.screen);
  }
}

TEST_F(BriefingTest, UnderTwoKeyPointsTheCameraHoldsAndOnlyTheButtonShowsTheSummary) {
  datagen::MissionBriefing b = three_points();
  b.key_points.resize(1);
  // Button 3 at (120, 458) at 2.5 s.
  start_here(click_at(2.5, 20, 358), 3);
  write_mission(b);
  briefing_screen.Enter();
  briefing_screen.Run();
  EXPECT_EQ(briefing_screen.summary_mode, 1);
  briefing_screen.Leave();
  EXPECT_TRUE(logged(55, 20, 252, "The first page"));
  EXPECT_TRUE(logged(55, 20, 252, " Summary of the mission"));
  EXPECT_GT(frame_of(" Summary of the mission"), 100) << "not before the click";
}

TEST_F(BriefingTest, AMissionWithoutItsFolderShowsAFlatEmptyMap) {
  start_here("", 1);
  write_mission(three_points());
  terrain_heights[5] = 9;
  current_mission = 9;  // no folder
  briefing_screen.Enter();
  EXPECT_EQ(terrain_heights[5], 0);
  EXPECT_EQ(map_marker_count, 0);
  EXPECT_EQ(brief_key_point_count, 0);
  EXPECT_STREQ(briefing_screen.text, "");
  briefing_screen.Run();
  briefing_screen.Leave();
  EXPECT_EQ(text_log().find(" 55 20 252 "), std::string::npos);
}

TEST_F(BriefingTest, DebriefingChoosesItsText) {
  struct Case {
    const char* what;
    int32_t result;
    const char* win;
    const char* loss;
    bool evil;
    std::string text;
    uint8_t voice_page;
    const char* refused = "";  // the table a mission refused before play could not read
  } cases[] = {
      {"won with its text", 1, "Well fought.", "", false, " Well fought.", 1},
      {"won without a text", 1, "", "", false, "You won.", 0},
      {"lost with its text", -1, "", "Beaten.", false, " Beaten.", 1},
      {"lost without a text: the general one", -1, "", "", false, " General loss.", 0},
      {"the other team stopped", 1, "Well fought.", "", true,
       "You stopped the other team from achieving their objectives.  Excellent job.", 0},
      {"the other team not stopped", -1, "", "Beaten.", true,
       "You have failed to stop the other team from achieving their objectives.  Pathetic work.", 0},
      // Refused before play: no story of a loss and no voice, but what the results screen said.
      {"refused before play", 0, "Well fought.", "Beaten.", false, "Could not read time.dat in C:\\DATA\\world_1\\miss1", 0,
       "time.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_here("", 1);
    data_dirs[10] = data_dirs[0];
    fs::create_directories(dir_ / "text");
    vd_test::write_fixture(dir_ / "text" / "losbrief.txt", "General loss.");
    datagen::MissionBriefing b = three_points();
    b.win = c.win;
    b.loss = c.loss;
    fs::remove(folder() / "winbrief.txt");
    fs::remove(folder() / "losbrief.txt");
    write_mission(b);
    mission_result = c.result;
    play_mode = c.evil ? 1 : 0;
    team_game = c.evil ? 1 : 0;
    local_team = c.evil ? 1 : 0;
    if (c.refused[0]) std::snprintf(refused_mission_folder, sizeof refused_mission_folder, "%s", "C:\\DATA\\world_1\\miss1");
    std::snprintf(refused_mission_file, sizeof refused_mission_file, "%s", c.refused);
    debriefing_screen.Enter();
    EXPECT_EQ(std::string(debriefing_screen.text), c.text);
    EXPECT_EQ(debrief_voice_page, c.voice_page);
    debriefing_screen.Run();
    debriefing_screen.Leave();
    EXPECT_TRUE(logged(40, 60, 252, "Mission Debriefing"));
    EXPECT_TRUE(logged(40, 85, 252, c.text));
    play_mode = team_game = local_team = 0;
    refused_mission_folder[0] = refused_mission_file[0] = 0;
  }
}

TEST_F(BriefingTest, DebriefingMovesToTheNextMission) {
  start_here("0.5 key Escape down\n0.6 key Escape up\n", 2);
  Setup_World_1();
  mission_table[1].state = MISSION_COMPLETED;
  mission_table[22].state = MISSION_AVAILABLE;
  mission_result = 1;
  current_screen = SCREEN_DEBRIEFING;
  debriefing_screen.Enter();
  debriefing_screen.Run();
  debriefing_screen.Leave();
  EXPECT_EQ(current_mission, 22);
  EXPECT_EQ(current_screen, SCREEN_HOLOPROJECTOR);
}

}  // namespace
