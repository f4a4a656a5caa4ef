#include "net/catchup.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"

namespace {

struct Kept {
  int32_t time;  // when it was queued here, or arrived
  Telling telling;
  bool own;
  // An own message has left once the link flushed after it was queued (over the serial link
  // at once): before that the next flush carries it anyway.
  bool waits;
  uint32_t flushes;
  std::vector<uint8_t> bytes;  // with the telling
};

// A mission tells a few of these a second at the most; a cap keeps a flood bounded.
constexpr size_t KEPT_LIMIT = 4096;
std::deque<Kept> kept;
uint16_t own_number = 0;

// What was applied here, by the player who first told it: the highest number, which of the
// WINDOW numbers up to it, and the floor, below which none is missing. Older ones count as
// applied: they are older than any catch-up.
constexpr int WINDOW = 4096;
constexpr size_t ORIGINS_KEPT = 2 * MAX_PLAYERS;
static_assert(ORIGINS_KEPT + 1 <= HANDED_NUMBERS_MAX);
struct Applied {
  int16_t origin;
  uint16_t top = 0;
  uint16_t floor = 0;
  // The highest number its player said it told (its keep-alives): one above the floor is
  // missing here and asked for, at most once a send interval.
  uint16_t told_top = 0;
  int32_t used = 0;  // when last applied to, to replace the oldest when full
  int32_t asked = 0;
  bool asked_yet = false;
  // Since when the floor has stood below told_top: what is missing longer than the drop time
  // its player has forgotten, and counts as applied.
  int32_t missing_since = 0;
  uint16_t missing_floor = 0;
  uint64_t bits[WINDOW / 64] = {};
};
std::vector<Applied> applied;
// The last time this machine told a number, and told the others its highest.
int32_t numbered_at = 0, numbers_told_at = 0;

// When each player was last heard in this mission, by player id: the roster's own times are
// also moved by waits that hear nobody (a world sent to a joiner), and entries move.
struct Heard {
  int16_t id;
  int32_t time;
};
std::vector<Heard> heard;
// The last time any other roster entry was heard, and the last silence of this machine's:
// nobody heard from `silence_from` to `silence_to`.
int32_t heard_anyone = 0;
int32_t silence_from = 0, silence_to = 0;
bool silence_seen = false;

int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
bool in_roster(int index) { return index >= 0 && index < entries(); }
// Numbers wrap: `a` after `b` by this many.
int numbers_after(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

void forget_old(int32_t now) {
  while (!kept.empty() && clock_since(now, kept.front().time) > drop_time()) kept.pop_front();
}

// Keeps `k`, timed now, after forgetting what is older than the drop time; at the cap the
// oldest goes.
void keep(Kept k) {
  forget_old(k.time);
  if (kept.size() >= KEPT_LIMIT) kept.pop_front();
  kept.push_back(std::move(k));
}

Heard* heard_of(int index) {
  if (!in_roster(index)) return nullptr;
  for (Heard& h : heard)
    if (h.id == roster[index].id) return &h;
  return nullptr;
}

void note_heard(int index, int32_t now) {
  if (Heard* h = heard_of(index))
    h->time = now;
  else if (in_roster(index) && heard.size() < 4 * MAX_PLAYERS)
    heard.push_back({roster[index].id, now});
}

Applied* applied_of(int16_t origin) {
  for (Applied& a : applied)
    if (a.origin == origin) return &a;
  return nullptr;
}

Applied* applied_for(int16_t origin, int32_t now) {
  if (Applied* a = applied_of(origin)) return a;
  if (applied.size() >= ORIGINS_KEPT)
    applied.erase(std::min_element(applied.begin(), applied.end(), [now](const Applied& x, const Applied& y) {
      return clock_since(now, x.used) > clock_since(now, y.used);
    }));
  applied.push_back(Applied{origin});
  applied.back().used = now;
  return &applied.back();
}

bool bit_of(const Applied& a, uint16_t number) {
  const int bit = number % WINDOW;
  return (a.bits[bit / 64] >> (bit % 64)) & 1;
}

void set_bit(Applied& a, uint16_t number) {
  const int bit = number % WINDOW;
  a.bits[bit / 64] |= uint64_t{1} << (bit % 64);
}

// Moves the top up to `number`, the numbers between not applied.
void raise_top(Applied& a, uint16_t number) {
  const int ahead = numbers_after(number, a.top);
  if (ahead <= 0) return;
  if (ahead >= WINDOW) {
    std::fill(std::begin(a.bits), std::end(a.bits), 0);
  } else {
    for (int i = 1; i <= ahead; ++i) {
      const int bit = static_cast<uint16_t>(a.top + i) % WINDOW;
      a.bits[bit / 64] &= ~(uint64_t{1} << (bit % 64));
    }
  }
  a.top = number;
}

// The floor follows what was applied without a gap; what lies a window below the top counts.
void raise_floor(Applied& a) {
  if (numbers_after(a.top, a.floor) >= WINDOW) a.floor = static_cast<uint16_t>(a.top - WINDOW + 1);
  if (numbers_after(a.top, a.floor) < 0) a.floor = a.top;
  while (a.floor != a.top && bit_of(a, static_cast<uint16_t>(a.floor + 1))) ++a.floor;
}

bool applied_before(const Telling& t) {
  const Applied* a = applied_of(t.origin);
  if (!a) return false;
  if (numbers_after(t.number, a->floor) <= 0) return true;
  const int back = numbers_after(a->top, t.number);
  if (back < 0) return false;
  if (back >= WINDOW) return true;
  const int bit = t.number % WINDOW;
  return (a->bits[bit / 64] >> (bit % 64)) & 1;
}

void note_applied(const Telling& t, int32_t now) {
  Applied& a = *applied_for(t.origin, now);
  a.used = now;
  raise_top(a, t.number);
  set_bit(a, t.number);
  raise_floor(a);
}

bool has_left(const Kept& k) { return !k.waits || net_flushes() != k.flushes; }

// Whether a received message was sent by a player no longer in the roster: told again for it.
bool of_departed(const Kept& k) { return !k.own && !in_roster(Find_Player_Index(k.telling.origin)); }

// Sends roster entry `index`, directly and in order, what left here at `from` or later and
// what players no longer in the roster had sent that arrived here since.
void send_since(int index, int32_t from, int32_t now) {
  forget_old(now);
  if (!in_roster(index) || index == own_index) return;
  // Taken before anything is sent: the first send flushes what waits, and that goes out anyway.
  std::vector<std::vector<uint8_t>> batch;
  for (const Kept& k : kept) {
    if (clock_since(k.time, from) < 0) continue;
    if (k.own ? has_left(k) : of_departed(k)) batch.push_back(k.bytes);
  }
  if (!batch.empty()) net_send_batch_to(batch, roster[index].send_address);
}

// Asks roster entry `index` for its kept messages numbered above the floor here: it may have
// been heard by nobody for a while though it heard everybody, or a datagram of it was lost.
void ask(int index, int32_t now) {
  // A joiner asks nobody before its world has come: what it lacks comes with the world, and
  // what it would be told again may be in it.
  if (play_mode == 2) return;
  Applied* a = applied_of(roster[index].id);
  uint8_t m[7] = {PKT_KEEP_ALIVE};
  le::store_u16(m + 1, own_id);
  le::store_u16(m + 3, static_cast<uint16_t>(roster[index].id));
  le::store_u16(m + 5, a ? a->floor : 0);
  net_send_to(m, sizeof m, roster[index].send_address, 0);
  if (a) {
    a->asked = now;
    a->asked_yet = true;
  }
}

// Roster entry `index` said it told numbers up to its told_top: one missing here is asked for,
// at most once a send interval, until the drop time has passed without it.
void ask_for_missing(int index, int32_t now) {
  Applied* a = applied_of(roster[index].id);
  if (!a) return;
  if (numbers_after(a->told_top, a->floor) <= 0 || a->floor != a->missing_floor) {
    a->missing_since = now;
    a->missing_floor = a->floor;
  }
  if (numbers_after(a->told_top, a->floor) <= 0) return;
  if (clock_since(now, a->missing_since) > drop_time()) {
    // Forgotten by its teller: nobody will have it any more.
    raise_top(*a, a->told_top);
    a->floor = a->told_top;
    raise_floor(*a);
    return;
  }
  if (a->asked_yet && clock_since(now, a->asked) < send_interval) return;
  ask(index, now);
}

}  // namespace

bool Kept_For_Catch_Up(uint8_t type) {
  switch (type) {
    case PKT_PICKUP: case PKT_KILL: case PKT_PICKUP_TAKEN: case PKT_OBJECT_REMOVED: case PKT_DRONE_REMOVED:
    case PKT_SPAWN_PLAYER_BOT:
      return true;
    default: return false;
  }
}

int Tell_Kept(uint8_t* message, int length) {
  if (!mission_running || (!ipx_link && !serial_link) || length < 1 || !Kept_For_Catch_Up(message[0]) ||
      length != MESSAGE_KINDS[message[0]].max_length)
    return length;
  const Telling t{static_cast<int16_t>(own_id), ++own_number};
  numbered_at = rtl_clock();
  le::store_u16(message + length, static_cast<uint16_t>(t.origin));
  le::store_u16(message + length + 2, t.number);
  length += TELLING_BYTES;
  keep({rtl_clock(), t, true, serial_link == 0, net_flushes(), std::vector<uint8_t>(message, message + length)});
  return length;
}

bool Read_Telling(const uint8_t* message, int length, Telling* telling) {
  if (length < 1 || !Kept_For_Catch_Up(message[0])) return false;
  const int fields = MESSAGE_KINDS[message[0]].max_length;
  if (length != fields + TELLING_BYTES) return false;
  telling->origin = le::get_i16(message + fields);
  telling->number = le::get_u16(message + fields + 2);
  return true;
}

bool Take_Telling(int length, int* sender) {
  Telling t;
  // Untold (a peer's script) or from a stranger, the handler judges it alone: a stranger's
  // telling must not mark a player's numbers as applied.
  if (!Read_Telling(net_message, length, &t) || !in_roster(*sender)) return true;
  if (t.origin == static_cast<int16_t>(own_id)) return false;
  if (t.origin != roster[*sender].id) {
    // Told for a human who left: it speaks for what that human did.
    const int origin = Find_Player_Index(t.origin);
    if (!in_roster(origin) || origin == own_index || roster[origin].state == PLAYER_COMPUTER) return false;
    *sender = origin;
  }
  const int32_t now = rtl_clock();
  if (applied_before(t)) return false;
  note_applied(t, now);
  if (mission_running) keep({now, t, false, false, 0, std::vector<uint8_t>(net_message, net_message + length)});
  return true;
}

void Keep_Removal(int16_t id, bool left) {
  if (!mission_running) return;
  std::vector<uint8_t> m = {PKT_DROPPED, 0, 0};
  le::store_u16(m.data() + 1, static_cast<uint16_t>(id));
  if (left) m.push_back(1);
  keep({rtl_clock(), {id, 0}, false, false, 0, std::move(m)});
}

void Heard_After(int index, int32_t now) {
  if (!mission_running) return;
  if (clock_since(now, heard_anyone) > stall_time()) {
    silence_from = heard_anyone;
    silence_to = now;
    silence_seen = true;
  }
  heard_anyone = now;
  const Heard* h = heard_of(index);
  if (h && clock_since(now, h->time) > stall_time() && index != own_index) {
    send_since(index, h->time, now);
    ask(index, now);
  }
  note_heard(index, now);
}

bool Unheard_Lately(int index) {
  if (!mission_running || index == own_index) return false;
  const Heard* h = heard_of(index);
  return h && clock_since(rtl_clock(), h->time) > stall_time();
}

void Take_Catch_Up_Ask(int sender, int length) {
  if (!mission_running || !in_roster(sender) || sender == own_index) return;
  if (length == TOLD_NUMBERS_BYTES) {
    const int32_t now = rtl_clock();
    Applied& a = *applied_for(roster[sender].id, now);
    const uint16_t told = le::get_u16(net_message + 3);
    if (numbers_after(told, a.told_top) > 0) a.told_top = told;
    ask_for_missing(sender, now);
    return;
  }
  if (length < 7 || le::get_u16(net_message + 3) != own_id) return;
  const uint16_t had = le::get_u16(net_message + 5);
  forget_old(rtl_clock());
  std::vector<std::vector<uint8_t>> batch;
  // What players who left had sent goes with it, in the order it came: what this machine told
  // may follow from it (the bots of a leaver's computer players, hosted here since).
  for (const Kept& k : kept)
    if (k.own ? has_left(k) && numbers_after(k.telling.number, had) > 0 : of_departed(k)) batch.push_back(k.bytes);
  if (!batch.empty()) net_send_batch_to(batch, roster[sender].send_address);
}

void Added_After_Silence(int index, int32_t now) {
  if (!mission_running) return;
  note_heard(index, now);
  if (!silence_seen || clock_since(now, silence_to) > drop_time()) return;
  send_since(index, silence_from, now);
}

void Tell_Numbers() {
  if (!mission_running || own_number == 0 || (!ipx_link && !serial_link)) return;
  const int32_t now = rtl_clock();
  // Past the drop time after the last, nobody is sent any of them again.
  if (clock_since(now, numbers_told_at) < send_interval || clock_since(now, numbered_at) > drop_time()) return;
  numbers_told_at = now;
  net_message[0] = PKT_KEEP_ALIVE;
  le::store_u16(net_message + 1, own_id);
  le::store_u16(net_message + 3, own_number);
  Send_Message_All(TOLD_NUMBERS_BYTES);
}

int Applied_Numbers(HandedNumbers* out, int room) {
  int n = 0;
  // What this machine told it applied itself, those waiting in its send buffer too: they reach
  // a joiner in the roster after its world.
  if (own_number != 0 && n < room) out[n++] = {static_cast<int16_t>(own_id), own_number, own_number, 0};
  for (const Applied& a : applied) {
    if (n >= room) break;
    if (a.origin == static_cast<int16_t>(own_id)) continue;
    HandedNumbers h{a.origin, a.floor, a.top, 0};
    for (int i = 0; i < 32; ++i)
      if (numbers_after(a.top, static_cast<uint16_t>(a.floor + 1 + i)) >= 0 && bit_of(a, static_cast<uint16_t>(a.floor + 1 + i)))
        h.above |= uint32_t{1} << i;
    out[n++] = h;
  }
  return n;
}

void Take_Applied_Numbers(const HandedNumbers* numbers, int count) {
  const int32_t now = rtl_clock();
  for (int i = 0; i < std::clamp(count, 0, HANDED_NUMBERS_MAX); ++i) {
    const HandedNumbers& h = numbers[i];
    const int span = numbers_after(h.top, h.floor);
    if (h.origin == static_cast<int16_t>(own_id) || span < 0 || span >= WINDOW) continue;
    Applied& a = *applied_for(h.origin, now);
    raise_top(a, h.top);
    for (int k = 1; k <= span; ++k) {
      // Beyond the 32 the record names, what the sender applied up to its top counts.
      const bool named = k <= 32;
      if (!named || (h.above >> (k - 1)) & 1) set_bit(a, static_cast<uint16_t>(h.floor + k));
    }
    if (numbers_after(h.floor, a.floor) > 0) a.floor = h.floor;
    raise_floor(a);
  }
}

void Forget_Kept_Messages() {
  kept.clear();
  applied.clear();
  own_number = 0;
  numbered_at = numbers_told_at = 0;
  heard.clear();
  heard_anyone = rtl_clock();
  silence_from = silence_to = 0;
  silence_seen = false;
  // Everybody counts as heard as the mission starts.
  for (int i = 0; i < std::clamp<int32_t>(human_count, 0, entries()); ++i) note_heard(i, heard_anyone);
}

int Kept_Message_Count() { return static_cast<int>(kept.size()); }
