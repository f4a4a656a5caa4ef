// Weapons carried by units: the one table of what each weapon id is (names, load, rate of
// fire, look, sounds) and WeaponMount, the part that holds a weapon on its owner.
//
// Weapon ids share one number space with the inventory (net/item_ids.h): 0 empty, 1..10
// guns, 50..75 launchers and special weapons, 100..105 shields and reactors. Ids 11..49 are no
// weapon.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "net/item_ids.h"
#include "objects/gameobject.h"
#include "objects/modelpart.h"

constexpr int WEAPON_SHORT_NAME_COUNT = 37;

// Short names: entry t for ids below 50, entry t - 39 for ids 50..75; entry 0 is "EMPTY".
extern const char* weapon_short_names[WEAPON_SHORT_NAME_COUNT];
// The short name of any id: "EMPTY" for an id that is no weapon.
const char* Weapon_Short_Name(int32_t id);
// While set, weapon mounts spend no ammunition (the refire interval still holds).
extern int32_t unlimited_ammo;
// Back to the start state (tests and benchmarks): ammunition is spent again.
void weapons_reset();

// o in the frame m, each component one 32-bit sum of three products shifted once: how a
// mount and the part carrying it place what hangs from them.
FixVector Frame_Offset(const FixMatrix& m, FixVector o);

constexpr int MAX_WEAPON_SOUNDS = 5;

// One row of the weapon table.
struct WeaponSpec {
  const char* long_name;  // the arming bay's name; null for ids it does not list
  int32_t load;
  int32_t refire_interval;  // 0: a continuous-fire gun
  int32_t recharge_cost;    // 0: does not recharge
  int32_t icon;             // first of three sprite slots
  bool model_look;          // the mount is polyhedron `look` (else billboard `look`)
  int32_t look;
  int32_t size;
  bool has_flash;
  int32_t flash_size, flash_offset;
  bool flash_pitched;
  int32_t flash_pitch;
  int32_t fire_sound;  // -1: none
  int32_t fire_loudness;
  int32_t sound_count;
  int32_t sounds[MAX_WEAPON_SOUNDS];  // held from Set_Type to Release_Sounds
};

// The row of a weapon id, or null for an id that is no weapon.
const WeaponSpec* Weapon_Spec(int32_t id);
// Ids 4, 5, 6, 7, 9: fire every frame and spend ammunition by time.
bool Is_Continuous_Gun(int32_t id);
// Ids 4, 5, 6: spin a barrel with loop sounds.
bool Is_Rotary_Cannon(int32_t id);
// Ids 1, 2, 3, 8, 10: the icon shows their heat.
bool Is_Heat_Weapon(int32_t id);

class WeaponMount : public ModelPart {
 public:
  WeaponMount();
  ~WeaponMount();

  // Recharge, refire timing, barrel spin and loops, heat, flash, the 210mm recoil.
  void Update() override;
  // One shot if the weapon may fire: 1 when it fired.
  virtual int Fire();

  // Makes the mount a weapon of that id with a full load and its sounds held. It does not
  // release a previous type's sounds: callers call Release_Sounds first, and set side,
  // owner_id and player_weapon afterwards.
  void Set_Type(int32_t type);
  void Set_Ammo(int32_t count);
  // Queues the mount and its visible sub-parts; the owner has placed the mount first.
  void Draw();
  // The cockpit icon at a 320x200 point, and at a 640x480 point.
  void Draw_Icon(int32_t x, int32_t y);
  void Draw_Icon_Hi(int32_t x, int32_t y);
  // Stops the barrel loop, releases the type's sounds and empties the mount.
  void Release_Sounds();

  WeaponMount(const WeaponMount&) = delete;
  WeaponMount& operator=(const WeaponMount&) = delete;

  int32_t ammo = 0;
  int32_t max_ammo = 0;
  // Continuous-fire guns: ammo << 10, spent by time; recharging weapons: energy towards the
  // next shot; the 210mm: the rest position of its recoil.
  int32_t reserve = 0;
  int32_t recharge_cost = 150;
  int32_t recharges = 0;
  int32_t refire_timer = 0;
  int32_t refire_interval = 0;
  int32_t icon = 100;
  int32_t weapon_type = 0;
  const char* name = nullptr;
  int8_t flash_count = 0;
  // Barrel angle of the rotary cannons, heat of lasers and plasma guns.
  int32_t cycle = 0;
  int32_t spin = 0;  // 0..1024
  LoopSoundHandle loop_sound;
  ModelPart muzzle;  // kept hidden by every type
  ModelPart flash;
  int32_t side = 0;  // 1 on the owner's right
  int32_t owner_id = 0;
  int32_t player_weapon = 0;

 private:
  void draw_icon(int32_t x, int32_t y, bool hi);
};

// A unit fires one of its mounts: the shots are credited to it (its net id), and its own
// flames spare it. As WeaponMount::Fire, 1 when it fired.
int Fire_As(const GameObject& unit, WeaponMount& mount);
