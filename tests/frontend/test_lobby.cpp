// The between-missions pump on a machine with peers on the wire: what it takes from them, what
// it refuses, the status lines it draws from the roster and its keep-alive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/lobby.h"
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

}  // namespace
