// The mission-time network dispatcher and the sharing of the world among the machines.
#include "mission/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/campaign.h"
#include "machine/machine.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/netduty.h"
#include "mission/player.h"
#include "mission/transfer.h"
#include "net/catchup.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/bot.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/marks.h"

namespace {

constexpr int32_t LEAVER_EXPLOSION_SIZE = 1024;
// Message line times in nominal frames.
constexpr int32_t BAD_PACKET_FRAMES = 150;
constexpr int32_t NOTICE_FRAMES = 50;
// The crater radii the game makes, and the map's extent in world units.
constexpr int16_t CRATER_MIN = 3, CRATER_MAX = 20;
constexpr int32_t MAP_EXTENT = 512 * 1024;
// A pickup taken is looked for this near the bot that took it.
constexpr int32_t PICKUP_SEARCH = 4096;
constexpr uint32_t END_WAIT_MS = 2000;
constexpr int32_t KEEP_LOAD = -1;

// The game's own traffic overruns this machine in a frame that lost datagrams to a full queue
// (IPX error 1; the card keeps what no listen took, so full listens alone lose nothing yet) and
// whose datagrams came mostly from the roster's humans: a stranger's flood overruns it too, but
// what it sends is thrown away and must not end the game. Under the real clock a flood loses
// datagrams in some frames and not in the quicker ones between (the card hands over what
// arrived in batches), so the watch runs from the first overrun until a calm spell of half a
// send interval without one. Overruns that go on for two send intervals end the game; a burst,
// or the backlog of a machine that stalled, passes.
constexpr int32_t OVERLOAD_INTERVALS = 2;
int32_t calm_time() { return send_interval / 2; }
// IPX receive error 1 (queue full) as the last frame left it.
int32_t last_lost_datagrams = 0;
struct OverloadWatch {
  bool running = false;
  int32_t since = 0;  // the clock at its first overrun
  int32_t last = 0;   // and at its latest
};
OverloadWatch overload;
// Pickups taken that were not laid here yet, by item, with the time of the take: a take told
// again after a cut by one machine can come before the pickup another machine laid. The
// pickup goes as it comes.
struct OwedTake {
  int32_t item, time;
};
constexpr size_t OWED_TAKES_KEPT = 64;
std::vector<OwedTake> owed_takes;
// The player ids a world transfer was sent to: one transfer each.
int16_t served_joiners[MAX_PLAYERS] = {};
int served_count = 0;

int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, entries()); }
bool known(int index) { return index >= 0 && index < entries(); }
bool human_in_mission(int index) { return known(index) && index < humans() && roster[index].state == PLAYER_IN_MISSION; }
// The in-mission human of rank 0: the one a joiner asks for the world and that makes craters.
bool rank_zero(int index) { return human_in_mission(index) && roster[index].host == 0; }

int team_lists() { return std::clamp<int32_t>(team_count, 0, MAX_TEAMS); }

bool is_drone(int32_t id) { return Owner_Rank(id) != own_rank; }

void destroy_leaver(Player* p) {
  if (p->dying_time != 0) return;
  p->dying_time = 1;
  p->body.damage = p->body.damage_limit + 1;
  Spawn_Effect(EffectKind::Explosion, p->position.x, p->position.y, p->position.z, LEAVER_EXPLOSION_SIZE, 0);
}

void assign_player_bot(Player* p, int32_t change, int32_t index) {
  const int r = p->roster_index;
  const bool removed = change == -1 && r == index;
  if (removed || (index < 0 && r == index + MAX_PLAYERS)) {
    destroy_leaver(p);
    // The entry it named now holds somebody else.
    if (removed) p->roster_index = NO_ROSTER_SLOT;
    return;
  }
  // Mission bots hold 255, the bots of removed entries 16: no roster entry follows them.
  if (r < MAX_PLAYERS) {
    if (change == 1 && r >= index) p->roster_index = static_cast<uint8_t>(r + 1);
    if (change == -1 && r > index) p->roster_index = static_cast<uint8_t>(r - 1);
  }
  const int now = p->roster_index;
  if (now >= entries()) return;
  const RosterEntry& e = roster[now];
  if (e.state == PLAYER_EXITED && p->dying_time == 0 && own_index >= 0 && own_index < MAX_PLAYERS)
    std::snprintf(player_comments[own_index], COMMENT_BYTES, "%s", "Did not delete an exited player's bot");
  if (e.state == PLAYER_COMPUTER && e.id == p->player_id) p->remote_owned = e.host != own_index ? 1 : 0;
}

}  // namespace

void Assign_Drone_Objects(int32_t change, int32_t index) {
  for (int l : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS}) {
    if (!world_lists[l]) continue;
    for (ObjectListNode* n = world_lists[l]->next; n; n = n->next)
      if (auto* b = dynamic_cast<SyncedObject*>(n->object)) b->remote_owned = is_drone(b->net_id) ? 1 : 0;
  }
  for (int t = 0; t < team_lists(); ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      auto* unit = static_cast<Bot*>(n->object);
      auto* p = dynamic_cast<Player*>(unit);
      if (p && unit->net_id > PLAYER_BOT_IDS)
        assign_player_bot(p, change, index);
      else
        unit->remote_owned = is_drone(unit->net_id) ? 1 : 0;
    }
}

Player* Find_Player_Bot(int32_t object_id) {
  if (object_id <= PLAYER_BOT_IDS) return nullptr;
  for (int t = 0; t < team_lists(); ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next)
      if (n->object->net_id == object_id)
        if (auto* p = dynamic_cast<Player*>(n->object)) return p;
  return nullptr;
}

std::vector<Player*> Standing_Bots(int16_t player_id) {
  std::vector<Player*> bots;
  for (int t = 0; t < team_lists(); ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next)
      if (auto* p = dynamic_cast<Player*>(n->object); p && p->player_id == player_id && p->dying_time == 0)
        bots.push_back(p);
  return bots;
}

namespace {

// The end of the network game from the dispatcher: the text on the screen, the leave message to
// all, and the mission over for this machine.
void end_network_game(const char* text) {
  fill_screen(0);
  draw_text(text, 100, 100, 255);
  present_frame();
  const uint8_t id[2] = {static_cast<uint8_t>(own_id), static_cast<uint8_t>(own_id >> 8)};
  Send_Message_All(Build_Message(PKT_LEAVE, 1, static_cast<const void*>(id), 2));
  net_flush();
  mission_done = 1;
  net_abort = 1;
  rtl_delay(END_WAIT_MS);
}

// The last roster notice of this pump: shown again as it ends, so that the kills and pickups
// told in the same pump (a machine back from a cut hears many at once) do not hide it.
char roster_line[MESSAGE_TEXT_SIZE] = {};

void show_roster_line(const char* line) {
  std::snprintf(roster_line, sizeof roster_line, "%s", line);
  Show_Message(line, NOTICE_FRAMES, 1);
}

void notice(const char* name_field, const char* what) {
  char line[MESSAGE_TEXT_SIZE];
  std::snprintf(line, sizeof line, "%.*s %s", static_cast<int>(strnlen(name_field, 18)), name_field, what);
  show_roster_line(line);
}

// Message 11: the sender left the mission; its bot goes. In a cooperative game the message
// carries its count of units destroyed.
void exited_mission(int sender, int length) {
  if (game_mode == 1 && length >= 4) kill_counts[sender] = net_message[3];
  if (roster[sender].state == PLAYER_EXITED) return;
  notice(roster[sender].name, "exited mission");
  roster[sender].state = PLAYER_EXITED;
  Assign_Drones(0, sender - MAX_PLAYERS);
}

// Message 14 and 17 notices; the roster's own handler removes the player when the sender may.
void roster_notice(int sender, int length) {
  if (net_message[0] == PKT_DROPPED) {
    if (length < 3) return;
    const int named = Find_Player_Index(le::get_i16(net_message + 1));
    if (!Removal_Allowed(named, sender, length) || named == own_index) return;
    // Told again to a machine that was cut off when the player left.
    if (Dropped_As_Leave(length)) {
      notice(roster[named].name, "exited game");
      return;
    }
    char line[MESSAGE_TEXT_SIZE];
    std::snprintf(line, sizeof line, "%s - %.*s %s", "Received packet", static_cast<int>(strnlen(roster[named].name, 18)),
                  roster[named].name, "timed out");
    show_roster_line(line);
  } else if (net_message[0] == PKT_LEAVE && known(sender) && sender != own_index) {
    notice(roster[sender].name, "exited game");
  }
}

void crater(int sender, int length) {
  if (length < 15 || !rank_zero(sender)) return;
  const int32_t x = le::get_i32(net_message + 1), y = le::get_i32(net_message + 5), z = le::get_i32(net_message + 9);
  const int16_t radius = le::get_i16(net_message + 13);
  if (radius < CRATER_MIN || radius > CRATER_MAX || x < 0 || x >= MAP_EXTENT || y < 0 || y >= MAP_EXTENT) return;
  const int32_t saved = play_mode;
  play_mode = 0;
  terrain_make_crater(x, y, z, radius);
  play_mode = saved;
}

// Message 24: the joiner asks this machine, the in-mission human of rank 0, for the world.
void request_game_data(int sender) {
  if (own_rank != 0 || !human_in_mission(own_index) || sender >= humans() ||
      roster[sender].state == PLAYER_IN_MISSION)
    return;
  const int16_t id = roster[sender].id;
  for (int i = 0; i < served_count; ++i)
    if (served_joiners[i] == id) return;
  if (served_count == MAX_PLAYERS) served_count = 0;  // the oldest are long in the game
  served_joiners[served_count++] = id;
  transfer_joiner = sender;
  Send_Game_Data();
}

void victory(int sender, int length) {
  if (length < 2 || !human_in_mission(sender)) return;
  int32_t v = static_cast<int8_t>(net_message[1]);
  if (v != 1 && v != -1) return;
  net_victory = v;
  if (local_team == 1) v = -v;
  mission_outcome = v;
}

// Message 38: the sender's status. False when it ended the game.
bool mission_status(int sender, int length) {
  if (length < 26) return true;
  const uint8_t* m = net_message;
  const int32_t mission = le::get_i32(m + 2), world = le::get_i32(m + 6), object_id = le::get_i32(m + 10);
  const uint32_t checksum = le::get_u32(m + 22);
  if (last_status_time == 0) last_status_time = frame_clock;
  if (m[14] < MAX_TEAMS && Loadout_In_Range(m[1], m[17], m + 18, m[16], m[15])) {
    RosterEntry& e = roster[sender];
    e.chassis = m[1];
    e.team = m[14];
    e.reactor = m[15];
    e.shield = m[16];
    e.main_gun = m[17];
    std::memcpy(e.mounts, m + 18, 4);
    if (object_id > PLAYER_BOT_IDS && !Find_Player_Bot(object_id))
      if (Player* p = Spawn_Player_Bot(e.id, static_cast<uint8_t>(sender), 1, object_id - 1, 0, Default_Spawn_Slot))
        p->net_id = object_id;  // exactly the sender's id, or the bot never takes a state
  }
  // A player that joined the running mission and plays has its world, and its bot stands now:
  // a machine that missed the end of the transfer (cut off meanwhile) ends its wait for it, or
  // starts the joiner now.
  if (sender < humans() && roster[sender].state == PLAYER_VOTED) {
    if (transfer_running && transfer_joiner == sender) {
      transfer_running = 0;
    } else if (!transfer_running) {
      Start_Joiner(sender);
      Assign_Drones(0, sender);
    }
  }
  if (mission != current_mission || world != current_world) {
    end_network_game("Game severely unsynchronized");
    return false;
  }
  if (sender == 0 && checksum != mission_checksum) {
    end_network_game("Inconsistent mission information");
    return false;
  }
  return true;
}

void spawn_player_bot(int sender, int length) {
  if (length < 11) return;
  const int named = Find_Player_Index(le::get_i16(net_message + 1));
  if (!Speaks_For(sender, named)) return;
  // Told again after a cut, it brings no second bot.
  const Player* there = Find_Player_Bot(Spawned_Bot_Id(le::get_i32(net_message + 3)));
  if (there && there->dying_time == 0) return;
  const bool hosted_here = roster[named].state == PLAYER_COMPUTER && roster[named].host == own_index;
  // A player has one bot at a time. One still standing here is a leftover whose end this machine
  // never heard of: it was cut off when the bot fell, and its host changed before the wreck
  // went, so nobody told its removal.
  for (Player* p : Standing_Bots(roster[named].id)) p->remove = 1;
  Spawn_Player_Bot(roster[named].id, static_cast<uint8_t>(named), hosted_here ? 0 : 1, le::get_i32(net_message + 3), 0,
                   le::get_i32(net_message + 7));
}

// Message 0: a unit's state. A stranger's state is answered with a drop notice.
bool bot_state(const Received& m) {
  Apply_Bot_State(net_message, m.length);
  return true;
}

bool fire(const Received& m) {
  Apply_Fire_Message(net_message, m.length);
  return true;
}

bool drone_state(const Received& m) {
  Apply_Drone_State(net_message, m.length);
  return true;
}

bool trigger(const Received& m) {
  if (m.length >= 10) Run_Event(le::get_i32(net_message + 2), le::get_i32(net_message + 6), net_message[1]);
  return true;
}

bool pickup(const Received& m) {
  if (m.length < 16) return true;
  const int32_t item = net_message[1], now = rtl_clock();
  std::erase_if(owed_takes, [now](const OwedTake& t) { return clock_since(now, t.time) > drop_time(); });
  const auto owed = std::find_if(owed_takes.begin(), owed_takes.end(), [item](const OwedTake& t) { return t.item == item; });
  if (owed != owed_takes.end()) {
    owed_takes.erase(owed);
    return true;
  }
  Spawn_Pickup(net_message[1], le::get_i32(net_message + 2), le::get_i32(net_message + 6),
               le::get_i32(net_message + 10), le::get_i16(net_message + 14));
  return true;
}

bool join_request(const Received& m) {
  if (own_index == 0) Handle_Join_Request(m.length, 1);
  return true;
}

bool roster_message(const Received& m) {
  roster_notice(m.sender, m.length);
  Handle_Roster_Message(m.length);
  return true;
}

bool exited(const Received& m) {
  exited_mission(m.sender, m.length);
  return true;
}

// Message 21: the sender's design and its vote for the next mission, stored for the tally.
bool vote(const Received& m) {
  Take_Mission_Vote(m.sender, m.length, World_Mission_Count());
  return true;
}

bool crater_message(const Received& m) {
  crater(m.sender, m.length);
  return true;
}

bool game_data_request(const Received& m) {
  request_game_data(m.sender);
  return true;
}

bool game_data(const Received& m) {
  if (play_mode == 2 && rank_zero(m.sender)) Apply_Game_Data(net_message, m.length);
  return true;
}

bool game_data_end(const Received& m) {
  if (rank_zero(m.sender)) transfer_running = 0;
  return true;
}

bool joiner(const Received& m) {
  // One wait at a time: a second notice inside the wait's own pump is not another wait.
  if (m.length >= 3 && !transfer_running && rank_zero(m.sender)) {
    const int named = Find_Player_Index(le::get_i16(net_message + 1));
    if (known(named)) {
      transfer_joiner = named;
      Wait_For_Game_Data_Sent();
    }
  }
  return true;
}

bool victory_message(const Received& m) {
  victory(m.sender, m.length);
  return true;
}

bool pickup_taken(const Received& m) {
  Apply_Pickup_Taken(m.sender, m.length);
  return true;
}

bool object_removed(const Received& m) {
  Apply_Object_Removed(net_message, m.length);
  return true;
}

bool drone_removed(const Received& m) {
  Apply_Drone_Removed(net_message, m.length);
  return true;
}

bool status(const Received& m) { return mission_status(m.sender, m.length); }

bool player_bot(const Received& m) {
  spawn_player_bot(m.sender, m.length);
  return true;
}

// A kept message (net/catchup.h) changes the world once however often it is told, and one
// told for a player who left speaks for that player.
template <Take_Fn take>
bool once(const Received& m) {
  Received as = m;
  return !Take_Telling(m.length, &as.sender) || take(as);
}

bool bad_packet(uint8_t type) {
  char line[40];
  std::snprintf(line, sizeof line, "Bad packet received: type %d", type);
  Show_Message(line, BAD_PACKET_FRAMES, 1);
  return true;
}

constexpr MessageTable mission_messages() {
  MessageTable t;
  t.rows[PKT_BOT_STATE] = {From::RosterAnswered, bot_state};
  t.rows[PKT_FIRE] = {From::Roster, fire};
  t.rows[PKT_DRONE_STATE] = {From::Roster, drone_state};
  t.rows[PKT_TRIGGER] = {From::Roster, trigger};
  t.rows[PKT_PICKUP] = {From::Roster, once<pickup>};
  t.rows[PKT_KILL] = {KILL_ROW.from, once<Take_Kill_Message>};
  t.rows[PKT_COMMENT] = COMMENT_ROW;
  // Votes and lobby comments are for the screens between missions; here they only show the
  // sender alive.
  t.rows[PKT_VOTE] = {From::Anyone, Heard_Only};
  t.rows[PKT_LOBBY_COMMENT] = {From::Anyone, Heard_Only};
  t.rows[PKT_JOIN_REQUEST] = {From::Anyone, join_request};
  Add_Roster_Rows(t, roster_message);
  t.rows[PKT_EXITED_MISSION] = {From::RosterAnswered, exited};
  t.rows[PKT_TEAM] = TEAM_ROW;
  t.rows[PKT_MISSION_VOTE] = {From::RosterAnswered, vote};
  t.rows[PKT_CRATER] = {From::Anyone, crater_message};
  t.rows[PKT_REQUEST_GAME_DATA] = {From::RosterAnswered, game_data_request};
  t.rows[PKT_GAME_DATA] = {From::Anyone, game_data};
  t.rows[PKT_GAME_DATA_END] = {From::Anyone, game_data_end};
  t.rows[PKT_JOINER] = {From::Anyone, joiner};
  t.rows[PKT_VICTORY] = {From::Anyone, victory_message};
  t.rows[PKT_PICKUP_TAKEN] = {From::Anyone, once<pickup_taken>};
  t.rows[PKT_OBJECT_REMOVED] = {From::Roster, once<object_removed>};
  t.rows[PKT_DRONE_REMOVED] = {From::Roster, once<drone_removed>};
  t.rows[PKT_IN_MISSION] = IN_MISSION_ROW;
  t.rows[PKT_MISSION_STATUS] = {From::RosterAnswered, status};
  t.rows[PKT_SPAWN_PLAYER_BOT] = {From::Anyone, once<player_bot>};
  t.unread = bad_packet;
  return t;
}
constexpr MessageTable MISSION_MESSAGES = mission_messages();

}  // namespace

void Apply_Pickup_Taken(int sender, int length) {
  if (length < 11) return;
  Player* p = Find_Player_Bot(le::get_i32(net_message + 1));
  if (!p || !known(p->roster_index) || !Speaks_For(sender, p->roster_index)) return;
  const int32_t item = le::get_i32(net_message + 5);
  const int mount = net_message[10];
  if (!Pickup_Item_In_Range(item)) return;
  const bool launcher = item >= 50;
  if (launcher && (mount < 1 || mount > p->secondary_count)) return;
  if (launcher)
    Set_Secondary_Weapon(p, mount - 1, item, Default_Secondary_Ammo);
  else
    Set_Primary_Weapon(p, item, KEEP_LOAD);
  const auto carries = [item](const GameObject* o) {
    const auto* pickup = dynamic_cast<const WeaponPickup*>(o);
    return pickup && pickup->item == item && !pickup->remove;
  };
  if (carries(p->touched_pickup)) {
    p->touched_pickup->remove = 1;
    return;
  }
  if (!world_lists[LIST_EFFECTS]) return;
  // A take told late (after a cut) finds the bot gone on from the pickup: then the nearest
  // pickup of the item goes, so that every machine keeps the same pickups.
  GameObject* nearest = nullptr;
  int32_t nearest_distance = 0;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next) {
    GameObject* o = n->object;
    if (o->type < PICKUP_TYPE_BASE || o->type >= PICKUP_TYPE_BASE + 100 || !carries(o)) continue;
    const FixVector d = {o->position.x - p->position.x, o->position.y - p->position.y, o->position.z - p->position.z};
    const int32_t distance = vec_length_fast(d);
    if (distance <= PICKUP_SEARCH) {
      o->remove = 1;
      return;
    }
    if (!nearest || distance < nearest_distance) nearest = o, nearest_distance = distance;
  }
  if (nearest)
    nearest->remove = 1;
  else if (owed_takes.size() < OWED_TAKES_KEPT)
    owed_takes.push_back({item, rtl_clock()});
}

void Process_Messages() {
  const int32_t started = rtl_clock();
  roster_line[0] = 0;
  const bool ended = !Receive_Messages(MISSION_MESSAGES);
  if (roster_line[0]) Show_Message(roster_line, NOTICE_FRAMES, 1);
  const DatagramSources from = net_take_datagram_sources();
  const bool overran = ipx_error_counts[1] != last_lost_datagrams && from.members >= from.strangers;
  last_lost_datagrams = ipx_error_counts[1];
  // A pump overrun by a flood is a long one: it is the time before it that may have been calm.
  const int32_t now = rtl_clock();
  if (overload.running && clock_since(started, overload.last) > calm_time()) overload.running = false;
  if (overran) {
    if (!overload.running) overload.since = started;
    overload.running = true;
    overload.last = now;
  }
  if (!ended && overran && clock_since(now, overload.since) >= OVERLOAD_INTERVALS * send_interval) {
    overload.running = false;
    fill_screen(0);
    end_network_game("Too slow to handle packet traffic - exiting game");
  }
  net_end_frame();
}

void Start_Overload_Watch() {
  last_lost_datagrams = ipx_error_counts[1];
  overload = OverloadWatch{};
  net_take_datagram_sources();
}

void dispatch_reset() {
  last_lost_datagrams = 0;
  overload = OverloadWatch{};
  served_count = 0;
  owed_takes.clear();
  std::fill(std::begin(served_joiners), std::end(served_joiners), int16_t{0});
}
