// Putting things back for the players: a fresh bot at a start slot, and a weapon given up as a
// pickup (or, in the free-for-all game, a spent one regenerated at a pickup point).
#include <algorithm>

#include "machine/machine.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/item_ids.h"
#include "net/net.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"

namespace {

// Roster state of a network computer player.
constexpr int32_t NETWORK_COMPUTER_STATE = 9;
constexpr int32_t ANARCHY = 2;
constexpr int32_t LT_LASER = 1, PACK_18 = 51;
constexpr int32_t DROP_MIN = 1024, DROP_MAX = 522240;

}  // namespace

int32_t Spawned_Bot_Id(int32_t n) {
  // n plus 1, wrapping as unsigned; a multiple of 100 gets 5000 added: n 41 gives 42, n 99 gives
  // 5100.
  const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(n) + 1);
  return id % 100 == 0 ? static_cast<int32_t>(static_cast<uint32_t>(id) + 5000) : id;
}

Player* Spawn_Player_Bot(int32_t id, uint8_t r, int32_t remote, int32_t n, int32_t announce, int32_t slot) {
  int32_t s = rtl_rand() % MAX_START_SLOTS;
  if (announce) {
    const int16_t id16 = static_cast<int16_t>(id);
    // Peers get the 16-bit id, n and the chosen slot, so the bot starts at the same slot
    // everywhere.
    Send_Message_All(Build_Message(PKT_SPAWN_PLAYER_BOT, 3, &id16, 2, &n, 4, &s, 4));
  } else {
    // A slot from a message may be anything.
    s = ((slot % MAX_START_SLOTS) + MAX_START_SLOTS) % MAX_START_SLOTS;
  }
  respawning = 1;
  auto* p = new Player(r);
  respawning = 0;
  p->position = {start_slot_x[s] * 1024, start_slot_y[s] * 1024, 1024};
  p->heading = start_slot_heading[s];
  p->net_id = Spawned_Bot_Id(n);

  const bool in_roster = r < MAX_PLAYERS;
  if (in_roster && roster[r].state == NETWORK_COMPUTER_STATE) {
    int humans = 0;
    for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i)
      if (roster[i].state != NETWORK_COMPUTER_STATE) ++humans;
    // The computer index is the roster index minus the human entries, matching ai_profiles; its
    // respawn id is kept only for 0..15.
    const int k = r - humans;
    if (k >= 0 && k < 16) ai_respawn_ids[k] = p->net_id;
  }
  // A team beyond the teams in play joins the first.
  uint8_t t = in_roster ? roster[r].team : 0;
  if (t >= team_count) t = 0;
  p->team = t;
  Team_List_Add(p, &world_lists[t]);

  p->roster_index = in_roster ? r : NO_ROSTER_INDEX;
  p->player_id = static_cast<int16_t>(id);
  for (int m = 0; m < p->primary_count; ++m) p->primary_mounts[m].owner_id = id + 100;
  for (int m = 0; m < p->secondary_count; ++m) p->secondary_mounts[m].owner_id = id + 100;
  p->remote_owned = remote;
  // Only the local, non-remote roster entry becomes the local player with a fresh palette and
  // view.
  if (remote == 0 && in_roster && r == own_index) {
    set_palette(palette);
    fade_time = 0;
    local_player = p;
    view_mode = 0;
  }
  p->Update();
  p->Place_Parts();
  Spawn_Effect(EffectKind::TeleportIn, p->position.x, p->position.y, p->position.z, 20, 0);
  return p;
}

void Drop_Weapon_Pickup(int32_t w, FixVector pos, int16_t a) {
  if (!Is_Gun_Item(w) && !Is_Launcher_Item(w)) return;
  const bool anarchy = game_mode == ANARCHY && play_mode != 0;
  if (anarchy && w == LT_LASER) return;
  // In anarchy with regeneration on, a PACK_18 of at most three quarters of the roster count is
  // not dropped: with 8 players, 6 or less.
  if (w == PACK_18 && a <= (3 * roster_count) / 4 && no_regeneration == 0 && anarchy) return;
  int32_t x, y, z, amount = a;
  // A spent weapon in anarchy regenerates with amount -1, near a random pickup point or, lacking
  // one, anywhere at 10..499 times 1024; a spent PACK_18 does not.
  if (a <= 0 && anarchy) {
    if (w == PACK_18) return;
    amount = -1;
    if (pickup_point_count > 0) {
      // min keeps the index inside the pickup point arrays.
      const int i = rtl_rand() % std::min(pickup_point_count, MAX_PICKUP_POINTS);
      x = pickup_point_x[i] + (rtl_rand() % 2048) - 1024;
      y = pickup_point_y[i] + (rtl_rand() % 2048) - 1024;
    } else {
      x = ((rtl_rand() % 490) + 10) * 1024;
      y = ((rtl_rand() % 490) + 10) * 1024;
    }
    z = 0;
  } else {
    // Otherwise it lands near pos, scattered by up to 2048 on x and y, at its height.
    x = pos.x + (rtl_rand() % 4096) - 2048;
    y = pos.y + (rtl_rand() % 4096) - 2048;
    z = pos.z;
  }
  // Both regenerated and dropped positions are clamped, e.g. x -500 becomes 1024.
  x = std::clamp(x, DROP_MIN, DROP_MAX);
  y = std::clamp(y, DROP_MIN, DROP_MAX);
  Net_Spawn_Pickup(w, x, y, z, amount);
}
