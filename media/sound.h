// The sound manager: sound numbers 0..119 with reference-counted samples, played plainly, once
// at a world position, or as a loop that follows a position.
//
// Numbers 0..92 are effects with fixed file names, 93 plays voice files by path, and 94..119
// are a mission's voice cues. A user requests a number before it plays it and releases it
// afterwards; a sample nobody holds is freed at a later first request (never while it sounds).
#pragma once

#include <cstdint>
#include <cstdio>

#include "media/sounddrv.h"
#include "platform/fixmath.h"

// Set by "-no640" or a failed 7,000,000-byte probe: no 640x480 and no extra sounds.
extern int32_t hi_res_locked;

constexpr int NUM_SOUNDS = 120;
constexpr int NUM_EFFECT_SOUNDS = 93;
constexpr int VOICE_SOUND = 93;
constexpr int SILENT_SOUND = -1;

// The effects' numbers, named by what plays them. A row of a table below keeps its number when
// the sample behind it changes.
enum EffectSound : int {
  // Rotary cannons: the barrels' loop while firing and their wind-down, per calibre.
  SOUND_CANNON_30MM_SPIN = 0,
  SOUND_CANNON_30MM_SPIN_DOWN = 1,
  // A hit-scan gun's round striking a unit, and the ground.
  SOUND_GUN_HIT = 2,
  SOUND_GUN_GROUND_HIT = 3,
  SOUND_CANNON_50MM_SPIN = 4,
  SOUND_CANNON_50MM_SPIN_DOWN = 5,
  SOUND_CANNON_70MM_SPIN = 6,
  SOUND_CANNON_70MM_SPIN_DOWN = 7,
  SOUND_DRY_SPIN = 8,  // the barrels turning with no rounds left
  SOUND_LIGHT_LASER = 9,
  SOUND_LASER_HIT = 10,
  SOUND_LASER_GROUND_HIT = 11,
  SOUND_COMBAT_LASER = 12,
  SOUND_COMBAT_LASER_HIT = 13,
  SOUND_HEAVY_LASER = 14,
  SOUND_HEAVY_LASER_HIT = 15,
  SOUND_LIGHT_PLASMA = 16,
  SOUND_PLASMA_HIT = 17,
  SOUND_PLASMA_GROUND_HIT = 18,
  SOUND_HEAVY_PLASMA = 19,
  SOUND_SHIELD_HIT = 20,
  SOUND_PLAYER_HIT = 21,  // a shot reaching the player's bot past its shield
  SOUND_ROCKET_SALVO = 22,
  SOUND_MISSILE_LAUNCH = 23,
  SOUND_HOWITZER_120MM = 24,
  SOUND_HOWITZER_120MM_HIT = 25,
  SOUND_HOWITZER_210MM = 26,
  SOUND_HOWITZER_210MM_HIT = 27,
  SOUND_MORTAR = 28,
  SOUND_WHISTLE = 29,  // a shell falling, a jet passing
  SOUND_FUEL_AIR_BLAST = 30,
  SOUND_MINE_LAY = 31,
  SOUND_MINE_BLAST = 32,
  SOUND_RAPIDFIRE = 33,
  SOUND_FLAMETHROWER = 34,
  SOUND_ROCKET_LAUNCH = 35,
  SOUND_GROUND_BURST = 36,  // shells, missiles and flames striking the ground
  SOUND_NOVA_CANNON = 37,
  SOUND_FOOTSTEP = 38,
  SOUND_HEAVY_FOOTSTEP = 39,
  SOUND_ZAP_GUN = 40,
  SOUND_ZAP = 41,
  SOUND_ALIEN_GUN = 42,
  SOUND_HEAVY_ALIEN_GUN = 43,
  // The walkers' cries and steps, by class and variant.
  SOUND_BIPED_1_VOICE = 44,
  SOUND_BIPED_STEP = 45,
  SOUND_BIPED_2_VOICE = 46,
  SOUND_HEAVY_BIPED_0_VOICE = 47,
  SOUND_HEAVY_BIPED_STEP = 48,
  SOUND_HEAVY_BIPED_1_VOICE = 49,
  SOUND_BIPED_0_VOICE = 50,
  SOUND_CONVULSE = 51,
  SOUND_EXPLOSION = 52,
  SOUND_NUKE_BLAST = 53,
  SOUND_FIRE_LOOP = 54,
  SOUND_BUILDING_COLLAPSE = 55,
  SOUND_QUADPED_STEP = 56,
  SOUND_BIPED_0_STEP = 57,
  SOUND_QUADPED_0_VOICE = 58,
  SOUND_TORSO_TWIST = 59,
  SOUND_QUADPED_1_VOICE = 60,
  SOUND_QUADPED_2_VOICE = 61,
  SOUND_SEETH_VOICE = 62,
  SOUND_ALIEN_STEP = 63,
  SOUND_MANTIS_VOICE = 64,
  SOUND_SCORPION_VOICE = 65,
  SOUND_LIGHT_VTOL_ENGINE = 66,
  SOUND_GUNSHIP_ENGINE = 67,
  SOUND_BUMP = 68,
  SOUND_TURRET_MOTOR = 69,
  SOUND_SPARE = 70,  // registered, played by nothing but the console
  SOUND_TANK_2_ENGINE = 71,
  SOUND_TANK_0_ENGINE = 72,
  SOUND_TANK_1_ENGINE = 73,
  SOUND_VEHICLE_ENGINE = 74,
  SOUND_SHOCK_RING = 75,
  SOUND_AIRCRAFT_ENGINE = 76,
  SOUND_TAKE_OFF = 77,
  SOUND_TOUCHDOWN = 78,
  // The menus, and the station's machinery.
  SOUND_CLICK = 79,
  SOUND_TARGET_LOCK = 80,
  SOUND_LAUNCH = 81,
  SOUND_PICKUP = 82,
  SOUND_ITEM_DROP = 83,
  SOUND_SCREEN_WIPE = 84,
  SOUND_HOLOPROJECTOR = 85,
  SOUND_DOOR_OPEN = 86,
  // The cockpit's voice warnings, in the pilot's voice set of the mission.
  SOUND_WARN_SHIELD_LOADED = 87,
  SOUND_WARN_DESTROYED = 88,
  SOUND_WARN_GUN_EMPTY = 89,
  SOUND_WARN_HEAT = 90,
  SOUND_WARN_DAMAGE = 91,
  SOUND_WARN_SECONDARY_EMPTY = 92,
};
// The cockpit warnings, which each mission registers afresh in the pilot's voice set.
constexpr int FIRST_WARNING_SOUND = SOUND_WARN_SHIELD_LOADED;
constexpr int NUM_WARNING_SOUNDS = 6;

// A looping sound held by an object: the kit's sample handle and an active flag.
struct LoopSoundHandle {
  int32_t sample_handle = 0;
  int32_t active = 0;
};

extern char* sound_names[NUM_SOUNDS];
extern SampleRecord* sound_samples[NUM_SOUNDS];
extern int32_t sound_rates[NUM_SOUNDS];
extern int16_t sound_requests[NUM_SOUNDS];
extern int32_t sound_handles[NUM_SOUNDS];
extern int16_t sound_playing[NUM_SOUNDS];
extern int16_t sample_default[NUM_SOUNDS];
extern int32_t sound_purge_pending;
extern int32_t sound_errors_logged;
extern FILE* sound_log;

// Options owned by the options screen.
extern int32_t reverse_stereo;

void Init_Game_Sound();
void Load_Sound_Table();
void Check_Sample_Default();
void Close_Game_Sound();
void Request_GUI_Sounds();
void Release_GUI_Sounds();
void Request_Mission_Sounds();
void Release_Mission_Sounds();

void Set_Sound_File(int sound, const char* file_name);
void Request_Sound(int sound);
void Unrequest_Sound(int sound);
void Free_Sound_Sample(int sound);
void Play_Sound(int sound);
// Plays once at a world position, volume and pan from the position relative to the camera.
void Play_Sound_3D(int sound, FixVector position, int priority_bias, int loudness, int pitch_shift);
void Play_Loop_Sound_3D(int sound, FixVector position, LoopSoundHandle* handle, int priority_bias, int loudness);
void Stop_Loop_Sound(LoopSoundHandle* handle);
void Stop_Sound(int sound);
int Sound_Done(int sound);
void Play_Voice_File(const char* path);
void Set_Sound_Volumes(int effects_percent, int cd_percent);

// Back to the start state (tests and benchmarks): samples and names freed, the driver stopped,
// every table and option as at program start.
void sound_reset();
