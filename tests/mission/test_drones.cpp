// The network game's kill tables and the sharing of the world among the machines: kills and
// streaks, the humans' ranks, which machine runs which object, and what a leaver takes along.
#include <cstring>
#include <string>

#include "mission/dispatch.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "tests/mission/player_fixture.h"
#include "tools/profile_writer.h"

namespace playertest {
namespace {

class Drones : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    net_reset();
    session_reset();
    profiles_reset();
    play_mode = 1;
    team_count = 2;
  }
  void TearDown() override {
    profiles_reset();
    session_reset();
    PlayerTest::TearDown();
  }

  static void human(int i, const char* name, uint8_t state, int16_t id, uint8_t team = 0) {
    RosterEntry& e = roster[i];
    e = RosterEntry{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.state = state;
    e.id = id;
    e.team = team;
  }

  // A unit of the mission (not a player's bot) with an object id, in a team list.
  static Bot* unit(int32_t id, uint8_t team = 1) {
    auto* b = new Bot();
    b->net_id = id;
    b->team = team;
    Team_List_Add(b, &world_lists[team]);
    return b;
  }
};

TEST_F(Drones, KillsScoresAndStreaksOverASequence) {
  roster_count = 3;
  human_count = 3;
  human(0, "ADA", PLAYER_IN_MISSION, 1, 0);
  human(1, "BO", PLAYER_IN_MISSION, 2, 1);
  human(2, "CY", PLAYER_IN_MISSION, 3, 0);
  struct Step {
    int victim, killer;
    const char* line;
  };
  const Step steps[] = {
      {1, 0, "BO killed by ADA"}, {1, 0, "BO killed by ADA"}, {0, 1, "ADA killed by BO"},
      {2, 0, "CY killed by ADA"},  // a team mate
      {2, 2, "CY killed by CY"},   // a suicide
  };
  for (const Step& s : steps) {
    Record_Kill(s.victim, s.killer);
    EXPECT_STREQ(message_text, s.line);
  }
  Record_Kill(3, 0);  // beyond the roster
  Record_Kill(0, -1);
  // Worked by hand: ADA 2 kills of BO, +2, then ended by BO (kill run 2 into the best list),
  // then a team mate (-1, no run); BO's two deaths end with his kill (death run 2).
  EXPECT_EQ(kill_matrix[1 * 16 + 0], 2);
  EXPECT_EQ(kill_matrix[0 * 16 + 1], 1);
  EXPECT_EQ(kill_matrix[2 * 16 + 0], 1);
  EXPECT_EQ(kill_matrix[2 * 16 + 2], 1);
  int used = 0;
  for (uint8_t k : kill_matrix) used += k;
  EXPECT_EQ(used, 5);
  EXPECT_EQ(scores[0], 1);
  EXPECT_EQ(scores[1], 1);
  EXPECT_EQ(scores[2], -1);
  EXPECT_EQ(deaths[0], 1);
  EXPECT_EQ(deaths[1], 2);
  EXPECT_EQ(deaths[2], 2);
  EXPECT_EQ(kill_streaks[0], 0);
  EXPECT_EQ(kill_streaks[1], 1);
  EXPECT_EQ(kill_streaks[2], 0);
  EXPECT_EQ(death_streaks[0], 0);  // ended by his kill of CY
  EXPECT_EQ(death_streaks[1], 0);
  EXPECT_EQ(death_streaks[2], 1);  // the suicide ended one run and began the next
  EXPECT_STREQ(best_kill_streaks[2].name, "ADA");
  EXPECT_EQ(best_kill_streaks[2].length, 2);
  EXPECT_EQ(best_kill_streaks[1].length, 0);
  const char* death_names[3] = {"CY", "ADA", "BO"};
  const int death_lengths[3] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(best_death_streaks[i].name, death_names[i]) << i;
    EXPECT_EQ(best_death_streaks[i].length, death_lengths[i]) << i;
  }
}

TEST_F(Drones, AStreakEntersAboveShorterAndBelowEqualRuns) {
  roster_count = 1;
  human(0, "NEW", PLAYER_IN_MISSION, 1);
  struct Case {
    int length;
    int lengths[3];
    int new_at;  // -1: not entered
  };
  const Case cases[] = {
      {4, {3, 4, 5}, 1}, {5, {3, 5, 5}, 1}, {6, {3, 5, 6}, 2}, {1, {1, 3, 5}, -1}, {2, {2, 3, 5}, 0},
  };
  for (const Case& c : cases) {
    StreakEntry list[3];
    const int before[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      std::snprintf(list[i].name, sizeof list[i].name, "OLD%d", i);
      list[i].length = static_cast<int16_t>(before[i]);
    }
    Add_Streak(0, c.length, list);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(list[i].length, c.lengths[i]) << c.length << " at " << i;
      if (i == c.new_at) {
        EXPECT_STREQ(list[i].name, "NEW") << c.length;
      }
    }
  }
}

TEST_F(Drones, ComputerPlayersGoToTheRankedHumansInTurn) {
  // Humans at 0 (not in the mission), 1 and 2 (in it); two computer players.
  roster_count = 5;
  human_count = 3;
  human(0, "OUT", PLAYER_EXITED, 1);
  human(1, "ONE", PLAYER_IN_MISSION, 2);
  human(2, "TWO", PLAYER_LOADING, 3);
  human(3, "CPU1", PLAYER_COMPUTER, 4);
  human(4, "CPU2", PLAYER_COMPUTER, 5);
  own_index = 2;
  Assign_Drones(0, own_index);
  EXPECT_EQ(roster[0].host, 16);
  EXPECT_EQ(roster[1].host, 0);
  EXPECT_EQ(roster[2].host, 1);
  EXPECT_EQ(roster[3].host, 1);
  EXPECT_EQ(roster[4].host, 2);
  EXPECT_EQ(in_game_humans, 2);
  EXPECT_EQ(own_rank, 1);
}

TEST_F(Drones, EvenIdsRunOnRankZeroOddOnRankOneUntilOneLeaves) {
  roster_count = 2;
  human_count = 2;
  human(0, "ZERO", PLAYER_IN_MISSION, 1);
  human(1, "ONE", PLAYER_IN_MISSION, 2);
  own_index = 1;
  Bot* even = unit(40);
  Bot* odd = unit(41);
  auto* building = new SyncedObject();
  building->net_id = 42;
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  Assign_Drones(0, own_index);
  EXPECT_EQ(even->remote_owned, 1);
  EXPECT_EQ(odd->remote_owned, 0);
  EXPECT_EQ(building->remote_owned, 1);
  // Rank 0 leaves: this machine takes everything.
  Remove_Player(0);
  EXPECT_EQ(own_index, 0);
  EXPECT_EQ(own_rank, 0);
  EXPECT_EQ(even->remote_owned, 0);
  EXPECT_EQ(odd->remote_owned, 0);
  EXPECT_EQ(building->remote_owned, 0);
}

TEST_F(Drones, NoHumanInTheMissionKeepsTheRanks) {
  roster_count = 2;
  human_count = 2;
  human(0, "ZERO", PLAYER_VOTED, 1);
  human(1, "ONE", PLAYER_VOTED, 2);
  roster[1].host = 1;
  own_index = 1;
  in_game_humans = 2;
  Bot* odd = unit(41);
  Assign_Drones(0, own_index);
  EXPECT_EQ(roster[1].host, 1);
  EXPECT_EQ(in_game_humans, 2);
  EXPECT_EQ(odd->remote_owned, 0);
}

// A cooperative objective that wants two walkers destroyed, each worth one through its death
// row, and the two walkers as the layout spawns them (ids 5 apart), with copies by the number of
// players of which only a spawn's first carries the row. One walker destroyed, every copy of
// it, counts one on every machine: on the owner of each copy, and on a machine that holds a copy
// as a drone and hears its owner's state with the body destroyed and then its removal. Only the
// second walker's first copy destroyed as well completes the objective, though with four
// humans a copy of it still stands.
TEST_F(Drones, OneWalkerOfTwoCountsOnceOnEveryMachineWhateverTheHumans) {
  constexpr int32_t ROW = 3, FIRST = 1, SECOND = 6;
  struct Case {
    int humans, own;
    int first_copies, second_copies;  // id 1 and id 6 (mod 3: 1 and 0) by the copies' rule
  };
  const Case cases[] = {{1, 0, 1, 1}, {2, 0, 2, 1}, {2, 1, 2, 1}, {4, 0, 3, 2}, {4, 3, 3, 2}};
  const auto copies_of = [](int32_t id) {
    int n = 0;
    for (ObjectListNode* l = world_lists[1]; l; l = l->next)
      if (l->object && l->object->net_id >= id && l->object->net_id < id + 5) ++n;
    return n;
  };
  const auto frames = [](int n) {
    for (int i = 0; i < n; ++i) {
      Update_World_Objects();
      Remove_Dead_Objects();
    }
  };
  // The copy destroyed as its machine learns of it.
  const auto destroy = [](int32_t id) {
    Bot* u = static_cast<Bot*>(Find_Object_By_Id(id));
    ASSERT_NE(u, nullptr) << id;
    if (!u->remote_owned) {
      u->body.damage = u->body.damage_limit + 1;
      return;
    }
    BotNetState s = u->net_state;
    s.id = id;
    s.part_damage[0] = 0xFFFF;
    uint8_t state[BOT_STATE_MESSAGE_BYTES];
    Encode_Bot_State(s, state);
    Apply_Bot_State(state, sizeof state);
  };
  const auto removed = [](int32_t id) {
    const uint8_t notice[6] = {PKT_OBJECT_REMOVED, static_cast<uint8_t>(id), 0, 0, 0, 1};
    Apply_Object_Removed(notice, sizeof notice);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.humans << " humans, this machine " << c.own);
    Free_World_Lists();
    Init_World_Lists();
    roster_count = human_count = c.humans;
    for (int i = 0; i < c.humans; ++i) human(i, "PILOT", PLAYER_IN_MISSION, static_cast<int16_t>(i + 1));
    own_index = c.own;
    game_mode = 1;
    team_game = 0;
    difficulty = 1;
    frame_clock = 0;
    Assign_Drones(0, own_index);
    for (EventRow& r : event_rows) r = EventRow{};
    event_rows[ROW].type = EVENT_OBJECTIVE;
    event_rows[ROW].a = 1;
    event_rows[ROW].c = 1;
    event_rows[ROW].limit = 99;
    objective_count = 1;
    objectives[1].current = 0;
    objectives[1].target = 2;
    objectives[1].must_hold = 0;
    mission_outcome = 0;
    Spawn_Bot(0, 200 * 1024, 200 * 1024, 0, 0, ROW, 0, 0, FIRST);
    Spawn_Bot(0, 240 * 1024, 200 * 1024, 0, 0, ROW, 0, 0, SECOND);
    ASSERT_EQ(copies_of(FIRST), c.first_copies);
    ASSERT_EQ(copies_of(SECOND), c.second_copies);

    for (int32_t id = FIRST; id < FIRST + c.first_copies; ++id) destroy(id);
    frames(20);
    for (int32_t id = FIRST; id < FIRST + c.first_copies; ++id)
      if (Bot* u = static_cast<Bot*>(Find_Object_By_Id(id)); u && u->remote_owned) removed(id);
    frames(600);
    EXPECT_EQ(copies_of(FIRST), 0);
    EXPECT_EQ(copies_of(SECOND), c.second_copies);
    EXPECT_EQ(objectives[1].current, 1);
    EXPECT_EQ(Check_Mission_Outcome(), 0);

    destroy(SECOND);
    frames(20);
    if (Find_Object_By_Id(SECOND)) removed(SECOND);
    frames(600);
    EXPECT_EQ(objectives[1].current, 2);
    EXPECT_EQ(Check_Mission_Outcome(), 1);
    EXPECT_EQ(copies_of(SECOND), c.second_copies - 1);
  }
}

// Two humans (this machine is 0), three computer players with profiles and bots; one leaves.
class Leavers : public Drones {
 protected:
  void SetUp() override {
    Drones::SetUp();
    ASSERT_TRUE(datagen::write_starter_profiles(dir_.string()));
    game_mode = 2;
    team_count = 1;
    own_index = -1;  // not yet in the roster, so the additions do not move it
    RosterEntry h;
    h.state = PLAYER_IN_MISSION;
    human_count = 0;
    std::snprintf(h.name, sizeof h.name, "%s", "HOST");
    h.id = 1;
    Add_Player(h);
    std::snprintf(h.name, sizeof h.name, "%s", "GUEST");
    h.id = 2;
    Add_Player(h);
    for (int k = 0; k < 3; ++k) {
      RosterEntry c;
      c.state = PLAYER_COMPUTER;
      c.id = static_cast<int16_t>(10 + k);
      c.host = static_cast<uint8_t>(k);  // its profile slot
      Add_Player(c);
    }
    ASSERT_EQ(roster_count, 5);
    own_index = 0;
    Assign_Drones(0, own_index);
    for (int r = 0; r < 5; ++r) {
      Player* p = Spawn_Player_Bot(roster[r].id, static_cast<uint8_t>(r), r == own_index ? 0 : 1,
                                   roster[r].id * 100 + 10100, 0, r);
      bots_[r] = p;
      names_[r] = roster[r].name;
      ids_[r] = roster[r].id;
      if (r >= 2) {
        profile_numbers_[r] = ai_profiles[r - 2]->number;
        respawn_ids_[r] = ai_respawn_ids[r - 2];
      }
    }
  }

  // Every bot but the leaver's is alive and still names its own entry with its name, profile
  // and respawn id.
  void expect_only_gone(int leaver) {
    EXPECT_EQ(roster_count, 4);
    for (int r = 0; r < 5; ++r) {
      Player* p = bots_[r];
      SCOPED_TRACE(names_[r]);
      if (r == leaver) {
        EXPECT_NE(p->dying_time, 0);
        EXPECT_GT(p->body.damage, p->body.damage_limit);
        continue;
      }
      EXPECT_EQ(p->dying_time, 0);
      ASSERT_LT(p->roster_index, roster_count);
      const int now = p->roster_index;
      EXPECT_EQ(now, r < leaver ? r : r - 1);
      EXPECT_EQ(roster[now].id, ids_[r]);
      EXPECT_EQ(names_[r], roster[now].name);
      if (r >= 2) {
        const int k = now - human_count;
        ASSERT_GE(k, 0);
        ASSERT_NE(ai_profiles[k], nullptr);
        EXPECT_EQ(ai_profiles[k]->number, profile_numbers_[r]);
        EXPECT_EQ(ai_respawn_ids[k], respawn_ids_[r]);
        EXPECT_EQ(p->net_id, respawn_ids_[r]);
        // Computer players run on their host: this machine holds rank 0.
        EXPECT_EQ(p->remote_owned, roster[now].host == own_index ? 0 : 1);
      }
    }
  }

  Player* bots_[5] = {};
  std::string names_[5];
  int16_t ids_[5] = {};
  int profile_numbers_[5] = {};
  int32_t respawn_ids_[5] = {};
};

TEST_F(Leavers, TheSecondComputerPlayerLeavesAlone) {
  Remove_Player(3);
  expect_only_gone(3);
}

TEST_F(Leavers, TheSecondHumanLeavesAlone) {
  Remove_Player(1);
  expect_only_gone(1);
  EXPECT_EQ(human_count, 1);
}

TEST_F(Leavers, AnExitedHumanKeepsItsEntryAndLosesItsBot) {
  roster[1].state = PLAYER_EXITED;
  Assign_Drones(0, 1 - MAX_PLAYERS);
  EXPECT_NE(bots_[1]->dying_time, 0);
  EXPECT_EQ(bots_[1]->roster_index, 1);
  for (int r : {0, 2, 3, 4}) EXPECT_EQ(bots_[r]->dying_time, 0) << r;
  EXPECT_EQ(roster_count, 5);
}

}  // namespace
}  // namespace playertest
