// Bot: the base of every unit (the player's bot, walkers, vehicles, aircraft, turrets and
// mines). It adds the fields that AI, movement and the network share, and keeps a unit's
// network state record: the machine that simulates a unit sends it as message 0 on a jittered
// timer or when something important changed; the other machines apply it to their copy, a
// drone.
//
// SyncedObject: the base of buildings, whose parts' damage words travel as message 2 whenever
// they change.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "objects/gameobject.h"

struct AnimationSet;

// A unit's state for the other machines. A zero field carries nothing new (path_marker: -1),
// so the record is reset after every send.
struct BotNetState {
  int32_t id = 0;
  FixVector position = zero_vector;
  FixVector velocity = zero_vector;
  int32_t heading = 0;
  int32_t speed = 0;
  int32_t ai_mode = 0;
  int32_t path_marker = -1;
  int32_t script_line = 0;
  int32_t target_id = 0;  // NO_NET_ID after a target drop; 0 = unchanged
  FixVector destination = zero_vector;
  int32_t aim_yaw = 0;
  int32_t aim_pitch = 0;
  int32_t pitch = 0;
  int32_t roll = 0;
  int32_t hover_height = 0;  // flying units; no receiver applies it
  uint16_t part_damage[10] = {};  // 0 the body, 1..9 parts the unit class chooses
  int32_t extra_a = 0;  // a human pilot's turning axis
  int32_t extra_b = 0;  // a human pilot's throttle axis
};

constexpr int BOT_DAMAGE_WORDS = 10;

// World heights run 0..MAP_HEIGHT_MAX.
constexpr int32_t MAP_HEIGHT_MAX = 0x8000;
// Positions a peer's message may carry; anything outside is taken for garbage.
constexpr int32_t NET_MAP_LIMIT = 0x80000;
inline bool In_Net_Map(FixVector p) {
  return p.x >= 0 && p.x <= NET_MAP_LIMIT && p.y >= 0 && p.y <= NET_MAP_LIMIT && p.z >= 0 && p.z <= MAP_HEIGHT_MAX;
}

// Base period of the units' state messages, in nominal frames (the serial link changes it).
extern int32_t state_send_period;
// Back to the start state (tests and benchmarks): the send period as at program start.
void bot_reset();

// AI modes.
constexpr uint8_t AI_DEFAULT = 0, AI_ATTACK = 1, AI_MODE_TWO = 2, AI_WANDER = 3, AI_EVADE = 4;

class Bot : public GameObject {
 public:
  // Sets no field; the unit bases do.
  Bot();

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~Bot() override;

  // World placement of the unit's parts from its own.
  virtual void Place_Parts();
  // Queues and draws the parts without lighting.
  virtual void Draw_Parts();
  // Pose between two keyframes, blend 0..1023.
  virtual void Animate(int32_t from, int32_t to, int32_t blend);
  virtual void Reset_Net_State();
  // Counts down the send timer and sends the state when it runs out or send_now is set.
  virtual void Net_Sync_Timer();
  // Takes a received record; the whole record is rejected when its position is off the map.
  // After it the position lies within the map's inner square, whoever simulates the unit.
  virtual void Apply_Net_State(const BotNetState& record);
  // A drone's aim from a received record, each angle when not zero; a player's bot keeps it
  // in its torso.
  virtual void Take_Net_Aim(int32_t yaw, int32_t pitch);
  // Raises the own damage to the received words; damage never falls through the network.
  virtual void Merge_Net_Damage(const BotNetState& record);
  virtual void Export_Net_Damage();
  virtual void Fill_Net_State();
  virtual void Run_AI();
  virtual void Attack();
  virtual void Acquire_Target();
  virtual void Spare_Slot();
  virtual void Move();
  // 1 when the unit touched something this frame.
  virtual int Avoid_Collisions();

  int32_t mass = 0;  // divisor of thrust and push_force
  FixVector push_force = zero_vector;  // collected during a frame, cleared by the move
  // Cleared before its object is deleted (Drop_Dead_References).
  GameObject* target = nullptr;
  // The pickup within reach of a player's bot, set by the pickup each frame; the player's bot
  // reads it. Cleared before its pickup is deleted (Drop_Dead_References).
  GameObject* touched_pickup = nullptr;
  uint8_t ai_mode = AI_DEFAULT;
  int32_t speed = 0;   // along orientation.axis1
  int32_t thrust = 0;  // speed change demanded this frame
  int32_t drag = 0;    // speed * drag / 1024 is taken off the thrust
  int32_t on_ground = 0;
  FixVector destination = zero_vector;
  int32_t wander_range = 0;
  int32_t script_slot = 0;
  int32_t path_marker = -1;  // 1 while a script P command runs (no target search)
  AnimationSet* animation = nullptr;
  // Animation state of the animated classes.
  int32_t anim_from = 0;
  int32_t anim_to = 0;
  int32_t walk_phase = 0;
  int32_t ground_speed = 0;
  int32_t script_line = 0;
  int32_t burst_count = 0;  // volleys fired at the current target
  int32_t last_attacker = 0;  // owner id of the last hit; a player's shots carry player id + 100
  uint8_t voice_sound = 0;
  uint8_t step_sound = 0;
  LoopSoundHandle loop_sound;  // a unit class's looping sound; the class stops it
  FixMatrix aim_orientation = mat_identity;  // axis1 is the aim direction
  int32_t aim_yaw = 0;
  int32_t aim_pitch = 0;
  BotNetState net_state;
  int32_t send_now = 0;    // send at the next timer step (1, or 2 after a hit)
  int32_t send_timer = 0;  // time units until the next state message
  int32_t remote_owned = 0;  // another machine simulates the unit; here it is a drone
  int32_t skill = 0;  // 0..9
  int32_t destination_set = 0;
};

// The part-state list of a building: its net id (32 bits), then 16-bit words: the body's
// damage and one per part.
constexpr int PART_STATE_BYTES = 106;
constexpr int MAX_SYNCED_PARTS = 50;

class SyncedObject : public GameObject {
 public:
  SyncedObject();

  // Its update: sends the part states when they changed.
  void Update() override;
  ~SyncedObject() override;

  // A received part-state list (net id in the first 4 bytes) of which the message carried
  // `words` damage words; nothing here.
  virtual void Apply_Part_States(const uint8_t* record, int words);

  // Sends message 2 when dirty, in a network game, on the machine that simulates the object.
  void Send_Part_States();

  int32_t dirty = 0;
  int32_t part_count = 0;  // part words in use after the body's, 0..50
  uint8_t part_states[PART_STATE_BYTES] = {};
  uint8_t remote_owned = 0;
};
