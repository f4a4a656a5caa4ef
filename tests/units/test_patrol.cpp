// Units on patrol: twelve ground units and six aircraft of a fixture mission on the starter
// landscape of world 1's second mission, each walking its bot script (a waypoint, a wait, the
// next waypoint, a longer wait, a wander, a last wait) for a minute of play through the object
// passes, with the view drawn. Every ten seconds each unit's script line and AI mode are read
// against the timetable the script gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/effects.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tests/units/units_fixture.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"

namespace fs = std::filesystem;

namespace {

// World 1's second mission stands on the second starter landscape.
const datagen::StarterTerrain LANDSCAPE = datagen::starter_terrains()[1];
const int SKY = LANDSCAPE.sky;
constexpr int32_t CELL = 1024;
constexpr int32_t CAMERA_YAW = 4096 - 260;  // north-north-east

// A nominal frame is 6 clock ticks of 1/100 s: ten seconds are 166.7 of them. The run steps a
// whole nominal frame at a time.
constexpr int FRAMES_PER_10_S = 167;
constexpr int FRAMES = 6 * FRAMES_PER_10_S;

// Units patrol in pairs (ten script slots for eighteen units): the two of a pair share their
// script and its waypoints A and B. Each pair has a valley of its own, on a straight stretch of
// the valley floor running north (flat along it, so a standing unit does not slide). Six pairs
// are a ground unit and an aircraft: the ground unit starts on A, facing north, and drives up
// the floor to B, 10 cells ahead; the aircraft starts 8 cells east of A, where both waypoints lie
// within its arrival distance (hover height + 5120), so it lands, hovers and wanders there.
// Three pairs are two ground units 4 cells south and north of A, both within 5120 of it; B is A.
constexpr int MIXED_PAIRS = 6, GROUND_PAIRS = 3;
const int32_t MIXED_GROUND_TYPES[MIXED_PAIRS] = {0, 1, 2, 3, 4, 5};
const int32_t AIR_TYPES[MIXED_PAIRS] = {12, 13, 14, 23, 24, 12};
const int32_t PAIR_TYPES[GROUND_PAIRS][2] = {{18, 19}, {28, 29}, {6, 7}};
constexpr int32_t MIXED_LEG = 10;

struct Cell {
  int32_t x, y;
};
// Waypoint A of each pair: floor stretches of 3 cells by 14 from 1 cell south of A.
const Cell WAYPOINT_A[MIXED_PAIRS + GROUND_PAIRS] = {{38, 428},  {75, 429},  {91, 248}, {237, 444}, {353, 241},
                                                     {441, 287}, {266, 307}, {285, 76}, {297, 43}};
Cell waypoint_a(int pair) { return WAYPOINT_A[pair]; }
// South of the fifth pair's valley, looking north along it.
constexpr int32_t CAMERA_X = 352, CAMERA_Y = 228;

// Every script: lines 1..7. The loader multiplies the times of W and R by 1024, so they are
// nominal frames.
std::vector<datagen::ScriptLine> patrol_script(int32_t a_waypoint, int32_t b_waypoint) {
  return {{'G', a_waypoint, -1}, {'W', 180, -1}, {'G', b_waypoint, -1}, {'W', 320, -1},
          {'R', 30, -1},         {'W', 600, -1}, {'L', 1, -1}};
}

// What each unit is doing at each ten seconds (line, mode), from the script's times and bounds
// on the moves. A is reached in the first frame and the next frame steps on: the first wait runs
// from frame 3 to 183. The leg to B is at most 30 frames (a ground unit drives 5 cells up the
// floor; an aircraft is there at once), so the wait at B runs from at most frame 215 to between
// 505 and 537. The wander is 30 frames; a slope in the way turns the unit aside and sets its
// wander to 30..93 frames from then, so it ends by frame 660 unless slopes keep turning it for
// over four seconds. The last wait of 600 then runs past frame 1000; the loop is not reached.
struct Expected {
  int32_t line;
  uint8_t mode;
};
const Expected TIMETABLE[6] = {
    {2, AI_DEFAULT},  // 10 s: the first wait, at A
    {4, AI_DEFAULT},  // 20 s: waiting at B
    {4, AI_DEFAULT},  // 30 s: still at B
    {6, AI_DEFAULT},  // 40 s: wandered; the last wait
    {6, AI_DEFAULT},  // 50 s
    {6, AI_DEFAULT},  // 60 s
};

class Patrol : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_patrol"));

    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(LANDSCAPE.kind),
                                       datagen::sky_palette(SKY)));
    Load_Terrain_Maps();
    // Dark fog keeps shadows and scorches on.
    Set_Fog_Tables(63, FOG_LINEAR_DARK);
    scenefixture::load_shades(SKY);
    scenefixture::load_explosions(dir_);
    saved_model_ = poly_list[0];
    model_ = rendertest::make_poly(datagen::starter_poly_library()[0]);
    poly_list[0] = model_.get();
    // The teleport that brings the enemies in.
    saved_teleport_ = poly_list[TELEPORT_MODEL];
    teleport_ = rendertest::make_poly(datagen::starter_poly_library()[TELEPORT_MODEL]);
    poly_list[TELEPORT_MODEL] = teleport_.get();
    // The gunships in view are drawn with their own shapes.
    static const int GUNSHIP_MODELS[] = {57, 58, 59, 60, 61, 62, 63, 64, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262};
    gunship_models_.show(GUNSHIP_MODELS, std::size(GUNSHIP_MODELS));
    sky_ = datagen::make_sky_picture(SKY, 640, 480);

    scenefixture::start_world(512);
  }

  void TearDown() override {
    scenefixture::end_world();
    free_bitmap_libraries();
    poly_list[0] = saved_model_;
    poly_list[TELEPORT_MODEL] = saved_teleport_;
    gunship_models_.restore();
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  // South-west of the fifth pair, looking along its valley at its two units.
  static void place_camera() {
    const int32_t x = CAMERA_X * CELL, y = CAMERA_Y * CELL;
    scenefixture::look_from({x, y, terrain_height(x, y) + 2500}, CAMERA_YAW, -160);
  }

  // One mission frame: the object passes, then the view.
  void frame() {
    place_camera();
    // A mission wipes each frame's shadows and marks once it has drawn them; undrawn frames
    // here wipe them before the next frame paints its own.
    restore_map_rect();
    terrain_view_window();
    Simulate_World();
  }

  void draw() { scenefixture::draw_view(sky_, ((CAMERA_YAW * 6) >> 4) % 320); }

  void expect_golden(const std::string& name) { scenefixture::expect_golden("units", SKY, name); }

  // The live unit with this id, or null.
  static Bot* unit(int32_t id) {
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (n->object->net_id == id) return static_cast<Bot*>(n->object);
    return nullptr;
  }

  fs::path dir_;
  std::vector<uint8_t> sky_;

 private:
  Polyhedron* saved_model_ = nullptr;
  std::unique_ptr<Polyhedron> model_;
  Polyhedron* saved_teleport_ = nullptr;
  std::unique_ptr<Polyhedron> teleport_;
  scenefixture::ShownModels gunship_models_;
};

}  // namespace

TEST_F(Patrol, GroundAndAirUnitsPatrolTheirScriptsForAMinute) {
  datagen::MissionFolder m;
  m.scripts.resize(1 + MIXED_PAIRS + GROUND_PAIRS);
  // Unit, offset from A in cells, in the order the layout lists them.
  struct Placed {
    int32_t type, pair, dx, dy;
  };
  std::vector<Placed> placed;
  for (int pair = 0; pair < MIXED_PAIRS + GROUND_PAIRS; ++pair) {
    const bool mixed = pair < MIXED_PAIRS;
    const Cell a = waypoint_a(pair);
    const int32_t slot = 1 + pair;
    const int32_t wa = int32_t(m.layout.waypoints.size());
    m.layout.waypoints.push_back({a.x, a.y});
    m.layout.waypoints.push_back({a.x, a.y + (mixed ? MIXED_LEG : 0)});
    m.scripts[size_t(slot)] = patrol_script(wa, wa + 1);
    if (mixed) {
      placed.push_back({MIXED_GROUND_TYPES[pair], pair, 0, 0});
      placed.push_back({AIR_TYPES[pair], pair, 8, 0});
    } else {
      placed.push_back({PAIR_TYPES[pair - MIXED_PAIRS][0], pair, 0, -4});
      placed.push_back({PAIR_TYPES[pair - MIXED_PAIRS][1], pair, 0, 4});
    }
  }
  for (const Placed& p : placed) {
    const Cell a = waypoint_a(p.pair);
    m.layout.bots.push_back({p.type, a.x + p.dx, a.y + p.dy, 1 + p.pair, 0, 0, 0});
  }
  ASSERT_TRUE(datagen::write_mission_folder(dir_.string(), m));
  // The layout also places the player's bot; it takes no part in the patrol, so it is built
  // from stand-in models and taken out again at once.
  Polyhedron* saved_models[MAX_POLYHEDRA];
  std::copy(std::begin(poly_list), std::end(poly_list), saved_models);
  for (Polyhedron*& model : poly_list)
    if (!model) model = saved_models[0];
  ASSERT_TRUE(Load_Mission_Layout());
  ASSERT_NE(local_player, nullptr);
  local_player->remove = 1;
  Remove_Dead_Objects();
  Drop_Dead_References(false);
  std::copy(std::begin(saved_models), std::end(saved_models), poly_list);
  Load_Mission_Data();

  std::vector<int32_t> ids;
  for (int t = 0; t < team_count; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      // Exactly on its place, without the spawn's scatter (aircraft keep their height).
      auto* u = static_cast<Bot*>(n->object);
      for (const Placed& p : placed)
        if (p.type == u->type && 1 + p.pair == u->script_slot) {
          const Cell a = waypoint_a(p.pair);
          u->position.x = (a.x + p.dx) * CELL;
          u->position.y = (a.y + p.dy) * CELL;
        }
      ids.push_back(u->net_id);
    }
  ASSERT_EQ(ids.size(), placed.size());

  time_step = 1024;
  for (int f = 1; f <= FRAMES; ++f) {
    frame();
    if (f == 3 * FRAMES_PER_10_S) {
      draw();
      expect_golden("patrol_30s.png");
    }
    if (f % FRAMES_PER_10_S == 0) {
      const int seconds = f / FRAMES_PER_10_S * 10;
      const Expected& e = TIMETABLE[f / FRAMES_PER_10_S - 1];
      for (int32_t i : ids) {
        const Bot* u = unit(i);
        ASSERT_NE(u, nullptr) << "unit " << i << " at " << seconds << " s";
        EXPECT_EQ(u->script_line, e.line) << "unit " << i << " type " << u->type << " at " << seconds << " s";
        EXPECT_EQ(u->ai_mode, e.mode) << "unit " << i << " type " << u->type << " at " << seconds << " s";
      }
    }
  }
}
