// The factories: every spawn type makes its class and variant, copies by game and difficulty,
// ids, teams and lists, the types met, buildings, effects, debris, pickups and message 4.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <typeinfo>

#include "mission/mission.h"
#include "objects/effects.h"
#include "objects/mine.h"
#include "objects/pickup.h"
#include "objects/projectile.h"
#include "render/camera.h"
#include "tests/units/units_fixture.h"
#include "units/beacon.h"
#include "units/biped.h"
#include "units/build.h"
#include "units/gunship.h"
#include "units/gunturret.h"
#include "units/heavybiped.h"
#include "units/jetfighter.h"
#include "units/lightvtol.h"
#include "units/mantis.h"
#include "units/missilegunship.h"
#include "units/quadped.h"
#include "units/scorpion.h"
#include "units/seeth.h"
#include "units/segmented.h"
#include "units/tank.h"
#include "units/tripod.h"
#include "units/unarmedaircraft.h"
#include "units/unarmedvehicle.h"
#include "units/worker.h"

// Lets a test make the factories' allocations fail.
namespace {
// Both nothrow new overloads below read this flag. While it is true, they return null without
// allocating.
bool fail_allocations = false;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (fail_allocations) return nullptr;
  // The call is forwarded to the throwing form, and any exception is turned into null, as the
  // nothrow form promises.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
// Game objects start a cache line, so they come through the aligned form.
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  if (fail_allocations) return nullptr;
  try {
    return ::operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using unittest::UnitsTest;

// The class and variant that identify reports. A variant of -2 means the class is not among those
// checked, and -3 means a mine whose blast matches no variant.
struct Made {
  const std::type_info* cls;
  int32_t variant;  // -1: the class has no variant
};

template <class T>
Made variant_of(Bot* u) {
  // This requires-expression checks at compile time whether T has a variant member. Classes
  // without one report -1.
  if constexpr (requires(T t) { t.variant; })
    return {&typeid(T), static_cast<T*>(u)->variant};
  else
    return {&typeid(T), -1};
}

// A mine's variant shows in its blast.
template <>
Made variant_of<Mine>(Bot* u) {
  const int32_t damage = static_cast<Mine*>(u)->blast_damage;
  // Blasts of 2048, 4096 and 6144 map to variants 0, 1 and 2. Any other blast gives -3, so a wrong
  // blast fails the comparison instead of matching a variant.
  return {&typeid(Mine), damage == 2048 ? 0 : damage == 4096 ? 1 : damage == 6144 ? 2 : -3};
}

// The class and variant of a unit of the classes the table names.
Made identify(Bot* u) {
  // typeid of the dereferenced pointer gives the object's dynamic type. Each check is an exact
  // equality, so a derived class is never reported as its base, whatever the order of the checks.
  const std::type_info& t = typeid(*u);
#define VD_CLASS(T) \
  if (t == typeid(T)) return variant_of<T>(u);
  VD_CLASS(Biped) VD_CLASS(Quadped) VD_CLASS(Worker) VD_CLASS(LightVtol) VD_CLASS(GunTurret)
  VD_CLASS(Scorpion) VD_CLASS(Seeth) VD_CLASS(Mantis) VD_CLASS(Gunship) VD_CLASS(Mine)
  VD_CLASS(HeavyBiped) VD_CLASS(Beacon) VD_CLASS(JetFighter) VD_CLASS(TripodTurret) VD_CLASS(Tank)
  VD_CLASS(UnarmedAircraft) VD_CLASS(UnarmedVehicle) VD_CLASS(MissileGunship) VD_CLASS(SegmentedVehicle)
  VD_CLASS(GroundBot)
#undef VD_CLASS
  return {&t, -2};
}

class Factory : public UnitsTest {};

TEST_F(Factory, EverySpawnTypeMakesItsClassAndVariant) {
  struct Case {
    int32_t type;
    const std::type_info& cls;
    int32_t variant;
  } cases[] = {
      {0, typeid(Biped), 0},          {1, typeid(Biped), 1},           {2, typeid(Biped), 2},
      {3, typeid(Quadped), 0},        {5, typeid(Quadped), 2},         {9, typeid(Worker), 0},
      {11, typeid(Worker), 2},        {12, typeid(LightVtol), 0},      {14, typeid(LightVtol), 2},
      {15, typeid(GunTurret), 0},     {16, typeid(GunTurret), 1},      {17, typeid(GunTurret), 2},
      {18, typeid(Scorpion), 0},      {19, typeid(Seeth), 0},          {20, typeid(Mantis), 0},
      {23, typeid(Gunship), 0},       {24, typeid(Gunship), 1},        {25, typeid(Mine), 0},
      {27, typeid(Mine), 2},          {28, typeid(HeavyBiped), 0},     {29, typeid(HeavyBiped), 1},
      {32, typeid(Beacon), -1},       {103, typeid(JetFighter), 0},    {105, typeid(JetFighter), 2},
      {106, typeid(TripodTurret), 0}, {108, typeid(TripodTurret), 2},  {109, typeid(Tank), 0},
      {111, typeid(Tank), 0},         {113, typeid(Tank), 0},          {114, typeid(Tank), 0},
      {141, typeid(Tank), 0},         {139, typeid(Tank), 1},          {140, typeid(Tank), 2},
      {112, typeid(UnarmedAircraft), 0}, {115, typeid(UnarmedVehicle), 0}, {117, typeid(UnarmedVehicle), 2},
      {118, typeid(MissileGunship), 0}, {120, typeid(MissileGunship), 2}, {121, typeid(SegmentedVehicle), 0},
      {128, typeid(SegmentedVehicle), 7},
      // Types without a class of their own make a plain ground unit.
      {6, typeid(GroundBot), -1},     {8, typeid(GroundBot), -1},      {21, typeid(GroundBot), -1},
      {22, typeid(GroundBot), -1},    {30, typeid(GroundBot), -1},     {33, typeid(GroundBot), -1},
      {102, typeid(GroundBot), -1},   {138, typeid(GroundBot), -1},    {142, typeid(GroundBot), -1},
      {5000, typeid(GroundBot), -1},  {-1, typeid(GroundBot), -1},
  };
  for (const Case& c : cases) {
    // Create_Bot only builds the object and lists nothing, so the test deletes each unit itself.
    Bot* u = Create_Bot(c.type);
    ASSERT_NE(u, nullptr) << c.type;
    const Made m = identify(u);
    EXPECT_TRUE(*m.cls == c.cls) << "type " << c.type << " made " << m.cls->name();
    EXPECT_EQ(m.variant, c.variant) << "type " << c.type;
    delete u;
  }
  // Types 129 and 130 have no object, so Create_Bot returns null for them.
  EXPECT_EQ(Create_Bot(129), nullptr);
  EXPECT_EQ(Create_Bot(130), nullptr);
}

TEST_F(Factory, FlyingTypes) {
  for (int32_t type = -2; type < 150; ++type) {
    // Type 130 counts as flying even though Create_Bot makes no object for it.
    const bool flying = (type >= 12 && type <= 14) || type == 23 || type == 24 || (type >= 103 && type <= 105) ||
                        type == 112 || (type >= 118 && type <= 120) || type == 130;
    EXPECT_EQ(Is_Flying_Type(type), flying ? 1 : 0) << type;
  }
}

TEST_F(Factory, TurretsStartAttackingAndOtherUnitsDoNot) {
  for (int32_t type : {15, 106, 0, 32, 109, 12}) {
    Bot* u = Create_Bot(type);
    EXPECT_EQ(u->ai_mode, (type == 15 || type == 106) ? AI_ATTACK : AI_DEFAULT) << type;
    // Classes with their own shapes name their body's model; the beacon places its parts on
    // its first update.
    const int32_t body_model = type == 15 ? 100 : type == 106 ? 68 : type == 32 ? 119 : type == 109 ? 768 : type == 12 ? 12 : 0;
    EXPECT_EQ(u->body.model, body_model) << type;
    // Only the beacon starts at -1, its mark for a beacon not yet placed.
    EXPECT_EQ(u->dying_time, type == 32 ? -1 : 0);
    delete u;
  }
}

// --- types_seen ---

TEST_F(Factory, TypesMetAreMarkedButMinesUnknownTypesAndLaterFightersAreNot) {
  struct Case {
    int32_t type;
    std::vector<int32_t> marked;
  } cases[] = {
      {0, {0}},      {32, {32}},   {109, {109}}, {103, {103}},
      {105, {103}},  // counts as the first fighter
      {104, {103}},
      {25, {}},      {27, {}},     // mines
      {6, {}},       {138, {}},    // no class of their own
      {129, {129}},  // no object, but met
  };
  // Spawn_Bot arguments after the type: x, y, z, script slot, the two death events, heading and
  // net id.
  for (const Case& c : cases) {
    // The flags are cleared before each spawn, so only the marks made by that spawn are counted.
    std::memset(types_seen, 0, sizeof types_seen);
    Spawn_Bot(c.type, 100000, 100000, 0, 1, 0, 0, 0, 3000);
    std::vector<int32_t> marked;
    for (int32_t t = 0; t < NUM_SPAWN_TYPES; ++t)
      if (types_seen[t]) marked.push_back(t);
    EXPECT_EQ(marked, c.marked) << "type " << c.type;
  }
}

TEST_F(Factory, TypesOutsideTheTableTouchNoFlag) {
  // The flags of 0..141 sit among other globals; types beyond them must not reach those.
  for (int32_t type : {-1, -200, 142, 200, 100000}) {
    std::memset(types_seen, 0, sizeof types_seen);
    // Each type here lies outside 0..141, so any flag that is set would have been written out of
    // range.
    Spawn_Bot(type, 100000, 100000, 0, 1, 0, 0, 0, 3000);
    for (int32_t t = 0; t < NUM_SPAWN_TYPES; ++t) EXPECT_EQ(types_seen[t], 0) << "type " << type << " flag " << t;
  }
}

TEST_F(Factory, BuildingAUnitOutsideASpawnLeavesTheFlags) {
  // Every flag starts at 1, so a factory call that clears a flag shows up as well as one that sets
  // it.
  std::memset(types_seen, 1, sizeof types_seen);
  for (int32_t type : {25, 105, 6}) delete Create_Bot(type);
  for (int32_t t = 0; t < NUM_SPAWN_TYPES; ++t) EXPECT_EQ(types_seen[t], 1) << t;
}

// --- copies ---

struct CopyCase {
  int32_t play_mode, team_game, roster_count, difficulty, type, id;
  size_t copies;
};

TEST_F(Factory, CopiesByGameAndDifficulty) {
  // Worked case: with 4 participants and id 3002, the remainder is 3002 mod 3 = 2. At p 4 that
  // remainder counts as 0, so r + 2 gives two copies.
  const CopyCase cases[] = {
      {0, 0, 1, 0, 0, 3001, 1},  // single player, easy: one
      {0, 0, 1, 2, 0, 3001, 1},
      {0, 0, 1, 3, 0, 3000, 1},  // hard: id mod 3 = 0 gives one
      {0, 0, 1, 3, 0, 3001, 2},  // 1 gives two
      {0, 0, 1, 3, 0, 3002, 2},  // 2 counts as 1
      {0, 0, 1, 3, 32, 3001, 1},   // the beacon always one
      {0, 0, 1, 3, 101, 3001, 1},  // above 100 always one
      {0, 0, 1, 3, 100, 3001, 2},  // 100 itself is not above 100
      // Network game without teams: p = participants + hard.
      {1, 0, 1, 0, 0, 3001, 1},   // p 1
      {1, 0, 2, 0, 0, 3000, 1},   // p 2: r 0
      {1, 0, 2, 0, 0, 3001, 2},   // r 1
      {1, 0, 2, 0, 0, 3002, 1},   // r 2 becomes 0 at p 2
      {1, 0, 1, 3, 0, 3001, 2},   // hard makes p 2
      {1, 0, 3, 0, 0, 3000, 2},   // p 3 always two
      {1, 0, 4, 0, 0, 3000, 2},   // p 4: r + 2
      {1, 0, 4, 0, 0, 3001, 3},
      {1, 0, 4, 0, 0, 3002, 2},   // r 2 becomes 0 at p 4
      {1, 0, 5, 0, 0, 3002, 3},   // at p 5 r 2 becomes 1
      {1, 0, 5, 0, 0, 3000, 2},
      {1, 0, 6, 0, 0, 3000, 3},
      {1, 0, 16, 3, 0, 3000, 3},  // sixteen participants still three
      {1, 0, 16, 3, 32, 3000, 1},
      {1, 1, 16, 3, 0, 3001, 1},  // team game: one
      {2, 0, 16, 3, 0, 3001, 1},  // joined a running game: one
  };
  in_game_humans = 1;
  for (const CopyCase& c : cases) {
    play_mode = c.play_mode;
    team_game = c.team_game;
    roster_count = c.roster_count;
    difficulty = c.difficulty;
    Spawn_Bot(c.type, 200000, 200000, 0, 1, 0, 0, 0, c.id);
    // Types below 100 go to list 1, which holds the enemies; the rest go to list 0.
    const int list = c.type < 100 ? 1 : 0;
    EXPECT_EQ(listed(list).size(), c.copies) << "mode " << c.play_mode << " teams " << c.team_game << " players "
                                             << c.roster_count << " difficulty " << c.difficulty << " type "
                                             << c.type << " id " << c.id;
    // The lists are emptied after each case, so the next count starts from zero.
    Free_World_Lists();
  }
}

TEST_F(Factory, CopiesTakeConsecutiveIdsAndOnlyTheFirstCarriesTheDeathEvents) {
  difficulty = 3;
  play_mode = 1;
  roster_count = 6;
  in_game_humans = 1;
  // Hard difficulty raises p to 6 + 1 = 7, which spawns three copies with ids 4000 to 4002. The
  // script slot is 4, the death events are 17 and 18, and the heading is 1024.
  Spawn_Bot(3, 200000, 300000, 0, 4, 17, 18, 1024, 4000);
  const auto units = listed(1);
  ASSERT_EQ(units.size(), 3u);
  for (GameObject* o : units) {
    Bot* u = static_cast<Bot*>(o);
    EXPECT_GE(u->net_id, 4000);
    EXPECT_LE(u->net_id, 4002);
    // Only the copy with the id that was passed in carries the death events. The others carry 0,
    // so each event can fire only once.
    EXPECT_EQ(u->death_event_1, u->net_id == 4000 ? 17 : 0);
    EXPECT_EQ(u->death_event_2, u->net_id == 4000 ? 18 : 0);
    EXPECT_EQ(u->type, 3);
    EXPECT_EQ(u->team, 1);
    EXPECT_EQ(u->heading, 1024);
    EXPECT_EQ(u->script_slot, 4);
  }
  EXPECT_NE(units[0]->net_id, units[1]->net_id);
  EXPECT_NE(units[1]->net_id, units[2]->net_id);
  EXPECT_NE(units[0]->net_id, units[2]->net_id);
}

TEST_F(Factory, UnitsStandAtTheHeightOfTheGivenPointNearIt) {
  // Ground rising by one height step per cell along x: the scattered copies stand at the
  // height of the point given until their first update.
  for (int y = 0; y < TERRAIN_SIZE; ++y)
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = static_cast<uint8_t>(x / 2);
  const int32_t x = 100 * 1024, y = 50 * 1024;  // height byte 50: 3200
  for (int32_t type : {0, 12, 109}) {
    Spawn_Bot(type, x, y, 99999, 1, 0, 0, 0, 3000);
    const auto units = listed(type < 100 ? 1 : 0);
    ASSERT_EQ(units.size(), 1u);
    const FixVector p = units[0]->position;
    EXPECT_GE(p.x, x);
    // Copies may be scattered up to 3995 in +x and +y from the given point, yet they stand at the
    // given point's height.
    EXPECT_LE(p.x, x + 3995);
    EXPECT_GE(p.y, y);
    EXPECT_LE(p.y, y + 3995);
    // The given z of 99999 is ignored. The flying type 12 stands 8192 above the ground.
    EXPECT_EQ(p.z, type == 12 ? 3200 + 8192 : 3200) << type;
    Free_World_Lists();
  }
}

TEST_F(Factory, EnemiesArriveThroughATeleportAndGoToTeamOne) {
  Spawn_Bot(0, 150000, 160000, 0, 1, 0, 0, 0, 3000);
  const auto enemies = listed(1);
  ASSERT_EQ(enemies.size(), 1u);
  const auto effects = listed(LIST_EFFECTS);
  ASSERT_EQ(effects.size(), 1u);
  const auto* gate = dynamic_cast<TeleportIn*>(effects[0]);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->position, enemies[0]->position);
  // The teleport lasts 20 nominal frames, stored shifted left by 10.
  EXPECT_EQ(gate->time_left, 20 << 10);  // nominal frames

  // Type 109 belongs to the own side: it goes to list 0 on team 0 and arrives without a teleport.
  Spawn_Bot(109, 150000, 160000, 0, 1, 0, 0, 0, 3010);
  const auto own = listed(0);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]->team, 0);
  EXPECT_EQ(listed(LIST_EFFECTS).size(), 1u);  // none for the own side
}

TEST_F(Factory, TypesWithoutAnObjectSpawnNothing) {
  for (int32_t type : {129, 130}) {
    // Death events are passed as well, yet nothing appears in any list.
    Spawn_Bot(type, 150000, 160000, 0, 1, 5, 6, 0, 3000);
    for (int list = 0; list < WORLD_LIST_COUNT; ++list) EXPECT_TRUE(listed(list).empty()) << type << " " << list;
  }
}

TEST_F(Factory, InANetworkGameEachCopyIsSimulatedByOneMachine) {
  play_mode = 1;
  // In a team game each spawn makes a single copy, so each id names exactly one unit.
  team_game = 1;  // one copy each
  in_game_humans = 2;
  own_index = 0;
  roster[0].host = 1;  // this machine ranks second among the humans
  Spawn_Bot(0, 150000, 160000, 0, 1, 0, 0, 0, 3001);
  Spawn_Bot(0, 150000, 160000, 0, 1, 0, 0, 0, 3010);
  for (GameObject* o : listed(1)) {
    const Bot* u = static_cast<Bot*>(o);
    // With two humans and this machine ranked second, id 3001 is simulated here. Id 3010 is marked
    // remote and is simulated by the other machine.
    EXPECT_EQ(u->remote_owned, u->net_id == 3001 ? 0 : 1) << u->net_id;
  }
  roster[0].host = 0;
}

TEST_F(Factory, AFailedAllocationListsNothing) {
  fail_allocations = true;
  // The unit, building, effect, debris and pickup spawners all allocate with nothrow new. Each
  // must cope with null and list nothing.
  Spawn_Bot(0, 150000, 160000, 0, 1, 0, 0, 0, 3000);
  Spawn_Building(5, 150000, 160000, 0, 0, 0, 0);
  Spawn_Effect(EffectKind::Explosion, 150000, 160000, 0, 100, 0);
  Spawn_Debris(300, 150000, 160000, 0);
  Spawn_Pickup(3, 150000, 160000, 0, -1);
  // The flag is cleared before the checks, so a failing expectation cannot leave allocation broken
  // for later tests.
  fail_allocations = false;
  for (int list = 0; list < WORLD_LIST_COUNT; ++list) EXPECT_TRUE(listed(list).empty()) << list;
}

// --- buildings ---

TEST_F(Factory, BuildingsGoToTheirSidesListWithIdsFromTheCounter) {
  for (int y = 0; y < TERRAIN_SIZE; ++y)
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = 20;  // 1280
  object_id_counter = 6000;
  building_grid_dirty = 0;
  // Type 99 is below 100, so it is an enemy building. The z of 777 is replaced by the ground
  // height, and the heading is 2048.
  Spawn_Building(99, 120000, 130000, 777, 3, 4, 2048);
  Spawn_Building(100, 140000, 150000, 777, 0, 0, 0);
  // Each building takes five ids from the counter: the first gets 6000, the second 6005, and the
  // counter ends at 6010.
  EXPECT_EQ(object_id_counter, 6010);
  // A spawned building sets building_grid_dirty.
  EXPECT_EQ(building_grid_dirty, 1);

  const auto enemy = listed(LIST_ENEMY_BUILDINGS);
  ASSERT_EQ(enemy.size(), 1u);
  const auto* b = dynamic_cast<Building*>(enemy[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->team, 1);
  EXPECT_EQ(b->net_id, 6000);
  EXPECT_EQ(b->type, 99);
  EXPECT_EQ(b->building_type, 99);
  EXPECT_EQ(b->position, (FixVector{120000, 130000, 1280}));
  EXPECT_EQ(b->death_event_1, 3);
  EXPECT_EQ(b->death_event_2, 4);
  EXPECT_EQ(b->heading, 2048);
  EXPECT_EQ(b->orientation, mat_identity);  // the heading word turns nothing
  // The factory places the parts itself, so the body already stands at position plus offset.
  EXPECT_EQ(b->body.position, vec_add(b->position, b->body.offset));  // placed

  const auto own = listed(LIST_PLAYER_BUILDINGS);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]->team, 0);
  EXPECT_EQ(own[0]->net_id, 6005);
}

// --- effects, debris, pickups ---

TEST_F(Factory, EffectKindsMakeTheirClasses) {
  struct Case {
    int32_t kind;
    const std::type_info& cls;
  } cases[] = {
      {1, typeid(Explosion)}, {2, typeid(Explosion)}, {3, typeid(ImpactFlash)}, {4, typeid(SmokeCloud)},
      {5, typeid(GroundFire)}, {6, typeid(Smoke)}, {7, typeid(Lightning)}, {8, typeid(TeleportIn)},
      {9, typeid(Debris)}, {0, typeid(Smoke)}, {10, typeid(Smoke)}, {-3, typeid(Smoke)},
  };
  for (const Case& c : cases) {
    // The last two arguments are a size and an owner id. Only GroundFire is checked for carrying
    // the owner.
    Spawn_Effect(static_cast<EffectKind>(c.kind), 1000, 2000, 3000, 64, 117);
    const auto effects = listed(LIST_EFFECTS);
    ASSERT_EQ(effects.size(), 1u) << c.kind;
    GameObject* e = effects[0];
    EXPECT_TRUE(typeid(*e) == c.cls) << "kind " << c.kind;
    EXPECT_EQ(e->position, (FixVector{1000, 2000, 3000}));
    if (auto* fire = dynamic_cast<GroundFire*>(e)) {
      EXPECT_EQ(fire->owner_id, 117);
    }
    Free_World_Lists();
  }
}

TEST_F(Factory, DebrisFliesAlongThePlayersForwardAxisOrAlongYWithoutAPlayer) {
  Spawn_Effect(EffectKind::Debris, 0, 0, 0, 0, 0);
  auto* debris = dynamic_cast<Debris*>(listed(LIST_EFFECTS).at(0));
  ASSERT_NE(debris, nullptr);
  // Without a local player, debris flies 600 along y and 300 up.
  EXPECT_EQ(debris->fall_velocity, (FixVector{0, 600, 300}));
  Free_World_Lists();

  GroundBot player;
  // The second row of the matrix points along -x. Scaled from 1024 to 600, it gives the debris a
  // velocity of (-600, 0, 300).
  player.orientation = {{0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}};  // facing -x
  local_player = &player;
  Spawn_Effect(EffectKind::Debris, 0, 0, 0, 0, 0);
  debris = dynamic_cast<Debris*>(listed(LIST_EFFECTS).at(0));
  ASSERT_NE(debris, nullptr);
  EXPECT_EQ(debris->fall_velocity, (FixVector{-600, 0, 300}));
  // local_player is a global, so it is reset before the test ends.
  local_player = nullptr;
}

TEST_F(Factory, DebrisNumbersAreItemsBelow300AndFiresFromThere) {
  for (int y = 0; y < TERRAIN_SIZE; ++y)
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = 10;  // 640
  Spawn_Debris(250, 5000, 6000, 9999);
  auto* pickup = dynamic_cast<WeaponPickup*>(listed(LIST_EFFECTS).at(0));
  ASSERT_NE(pickup, nullptr);
  // The item is the debris number less 200, so 250 gives 50, with an ammo count of -1. The z of
  // 9999 is replaced by the ground height of 640.
  EXPECT_EQ(pickup->item, 50);
  EXPECT_EQ(pickup->weapon.ammo, -1);
  EXPECT_EQ(pickup->type, 250);
  EXPECT_EQ(pickup->position, (FixVector{5000, 6000, 640}));
  Free_World_Lists();

  Spawn_Debris(303, 5000, 6000, 9999);
  auto* fire = dynamic_cast<GroundFire*>(listed(LIST_EFFECTS).at(0));
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->body.size, 260);  // (303 - 290) x 20
  EXPECT_EQ(fire->owner_id, 0);
  EXPECT_EQ(fire->type, 303);
  EXPECT_EQ(fire->position, (FixVector{5000, 6000, 640}));
}

TEST_F(Factory, PickupAmmunitionIsTheAmountsLow16BitsWithTheirSign) {
  struct Case {
    int32_t amount, ammunition;
  } cases[] = {{-1, -1}, {40, 40}, {65535, -1}, {40000, -25536}, {0x12345, 0x2345}};
  for (const Case& c : cases) {
    Spawn_Pickup(7, 1000, 1000, 0, c.amount);
    auto* pickup = dynamic_cast<WeaponPickup*>(listed(LIST_EFFECTS).at(0));
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->weapon.ammo, c.ammunition) << c.amount;
    // The pickup's type is the item plus 200, so item 7 gives 207.
    EXPECT_EQ(pickup->type, 207);
    Free_World_Lists();
  }
}

TEST_F(Factory, NetworkedPickupSpawnsAndSendsMessage4) {
  // The arguments are item 0x8C, x 0x01020304, y -2, z 0x7000 and amount -300.
  Net_Spawn_Pickup(0x8C, 0x01020304, -2, 0x7000, -300);
  EXPECT_EQ(listed(LIST_EFFECTS).size(), 1u);
  const auto& queued = Queued_Messages();
  ASSERT_EQ(queued.size(), 1u);
  // The message holds 16 bytes: type 4, the item byte, x, y and z as little-endian 32-bit words,
  // and the amount as a little-endian 16-bit word, where -300 is 0xFED4.
  const std::vector<uint8_t> expected = {4,    0x8C,                    // type, item
                                         0x04, 0x03, 0x02, 0x01,        // x
                                         0xFE, 0xFF, 0xFF, 0xFF,        // y = -2
                                         0x00, 0x70, 0x00, 0x00,        // z
                                         0xD4, 0xFE};                   // amount -300
  EXPECT_EQ(queued[0], expected);
}

}  // namespace

TEST_F(Factory, PlacedMinesLieInListZeroAsTeam16UnseenByRadarAndNoOnesTarget) {
  // Mine types 25 to 27 each get their own id, 10 apart.
  for (int32_t type = 25; type <= 27; ++type) Spawn_Bot(type, 150000, 160000, 0, 1, 0, 0, 0, 3000 + 10 * type);
  const auto mines = listed(0);
  ASSERT_EQ(mines.size(), 3u);
  // Mines are types below 100, yet they are not placed in list 1 and they take MINE_TEAM.
  EXPECT_TRUE(listed(1).empty());
  for (GameObject* m : mines) {
    EXPECT_NE(dynamic_cast<Mine*>(m), nullptr);
    EXPECT_EQ(m->team, MINE_TEAM);
  }
  EXPECT_TRUE(listed(LIST_EFFECTS).empty());  // no teleport: they are simply there

  // A player of either side just behind them: no blip, and nothing near to fight.
  for (uint8_t side : {0, 1}) {
    auto* player = new GroundBot;
    player->team = side;
    player->position = {150000, 150000, 0};
    Team_List_Add(player, &world_lists[side]);
    local_player = player;
    local_team = side;
    radar_blip_count = 0;
    // no_enemy_near starts at 1, so the radar update must leave it set for the check to pass.
    no_enemy_near = 1;
    Update_Radar();
    EXPECT_EQ(radar_blip_count, 0) << int{side};
    EXPECT_EQ(no_enemy_near, 1) << int{side};
    while (scene_list_head()) scene_list_draw_all();
    local_player = nullptr;

    // A walker of that side looking straight at them takes none as its target.
    auto* walker = new Biped(0);
    walker->team = side;
    walker->position = {150000, 150000, 0};
    Team_List_Add(walker, &world_lists[side]);
    walker->Acquire_Target();
    EXPECT_EQ(walker->target, nullptr) << int{side};
    // Both units are marked for removal and taken out, so the next side starts with empty lists.
    player->remove = walker->remove = 1;
    Remove_Dead_Objects();
  }
  local_team = 0;
}

TEST_F(Factory, EveryArmedClassCreditsItsShotsToItself) {
  // Each armed class, attacking an enemy straight ahead, fires shots that carry its net id, so
  // that what they destroy is credited to it.
  std::memset(terrain_heights, 0, sizeof terrain_heights);
  const int32_t types[] = {0, 3, 12, 15, 18, 19, 20, 23, 28, 103, 104, 106, 109, 118};  // one or more of each class
  for (int32_t type : types) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    Bot* u = Create_Bot(type);
    ASSERT_NE(u, nullptr);
    u->team = 1;
    u->net_id = 777;
    u->type = static_cast<uint16_t>(type);
    // Flying types start 6144 up and the others on the ground, which has been flattened to height
    // 0.
    u->position = {200000, 200000, Is_Flying_Type(type) ? 6144 : 0};
    Team_List_Add(u, &world_lists[1]);
    GroundBot* enemy = new GroundBot;
    enemy->team = 0;
    enemy->net_id = 5;
    // The enemy stands 20000 straight along +y from the shooter.
    enemy->position = {200000, 200000 + 20000, 0};
    Team_List_Add(enemy, &world_lists[0]);
    u->target = enemy;
    u->ai_mode = AI_ATTACK;
    std::vector<const Projectile*> shots;
    // Each frame the grid is rebuilt, the enemy's damage is reset so it survives, and the target
    // and attack mode are restored in case Update cleared them. A class gets up to 600 frames to
    // fire its first shot.
    for (int frame = 0; frame < 600 && shots.empty(); ++frame) {
      Clear_Unit_Grid();
      Fill_Unit_Grid();
      enemy->body.damage = 0;
      u->target = enemy;
      u->ai_mode = AI_ATTACK;
      u->Update();
      for (GameObject* o : listed(LIST_PROJECTILES))
        if (auto* p = dynamic_cast<const Projectile*>(o)) shots.push_back(p);
    }
    ASSERT_FALSE(shots.empty());
    // Every shot must carry the shooter's net id, 777.
    for (const Projectile* p : shots) EXPECT_EQ(p->owner_id, 777) << typeid(*p).name();
    Free_World_Lists();
    // The lists are started afresh for the next class.
    Init_World_Lists();
  }
}
