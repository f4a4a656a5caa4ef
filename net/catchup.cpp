#include "net/catchup.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"

namespace {

struct Kept {
  int32_t time;
  bool left;
  std::vector<uint8_t> bytes;
};

// A mission sends a few of these a second at the most; a cap keeps a flood bounded.
constexpr size_t KEPT_LIMIT = 1024;
std::deque<Kept> kept;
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
int32_t drop_time() { return net_timeout * send_interval; }
int32_t stall_time() { return STALL_INTERVALS * send_interval; }

void forget_old(int32_t now) {
  while (!kept.empty() && clock_since(now, kept.front().time) > drop_time()) kept.pop_front();
}

Heard* heard_of(int index) {
  if (index < 0 || index >= entries()) return nullptr;
  for (Heard& h : heard)
    if (h.id == roster[index].id) return &h;
  return nullptr;
}

void note_heard(int index, int32_t now) {
  if (Heard* h = heard_of(index))
    h->time = now;
  else if (index >= 0 && index < entries() && heard.size() < 4 * MAX_PLAYERS)
    heard.push_back({roster[index].id, now});
}

// Sends roster entry `index`, directly and in order, what left here at `from` or later.
void send_since(int index, int32_t from, int32_t now) {
  forget_old(now);
  if (index < 0 || index >= entries() || index == own_index) return;
  // Taken before anything is sent: the first send flushes what waits, and that goes out anyway.
  std::vector<std::vector<uint8_t>> batch;
  for (const Kept& k : kept)
    if (k.left && clock_since(k.time, from) >= 0) batch.push_back(k.bytes);
  if (!batch.empty()) net_send_batch_to(batch, roster[index].send_address);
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

void Keep_Sent(const uint8_t* message, int length) {
  if (!mission_running || length < 1 || !Kept_For_Catch_Up(message[0])) return;
  const int32_t now = rtl_clock();
  forget_old(now);
  if (kept.size() >= KEPT_LIMIT) kept.pop_front();
  kept.push_back({now, serial_link != 0, std::vector<uint8_t>(message, message + length)});
}

void Kept_Messages_Left() {
  for (auto it = kept.rbegin(); it != kept.rend() && !it->left; ++it) it->left = true;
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
  if (h && clock_since(now, h->time) > stall_time()) send_since(index, h->time, now);
  note_heard(index, now);
}

void Added_After_Silence(int index, int32_t now) {
  if (!mission_running) return;
  note_heard(index, now);
  if (!silence_seen || clock_since(now, silence_to) > drop_time()) return;
  send_since(index, silence_from, now);
}

void Forget_Kept_Messages() {
  kept.clear();
  heard.clear();
  heard_anyone = rtl_clock();
  silence_from = silence_to = 0;
  silence_seen = false;
  // Everybody counts as heard as the mission starts.
  for (int i = 0; i < std::clamp<int32_t>(human_count, 0, entries()); ++i) note_heard(i, heard_anyone);
}

int Kept_Message_Count() { return static_cast<int>(kept.size()); }
