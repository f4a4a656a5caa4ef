// The network lobby played through the real program: several copies started together on the
// stand-in network (loopback only, in lockstep on the virtual clock) find each other, elect a
// host, join its setup screen, vote, chat, pick teams and start the game; players are refused,
// leave with ESC or fall silent and are dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/messages.h"
#include "tests/support/net_game.h"

namespace {

using namespace netgame;

class LobbyRun : public NetGameRun {
 protected:
  void join_running_mission(const std::string& host_in_mission = "");

  std::string transfer_world_, transfer_hash_;
};

// Four machines started together: the lowest node hosts and the others join it in one order
// everywhere (slots 0, 3, 2, 1); in that order they vote cooperative 1, 0, 0, 1 (anarchy wins)
// and computer players 2, 0, 4, 0 (three), and teams on; one changes its team and another types
// a line; all ready, "FINAL" counts down and every machine goes to the arming bay.
TEST_F(LobbyRun, FourJoinVoteChatAndStartAnAnarchyGame) {
  prepare(4);
  std::string s0 = click_at(11, MORE_CPUS.x, MORE_CPUS.y) + click_at(11.5, MORE_CPUS.x, MORE_CPUS.y) +
                   click_at(12, TEAMS.x, TEAMS.y) + click_at(12.5, COOP.x, COOP.y);
  std::string s1 = click_at(11, COOP.x, COOP.y) + click_at(13.5, TEAM_UP.x, TEAM_UP.y) +
                   click_at(14, OPTIONS_VIEW.x, OPTIONS_VIEW.y);
  std::string s2 = "11.5 type hello\n";
  for (int k = 0; k < 4; ++k) s2 += click_at(12 + 0.5 * k, MORE_CPUS.x, MORE_CPUS.y);
  std::string s3 = click_at(12.5, TEAMS.x, TEAMS.y) + "16.5 capture lobby\n";
  std::string* scripts[4] = {&s0, &s1, &s2, &s3};
  for (int slot = 0; slot < 4; ++slot) {
    *scripts[slot] += click_at(17, READY.x, READY.y);
    run_->script(slot, *scripts[slot]);
  }
  play(25, 4);

  const std::vector<std::string> joined = {"PLAYER1 (0) ", "PLAYER4 (0) ", "PLAYER3 (0) ", "PLAYER2 (1) "};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    if (slot == 0) {
      EXPECT_TRUE(shows(l, "Starting game..")) << run_->logs();
      EXPECT_FALSE(shows(l, "Trying again.."));
    } else {
      EXPECT_LT(frames_of(l, "Trying again..").at(0), frames_of(l, "Joining game (voting)").at(0));
    }
    // The last rows before the countdown: the four in the host's order, then three computer players.
    const int final_frame = frames_at(l, 231, 432, 255, "FINAL").at(0);
    const auto last = rows(l, final_frame - 1);
    ASSERT_EQ(last.size(), 7u) << testing::PrintToString(last);
    EXPECT_EQ(std::vector<std::string>(last.begin(), last.begin() + 4), joined);
    // The agreed options: anarchy, teams, three computer players.
    const auto anarchy = frames_at(l, 333, 445, 255, "ANARCHY");
    EXPECT_NE(std::find(anarchy.begin(), anarchy.end(), final_frame - 1), anarchy.end());
    EXPECT_TRUE(frames_at(l, 333, 445, 255, "COOP").empty());
    EXPECT_FALSE(frames_at(l, 310, 445, 255, "Yes").empty());
    EXPECT_FALSE(frames_at(l, 567, 445, 255, "3").empty());
    // The count-down lasts five seconds, then the arming bay.
    EXPECT_NEAR(double(frames_at(l, 231, 432, 255, "FINAL").size()), 5 * 70, 10);
    EXPECT_FALSE(frames_at(l, 81, 351, 101, "Bot Number : 1").empty()) << "the arming bay";
  }
  // The typed line is PLAYER3's comment on every other machine's comment view.
  for (int slot : {0, 1, 3}) EXPECT_FALSE(frames_of(log(slot), "hello_").empty()) << slot;
  // PLAYER2's options view: the cooperative votes of rows 0 and 3 (PLAYER1 and itself) beside
  // the others' anarchy and the agreed anarchy.
  const auto l1 = log(1);
  const auto coop0 = frames_at(l1, 333, 85, 255, "COOP"), coop3 = frames_at(l1, 333, 142, 255, "COOP");
  ASSERT_FALSE(coop0.empty()) << run_->dir(1);
  ASSERT_FALSE(coop3.empty());
  EXPECT_EQ(frames_at(l1, 333, 104, 255, "ANARCHY").back(), coop0.back());
  EXPECT_EQ(frames_at(l1, 333, 445, 255, "ANARCHY").back(), coop0.back());
  // What PLAYER4 saw before all were ready: the rows with their teams and comments.
  programrun::expect_capture_in(run_->dir(3) / "captures", "lobby", 640, 480);
}

// Both machines want computer players: the host two from the start, the other four, clicked
// in the second before it presses ready, so that its last wish travels with its ready. The host
// counts that wish as the countdown starts: (2 + 4) / 2 = three computer players on both.
TEST_F(LobbyRun, AWishChangedJustBeforeReadyIsCounted) {
  prepare(2);
  run_->script(0, click_at(11, MORE_CPUS.x, MORE_CPUS.y) + click_at(11.5, MORE_CPUS.x, MORE_CPUS.y) +
                      click_at(13, READY.x, READY.y));
  std::string late;
  for (int k = 0; k < 4; ++k) late += click_at(16 + 0.25 * k, MORE_CPUS.x, MORE_CPUS.y);
  run_->script(1, late + click_at(17, READY.x, READY.y));
  play(24, 2);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const auto final_frames = frames_at(l, 231, 432, 255, "FINAL");
    ASSERT_FALSE(final_frames.empty()) << run_->logs();
    EXPECT_EQ(rows(l, final_frames.back()).size(), 5u) << testing::PrintToString(rows(l, final_frames.back()));
    const auto three = frames_at(l, 567, 445, 255, "3");
    EXPECT_NE(std::find(three.begin(), three.end(), final_frames.back()), three.end());
  }
}

// A player under a name already in the game is refused by the host it lost the election to, and
// so is one who left the game and comes back when the roster is full of humans and computer
// players. Each sees the refusal when its search round ends.
TEST_F(LobbyRun, ATakenNameAndAFullGameAreRefused) {
  prepare(4);
  ini(2, "-handle PLAYER2");
  std::string host;
  for (int k = 0; k < 15; ++k) host += click_at(11 + 0.3 * k, MORE_CPUS.x, MORE_CPUS.y);
  run_->script(0, host);
  run_->script(3, escape_at(10) + click_at(18, NETWORK_LOGIN.x, NETWORK_LOGIN.y));
  play(27, 4);
  const auto l0 = log(0), l1 = log(1), l2 = log(2), l3 = log(3);
  // One of the two PLAYER2s joined, the other was refused and went back to the login.
  const auto& refused = shows(l1, "Rejected:  name already in use") ? l1 : l2;
  const auto& joined = &refused == &l1 ? l2 : l1;
  EXPECT_TRUE(shows(refused, "Rejected:  name already in use")) << run_->logs();
  EXPECT_TRUE(shows(refused, "Login to Network Game"));
  EXPECT_TRUE(shows(joined, "Joining game (voting)"));
  // Two humans and fourteen computer players fill the roster; PLAYER4, back, is refused.
  EXPECT_EQ(rows(l0).size(), 16u);
  EXPECT_EQ(rows(joined).size(), 16u);
  const auto first_join = frames_of(l3, "Joining game (voting)");
  ASSERT_FALSE(first_join.empty()) << run_->logs();
  const auto full = frames_of(l3, "Rejected:  game full");
  ASSERT_FALSE(full.empty()) << run_->logs();
  EXPECT_GT(full.front(), login_after_lobby(l3));
  EXPECT_GT(login_after_lobby(l3), first_join.front());
  EXPECT_EQ(rows(l0).size(), 16u);
}

// A machine in no game answers the searching machine's join request with rejections under id 0:
// reasons the table does not name (bytes of 0x80, then 7), which count as messages that do not
// hold (IPX error 2), and reasons it does (1 "game full", 6 "incompatible version", and 2 "name
// already in use" to every slot). Nothing tells them from a host's: the search goes on to the
// end of its round, and with no host to take it the last reason held is shown and the machine
// returns to the login. Only a player's login brings it back.
TEST_F(LobbyRun, AStrangersRejectionOnAnEmptyNetworkSendsTheSearcherBackToTheLogin) {
  prepare(2, {1}, "vd_search_stranger");
  ini(0, "-debug");
  ASSERT_TRUE(run_->start(0, VD_TEST_BINARY_DIR "/vandrake", {},
                          {"VD_CLOCK=virtual", "VD_QUIT_AFTER=10", "VD_NET_SYNC=2"}));
  ASSERT_TRUE(run_->start(1, VD_TEST_BINARY_DIR "/vdpeer",
                          {"--humans", "2", "--seconds", "8", "--id", "0", "--send", "2:0:0c80808080", "--send",
                           "2.5:0:0c01000000", "--send", "3:0:0c07000000", "--send", "3.5:0:0c06000000", "--send",
                           "4.5:bcast:0c02000000"},
                          {"VD_CLOCK=virtual", "VD_NET_SYNC=2"}));
  ASSERT_TRUE(run_->wait(120)) << run_->logs();
  const auto l = log(0);
  const auto searching = frames_at(l, 255, 186, 252, "Searching for network game");
  ASSERT_FALSE(searching.empty()) << run_->dir(0);
  // All came during the search: it ran from the start for six seconds (70 frames a second).
  EXPECT_LT(searching.front(), 2 * 70);
  EXPECT_GT(searching.back(), 4.5 * 70 + 10);
  const auto rejected = frames_at(l, 160, 350, 47, "Rejected:  name already in use");
  ASSERT_FALSE(rejected.empty()) << run_->logs();
  EXPECT_GT(rejected.front(), searching.back());
  for (const char* never : {"Rejected:  game full", "Rejected:  incompatible version", "Starting game.."})
    EXPECT_TRUE(frames_of(l, never).empty()) << never;
  const auto login = frames_of(l, "Login to Network Game");
  ASSERT_FALSE(login.empty());
  EXPECT_GT(login.back(), rejected.back());
  EXPECT_NE(run_->console(0).find("IPX neterrors type 2: 2\n"), std::string::npos) << run_->console(0);
}

// The join request (message 9) of the machine on `slot` of the stand-in network (its node is
// the slot + 1, then zeros) under `name`, for protocol `version`.
std::vector<uint8_t> join_request(int slot, const char* name, uint8_t version = 48) {
  std::vector<uint8_t> join = {PKT_JOIN_REQUEST, version, static_cast<uint8_t>(slot + 1), 0, 0, 0, 0, 0, 0, 0, 0, 1};
  join.resize(32, 0);
  std::memcpy(join.data() + 12, name, std::strlen(name));
  return join;
}

// A player the vdpeer tool plays on `slot` with id `id` from a script of message sends: it joins
// the host's game under `name` and keeps alive; each (when, message) of `sends` goes to the host.
std::vector<std::string> scripted_player(int slot, uint16_t id, const char* name,
                                         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sends,
                                         int seconds) {
  const std::vector<uint8_t> join = join_request(slot, name);
  const uint8_t lo = static_cast<uint8_t>(id), hi = static_cast<uint8_t>(id >> 8);
  std::vector<std::string> args = {"--humans", "3",           "--id",  std::to_string(id), "--seconds",
                                   std::to_string(seconds), "--log", "peer.log"};
  auto send = [&](const std::string& when, const std::vector<uint8_t>& m) {
    args.push_back("--send");
    args.push_back(when + ":0:" + hex(m));
  };
  send(std::to_string(10 + slot) + "-14/1", join);
  send("10-" + std::to_string(seconds) + "/1", {PKT_KEEP_ALIVE, lo, hi});
  for (const auto& [when, m] : sends) {
    std::vector<uint8_t> with_id = m;
    with_id.insert(with_id.begin() + 1, {lo, hi});
    send(when, with_id);
  }
  return args;
}

// One machine (the vdpeer tool) sends the host 14 join requests at once, under the names PH00 to
// PH13. A machine is one human: the host takes PH00 and turns the 13 others away as busy, so
// the game keeps its places for real players. One who logs in from the station a second later
// joins, and the three machines show the same four rows.
TEST_F(LobbyRun, OneMachineJoinsUnderOneNameOnly) {
  prepare(4, {2, 3});
  run_->script(3, std::string(TO_LOGIN) + click_at(11, NETWORK_LOGIN.x, NETWORK_LOGIN.y));
  const int seconds = 18;
  const std::vector<std::string> env = {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(seconds),
                                        "VD_NET_SYNC=4"};
  for (int slot : {0, 1, 3}) ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {}, env));
  std::vector<std::string> args = {"--humans", "1", "--id", "0", "--seconds", std::to_string(seconds), "--log",
                                   "peer.log"};
  for (int k = 0; k < 14; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "PH%02d", k);
    args.insert(args.end(), {"--send", "10:0:" + hex(join_request(2, name))});
  }
  ASSERT_TRUE(run_->start(2, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=virtual", "VD_NET_SYNC=4"}));
  ASSERT_TRUE(run_->wait(240)) << run_->logs();
  EXPECT_TRUE(shows(log(3), "Joining game (voting)")) << run_->logs();
  for (int slot : {0, 1, 3}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_EQ(rows(l), (std::vector<std::string>{"PLAYER1 ", "PLAYER2 ", "PH00 ", "PLAYER4 "}));
    for (const LoggedText& t : l) {
      if (t.text.rfind("PH", 0) == 0) {
        EXPECT_EQ(t.text, "PH00 ") << t.frame;
      }
    }
  }
  // The 13 refusals, each naming reason 5.
  std::istringstream received(netlaunch::slurp(run_->dir(2) / "peer.log"));
  int refused = 0;
  for (long ms, sender, type, first; received >> ms >> sender >> type >> first;)
    if (type == PKT_REJECTED) {
      EXPECT_EQ(first, 5);
      ++refused;
    }
  EXPECT_EQ(refused, 13) << run_->dir(2);
}

// Two players of an anarchy game are machines that send what their script says (the vdpeer
// tool). They join the host's game, are ready, vote for mission 1, load and leave it as players
// do. While the host plays, one sends a vote for mission 4 with no chassis, the other one for
// mission 9, which world 4 (five missions) lacks; then both are ready again and, back in a
// mission, count as having voted. The host's vote screen before its second launch shows each
// still voting for mission 1, and the host launches mission 1 twice.
TEST_F(LobbyRun, VotesWithoutAChassisOrForAMissionTheWorldLacksChangeNothingWhileTheHostPlays) {
  prepare(3, {1, 2}, "vd_vote_forged");
  ini(0, "-debug");
  run_->script(0, click_at(13, READY.x, READY.y) + escape_at(21) + escape_at(36) + escape_at(36.5) +
                      click_at(40, 320, 440) + click_at(44, READY.x, READY.y) + escape_at(52));
  const int seconds = 56;
  ASSERT_TRUE(run_->start(0, VD_TEST_BINARY_DIR "/vandrake", {},
                          {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(seconds), "VD_NET_SYNC=3"}));
  // The votes: chassis, mission, difficulty, main gun, four mounts, reactor, shield.
  const std::vector<uint8_t> vote1 = {PKT_MISSION_VOTE, 1, 1, 1, 1, 51, 0, 0, 0, 103, 100};
  const std::vector<uint8_t> no_chassis = {PKT_MISSION_VOTE, 0, 4, 1, 1, 51, 0, 0, 0, 103, 100};
  const std::vector<uint8_t> lacking = {PKT_MISSION_VOTE, 3, 9, 1, 1, 51, 0, 0, 0, 103, 100};
  for (int slot : {1, 2}) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> sends = {
        {"13.5-17/1", {PKT_READY}},       {"20-23/1", vote1},
        {"22-30/1", {PKT_IN_MISSION}},    {"32", slot == 1 ? no_chassis : lacking},
        {"37-41/1", {PKT_EXITED_MISSION, 0}}, {"43-48/1", {PKT_READY}},
        {"50-56/1", {PKT_IN_MISSION}},
    };
    ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vdpeer",
                            scripted_player(slot, static_cast<uint16_t>(slot), slot == 1 ? "PEERA" : "PEERB", sends,
                                            seconds),
                            {"VD_CLOCK=virtual", "VD_NET_SYNC=3"}));
  }
  ASSERT_TRUE(run_->wait(240)) << run_->logs();
  // The host played when the votes went: its bot's states (message 0) came before and after, until
  // it left the mission at 36 s.
  std::istringstream received(netlaunch::slurp(run_->dir(1) / "peer.log"));
  bool before = false, after = false;
  for (long ms, sender, type, first; received >> ms >> sender >> type >> first;)
    if (type == PKT_BOT_STATE && ms < 36000) (ms < 32000 ? before : after) = true;
  EXPECT_TRUE(before && after) << run_->dir(1);
  const auto l = log(0);
  const auto launches = frames_at(l, 50, 300, 255, "Launching mission 1 ");
  ASSERT_EQ(launches.size(), 2u) << run_->dir(0);
  const auto finished = frames_at(l, 320, 252, 255, "PEERA finished");
  ASSERT_FALSE(finished.empty()) << "the kill scores after the first mission";
  // The vote screen's rows of the two (y = 93 + 12 i) up to the second launch.
  for (int y : {105, 117}) {
    const auto row = frames_at(l, 10, y, 255, "MISSION 1 ");
    EXPECT_NE(std::find_if(row.begin(), row.end(), [&](int f) { return f > finished.back() && f <= launches[1]; }),
              row.end())
        << y;
  }
  EXPECT_TRUE(frames_of(l, "MISSION 4 ").empty());
  EXPECT_TRUE(frames_of(l, "MISSION 9 ").empty());
}

// ESC on one setup screen removes its row everywhere; the two left vote cooperative, are ready,
// and both go to the ship room.
TEST_F(LobbyRun, EscLeavesTheLobbyAndACooperativeGameGoesToTheShipRoom) {
  prepare(3);
  run_->script(2, "11 key Escape down\n11.1 key Escape up\n");
  // ESC once in the ship room of a network game asks for a second one.
  for (int slot : {0, 1})
    run_->script(slot, click_at(12, COOP.x, COOP.y) + "13 capture lobby_coop\n" + click_at(14, READY.x, READY.y) +
                           "21.5 key Escape down\n21.6 key Escape up\n");
  play(23, 3);
  const auto l2 = log(2);
  EXPECT_GT(login_after_lobby(l2), 0);
  EXPECT_EQ(rows(l2).size(), 3u);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const int final_frame = frames_at(l, 231, 432, 255, "FINAL").at(0);
    const auto last = rows(l, final_frame - 1);
    EXPECT_EQ(last, (std::vector<std::string>{"PLAYER1 ", "PLAYER2 "}));
    EXPECT_FALSE(frames_at(l, 333, 445, 255, "COOP").empty());
    EXPECT_FALSE(frames_at(l, 240, 430, 255, "ESC again to exit multi-player game").empty()) << "the ship room";
  }
  // The cooperative panel of the host's own vote, before it was ready.
  programrun::expect_capture_in(run_->dir(0) / "captures", "lobby_coop", 640, 480);
}

// A machine that falls silent shows "ABOUT TO TIMEOUT" on the others after five seconds and is
// dropped after twenty; when it is heard again (its own time-out is 40 s, so it still holds the
// others) it learns of its drop and goes to the login.
TEST_F(LobbyRun, ASilentPlayerTimesOutAndLearnsOfItsDropWhenHeardAgain) {
  prepare(3);
  ini(2, "-timeout 40");
  run_->script(2, "15 net cut\n40 net restore\n");
  // The others type a letter as it falls silent: its frame marks the moment.
  run_->script(0, "15 type x\n");
  run_->script(1, "15 type y\n");
  play(44, 3);
  const auto l2 = log(2);
  EXPECT_GT(login_after_lobby(l2), 0);
  EXPECT_EQ(rows(l2).size(), 3u) << "it still held the others";
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const int cut = frames_of(l, slot == 0 ? "x_" : "y_").at(0);
    // Its row: PLAYER3's label, then its comment or the warning.
    int row_y = 0;
    for (const LoggedText& t : l)
      if (t.x == 219 && t.text.rfind("PLAYER3", 0) == 0) row_y = t.y;
    ASSERT_NE(row_y, 0);
    int first_warning = 0, last_row = 0;
    for (const LoggedText& t : l)
      if (t.x == 219 && t.y == row_y && t.text.rfind("PLAYER3", 0) == 0) last_row = t.frame;
    for (const LoggedText& t : l)
      if (t.y == row_y && t.frame <= last_row && t.text == "ABOUT TO TIMEOUT" && first_warning == 0)
        first_warning = t.frame;
    // Frames at 70 a second; it was last heard within the second before the cut (its keep-alive
    // goes every second): silent for more than 5 s shows the warning, for more than 20 s drops it.
    EXPECT_GE(first_warning - cut, 4 * 70);
    EXPECT_LE(first_warning - cut, 5 * 70 + 2);
    EXPECT_NEAR(last_row - first_warning, 15 * 70, 3);
    EXPECT_EQ(rows(l).size(), 2u);
  }
}

// Two players play an anarchy mission; half a minute into it a third logs in from the station,
// joins the running game, is handed the world and plays on. Every machine prints the same world
// after the transfer ("digest transfer"), each with its own share of it run here.
void LobbyRun::join_running_mission(const std::string& host_in_mission) {
  constexpr Point LAUNCH{313, 13};
  // No timed tip takes the message line from the news of the joiner.
  for (int slot = 0; slot < 3; ++slot) {
    const fs::path time_dat = run_->dir(slot) / "GAMEDATA" / "world_4" / "miss1" / "time.dat";
    vd_test::require_written(datagen::write_timed_events(time_dat.string(), {}), time_dat);
  }
  for (int slot : {0, 1}) {
    ini(slot, "-debug");
    run_->script(slot, click_at(12, READY.x, READY.y) + click_at(21, LAUNCH.x, LAUNCH.y) +
                           (slot == 0 ? host_in_mission : ""));
  }
  ini(2, "-debug");
  std::string late = std::string(TO_LOGIN) + click_at(55, NETWORK_LOGIN.x, NETWORK_LOGIN.y);
  for (int k = 0; k < 4; ++k) late += click_at(70 + 3 * k, LAUNCH.x, LAUNCH.y);
  run_->script(2, late);
  play(110, 3);

  const auto l2 = log(2);
  EXPECT_TRUE(shows(l2, "Joining anarchy game (in progress)")) << run_->logs();
  EXPECT_TRUE(shows(l2, "Receiving game data"));
  EXPECT_FALSE(shows(l2, "Timed out receiving mission info"));
  for (int slot : {0, 1}) EXPECT_TRUE(shows(log(slot), "PLAYER3 joining game, terraforming")) << slot;
  // The transfer's world, the same everywhere; each object runs on exactly one machine.
  transfer_world_.clear();
  int here = 0;
  for (int slot = 0; slot < 3; ++slot) {
    const std::string console = run_->console(slot);
    const size_t at = console.find("digest transfer: ");
    ASSERT_NE(at, std::string::npos) << slot << "\n" << console;
    const std::string line = console.substr(at, console.find('\n', at) - at);
    const std::string world = line.substr(0, line.find(" here "));
    here += std::stoi(line.substr(line.find(" here ") + 6));
    if (slot == 0) transfer_world_ = world, transfer_hash_ = line.substr(line.find(" hash "));
    EXPECT_EQ(world, transfer_world_) << slot;
    EXPECT_EQ(line.substr(line.find(" hash ")), transfer_hash_) << slot;
  }
  EXPECT_NE(transfer_world_.find(" 2:1"), std::string::npos) << "the joiner's bot in team list 2: " << transfer_world_;
  // Units and buildings (lists 0..17; 19 holds the pickups) add up to the shares.
  int units_and_buildings = 0;
  std::istringstream lists(transfer_world_.substr(transfer_world_.find("lists ") + 6));
  for (std::string entry; lists >> entry;)
    if (std::stoi(entry) != 19) units_and_buildings += std::stoi(entry.substr(entry.find(':') + 1));
  EXPECT_EQ(here, units_and_buildings) << transfer_world_;
  // The joiner plays on: its mission ends only when the program does.
  EXPECT_NE(run_->console(2).find("digest mission: "), std::string::npos);
}

TEST_F(LobbyRun, APlayerJoiningARunningAnarchyMissionIsHandedTheWorld) {
  prepare(3, {2});
  join_running_mission();
}

// The host's pilot ejects before the third player comes and waits to fly again (regeneration is
// on). Only the host keeps its wreck, hidden, and hands it to nobody: the three machines print
// one world after the transfer.
TEST_F(LobbyRun, AJoinerIsNotHandedTheWreckOfAPilotWaitingToFlyAgain) {
  prepare(3, {2});
  // Ctrl-X ejects; long after the transfer the fire button brings a fresh bot.
  join_running_mission("60 key Left Ctrl down\n60.1 key X down\n60.2 key X up\n60.3 key Left Ctrl up\n" +
                       click_at(95, 320, 240));
  EXPECT_EQ(transfer_world_.find(" 0:"), std::string::npos) << "no bot of PLAYER1 in team list 0: " << transfer_world_;
  // The fresh bot is everybody's: the three end the mission with one world again, its bot in it.
  std::string end;
  for (int slot = 0; slot < 3; ++slot) {
    const std::string digest = mission_digest(run_->console(slot));
    ASSERT_NE(digest.find(" here "), std::string::npos) << slot;
    const std::string world = digest.substr(0, digest.find(" here ")) + digest.substr(digest.find(" hash "));
    if (slot == 0) end = world;
    EXPECT_EQ(world, end) << slot;
  }
  EXPECT_NE(end.find(" 0:1 "), std::string::npos) << end;
}

// 600 units take the sender 18 pauses of a second; its keep-alive at each tells the joiner and
// the other player, whose waits give up 15 s after the sender's last word, that it still sends.
TEST_F(LobbyRun, AWorldOf600UnitsOutlastsTheWaitsAndArrivesWhole) {
  prepare(3, {2});
  datagen::MissionLayout arena;
  for (int i = 0; i < 16; ++i) arena.slots[i] = {60 + 24 * i, 60 + 20 * (i % 4), 1024 * i};
  for (int i = 0; i < 600; ++i) arena.bots.push_back({115, 120 + 10 * (i % 30), 200 + 10 * (i / 30), 0, 0, 0, 0});
  arena.objects = {{201, 100, 100}, {202, 400, 400}};
  for (int slot = 0; slot < 3; ++slot)
    ASSERT_TRUE(datagen::write_mission_layout((run_->dir(slot) / "GAMEDATA" / "world_4" / "miss1" / "miss.mis").string(),
                                              arena));
  join_running_mission();
  EXPECT_NE(transfer_world_.find(" 0:601 "), std::string::npos) << transfer_world_;
}

// The login's single-player game: no IPX, the setup screen as host with three named computer
// players.
TEST_F(LobbyRun, ASinglePlayerGameHostsThreeComputerPlayers) {
  prepare(1, {0});
  // The second row, a computer player run here, selected shows its own panel.
  run_->script(0, std::string(TO_LOGIN) + click_at(4, SINGLE_PLAYER.x, SINGLE_PLAYER.y) +
                      click_at(10, 400, 109) + "11 capture lobby_solo\n");
  play(12, 0);
  const auto l = log(0);
  EXPECT_TRUE(shows(l, "Starting game..")) << run_->logs();
  const auto last = rows(l);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[0], "PLAYER1 ");
  for (int i = 1; i < 4; ++i) {
    EXPECT_GT(last[i].size(), 1u) << "a computer player's name from its profile";
    EXPECT_EQ(last[i].rfind("PLAYER", 0), std::string::npos);
  }
  programrun::expect_capture_in(run_->dir(0) / "captures", "lobby_solo", 640, 480);
}

// Three machines agree on a cooperative game and go to the ship room. The third opens the vote
// and aborts it: it leaves the game for the login and the others drop it. The first waits on the
// vote screen until the second has voted too; then both count the same votes and launch mission
// 1 at the difficulty both asked for (the starter settings' 1).
TEST_F(LobbyRun, ACooperativeGameVotesAndLaunchesTheSameMissionEverywhere) {
  prepare(3);
  const double launch_at[3] = {23, 26, 23};
  for (int slot : {0, 1, 2})
    run_->script(slot, click_at(12, COOP.x, COOP.y) + click_at(14, READY.x, READY.y) +
                           click_at(launch_at[slot], SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y) +
                           (slot == 0 ? "25.5 capture vote\n" : "") +
                           (slot == 2 ? click_at(24, VOTE_ABORT.x, VOTE_ABORT.y) : ""));
  play(31, 3);
  const auto l2 = log(2);
  EXPECT_FALSE(frames_at(l2, 215, 330, 252, "Abort").empty()) << run_->logs();
  EXPECT_GT(login_after_lobby(l2), frames_at(l2, 215, 330, 252, "Abort").back());
  EXPECT_TRUE(frames_of(l2, "Launching mission 1 (NORMAL)").empty());
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const auto launch = frames_at(l, 50, 300, 255, "Launching mission 1 (NORMAL)");
    ASSERT_EQ(launch.size(), 1u) << run_->logs();
    // Each line: the player's label, and a voter's mission and difficulty; the leaver's row is
    // gone by the launch.
    EXPECT_FALSE(frames_at(l, 10, 93, 255, "MISSION 1 (NORMAL)").empty());
    EXPECT_FALSE(frames_at(l, 10, 105, 255, "MISSION 1 (NORMAL)").empty());
    int rows = 0;
    for (const LoggedText& t : l) rows += t.frame == launch[0] - 1 && t.x == 160;
    EXPECT_EQ(rows, 2);
  }
  // The first waited about three seconds for the second.
  const auto l0 = log(0);
  const auto abort0 = frames_at(l0, 215, 330, 252, "Abort");
  EXPECT_NEAR(abort0.back() - abort0.front(), 3 * 70, 20);
  // PLAYER2's line shows its vote only from its click on, about three seconds in.
  std::map<int, int> player2_row;  // frame -> y of its line
  for (const LoggedText& t : l0)
    if (t.x == 160 && t.text.rfind("PLAYER2", 0) == 0) player2_row[t.frame] = t.y;
  int first_vote = 0;
  for (const LoggedText& t : l0)
    if (first_vote == 0 && t.x == 10 && t.text == "MISSION 1 (NORMAL)" && player2_row.count(t.frame) &&
        player2_row[t.frame] == t.y)
      first_vote = t.frame;
  EXPECT_GT(first_vote, abort0.front() + 2 * 70);
  // What the first showed while it waited: its own vote marked, the second's not yet.
  programrun::expect_capture_in(run_->dir(0) / "captures", "vote", 640, 480);
}

// The login's single-player game against three computer players: ready, armed, voted, played
// and left; the kill scores show everybody finished, and a click returns to the setup screen.
TEST_F(LobbyRun, AfterAnAnarchyMissionTheKillScoresReturnToTheSetupScreen) {
  prepare(1, {0});
  run_->script(0, std::string(TO_LOGIN) + click_at(4, SINGLE_PLAYER.x, SINGLE_PLAYER.y) +
                      click_at(6, READY.x, READY.y) + "15 key Escape down\n15.1 key Escape up\n" +
                      "24 key Escape down\n24.1 key Escape up\n24.5 key Escape down\n24.6 key Escape up\n" +
                      "28 capture kills\n" + click_at(30, 320, 440));
  play(36, 0);
  const auto l = log(0);
  EXPECT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u) << run_->logs();
  // The kill scores: this player and the three computer players finished, and the table.
  const auto finished = frames_at(l, 320, 240, 255, "PLAYER1 finished");
  ASSERT_FALSE(finished.empty()) << run_->dir(0);
  for (int i = 1; i < 4; ++i) {
    int rows = 0;
    for (const LoggedText& t : l)
      rows += t.frame == finished.back() && t.x == 320 && t.y == 240 + 12 * i &&
              t.text.size() > 9 && t.text.compare(t.text.size() - 9, 9, " finished") == 0;
    EXPECT_EQ(rows, 1) << i;
  }
  EXPECT_FALSE(frames_at(l, 556, 15, 255, "TOTAL").empty());
  EXPECT_FALSE(frames_at(l, 540, 264, 254, "KILLS STREAK").empty());
  EXPECT_FALSE(frames_at(l, 10, 240, 255, "PLAYER1  - ").empty()) << "its own status line";
  // The click returned to the setup screen.
  const auto setup = frames_at(l, 231, 432, 255, "CURRENT");
  ASSERT_FALSE(setup.empty());
  EXPECT_GT(setup.back(), finished.back());
  EXPECT_TRUE(frames_of(l, "Hit ESC Again to Disconnect ").empty());
  programrun::expect_capture_in(run_->dir(0) / "captures", "kills", 640, 480);
}

// The first to leave the mission waits on the kill scores for the other, who then finishes too;
// a click on each returns both to the setup screen.
TEST_F(LobbyRun, TheFirstToFinishWaitsForTheOtherAndAClickReturnsBothToTheSetupScreen) {
  prepare(2);
  run_->script(0, anarchy_round(escape_at(33) + escape_at(33.5) + click_at(42, 320, 440)));
  run_->script(1, anarchy_round(escape_at(38) + escape_at(38.5) + click_at(42, 320, 440)));
  play(46, 2);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u) << run_->logs();
    const auto both = frames_at(l, 320, 252, 255, "PLAYER2 finished");
    ASSERT_FALSE(both.empty()) << run_->dir(slot);
    EXPECT_FALSE(frames_at(l, 320, 240, 255, "PLAYER1 finished").empty());
    // Back on the setup screen after the click.
    const auto setup = frames_at(l, 231, 432, 255, "CURRENT");
    EXPECT_GT(setup.back(), both.back());
    EXPECT_TRUE(frames_of(l, "Hit ESC Again to Disconnect ").empty());
  }
  // The first waited about five seconds for the second.
  const auto l0 = log(0);
  const auto waiting = frames_at(l0, 320, 252, 255, "waiting for PLAYER2 to finish mission");
  ASSERT_FALSE(waiting.empty());
  EXPECT_LT(waiting.back(), frames_at(l0, 320, 252, 255, "PLAYER2 finished").front());
  EXPECT_NEAR(double(waiting.size()), 5 * 70, 40);
  EXPECT_FALSE(frames_of(log(1), "PLAYER1 exited mission").empty());
}

// A player leaving the game from the kill scores: ESC twice there while the other still plays.
// It goes to the login; the other hears it left, finishes alone and returns to the setup screen.
TEST_F(LobbyRun, EscTwiceOnTheKillScoresLeavesTheGame) {
  prepare(2);
  run_->script(0, anarchy_round(escape_at(33) + escape_at(33.5) + escape_at(35) + escape_at(37)));
  run_->script(1, anarchy_round(escape_at(40) + escape_at(40.5) + click_at(43, 320, 440)));
  play(46, 2);
  const auto l0 = log(0), l1 = log(1);
  const auto warned = frames_at(l0, 120, 400, 255, "Hit ESC Again to Disconnect ");
  ASSERT_EQ(warned.size(), 1u) << run_->logs();
  EXPECT_FALSE(frames_at(l0, 320, 252, 255, "waiting for PLAYER2 to finish mission").empty());
  const auto login = frames_of(l0, "Login to Network Game");
  ASSERT_FALSE(login.empty());
  EXPECT_GT(login.back(), warned[0]);
  EXPECT_TRUE(frames_at(l0, 320, 252, 255, "PLAYER2 finished").empty());
  // The other: told in its mission, then alone on its kill scores and back to the setup screen.
  const auto exited = frames_of(l1, "PLAYER1 exited mission"), left = frames_of(l1, "PLAYER1 exited game");
  ASSERT_FALSE(exited.empty()) << run_->dir(1);
  ASSERT_FALSE(left.empty());
  EXPECT_LT(exited.front(), left.front());
  const auto alone = frames_at(l1, 320, 240, 255, "PLAYER2 finished");
  ASSERT_FALSE(alone.empty());
  EXPECT_TRUE(frames_of(l1, "PLAYER1 finished").empty());
  EXPECT_GT(frames_at(l1, 231, 432, 255, "CURRENT").back(), alone.back());
}

// Two machines vote a cooperative game in world 5 at the normal difficulty and launch its first
// mission; the first walks into the win zone, both are told the mission is complete, leave it
// and see the results, and their worlds' digests at the end agree, each running its share. The
// second presses the target key (T) as its mission begins: the chat line the lobby kept open
// is closed then, so the key is a control and nothing is typed.
TEST_F(LobbyRun, ACooperativeMissionIsWonByOneWalkingIntoTheWinZone) {
  prepare(2);
  for (int slot : {0, 1}) {
    ini(slot, "-debug");
    install_coop_fixture(run_->dir(slot));
  }
  for (int slot : {0, 1})
    run_->script(slot, click_at(12, COOP.x, COOP.y) + click_at(12.5, WORLD_UP.x, WORLD_UP.y) +
                           click_at(14, READY.x, READY.y) +
                           click_at(23, SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y) +
                           (slot == 0 ? "30 key Up down\n38 key Up up\n" : "") +
                           (slot == 1 ? "21.5 key T down\n21.6 key T up\n22.2 key T down\n22.3 key T up\n" : "") +
                           escape_at(39));
  play(50, 2);
  std::string digests[2];
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    ASSERT_NO_FATAL_FAILURE(expect_coop_mission_won(l, run_->logs()));
    digests[slot] = mission_digest(run_->console(slot));
    // No console line in the mission: neither the lobby's "_" nor a typed "T_".
    const int launch = frames_at(l, 50, 300, 255, "Launching mission 1 (NORMAL)").at(0);
    for (const LoggedText& t : l)
      if (t.frame > launch && t.x == 10 && t.y == 5) ADD_FAILURE() << t.frame << " " << t.text;
    if (slot == 1) {
      // The mission's clock was running within the second before the first press.
      const auto clock = frames_at(l, 157, 2, 252, "0:00");
      ASSERT_FALSE(clock.empty());
      EXPECT_GT(clock.front(), 20.5 * 70);
      EXPECT_LT(clock.front(), 21.5 * 70);
    }
  }
  expect_one_world_shared(digests);
}

// A cooperative mission whose objective wants both of two walkers destroyed, each worth one
// through its death row; the first destroys itself (every copy the four players' game gave it)
// five seconds in, the second stands. On each of the four machines the objective reads 1/2 and
// the mission never completes; leaving, each sees it incomplete, and their worlds agree: the
// second walker's two copies.
TEST_F(LobbyRun, OneOfTwoWalkersDestroyedCountsOnceOnEachOfFourMachines) {
  prepare(4);
  for (int slot = 0; slot < 4; ++slot) {
    ini(slot, "-debug");
    datagen::MissionFolder m;
    const datagen::MissionFolder starter = datagen::starter_mission(5, 1);
    for (int i = 0; i < 16; ++i) m.layout.slots[i] = starter.layout.slots[i];
    m.sky = starter.sky;
    m.objectives.push_back({0, 2, 0, "Destroy both practice walkers."});
    m.events.push_back({"mission", 1, 0, 1, 0, 0, 99, 0, 0, ""});
    m.scripts.push_back({{'P', 80, -1}, {'D', 0, -1}});
    m.scripts.push_back({{'P', 999, -1}, {'L', 1, -1}});
    // Ids 1 and 6: three copies and two in a game of four.
    m.layout.bots.push_back({0, 250, 450, 0, 1, 0, 0});
    m.layout.bots.push_back({0, 270, 450, 1, 1, 0, 0});
    ASSERT_TRUE(datagen::write_mission_folder((run_->dir(slot) / "GAMEDATA" / "world_5" / "miss1").string(), m));
    run_->script(slot, click_at(12, COOP.x, COOP.y) + click_at(12.5, WORLD_UP.x, WORLD_UP.y) +
                           click_at(14, READY.x, READY.y) + click_at(23, SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y) +
                           "36 key F5 down\n36.1 key F5 up\n37 capture coop_one_of_two\n" + escape_at(39) + escape_at(39.5));
  }
  play(44, 4);
  std::string world;
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    ASSERT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 (NORMAL)").size(), 1u) << run_->logs();
    EXPECT_TRUE(frames_of(l, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
    // The objectives view: the count beside the objective, and the mission's state below.
    EXPECT_FALSE(frames_of(l, "1/2").empty());
    EXPECT_TRUE(frames_of(l, "2/2").empty());
    EXPECT_FALSE(frames_of(l, "MISSION INCOMPLETE").empty());
    const std::string digest = mission_digest(run_->console(slot));
    ASSERT_NE(digest.find(" here "), std::string::npos) << run_->console(slot);
    const std::string lists = digest.substr(0, digest.find(" here ")) + digest.substr(digest.find(" hash "));
    if (slot == 0) world = lists;
    EXPECT_EQ(lists, world);
  }
  EXPECT_NE(world.find(" 1:2 "), std::string::npos) << world;
  programrun::expect_capture_in(run_->dir(0) / "captures", "coop_one_of_two", 320, 200);
}

}  // namespace

namespace {

using namespace netgame;

class CustomWorldRun : public NetGameRun {};

// Two machines vote a cooperative game and raise its world past 5 to 6, which the starter's
// planet picture for it offers. Each arms from the first custom mission's "equip.dat" (four
// bots, chassis 1 to 4, and two light lasers among the stock), then both launch that mission.
TEST_F(CustomWorldRun, ACooperativeGameVotesTheCustomWorldArmsFromItsEquipmentAndLaunches) {
  prepare(2);
  constexpr Point BAY{90, 350}, LASER_RACK{400, 217}, NEXT_BOT{165, 456};
  for (int slot : {0, 1})
    run_->script(slot, click_at(12, COOP.x, COOP.y) + click_at(12.5, WORLD_UP.x, WORLD_UP.y) +
                           click_at(13, WORLD_UP.x, WORLD_UP.y) + click_at(14, READY.x, READY.y) +
                           click_at(23, BAY.x, BAY.y) + click_at(25, LASER_RACK.x, LASER_RACK.y) +
                           click_at(26, NEXT_BOT.x, NEXT_BOT.y) + click_at(27, NEXT_BOT.x, NEXT_BOT.y) +
                           click_at(28, NEXT_BOT.x, NEXT_BOT.y) + escape_at(29) +
                           click_at(31, SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y));
  play(40, 2);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    // The vote's world: 1, then 5, then 6.
    EXPECT_FALSE(frames_at(l, 130, 385, 255, "6").empty()) << run_->logs();
    for (int bot = 1; bot <= 4; ++bot)
      EXPECT_FALSE(frames_at(l, 81, 351, 101, "Bot Number : " + std::to_string(bot)).empty()) << bot;
    EXPECT_FALSE(frames_at(l, 405, 20, 101, "Light Laser").empty());
    EXPECT_FALSE(frames_at(l, 405, 110, 101, "- quantity: 2").empty());
    int launched = 0;
    for (const LoggedText& t : l) launched += t.x == 50 && t.y == 300 && t.text.rfind("Launching mission 1 ", 0) == 0;
    EXPECT_GT(launched, 0);
  }
}

}  // namespace

namespace {

using namespace netgame;

// A late arrival searching for the game of a real host (slot 0), from the station's login
// (slot 1), with a third machine (the vdpeer tool, slot 2) for some rows: a player of the game,
// or a stranger answering the search.
struct Refusal {
  const char* name;
  std::string (*host)();                   // the host's input script
  const char* handle;                      // the searcher's name, or null for its own
  double login_at;                         // when the searcher starts its search
  std::vector<std::string> (*peer)(int);   // the vdpeer's arguments for the run's seconds, or null
  int seconds;
  const char* text;  // what the searcher is told; null: it joins
  int peer_reason;   // the reason of a rejection the vdpeer receives, 0 none
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

constexpr Point REGENERATION{161, 178};

std::string fifteen_computer_players() {
  std::string s;
  for (int k = 0; k < 15; ++k) s += click_at(11 + 0.3 * k, MORE_CPUS.x, MORE_CPUS.y);
  return s;
}
std::string alone() { return ""; }
// Alone in an anarchy game without regeneration: ready, arm and vote, and the mission runs.
std::string anarchy_without_regeneration() {
  return click_at(11, REGENERATION.x, REGENERATION.y) + click_at(12, READY.x, READY.y) + escape_at(20);
}
// Alone in a cooperative game: ready, the ship room's launch, and the mission runs.
std::string cooperative_mission() {
  return click_at(11, COOP.x, COOP.y) + click_at(12, READY.x, READY.y) +
         click_at(20, SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y);
}
// Ready and voting with a player of the vdpeer tool, which never says that it plays: the host
// waits for it to load.
std::string ready_and_vote() { return click_at(13, READY.x, READY.y) + escape_at(21); }

// The player for ready_and_vote: before it joins it asks under a version the game does not
// speak, then joins as PEERA (id 1), is ready and votes for mission 1.
std::vector<std::string> loading_player(int seconds) {
  const std::vector<uint8_t> vote1 = {PKT_MISSION_VOTE, 1, 1, 1, 1, 51, 0, 0, 0, 103, 100};
  std::vector<std::string> args =
      scripted_player(2, 1, "PEERA", {{"13.5-17/1", {PKT_READY}}, {"20-23/1", vote1}}, seconds);
  args.insert(args.end(), {"--send", "9:0:" + hex(join_request(2, "PEERA", 47))});
  return args;
}
// A stranger answering the searcher (slot 1) with "game full" all through its search.
std::vector<std::string> racing_stranger(int seconds) {
  return {"--humans", "1", "--id", "0", "--seconds", std::to_string(seconds), "--send", "8-18/0.03:1:0c01000000"};
}

class RefusalRun : public NetGameRun, public testing::WithParamInterface<Refusal> {};

// The searcher searches for its whole round, is told the host's reason and returns to the
// login, while the host plays on alone; or, with a stranger's rejections all through its
// search, it joins the host that takes it.
TEST_P(RefusalRun, ALateArrivalIsToldTheHostsReasonOrJoins) {
  const Refusal& r = GetParam();
  prepare(r.peer ? 3 : 2, {1, 2}, "vd_refusal");
  if (r.handle) ini(1, std::string("-handle ") + r.handle);
  run_->script(0, r.host());
  run_->script(1, std::string(TO_LOGIN) + click_at(r.login_at, NETWORK_LOGIN.x, NETWORK_LOGIN.y));
  const std::vector<std::string> env = {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(r.seconds),
                                        "VD_NET_SYNC=" + std::to_string(r.peer ? 3 : 2)};
  for (int slot : {0, 1}) ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {}, env));
  if (r.peer) {
    std::vector<std::string> args = r.peer(r.seconds);
    args.insert(args.end(), {"--log", "peer.log"});
    ASSERT_TRUE(run_->start(2, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=virtual", "VD_NET_SYNC=3"}));
  }
  ASSERT_TRUE(run_->wait(240)) << run_->logs();

  const auto l = log(1);
  const auto searching = frames_at(l, 255, 186, 252, "Searching for network game");
  ASSERT_FALSE(searching.empty()) << run_->logs();
  if (!r.text) {
    EXPECT_TRUE(shows(l, "Joining game (voting)")) << run_->logs();
    EXPECT_TRUE(frames_of(l, "Rejected:  game full").empty());
    EXPECT_EQ(rows(l).size(), 2u);
    EXPECT_EQ(rows(log(0)).size(), 2u);
    return;
  }
  // One round of six seconds (70 frames a second), then the host's reason and the login.
  EXPECT_GE(double(searching.size()), 6 * 70 - 10) << run_->dir(1);
  EXPECT_LE(double(searching.size()), 6 * 70 + 10);
  const auto rejected = frames_at(l, 160, 350, 47, std::string("Rejected:  ") + r.text);
  ASSERT_FALSE(rejected.empty()) << run_->logs();
  EXPECT_GT(rejected.front(), searching.back());
  const auto login = frames_of(l, "Login to Network Game");
  ASSERT_FALSE(login.empty());
  EXPECT_GT(login.back(), rejected.back());
  for (const char* never : {"Starting game..", "Trying again..", "Joining game (voting)"})
    EXPECT_TRUE(frames_of(l, never).empty()) << never;
  // The host plays on without the searcher.
  for (const LoggedText& t : log(0)) EXPECT_EQ(t.text.rfind("PLAYER2", 0), std::string::npos) << t.frame;
  if (r.peer_reason) {
    std::istringstream received(netlaunch::slurp(run_->dir(2) / "peer.log"));
    int told = 0;
    for (long ms, sender, type, first; received >> ms >> sender >> type >> first;)
      if (type == PKT_REJECTED) {
        EXPECT_EQ(first, r.peer_reason);
        ++told;
      }
    EXPECT_EQ(told, 1) << run_->dir(2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusalRun,
    testing::Values(
        Refusal{"AGameOfOneHumanAndFifteenComputerPlayersIsFull", fifteen_computer_players, nullptr, 17, nullptr,
                27, "game full", 0},
        Refusal{"ANameTakenByTheHost", alone, "PLAYER1", 9, nullptr, 19, "name already in use", 0},
        Refusal{"AnAnarchyMissionWithoutRegeneration", anarchy_without_regeneration, nullptr, 25, nullptr, 35,
                "no-regeneration game in progress, please try again", 0},
        Refusal{"ACooperativeMission", cooperative_mission, nullptr, 25, nullptr, 35,
                "coop mission in progress, join when complete", 0},
        // The peer's request under version 47 is refused as another version.
        Refusal{"TheHostWaitingForAPlayerToLoadIsBusy", ready_and_vote, nullptr, 23, loading_player, 33, "busy",
                6},
        Refusal{"AStrangersRejectionsRaceTheHostsAnswer", alone, nullptr, 9, racing_stranger, 19, nullptr, 0}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
