// seeds:
#include <cstring>

#include "fuzz/harness.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/world.h"

namespace {

// A drone and a unit simulated here, and a drone building, whose ids the messages can name;
// made afresh for every input, since a message may damage or move them for good.
struct Building : SyncedObject {
  void Apply_Part_States(const uint8_t* record, int) override {
    uint8_t copy[DRONE_STATE_RECORD_BYTES];
    std::memcpy(copy, record, sizeof copy);
    part_states[0] = copy[DRONE_STATE_RECORD_BYTES - 1];
  }
};

void make_world() {
  Init_World_Lists();
  team_count = 2;
  for (int32_t id : {1, -1}) {
    auto* unit = new GroundBot;
    unit->net_id = id;
    unit->remote_owned = id > 0;
    unit->team = 1;
    Team_List_Add(unit, &world_lists[1]);
  }
  auto* building = new Building;
  building->net_id = 2;
  building->remote_owned = 1;
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
}

}  // namespace

// The input is a received message: its first byte picks the handler, as the type byte does.
// The world then takes two steps, so that what the message set is used.
FUZZ_BYTES(data, size) {
  if (size == 0) return;
  make_world();
  const int length = size > 4096 ? 4096 : static_cast<int>(size);
  if (data[0] == PKT_DRONE_STATE) Apply_Drone_State(data, length);
  else Apply_Bot_State(data, length);
  Update_World_Objects();
  Update_World_Objects();
  Remove_Dead_Objects();
  Free_World_Lists();
}
