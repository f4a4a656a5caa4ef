// The station and the ship room: the start-up reads of the first entry, the way to the login
// screen, the two exit forms and ESC, the captions, and the ship room's network return.
#include <vector>

#include "frontend/holo.h"
#include "frontend/lobby.h"
#include "frontend/results.h"
#include "frontend/station.h"
#include "media/cdaudio.h"
#include "tests/frontend/station_fixture.h"

namespace {

namespace fs = std::filesystem;

class StationTest : public StationScreensTest {
 protected:
  static void write_volumes(const fs::path& path, int32_t effects, int32_t music) {
    std::string bytes;
    for (int32_t v : {0, 2, effects, music, 1, 16, 1, 1, 0})
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((uint32_t(v) >> (8 * k)) & 0xFF));
    write_file(path, bytes);
  }
  // Runs a whole visit of the station: Enter, Run until it leaves or the machine quits, Leave.
  static void visit(Screen& screen) {
    screen.Enter();
    screen.Run();
    screen.Leave();
  }
};

TEST_F(StationTest, StartUpReadsRunOnlyAtTheFirstEntry) {
  write_volumes(dir_ / "options.cfg", 50, 40);
  station_screen.Enter();
  EXPECT_EQ(cd_volume, 40 * 255 / 100);  // the music volume of "options.cfg"
  EXPECT_EQ(squad[3].chassis, 0);        // a new game's squad: two bots
  EXPECT_NE(squad[1].chassis, 0);
  station_screen.Leave();

  squad[3].chassis = 5;
  write_volumes(dir_ / "options.cfg", 50, 80);
  for (int visit = 0; visit < 2; ++visit) {
    station_screen.Enter();
    station_screen.Leave();
  }
  EXPECT_EQ(squad[3].chassis, 5);
  EXPECT_EQ(cd_volume, 40 * 255 / 100);
  EXPECT_EQ(previous_screen, SCREEN_STATION);
}

TEST_F(StationTest, QuickNetworkStartGoesStraightToTheLoginScreen) {
  quick_net_start = 1;
  visit(station_screen);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(frame_of("Version#"), 0);  // not one frame of the station's own
}

// Clicks and key presses at given seconds; the station must leave for the closing screen, or
// stay (the machine quits at 4 s) with the warning shown.
TEST_F(StationTest, ExitFormsNeedASecondPressAfterTheWarning) {
  struct Case {
    const char* name;
    const char* script;
    bool leaves;
    int warning_x;
  } cases[] = {
      {"lower area twice", "0.5 mouse left down\n0.6 mouse left up\n2 mouse left down\n2.1 mouse left up\n", true, 200},
      {"lower area, again within the second",
       "0.5 mouse left down\n0.6 mouse left up\n0.9 mouse left down\n1.0 mouse left up\n", false, 200},
      {"lower area, again within the second, then once more",
       "0.5 mouse left down\n0.6 mouse left up\n0.9 mouse left down\n1.0 mouse left up\n"
       "2.5 mouse left down\n2.6 mouse left up\n",
       true, 200},
      {"upper lamp twice", "0.5 mouse left down\n0.6 mouse left up\n2 mouse left down\n2.1 mouse left up\n", true, 230},
      {"ESC twice", "0.5 key Escape down\n0.6 key Escape up\n2 key Escape down\n2.1 key Escape up\n", true, 200},
      {"ESC, again within the second", "0.5 key Escape down\n0.6 key Escape up\n0.9 key Escape down\n1.0 key Escape up\n",
       false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.script, 4);
    station_initialised = 1;
    // The lower exit area, or the lamp above the door.
    cursor_x = c.warning_x == 230 ? 375 : 300;
    cursor_y = c.warning_x == 230 ? 30 : 450;
    current_screen = SCREEN_STATION;
    visit(station_screen);
    EXPECT_EQ(current_screen == SCREEN_CLOSING, c.leaves);
    EXPECT_EQ(station_screen.exit_confirm, c.leaves ? 0 : 1);
    EXPECT_TRUE(logged(c.warning_x, 430, 255, "Warning: ESC exits to DOS")) << text_log();
    EXPECT_TRUE(logged(c.warning_x, 450, 255, "Hit ESC again to confirm"));
  }
}

TEST_F(StationTest, CaptionsFollowTheCursor) {
  struct Case {
    int x, y;
    std::vector<std::pair<int, int>> places;
    std::vector<const char*> texts;
  } cases[] = {
      {80, 230, {{16, 216}}, {"Go on Campaign"}},
      {190, 220, {{180, 220}}, {"Options"}},
      {200, 290, {{180, 283}, {180, 295}}, {"Graphics &", "Realism"}},
      {330, 200, {{281, 203}}, {"Multi-Player Control"}},
      {300, 450, {{280, 444}}, {"Exit to DOS"}},
      {375, 30, {{215, 444}}, {"Exit to DOS"}},
      {540, 200, {{485, 180}}, {"Training"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    start("", 0.2);
    station_initialised = 1;
    cursor_x = c.x;
    cursor_y = c.y;
    visit(station_screen);
    for (size_t k = 0; k < c.places.size(); ++k)
      EXPECT_TRUE(logged(c.places[k].first, c.places[k].second, 255, c.texts[k])) << text_log();
    EXPECT_TRUE(logged(512, 20, 255, "Version#"));
    EXPECT_TRUE(logged(527, 35, 255, "1.14"));
  }
  // The disabled plaque has no caption: only the version is drawn.
  start("", 0.2);
  station_initialised = 1;
  cursor_x = 540;
  cursor_y = 60;
  visit(station_screen);
  std::istringstream lines(text_log());
  std::string line;
  while (std::getline(lines, line))
    EXPECT_TRUE(line.find("Version#") != std::string::npos || line.find("1.14") != std::string::npos) << line;
}

TEST_F(StationTest, CampaignButtonLeavesForTheShipRoom) {
  start("0.3 mouse left down\n0.4 mouse left up\n", 2);
  station_initialised = 1;
  cursor_x = 80;
  cursor_y = 230;
  visit(station_screen);
  EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
  EXPECT_EQ(previous_screen, SCREEN_STATION);
}

TEST_F(StationTest, ShipRoomReturnButtons) {
  struct Case {
    int32_t play;
    int x, y;
    int32_t to;
    const char* caption;
  } cases[] = {
      {0, 300, 450, SCREEN_STATION, "Return to Space Station"},
      {0, 570, 30, SCREEN_STATION, "Return to Space Station"},
      {1, 300, 450, SCREEN_LOGIN, "Exit multi-player game"},
      {1, 570, 30, SCREEN_LOGIN, "Exit multi-player game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caption << " at " << c.x);
    start("0.3 mouse left down\n0.4 mouse left up\n", 2);
    play_mode = c.play;
    cursor_x = c.x;
    cursor_y = c.y;
    current_screen = 40;  // an id of no screen: the ship room puts its own first
    visit(ship_room_screen);
    EXPECT_EQ(current_screen, c.to);
    EXPECT_EQ(previous_screen, SCREEN_SHIP_ROOM);
    EXPECT_TRUE(logged(268, 444, 255, c.caption)) << text_log();
    EXPECT_EQ(play_mode, 0);  // a network player has left the game
    const auto& sent = Queued_Messages();
    if (c.play) {
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back(), std::vector<uint8_t>{17});
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
}

TEST_F(StationTest, ShipRoomCaptionsAndLaunch) {
  struct Case {
    int x, y;
    std::vector<std::pair<int, int>> places;
    std::vector<const char*> texts;
  } cases[] = {
      {180, 180, {{171, 274}, {171, 290}}, {"Launch", "Mission"}},
      {400, 150, {{353, 176}}, {"Holoprojector"}},
      {580, 240, {{521, 228}}, {"Options"}},
      {580, 140, {{515, 126}, {515, 140}}, {"Graphics &", "Realism"}},
      {90, 350, {{53, 375}}, {"Arming Bay"}},
      {40, 200, {{5, 228}}, {"Cryochamber"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    start("", 0.2);
    cursor_x = c.x;
    cursor_y = c.y;
    visit(ship_room_screen);
    for (size_t k = 0; k < c.places.size(); ++k)
      EXPECT_TRUE(logged(c.places[k].first, c.places[k].second, 255, c.texts[k])) << text_log();
  }
  // A click on the launch area goes to the mission, or to the vote in a network game.
  for (int32_t play : {0, 1}) {
    start("0.3 mouse left down\n0.4 mouse left up\n", 2);
    play_mode = play;
    cursor_x = 180;
    cursor_y = 180;
    visit(ship_room_screen);
    EXPECT_EQ(current_screen, play ? SCREEN_MISSION_VOTE : SCREEN_MISSION);
  }
}

TEST_F(StationTest, IdsWithoutAScreenRunTheShipRoom) {
  for (int32_t id : {28, -1}) {
    SCOPED_TRACE(id);
    start("0.3 key Escape down\n0.4 key Escape up\n", 2);
    skip_transition = 1;
    current_screen = id;
    previous_screen = SCREEN_HOLOPROJECTOR;
    Front_End_Tick();
    EXPECT_EQ(previous_screen, SCREEN_SHIP_ROOM);  // the ship room's Leave ran
    EXPECT_EQ(current_screen, SCREEN_STATION);      // and its own id took the exit key
  }
}

TEST_F(StationTest, ShipRoomInANetworkGameWarnsOnTheFirstEsc) {
  start("0.3 key Escape down\n0.4 key Escape up\n", 1);
  play_mode = 1;
  visit(ship_room_screen);
  EXPECT_TRUE(logged(240, 430, 255, "ESC again to exit multi-player game")) << text_log();
  EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
  EXPECT_EQ(play_mode, 1);
}

TEST_F(StationTest, AKeyOrButtonHeldWhenAScreenStartsActsOnlyAfterItIsLetGo) {
  // Held from before the screen starts (a skipped film's Esc, the click that chose the
  // screen), let go at 0.5 s and pressed afresh at 0.8 s: only the second press acts.
  struct Case {
    int32_t screen;
    bool mouse;
    int x, y;
    int32_t to;
  } cases[] = {
      {SCREEN_SHIP_ROOM, false, 100, 100, SCREEN_STATION},
      {SCREEN_SHIP_ROOM, true, 300, 450, SCREEN_STATION},  // "Return to Space Station"
      {SCREEN_STATION, true, 80, 230, SCREEN_SHIP_ROOM},    // "Go on Campaign"
      {SCREEN_HOLOPROJECTOR, false, 100, 100, SCREEN_SHIP_ROOM},
      {SCREEN_HOLOPROJECTOR, true, 30, 200, SCREEN_MISSION},  // launch
      {SCREEN_RESULTS, false, 100, 100, SCREEN_DEBRIEFING},
      {SCREEN_RESULTS, true, 550, 200, SCREEN_DEBRIEFING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << (c.mouse ? " click" : " Esc"));
    const std::string input = c.mouse ? "mouse left" : "key Escape";
    start("0 " + input + " down\n0.5 " + input + " up\n0.8 " + input + " down\n0.9 " + input + " up\n", 3);
    rtl_delay(10);
    poll_controls(&controls);
    station_initialised = 1;
    Setup_World_1();
    current_world = 1;
    current_mission = 1;
    launch_ready = 1;
    mission_outcome = 1;
    mission_result = 1;
    skip_transition = 1;
    cursor_x = c.x;
    cursor_y = c.y;
    current_screen = c.screen;
    previous_screen = SCREEN_SHIP_ROOM;
    Front_End_Tick();
    EXPECT_EQ(current_screen, c.to) << text_log();
    EXPECT_GE(rtl_clock(), 80);
    EXPECT_LT(rtl_clock(), 300);
    EXPECT_EQ(frame_of("Warning: ESC exits to DOS"), 0);
  }
}

}  // namespace
