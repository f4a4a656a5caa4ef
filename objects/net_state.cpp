// Received unit and building state messages (0 and 2), applied to the objects they name.
#include <algorithm>

#include "mission/state.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/world.h"
#include "platform/bytes.h"

namespace {

// How long network notices stay on the message line, in nominal frames.
constexpr int32_t NET_MESSAGE_FRAMES = 50;

}  // namespace

void Apply_Bot_State(const uint8_t* message, int length) {
  BotNetState record;
  if (!Decode_Bot_State(message, length, &record)) return;
  // A team_count outside 0..MAX_TEAMS is clamped, so the loop never walks past the lists.
  const int teams = std::clamp<int32_t>(team_count, 0, MAX_TEAMS);
  for (int t = 0; t < teams; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      auto* unit = static_cast<Bot*>(n->object);
      // The first unit with the record's id takes the state and a last_heard stamp; an unknown id
      // is dropped without notice.
      if (unit->net_id != record.id) continue;
      unit->last_heard = frame_clock;
      unit->Apply_Net_State(record);
      return;
    }
}

namespace {

// A removed object's dying time: its own death sequence runs from here.
constexpr int32_t REMOVED_DYING_TIME = 1024;

}  // namespace

void Apply_Object_Removed(const uint8_t* message, int length) {
  // Byte 5 is the team and bytes 1..4 hold the id in little-endian order, so shorter messages are
  // ignored.
  if (length < 6) return;
  const int32_t id = le::get_i32(message + 1);
  const uint8_t team = message[5];
  // Teams above SIDELESS_TEAM are ignored; sideless objects are looked up in list 0.
  if (team > SIDELESS_TEAM) return;
  for (ObjectListNode* n = world_lists[team == SIDELESS_TEAM ? 0 : team]; n; n = n->next) {
    auto* unit = static_cast<Bot*>(n->object);
    // Only remote-owned units that are not already dying are matched, so a repeated message leaves
    // a running death sequence alone.
    if (unit->net_id != id || !unit->remote_owned || unit->dying_time != 0) continue;
    unit->dying_time = REMOVED_DYING_TIME;
    return;
  }
}

void Apply_Drone_Removed(const uint8_t* message, int length) {
  if (length < 6) return;
  const int32_t id = le::get_i32(message + 1);
  // A nonzero byte 5 means the enemy buildings; the walk starts after the head node.
  ObjectListNode* head = world_lists[message[5] != 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS];
  if (!head) return;
  for (ObjectListNode* n = head->next; n; n = n->next) {
    // Objects that are not SyncedObject are skipped.
    auto* building = dynamic_cast<SyncedObject*>(n->object);
    if (!building || building->net_id != id || !building->remote_owned || building->dying_time != 0) continue;
    building->dying_time = REMOVED_DYING_TIME;
    return;
  }
}

void Apply_Drone_State(const uint8_t* message, int length) {
  uint8_t list[DRONE_STATE_RECORD_BYTES];
  int words = 0;
  if (!Decode_Drone_State(message, length, list, &words)) return;
  // The decoded record opens with the building's id in little-endian order.
  const int32_t id = le::get_i32(list);
  for (int l : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS}) {
    if (!world_lists[l]) continue;
    for (ObjectListNode* n = world_lists[l]->next; n; n = n->next) {
      auto* building = dynamic_cast<SyncedObject*>(n->object);
      if (!building || building->net_id != id) continue;
      building->last_heard = frame_clock;
      // A building this machine owns still takes the part states, after a notice that stays up for
      // 50 frames.
      if (!building->remote_owned) Show_Message("ERROR: received packet for a non drone\n", NET_MESSAGE_FRAMES, 0);
      building->Apply_Part_States(list, words);
      return;
    }
  }
}
