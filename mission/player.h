// Player: the bot a player pilots (the local human's, another human's copy in a network game,
// or a computer player's). A ground unit with one of seven chassis, four main-gun and four
// secondary mounts, a shield generator and a reactor, a torso that twists and a pilot's head
// that looks around, driven each frame by the controls, the network state or the AI.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "net/messages.h"
#include "objects/groundbot.h"
#include "objects/shield.h"
#include "objects/weapons.h"

constexpr int PLAYER_PARTS = 32;
constexpr int PLAYER_MOUNTS = 4;
constexpr int FIRST_COCKPIT_PART = 19;
// Codes above this build a computer bot of chassis code - 100.
constexpr int32_t COMPUTER_BOT_CODE = 100;
constexpr uint8_t NO_ROSTER_INDEX = 255;
// The shield flash's model.
constexpr int32_t SHIELD_MODEL = 336;

enum PlayerController : int32_t { CONTROLLER_HUMAN = 0, CONTROLLER_COMPUTER = 1, CONTROLLER_NET_COMPUTER = 2 };

struct AiProfile;

class Player : public GroundBot {
 public:
  explicit Player(int32_t code);
  ~Player() override;

  void Update() override;
  void Draw() override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t blend) override;
  void Move() override;
  int Avoid_Collisions() override;
  void Follow_Terrain() override;
  // The shield takes a hit first; otherwise the body, its pods, the hip and the legs down to the
  // first lost segment are tested. Reports the part hit (hit_point, hit_part, hit_armour).
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  // The shield loads first; what it cannot take reaches the body and eight parts in full.
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  // The record carries the torso angles, the pilot's axes and ten parts' damage.
  void Fill_Net_State() override;
  void Export_Net_Damage() override;
  void Take_Net_Aim(int32_t yaw, int32_t pitch) override;
  void Merge_Net_Damage(const BotNetState& record) override;
  // The Target binding: the next best-aligned unit ahead, other than the current target.
  virtual void Select_Next_Target();
  // Computer players' AI: a computer bot runs the ground units' dispatcher and scripts through
  // these; a network computer player has a dispatcher of its own.
  void Run_AI() override;
  void Attack() override;
  void Acquire_Target() override;
  void Default_Behaviour() override;
  void Evade() override;
  void Steer_To(int32_t speed) override;
  void Wait() override;
  void Mode_Two_Behaviour() override;

  // One frame of dying or ejecting: camera, explosion and kill credit, drops, the rising
  // object, smoke, scorch and, at the end, removal, respawn or the end of the mission.
  void Die_Step();

  // The walk cycle: the frame shown, the frame the legs blend from, and the blend 0..1023.
  int32_t& walk_frame() { return anim_from; }
  int32_t& walk_previous() { return anim_to; }
  int32_t& walk_blend() { return walk_phase; }

  bool local_human() const;
  // Shots of primary mount 0 at the current target (a computer player gives up after 4 x skill).
  int32_t& shot_count() { return burst_count; }

  GameObject* offered_pickup = nullptr;
  int32_t weight_allowance = 0;
  int32_t total_weight = 0;
  uint8_t shield_item = 0;
  uint8_t reactor_item = 0;
  uint8_t chassis = 1;
  uint8_t building_contact = 0;
  int32_t saved_throttle = 0;
  int32_t has_turret = 0;
  int32_t controller = CONTROLLER_HUMAN;
  FixVector eye_position = zero_vector;
  FixVector eye_offset = {0, 512, 1536};
  int32_t torso_yaw = 0;
  int32_t torso_pitch = 0;
  int32_t damping = 0;
  int32_t chase_angle = 1024;
  int32_t chase_distance = 0;
  int32_t speed_factor = 1024;
  int32_t net_turn_axis = 0;
  int32_t net_throttle_axis = 0;
  int32_t run_correction = 0;
  int32_t sway_countdown = 4;
  FixVector sway_velocity = zero_vector;
  FixVector sway_point = zero_vector;
  FixMatrix view_orientation = mat_identity;
  int32_t head_yaw = 0;
  int32_t head_pitch = 0;
  uint8_t mfd_mode[3] = {0, 1, 2};
  GameObject* target_node = nullptr;  // the Target binding's choice
  GameObject* aim_target = nullptr;
  int32_t auto_aim = 0;
  int32_t threshold = 0;
  int32_t warning_latches[8] = {1, 0, 1, 1, 0, 0, 1, 1};
  WeaponMount primary_mounts[PLAYER_MOUNTS];
  WeaponMount secondary_mounts[PLAYER_MOUNTS];
  ModelPart parts[PLAYER_PARTS];
  ShieldGenerator shield_generator;
  Reactor reactor;
  int32_t shield_flash = 0;
  int32_t secondary_selected[PLAYER_MOUNTS] = {1, 0, 0, 0};
  int32_t secondary_count = 0;
  int32_t primary_count = 0;
  int32_t pickup_timer = 0;
  int32_t target_colour = 151;
  int32_t wait_step = 3072;
  uint8_t roster_index = NO_ROSTER_INDEX;
  int16_t player_id = 255;
  int32_t target_lock_timer = 0;
  int32_t radar_sweep = 0;  // the radar panel's sweep ring, in time units
  int32_t prev_torso_yaw = 0;
  int32_t prev_torso_pitch = 0;
  int32_t torso_yaw_moved = 0;
  int32_t torso_pitch_moved = 0;
  LoopSoundHandle torso_sound;
  uint8_t torso_sound_on = 0;
  int32_t footstep_sound = SOUND_FOOTSTEP;

 private:
  void fit_from_profile(const AiProfile* profile);
  void step_down_power();
  void update_parts();
  void check_pickup();
  void fire();
  void drive();
};

// Auto-aim elevation added to the guns, and the target homing missiles take as they are fired.
extern int32_t aim_pitch_assist;
// 1 only while Spawn_Player_Bot builds a Player.
extern int32_t respawning;
// The walking unit's gravity in the slide of a player's bot.
constexpr int32_t PLAYER_GRAVITY = 10035;

// Weight, allowance and speed factor; true when within the allowance.
bool Set_Weights(Player* p);
// Fits the gun to every main mount in use; ammunition -1 keeps its load. Returns the mounts.
int Set_Primary_Weapon(Player* p, int32_t weapon, int32_t ammunition);
void Set_Secondary_Weapon(Player* p, int mount, int32_t weapon, int32_t ammunition);
void Aim_Assist_Pitch(Player* p);
void Track_Target_Head(Player* p);

// The power panel's rules, once per frame (cockpit.h).
void Manage_Power(Player* p);
// What the guns and the cockpit marker follow: the target, else the best-aligned unit ahead.
void Find_Aim_Target(Player* p);
// Fires, once each, the mission's trigger zones the bot stands in.
void Check_Trigger_Zones(Player* p);

// Set by a computer player around its own line-of-fire probe: hits on a player's bot then make
// no sound, flash or warning. It lives with the line tests (objects/damage.h), as the turrets'
// probes set it too.
extern int32_t trace_probe;
// The part of a player's bot's warning_latches that says the damage cue was given, and the
// death cue's.
constexpr int DAMAGE_CUE_LATCH = 4;
constexpr int DEATH_CUE_LATCH = 1;

// A network computer player's search for a weapon pickup its profile wants: 1 when one became
// its target.
int Seek_Pickup(Player* p);
// The profile of a network computer player (by its roster place after the humans); null for
// any other Player or an empty entry.
AiProfile* Player_Profile(const Player* p);

// A computer player's bot of a player's chassis 1..7, unplaced, as spawn types 131..137 make it
// (the unit factory's hook); null when there is no memory for it.
Bot* Create_Computer_Player(int32_t chassis);
// A fresh bot for roster entry r at a start slot (random and announced as message 39 when
// `announce`, else `slot`).
Player* Spawn_Player_Bot(int32_t id, uint8_t r, int32_t remote, int32_t net_id, int32_t announce, int32_t slot);
// The object id of the bot Spawn_Player_Bot makes from `net_id`.
int32_t Spawned_Bot_Id(int32_t net_id);
// A weapon given up as a pickup near the bot, or regenerated at a pickup point.
void Drop_Weapon_Pickup(int32_t weapon, FixVector position, int16_t amount);
// Clears every Player's references to objects that are going (all of them when `all`).
void Drop_Player_References(bool all);
// Back to the start state: the globals above and the mission's views and player settings.
void player_reset();
// The local player's bot's items in the order gun, mounts 0..3, shield, reactor; false when
// there is no bot.
bool Player_Bot_Items(int32_t items[7]);
