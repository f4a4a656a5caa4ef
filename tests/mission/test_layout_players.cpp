// The players' bots a mission layout places: at their start slots, in their team lists, with
// their network and owner ids, by the kind of game.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mission/events.h"
#include "tests/mission/player_fixture.h"
#include "tools/mission_writer.h"

namespace playertest {
namespace {

// Fixture for the players' bots a layout places. Each of its 16 slots lies at cell x 20 + 10 * i,
// y 30 + i with heading 256 * i, so a bot's x or heading shows which slot it took. The layout also
// holds one unit at cell (100, 100). The own id and local team are saved here and restored in
// TearDown.
class LayoutPlayers : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Load_Mission_Layout takes no path, so the working directory is set to the folder that
    // miss.mis is written into.
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    datagen::MissionLayout l;
    for (int i = 0; i < 16; ++i) l.slots[i] = {20 + 10 * i, 30 + i, 256 * i};
    l.bots = {{1, 100, 100, 0, 0, 0, 0}};
    ASSERT_TRUE(datagen::write_mission_layout((dir_ / "miss.mis").string(), l));
    saved_own_id_ = own_id;
    saved_team_ = local_team;
  }
  void TearDown() override {
    own_id = saved_own_id_;
    local_team = saved_team_;
    team_game = 0;
    // Every roster entry is reset as a whole, because the network test writes ids, teams, chassis
    // and states into it.
    for (RosterEntry& r : roster) r = RosterEntry{};
    PlayerTest::TearDown();
  }
  // Gathers the Player objects from team lists 0 to MAX_TEAMS - 1 and sorts them by net_id, so the
  // order matches the tables of expected values whatever order the lists hold.
  static std::vector<Player*> players() {
    std::vector<Player*> out;
    for (int list = 0; list < MAX_TEAMS; ++list)
      for (ObjectListNode* n = world_lists[list]; n; n = n->next)
        if (auto* p = dynamic_cast<Player*>(n->object)) out.push_back(p);
    std::sort(out.begin(), out.end(), [](Player* a, Player* b) { return a->net_id < b->net_id; });
    return out;
  }
  uint16_t saved_own_id_ = 0;
  int32_t saved_team_ = 0;
};

TEST_F(LayoutPlayers, ASinglePlayerStartsAtSlotZero) {
  own_id = 0;
  local_team = 0;
  ASSERT_TRUE(Load_Mission_Layout());
  const std::vector<Player*> all = players();
  ASSERT_EQ(all.size(), 1u);
  Player* p = all[0];
  EXPECT_EQ(local_player, p);
  // The network id is 10100 + 100 * own id, and each mount's owner id is 100 + own id: own id 0
  // gives 10100 and 100.
  EXPECT_EQ(p->net_id, 10100);
  EXPECT_EQ(p->player_id, 0);
  EXPECT_EQ(p->team, 0);
  EXPECT_EQ(p->heading, 0);
  EXPECT_EQ(p->position.x, 20 * 1024);
  EXPECT_EQ(p->position.y, 30 * 1024);
  for (const WeaponMount& m : p->primary_mounts) EXPECT_EQ(m.owner_id, 100);
  for (const WeaponMount& m : p->secondary_mounts) EXPECT_EQ(m.owner_id, 100);
  // The layout's unit still takes id 1.
  ASSERT_NE(world_lists[1], nullptr);
  EXPECT_EQ(world_lists[1]->object->net_id, 1);
}

// Roster index 1 (id 7) is this machine's entry. It alone is not remote-owned, and it becomes
// local_player.
TEST_F(LayoutPlayers, ANetworkGamePlacesEveryParticipant) {
  play_mode = 1;
  game_mode = 1;
  team_game = 1;
  team_count = 2;
  roster_count = 3;
  own_index = 1;
  const int16_t ids[3] = {4, 7, 9};
  // The first roster entry is on team 1, so under the cooperative team rule it starts from slot 8
  // while team 0 fills slots 0 and 1.
  const uint8_t teams[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    roster[i].id = ids[i];
    roster[i].team = teams[i];
    roster[i].chassis = 1;
    roster[i].state = 7;
  }
  own_id = 7;
  local_team = 0;
  ASSERT_TRUE(Load_Mission_Layout());
  play_mode = 0;
  const std::vector<Player*> all = players();
  ASSERT_EQ(all.size(), 3u);
  // Ids 4, 7, 9 give 10500, 10800, 11000; team 1's first player takes slot 8, team 0's
  // players slots 0 and 1.
  struct Expect {
    int32_t net_id, owner, slot, team, remote;
  };
  const Expect expected[] = {{10500, 104, 8, 1, 1}, {10800, 107, 0, 0, 0}, {11000, 109, 1, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i]->net_id, expected[i].net_id);
    EXPECT_EQ(all[i]->primary_mounts[0].owner_id, expected[i].owner);
    EXPECT_EQ(all[i]->position.x, (20 + 10 * expected[i].slot) * 1024);
    EXPECT_EQ(all[i]->heading, 256 * expected[i].slot);
    EXPECT_EQ(all[i]->team, expected[i].team);
    EXPECT_EQ(all[i]->remote_owned, expected[i].remote);
  }
  EXPECT_EQ(local_player, all[1]);
}

// With play_mode 2 the layout still loads, but no player bot is made and local_player stays null.
TEST_F(LayoutPlayers, AJoiningMachinePlacesNoBot) {
  play_mode = 2;
  ASSERT_TRUE(Load_Mission_Layout());
  play_mode = 0;
  EXPECT_TRUE(players().empty());
  EXPECT_EQ(local_player, nullptr);
}

}  // namespace
}  // namespace playertest
