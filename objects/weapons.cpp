/*
 * Holds the weapon table and runs each WeaponMount through loading, firing, per-frame timing and
 * drawing. Rows are built at compile time by gun() and refined by with_flash(), pitched() and
 * model(). Set_Type copies a row into the mount and requests its sounds, and Release_Sounds gives
 * them back. Fire spends ammunition and resets refire_timer and flash_count. Update then advances
 * those timers, the barrel spin, the heat and the 210mm recoil. Draw and the icon methods read the
 * state that Fire and Update leave behind.
 */
#include "objects/weapons.h"

#include <algorithm>
#include <limits>

#include "machine/machine.h"
#include "objects/fire.h"
#include "platform/fade.h"
#include "platform/packed.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"

const char* weapon_short_names[WEAPON_SHORT_NAME_COUNT] = {
    "EMPTY",  "LtLaser", "MdLaser",  "HvLaser", "30mm",   "50mm",     "70mm",    "LRal",   "Plasma", "HRal",
    "H.Plas", "L8Pack",  "18Pack",   "64Pack",  "L18Pack", "IRMiss",  "RDRMiss", "NUKE",   "Mortar", "FAE",
    "NOVA",   "S.NOVA",  "Mine",     "RMine",   "Flmthr", "120mm",    "210mm",   "Rpd.Las", "HRpd.Las", "psycho",
    "bzzap",  "Alien1",  "Alien2",   "Alien3",  "Alien4", "Alien5",   "Torpedo",
};

int32_t unlimited_ammo = 0;

namespace {

constexpr int32_t NO_SOUND = -1;
// Launcher row 65 - 50 = 15, the "210mm Howitzer"; its short name is entry 65 - 39 = 26, "210mm".
constexpr int32_t HOWITZER_210 = 65;
// The recoil slides the 210mm this far back along its forward axis.
constexpr int32_t RECOIL_DISTANCE = 1024;
constexpr int32_t FULL_SPIN = 1024;
// The barrel angle repeats every 6 icon steps: 3 icon frames, 2 flash frames.
constexpr int32_t CYCLE_PERIOD = 6 * 1024;
// 3071 >> 10 is 2, so a heat weapon's icon shows its third frame right after a shot and cools back
// toward the first.
constexpr int32_t HOT = 3071;
// Frame 3 is the flash's billboard; Fire adds the parity of the barrel step, so the flash
// alternates between frames 3 and 4.
constexpr int32_t FLASH_BILLBOARD = 3;
constexpr int32_t FLASH_FRAMES = 2;
// Fire lights the muzzle with this plus rtl_rand() & 31, so the light ranges from 32 to 63.
constexpr int32_t MUZZLE_LIGHT = 32;

// Rotary barrels: per cannon the barrel loop and its wind-down.
struct RotarySounds {
  int32_t loop, loudness, wind_down;
};
// Indexed by weapon_type - 4, so only the rotary ids 4, 5 and 6 may read it.
constexpr RotarySounds ROTARY_SOUNDS[3] = {{SOUND_CANNON_30MM_SPIN, 50, SOUND_CANNON_30MM_SPIN_DOWN},
                                           {SOUND_CANNON_50MM_SPIN, 60, SOUND_CANNON_50MM_SPIN_DOWN},
                                           {SOUND_CANNON_70MM_SPIN, 70, SOUND_CANNON_70MM_SPIN_DOWN}};

// Builders for the table rows.
constexpr WeaponSpec gun(const char* name, int32_t load, int32_t refire, int32_t recharge, int32_t icon,
                         int32_t billboard, int32_t size, int32_t fire_sound, int32_t loudness,
                         std::initializer_list<int32_t> sounds) {
  // The positional fields follow WeaponSpec's declaration order, and every flash and model setting
  // starts off; sound_count starts at 0 and is raised for each listed sound, five at most in the
  // table.
  WeaponSpec s{name, load, refire, recharge, icon, false, billboard, size, false, 0, 0, false, 0,
               fire_sound, loudness, 0, {}};
  for (int32_t n : sounds) s.sounds[s.sound_count++] = n;
  return s;
}
// The offset is applied along the mount's y axis, since Set_Type places the flash at {0, offset,
// 0}.
constexpr WeaponSpec with_flash(WeaponSpec s, int32_t size, int32_t offset) {
  s.has_flash = true;
  s.flash_size = size;
  s.flash_offset = offset;
  return s;
}
// The pitch becomes the flash's local orientation through mat_from_angles(0, pitch, 0), tilting
// the flash relative to the mount.
constexpr WeaponSpec pitched(WeaponSpec s, int32_t pitch) {
  s.flash_pitched = true;
  s.flash_pitch = pitch;
  return s;
}
// With model_look set, look names a polyhedron model for the mount instead of a billboard frame.
constexpr WeaponSpec model(WeaponSpec s) {
  s.model_look = true;
  return s;
}

// Ids 1..10.
const WeaponSpec GUNS[10] = {
    gun("Light Laser", 50, 3072, 100, 100, 1, 220, SOUND_LIGHT_LASER, 30,
        {SOUND_LIGHT_LASER, SOUND_LASER_HIT, SOUND_LASER_GROUND_HIT}),
    gun("Combat Laser", 50, 3072, 128, 106, 1, 300, SOUND_COMBAT_LASER, 30,
        {SOUND_COMBAT_LASER, SOUND_COMBAT_LASER_HIT, SOUND_LASER_GROUND_HIT}),
    gun("Heavy Combat Laser", 50, 3072, 200, 112, 1, 500, SOUND_HEAVY_LASER, 30,
        {SOUND_HEAVY_LASER, SOUND_HEAVY_LASER_HIT, SOUND_LASER_GROUND_HIT}),
    with_flash(gun("30mm Cannon", 750, 0, 0, 118, 0, 256, NO_SOUND, 50,
        {SOUND_CANNON_30MM_SPIN, SOUND_GUN_HIT, SOUND_GUN_GROUND_HIT, SOUND_CANNON_30MM_SPIN_DOWN, SOUND_DRY_SPIN}),
        500, 512),
    with_flash(gun("50mm Cannon", 750, 0, 0, 142, 0, 355, NO_SOUND, 60,
        {SOUND_CANNON_50MM_SPIN, SOUND_GUN_HIT, SOUND_GUN_GROUND_HIT, SOUND_CANNON_50MM_SPIN_DOWN, SOUND_DRY_SPIN}),
        800, 768),
    with_flash(gun("70mm Cannon", 750, 0, 0, 124, 0, 355, NO_SOUND, 70,
        {SOUND_CANNON_70MM_SPIN, SOUND_GUN_HIT, SOUND_GUN_GROUND_HIT, SOUND_CANNON_70MM_SPIN_DOWN, SOUND_DRY_SPIN}),
        1000, 900),
    with_flash(gun("Light Rail Gun", 999, 0, 0, 112, 0, 355, NO_SOUND, 0, {}), 1000, 1100),
    gun("Light Plasma Gun", 50, 7168, 512, 130, 6, 500, SOUND_LIGHT_PLASMA, 50,
        {SOUND_PLASMA_HIT, SOUND_PLASMA_GROUND_HIT, SOUND_LIGHT_PLASMA}),
    with_flash(gun("Heavy Rail Gun", 999, 0, 0, 112, 0, 355, NO_SOUND, 0, {}), 1000, 1100),
    gun("Heavy Plasma Gun", 50, 7168, 1024, 136, 6, 500, SOUND_HEAVY_PLASMA, 50,
        {SOUND_PLASMA_HIT, SOUND_PLASMA_GROUND_HIT, SOUND_HEAVY_PLASMA}),
};

// Ids 50..75.
const WeaponSpec LAUNCHERS[26] = {
    pitched(with_flash(model(gun("8 pack large rockets", 8, 15360, 0, 103, 338, 256, SOUND_ROCKET_LAUNCH, 50,
        {SOUND_ROCKET_LAUNCH, SOUND_EXPLOSION})), 512, -768), 2048),
    pitched(with_flash(model(gun("18 pack small rockets", 18, 10240, 0, 103, 337, 256, SOUND_ROCKET_LAUNCH, 50,
        {SOUND_ROCKET_LAUNCH, SOUND_EXPLOSION})), 512, -768), 2048),
    pitched(with_flash(model(gun("64 pack small rockets", 64, 3072, 0, 103, 339, 256, SOUND_ROCKET_SALVO, 30,
        {SOUND_EXPLOSION, SOUND_ROCKET_SALVO})), 512, -768), 2048),
    pitched(with_flash(model(gun("18 pack large rockets", 18, 15360, 0, 103, 339, 256, SOUND_ROCKET_LAUNCH, 50,
        {SOUND_ROCKET_LAUNCH, SOUND_EXPLOSION})), 512, -768), 2048),
    pitched(with_flash(model(gun("IR Missiles", 10, 15360, 0, 103, 337, 256, SOUND_MISSILE_LAUNCH, 50,
        {SOUND_MISSILE_LAUNCH, SOUND_EXPLOSION})), 1024, -768), 2048),
    pitched(with_flash(model(gun("RO Missiles", 10, 15360, 0, 103, 337, 256, SOUND_MISSILE_LAUNCH, 50,
        {SOUND_MISSILE_LAUNCH, SOUND_EXPLOSION})), 1024, -768), 2048),
    with_flash(model(gun("Nukes", 1, 61440, 0, 103, 711, 256, SOUND_MISSILE_LAUNCH, 50,
        {SOUND_MISSILE_LAUNCH, SOUND_NUKE_BLAST})), 1024, -1024),
    pitched(with_flash(gun("Mortars", 25, 15360, 0, 103, 2, 512, SOUND_MORTAR, 50,
        {SOUND_MORTAR, SOUND_WHISTLE, SOUND_GROUND_BURST}), 512, 1024), 200),
    pitched(with_flash(gun("Fuel Air Mortars", 8, 40960, 0, 103, 2, 512, SOUND_MORTAR, 50,
        {SOUND_MORTAR, SOUND_WHISTLE, SOUND_FUEL_AIR_BLAST}), 512, 1024), 200),
    gun("Nova Cannon", 5, 81920, 8192, 103, 6, 256, SOUND_NOVA_CANNON, 50, {SOUND_NOVA_CANNON}),
    gun("Super Nova Cannon", 1, 102400, 5000, 103, 6, 256, NO_SOUND, 0, {}),
    pitched(with_flash(gun("Mine", 25, 10240, 0, 103, 2, 256, SOUND_MINE_LAY, 50,
        {SOUND_MINE_LAY, SOUND_MINE_BLAST}), 512, 1024), 200),
    pitched(with_flash(gun("Rolling Mine", 25, 10240, 0, 103, 2, 256, SOUND_MINE_LAY, 50,
        {SOUND_MINE_LAY, SOUND_MINE_BLAST}), 512, 1024), 200),
    with_flash(gun("Flamethrower", 20, 12288, 0, 103, 2, 256, SOUND_FLAMETHROWER, 50,
        {SOUND_FLAMETHROWER}), 1000, 1100),
    with_flash(gun("120mm Howitzer", 30, 15360, 0, 100, 5, 512, SOUND_HOWITZER_120MM, 50,
        {SOUND_HOWITZER_120MM, SOUND_HOWITZER_120MM_HIT}), 1500, 1700),
    pitched(with_flash(gun("210mm Howitzer", 15, 12288, 0, 100, 5, 768, SOUND_HOWITZER_210MM, 50,
        {SOUND_HOWITZER_210MM, SOUND_HOWITZER_210MM_HIT}), 1500, 2048), 2048),
    gun("Light Rapidfire", 50, 2048, 100, 103, 1, 256, SOUND_RAPIDFIRE, 50,
        {SOUND_RAPIDFIRE, SOUND_LASER_HIT, SOUND_LASER_GROUND_HIT}),
    gun("Heavy Rapidfire", 50, 2048, 150, 103, 1, 256, SOUND_RAPIDFIRE, 50,
        {SOUND_RAPIDFIRE, SOUND_COMBAT_LASER_HIT, SOUND_LASER_GROUND_HIT}),
    gun(nullptr, 20, 14336, 0, 103, 2, 256, SOUND_FLAMETHROWER, 50, {SOUND_FLAMETHROWER}),
    gun(nullptr, 500, 15360, 150, 100, 6, 220, SOUND_ZAP_GUN, 50, {SOUND_ZAP_GUN, SOUND_ZAP}),
    model(gun(nullptr, 20, 30720, 0, 103, 423, 256, SOUND_ALIEN_GUN, 50, {SOUND_ALIEN_GUN, SOUND_PLASMA_HIT})),
    model(gun(nullptr, 20, 14336, 0, 103, 424, 256, SOUND_ALIEN_GUN, 50, {SOUND_ALIEN_GUN, SOUND_PLASMA_HIT})),
    model(gun(nullptr, 20, 14336, 0, 103, 425, 256, SOUND_ALIEN_GUN, 50, {SOUND_ALIEN_GUN, SOUND_PLASMA_HIT})),
    model(gun(nullptr, 20, 14336, 0, 103, 426, 256, SOUND_HEAVY_ALIEN_GUN, 50,
        {SOUND_HEAVY_ALIEN_GUN, SOUND_PLASMA_HIT})),
    model(gun(nullptr, 20, 14336, 0, 103, 427, 256, SOUND_HEAVY_ALIEN_GUN, 50,
        {SOUND_HEAVY_ALIEN_GUN, SOUND_PLASMA_HIT})),
    model(gun(nullptr, 20, 14336, 0, 103, 337, 256, SOUND_HEAVY_ALIEN_GUN, 50,
        {SOUND_HEAVY_ALIEN_GUN, SOUND_PLASMA_HIT})),
};

// The sum is taken in 64 bits and clamped, so refire_timer stops at INT32_MAX instead of wrapping
// negative, where Fire's refire test would refuse every shot.
int32_t saturating_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void weapons_reset() { unlimited_ammo = 0; }

FixVector Frame_Offset(const FixMatrix& m, FixVector o) {
  auto comp = [&](int32_t a, int32_t b, int32_t c) {
    // Each product and the sum are taken in unsigned 32 bits, so they wrap, and the result is
    // shifted arithmetically by 10 after converting back to signed.
    const uint32_t sum = static_cast<uint32_t>(a) * static_cast<uint32_t>(o.x) +
                         static_cast<uint32_t>(b) * static_cast<uint32_t>(o.y) +
                         static_cast<uint32_t>(c) * static_cast<uint32_t>(o.z);
    return static_cast<int32_t>(sum) >> 10;
  };
  return {comp(m.axis0.x, m.axis1.x, m.axis2.x), comp(m.axis0.y, m.axis1.y, m.axis2.y),
          comp(m.axis0.z, m.axis1.z, m.axis2.z)};
}

const char* Weapon_Short_Name(int32_t id) {
  if (id >= 0 && id <= LAST_GUN_ID) return weapon_short_names[id];
  // Launcher ids 50..75 map to entries 11..36, e.g. id 50 to 11 ("L8Pack") and id 75 to 36
  // ("Torpedo").
  if (Is_Launcher_Item(id)) return weapon_short_names[id - 39];
  return weapon_short_names[0];
}

const WeaponSpec* Weapon_Spec(int32_t id) {
  if (Is_Gun_Item(id)) return &GUNS[id - FIRST_GUN_ID];
  if (Is_Launcher_Item(id)) return &LAUNCHERS[id - FIRST_LAUNCHER_ID];
  return nullptr;
}

bool Is_Continuous_Gun(int32_t id) { return id == 4 || id == 5 || id == 6 || id == 7 || id == 9; }
bool Is_Rotary_Cannon(int32_t id) { return id == 4 || id == 5 || id == 6; }
bool Is_Heat_Weapon(int32_t id) { return id == 1 || id == 2 || id == 3 || id == 8 || id == 10; }

// Until Set_Type runs, the mount and both sub-parts stay hidden and its name is entry 0.
WeaponMount::WeaponMount() {
  name = weapon_short_names[0];
  draw_kind = 2;
  frame = 0;
  size = 0;
  hidden = 1;
  muzzle.hidden = 1;
  flash.hidden = 1;
}

WeaponMount::~WeaponMount() { Release_Sounds(); }

void WeaponMount::Set_Type(int32_t type) {
  weapon_type = type;
  hidden = 0;
  name = Weapon_Short_Name(type);
  const WeaponSpec* spec = Weapon_Spec(type);
  if (spec) {
    // A fresh type always starts full, with an empty reserve and no shot pending.
    max_ammo = ammo = spec->load;
    reserve = 0;
    refire_interval = spec->refire_interval;
    recharge_cost = spec->recharge_cost;
    // Only rows with a nonzero recharge_cost set recharges, which turns on Update's
    // energy-to-round conversion.
    recharges = spec->recharge_cost != 0 ? 1 : 0;
    icon = spec->icon;
    if (spec->model_look) {
      draw_kind = 0;
      model = spec->look;
    } else {
      draw_kind = 2;
      frame = spec->look;
    }
    size = spec->size;
    muzzle.hidden = 1;
    flash.hidden = 1;
    if (spec->has_flash) {
      flash.draw_kind = 3;
      flash.frame = FLASH_BILLBOARD;
      flash.size = spec->flash_size;
      flash.offset = {0, spec->flash_offset, 0};
      if (spec->flash_pitched) flash.local_orientation = mat_from_angles(0, spec->flash_pitch, 0);
    }
  } else {
    // An id with no row leaves the mount hidden with no ammunition, showing icon 100.
    max_ammo = ammo = reserve = refire_interval = 0;
    draw_kind = 2;
    frame = 0;
    size = 0;
    hidden = 1;
    icon = 100;
    recharge_cost = 150;
    recharges = 0;
    muzzle.hidden = 1;
    flash.hidden = 1;
  }
  // Guns with no refire interval spend ammunition by time, in 1/1024 rounds: a 30mm with 750
  // rounds gets a reserve of 750 << 10 = 768000.
  if (refire_interval == 0) reserve = ammo << 10;
  refire_timer = 0;
  flash_count = 0;
  spin = 0;
  cycle = 0;
  side = 0;
  owner_id = 0;
  // Each held sound matches one Unrequest_Sound in Release_Sounds, which walks the same row.
  if (spec)
    for (int i = 0; i < spec->sound_count; ++i) Request_Sound(spec->sounds[i]);
  // Every weapon's shots may strike the ground.
  if (type != 0) Request_Sound(SOUND_GROUND_BURST);
}

void WeaponMount::Set_Ammo(int32_t count) {
  ammo = count;
  // Keeps a time-spent gun's reserve in step with its round count; other weapons use reserve
  // otherwise and keep it.
  if (refire_interval == 0) reserve = count << 10;
}

int Fire_As(const GameObject& unit, WeaponMount& mount) {
  // owner_id stays on the mount after the shot, while firing_unit_id is set only for the duration
  // of Fire and then reset to NO_NET_ID.
  mount.owner_id = unit.net_id;
  firing_unit_id = unit.net_id;
  const int fired = mount.Fire();
  firing_unit_id = NO_NET_ID;
  return fired;
}

int WeaponMount::Fire() {
  // The refire interval is checked before any ammunition test, so even unlimited ammunition fires
  // no faster.
  if (refire_timer < refire_interval) return 0;
  if (Is_Continuous_Gun(weapon_type)) {
    // The barrel spins up even when the reserve is dry; Update then sees full spin with less than
    // one round and plays the dry-spin loop.
    spin = FULL_SPIN;
    if (reserve < 1024) return 0;
    if (!unlimited_ammo) {
      // Half a time step is spent per firing frame: with time_step 64, 32 units go each frame, so
      // one round (1024) lasts 32 frames.
      reserve -= time_step >> 1;
      ammo = reserve >> 10;
    }
  } else {
    if (ammo < 1) return 0;
    if (!unlimited_ammo) ammo -= 1;
  }
  const FixVector glow = vec_add(position, orientation.axis1);
  light_add(glow.x, glow.y, glow.z, MUZZLE_LIGHT + (rtl_rand() & 31));
  Fire_Projectile_Net(weapon_type, position, orientation, owner_id);
  refire_timer = 0;
  flash_count = FLASH_FRAMES;
  if (Is_Heat_Weapon(weapon_type)) cycle = HOT;
  // The 210mm keeps its rest position in reserve and kicks back 1024 units, and Update slides it
  // forward again over the refire interval.
  if (weapon_type == HOWITZER_210) {
    reserve = offset.y;
    offset.y -= RECOIL_DISTANCE;
  }
  flash.frame = FLASH_BILLBOARD + ((cycle >> 10) & 1);
  const WeaponSpec* spec = Weapon_Spec(weapon_type);
  // Continuous guns are skipped here because their sound is the loop started in Update.
  if (spec && spec->fire_sound != NO_SOUND && !Is_Continuous_Gun(weapon_type))
    Play_Sound_3D(spec->fire_sound, position, player_weapon ? 10 : 5, spec->fire_loudness, 0);
  return 1;
}

void WeaponMount::Update() {
  // The offset runs linearly from rest - 1024 at timer 0 to rest at the interval: with the 12288
  // interval, timer 6144 gives rest - 512. The 64-bit product keeps the multiply from overflowing.
  if (weapon_type == HOWITZER_210 && refire_timer < refire_interval)
    offset.y = reserve + static_cast<int32_t>((int64_t{refire_timer} - refire_interval) * 1024 / refire_interval);
  refire_timer = saturating_add(refire_timer, time_step);

  // Once reserve exceeds recharge_cost, it is emptied and one round is added, up to max_ammo.
  if (recharges && reserve > recharge_cost) {
    reserve = 0;
    if (ammo < max_ammo) ammo += 1;
  }

  if (Is_Rotary_Cannon(weapon_type)) {
    const RotarySounds& s = ROTARY_SOUNDS[weapon_type - 4];
    // Spin is set just below full so the dry loop starts once per trigger pull rather than every
    // frame.
    if (reserve < 1024 && spin == FULL_SPIN) {
      if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
      Play_Loop_Sound_3D(SOUND_DRY_SPIN, position, &loop_sound, 10, 50);
      spin = FULL_SPIN - 1;
    } else if (flash_count != 0) {
      Play_Loop_Sound_3D(s.loop, position, &loop_sound, 10, s.loudness);
      spin = FULL_SPIN;
    } else {
      // The wind-down plays only if a loop was running, and only for the player's weapon; spin
      // then decays by time_step >> 4, e.g. 4 per frame at time_step 64, taking 256 frames from
      // full.
      if (loop_sound.active && player_weapon) Play_Sound_3D(s.wind_down, position, 9, 50, 0);
      Stop_Loop_Sound(&loop_sound);
      flash.hidden = 1;
      spin = std::max(spin - (time_step >> 4), 0);
    }
    // Kept within one period so that a barrel spinning for hours still picks valid frames.
    cycle = (cycle + spin) % CYCLE_PERIOD;
  }
  // Heat falls by one time step per frame down to 0, moving the icon from frame 2 through 1 to 0.
  if (Is_Heat_Weapon(weapon_type)) cycle = std::max(cycle - time_step, 0);

  const WeaponSpec* spec = Weapon_Spec(weapon_type);
  // This overrides the hide in the rotary branch: the flash shows only while flash_count is
  // nonzero and the row has a flash.
  flash.hidden = (flash_count != 0 && spec && spec->has_flash) ? 0 : 1;
  // Counting down from FLASH_FRAMES, the flash shows on the two updates that follow a shot.
  if (flash_count > 0) flash_count = static_cast<int8_t>(flash_count - 1);
}

void WeaponMount::Draw() {
  if (!hidden) draw_list_insert(this);
  for (ModelPart* sub : {&muzzle, &flash}) {
    if (sub->hidden) continue;
    // Each sub-part's offset is turned into the mount's frame and added to its position, and its
    // orientation is the mount's times its own local orientation.
    sub->position = vec_add(position, Frame_Offset(orientation, sub->offset));
    mat_mul_fast(&orientation, &sub->local_orientation, &sub->orientation);
    draw_list_insert(sub);
  }
}

void WeaponMount::draw_icon(int32_t x, int32_t y, bool hi) {
  if (weapon_type == 0) return;
  auto draw = [hi](int32_t slot, int32_t at_x, int32_t at_y) {
    // Out-of-range slots and slots with no bitmap are skipped, so a bad icon number draws nothing.
    if (slot < 0 || slot >= NUM_SPRITE_SLOTS || !sprite_bitmaps[slot]) return;
    if (hi) draw_row_runs_alt(sprite_bitmaps[slot], at_x, at_y);
    else draw_row_runs(sprite_bitmaps[slot], at_x, at_y);
  };
  // While a continuous gun fires, a muzzle sprite is drawn beside the icon: slots 40/41 on the
  // right side and 42/43 on the left, alternating with the barrel step's parity.
  if (Is_Continuous_Gun(weapon_type) && flash_count != 0) {
    const int32_t phase = (cycle >> 10) & 1;
    const int32_t dx = hi ? 30 : 37, dy = hi ? 20 : -17;
    if (side == 1) draw(40 + phase, x + dx, y + dy);
    else draw(42 + phase, x - dx, y + dy);
  }
  // The frame is the barrel step modulo 3: a heat of 3071 gives icon + 2, and a rotary cycle of
  // 4096 gives icon + 1.
  draw(icon + (cycle >> 10) % 3, x, y);
}

void WeaponMount::Draw_Icon(int32_t x, int32_t y) { draw_icon(x, y, false); }
void WeaponMount::Draw_Icon_Hi(int32_t x, int32_t y) { draw_icon(x, y, true); }

void WeaponMount::Release_Sounds() {
  if (Is_Rotary_Cannon(weapon_type) && loop_sound.active) Stop_Loop_Sound(&loop_sound);
  if (const WeaponSpec* spec = Weapon_Spec(weapon_type))
    for (int i = 0; i < spec->sound_count; ++i) Unrequest_Sound(spec->sounds[i]);
  if (weapon_type != 0) Unrequest_Sound(SOUND_GROUND_BURST);
  // Clearing the type lets a later call, such as the destructor's, skip the loop stop and the
  // ground-burst release.
  weapon_type = 0;
}
