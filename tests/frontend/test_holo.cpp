// The holoprojector and its globe: the projection, the drawn sphere, the markers and their
// parent lines, picking and stepping through missions, the spin, and what Enter loads.
#include <algorithm>
#include <vector>

#include "frontend/globe.h"
#include "frontend/holo.h"
#include "platform/draw2d.h"
#include "tests/frontend/station_fixture.h"
#include "tools/pcx_writer.h"

namespace {

namespace fs = std::filesystem;

class HoloTest : public StationScreensTest {
 protected:
  void TearDown() override {
    holoprojector_screen.Leave();
    StationScreensTest::TearDown();
  }
  static void enter_world(int32_t world) {
    current_world = world;
    previous_screen = SCREEN_SHIP_ROOM;
    holoprojector_screen.Enter();
  }
  static uint8_t pixel(int x, int y) { return frame_memory[y * 640 + x]; }
};

TEST_F(HoloTest, ProjectionOfPicturePoints) {
  // Radius 127, R = 127 * 512; the view's centre is column 400 + 128 = 528, that is 16.
  struct Case {
    int32_t x, y;
    int32_t sx, sy;
    bool visible;
  } cases[] = {
      {16, 128, 157, 70, true},    // the centre
      {16, 192, 157, 107, true},   // 45 degrees: 724 * 65024 * 853 / 2^30 = 37.4
      {16, 64, 157, 33, true},     // and as far south: a negative angle
      {80, 128, 201, 70, true},    // 45 degrees east: 724 * 1024 * 65024 / 2^30 = 44.9
      {144, 128, 220, 70, true},   // the east edge itself: 63.5
      {145, 128, 220, 70, false},  // just behind it, put on that edge
      {400, 128, 94, 70, true},    // the west edge
      {300, 128, 94, 70, false},   // behind, nearer the west edge
  };
  globe_radius = 127;
  for (int32_t longitude : {400, -112}) {  // the reverse spin's negative longitude is the same place
    globe_longitude = longitude;
    for (const Case& c : cases) {
      int32_t x = c.x, y = c.y;
      EXPECT_EQ(Project_To_Globe(&x, &y), c.visible) << c.x << "," << c.y << " at " << longitude;
      EXPECT_EQ(x, c.sx) << c.x << "," << c.y << " at " << longitude;
      EXPECT_EQ(y, c.sy) << c.x << "," << c.y << " at " << longitude;
    }
  }
}

TEST_F(HoloTest, GlobeDrawsItsTexelsInTwoByTwoBlocks) {
  // Every column of the picture holds its own number, every row alike.
  std::vector<uint8_t> picture(size_t(PLANET_WIDTH) * PLANET_HEIGHT);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % PLANET_WIDTH);
  planet_picture = picture.data();
  Init_Globe();
  struct Case {
    int32_t longitude, written_back;
    uint8_t centre;  // the texel next to the centre: column longitude + 128
  } cases[] = {{0, 0, 128}, {10, 10, 138}, {-10, 502, 118}, {600, 88, 216}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.longitude);
    std::fill(std::begin(frame_memory), std::end(frame_memory), 7);
    globe_longitude = c.longitude;
    globe_radius = 128;
    Draw_Globe();
    EXPECT_EQ(globe_radius, 127);
    EXPECT_EQ(globe_longitude, c.written_back);
    // Row 166 (centre row 167 less one) and the copy below it, columns 313..316.
    for (int y : {166, 167})
      for (int x = 313; x <= 316; ++x) EXPECT_EQ(pixel(x, y), c.centre) << x << "," << y;
    // The sphere spans rows 40..293; its top row pair is a point too narrow to draw.
    EXPECT_EQ(pixel(314, 41), 7);
    EXPECT_NE(pixel(314, 42), 7);
    EXPECT_NE(pixel(314, 293), 7);
    EXPECT_EQ(pixel(314, 294), 7);
    EXPECT_EQ(pixel(314 + 128, 167), 7);
    EXPECT_EQ(pixel(314 - 128, 167), 7);
  }
  globe_radius = 2;
  Draw_Globe();
  EXPECT_EQ(globe_radius, 4);
  Free_Globe();
  planet_picture = nullptr;
}

TEST_F(HoloTest, MarkerBehindTheGlobeIsNotDrawnAndItsLineStopsAtTheEdge) {
  // Mission 2 (current, so its marker would be white) lies opposite the view's centre; its
  // parent, mission 1 (closed: no marker), at the centre.
  mission_count = 2;
  mission_table[1].x = 16;
  mission_table[1].y = 128;
  mission_table[1].state = MISSION_CLOSED;
  mission_table[2].x = 272;
  mission_table[2].y = 128;
  mission_table[2].state = MISSION_AVAILABLE;
  mission_parent[2] = 1;
  current_mission = 2;
  globe_longitude = 400;
  globe_radius = 127;
  clip_window = {0, 318, 0, 199};
  std::fill(std::begin(frame_memory), std::end(frame_memory), 0);
  holoprojector_screen.draw_markers();
  int min_x = 640, max_x = -1, lines = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t p = pixel(x, y);
      EXPECT_NE(p, 255) << "a marker at " << x << "," << y;
      if (p != 252) continue;
      ++lines;
      EXPECT_EQ(y, 168) << x;  // the equator: 70 * 2.4
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
    }
  EXPECT_GT(lines, 0);
  // From the centre (314) to the west edge, (157 - 63.5) * 2 = 187, and no further.
  EXPECT_GE(min_x, 187);
  EXPECT_LE(min_x, 189);
  EXPECT_LE(max_x, 314);
  EXPECT_GE(max_x, 312);

  // Turned half a turn, and the parent moved a little west: it is behind, nearer the east
  // edge, and the mission in front. The line starts at the mission's marker and runs east.
  globe_longitude = 144;
  mission_table[1].x = 8;
  std::fill(std::begin(frame_memory), std::end(frame_memory), 0);
  holoprojector_screen.draw_markers();
  EXPECT_EQ(pixel(314, 165), 255);  // the marker's top line at y - 1 = 69
  int east = -1;
  for (int x = 0; x < 640; ++x)
    if (pixel(x, 168) == 252) east = std::max(east, x);
  EXPECT_GE(east, 438);
  EXPECT_LE(east, 441);
}

TEST_F(HoloTest, NextAndPreviousSkipWhatCannotBePlayed) {
  struct Case {
    std::vector<int32_t> states;  // missions 1..n
    int32_t from, direction, to;
  } cases[] = {
      {{1, 2, 1, 0, 1}, 1, 1, 3},   {{1, 2, 1, 0, 1}, 3, 1, 5}, {{1, 2, 1, 0, 1}, 5, 1, 1},
      {{1, 2, 1, 0, 1}, 1, -1, 5},  {{1, 2, 1, 0, 1}, 3, -1, 1},
      {{2, 1, 0, 2}, 2, 1, 2},      {{2, 1, 0, 2}, 2, -1, 2},  // one available: it stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.direction);
    mission_count = static_cast<int32_t>(c.states.size());
    for (size_t i = 0; i < c.states.size(); ++i) mission_table[i + 1].state = c.states[i];
    current_mission = c.from;
    launch_ready = 0;
    holoprojector_screen.pulse = 0;
    holoprojector_screen.step_mission(c.direction);
    EXPECT_EQ(current_mission, c.to);
    EXPECT_EQ(launch_ready, 1);
    EXPECT_EQ(holoprojector_screen.pulse, 102400);
  }
}

TEST_F(HoloTest, HoldingASpinButtonTurnsEightTimesFaster) {
  enter_world(1);
  struct Case {
    int32_t x, y;
    bool held;
    int32_t step;
  } cases[] = {{20, 470, false, 128}, {130, 80, true, 1024}, {500, 80, true, -1024}, {130, 80, false, 128}};
  for (const Case& c : cases) {
    cursor_x = c.x;
    cursor_y = c.y;
    controls.bindings[CLICK_BINDING].state = c.held;
    holoprojector_screen.frame_time = 1024;
    holoprojector_screen.spin_position = 200 * 1024;
    holoprojector_screen.Frame();
    EXPECT_EQ(holoprojector_screen.spin_position - 200 * 1024, c.step) << c.x << "," << c.y;
    EXPECT_EQ(globe_longitude, (200 * 1024 + c.step) / 1024);
  }
  // Turning back past column 0 keeps the longitude among the picture's columns.
  holoprojector_screen.spin_position = 100;
  cursor_x = 500;
  controls.bindings[CLICK_BINDING].state = 1;
  holoprojector_screen.Frame();
  EXPECT_GE(globe_longitude, 0);
  EXPECT_EQ(globe_longitude, 511);
}

TEST_F(HoloTest, ClickingAMarkerSelectsItAndClickingAgainLaunches) {
  // World 1 opens with mission 1 alone, at (100, 100); at longitude 400 it shows at (208, 53):
  // latitude -224 and longitude 672 give 70 - 17 and 157 + 51. The click is at (416, 128).
  enter_world(1);
  Setup_World_1();
  current_mission = 0;
  cursor_x = 416;
  cursor_y = 128;
  auto click = [] {
    controls.bindings[CLICK_BINDING].state = 1;
    holoprojector_screen.Frame();
    controls.bindings[CLICK_BINDING].state = 0;
    holoprojector_screen.Frame();
  };
  click();
  EXPECT_EQ(current_mission, 1);
  EXPECT_EQ(holoprojector_screen.done, 0);
  EXPECT_GT(holoprojector_screen.pulse, 0);
  click();
  EXPECT_EQ(holoprojector_screen.done, 1);
  EXPECT_EQ(current_screen, SCREEN_MISSION);
  holoprojector_screen.Leave();

  // A completed mission cannot be picked, nor one 8 units away.
  struct Case {
    int32_t state, x, y;
  } cases[] = {{MISSION_COMPLETED, 416, 128}, {MISSION_AVAILABLE, 416 + 16, 128}, {MISSION_AVAILABLE, 416, 128 + 20}};
  for (const Case& c : cases) {
    enter_world(1);
    Setup_World_1();
    mission_table[1].state = c.state;
    current_mission = 0;
    cursor_x = c.x;
    cursor_y = c.y;
    click();
    EXPECT_EQ(current_mission, 0) << c.x << "," << c.y;
    holoprojector_screen.Leave();
  }
}

TEST_F(HoloTest, DescriptionOfTheSelectedMission) {
  enter_world(1);
  current_mission = 2;
  cursor_x = cursor_y = 20;
  holoprojector_screen.Frame();
  EXPECT_NE(text_log().find(" 94 123 252 The second mission."), std::string::npos) << text_log();
  holoprojector_screen.Leave();
  // World 2's folder has no "misdesc.txt": nothing is drawn, and nothing read from nowhere.
  enter_world(2);
  holoprojector_screen.Frame();
  EXPECT_EQ(text_log().find(" 94 123 "), text_log().rfind(" 94 123 "));
}

TEST_F(HoloTest, WorldSixHasNoBriefingButtonAndBorrowsWorldOnesPlanet) {
  for (int32_t world : {1, 2, 6}) {
    enter_world(world);
    EXPECT_EQ(holoprojector_screen.buttons[4].enabled, world == 6 ? 0 : 1) << world;
    EXPECT_NE(planet_picture, nullptr);
    EXPECT_EQ(holoprojector_screen.last_button, 11);
    holoprojector_screen.Leave();
    EXPECT_EQ(previous_screen, SCREEN_HOLOPROJECTOR);
  }
}

TEST_F(HoloTest, NoBlackFrameAfterTheBriefingOrTheIntelligenceScreen) {
  struct Case {
    int32_t from;
    int frames;  // presented by Enter
  } cases[] = {{SCREEN_SHIP_ROOM, 2}, {SCREEN_BRIEFING, 1}, {SCREEN_INTEL, 1}, {SCREEN_DEBRIEFING, 2}};
  current_world = 1;
  draw_text("start", 0, 0, 255);
  int before = frame_of("start");
  for (const Case& c : cases) {
    previous_screen = c.from;
    holoprojector_screen.Enter();
    const std::string mark = "after " + std::to_string(c.from);
    draw_text(mark.c_str(), 0, 0, 255);
    EXPECT_EQ(frame_of(mark) - before, c.frames) << c.from;
    before = frame_of(mark);
    holoprojector_screen.Leave();
  }
}

TEST_F(HoloTest, TheEmitterLeavesTheCaptionsUnderItVisible) {
  // The emitter's picture is drawn after the captions; every pixel of each caption shows.
  struct Case {
    int cursor_x, cursor_y;  // on the button
    int x, y;                // the caption's place
    const char* text;
  } cases[] = {{330, 460, 286, 410, "Planet View"}, {245, 410, 222, 387, "Previous Mission"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::fill(std::begin(frame_memory), std::end(frame_memory), uint8_t(0));
    draw_text_hi(c.text, c.x, c.y, 255);
    std::vector<int> lit;
    for (int i = 0; i < 640 * 480; ++i)
      if (frame_memory[i] == 255) lit.push_back(i);
    ASSERT_FALSE(lit.empty());
    enter_world(1);
    cursor_x = c.cursor_x;
    cursor_y = c.cursor_y;
    holoprojector_screen.Draw_Background();
    holoprojector_screen.Frame();
    int hidden = 0;
    for (int i : lit) hidden += frame_memory[i] != 255;
    EXPECT_EQ(hidden, 0);
    holoprojector_screen.Leave();
  }
}

TEST_F(HoloTest, PlanetOfTheWrongSizeIsRefusedByName) {
  fs::create_directories(dir_ / "world_1");
  ASSERT_TRUE(datagen::write_pcx((dir_ / "world_1" / "planet.pcx").string(), 256, 256,
                                 std::vector<uint8_t>(256 * 256, 1), datagen::planet_palette(1)));
  data_dirs[12] = data_dirs[0];
  EXPECT_EXIT(enter_world(1), testing::ExitedWithCode(1), "planet\\.pcx");
}

}  // namespace
