// The ground vehicles: the tank's fire window and volley limit, its building-first search and
// skill by difficulty; the layout files' record orders; what kills each vehicle and how the
// segmented one breaks up; the damage words each class carries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "mission/events.h"
#include "mission/mission.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/lights.h"
#include "render/terrain.h"
#include "render/marks.h"
#include "tests/support/scene_fixture.h"
#include "tests/units/units_fixture.h"
#include "tools/ebt_writer.h"
#include "units/beacon.h"
#include "units/gunturret.h"
#include "units/segmented.h"
#include "units/tank.h"
#include "units/tripod.h"
#include "units/unarmedvehicle.h"

namespace {

using unittest::UnitsTest;
using Vehicles = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

// A tracked tank at AT facing +y with its guns loaded.
struct Tracked {
  Tank tank{0};
  explicit Tracked(FixVector target_offset) {
    tank.position = AT;
    tank.team = 0;
    tank.Place_Parts();
    for (WeaponMount& m : tank.mounts) m.reserve = 6000;
    target.position = vec_add(AT, target_offset);
    tank.target = &target;
    tank.ai_mode = AI_ATTACK;
  }
  GroundBot target;
};

TEST_F(Vehicles, TheTankFiresBothGunsAtATargetAheadOrStraightBehindButNotAside) {
  struct Case {
    const char* name;
    FixVector offset;
    bool fires;
  } cases[] = {{"ahead", {0, 30000, 0}, true}, {"behind", {0, -30000, 0}, true}, {"aside", {30000, 0, 0}, false}};
  for (const Case& c : cases) {
    Tracked t(c.offset);
    t.tank.Attack();
    EXPECT_EQ(t.tank.burst_count, c.fires ? 1 : 0) << c.name;
    // Each shot of a continuous gun spends half a frame's worth of its reserve.
    EXPECT_EQ(t.tank.mounts[1].reserve, c.fires ? 6000 - 512 : 6000) << c.name;
    EXPECT_EQ(fire_target, nullptr);
  }
}

TEST_F(Vehicles, TheTankGivesUpATargetAfterFourVolleysPerLevel) {
  Tracked t({0, 30000, 0});
  t.tank.net_id = 7;
  ASSERT_EQ(t.tank.skill, 9);  // difficulty 0
  t.tank.burst_count = 36;     // 4 x 9: one more is allowed
  t.tank.Attack();
  EXPECT_EQ(t.tank.burst_count, 37);
  EXPECT_EQ(t.tank.target, &t.target);
  t.tank.Attack();
  EXPECT_EQ(t.tank.target, nullptr);
  EXPECT_EQ(t.tank.ai_mode, AI_DEFAULT);
  EXPECT_EQ(t.tank.burst_count, 0);
  EXPECT_EQ(t.tank.net_state.target_id, NO_NET_ID);
}

TEST_F(Vehicles, SkillFollowsTheDifficultyByClass) {
  difficulty = 3;
  struct Case {
    int32_t type, skill;
  } cases[] = {{109, 6}, {139, 4}, {140, 6}, {15, 8}, {106, 6}};
  for (const Case& c : cases) {
    Bot* u = Create_Bot(c.type);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->skill, c.skill) << c.type;
    delete u;
  }
}

TEST_F(Vehicles, TheTankHuntsTheOtherSidesBuildingsBeforeItsUnits) {
  struct Case {
    uint8_t tank_team;
    bool building_removed;
    bool takes_building;
  } cases[] = {{0, false, true}, {0, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    Tank tank(0);
    tank.team = c.tank_team;
    tank.position = AT;
    tank.Place_Parts();
    // A unit of the other side right ahead, a building of theirs to the side and further.
    auto* unit = new GroundBot();
    unit->team = c.tank_team == 0 ? 1 : 0;
    unit->position = {AT.x, AT.y + 20000, 0};
    Team_List_Add(unit, &world_lists[unit->team]);
    auto* building = new GroundBot();
    building->position = {AT.x + 40960, AT.y, 0};
    building->remove = c.building_removed ? 1 : 0;
    List_Push(building, world_lists[c.tank_team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS]);
    // One of its own side's buildings straight ahead is no target.
    auto* own = new GroundBot();
    own->position = {AT.x, AT.y + 10000, 0};
    List_Push(own, world_lists[c.tank_team == 0 ? LIST_PLAYER_BUILDINGS : LIST_ENEMY_BUILDINGS]);

    tank.Acquire_Target();
    EXPECT_EQ(tank.target, c.takes_building ? static_cast<GameObject*>(building) : unit) << int(c.tank_team);
    EXPECT_EQ(tank.ai_mode, AI_ATTACK);
    // It heads for a point 20480 short of the target.
    const FixVector expected = c.takes_building ? FixVector{AT.x + 20480, AT.y, 0} : FixVector{AT.x, AT.y - 480, 0};
    EXPECT_EQ(tank.destination, expected);
    tank.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Vehicles, ADyingTanksTurretTakesTheBodysTurnWhateverTheAim) {
  Tank tank(0);
  tank.position = AT;
  tank.turret.local_orientation = mat_from_angles(512, 0, 0);
  tank.aim_yaw = 300;
  tank.Place_Parts();
  EXPECT_EQ(tank.turret.orientation, mat_from_angles(300, 0, 0));
  tank.dying_time = 10;
  tank.Place_Parts();
  EXPECT_EQ(tank.turret.orientation, mat_from_angles(512, 0, 0));
}

// Records with distinct positions: record i at (1000 (i + 1), 10 i, 7 i).
std::vector<datagen::EbtRecord> numbered_records(int n) {
  std::vector<datagen::EbtRecord> records(size_t(n), datagen::EbtRecord{});
  for (int i = 0; i < n; ++i) records[size_t(i)].position = {1000 * (i + 1), 10 * i, 7 * i};
  return records;
}

FixVector record_at(int i) { return {1000 * (i + 1), 10 * i, 7 * i}; }

TEST_F(Vehicles, LayoutFilesPlaceThePartsInEachClasssOrder) {
  ASSERT_TRUE(datagen::write_ebt((dir_ / "bot" / "tank.ebt").string(), numbered_records(14)));
  ASSERT_TRUE(datagen::write_ebt((dir_ / "bot" / "hover.ebt").string(), 0, numbered_records(9)));
  ASSERT_TRUE(datagen::write_ebt((dir_ / "bot" / "bull.ebt").string(), numbered_records(6)));
  ASSERT_TRUE(datagen::write_ebt((dir_ / "bot" / "eb.ebt").string(), 3, numbered_records(9)));
  const auto rel = [](int part, int pivot) { return vec_sub(record_at(part), record_at(pivot)); };

  Tank tracked(0);  // body, hull 1, hull 2, running gear 0..9, turret
  EXPECT_EQ(tracked.body.offset, record_at(0));
  EXPECT_EQ(tracked.hull[0].offset, rel(1, 0));
  EXPECT_EQ(tracked.hull[1].offset, rel(2, 0));
  EXPECT_EQ(tracked.gear[0].offset, rel(3, 0));
  EXPECT_EQ(tracked.gear[9].offset, rel(12, 0));
  EXPECT_EQ(tracked.turret.offset, rel(13, 0));

  Tank hover(2);  // body, turret, hull 1, hull 2, running gear 0..4 lowered by 179; count ignored
  EXPECT_EQ(hover.turret.offset, rel(1, 0));
  EXPECT_EQ(hover.hull[1].offset, rel(3, 0));
  EXPECT_EQ(hover.gear[4].offset, vec_sub(rel(8, 0), FixVector{0, 0, 179}));

  SegmentedVehicle bull(0);  // body, segments 0..4
  EXPECT_EQ(bull.body.offset, record_at(0));
  EXPECT_EQ(bull.parts[0].offset, rel(1, 0));
  EXPECT_EQ(bull.parts[4].offset, rel(5, 0));

  SegmentedVehicle eb(3);  // segments 1, 2, 3, 4, body, 5, 0, 6, 7; count ignored
  EXPECT_EQ(eb.body.offset, record_at(4));
  EXPECT_EQ(eb.parts[1].offset, rel(0, 4));
  EXPECT_EQ(eb.parts[4].offset, rel(3, 4));
  EXPECT_EQ(eb.parts[5].offset, rel(5, 4));
  EXPECT_EQ(eb.parts[0].offset, rel(6, 4));
  EXPECT_EQ(eb.parts[7].offset, rel(8, 4));
}

TEST_F(Vehicles, OnlyTheFirstSegmentedTypeIsTheShortVehicle) {
  struct Case {
    int32_t type, segments, body_model;
  } cases[] = {{121, 5, 958}, {122, 8, 953}, {128, 8, 953}};
  for (const Case& c : cases) {
    auto* v = dynamic_cast<SegmentedVehicle*>(Create_Bot(c.type));
    ASSERT_NE(v, nullptr) << c.type;
    EXPECT_EQ(v->segment_count, c.segments);
    EXPECT_EQ(v->body.model, c.body_model);
    for (int i = 0; i < SEGMENTED_PARTS; ++i) EXPECT_EQ(v->parts[i].hidden != 0, i >= c.segments) << i;
    delete v;
  }
}

// Runs a unit's updates until it dies or the frames run out; the frames it took.
int frames_to_die(GroundBot& unit, int limit) {
  int frames = 0;
  while (unit.dying_time == 0 && frames < limit) {
    unit.Update();
    ++frames;
  }
  return frames;
}

TEST_F(Vehicles, EachVehicleDiesByItsOwnParts) {
  struct Case {
    const char* name;
    std::function<GroundBot*()> make;
    std::function<ModelPart&(GroundBot&)> part;
    bool dies;
  } cases[] = {
      {"tank turret", [] { return new Tank(0); }, [](GroundBot& u) -> ModelPart& { return static_cast<Tank&>(u).turret; }, true},
      {"tank hull 1", [] { return new Tank(0); }, [](GroundBot& u) -> ModelPart& { return static_cast<Tank&>(u).hull[0]; }, true},
      {"hover hull 2", [] { return new Tank(2); }, [](GroundBot& u) -> ModelPart& { return static_cast<Tank&>(u).hull[1]; }, true},
      {"tank running gear", [] { return new Tank(0); }, [](GroundBot& u) -> ModelPart& { return static_cast<Tank&>(u).gear[3]; }, false},
      {"eight segments, segment 6", [] { return new SegmentedVehicle(1); },
       [](GroundBot& u) -> ModelPart& { return static_cast<SegmentedVehicle&>(u).parts[6]; }, true},
      {"five segments, segment 4", [] { return new SegmentedVehicle(0); },
       [](GroundBot& u) -> ModelPart& { return static_cast<SegmentedVehicle&>(u).parts[4]; }, true},
      {"unarmed cab", [] { return new UnarmedVehicle(0); },
       [](GroundBot& u) -> ModelPart& { return static_cast<UnarmedVehicle&>(u).parts[0]; }, true},
      {"unarmed vital part", [] { return new UnarmedVehicle(1); },
       [](GroundBot& u) -> ModelPart& { return static_cast<UnarmedVehicle&>(u).parts[3]; }, true},
      {"unarmed hidden part", [] { return new UnarmedVehicle(0); },
       [](GroundBot& u) -> ModelPart& { return static_cast<UnarmedVehicle&>(u).parts[1]; }, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GroundBot> unit(c.make());
    unit->position = AT;
    unit->destination = AT;
    ModelPart& part = c.part(*unit);
    part.damage = part.damage_limit + 1;
    frames_to_die(*unit, 40);
    EXPECT_EQ(unit->dying_time > 0, c.dies) << c.name;
  }
}

TEST_F(Vehicles, TheVitalPartFiresTheDeathEventsAtOnce) {
  Clear_Fired_Events();
  UnarmedVehicle v(0);
  v.position = AT;
  v.death_event_1 = 11;
  v.death_event_2 = 12;
  v.Update();
  v.parts[3].damage = v.parts[3].damage_limit + 1;
  v.Update();  // the part starts exploding
  EXPECT_TRUE(Fired_Events().empty());
  v.Update();  // its explosion runs: both rows fire, and the body is past its hit points
  ASSERT_EQ(Fired_Events().size(), 2u);
  EXPECT_EQ(Fired_Events()[0].row, 11);
  EXPECT_EQ(Fired_Events()[1].row, 12);
  EXPECT_GT(v.body.damage, v.body.damage_limit);
  EXPECT_EQ(v.death_event_1, 0);
}

TEST_F(Vehicles, TheSegmentedVehiclesRearBreaksOffAndItGoesWithItsFirstSegment) {
  death_blasts_enabled = 0;
  SegmentedVehicle v(1);
  v.position = AT;
  v.destination = AT;
  time_step = 512;
  v.parts[6].damage = v.parts[6].damage_limit + 1;
  frames_to_die(v, 40);
  ASSERT_GT(v.dying_time, 0);
  // Dying counter 1 and its first step: 513. The steps then start at 513, 1025, 1537 (whole
  // part at most 1), and the fourth at 2049 (whole part 2) breaks the rear off.
  for (int i = 0; i < 3; ++i) v.Update();
  EXPECT_LE(v.parts[5].damage, v.parts[5].damage_limit);
  v.Update();
  for (int i = 4; i < 8; ++i) EXPECT_GT(v.parts[i].damage, v.parts[i].damage_limit) << i;
  EXPECT_LE(v.parts[3].damage, v.parts[3].damage_limit);
  EXPECT_EQ(v.remove, 0);
  // Killed by a rear segment and no blast reaching its front, it still goes once its dying
  // time runs out (whole part above 7), never to stand forever.
  int frames = 0;
  while (!v.remove && frames < 100) {
    v.Update();
    ++frames;
  }
  // The step that starts at 513 + 15 x 512 = 8193 sets it, and adds its 512.
  EXPECT_EQ(v.remove, 1);
  EXPECT_EQ(v.dying_time, 8705);

  // Segment 0's explosion over, it goes at once.
  SegmentedVehicle w(1);
  w.position = AT;
  w.destination = AT;
  w.parts[0].damage = w.parts[0].damage_limit + 1;
  frames = 0;
  while (!w.remove && frames < 100) {
    w.Update();
    ++frames;
  }
  // Its explosion outlasts the dying time: it burns on to the end, not cut off.
  EXPECT_EQ(w.remove, 1);
  EXPECT_GT(w.dying_time, 8192);
  EXPECT_TRUE(w.parts[0].hidden);
  EXPECT_LE(w.body.damage, w.body.damage_limit);
}

TEST_F(Vehicles, EachClassCarriesItsOwnPartsInTheDamageWords) {
  struct Case {
    const char* name;
    std::function<GroundBot*()> make;
    // The parts of words 1, 2, ... in order.
    std::function<std::vector<ModelPart*>(GroundBot&)> words;
  } cases[] = {
      {"tank", [] { return new Tank(0); },
       [](GroundBot& u) {
         auto& t = static_cast<Tank&>(u);
         return std::vector<ModelPart*>{&t.turret, &t.hull[0], &t.hull[1]};
       }},
      {"tripod", [] { return new TripodTurret(0); },
       [](GroundBot& u) { return std::vector<ModelPart*>{&static_cast<TripodTurret&>(u).head}; }},
      {"five segments", [] { return new SegmentedVehicle(0); },
       [](GroundBot& u) {
         auto& s = static_cast<SegmentedVehicle&>(u);
         return std::vector<ModelPart*>{&s.parts[0], &s.parts[1], &s.parts[2], &s.parts[3], &s.parts[4]};
       }},
      {"eight segments", [] { return new SegmentedVehicle(2); },
       [](GroundBot& u) {
         auto& s = static_cast<SegmentedVehicle&>(u);
         std::vector<ModelPart*> out;
         for (ModelPart& p : s.parts) out.push_back(&p);
         return out;
       }},
      {"unarmed", [] { return new UnarmedVehicle(2); },
       [](GroundBot& u) {
         auto& v = static_cast<UnarmedVehicle&>(u);
         std::vector<ModelPart*> out;
         for (ModelPart& p : v.parts) out.push_back(&p);
         return out;
       }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GroundBot> from(c.make()), to(c.make());
    const std::vector<ModelPart*> parts = c.words(*from);
    from->body.damage = 70000;  // past a word: carried as 65535
    for (size_t i = 0; i < parts.size(); ++i) parts[i]->damage = int32_t(100 + i);
    from->Export_Net_Damage();
    EXPECT_EQ(from->net_state.part_damage[0], 65535) << c.name;
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(from->net_state.part_damage[i + 1], 100 + i) << c.name << " " << i;
    for (size_t w = parts.size() + 1; w < BOT_DAMAGE_WORDS; ++w) EXPECT_EQ(from->net_state.part_damage[w], 0) << c.name;
    to->Merge_Net_Damage(from->net_state);
    const std::vector<ModelPart*> got = c.words(*to);
    EXPECT_EQ(to->body.damage, 65535) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i]->damage, int32_t(100 + i)) << c.name << " " << i;
  }
}

TEST_F(Vehicles, BlastsReachTheHiddenPartsOfTheUnarmedVehicle) {
  UnarmedVehicle v(0);
  v.position = AT;
  v.Place_Parts();
  EXPECT_EQ(v.Blast_Hit(v.body.position, 100, 50), 1);
  for (const ModelPart& p : v.parts) EXPECT_EQ(p.damage, 50);
  EXPECT_EQ(v.body.damage, 50);
}

// The starter layouts keep every part a shot can reach inside the box the unit tests first.
TEST_F(Vehicles, TheStarterLayoutsKeepThePartsInsideTheHitBox) {
  ASSERT_TRUE(datagen::write_starter_unit_layouts(dir_.string()));
  struct Case {
    int32_t type;
    bool around_body;  // the box is taken around the body, else around the position
  } cases[] = {{15, false}, {32, false}, {109, false}, {140, false}, {121, true}, {122, true}};
  for (const Case& c : cases) {
    std::unique_ptr<Bot> unit(Create_Bot(c.type));
    ASSERT_NE(unit, nullptr);
    unit->position = AT;
    unit->Place_Parts();
    const FixVector centre = c.around_body ? unit->body.position : unit->position;
    std::vector<const ModelPart*> parts = {&unit->body};
    if (auto* t = dynamic_cast<GunTurret*>(unit.get())) {
      for (const ModelPart& p : t->head) parts.push_back(&p);
      for (const ModelPart& p : t->base_parts) parts.push_back(&p);
      parts.push_back(&t->mount);  // its line of fire must start inside its own box
    } else if (auto* k = dynamic_cast<Tank*>(unit.get())) {
      parts.insert(parts.end(), {&k->turret, &k->hull[0], &k->hull[1]});
    } else if (auto* v = dynamic_cast<SegmentedVehicle*>(unit.get())) {
      for (int i = 0; i < v->segment_count; ++i) parts.push_back(&v->parts[i]);
    } else if (auto* b = dynamic_cast<Beacon*>(unit.get())) {
      for (const ModelPart& p : b->parts) parts.push_back(&p);
    }
    for (const ModelPart* p : parts) {
      const FixVector d = vec_sub(p->position, centre);
      EXPECT_GT(d.x, unit->box_min.x) << c.type;
      EXPECT_LT(d.x, unit->box_max.x) << c.type;
      EXPECT_GT(d.y, unit->box_min.y) << c.type;
      EXPECT_LT(d.y, unit->box_max.y) << c.type;
      EXPECT_GE(d.z, unit->box_min.z) << c.type;
      EXPECT_LT(d.z, unit->box_max.z) << c.type;
    }
  }
}

TEST_F(Vehicles, AtTheHardestDifficultyATankAnswersOneShotInEightPassingAtFullFrames) {
  difficulty = 3;
  Init_World_Lists();
  team_count = 2;
  Tank tank(0);
  tank.team = 0;
  tank.position = AT;
  tank.Place_Parts();
  ASSERT_EQ(tank.skill, 6);
  auto* enemy = new GroundBot();
  enemy->team = 1;
  enemy->position = {AT.x, AT.y + 30000, 0};
  Team_List_Add(enemy, &world_lists[1]);
  time_step = 1024;
  // Chance (1024 >> 3) / 1024 = 1/8 per shot: about 500 of 4000.
  int answered = 0;
  FixVector at;
  for (int i = 0; i < 4000; ++i) {
    tank.target = nullptr;
    ASSERT_EQ(tank.Hit_Segment({AT.x - 5000, AT.y, 1024}, {AT.x + 5000, AT.y, 1024}, &at), 1);
    if (tank.target) ++answered;
  }
  EXPECT_GT(answered, 400);
  EXPECT_LT(answered, 600);
  tank.target = nullptr;
  Free_World_Lists();
}

// The pixels a tank's weapon mounts alone draw (every other part hidden), seen from behind.
int mount_pixels(Tank& tank) {
  graphics_init();
  svga_mode = 1;
  set_graphics_mode(1);
  frame_buffer = frame_memory;
  clip_window = {0, 319, 0, 198};
  scenefixture::load_shades(0);
  tank.position = AT;
  tank.body.hidden = tank.hull[0].hidden = tank.hull[1].hidden = 1;
  for (ModelPart& g : tank.gear) g.hidden = 1;
  // The turret must stand for its guns to show; a model of one point draws nothing.
  static Polyhedron dot(1, 0);
  poly_list[9] = &dot;
  tank.turret.model = 9;
  tank.mounts[0].Release_Sounds();
  tank.mounts[0].Set_Type(4);
  tank.mounts[0].model = 4;
  tank.mounts[0].draw_kind = 0;
  tank.mounts[0].offset = {0, 0, 0};
  tank.Place_Parts();
  scenefixture::look_from({AT.x, AT.y - 6000, 1500}, 0, 0);
  std::memset(frame_memory, 0, FRAME_BYTES);
  tank.draw_far = 0;
  tank.Draw();
  int pixels = 0;
  for (int i = 0; i < HIGH_WIDTH * HIGH_HEIGHT; ++i) pixels += frame_memory[i] != 0;
  poly_list[9] = poly_list[4];
  svga_mode = 0;
  set_graphics_mode(0);
  return pixels;
}

TEST_F(Vehicles, TheHoverTanksGunFiresButIsNeverShown) {
  Tank tracked(0), hover(2);
  EXPECT_GT(mount_pixels(tracked), 100);
  EXPECT_EQ(mount_pixels(hover), 0);
  // Its plasma gun still fires from where the mount sits.
  Tank gunner(2);
  gunner.position = AT;
  gunner.Place_Parts();
  GroundBot target;
  target.position = {AT.x, AT.y + 30000, 0};
  gunner.target = &target;
  gunner.mounts[0].refire_timer = 1 << 20;
  gunner.Attack();
  EXPECT_EQ(gunner.burst_count, 1);
  EXPECT_EQ(gunner.mounts[0].ammo, 999);
}

TEST_F(Vehicles, TheUnarmedVehiclesArrowLiesThreeToTwelveCellsAheadAndTurnsWithIt) {
  scenefixture::load_shades(1);
  shadows_and_lights = 1;
  paint_window = {150, 250, 150, 250};
  // Ahead along the cells from (x, y) in direction (dx, dy): which of them the arrow darkened.
  const auto marked = [](int32_t x, int32_t y, int32_t dx, int32_t dy) {
    std::vector<int> out;
    for (int k = -4; k <= 16; ++k) {
      const size_t i = size_t((y + k * dy) & TERRAIN_MASK) * TERRAIN_SIZE + size_t((x + k * dx) & TERRAIN_MASK);
      if (terrain_shade[i] != terrain_shade_base[i]) out.push_back(k);
    }
    return out;
  };
  struct Case {
    int32_t heading, dx, dy;
  } cases[] = {{0, 0, 1}, {1024, -1, 0}};
  for (const Case& c : cases) {
    std::memset(terrain_shade, 100, TERRAIN_CELLS);
    std::memset(terrain_shade_base, 100, TERRAIN_CELLS);
    UnarmedVehicle v(0);
    v.position = {200 * 1024 + 512, 200 * 1024 + 512, 0};
    v.heading = c.heading;
    v.orientation = mat_from_angles(c.heading, 0, 0);
    v.destination = v.position;
    v.Update();
    const std::vector<int> cells = marked(200, 200, c.dx, c.dy);
    ASSERT_FALSE(cells.empty()) << c.heading;
    // The shaft from 3 cells ahead (3072) to 12 (12288); the head reaches a quarter of the
    // shaft's 9 cells further, rounded away from the vehicle: 2 or 3 cells.
    EXPECT_GE(cells.front(), 3) << c.heading;
    EXPECT_GE(cells.back(), 12) << c.heading;
    EXPECT_LE(cells.back(), 12 + 3 + 1) << c.heading;
  }
}

}  // namespace

namespace {

TEST_F(Vehicles, TheTanksMoveAndFollowTerrainRowByRow) {
  // A tank at a cell corner facing +y on level ground at height 0, one nominal frame; the
  // terrain samples lie 2048 (two cells) ahead, behind and to each side.
  constexpr FixVector AT_CELL = {200 * 1024, 200 * 1024, 0};
  const auto raise = [](int32_t cx, int32_t cy, uint8_t byte) { terrain_heights[cy * TERRAIN_SIZE + cx] = byte; };
  struct Case {
    const char* what;
    int32_t variant;
    std::function<void(Tank&)> set;
    bool follow_terrain;  // else Move
    std::function<void(const Tank&)> check;
  };
  const FixVector far_ahead = vec_add(AT_CELL, {0, 100000, 0});
  const Case cases[] = {
      {"within 2048 of the destination it stops", 0,
       [&](Tank& t) {
         t.speed = 300;
         t.destination = vec_add(AT_CELL, {0, 2047, 0});
       },
       false, [](const Tank& t) { EXPECT_EQ(t.speed, 0); }},
      {"at 2048 it keeps going, slowed by drag", 0,
       [&](Tank& t) {
         t.speed = 300;
         t.destination = vec_add(AT_CELL, {0, 2048, 0});
       },
       false,
       [](const Tank& t) {
         EXPECT_GT(t.speed, 0);
         EXPECT_LT(t.speed, 300);
       }},
      {"the speed is held to 512", 0,
       [&](Tank& t) {
         t.speed = 500;
         t.thrust = 1 << 20;
         t.destination = far_ahead;
       },
       false, [](const Tank& t) { EXPECT_EQ(t.speed, 512); }},
      {"and to -512 backward", 0,
       [&](Tank& t) {
         t.speed = -500;
         t.thrust = -(1 << 20);
         t.destination = far_ahead;
       },
       false, [](const Tank& t) { EXPECT_EQ(t.speed, -512); }},
      {"the two-wheeled tank always drives at 512 at least", 1,
       [&](Tank& t) {
         t.speed = 0;
         t.destination = far_ahead;
       },
       false, [](const Tank& t) { EXPECT_EQ(t.speed, 512); }},
      {"it leans toward a destination aside and turns at a quarter of that", 1,
       [&](Tank& t) { t.destination = vec_add(AT_CELL, {1600, 100000, 0}); },  // -(1600 >> 5) = -50
       false,
       [](const Tank& t) {
         EXPECT_EQ(t.roll, -50);
         EXPECT_EQ(t.turn_rate, -13);  // -50 >> 2
         EXPECT_EQ(t.heading, -13);
       }},
      {"in the air it falls and its nose drops", 1,
       [&](Tank& t) {
         t.position.z = 5000;
         t.on_ground = 0;
         t.destination = far_ahead;
       },
       false,
       [](const Tank& t) {
         EXPECT_EQ(t.on_ground, 0);
         EXPECT_EQ(t.pitch, -8);  // 1024 >> 7
         EXPECT_LT(t.position.z, 5000);
         EXPECT_LT(t.velocity.z, 0);
       }},
      {"a rise ahead steeper than 700 blocks it going forward", 0,
       [&](Tank& t) {
         raise(200, 202, 50);  // 3200 ahead: dp = -800
         t.speed = 100;
       },
       true,
       [](const Tank& t) {
         EXPECT_EQ(t.blocked, 1);
         EXPECT_EQ(t.pitch, 512);  // 800 held to 512
       }},
      {"but not backing away from it", 0,
       [&](Tank& t) {
         raise(200, 202, 50);
         t.speed = -100;
       },
       true, [](const Tank& t) { EXPECT_EQ(t.blocked, 0); }},
      {"a rise behind blocks it backing up", 0,
       [&](Tank& t) {
         raise(200, 198, 50);  // dp = +800
         t.speed = -100;
       },
       true,
       [](const Tank& t) {
         EXPECT_EQ(t.blocked, 1);
         EXPECT_EQ(t.pitch, -512);
       }},
      {"a rise to the right rolls it, a quarter as much", 0, [&](Tank&) { raise(202, 200, 40); },  // dr = -640
       true, [](const Tank& t) { EXPECT_EQ(t.roll, 160); }},
      {"the steepest drop the map holds (dp 4080) does not turn it round", 0,
       [&](Tank& t) {
         raise(200, 198, 255);  // 16320 behind, 0 ahead
         t.speed = 300;
       },
       true,
       [](const Tank& t) {
         EXPECT_EQ(t.speed, 300);  // only a drop above 4096 reverses it
         EXPECT_EQ(t.blocked, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    Tank t(c.variant);
    t.position = AT_CELL;
    t.heading = t.pitch = t.roll = 0;
    t.orientation = mat_from_angles(0, 0, 0);
    t.on_ground = 1;
    t.speed = t.thrust = t.turn_rate = 0;
    t.push_force = zero_vector;
    t.destination = far_ahead;
    c.set(t);
    if (c.follow_terrain)
      t.Follow_Terrain();
    else
      t.Move();
    c.check(t);
  }
}

}  // namespace
