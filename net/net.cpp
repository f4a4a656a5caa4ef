// The roster, the kill tables and the building of messages. What the senders hand to the
// message layer is also kept in a short queue, so that its bytes can be checked.
#include "net/net.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/catchup.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"

// Holds the network layer's globals and the code that works on them. Assign_Drones ranks the
// humans in the mission and hands each computer player to one of them; Owner_Rank and
// Simulated_Here then map object ids onto those ranks. Build_Message packs fields behind a type
// byte into the shared net_message buffer, and Parse_Message reads them back out of it.
// Send_Message_All keeps a copy of the message in a bounded queue before handing it on to
// net_send_all. Record_Kill keeps the kill tables and streaks, passing each ended run to
// Add_Streak, and net_reset puts every global back to its start value.
int32_t ipx_socket = IPX_SOCKET_BASE;
char player_handle[PLAYER_HANDLE_CHARS + 1] = "BLANK";
int32_t net_timeout = 20;
int32_t net_timeout_half = 10;
int32_t play_mode = 0;
int32_t net_map_mode = 0;
uint16_t own_id = 0;

RosterEntry roster[MAX_PLAYERS];
int32_t roster_count = 0;
int32_t own_index = 0;
int32_t in_game_humans = 0;
int32_t game_mode = 1;
int32_t team_game = 0;
int32_t no_regeneration = 0;
uint8_t ipx_link = 0;
uint8_t serial_link = 0;
uint8_t kill_matrix[MAX_PLAYERS * MAX_PLAYERS] = {};
uint8_t kill_counts[MAX_PLAYERS] = {};
int32_t own_rank = 0;
int32_t net_victory = 0;
void (*assign_objects_hook)(int32_t, int32_t) = nullptr;
int32_t scores[MAX_PLAYERS] = {};
int32_t deaths[MAX_PLAYERS] = {};
int16_t kill_streaks[MAX_PLAYERS] = {};
int16_t death_streaks[MAX_PLAYERS] = {};
StreakEntry best_kill_streaks[BEST_STREAKS];
StreakEntry best_death_streaks[BEST_STREAKS];
int32_t last_sender_id = 0;
int32_t network_shields = 1;
int32_t net_energy_drain = 1;
NetPacketStats net_packet_stats;
uint8_t net_message[NET_MESSAGE_SIZE] = {};
int32_t roster_last_heard[MAX_PLAYERS] = {};
char player_comments[MAX_PLAYERS][COMMENT_BYTES] = {};
int32_t comment_time[MAX_PLAYERS] = {};

namespace {

// Enough for the tests that read them; older messages are dropped.
constexpr size_t QUEUE_LIMIT = 4096;
std::vector<std::vector<uint8_t>> queued;
std::vector<std::vector<uint8_t>> direct;

}  // namespace

// Clears the texts and their clock values; Free_Player_Comments clears only the texts.
void Alloc_Player_Comments() {
  std::memset(player_comments, 0, sizeof player_comments);
  std::fill(std::begin(comment_time), std::end(comment_time), 0);
}
void Free_Player_Comments() { std::memset(player_comments, 0, sizeof player_comments); }

void Assign_Drones(int32_t change, int32_t index) {
  // Humans are taken as the first human_count entries and computer players as the rest up to
  // roster_count. Both counts are clamped so that neither loop can index past the roster.
  const int entries = std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS);
  const int humans = std::clamp<int32_t>(human_count, 0, entries);
  const auto playing = [](const RosterEntry& e) { return e.state == PLAYER_IN_MISSION || e.state == PLAYER_LOADING; };
  int ranked = 0;
  for (int i = 0; i < humans; ++i) ranked += playing(roster[i]) ? 1 : 0;
  // Nobody to share with: leaving the ranks as they are keeps this machine simulating.
  if (ranked == 0) return;
  int rank = 0;
  // Ranks follow roster order. For example, humans loading, left and in mission get host 0, 16 and
  // 1.
  for (int i = 0; i < humans; ++i) roster[i].host = static_cast<uint8_t>(playing(roster[i]) ? rank++ : NO_ROSTER_SLOT);
  in_game_humans = ranked;
  // 16 when own_index lies outside the roster or names a human who is not playing.
  own_rank = own_index >= 0 && own_index < entries ? roster[own_index].host : NO_ROSTER_SLOT;
  for (int i = humans; i < entries; ++i) {
    // Computer players take the ranks in turn, and their host byte gets the roster index of the
    // human holding that rank, not the rank itself. With hosts 0, 16, 1 and humans = 3, entry 3
    // wants rank 0 and gets host 0, and entry 4 wants rank 1 and gets host 2.
    const int wanted = (i - humans) % ranked;
    for (int h = 0; h < humans; ++h)
      if (roster[h].host == wanted) {
        roster[i].host = static_cast<uint8_t>(h);
        break;
      }
  }
  Note_Computer_Hosts();
  if (assign_objects_hook) assign_objects_hook(change, index);
}

int32_t Owner_Rank(int32_t net_id) {
  const int32_t humans = std::max<int32_t>(in_game_humans, 1);
  // The remainder keeps the sign of net_id, so a negative id is moved up into 0..humans-1. For
  // example, -5 with 3 humans gives -2, which becomes 1.
  const int32_t rank = net_id % humans;
  return rank < 0 ? rank + humans : rank;
}

bool Simulated_Here(int32_t net_id) {
  // The clamp keeps a stray own_index from reading outside the roster.
  const int index = std::clamp<int32_t>(own_index, 0, MAX_PLAYERS - 1);
  return Owner_Rank(net_id) == roster[index].host;
}

int Build_Message(int type, int count, ...) {
  va_list fields;
  va_start(fields, count);
  net_message[0] = static_cast<uint8_t>(type);
  int length = 1;
  for (int i = 0; i < count; ++i) {
    const auto* source = static_cast<const uint8_t*>(va_arg(fields, const void*));
    const int bytes = va_arg(fields, int);
    if (bytes <= 0) continue;
    // Only what fits is copied, but length still grows by the full count. A 20-byte field at
    // length 500 copies 12 bytes and returns 520; Send_Message_All clamps the length again.
    const int room = std::clamp(NET_MESSAGE_SIZE - length, 0, bytes);
    if (room > 0) std::memcpy(net_message + length, source, static_cast<size_t>(room));
    length += bytes;
  }
  va_end(fields);
  return length;
}

bool Parse_Message(int received, int count, ...) {
  va_list fields;
  va_start(fields, count);
  int total = 1;
  for (int i = 0; i < count; ++i) {
    // The first pass only sums the sizes, so a message too short for all the fields fills none of
    // the destinations. A negative size counts as 0.
    va_arg(fields, void*);
    total += std::max(va_arg(fields, int), 0);
  }
  va_end(fields);
  if (total > received || total > NET_MESSAGE_SIZE) return false;
  va_start(fields, count);
  int at = 1;
  for (int i = 0; i < count; ++i) {
    auto* destination = static_cast<uint8_t*>(va_arg(fields, void*));
    const int bytes = std::max(va_arg(fields, int), 0);
    if (bytes > 0) std::memcpy(destination, net_message + at, static_cast<size_t>(bytes));
    at += bytes;
  }
  va_end(fields);
  return true;
}

void Send_Message_All(int length) {
  const int n = std::clamp(length, 0, NET_MESSAGE_SIZE);
  // At the limit the oldest half goes in one erase, rather than one entry per send.
  if (queued.size() >= QUEUE_LIMIT) queued.erase(queued.begin(), queued.begin() + QUEUE_LIMIT / 2);
  queued.emplace_back(net_message, net_message + n);
  net_send_all(net_message, Tell_Kept(net_message, n), 0);
}

void net_record_direct(const uint8_t* buffer, int length, const uint8_t* address) {
  const int n = std::clamp(length, 0, NET_MESSAGE_SIZE);
  if (direct.size() >= QUEUE_LIMIT) direct.erase(direct.begin(), direct.begin() + QUEUE_LIMIT / 2);
  // Each entry starts with the address's first byte, or 0 when no address is given.
  std::vector<uint8_t> sent{address ? address[0] : uint8_t{0}};
  sent.insert(sent.end(), buffer, buffer + n);
  direct.push_back(std::move(sent));
}

int Get_Player_Kills(int participant) {
  if (participant < 0 || participant >= MAX_PLAYERS) return 0;
  const int kills = kill_counts[participant];
  // Counts are kept in a byte. 255 reads as -1 and 201 as -55, while 200 stays 200.
  return kills > 200 ? kills - 256 : kills;
}

void Add_Streak(int index, int length, StreakEntry* list) {
  if (index < 0 || index >= MAX_PLAYERS) return;
  int at = BEST_STREAKS - 1;
  while (at >= 0 && list[at].length >= length) --at;
  if (at < 0) return;
  for (int i = 0; i < at; ++i) list[i] = list[i + 1];
  std::memcpy(list[at].name, roster[index].name, sizeof list[at].name);
  // Keeps the name terminated even when the roster name fills all 18 bytes.
  list[at].name[sizeof list[at].name - 1] = 0;
  list[at].length = static_cast<int16_t>(length);
}

void Record_Kill(int victim, int killer) {
  const int entries = std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS);
  if (victim < 0 || victim >= entries || killer < 0 || killer >= entries) return;
  // A kill ends the killer's run of deaths, and dying ends the victim's run of kills. Each ended
  // run is offered to its best list before it is cleared.
  if (death_streaks[killer] != 0) {
    Add_Streak(killer, death_streaks[killer], best_death_streaks);
    death_streaks[killer] = 0;
  }
  if (kill_streaks[victim] != 0) {
    Add_Streak(victim, kill_streaks[victim], best_kill_streaks);
    kill_streaks[victim] = 0;
  }
  ++kill_matrix[victim * MAX_PLAYERS + killer];
  // A kill of oneself counts as a team kill here: the score goes down and a death is added, with
  // no kill streak.
  if (roster[victim].team == roster[killer].team) {
    --scores[killer];
  } else {
    ++scores[killer];
    ++kill_streaks[killer];
  }
  ++deaths[victim];
  ++death_streaks[victim];
  char line[MESSAGE_TEXT_SIZE];
  // The %.*s precision with strnlen keeps an unterminated 18-byte name from being read past its
  // field.
  std::snprintf(line, sizeof line, "%.*s %s %.*s", static_cast<int>(strnlen(roster[victim].name, sizeof roster[victim].name)),
                roster[victim].name, "killed by",
                static_cast<int>(strnlen(roster[killer].name, sizeof roster[killer].name)), roster[killer].name);
  Show_Message(line, 50, 1);
}

const std::vector<std::vector<uint8_t>>& Queued_Messages() { return queued; }
void Clear_Queued_Messages() { queued.clear(); }
const std::vector<std::vector<uint8_t>>& Direct_Messages() { return direct; }

void net_reset() {
  link_settings_reset();
  ipx_socket = IPX_SOCKET_BASE;
  std::snprintf(player_handle, sizeof player_handle, "%s", "BLANK");
  net_timeout = 20;
  net_timeout_half = 10;
  play_mode = 0;
  net_map_mode = 0;
  own_id = 0;
  std::fill(std::begin(roster), std::end(roster), RosterEntry{});
  roster_count = 0;
  own_index = 0;
  in_game_humans = 0;
  game_mode = 1;
  team_game = 0;
  no_regeneration = 0;
  ipx_link = 0;
  serial_link = 0;
  std::memset(kill_matrix, 0, sizeof kill_matrix);
  std::memset(kill_counts, 0, sizeof kill_counts);
  own_rank = 0;
  net_victory = 0;
  std::fill(std::begin(scores), std::end(scores), 0);
  std::fill(std::begin(deaths), std::end(deaths), 0);
  std::fill(std::begin(kill_streaks), std::end(kill_streaks), int16_t{0});
  std::fill(std::begin(death_streaks), std::end(death_streaks), int16_t{0});
  std::fill(std::begin(best_kill_streaks), std::end(best_kill_streaks), StreakEntry{});
  std::fill(std::begin(best_death_streaks), std::end(best_death_streaks), StreakEntry{});
  last_sender_id = 0;
  network_shields = 1;
  net_energy_drain = 1;
  net_link_reset();
  std::memset(net_message, 0, sizeof net_message);
  queued.clear();
  direct.clear();
  std::fill(std::begin(roster_last_heard), std::end(roster_last_heard), 0);
  std::memset(player_comments, 0, sizeof player_comments);
  std::fill(std::begin(comment_time), std::end(comment_time), 0);
  roster_reset();
}

int Send_Crater(FixVector position, int16_t radius) {
  // Only the human of rank 0 sends, so the crater comes from one machine alone.
  if (own_rank != 0) return 0;
  uint8_t body[14];
  // The body is little-endian: x, y and z as 32-bit values, then the radius in 16 bits. That makes
  // 14 bytes, and 15 with the type byte.
  le::store_u32(body, static_cast<uint32_t>(position.x));
  le::store_u32(body + 4, static_cast<uint32_t>(position.y));
  le::store_u32(body + 8, static_cast<uint32_t>(position.z));
  le::store_u16(body + 12, static_cast<uint16_t>(radius));
  Send_Message_All(Build_Message(PKT_CRATER, 1, static_cast<const void*>(body), 14));
  return 1;
}
