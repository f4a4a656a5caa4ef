// The units-and-buildings mission: every starter building and every unit of the vehicle,
// turret and beacon classes on the test ground under a dusk sky, loaded from a mission folder
// and run through the object passes on the virtual clock. The tanks go for the other side's
// buildings, the turrets and tripods fight, one building is shot down, and the reviewed views
// show the buildings from four sides, the collapse, the tanks firing, the turrets' aiming lines
// and the beacon, in the high and the low resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/effects.h"
#include "objects/modelpart.h"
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
#include "tests/support/mission_scene.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/showcase_mission.h"
#include "tests/support/test_support.h"
#include "tests/units/units_fixture.h"
#include "tools/bitmap_writer.h"
#include "tools/building_writer.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/terrain_writer.h"
#include "units/beacon.h"
#include "units/build.h"
#include "units/factory.h"
#include "units/gunturret.h"
#include "units/tank.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;

using namespace showcase;

class Showcase : public scenefixture::MissionScene {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("vd_showcase", 512)); }

  // The view from `eye` (cells, height above the ground) toward `at`, in either mode, compared
  // with its reviewed picture.
  void view(const std::string& name, Spot eye, int32_t height, Spot at, int32_t pitch, bool high) {
    const int32_t x = eye.x * CELL, y = eye.y * CELL;
    whole_view(name, {x, y, terrain_height(x, y) + height},
               heading_along(int64_t{at.x - eye.x} * CELL, int64_t{at.y - eye.y} * CELL), pitch, high);
  }

  static Building* building_of_type(int32_t type) {
    for (int list : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS})
      for (ObjectListNode* n = world_lists[list] ? world_lists[list]->next : nullptr; n; n = n->next)
        if (n->object->type == type) return static_cast<Building*>(n->object);
    return nullptr;
  }
};

}  // namespace

TEST_F(Showcase, TanksTurretsVehiclesAndEveryBuildingOnTheTestGround) {
  const datagen::MissionFolder m = showcase::mission();
  const std::vector<int32_t> building_types = datagen::starter_building_types();
  ASSERT_NO_FATAL_FAILURE(load_mission(m));
  // Every unit exactly on its spot, facing north, without the spawn's scatter.
  for (Bot* u : units())
    for (int i = 0; i < int(std::size(UNIT_TYPES)); ++i)
      if (UNIT_TYPES[i] == u->type) {
        const Spot s = unit_spot(u->type, i);
        u->position = {s.x * CELL, s.y * CELL, terrain_height(s.x * CELL, s.y * CELL)};
      }
  ASSERT_EQ(all_of<Tank>().size(), 8u);
  ASSERT_EQ(all_of<GunTurret>().size(), 3u);
  for (int32_t type : building_types) ASSERT_NE(building_of_type(type), nullptr) << type;

  frame();
  // A building of three pieces (a pad, a tower on it, a shed beside) from four sides, each
  // view from midway to its neighbours.
  const Spot pad = {FIRST_COLUMN + COLUMN_STEP, ENEMY_ROW};
  view("showcase_south.png", {pad.x, pad.y - 10}, 2500, pad, -40, true);
  view("showcase_east.png", {pad.x + 10, pad.y}, 2500, pad, -40, true);
  view("showcase_north.png", {pad.x, pad.y + 10}, 2500, pad, -40, true);
  view("showcase_west.png", {pad.x - 10, pad.y}, 2500, pad, -40, true);
  view("showcase_south_low.png", {pad.x, pad.y - 10}, 2500, pad, -40, false);

  // The tanks find the other side's buildings first and open fire on them.
  int fired_frame = 0;
  for (int f = 2; f <= 400 && !fired_frame; ++f) {
    frame();
    for (Tank* t : all_of<Tank>())
      if (t->burst_count > 0 && t->target && t->target->type < 100 && !fired_frame) fired_frame = f;
  }
  ASSERT_NE(fired_frame, 0) << "no tank fired at a building";
  view("showcase_tanks.png", {195, 288}, 2500, {195, ENEMY_ROW}, -60, true);
  view("showcase_tanks_low.png", {195, 288}, 2500, {195, ENEMY_ROW}, -60, false);

  // The turrets' aiming lines on the ground, seen from above.
  for (GunTurret* g : all_of<GunTurret>()) EXPECT_TRUE(g->target != nullptr || g->aim_yaw != 0);
  view("showcase_turrets.png", {200, 304}, 9000, {200, 318}, -500, true);

  // The beacon, its lit lamp glowing.
  ASSERT_EQ(all_of<Beacon>().size(), 1u);
  view("showcase_beacon.png", {300, 284}, 1800, {300, 290}, 60, true);

  // One of the player's side's buildings shot down: gunfire from the south, a shot a frame,
  // into its low pad, which carries the rest; once the pad gives, its parts fall as their
  // supports go.
  Building* victim = building_of_type(104);
  ASSERT_NE(victim, nullptr);
  const FixVector base = {victim->body.position.x, victim->body.position.y, victim->body.position.z + 96};
  int shots = 0;
  while (victim->body.damage <= victim->body.damage_limit && shots < 200) {
    ASSERT_EQ(Hit_Scan_Shot({base.x, base.y - 4 * CELL, base.z}, base, 300, 0, No_Damage_Owner), 1);
    ASSERT_EQ(hit_part, &victim->body) << "the shot struck another part";
    ++shots;
    frame();
  }
  ASSERT_GT(victim->body.damage, victim->body.damage_limit);
  for (int f = 1; f < 12; ++f) frame();
  const Spot v = {static_cast<int32_t>(victim->position.x / CELL), static_cast<int32_t>(victim->position.y / CELL)};
  view("showcase_collapse.png", {v.x - 6, v.y - 10}, 3000, v, -150, true);
  for (int f = 0; f < 40 && building_of_type(104); ++f) frame();
  EXPECT_EQ(building_of_type(104), nullptr) << "the shot-down building is still standing";
}
