#include "units/factory.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/groundbot.h"
#include "objects/mine.h"
#include "objects/world.h"
#include "render/terrain.h"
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

uint8_t types_seen[NUM_SPAWN_TYPES] = {};
uint8_t spawning_bot = 0;
int32_t object_id_counter = 0;

void unit_factory_reset() {
  std::fill(std::begin(types_seen), std::end(types_seen), uint8_t{0});
  spawning_bot = 0;
  object_id_counter = 0;
}

namespace {

// Flying units start this high above the ground.
constexpr int32_t FLYING_START_HEIGHT = 8192;
// Copies of a unit are scattered over up to this much (a few bits masked) in x and y.
constexpr int32_t COPY_SCATTER_MASK = 0xF9B;
constexpr int MAX_COPIES = 3;
constexpr int32_t TELEPORT_SIZE = 20;

template <class T>
Bot* make(int32_t variant) {
  return new (std::nothrow) T(variant);
}

void mark_seen(int32_t type, uint8_t value) {
  if (type >= 0 && type < NUM_SPAWN_TYPES) types_seen[type] = value;
}

int32_t mod3(int32_t id) { return ((id % 3) + 3) % 3; }

// How many copies of a unit a spawn makes, by game, difficulty and the id it was given.
int copies_of(int32_t type, int32_t id) {
  if (type > 100 || type == 32) return 1;
  const int32_t hard = difficulty >= 3 ? 1 : 0;
  if (play_mode == 1 && team_game == 0) {
    const int32_t p = roster_count + hard;
    int32_t r = mod3(id);
    if (r == 2 && (p == 2 || p == 4)) r = 0;
    if (r == 2) r = 1;
    if (p <= 1) return 1;
    if (p == 2) return r + 1;
    if (p == 3) return 2;
    if (p <= 5) return r + 2;
    return MAX_COPIES;
  }
  if (play_mode == 0 && hard) return (mod3(id) == 0 ? 0 : 1) + 1;
  return 1;
}

}  // namespace

int Is_Flying_Type(int32_t type) {
  switch (type) {
    case 12: case 13: case 14: case 23: case 24: case 103: case 104: case 105:
    case 112: case 118: case 119: case 120: case 130:
      return 1;
    default:
      return 0;
  }
}

Bot* (*player_bot_hook)(int32_t chassis) = [](int32_t) -> Bot* { return new (std::nothrow) GroundBot(); };

Bot* Create_Bot(int32_t type) {
  const auto in = [type](int32_t first, int32_t last) { return type >= first && type <= last; };
  if (in(0, 2)) return make<Biped>(type);
  if (in(3, 5)) return make<Quadped>(type - 3);
  if (in(9, 11)) return make<Worker>(type - 9);
  if (in(12, 14)) return make<LightVtol>(type - 12);
  if (in(15, 17)) return make<GunTurret>(type - 15);
  if (type == 18) return make<Scorpion>(0);
  if (type == 19) return make<Seeth>(0);
  if (type == 20) return make<Mantis>(0);
  if (in(23, 24)) return make<Gunship>(type - 23);
  if (in(FIRST_MINE_TYPE, LAST_MINE_TYPE)) {
    // Mines are not listed among the types met.
    if (spawning_bot) mark_seen(type, 0);
    return make<Mine>(type - FIRST_MINE_TYPE);
  }
  if (in(28, 29)) return make<HeavyBiped>(type - 28);
  if (type == 32) return make<Beacon>(0);
  if (in(103, 105)) {
    // The later fighters count as the first.
    if (spawning_bot && type != 103) {
      mark_seen(type, 0);
      mark_seen(103, 1);
    }
    return make<JetFighter>(type - 103);
  }
  if (in(106, 108)) return make<TripodTurret>(type - 106);
  if (in(109, 111) || type == 113 || type == 114 || type == 141) return make<Tank>(0);
  if (type == 139) return make<Tank>(1);
  if (type == 140) return make<Tank>(2);
  if (type == 112) return make<UnarmedAircraft>(0);
  if (in(115, 117)) return make<UnarmedVehicle>(type - 115);
  if (in(118, 120)) return make<MissileGunship>(type - 118);
  if (in(121, 128)) return make<SegmentedVehicle>(type - 121);
  if (in(129, 130)) return nullptr;
  if (in(131, 137)) return player_bot_hook(type - 130);
  if (spawning_bot) mark_seen(type, 0);
  return new (std::nothrow) GroundBot();
}

void Spawn_Bot(int32_t type, int32_t x, int32_t y, int32_t, int32_t script, int32_t row1, int32_t row2,
               int32_t heading, int32_t id) {
  mark_seen(type, 1);
  const int copies = copies_of(type, id);
  for (int i = 0; i < copies; ++i) {
    const int32_t ox = rtl_rand() & COPY_SCATTER_MASK;
    const int32_t oy = rtl_rand() & COPY_SCATTER_MASK;
    spawning_bot = 1;
    Bot* unit = Create_Bot(type);
    spawning_bot = 0;
    if (!unit) return;
    // The height of the point given; the unit's first update puts it on the ground.
    unit->position = {x + ox, y + oy, terrain_height(x, y)};
    if (Is_Flying_Type(type)) unit->position.z += FLYING_START_HEIGHT;
    // A placed mine lies in list 0 with team 16: no radar blip, no one's target, and it does
    // not set off other mines.
    const bool mine = type >= FIRST_MINE_TYPE && type <= LAST_MINE_TYPE;
    unit->team = mine ? MINE_TEAM : type < 100 ? 1 : 0;
    Team_List_Add(unit, &world_lists[mine ? 0 : unit->team]);
    unit->heading = heading;
    unit->script_slot = script;
    // The death events fire once per spawn, whatever the copies.
    unit->death_event_1 = i == 0 ? row1 : 0;
    unit->death_event_2 = i == 0 ? row2 : 0;
    if (play_mode != 0) unit->remote_owned = Simulated_Here(id) ? 0 : 1;
    unit->net_id = id++;
    unit->type = static_cast<uint16_t>(type);
    if (unit->team == 1)
      Spawn_Effect(EffectKind::TeleportIn, unit->position.x, unit->position.y, unit->position.z, TELEPORT_SIZE, 0);
    if (unit->skill > 9) unit->skill = 9;
  }
}

void Spawn_Building(int32_t type, int32_t x, int32_t y, int32_t, int32_t row1, int32_t row2, int32_t heading) {
  // A mission naming a type outside the table gets no building rather than a stop.
  if (type < 0 || type >= MAX_NUM_BUILDINGS) {
    con_printf("building type %d does not exist\n", type);
    return;
  }
  Building* building = new (std::nothrow) Building(type);
  if (!building) return;
  building->death_event_1 = row1;
  building->death_event_2 = row2;
  building->position = {x, y, terrain_height(x, y)};
  building->Place_Parts();
  building->heading = heading;
  if (type >= 100) {
    building->team = 0;
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
  } else {
    building->team = 1;
    List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  }
  building->net_id = object_id_counter;
  object_id_counter += 5;
  if (play_mode != 0) building->remote_owned = Simulated_Here(building->net_id) ? 0 : 1;
  building->type = static_cast<uint16_t>(type);
  building_grid_dirty = 1;
}
