// The between-missions pump on a machine with peers on the wire: what it takes from them, what
// it refuses, the status lines it draws from the roster and its keep-alive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/lobby.h"
#include "frontend/campaign.h"
#include "platform/keyboard.h"
#include "mission/events.h"
#include "net/roster.h"
#include "tests/net/net_fixture.h"

namespace {

class Lobby : public NetMachine {
 protected:
  void SetUp() override {
    NetMachine::SetUp();
    open_link(3);
    for (int i = 0; i < 3; ++i) {
      std::snprintf(roster[i].name, sizeof roster[i].name, "P%d", i);
      roster[i].state = PLAYER_SETUP;
      roster_last_heard[i] = rtl_clock();
    }
    // A computer player hosted by index 1.
    roster[3].state = PLAYER_COMPUTER;
    roster[3].host = 1;
    roster[3].id = 200;
    std::snprintf(roster[3].name, sizeof roster[3].name, "%s", "CPU");
    roster_count = 4;
  }
  // Messages from the peer on `slot`, claiming `sender_id`, then one pump.
  void from(int slot, uint16_t sender_id, const std::vector<std::vector<uint8_t>>& messages) {
    WirePeer peer(base, slot);
    peer.send_ipx(0, TEST_SOCKET, 1, WirePeer::datagram(messages, sender_id));
    arrive();
    Lobby_Pump();
  }
  static std::vector<uint8_t> team(uint16_t id, uint8_t value) {
    return {PKT_TEAM, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), value};
  }
};

TEST_F(Lobby, TeamChangesOnlyForTheSenderOrItsComputerPlayers) {
  const uint16_t one = OWN_ID + 1, two = OWN_ID + 2;
  struct Case {
    const char* what;
    uint16_t claimed;
    std::vector<uint8_t> message;
    int row;
    int team;  // the row's team afterwards
  };
  const Case cases[] = {
      {"its own team", one, team(one, 5), 1, 5},
      {"another human's", one, team(two, 5), 2, 0},
      {"past the team lists", one, team(one, 16), 1, 0},
      {"another's id from its address", two, team(two, 5), 2, 0},
      {"a computer player it hosts", one, team(200, 3), 3, 3},
      {"a computer player from another human", two, team(200, 3), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) roster[i].team = 0;
    from(1, c.claimed, {c.message});
    EXPECT_EQ(roster[c.row].team, c.team);
  }
}

TEST_F(Lobby, ACommentKeepsSixtyCharactersAndEnds) {
  std::vector<uint8_t> m = {PKT_LOBBY_COMMENT, (OWN_ID + 1) & 0xFF, (OWN_ID + 1) >> 8};
  m.resize(3 + 60, 'A');
  from(1, OWN_ID + 1, {m});
  EXPECT_EQ(std::string(player_comments[1]), std::string(60, 'A'));
}

// A chat line that says nothing (empty, or the typing cursor alone) travels as no comment with
// the keep-alive, is not sent as a chat line, and empties a peer's comment without timing it to
// show; a line being typed travels with its cursor and is shown.
TEST_F(Lobby, ACommentOfOnlyTheCursorOrNothingIsNeitherSentNorShown) {
  const auto comment_sent = [&]() -> std::string {
    for (const auto& m : Queued_Messages())
      if (m[0] == PKT_LOBBY_COMMENT || m[0] == PKT_COMMENT) {
        EXPECT_EQ(m.size(), 63u);
        const char* text = reinterpret_cast<const char*>(m.data()) + 3;
        return std::string(text, strnlen(text, 60));
      }
    return "(none)";
  };
  const auto keep_alive = [&](const char* own_comment) {
    std::snprintf(player_comments[0], COMMENT_BYTES, "%s", own_comment);
    for (int i = 1; i < 3; ++i) roster_last_heard[i] = rtl_clock() + 100000;  // nobody times out
    roster_last_heard[0] = rtl_clock() - 101;
    Clear_Queued_Messages();
    Lobby_Pump();
    return comment_sent();
  };
  EXPECT_EQ(keep_alive("_"), "");
  EXPECT_EQ(keep_alive(""), "");
  EXPECT_EQ(keep_alive("hi_"), "hi_");
  // A completed chat line goes as message 6 only when it says something.
  const auto chat = [&](const char* line) {
    std::snprintf(typed_line, sizeof typed_line, "%s", line);
    line_done = 1;
    Clear_Queued_Messages();
    Chat_Tick();
    return comment_sent();
  };
  EXPECT_EQ(chat(""), "(none)");
  EXPECT_EQ(chat("_"), "(none)");
  EXPECT_EQ(chat("hello"), "hello");

  const uint16_t one = OWN_ID + 1;
  struct Case {
    const char* text;
    const char* comment;
    bool timed;
  } cases[] = {{"_", "", false}, {"", "", false}, {"hey_", "hey_", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::snprintf(player_comments[1], COMMENT_BYTES, "%s", "old");
    comment_time[1] = 5;
    std::vector<uint8_t> m = {PKT_LOBBY_COMMENT, uint8_t(one), uint8_t(one >> 8)};
    m.resize(3 + 60, 0);
    std::memcpy(m.data() + 3, c.text, std::strlen(c.text));
    from(1, one, {m});
    EXPECT_STREQ(player_comments[1], c.comment);
    EXPECT_EQ(comment_time[1] != 5, c.timed);
  }
}

TEST_F(Lobby, StatusLines) {
  struct Case {
    const char* what;
    int teams, coop;
    uint8_t state, team;
    int silent_ticks;
    const char* line;
  };
  const Case cases[] = {
      {"plain", 0, 0, PLAYER_SETUP, 0, 0, "P1() - hello"},
      {"cooperative teams run together", 1, 1, PLAYER_VOTED, 1, 0, "P1(Evillaunched) - hello"},
      {"anarchy teams", 1, 0, PLAYER_IN_MISSION, 3, 0, "P1(3,playing) - hello"},
      {"silent for 5 intervals", 0, 0, PLAYER_SETUP, 0, 500, "P1() - hello"},
      {"silent for longer", 0, 0, PLAYER_SETUP, 0, 501, "P1() - ABOUT TO TIMEOUT"},
  };
  std::snprintf(player_comments[1], COMMENT_BYTES, "%s", "hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    team_game = c.teams;
    game_options.coop = static_cast<uint8_t>(c.coop);
    roster[1].state = c.state;
    roster[1].team = c.team;
    roster_last_heard[1] = rtl_clock() - c.silent_ticks;
    EXPECT_STREQ(Net_Status_Line(1), c.line);
  }
  roster_last_heard[3] = rtl_clock() - 5000;
  EXPECT_STREQ(Net_Status_Line(3), "CPU(launched) - ") << "a computer player never times out";
}

TEST_F(Lobby, KeepAliveEveryIntervalOrTwoWhileSomebodyPlays) {
  const auto sent_after = [&](int ticks) {
    roster_last_heard[0] = rtl_clock();
    for (int i = 1; i < 3; ++i) roster_last_heard[i] = rtl_clock() + 100000;  // nobody times out
    Clear_Queued_Messages();
    machine_advance_us(int64_t(ticks) * 10000);
    Lobby_Pump();
    int n = 0;
    for (const auto& m : Queued_Messages()) n += m[0] == PKT_LOBBY_COMMENT;
    return n;
  };
  EXPECT_EQ(sent_after(101), 1);
  EXPECT_EQ(sent_after(99), 0);
  roster[2].state = PLAYER_IN_MISSION;
  EXPECT_EQ(sent_after(150), 0);
  EXPECT_EQ(sent_after(201), 1);
}

// Message 21: the sender's bot design and mission vote, taken only when the mission is one of
// the world's and every part fits where it sits.
TEST_F(Lobby, AMissionVoteOutsideItsRangesIsRefused) {
  mission_count = 5;
  const uint16_t one = OWN_ID + 1;
  // id, chassis, mission, difficulty, gun, four mounts, reactor, shield
  const auto vote = [&](uint8_t chassis, uint8_t mission, uint8_t gun, uint8_t mount, uint8_t reactor,
                        uint8_t shield) {
    return std::vector<uint8_t>{PKT_MISSION_VOTE, uint8_t(one), uint8_t(one >> 8), chassis, mission, 1, gun, mount,
                                0, 0, 0, reactor, shield};
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    bool taken;
  } cases[] = {
      {"a design that holds", vote(3, 4, 1, 51, 103, 100), true},
      {"no gun and no launchers", vote(3, 4, 0, 0, 105, 102), true},
      {"mission 0", vote(3, 0, 1, 51, 103, 100), false},
      {"a mission past the world's", vote(3, 6, 1, 51, 103, 100), false},
      {"chassis 0", vote(0, 4, 1, 51, 103, 100), false},
      {"chassis 8", vote(8, 4, 1, 51, 103, 100), false},
      {"a launcher as the gun", vote(3, 4, 51, 51, 103, 100), false},
      {"a gun as a launcher", vote(3, 4, 1, 7, 103, 100), false},
      {"a shield as a launcher", vote(3, 4, 1, 100, 103, 100), false},
      {"a shield as the reactor", vote(3, 4, 1, 51, 101, 100), false},
      {"a reactor as the shield", vote(3, 4, 1, 51, 103, 104), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roster[1].state = PLAYER_SETUP;
    roster[1].chassis = 1;
    votes[1].mission = 1;
    from(1, one, {c.message});
    EXPECT_EQ(roster[1].state, c.taken ? PLAYER_VOTED : PLAYER_SETUP);
    EXPECT_EQ(roster[1].chassis, c.taken ? c.message[3] : 1);
    EXPECT_EQ(votes[1].mission, c.taken ? c.message[4] : 1);
  }
}

// In the free-for-all world a vote counts for one of its five missions, whatever count the world
// before it left.
TEST_F(Lobby, AVoteForAMissionOfTheFreeForAllWorldPastItsFiveIsRefused) {
  current_world = 4;
  mission_count = 24;
  const uint16_t one = OWN_ID + 1;
  for (uint8_t mission : {5, 6}) {
    SCOPED_TRACE(int(mission));
    roster[1].state = PLAYER_SETUP;
    votes[1].mission = 1;
    from(1, one, {{PKT_MISSION_VOTE, uint8_t(one), uint8_t(one >> 8), 3, mission, 1, 1, 51, 0, 0, 0, 103, 100}});
    EXPECT_EQ(votes[1].mission, mission == 5 ? 5 : 1);
  }
}

// A peer heard playing. One counted as loading is in the mission on its message 37 or anything
// only a mission sends, not on a keep-alive. One whose votes went astray counts as having voted:
// in an anarchy game it is in the mission, and a status of this world names the mission it
// voted for; in a cooperative game it has voted on its message 37, while a status may come from
// the last mission still being finished.
TEST_F(Lobby, APeerHeardPlayingHasLoadedAndCountsAsVoted) {
  mission_count = 5;
  current_world = 4;
  const uint16_t one = OWN_ID + 1;
  const auto said = [&](uint8_t type, size_t length) {
    std::vector<uint8_t> m(length, 0);
    m[0] = type;
    m[1] = uint8_t(one);
    m[2] = uint8_t(one >> 8);
    return m;
  };
  // Message 38: chassis, mission, world, bot id, team, reactor, shield, gun, mounts, checksum.
  const auto status = [](uint8_t mission, uint8_t world) {
    std::vector<uint8_t> m(26, 0);
    m[0] = PKT_MISSION_STATUS;
    m[1] = 3;
    m[2] = mission;
    m[6] = world;
    return m;
  };
  struct Case {
    const char* what;
    int32_t mode;
    uint8_t before;
    std::vector<uint8_t> message;
    uint8_t after;
    int vote;
  };
  const Case cases[] = {
      {"37 from a loading peer", 1, PLAYER_LOADING, said(PKT_IN_MISSION, 3), PLAYER_IN_MISSION, 1},
      {"a bot state from a loading peer", 1, PLAYER_LOADING, said(PKT_BOT_STATE, 82), PLAYER_IN_MISSION, 1},
      {"a keep-alive from a loading peer", 1, PLAYER_LOADING, said(PKT_KEEP_ALIVE, 3), PLAYER_LOADING, 1},
      {"cooperative: 37 from one that left the last mission", 1, PLAYER_EXITED, said(PKT_IN_MISSION, 3),
       PLAYER_VOTED, 1},
      {"cooperative: a status from one that left it", 1, PLAYER_EXITED, status(3, 4), PLAYER_EXITED, 1},
      {"anarchy: 37 from one that voted", 2, PLAYER_VOTED, said(PKT_IN_MISSION, 3), PLAYER_IN_MISSION, 1},
      {"anarchy: a status names its mission", 2, PLAYER_EXITED, status(3, 4), PLAYER_IN_MISSION, 3},
      {"anarchy: a status from another world", 2, PLAYER_EXITED, status(3, 5), PLAYER_IN_MISSION, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_mode = c.mode;
    roster[1].state = c.before;
    votes[1].mission = 1;
    from(1, one, {c.message});
    EXPECT_EQ(roster[1].state, c.after);
    EXPECT_EQ(votes[1].mission, c.vote);
  }
}

// The vote screen stops sending its vote once it has every vote; while this machine loads, its
// keep-alive carries the vote again, byte for byte.
TEST_F(Lobby, TheKeepAliveCarriesTheVoteWhileLoading) {
  RosterEntry& own = roster[0];
  own.chassis = 3;
  own.main_gun = 1;
  own.mounts[0] = 51;
  own.reactor = 103;
  own.shield = 100;
  votes[0].difficulty = 2;
  own.state = PLAYER_VOTED;
  Send_Mission_Vote(4);
  const std::vector<uint8_t> vote = {PKT_MISSION_VOTE, OWN_ID & 0xFF, OWN_ID >> 8, 3, 4, 2, 1, 51, 0, 0, 0, 103, 100};
  const auto keep_alive = [&] {
    roster_last_heard[0] = rtl_clock() - 201;  // a keep-alive is due, whoever plays
    for (int i = 1; i < 3; ++i) roster_last_heard[i] = rtl_clock() + 100000;  // nobody times out
    Clear_Queued_Messages();
    Lobby_Pump();
    std::vector<std::vector<uint8_t>> votes_sent;
    int comments = 0;
    for (const auto& m : Queued_Messages()) comments += m[0] == PKT_LOBBY_COMMENT;
    EXPECT_EQ(comments, 1);
    for (const auto& m : Queued_Messages())
      if (m[0] == PKT_MISSION_VOTE) votes_sent.push_back(std::vector<uint8_t>(m.begin(), m.begin() + 13));
    return votes_sent;
  };
  EXPECT_TRUE(keep_alive().empty()) << "on the vote screen, which sends its own";
  own.state = PLAYER_LOADING;
  EXPECT_EQ(keep_alive(), std::vector<std::vector<uint8_t>>{vote});
  own.state = PLAYER_IN_MISSION;
  EXPECT_TRUE(keep_alive().empty());
}

// Message 3 between missions: an objective event of the cooperative mission under way, from a
// player of the game, on a row of the table.
TEST_F(Lobby, ATriggerRunsOnlyAnObjectiveRowOfTheRunningCooperativeMission) {
  objective_count = 1;
  event_rows[5].type = EVENT_OBJECTIVE;
  event_rows[5].a = 1;
  event_rows[5].c = 1;
  event_rows[5].limit = 100;
  event_rows[6].type = EVENT_COUNTER;
  event_rows[6].limit = 100;
  const auto trigger = [](int row) {
    std::vector<uint8_t> m(10, 0);
    m[0] = PKT_TRIGGER;
    m[1] = static_cast<uint8_t>(row);
    return m;
  };
  struct Case {
    const char* what;
    int32_t running;
    int slot;
    uint16_t claimed;
    std::vector<uint8_t> message;
    int32_t progress;
  } cases[] = {
      {"an objective row", 1, 1, OWN_ID + 1, trigger(5), 1},
      {"no cooperative mission runs", 0, 1, OWN_ID + 1, trigger(5), 0},
      {"another kind of row", 1, 1, OWN_ID + 1, trigger(6), 0},
      {"row 70, past the table", 1, 1, OWN_ID + 1, trigger(70), 0},
      {"row 255", 1, 1, OWN_ID + 1, trigger(255), 0},
      {"from an unknown sender", 1, 5, 0x0999, trigger(5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    coop_mission_running = c.running;
    objectives[1].current = 0;
    from(c.slot, c.claimed, {c.message});
    EXPECT_EQ(objectives[1].current, c.progress);
  }
  coop_mission_running = 0;
}

TEST(KillPair, BothPlayersMustBeInTheRoster) {
  net_reset();
  roster_count = 2;
  roster[0].id = 7;
  roster[1].id = 9;
  struct Case {
    int16_t victim, killer;
    bool found;
    int v, k;
  } cases[] = {{7, 9, true, 0, 1}, {9, 9, true, 1, 1}, {7, 8, false, 0, 16}, {3, 9, false, 16, 1}};
  for (const Case& c : cases) {
    net_message[0] = PKT_KILL;
    net_message[1] = uint8_t(c.victim), net_message[2] = 0;
    net_message[3] = uint8_t(c.killer), net_message[4] = 0;
    int v = -1, k = -1;
    EXPECT_EQ(Find_Kill_Pair(5, &v, &k), c.found);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(k, c.k);
  }
  int v = -1, k = -1;
  EXPECT_FALSE(Find_Kill_Pair(4, &v, &k)) << "too short to name the killer";
  net_reset();
}

}  // namespace
