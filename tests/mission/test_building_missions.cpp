// Every mission whose objective is buildings, of the first world and of the network worlds 4
// and 5 (open from the start), can be won with the starting load-out alone, the one a new pilot
// is sure to fly: without waiting on the lasers' recharge, the magazines bring half as much
// again as the bodies the objective needs take. The guns pitch with the pilot's aim and strike
// any body; the launchers fly level from the shoulder and strike only a body that rises above
// them where it stands. (The second world is reached only after the first world's chassis
// rewards, the last of which takes the starting bot's place; it is flown with the squad's stock.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/mission/player_fixture.h"
#include "tools/building_writer.h"
#include "tools/campaign_writer.h"
#include "tools/mission_design.h"
#include "tools/models.h"

namespace playertest {
namespace {

// Damage one shot puts into a building's body (armour class 0): a light laser's 200 as a direct
// hit (x 1200/1024), an 18-pack rocket's 1024 as a blast (x 800/1024).
int32_t damage_to_building(int32_t weapon) {
  switch (weapon) {
    case 1: return 234;
    case 51: return 800;
    default: return -1;
  }
}

// Every mission of worlds 1, 4 and 5 by number.
std::vector<std::pair<int, int>> every_mission() {
  std::vector<std::pair<int, int>> out;
  for (int world : {1, 4, 5})
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) out.push_back({world, mission});
  return out;
}

struct Body {
  int32_t hit_points = 0;  // the body's damage limit
  int32_t height = 0;      // its model's top above its foot
};

class BuildingMissions : public PlayerTest {
 protected:
  // The body of a starter building type, as its ".bui" file and its model give it.
  Body body_of(int32_t type) {
    const std::filesystem::path folder = dir_ / "buildings";
    if (!std::filesystem::exists(folder / "bot")) {
      EXPECT_TRUE(datagen::write_starter_buildings(folder.string()));
    }
    std::ifstream in(folder / "bot" / ("build" + std::to_string(type) + ".bui"));
    int parts = 0, model = 0, ignored = 0, units = 0;
    char comma = 0;
    in >> parts >> model >> comma >> ignored >> comma >> units;
    EXPECT_TRUE(in) << "building " << type;
    static const datagen::PolyLibrary library = datagen::starter_poly_library();
    Body b;
    b.hit_points = (units == 0 ? 10 : units) * 1024;
    for (const datagen::PolyVertex& v : library.at(static_cast<size_t>(model)).vertices) b.height = std::max(b.height, v.z);
    return b;
  }
};

TEST_F(BuildingMissions, TheStartingLoadOutBringsHalfAsMuchAgainAsTheBodiesTake) {
  // The pilot's bot as a new campaign flies it, standing at ease on flat ground.
  Player* p = add(new Player(0));
  p->on_screen = 1;
  p->Animate(0, 0, 0);
  p->Place_Parts();
  ASSERT_EQ(p->chassis, 1);
  int32_t guns = 0, rockets = 0, launcher = 0;
  for (int m = 0; m < p->primary_count; ++m) {
    const WeaponMount& w = p->primary_mounts[m];
    ASSERT_GT(damage_to_building(w.weapon_type), 0) << "gun " << w.weapon_type;
    guns += w.ammo * damage_to_building(w.weapon_type);
  }
  for (int m = 0; m < p->secondary_count; ++m) {
    const WeaponMount& w = p->secondary_mounts[m];
    if (w.weapon_type == 0) continue;
    ASSERT_GT(damage_to_building(w.weapon_type), 0) << "launcher " << w.weapon_type;
    ASSERT_EQ(w.orientation.axis1.z, 0) << "a launcher fires level without a target";
    rockets += w.ammo * damage_to_building(w.weapon_type);
    launcher = std::max(launcher, w.position.z - p->position.z);
  }
  // Two light lasers of 50 shots, one 18-pack: the figures the building missions are made for.
  EXPECT_EQ(guns, 100 * 234);
  EXPECT_EQ(rockets, 18 * 800);

  int missions = 0;
  for (const auto& [world, mission] : every_mission()) {
    const datagen::MissionDesign* d = datagen::mission_design(world, mission);
    if (!d) continue;
    bool buildings = false;
    for (const datagen::DesignObjective& o : datagen::mission_objectives(*d))
      buildings |= o.role == datagen::ObjectiveRole::Buildings;
    if (!buildings) continue;
    ++missions;
    // The bodies the rockets cannot reach take the guns alone; the rockets help only on the others.
    int64_t low = 0, tall = 0;
    for (int32_t type : d->buildings) {
      if (type >= 100) continue;
      const Body b = body_of(type);
      (b.height > launcher ? tall : low) += b.hit_points;
    }
    ASSERT_GT(low + tall, 0) << d->name;
    EXPECT_GE(2 * guns, 3 * low) << d->name << ": the guns alone must bring down the low bodies";
    const int64_t brought = guns + std::min<int64_t>(rockets, 3 * tall / 2);
    EXPECT_GE(2 * brought, 3 * (low + tall)) << d->name << ": " << brought << " against " << low + tall;
  }
  // Bunker Row, Mining Camp, Armour Rolls, Mine Field, Gun Line and The Fortress; the five
  // arenas; Joint Strike, Field of Mines, Armour Together, The Depot, Fortress Yard, Heavy Column
  // and Final Assault.
  EXPECT_EQ(missions, 18);
}

}  // namespace
}  // namespace playertest
