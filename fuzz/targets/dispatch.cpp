// seeds:
// A datagram received during a network mission of three humans and two computer players, on a
// world of units, a building, a pickup and the players' bots, handed to the mission's pump as
// the card delivers it. The first byte picks the own roster index (modulo 3) and the node the
// datagram came from (bits 4-5: one of the humans' nodes, or a stranger's); the mission runs,
// so what is told again after a cut and the asks for it are read too. Afterwards the
// roster holds together: at most 16 entries, no more humans than entries, names ended, teams in
// the lists, every player's bot naming an entry or none.
#include <cstdlib>
#include <cstring>

#include "fuzz/harness.h"
#include "fuzz/net_link_setup.h"
#include "mission/dispatch.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/state.h"
#include "net/catchup.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "render/poly.h"

namespace {

constexpr int NODE = 8;  // roster entry i's node starts with NODE + i

// The bots fit their parts to their models: every slot holds one box.
void every_model_a_box() {
  static Polyhedron box(8, 0);
  static bool done = false;
  if (done) return;
  for (int i = 0; i < 8; ++i) box.vertices[i] = {(i & 1) ? 512 : -512, (i & 2) ? 512 : -512, (i & 4) ? 512 : -512};
  for (Polyhedron*& model : poly_list) model = &box;
  done = true;
}

void make_world(int own) {
  Init_World_Lists();
  team_count = 2;
  for (int32_t id : {41, 42}) {
    auto* unit = new GroundBot;
    unit->net_id = id;
    unit->remote_owned = id == 41;
    unit->team = 1;
    Team_List_Add(unit, &world_lists[1]);
  }
  auto* building = new SyncedObject;
  building->net_id = 43;
  building->remote_owned = 1;
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  auto* pickup = new WeaponPickup(3);
  List_Push(pickup, world_lists[LIST_EFFECTS]);
  for (int r = 0; r < 5; ++r) Spawn_Player_Bot(roster[r].id, static_cast<uint8_t>(r), r == own ? 0 : 1, 20000 + 100 * r, 0, r);
}

}  // namespace

FUZZ_BYTES(data, size) {
  if (!fuzz_ipx_link() || size < 1) return;
  every_model_a_box();
  play_mode = 1;
  game_mode = (data[0] & 0x40) ? 1 : 2;
  roster_reset();
  session_reset();
  dispatch_reset();
  Clear_Kill_Tables();
  for (int i = 0; i < MAX_PLAYERS; ++i) roster[i] = RosterEntry{};
  for (int i = 0; i < 5; ++i) {
    roster[i].id = static_cast<int16_t>(i + 1);
    roster[i].state = i < 3 ? PLAYER_IN_MISSION : PLAYER_COMPUTER;
    roster[i].send_address[0] = static_cast<uint8_t>(i < 3 ? NODE + i : 0);
    roster[i].name[0] = static_cast<char>('A' + i);
    roster[i].team = static_cast<uint8_t>(i % 2);
    roster[i].chassis = 1;
  }
  roster_count = 5;
  human_count = 3;
  own_index = data[0] % 3;
  own_id = static_cast<uint16_t>(own_index + 1);
  current_world = 4;
  current_mission = 1;
  mission_done = net_abort = 0;
  Assign_Drones(0, own_index);
  make_world(own_index);
  // In the mission: what is told again and asked for after a cut is read too.
  mission_running = 1;
  Forget_Kept_Messages();

  uint8_t fragment[IpxPacket::FRAGMENT_BYTES] = {};
  const size_t n = std::min<size_t>(size - 1, IpxPacket::FRAGMENT_BYTES - 34);
  const int length = static_cast<int>(34 + n);
  fragment[2] = static_cast<uint8_t>(length >> 8);
  fragment[3] = static_cast<uint8_t>(length);
  fragment[22] = static_cast<uint8_t>(NODE + ((data[0] >> 4) & 3));
  std::memcpy(fragment + 34, data + 1, n);
  fuzz_complete_listen(fragment, sizeof fragment);
  fuzz_run([] { Process_Messages(); });

  if (human_count < 0 || human_count > roster_count || roster_count > MAX_PLAYERS) std::abort();
  for (int i = 0; i < roster_count; ++i)
    if (std::memchr(roster[i].name, 0, sizeof roster[i].name) == nullptr || roster[i].team > 15) std::abort();
  for (int t = 0; t < MAX_TEAMS; ++t)
    for (ObjectListNode* l = world_lists[t]; l; l = l->next)
      if (auto* p = dynamic_cast<Player*>(l->object))
        if (p->roster_index != NO_ROSTER_INDEX && p->roster_index > MAX_PLAYERS) std::abort();
  Update_World_Objects();
  Remove_Dead_Objects();
  Free_World_Lists();
  local_player = nullptr;
  mission_running = 0;
}
