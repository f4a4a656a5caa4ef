// The wireframe map: the briefing files' readers, the terrain walk and compass, and both marker
// drawings, in 320x200 with shade tables that reveal the band a colour was shaded for.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/mapview.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "render/camera.h"
#include "render/terrain.h"
#include "tests/frontend/station_fixture.h"
#include "tests/support/fixture_file.h"
#include "units/factory.h"

namespace {

constexpr int32_t CELL = 1024;

std::string key_file(int32_t count, const std::vector<std::vector<int32_t>>& records) {
  std::string out;
  le::put_i32(out, count);
  for (const auto& r : records)
    for (int32_t v : r) le::put_i32(out, v);
  return out;
}

class MapViewTest : public StationScreensTest {
 protected:
  void SetUp() override {
    StationScreensTest::SetUp();
    svga_mode = 0;
    clip_window = {0, 319, 0, 199};
    std::memset(frame_memory, 0, sizeof frame_memory);
    // Table t turns colour c into c + t, so a pixel tells the band it was shaded for.
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
      shade_tables[t] = shade_block + t * 256;
      for (int c = 0; c < 256; ++c) shade_tables[t][c] = uint8_t(c + t);
    }
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    look_from({256 * CELL, 0, 0}, 0, 0);
    map_cell_step = 8;
  }
  void TearDown() override {
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    camera_reset();
    StationScreensTest::TearDown();
  }
  static void look_from(FixVector at, int32_t yaw, int32_t pitch) {
    camera.position = at;
    camera.basis = mat_from_angles(yaw, pitch, 0);
    const FixMatrix& b = camera.basis;
    camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x,
                                b.axis2.y, b.axis2.z);
  }
  static uint8_t pixel(int x, int y) { return frame_memory[y * 320 + x]; }
  static int lit_outside(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (pixel(x, y) && (x < x0 || x > x1 || y < y0 || y > y1)) ++n;
    return n;
  }
  // Whether a 3x3 outline in this colour surrounds (x, y), its centre left alone.
  static bool square_at(int x, int y, uint8_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const uint8_t want = dx == 0 && dy == 0 ? 0 : colour;
        if (pixel(x + dx, y + dy) != want) return false;
      }
    return true;
  }
  void write(const char* name, const std::string& bytes) { vd_test::write_fixture(dir_ / name, bytes); }
};

TEST_F(MapViewTest, KeyPointFileIsHeldToItsLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t count;
    BriefKeyPoint first;
  } cases[] = {
      {"count 3 holds four records, all read",
       key_file(3, {{1, 2, 3, 10, 20, 8, 1}, {4, 5, 6, 0, 0, 8, 2}, {7, 8, 9, 0, 0, 8, 3}, {0, 0, 0, 0, 0, 8, 4}}), 3,
       {{1, 2, 3}, 10, 20, 8, 1}},
      {"angles wrap, zoom held to 6..48, coordinates to +-0x100000",
       key_file(1, {{-0x200000, 0x200000, 5, -1, 4096 + 7, 2, 0}, {0, 0, 0, 0, 0, 100, 0}}), 1,
       {{-0x100000, 0x100000, 5}, 4095, 7, 6, 0}},
      {"negative count reads none", key_file(-4, {{9, 9, 9, 9, 9, 9, 9}}), 0, {{9, 9, 9}, 9, 9, 9, 9}},
      {"a count past the records flies only what is there", key_file(250, {{1, 1, 1, 0, 0, 8, 0}, {2, 2, 2, 0, 0, 8, 0}}),
       2, {{1, 1, 1}, 0, 0, 8, 0}},
      {"a cut record is not read", key_file(1, {{1, 1, 1, 0, 0, 8, 0}}) + std::string(10, '\x05'), 1,
       {{1, 1, 1}, 0, 0, 8, 0}},
      {"a page beyond the 29 lines is held", key_file(0, {{0, 0, 0, 0, 0, 8, 1000}}), 0, {{0, 0, 0}, 0, 0, 8, 29}},
      {"too short for a count: the defaults", std::string("\x02\x00", 2), 0, {{128 * CELL, 128 * CELL, 50 * CELL}, 0, 0, 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("brief.dat", c.bytes);
    Init_Brief_Key_Points();
    Load_Brief_Key_Points();
    EXPECT_EQ(brief_key_point_count, c.count);
    const BriefKeyPoint& k = brief_key_points[0];
    EXPECT_EQ(k.position, c.first.position);
    EXPECT_EQ(k.yaw, c.first.yaw);
    EXPECT_EQ(k.pitch, c.first.pitch);
    EXPECT_EQ(k.zoom, c.first.zoom);
    EXPECT_EQ(k.page, c.first.page);
  }
  // The second record of the angles case: its zoom of 100 is held to 48.
  write("brief.dat", key_file(1, {{0, 0, 0, 0, 0, 8, 0}, {0, 0, 0, 0, 0, 100, 0}}));
  Load_Brief_Key_Points();
  EXPECT_EQ(brief_key_points[1].zoom, 48);
  // Without a file the 100 defaults stand.
  std::filesystem::remove(dir_ / "brief.dat");
  Init_Brief_Key_Points();
  Load_Brief_Key_Points();
  EXPECT_EQ(brief_key_point_count, 0);
  EXPECT_EQ(brief_key_points[99].position, (FixVector{128 * CELL, 128 * CELL, 50 * CELL}));
  EXPECT_EQ(brief_key_points[99].zoom, 8);
}

TEST_F(MapViewTest, MarkersFromTheLayout) {
  terrain_heights[20 * 512 + 10] = 3;
  auto layout = [](int32_t units, int32_t buildings, const std::vector<std::vector<int32_t>>& records) {
    std::string out;
    for (int32_t v : {units, buildings, 0, 0, 0, 0}) le::put_i32(out, v);
    for (int s = 0; s < 16; ++s)
      for (int32_t v : {s == 0 ? 10 : 1, s == 0 ? 20 : 1, 0}) le::put_i32(out, v);
    for (const auto& r : records)
      for (int32_t v : r) le::put_i32(out, v);
    return out;
  };
  // One unit of type 5, one of type 120, one off the map, then one building of type 104.
  write("miss.mis", layout(3, 1,
                           {{5, 30, 40, 0, 0, 0, 0},
                            {120, 31, 41, 0, 0, 0, 0},
                            {5, 600, 41, 0, 0, 0, 0},
                            {104, 50, 60, 0, 0, 0}}));
  Read_Map_Markers();
  ASSERT_EQ(map_marker_count, 4);
  EXPECT_EQ(map_markers[0].position, (FixVector{10 * CELL, 20 * CELL, 3 * 128}));
  EXPECT_EQ(map_markers[0].kind, MARKER_PLAYER_START);
  EXPECT_EQ(map_markers[1].kind, MARKER_UNIT);
  EXPECT_EQ(map_markers[1].unit_flag, 1);
  EXPECT_EQ(map_markers[2].unit_flag, 0);
  EXPECT_EQ(map_markers[3].kind, MARKER_BUILDING);
  EXPECT_EQ(map_markers[3].position, (FixVector{50 * CELL, 60 * CELL, 0}));

  // Negative counts read none; a list of 60 units stops at 49 markers; a cut file at its end.
  write("miss.mis", layout(-3, -1, {}));
  Read_Map_Markers();
  EXPECT_EQ(map_marker_count, 1);
  std::vector<std::vector<int32_t>> many(60, {7, 5, 5, 0, 0, 0, 0});
  write("miss.mis", layout(60, 0, many));
  Read_Map_Markers();
  EXPECT_EQ(map_marker_count, MAX_MAP_MARKERS);
  std::string cut = layout(5, 0, {{7, 5, 5, 0, 0, 0, 0}, {7, 5, 5, 0, 0, 0, 0}});
  write("miss.mis", cut.substr(0, cut.size() - 3));
  Read_Map_Markers();
  EXPECT_EQ(map_marker_count, 2);
  std::filesystem::remove(dir_ / "miss.mis");
  Read_Map_Markers();
  EXPECT_EQ(map_marker_count, 0);
}

TEST_F(MapViewTest, PagesAreLinesOfTheText) {
  std::string text;
  for (int i = 1; i <= 31; ++i) text += "Line " + std::to_string(i) + "\r\n";
  write("abrief.txt", text);
  Load_Briefing_Pages();
  EXPECT_EQ(briefing_page_count, 29);
  EXPECT_STREQ(Briefing_Page(1), "Line 1");
  EXPECT_STREQ(Briefing_Page(29), "Line 29");
  EXPECT_STREQ(Briefing_Page(30), "");
  EXPECT_STREQ(Briefing_Page(0), "");
  // A line longer than 498 characters goes on as the next page.
  write("abrief.txt", std::string(600, 'x') + "\nEnd\n");
  Load_Briefing_Pages();
  EXPECT_EQ(briefing_page_count, 3);
  EXPECT_EQ(std::strlen(Briefing_Page(1)), 498u);
  EXPECT_EQ(std::string(Briefing_Page(2)), std::string(102, 'x'));
  EXPECT_STREQ(Briefing_Page(3), "End");
  std::filesystem::remove(dir_ / "abrief.txt");
  Free_Briefing_Pages();
  Load_Briefing_Pages();
  EXPECT_EQ(briefing_page_count, 0);
  EXPECT_STREQ(Briefing_Page(1), "");
}

TEST_F(MapViewTest, CompassStandsBelowTheViewWithItsFourLetters) {
  // Looking along +y from beyond the map's near edge: the camera's own view matrix is the
  // identity, so each arm is one unit along its axis around (0, 10, -1.4).
  look_from({-100 * CELL, -100 * CELL, 0}, 0, 0);
  Draw_Map_Terrain();
  EXPECT_TRUE(logged(158, 119, 164, "N"));  // (0, 11, -1.4): y 100 + 286800 / 11264
  EXPECT_TRUE(logged(158, 125, 164, "S"));  // (0, 9, -1.4): y 100 + 286800 / 9216
  EXPECT_TRUE(logged(182, 122, 164, "E"));  // x 160 + 245760 / 10240
  EXPECT_TRUE(logged(134, 122, 164, "W"));
  EXPECT_EQ(pixel(160, 127), 164);  // the north arm from (160, 128) to (160, 125)
}

TEST_F(MapViewTest, GridDrawsOnlyWhatLiesAheadWithinTheBands) {
  struct Case {
    const char* what;
    FixVector at;
    int32_t yaw, pitch, step;
    bool grid;
  } cases[] = {
      // Looking along +y from beyond the far edge: the walk's first point lies behind.
      {"camera past the map looking away", {256 * CELL, 600 * CELL, 20 * CELL}, 0, -200, 8, false},
      // 14 cells or more away with a depth scale of 1 is band 28 or beyond.
      {"every point beyond band 27", {256 * CELL, -100 * CELL, 20 * CELL}, 0, -100, 1, false},
      {"a depth scale below 1 counts as 1", {256 * CELL, -100 * CELL, 20 * CELL}, 0, -100, -5, false},
      {"the same view at the deepest scale", {256 * CELL, -100 * CELL, 20 * CELL}, 0, -100, 48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(frame_memory, 0, sizeof frame_memory);
    look_from(c.at, c.yaw, c.pitch);
    map_cell_step = c.step;
    Draw_Map_Terrain();
    // Outside the compass's corner only the grid draws.
    EXPECT_EQ(lit_outside(120, 110, 200, 140) > 0, c.grid);
  }
}

TEST_F(MapViewTest, GridPointShadesByItsBand) {
  // Level at height 0, 8 cells before the map's x 0 edge, looking along +x. Walking from the far
  // edge down by 8 the nearest line is x 7, 15 cells ahead: band 3 (30 / 8), table 29, and the
  // line runs along the horizon row.
  camera.position = {-8 * CELL, 0, 0};
  camera.basis = {{0, -FIX_ONE, 0}, {FIX_ONE, 0, 0}, {0, 0, FIX_ONE}};
  camera.view = mat_from_rows(0, -FIX_ONE, 0, FIX_ONE, 0, 0, 0, 0, FIX_ONE);
  map_cell_step = 8;
  Draw_Map_Terrain();
  EXPECT_EQ(pixel(100, 100), 140 + 29);
  EXPECT_EQ(pixel(100, 99), 0);
  EXPECT_EQ(pixel(100, 101), 0);
}

TEST_F(MapViewTest, BriefingMarkersAndTheirLabel) {
  map_colours[MAP_ENEMY] = 224, map_colours[MAP_BUILDING] = 100, map_colours[MAP_PLAYER] = 253;
  look_from({0, 0, 0}, 0, 0);
  map_cell_step = 8;
  // Depth 10 cells with scale 8: band 2, table 30.
  map_markers[0] = MapMarker{{0, 10 * CELL, 0}, 0, MARKER_PLAYER_START};
  map_markers[1] = MapMarker{{5 * CELL, 10 * CELL, 0}, 1, MARKER_UNIT};        // x 100 + 120
  map_markers[2] = MapMarker{{-2 * CELL, 10 * CELL, 0}, 0, MARKER_BUILDING};   // x 100 - 48
  map_markers[3] = MapMarker{{0, CELL, -2 * CELL}, 1, MARKER_UNIT};            // too near
  map_markers[4] = MapMarker{{0, 200 * CELL, -2 * CELL}, 1, MARKER_UNIT};      // band 50
  map_markers[5] = MapMarker{{-4 * CELL, 10 * CELL, 5 * CELL}, 1, MARKER_UNIT};  // y 0: on the edge
  map_marker_count = 6;
  Draw_Briefing_Markers();
  EXPECT_EQ(map_colours[MAP_TERRAIN], 98);
  EXPECT_TRUE(square_at(100, 100, 130));
  EXPECT_TRUE(square_at(220, 100, 254));
  EXPECT_TRUE(square_at(52, 100, 130));
  EXPECT_TRUE(logged(95, 90, 253, "YOU"));
  EXPECT_EQ(lit_outside(50, 85, 222, 102), 0) << "nothing of the three skipped markers";
}

TEST_F(MapViewTest, LiveMarkers) {
  map_colours[MAP_OWN] = 10, map_colours[MAP_ENEMY] = 40, map_colours[MAP_BUILDING] = 70;
  map_colours[MAP_BUILDING2] = 3, map_colours[MAP_PLAYER] = 253;
  look_from({0, 0, 0}, 0, 0);
  map_cell_step = 8;
  Init_World_Lists();
  team_count = 2;
  local_team = 0;
  // Bots at depth 10 cells (band 2, table 30) along x, one per case, heights doubled.
  struct Case {
    const char* what;
    uint16_t type;
    uint8_t team;
    int list;  // 0..15 a team list, 16 or 17 a building list
    int32_t cells_right;
    int expected;  // the outline's colour, 0 for none
  } cases[] = {
      {"own unit", 5, 0, 0, -3, 10 + 30},
      {"enemy unit", 5, 1, 1, -2, 40 + 30},
      {"the giant walker is never shown", GIANT_WALKER_TYPE, 1, 1, -1, 0},
      {"a team byte of 16 or more is not a side", 5, 16, 1, 1, 0},
      {"player's building", 104, 0, LIST_PLAYER_BUILDINGS, 2, 70 + 30},
      {"enemy building", 104, 1, LIST_ENEMY_BUILDINGS, 3, 3 + 30},
  };
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<std::unique_ptr<ObjectListNode>> nodes;
  for (const Case& c : cases) {
    auto o = std::make_unique<GameObject>();
    o->type = c.type;
    o->team = c.team;
    o->position = {c.cells_right * CELL, 10 * CELL, 0};
    if (c.list < MAX_TEAMS) {
      nodes.push_back(std::make_unique<ObjectListNode>(ObjectListNode{o.get(), world_lists[c.list]}));
      world_lists[c.list] = nodes.back().get();
    } else {
      nodes.push_back(std::make_unique<ObjectListNode>(ObjectListNode{o.get(), world_lists[c.list]->next}));
      world_lists[c.list]->next = nodes.back().get();
    }
    objects.push_back(std::move(o));
  }
  auto check = [&](bool units_shown) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const int x = 100 + 240 * c.cells_right / 10;
      const bool unit = c.list < MAX_TEAMS;
      if (c.expected && (units_shown || !unit))
        EXPECT_TRUE(square_at(x, 100, uint8_t(c.expected)));
      else
        EXPECT_EQ(pixel(x - 1, 99), 0);
    }
  };
  local_player = nullptr;
  Draw_Map_Markers();
  check(true);
  EXPECT_EQ(text_log().find("YOU"), std::string::npos) << "no player without a local player";

  std::memset(frame_memory, 0, sizeof frame_memory);
  play_mode = 1;
  net_map_mode = 1;
  Draw_Map_Markers();
  check(false);
  play_mode = 0;
  net_map_mode = 0;
  for (int l = 0; l < MAX_TEAMS; ++l) world_lists[l] = nullptr;
  for (int l = LIST_PLAYER_BUILDINGS; l <= LIST_ENEMY_BUILDINGS; ++l) world_lists[l]->next = nullptr;
}

}  // namespace
