/*
 * Turns each weapon discharge into world objects. row_of picks the weapon id's row from one of two
 * constant tables, and Fire_Projectile branches on what that row makes. Rays damage at once
 * through Hit_Scan_Shot and leave a tracer, mines become units in team list 0 with ids of their
 * own, and every other shot is built by construct, then given velocity, damage, place, orientation
 * and owner before joining the projectile list. Fire_Projectile_Net sends a fire record first when
 * play_mode is nonzero, and Apply_Fire_Message fires a received record here. fire_target,
 * firing_unit_id and the thrown-mine counter are shared state that fire_reset restores.
 */
#include "objects/fire.h"

#include <new>

#include "machine/machine.h"
#include "net/item_ids.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/mine.h"
#include "objects/shots.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/startup.h"

GameObject* fire_target = nullptr;

namespace {

enum class Makes : uint8_t { None, Laser, Plasma, Ray, RocketShot, Homing, Radar, Nuke, Mortar, FuelAir, Nova,
                             Mine, Flame, Psycho, Zap, Alien };

// One row per weapon id: speed scales axis1 into the starting velocity, variant goes to the
// rocket, homing and alien constructors and picks the mine class, and width and colours reach only
// lasers and plasma.
struct ShotRow {
  Makes makes;
  int32_t variant;
  int32_t speed;
  int32_t up;      // added to the initial velocity's z
  int32_t damage;  // for rays: k of the ray damage per nominal frame
  int32_t width;
  int32_t edge_colour, core_colour;
  int32_t object_sound;  // -1: the class's own
  int32_t impact_kind;   // rays
};

constexpr ShotRow laser(int32_t speed, int32_t damage, int32_t width, int32_t edge, int32_t core, int32_t sound = -1) {
  return {Makes::Laser, 0, speed, 0, damage, width, edge, core, sound, 0};
}
// Rays have no speed: they hit at once along the whole ray length.
constexpr ShotRow ray(int32_t k, int32_t kind) { return {Makes::Ray, 0, 0, 0, k, 0, 0, 0, -1, kind}; }
constexpr ShotRow shot(Makes makes, int32_t variant, int32_t speed, int32_t damage, int32_t up = 0,
                       int32_t sound = -1) {
  return {makes, variant, speed, up, damage, 0, 0, 0, sound, 0};
}

// Ids 1..10.
constexpr ShotRow GUN_SHOTS[10] = {
    laser(6144, 200, 42, 209, 205),
    laser(6144, 300, 42, 210, 205, SOUND_COMBAT_LASER_HIT),
    laser(6144, 400, 42, 211, 205, SOUND_HEAVY_LASER_HIT),
    ray(85, 4),
    ray(130, 5),
    ray(235, 6),
    ray(3072, 5),
    {Makes::Plasma, 0, 3072, 0, 1800, 128, 0, 0, -1, 0},
    ray(3072, 6),
    {Makes::Plasma, 0, 3072, 0, 2200, 128, 0, 0, -1, 0},
};

// Ids 50..75.
constexpr ShotRow LAUNCHER_SHOTS[26] = {
    shot(Makes::RocketShot, 1, 3072, 3072),
    shot(Makes::RocketShot, 0, 4096, 1024),
    shot(Makes::RocketShot, 0, 4096, 250),
    shot(Makes::RocketShot, 1, 3072, 3072),
    shot(Makes::Homing, 1, 2048, 3072),
    shot(Makes::Radar, 0, 2048, 3072),
    shot(Makes::Nuke, 0, 512, 45056),
    shot(Makes::Mortar, 0, 900, 4096, 500),
    shot(Makes::FuelAir, 0, 1000, 8192, 600),
    shot(Makes::Nova, 0, 3072, 6144),
    shot(Makes::Nova, 0, 3072, 8192),
    shot(Makes::Mine, 0, 600, 0, 300),
    shot(Makes::Mine, 1, 600, 0, 300),
    shot(Makes::Flame, 0, 2048, 1024),
    shot(Makes::RocketShot, 7, 12288, 3072, 0, SOUND_HOWITZER_120MM_HIT),
    shot(Makes::RocketShot, 7, 12288, 5120, 0, SOUND_HOWITZER_210MM_HIT),
    laser(8192, 200, 64, 134, 120),
    laser(8192, 512, 64, 137, 130, SOUND_COMBAT_LASER_HIT),
    shot(Makes::Psycho, 0, 3072, 2048),
    shot(Makes::Zap, 0, 2048, 5120),
    shot(Makes::Alien, 0, 512, 8192),
    shot(Makes::Alien, 1, 3072, 2048),
    shot(Makes::Alien, 2, 3072, 2048),
    shot(Makes::Alien, 3, 3072, 2048),
    shot(Makes::Alien, 4, 3072, 2048),
    shot(Makes::Homing, 2, 4096, 2048),
};

// Null for an id without an entry; a message's signed type byte may be negative.
const ShotRow* row_of(int32_t id) {
  // Each table is indexed from the first id of its range, so the first gun id reads GUN_SHOTS[0].
  if (Is_Gun_Item(id)) return &GUN_SHOTS[id - FIRST_GUN_ID];
  if (Is_Launcher_Item(id)) return &LAUNCHER_SHOTS[id - FIRST_LAUNCHER_ID];
  return nullptr;
}

template <typename T, typename... A>
T* make(A... args) {
  // Failure is fatal, so every constructed projectile is non-null; the arguments are taken by
  // value.
  T* p = new (std::nothrow) T(args...);
  if (!p) fatal_error("unable to allocate memory");
  return p;
}

Projectile* construct(const ShotRow& r) {
  switch (r.makes) {
    case Makes::Laser: {
      auto* bolt = make<LaserBolt>();
      bolt->width = r.width;
      bolt->edge_colour = r.edge_colour;
      bolt->core_colour = r.core_colour;
      // A negative object_sound keeps the class's own sound.
      if (r.object_sound >= 0) bolt->object_sound = static_cast<uint8_t>(r.object_sound);
      return bolt;
    }
    case Makes::Plasma: {
      auto* bolt = make<PlasmaBolt>();
      bolt->width = r.width;
      return bolt;
    }
    case Makes::RocketShot: {
      auto* rocket = make<Rocket>(r.variant);
      if (r.object_sound >= 0) rocket->object_sound = static_cast<uint8_t>(r.object_sound);
      return rocket;
    }
    case Makes::Homing: return make<HomingMissile>(r.variant);
    case Makes::Radar: return make<RadarMissile>();
    case Makes::Nuke: return make<NukeMissile>();
    case Makes::Mortar: return make<MortarShell>();
    case Makes::FuelAir: return make<FuelAirShell>();
    case Makes::Nova: return make<NovaBlast>();
    case Makes::Flame: return make<FlameBurst>();
    case Makes::Psycho: return make<PsychoShot>();
    case Makes::Zap: return make<ZapShot>();
    case Makes::Alien: return make<AlienShot>(r.variant);
    // None, Ray and Mine rows fall here; Fire_Projectile diverts Ray and Mine first, and a null
    // result makes nothing.
    default: return nullptr;
  }
}

void fire_ray(const ShotRow& r, int32_t weapon_type, FixVector origin, const FixMatrix& m, int32_t owner_id) {
  const FixVector d = m.axis1;
  const FixVector end = vec_add(origin, vec_scale(d, GUN_RAY_LENGTH));
  // k scales with the step: with k = 130 and time_step 2048, (130 * 2048) >> 10 = 260; the 64-bit
  // product keeps a large k times a long step from wrapping.
  const auto damage = static_cast<int32_t>((int64_t{r.damage} * time_step) >> 10);
  Hit_Scan_Shot(origin, end, damage, r.impact_kind, owner_id);

  auto* tracer = make<CannonTracer>();
  // The tracer starts a random 0..32767 along the ray, just under half of GUN_RAY_LENGTH, and only
  // shows the shot; the damage was already dealt above.
  tracer->position = vec_add(origin, vec_scale(d, rtl_rand() & 0x7FFF));
  tracer->orientation = m;
  // Its speed follows the step, so time_step 1024 gives a scale of 16384.
  tracer->shot_velocity = vec_scale(d, time_step << 4);
  tracer->owner_id = owner_id;
  tracer->type = static_cast<uint16_t>(weapon_type);
  List_Push(tracer, world_lists[LIST_PROJECTILES]);
}

// Thrown mines take ids of their own, above every placed, spawned and player id and within the
// 16 bits a message carries, so that a missile locked on one follows that one.
constexpr int32_t FIRST_THROWN_MINE_ID = 60000;
constexpr int32_t LAST_THROWN_MINE_ID = 65535;
int32_t thrown_mine_id = FIRST_THROWN_MINE_ID;

int32_t next_thrown_mine_id() {
  const int32_t id = thrown_mine_id;
  // 65535 wraps back to 60000, so the ids stay within 16 bits and repeat after 5536 throws.
  thrown_mine_id = id == LAST_THROWN_MINE_ID ? FIRST_THROWN_MINE_ID : id + 1;
  return id;
}

// A mine unit thrown from a launcher: it starts a unit length behind the muzzle, flies forward
// and a little up, and lives in team list 0 as a mine whoever threw it.
void throw_mine(const ShotRow& r, int32_t weapon_type, FixVector origin, const FixMatrix& m, int32_t owner_id) {
  // Variant 0 throws a plain mine, any other variant a rolling one.
  Mine* mine = r.variant == 0 ? make<Mine>(0) : make<RollingMine>(0);
  mine->position = vec_sub(origin, m.axis1);
  mine->orientation = m;
  mine->velocity = vec_scale(m.axis1, r.speed);
  mine->velocity.z += r.up;
  mine->landed = 0;
  mine->owner_id = owner_id;
  mine->net_id = next_thrown_mine_id();
  mine->type = static_cast<uint16_t>(weapon_type);
  Team_List_Add(mine, &world_lists[0]);
  mine->team = MINE_TEAM;
}

}  // namespace

int32_t firing_unit_id = NO_NET_ID;

void fire_reset() {
  fire_target = nullptr;
  firing_unit_id = NO_NET_ID;
  // Thrown mine ids restart at 60000 too, so numbering after a reset begins the same way.
  thrown_mine_id = FIRST_THROWN_MINE_ID;
}

void Fire_Projectile(int32_t weapon_type, FixVector origin, FixMatrix fire_orientation, int32_t owner_id) {
  const ShotRow* r = row_of(weapon_type);
  // An id without a row, or no projectile list yet, makes nothing.
  if (!r || !world_lists[LIST_PROJECTILES]) return;
  if (r->makes == Makes::Ray) {
    fire_ray(*r, weapon_type, origin, fire_orientation, owner_id);
    return;
  }
  if (r->makes == Makes::Mine) {
    throw_mine(*r, weapon_type, origin, fire_orientation, owner_id);
    return;
  }
  Projectile* p = construct(*r);
  if (!p) return;
  p->shot_velocity = vec_scale(fire_orientation.axis1, r->speed);
  // up lifts the shot; the mortar, for example, gets 900 forward plus 500 upward.
  p->shot_velocity.z += r->up;
  p->damage = r->damage;
  p->position = origin;
  p->orientation = fire_orientation;
  p->owner_id = owner_id;
  // A burst of flame blasts where it lands, often just ahead of a low flier that fired it.
  if (r->makes == Makes::Flame) p->spared_id = firing_unit_id;
  List_Push(p, world_lists[LIST_PROJECTILES]);
  p->type = static_cast<uint16_t>(weapon_type);
}

void Fire_Projectile_Net(int32_t weapon_type, FixVector origin, FixMatrix fire_orientation, int32_t owner_id) {
  // The record goes out before the local fire, and it goes even for an id that makes nothing here.
  if (play_mode != 0) Send_Fire_Record({weapon_type, origin, fire_orientation, owner_id});
  Fire_Projectile(weapon_type, origin, fire_orientation, owner_id);
}

void Apply_Fire_Message(const uint8_t* message, int length) {
  FireRecord r;
  if (!Decode_Fire_Record(message, length, &r)) return;
  // A shot from outside the map is garbage, as a unit state from there would be.
  if (!In_Net_Map(r.origin)) return;
  // Replayed with the plain Fire_Projectile, so a received shot is not sent on again.
  Fire_Projectile(r.weapon_type, r.origin, r.orientation, r.owner_id);
}
