/*
 * Hands the running world to a machine that joins mid-mission, as message 25 records, and checks
 * afterwards that the machines agree. The sender walks the world lists and the tables, turns each
 * live object into a GameDataRecord, and sends it through Encode_Game_Data to the joiner, pausing
 * in bursts. The joiner asks for the world, then loops on Process_Messages; each record reaches
 * Apply_Game_Data, which decodes it, checks its ranges and spawns the object, until the counter
 * record sets game_data_end. Every other in-mission machine spins in Wait_For_Game_Data_Sent until
 * message 26 clears transfer_running. All sides then start the joiner and share the drones out
 * again. The file-level state (transfer_running, game_data_end, players_received,
 * last_record_clock) lives only for one transfer, and transfer_reset clears it.
 */
#include "mission/transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "machine/machine.h"
#include "media/cdaudio.h"
#include "mission/dispatch.h"
#include "mission/events.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/terrain_load.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/fire.h"
#include "objects/mine.h"
#include "objects/pickup.h"
#include "objects/projectile.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "units/build.h"
#include "units/factory.h"

// The joiner's and the waiters' loops spin on this; Receive_Game_Data also clears it itself once
// the counter record has arrived.
int32_t transfer_running = 0;
// Only the counter record sets it (Apply_Game_Data), and that ends the joiner's receive loop, so
// the counter must travel last.
uint8_t game_data_end = 0;

namespace {

// A player's bot needs both an id above this and the Player type; see is_player_bot.
constexpr int32_t PLAYER_ID_FLOOR = 10000;
// Effect types 200 to 299 are pickups, and the pickup's own number is the type less 200: type 205
// spawns pickup 5. Types below 200 are not sent.
constexpr int32_t FIRST_PICKUP_TYPE = 200;
// Effect types from 300 up travel whole and are spawned as debris.
constexpr int32_t FIRST_FIRE_TYPE = 300;
// The launcher weapons that throw mines.
constexpr int32_t MINE_WEAPON = 61, ROLLING_MINE_WEAPON = 62;
// A building record is taken only for types 0 to 199.
constexpr int32_t MAX_BUILDING_TYPE = 199;
constexpr int32_t JOINER_LINE_TIME = 50;
constexpr uint8_t WAIT_BOX_COLOUR = 47, RECEIVE_COLOUR = 254, SEND_COLOUR = 248, FAILURE_COLOUR = 255;

// The player bots the joiner has made from this transfer's records, by roster index.
uint16_t players_received = 0;
// When the joiner last applied a record: the waits count from the sender's last message.
int32_t last_record_clock = 0;


// Both counts are clamped before use. With human_count 5 and roster_count 3 the loops run over
// slots 0 to 2; a negative count runs none.
int32_t humans() { return std::clamp<int32_t>(human_count, 0, std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS)); }

// A passing index fits both the roster and the per-player arrays, and so the 16-bit
// players_received mask.
bool in_roster(int32_t index) { return index >= 0 && index < roster_count && index < MAX_PLAYERS; }

// Every human counts as heard now: the transfer held every machine still.
void all_heard_now() {
  // Only the first humans() slots are touched, so no later check takes the stall of the transfer
  // for silence.
  const int32_t now = rtl_clock();
  for (int32_t i = 0; i < humans(); ++i) roster_last_heard[i] = now;
}

// The later of `start` and the last word from the sender (its keep-alives and its records).
int32_t wait_start(int32_t start, int32_t sender_id) {
  // The timeout runs from what this returns. With start 1000, the sender last heard at 1800 and
  // the last record at 1700, it gives 1800, and the wait gives up at 3300. An unknown sender (id
  // -1) leaves only the records to keep the wait alive.
  int32_t latest = start;
  const int sender = Find_Player_Index(sender_id);
  // clock_since(a, b) > 0 means a is later than b.
  if (sender != NO_ROSTER_SLOT && clock_since(roster_last_heard[sender], latest) > 0) latest = roster_last_heard[sender];
  if (clock_since(last_record_clock, latest) > 0) latest = last_record_clock;
  return latest;
}

void draw_wait_screen(const char* text, uint8_t colour, uint8_t box_colour) {
  fill_screen(0);
  // The box is outlined only in SVGA mode; the text is always drawn.
  if (svga_mode) draw_rect_outline(180, 224, 400, 273, box_colour);
  draw_text(text, 100, 100, colour);
  present_frame();
}

// Each component goes out as 32 little-endian bits, 12 bytes in all. The matrix axes of a shot use
// the same layout.
void put_position(uint8_t* at, FixVector p) {
  le::store_u32(at, static_cast<uint32_t>(p.x));
  le::store_u32(at + 4, static_cast<uint32_t>(p.y));
  le::store_u32(at + 8, static_cast<uint32_t>(p.z));
}

FixVector get_position(const uint8_t* at) { return {le::get_i32(at), le::get_i32(at + 4), le::get_i32(at + 8)}; }

// The world folder of the mission being played; a world outside 1..6 has none.
std::string world_folder() {
  // World n reads entry 11 + n of data_dirs, so world 3 reads entry 14.
  if (current_world < 1 || current_world > 6) return {};
  return data_dirs[11 + current_world];
}

// --- The sender ---

class Sender {
 public:
  // Sends every record to the one joiner's address and paces the burst.
  explicit Sender(int32_t joiner) : joiner_(joiner) {}

  void send(const GameDataRecord& record) {
    uint8_t message[NET_MESSAGE_SIZE];
    // Encode_Game_Data writes at most 386 bytes, the kill record.
    const int length = Encode_Game_Data(record, message);
    net_send_to(message, length, roster[joiner_].send_address, 0);
    // net_send_to counts its datagrams only in debug mode.
    if (!debug_mode) ++net_frame_sent;
    // Once more than 32 datagrams have gone out in the frame, the sender stops for a second before
    // going on.
    if (net_frame_sent > TRANSFER_BURST) pause();
  }

 private:
  // A second for the joiner's receive buffers; a keep-alive first tells every machine that
  // the transfer still runs, as their waits count from the sender's last message.
  void pause() {
    Send_Keep_Alive_Now();
    rtl_delay(1000);
    // The burst's size is kept as the highest seen in the stats before the count restarts at 0.
    net_packet_stats.sent.max = std::max(net_packet_stats.sent.max, net_frame_sent);
    net_frame_sent = 0;
  }

  int32_t joiner_;
};

bool is_player_bot(const GameObject* o) { return o->net_id > PLAYER_ID_FLOOR && dynamic_cast<const Player*>(o); }

// A player's bot in its death: the other machines drop theirs at the end of the sequence, and
// only its own pilot's machine keeps the hidden wreck while the pilot waits to fly again. Like
// an explosion it is of the moment: no joiner is handed it and no digest counts it.
bool player_wreck(const GameObject* o) { return o->dying_time != 0 && is_player_bot(o); }

// Sorts a unit into one of three kinds: a thrown mine (shot), a player's bot (player), or anything
// else (unit). send_now is set only after a record has gone out; a bot whose roster slot is gone
// returns before it.
void send_unit(Sender& sender, Bot* unit) {
  GameDataRecord r;
  r.position = unit->position;
  r.rows[0] = unit->death_event_1;
  r.rows[1] = unit->death_event_2;
  r.heading = unit->heading;
  r.id = unit->net_id;
  // The same test as thrown_mine: the joiner fires it again with Fire_Projectile, so its
  // orientation and owner travel, not its script or id.
  if (unit->team == MINE_TEAM && (unit->type == MINE_WEAPON || unit->type == ROLLING_MINE_WEAPON)) {
    // A thrown mine is thrown again on the joiner.
    r.kind = GAME_DATA_SHOT;
    r.type = unit->type;
    r.orientation = unit->orientation;
    r.owner = static_cast<Mine*>(unit)->owner_id;
  } else if (unit->team == MINE_TEAM && (unit->type < FIRST_MINE_TYPE || unit->type > LAST_MINE_TYPE)) {
    Show_Fatal_Error("Unknown mine orig_type on bot list");
  } else if (is_player_bot(unit)) {
    const auto* p = static_cast<const Player*>(unit);
    // A bot whose player has gone has no entry to make it for.
    if (!in_roster(p->roster_index)) return;
    r.kind = GAME_DATA_PLAYER;
    r.index = p->roster_index;
  } else {
    // Placed mines travel as the units they were placed as.
    r.kind = GAME_DATA_UNIT;
    r.type = unit->type;
    r.script = unit->script_slot;
  }
  sender.send(r);
  unit->send_now = 1;
}

// --- The joiner ---

bool death_rows_valid(const GameDataRecord& r) {
  // Both rows must lie below MAX_EVENTS before a spawn uses them; as decoded they can be anything
  // from 0 to 255.
  return r.rows[0] >= 0 && r.rows[0] < MAX_EVENTS && r.rows[1] >= 0 && r.rows[1] < MAX_EVENTS;
}

// Every component of the three axes must lie within plus or minus FIX_ONE, or the shot is dropped.
bool orientation_valid(const FixMatrix& m) {
  for (const FixVector* axis : {&m.axis0, &m.axis1, &m.axis2})
    for (int32_t v : {axis->x, axis->y, axis->z})
      if (v < -FIX_ONE || v > FIX_ONE) return false;
  return true;
}

// Walks the MAX_TEAMS unit lists from their heads and returns the first live object with the id;
// objects marked for removal do not count.
Bot* unit_with_id(int32_t id) {
  for (int list = 0; list < MAX_TEAMS; ++list)
    for (ObjectListNode* n = world_lists[list]; n; n = n->next)
      if (n->object->net_id == id && !n->object->remove) return static_cast<Bot*>(n->object);
  return nullptr;
}

// Each roster index is applied once per transfer: index 3 sets bit 0x0008 in players_received, and
// a repeat is ignored. The joiner's own index becomes local_player and is flown here, and
// Place_Parts runs only after the position is set.
void apply_player(const GameDataRecord& r) {
  if (!in_roster(r.index) || !death_rows_valid(r)) return;
  const uint16_t bit = static_cast<uint16_t>(1u << r.index);
  if (players_received & bit) return;
  players_received |= bit;
  // A status heard while this machine loaded may have made the bot already.
  Bot* made = unit_with_id(r.id);
  // A bot found by the id is reused only if it is a player's bot; otherwise a new one is made at
  // the index's start slot.
  Player* p = made && is_player_bot(made) ? static_cast<Player*>(made) : Create_Network_Player(r.index);
  if (!p) return;
  p->position = r.position;
  p->heading = r.heading;
  p->net_id = r.id;
  p->death_event_1 = r.rows[0];
  p->death_event_2 = r.rows[1];
  if (r.index == own_index) {
    local_player = p;
    p->remote_owned = 0;
  }
  p->Place_Parts();
}

void apply_unit(const GameDataRecord& r) {
  // Type, script and death rows are range-checked before anything spawns; a failing record makes
  // nothing.
  if (r.type < 0 || r.type >= NUM_SPAWN_TYPES || r.script < 0 || r.script >= NUM_BOT_SCRIPTS || !death_rows_valid(r))
    return;
  // The record's id is handed to the spawn, so unit_with_id can find the copy on the next line.
  Spawn_Bot(r.type, r.position.x, r.position.y, r.position.z, r.script, r.rows[0], r.rows[1], r.heading, r.id);
  // The spawn scatters its copies; this one stands where the sender has it.
  if (Bot* unit = unit_with_id(r.id)) unit->position = r.position;
}

void apply_building(const GameDataRecord& r) {
  if (r.type < 0 || r.type > MAX_BUILDING_TYPE || !death_rows_valid(r)) return;
  // The building keeps the sender's id.
  object_id_counter = r.id;
  Spawn_Building(r.type, r.position.x, r.position.y, r.position.z, r.rows[0], r.rows[1], r.heading);
  // Marks the building grid to be rebuilt now that a building has been added.
  building_grid_dirty = 1;
}

// Types below 200 are ignored. Pickups pass their load (amount) on to the spawn, while fires pass
// their whole type.
void apply_effect(const GameDataRecord& r) {
  if (r.type < FIRST_PICKUP_TYPE) return;
  if (r.type < FIRST_FIRE_TYPE)
    Spawn_Pickup(r.type - FIRST_PICKUP_TYPE, r.position.x, r.position.y, r.position.z, r.amount);
  else
    Spawn_Debris(r.type, r.position.x, r.position.y, r.position.z);
}

// --- The digest ---

uint32_t fnv(uint32_t hash, int32_t value) {
  for (int b = 0; b < 4; ++b) {
    hash ^= (static_cast<uint32_t>(value) >> (8 * b)) & 0xFF;
    hash *= 16777619u;
  }
  return hash;
}

bool thrown_mine(const GameObject* o) {
  return o->team == MINE_TEAM && (o->type == MINE_WEAPON || o->type == ROLLING_MINE_WEAPON);
}

}  // namespace

// --- Message 25 ---

int Encode_Game_Data(const GameDataRecord& r, uint8_t* m) {
  // A kind out of range is written as the counter. Numbers follow only a counter, clamped to
  // 0..HANDED_NUMBERS_MAX, and when there are any the message grows by one count byte plus their
  // records.
  const int kind = r.kind < GAME_DATA_KINDS ? r.kind : GAME_DATA_COUNTER;
  const int numbered = kind == GAME_DATA_COUNTER ? std::clamp<int32_t>(r.numbered, 0, HANDED_NUMBERS_MAX) : 0;
  const int length = GAME_DATA_LENGTHS[kind] + (numbered > 0 ? 1 + HANDED_NUMBERS_BYTES * numbered : 0);
  // Zeroing first leaves every byte that a kind does not use defined.
  std::memset(m, 0, size_t(length));
  m[0] = PKT_GAME_DATA;
  m[1] = static_cast<uint8_t>(kind);
  // Values are cut to their low 8 or 16 bits: an id of 70000 travels as 4464.
  const auto u8 = [](int32_t v) { return static_cast<uint8_t>(v); };
  const auto u16 = [](int32_t v) { return static_cast<uint16_t>(v); };
  switch (kind) {
    case GAME_DATA_PLAYER:
      m[2] = u8(r.index);
      put_position(m + 3, r.position);
      m[15] = u8(r.rows[0]);
      m[16] = u8(r.rows[1]);
      le::store_u32(m + 17, static_cast<uint32_t>(r.heading));
      le::store_u16(m + 21, u16(r.id));
      break;
    case GAME_DATA_UNIT:
      le::store_u16(m + 2, u16(r.type));
      put_position(m + 4, r.position);
      m[16] = u8(r.script);
      m[17] = u8(r.rows[0]);
      m[18] = u8(r.rows[1]);
      le::store_u32(m + 19, static_cast<uint32_t>(r.heading));
      le::store_u16(m + 23, u16(r.id));
      break;
    case GAME_DATA_BUILDING:
      le::store_u16(m + 2, u16(r.type));
      put_position(m + 4, r.position);
      m[16] = u8(r.rows[0]);
      m[17] = u8(r.rows[1]);
      le::store_u32(m + 18, static_cast<uint32_t>(r.heading));
      le::store_u16(m + 22, u16(r.id));
      break;
    case GAME_DATA_EFFECT:
      le::store_u16(m + 2, u16(r.type));
      put_position(m + 4, r.position);
      le::store_u16(m + 16, u16(r.amount));
      break;
    case GAME_DATA_SHOT: {
      le::store_u16(m + 2, u16(r.type));
      put_position(m + 4, r.position);
      const FixMatrix& o = r.orientation;
      put_position(m + 16, o.axis0);
      put_position(m + 28, o.axis1);
      put_position(m + 40, o.axis2);
      le::store_u32(m + 52, static_cast<uint32_t>(r.owner));
      break;
    }
    case GAME_DATA_KILLS:
      // The 256-byte kill matrix fills bytes 2 to 257, the scores 258 to 321 and the deaths 322 to
      // 385, hence the kill record's 386 bytes.
      std::memcpy(m + 2, r.kills, sizeof r.kills);
      for (int i = 0; i < MAX_PLAYERS; ++i) {
        le::store_u32(m + 258 + 4 * i, static_cast<uint32_t>(r.scores[i]));
        le::store_u32(m + 322 + 4 * i, static_cast<uint32_t>(r.deaths[i]));
      }
      break;
    default:
      le::store_u32(m + 2, static_cast<uint32_t>(r.counter));
      if (numbered == 0) break;
      m[GAME_DATA_NUMBERS_AT] = u8(numbered);
      for (int i = 0; i < numbered; ++i) {
        uint8_t* at = m + GAME_DATA_NUMBERS_AT + 1 + HANDED_NUMBERS_BYTES * i;
        const HandedNumbers& h = r.numbers[i];
        le::store_u16(at, static_cast<uint16_t>(h.origin));
        le::store_u16(at + 2, h.floor);
        le::store_u16(at + 4, h.top);
        le::store_u32(at + 6, h.above);
      }
      break;
  }
  return length;
}

bool Decode_Game_Data(const uint8_t* m, int length, GameDataRecord* out) {
  // Bytes beyond the kind's length are accepted; for the counter they may hold the numbers.
  if (length < 2 || m[0] != PKT_GAME_DATA || m[1] >= GAME_DATA_KINDS || length < GAME_DATA_LENGTHS[m[1]]) return false;
  GameDataRecord r;
  r.kind = m[1];
  switch (r.kind) {
    case GAME_DATA_PLAYER:
      r.index = m[2];
      r.position = get_position(m + 3);
      r.rows[0] = m[15];
      r.rows[1] = m[16];
      r.heading = le::get_i32(m + 17);
      // Ids come back unsigned, 0 to 65535, while headings come back signed.
      r.id = le::get_u16(m + 21);
      break;
    case GAME_DATA_UNIT:
      r.type = le::get_u16(m + 2);
      r.position = get_position(m + 4);
      r.script = m[16];
      r.rows[0] = m[17];
      r.rows[1] = m[18];
      r.heading = le::get_i32(m + 19);
      r.id = le::get_u16(m + 23);
      break;
    case GAME_DATA_BUILDING:
      r.type = le::get_u16(m + 2);
      r.position = get_position(m + 4);
      r.rows[0] = m[16];
      r.rows[1] = m[17];
      r.heading = le::get_i32(m + 18);
      r.id = le::get_u16(m + 22);
      break;
    case GAME_DATA_EFFECT:
      r.type = le::get_u16(m + 2);
      r.position = get_position(m + 4);
      // Read signed, so a full load (-1) survives the trip.
      r.amount = le::get_i16(m + 16);
      break;
    case GAME_DATA_SHOT:
      r.type = le::get_u16(m + 2);
      r.position = get_position(m + 4);
      r.orientation = {get_position(m + 16), get_position(m + 28), get_position(m + 40)};
      r.owner = le::get_i32(m + 52);
      break;
    case GAME_DATA_KILLS:
      std::memcpy(r.kills, m + 2, sizeof r.kills);
      for (int i = 0; i < MAX_PLAYERS; ++i) {
        r.scores[i] = le::get_i32(m + 258 + 4 * i);
        r.deaths[i] = le::get_i32(m + 322 + 4 * i);
      }
      break;
    default: {
      r.counter = le::get_i32(m + 2);
      // Numbers that do not fit the record are left out; the counter stands.
      const int numbered = length > GAME_DATA_NUMBERS_AT ? m[GAME_DATA_NUMBERS_AT] : 0;
      if (numbered > HANDED_NUMBERS_MAX || GAME_DATA_NUMBERS_AT + 1 + HANDED_NUMBERS_BYTES * numbered > length) break;
      r.numbered = numbered;
      for (int i = 0; i < numbered; ++i) {
        const uint8_t* at = m + GAME_DATA_NUMBERS_AT + 1 + HANDED_NUMBERS_BYTES * i;
        // The origin (player id) is read signed, and the floor, top and bits above it unsigned.
        r.numbers[i] = {le::get_i16(at), le::get_u16(at + 2), le::get_u16(at + 4), le::get_u32(at + 6)};
      }
      break;
    }
  }
  *out = r;
  return true;
}

void Apply_Game_Data(const uint8_t* message, int length) {
  GameDataRecord r;
  if (!Decode_Game_Data(message, length, &r)) return;
  // Taken before any range check, so even a rejected record keeps the joiner's wait alive.
  last_record_clock = rtl_clock();
  // Whatever stands or flies lies on the map.
  const bool placed = r.kind <= GAME_DATA_SHOT;
  if (placed && !In_Net_Map(r.position)) return;
  switch (r.kind) {
    case GAME_DATA_PLAYER: apply_player(r); break;
    case GAME_DATA_UNIT: apply_unit(r); break;
    case GAME_DATA_BUILDING: apply_building(r); break;
    case GAME_DATA_EFFECT: apply_effect(r); break;
    case GAME_DATA_SHOT:
      if (orientation_valid(r.orientation)) Fire_Projectile(r.type, r.position, r.orientation, r.owner);
      break;
    case GAME_DATA_KILLS:
      // The joiner's tables are replaced whole, not merged.
      std::memcpy(kill_matrix, r.kills, sizeof kill_matrix);
      std::copy(std::begin(r.scores), std::end(r.scores), scores);
      std::copy(std::begin(r.deaths), std::end(r.deaths), deaths);
      break;
    default:
      // A negative counter is ignored, and the joiner keeps waiting for a valid one.
      if (r.counter < 0) return;
      game_data_end = 1;
      // Ids made after the transfer go on from the sender's counter.
      object_id_counter = r.counter;
      // What the world holds of the numbered messages is not applied again when told later.
      Take_Applied_Numbers(r.numbers, r.numbered);
      break;
  }
}

// --- The three sides ---

Player* Create_Network_Player(int32_t index) {
  // Places the bot at the start slot of its own index and raises team_count to cover its team. The
  // bot is marked remote and uses up one object id; the caller takes ownership back for its own
  // index.
  if (!in_roster(index)) return nullptr;
  const RosterEntry& entry = roster[index];
  Player* p = Place_Player(index, index, entry.team, entry.id);
  if (!p) return nullptr;
  team_count = std::max<int32_t>(team_count, p->team + 1);
  p->remote_owned = 1;
  ++object_id_counter;
  return p;
}

// Runs on every side: the sender, each waiter after its wait, and the joiner's peers. It keeps the
// CD position, waits for the world's disk when there is a folder, and reloads the heights before
// resuming the CD. Folder F, world 2 and mission 5 give "F\world_2\miss5\topo.pcx".
void Start_Joiner(int32_t index) {
  if (!in_roster(index)) return;
  cd_save_position();
  const std::string folder = world_folder();
  if (!folder.empty()) cd_wait_for_disk(folder.c_str());
  // The joiner has none of the craters made so far, so nobody keeps them.
  char path[MISSION_FOLDER_CHARS + 32];
  std::snprintf(path, sizeof path, "%s\\world_%d\\miss%d\\topo.pcx", folder.c_str(), current_world, current_mission);
  Load_Terrain_Heights(path);
  cd_done_play(1);
  // A joiner's status can bring its bot before a machine that missed the end of the transfer
  // starts the joiner.
  if (Standing_Bots(roster[index].id).empty()) Create_Network_Player(index);
  char line[MESSAGE_TEXT_SIZE];
  // The name field may lack a terminator, so its length is bounded by the field's size.
  std::snprintf(line, sizeof line, "%.*s %s", static_cast<int>(strnlen(roster[index].name, sizeof roster[index].name)),
                roster[index].name, "joining game, terraforming");
  Show_Message(line, JOINER_LINE_TIME, 1);
  // Counting the joiner as heard now keeps it from timing out before its first message.
  roster_last_heard[index] = rtl_clock();
  roster[index].state = PLAYER_IN_MISSION;
}

void Send_Joiner_Notice(int32_t player_id) {
  // The player id travels as two bytes, low byte first.
  const uint8_t id[2] = {static_cast<uint8_t>(player_id), static_cast<uint8_t>(static_cast<uint32_t>(player_id) >> 8)};
  Send_To_In_Mission(Build_Message(PKT_JOINER, 1, static_cast<const void*>(id), 2));
}

void Send_Game_Data_End() {
  // Flushed at once, so the waiters leave their loops without waiting for the next frame.
  Send_Message_All(Build_Message(PKT_GAME_DATA_END, 0));
  net_flush();
}

// Only an in-mission or voted machine sends, and a bad or own joiner slot just clears the request.
// The order matters: the notice sends the others into their wait before any record, and the
// counter goes last because it ends the joiner's loop. Message 26 then releases the waiters.
void Send_Game_Data() {
  const int32_t joiner = transfer_joiner;
  const uint8_t own_state = in_roster(own_index) ? roster[own_index].state : 0;
  if (own_state != PLAYER_IN_MISSION && own_state != PLAYER_VOTED) return;
  if (!in_roster(joiner) || joiner == own_index) {
    transfer_joiner = NO_ROSTER_SLOT;
    return;
  }
  Send_Joiner_Notice(roster[joiner].id);
  Start_Joiner(joiner);
  draw_wait_screen("Sending game data", SEND_COLOUR, WAIT_BOX_COLOUR);

  Sender sender(joiner);
  for (int list = 0; list < MAX_TEAMS; ++list)
    for (ObjectListNode* n = world_lists[list]; n; n = n->next)
      if (!n->object->remove && !player_wreck(n->object)) send_unit(sender, static_cast<Bot*>(n->object));
  for (int list : {LIST_ENEMY_BUILDINGS, LIST_PLAYER_BUILDINGS}) {
    if (!world_lists[list]) continue;
    // The building, effect and shot lists are walked from the node after their first.
    for (ObjectListNode* n = world_lists[list]->next; n; n = n->next) {
      auto* b = static_cast<SyncedObject*>(n->object);
      if (b->remove) continue;
      GameDataRecord r;
      r.kind = GAME_DATA_BUILDING;
      r.type = b->type;
      r.position = b->position;
      r.rows[0] = b->death_event_1;
      r.rows[1] = b->death_event_2;
      r.heading = b->heading;
      r.id = b->net_id;
      sender.send(r);
      // Its part states follow as message 2.
      b->dirty = 1;
    }
  }
  if (world_lists[LIST_EFFECTS])
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next) {
      GameObject* o = n->object;
      // Explosions, smoke and the like are of the moment; the joiner makes pickups and fires.
      if (o->remove || o->type < FIRST_PICKUP_TYPE) continue;
      GameDataRecord r;
      r.kind = GAME_DATA_EFFECT;
      r.type = o->type;
      r.position = o->position;
      if (o->type < FIRST_FIRE_TYPE)
        if (const auto* pickup = dynamic_cast<const WeaponPickup*>(o)) r.amount = pickup->weapon.ammo;
      sender.send(r);
    }
  if (world_lists[LIST_PROJECTILES])
    for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next) {
      const auto* shot = dynamic_cast<const Projectile*>(n->object);
      // A gun's tracer is only for show: its hit was made when it was fired.
      if (!shot || shot->remove || dynamic_cast<const CannonTracer*>(shot)) continue;
      GameDataRecord r;
      r.kind = GAME_DATA_SHOT;
      r.type = shot->type;
      r.position = shot->position;
      r.orientation = shot->orientation;
      r.owner = shot->owner_id;
      sender.send(r);
    }
  GameDataRecord kills;
  kills.kind = GAME_DATA_KILLS;
  std::memcpy(kills.kills, kill_matrix, sizeof kills.kills);
  std::copy(std::begin(scores), std::end(scores), kills.scores);
  std::copy(std::begin(deaths), std::end(deaths), kills.deaths);
  sender.send(kills);
  GameDataRecord counter;
  counter.kind = GAME_DATA_COUNTER;
  counter.counter = object_id_counter;
  // Lists up to HANDED_NUMBERS_MAX records of numbered messages that the world already holds, so
  // the joiner does not apply them twice.
  counter.numbered = Applied_Numbers(counter.numbers, HANDED_NUMBERS_MAX);
  sender.send(counter);

  Send_Game_Data_End();
  all_heard_now();
  Assign_Drones(0, joiner);
  transfer_joiner = NO_ROSTER_SLOT;
  Log_World_Digest("transfer");
}

void Wait_For_Game_Data_Sent() {
  // The timeout counts from the last word of the sender named by last_sender_id, or from the
  // start. After a timeout the joiner is neither started nor given drones, and no digest is
  // logged.
  const int32_t sender_id = last_sender_id;
  const int32_t start = rtl_clock();
  transfer_running = 1;
  draw_wait_screen("Sending game data", SEND_COLOUR, SEND_COLOUR);
  bool timed_out = false;
  while (transfer_running) {
    if (clock_since(rtl_clock(), wait_start(start, sender_id)) >= TRANSFER_TIMEOUT_TICKS) {
      timed_out = true;
      break;
    }
    Process_Messages();
    present_frame();
  }
  transfer_running = 0;
  if (!timed_out && in_roster(transfer_joiner)) {
    const int32_t joiner = transfer_joiner;
    Start_Joiner(joiner);
    Assign_Drones(0, joiner);
  }
  transfer_joiner = NO_ROSTER_SLOT;
  all_heard_now();
  if (!timed_out) Log_World_Digest("transfer");
}

void Receive_Game_Data() {
  // transfer_joiner names this machine for the whole receive. local_player is cleared so that the
  // test after the loop knows whether this machine's own player record came.
  transfer_joiner = own_index;
  local_player = nullptr;
  players_received = 0;
  // The in-mission human of rank 0 sends the world.
  int32_t sender_id = -1;
  const uint8_t id[2] = {static_cast<uint8_t>(own_id), static_cast<uint8_t>(own_id >> 8)};
  const int length = Build_Message(PKT_REQUEST_GAME_DATA, 1, static_cast<const void*>(id), 2);
  for (int32_t i = 0; i < humans(); ++i) {
    if (i == own_index || roster[i].state != PLAYER_IN_MISSION || roster[i].host != 0) continue;
    net_send_to(net_message, length, roster[i].send_address, 0);
    sender_id = roster[i].id;
  }
  transfer_running = 1;
  game_data_end = 0;
  const int32_t start = rtl_clock();
  last_record_clock = start;
  bool timed_out = false;
  // The loop ends on a network abort, on the counter record, on message 26 clearing
  // transfer_running, or on the timeout.
  while (!net_abort && !game_data_end && transfer_running) {
    if (clock_since(rtl_clock(), wait_start(start, sender_id)) >= TRANSFER_TIMEOUT_TICKS) {
      timed_out = true;
      break;
    }
    draw_wait_screen("Receiving game data", RECEIVE_COLOUR, WAIT_BOX_COLOUR);
    Process_Messages();
    net_flush();
  }
  if (game_data_end) transfer_running = 0;
  play_mode = 1;

  // Success also needs this machine's own bot, made from its player record.
  if (!timed_out && !net_abort && local_player) {
    all_heard_now();
    Assign_Drones(0, own_index);
    transfer_joiner = NO_ROSTER_SLOT;
    Log_World_Digest("transfer");
    return;
  }
  // On failure a bot is still made for this machine, the leave message goes to all, and the
  // mission ends after two seconds on screen.
  if (!local_player) local_player = Create_Network_Player(own_index);
  if (local_player) local_player->remote_owned = 0;
  fill_screen(0);
  draw_text("Timed out receiving mission info", 100, 100, FAILURE_COLOUR);
  present_frame();
  const uint8_t leave_id[2] = {static_cast<uint8_t>(own_id), static_cast<uint8_t>(own_id >> 8)};
  Send_Message_All(Build_Message(PKT_LEAVE, 1, static_cast<const void*>(leave_id), 2));
  net_flush();
  mission_done = 1;
  net_abort = 1;
  transfer_running = 0;
  rtl_delay(2000);
  transfer_joiner = NO_ROSTER_SLOT;
}

// --- The digest ---

const char* World_Digest(const char* when) {
  // Static, so the returned text stays valid only until the next call.
  static std::string line;
  struct Entry {
    int32_t list, id, type;
  };
  std::vector<Entry> entries;
  int counts[WORLD_LIST_COUNT] = {};
  int here = 0;
  // Counts and hashes what should agree across machines: no shots, no player wrecks, and of the
  // effects only pickups (200 to 299), so fires are left out too. Pickups and thrown mines enter
  // with id 0, so only their list and type count. "here" counts the objects this machine owns,
  // never effects.
  for (int list = 0; list < WORLD_LIST_COUNT; ++list) {
    if (list == LIST_PROJECTILES) continue;  // shots are of the moment
    for (ObjectListNode* n = world_lists[list]; n; n = n->next) {
      const GameObject* o = n->object;
      if (!o || o->remove || (list < MAX_TEAMS && player_wreck(o))) continue;
      if (list == LIST_EFFECTS && (o->type < FIRST_PICKUP_TYPE || o->type >= FIRST_FIRE_TYPE)) continue;
      ++counts[list];
      // Pickups and thrown mines take ids of each machine's own.
      const bool own_ids = list == LIST_EFFECTS || thrown_mine(o);
      entries.push_back({list, own_ids ? 0 : o->net_id, o->type});
      // Every machine flies its own copy of a thrown mine.
      if (list < MAX_TEAMS) here += static_cast<const Bot*>(o)->remote_owned || thrown_mine(o) ? 0 : 1;
      else if (list != LIST_EFFECTS) here += static_cast<const SyncedObject*>(o)->remote_owned ? 0 : 1;
    }
  }
  // Sorting makes the hash independent of list order: two machines holding the same objects in any
  // order get the same hash.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.list, a.id, a.type) < std::tie(b.list, b.id, b.type);
  });
  uint32_t hash = 2166136261u;
  for (const Entry& e : entries) hash = fnv(fnv(fnv(hash, e.list), e.id), e.type);
  // For example "digest transfer: lists 0:12 3:4 here 7 hash 0A1B2C3D"; lists with no entries are
  // left out.
  line = std::string("digest ") + when + ": lists";
  for (int list = 0; list < WORLD_LIST_COUNT; ++list)
    if (counts[list]) line += " " + std::to_string(list) + ":" + std::to_string(counts[list]);
  char tail[48];
  std::snprintf(tail, sizeof tail, " here %d hash %08X", here, hash);
  line += tail;
  return line.c_str();
}

void Log_World_Digest(const char* when) {
  // Outside debug mode nothing is printed, and the digest is not even built.
  if (debug_mode) con_printf("%s\n", World_Digest(when));

}

// transfer_joiner is not cleared here.
void transfer_reset() {
  transfer_running = 0;
  game_data_end = 0;
  players_received = 0;
  last_record_clock = 0;
}
