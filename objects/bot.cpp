/*
 * Implements the network half of units and buildings; Bot's other virtual methods are empty here.
 * On the machine that simulates a unit, Net_Sync_Timer fills net_state, writes the body damage
 * word, sends the record and resets it, so only fields set before the next send travel. A receiver
 * passes each record to Apply_Net_State, which copies its non-zero fields into a drone, raises the
 * damage and clamps the position. A building sends its damage words from SyncedObject::Update
 * while dirty.
 */
#include "objects/bot.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/world.h"
#include "platform/fade.h"

int32_t state_send_period = 3;

namespace {

// Applied positions are held inside this square.
constexpr int32_t NET_MAP_MIN = 5120;
// Received records are first checked against the wider In_Net_Map square; afterwards the position
// is clamped into this inner one.
constexpr int32_t NET_MAP_MAX = 0x7F000;
// Extra send delay per participant, in time units.
constexpr int32_t SEND_DELAY_PER_PLAYER = 250;

bool nonzero(FixVector v) { return v.x != 0 || v.y != 0 || v.z != 0; }

int32_t clamp32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void bot_reset() { state_send_period = 3; }

Bot::Bot() = default;
Bot::~Bot() = default;

// In the base these do nothing, and Hit_Segment, Blast_Hit and Avoid_Collisions answer 0.
void Bot::Update() {}
void Bot::Draw() {}
int Bot::Hit_Segment(FixVector, FixVector, FixVector*) { return 0; }
int Bot::Blast_Hit(FixVector, int32_t, int32_t) { return 0; }
void Bot::Dying_Step() {}
void Bot::Place_Parts() {}
void Bot::Draw_Parts() {}
void Bot::Animate(int32_t, int32_t, int32_t) {}
void Bot::Fill_Net_State() {}
void Bot::Run_AI() {}
void Bot::Attack() {}
void Bot::Acquire_Target() {}
void Bot::Spare_Slot() {}
void Bot::Move() {}
int Bot::Avoid_Collisions() { return 0; }

void Bot::Reset_Net_State() {
  // Only the id survives the reset; path_marker goes back to -1 and every other field back to 0,
  // meaning nothing new.
  net_state = BotNetState{};
  net_state.id = net_id;
}

void Bot::Net_Sync_Timer() {
  send_timer = fixmath_detail::wrap_sub(send_timer, time_step);
  if (send_timer < 0) send_now = 1;
  if (send_now == 0) return;

  net_state.id = net_id;
  // Filled, then the body damage word written over part_damage[0], then sent; the record is reset
  // only after it has gone.
  Fill_Net_State();
  Export_Net_Damage();
  Send_Bot_State(net_state);
  Reset_Net_State();
  send_now = 0;
  // With state_send_period 3 and 4 players this is 3072 + 0..1023 (the masked jitter) + 1000, so
  // 4072..5095 time units; each further player adds 250.
  send_timer = (state_send_period << 10) + (rtl_rand() & 0x3FF) + SEND_DELAY_PER_PLAYER * roster_count;
}

void Bot::Apply_Net_State(const BotNetState& r) {
  if (!In_Net_Map(r.position)) return;

  if (remote_owned) {
    // The position is taken only when both x and y are non-zero, since a zero field means nothing
    // new.
    if (r.position.x != 0 && r.position.y != 0) position = r.position;
    if (nonzero(r.velocity)) velocity = r.velocity;
    if (r.heading != 0) heading = r.heading;
    if (r.pitch != 0) pitch = r.pitch;
    if (r.roll != 0) roll = r.roll;
    if (r.speed != 0) speed = r.speed;
    Take_Net_Aim(r.aim_yaw, r.aim_pitch);
    // Held as a pointer into the lists, so Drop_Dead_References clears it with its object.
    if (r.target_id != 0) target = Find_Object_By_Id(r.target_id);
    if (r.ai_mode != 0) ai_mode = static_cast<uint8_t>(r.ai_mode);
    if (nonzero(r.destination)) destination = r.destination;
    if (r.path_marker != 0) path_marker = r.path_marker;
    if (r.script_line != 0) script_line = r.script_line;
  }

  // Damage merges whether or not the unit is a drone, so the simulating machine also takes a
  // higher damage from a peer.
  Merge_Net_Damage(r);

  // This also runs when the record carried no position, so the unit's own position is pulled into
  // the inner square; for example, x = 2000 becomes 5120.
  position.x = clamp32(position.x, NET_MAP_MIN, NET_MAP_MAX);
  position.y = clamp32(position.y, NET_MAP_MIN, NET_MAP_MAX);
  position.z = clamp32(position.z, 0, MAP_HEIGHT_MAX);
}

void Bot::Take_Net_Aim(int32_t yaw, int32_t pitch) {
  if (yaw != 0) aim_yaw = yaw;
  if (pitch != 0) aim_pitch = pitch;
}

void Bot::Merge_Net_Damage(const BotNetState& r) {
  const int32_t received = r.part_damage[0];
  // Only the body word is compared here: a higher received value replaces the own, and a lower one
  // is ignored.
  if (received > body.damage) body.damage = received;
}

// Saturates: more damage than a word holds stays 65535.
void Bot::Export_Net_Damage() { net_state.part_damage[0] = static_cast<uint16_t>(std::clamp<int32_t>(body.damage, 0, 0xFFFF)); }

SyncedObject::SyncedObject() = default;
SyncedObject::~SyncedObject() = default;

void SyncedObject::Update() { Send_Part_States(); }

void SyncedObject::Apply_Part_States(const uint8_t*, int) {}

void SyncedObject::Send_Part_States() {
  // Nothing goes out outside a network game (play_mode 0) or from a drone, and dirty then stays
  // set.
  if (!dirty || play_mode == 0 || remote_owned) return;
  // part_count + 1 words are sent: the body's and one per part.
  Send_Drone_State(part_count + 1, part_states);
  dirty = 0;
}
