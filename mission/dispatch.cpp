// The mission-time network dispatcher and the sharing of the world among the machines.
#include "mission/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/bot.h"
#include "objects/factory.h"
#include "objects/world.h"

namespace {

constexpr int32_t EXPLOSION_EFFECT = 1;
constexpr int32_t LEAVER_EXPLOSION_SIZE = 1024;

int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }

int team_lists() { return std::clamp<int32_t>(team_count, 0, MAX_TEAMS); }

bool is_drone(int32_t id) { return Owner_Rank(id) != own_rank; }

void destroy_leaver(Player* p) {
  if (p->dying_time != 0) return;
  p->dying_time = 1;
  p->body.damage = p->body.damage_limit + 1;
  Spawn_Effect(EXPLOSION_EFFECT, p->position.x, p->position.y, p->position.z, LEAVER_EXPLOSION_SIZE, 0);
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

void Process_Messages() { net_end_frame(); }

void dispatch_reset() {}
