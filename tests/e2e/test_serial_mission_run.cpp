// Network games over a null-modem cable played through the real program: two copies (COM2, over
// TCP on 127.0.0.1, in lockstep on the virtual clock) start at the station, log in with "Login
// to Serial Game", agree on the game on the setup screen and play it over the cable.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture_file.h"
#include "tests/support/net_game.h"
#include "tests/support/serial_ports.h"
#include "tools/save_writer.h"

namespace {

using namespace netgame;

constexpr Point SERIAL_LOGIN{311, 146};

class SerialMissionRun : public NetGameRun {
 protected:
  // Two machines at the station; RED (slot 0) sorts before BLUE, so it is roster entry 0 (its
  // start slot, the host's row) on both.
  void prepare_cable() {
    prepare(2, {0, 1}, "vd_serial_mission");
    ini(0, "-handle RED");
    ini(1, "-handle BLUE");
  }
  // Each player's script after the login, which both open at 4 s (a little apart, so their
  // login bytes differ).
  void scripts(const std::string& red, const std::string& blue) {
    run_->script(0, std::string(TO_LOGIN) + click_at(4, SERIAL_LOGIN.x, SERIAL_LOGIN.y) + red);
    run_->script(1, std::string(TO_LOGIN) + click_at(4.3, SERIAL_LOGIN.x, SERIAL_LOGIN.y) + blue);
  }
  // The same at 9600 baud, chosen on the login's options page; the logins at 4.5 and 4.8 s.
  void scripts_at_9600(const std::string& red, const std::string& blue) {
    constexpr Point OPTIONS{311, 252}, BAUD_9600{199, 218}, BACK{320, 357};
    const std::string login = std::string(TO_LOGIN) + click_at(3.4, OPTIONS.x, OPTIONS.y) +
                              click_at(3.7, BAUD_9600.x, BAUD_9600.y) + click_at(4, BACK.x, BACK.y);
    run_->script(0, login + click_at(4.5, SERIAL_LOGIN.x, SERIAL_LOGIN.y) + red);
    run_->script(1, login + click_at(4.8, SERIAL_LOGIN.x, SERIAL_LOGIN.y) + blue);
  }
  void play_cable(int seconds, const std::string& noise = "0") {
    const int cable = free_tcp_port();
    const std::string ends[2] = {"VD_COM2=listen:" + local(cable), "VD_COM2=connect:" + local(cable)};
    for (int slot = 0; slot < 2; ++slot)
      ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {},
                              {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(seconds), "VD_NET_SYNC=2",
                               ends[slot], "VD_COM2_NOISE=" + noise}));
    ASSERT_TRUE(run_->wait(240)) << run_->logs();
  }
};

// Both log in over the cable, vote a cooperative game in world 5 at the normal difficulty and
// launch its first (fixture) mission; RED walks into the win zone, both are told the mission is
// complete, leave it and see the results, and their worlds agree at the end. On a noisy line
// (one bit in a thousand wrong, so about one frame of a 20-byte message in five fails its
// checksum and is lost) the game plays on all the same.
class SerialCoopRun : public SerialMissionRun, public testing::WithParamInterface<const char*> {};

TEST_P(SerialCoopRun, ACooperativeMissionIsWonOverTheCable) {
  prepare_cable();
  for (int slot : {0, 1}) {
    ini(slot, "-debug");
    install_coop_fixture(run_->dir(slot));
  }
  const std::string both = click_at(8, COOP.x, COOP.y) + click_at(8.5, WORLD_UP.x, WORLD_UP.y) +
                           click_at(10, READY.x, READY.y) + click_at(19, SHIP_ROOM_LAUNCH.x, SHIP_ROOM_LAUNCH.y);
  scripts(both + "26 key Up down\n34 key Up up\n" + escape_at(35), both + escape_at(35));
  play_cable(46, GetParam());
  std::string digests[2];
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_FALSE(frames_at(l, 200, 160, 252, "WAITING FOR OTHER PLAYER TO LOGIN").empty()) << run_->logs();
    EXPECT_EQ(rows(l), (std::vector<std::string>{"RED ", "BLUE "}));
    ASSERT_NO_FATAL_FAILURE(expect_coop_mission_won(l, run_->logs()));
    digests[slot] = mission_digest(run_->console(slot));
  }
  expect_one_world_shared(digests);
}

INSTANTIATE_TEST_SUITE_P(Line, SerialCoopRun, testing::Values("0", "1000"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "0" ? "Clean" : "OneBitInAThousandWrong";
                         });

// A synced game over a noisy cable plays out the same every time: what reaches a port is
// taken, garbled or lost (to the noise, or to the other machine's UART check, which loops its
// port back while the first logs in) at the moment it arrives, however late the machine reads
// its socket. Both log in, vote a cooperative game and are ready by 12 s.
TEST_F(SerialMissionRun, ASyncedGameOverANoisyCableRepeats) {
  std::string texts[2][2];
  for (auto& run : texts) {
    prepare_cable();
    scripts(click_at(8, COOP.x, COOP.y) + click_at(10, READY.x, READY.y), click_at(10, READY.x, READY.y));
    ASSERT_NO_FATAL_FAILURE(play_cable(12, "1000"));
    for (int slot : {0, 1}) run[slot] = netlaunch::slurp(run_->dir(slot) / "text.log");
  }
  for (int slot : {0, 1}) {
    EXPECT_NE(texts[0][slot].find("WAITING FOR OTHER PLAYER TO LOGIN"), std::string::npos) << slot;
    // Compared whole, not printed: a log holds some thousand lines.
    EXPECT_TRUE(texts[0][slot] == texts[1][slot]) << "machine " << slot << " played differently the second time";
  }
}

// Every text of a frame, with its place and colour.
std::multiset<std::string> frame_texts(const std::vector<LoggedText>& log, int frame) {
  std::multiset<std::string> out;
  for (const LoggedText& t : log)
    if (t.frame == frame)
      out.insert(std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.colour) + " " + t.text);
  return out;
}

// A free-for-all game over the cable, without shields, on the fixture whose first two slots
// stand one behind the other: RED, behind BLUE, holds gun and rockets; then RED leaves the
// mission and waits on the kill scores for BLUE, who leaves too (with a second ESC, the first
// bringing a fresh bot). Both kill screens end alike, the same table, streaks and finished rows,
// with RED's kill of BLUE; a click returns each to the setup screen.
TEST_F(SerialMissionRun, AnAnarchyMissionEndsOnMatchingKillScreens) {
  prepare_cable();
  constexpr Point SHIELDS{66, 178};
  for (int slot : {0, 1}) ASSERT_NO_FATAL_FAILURE(install_anarchy_fixture(run_->dir(slot)));
  const std::string both = click_at(8, SHIELDS.x, SHIELDS.y) + click_at(9, READY.x, READY.y) + escape_at(18);
  scripts(both + "21 mouse left down\n21 mouse right down\n27 mouse left up\n27 mouse right up\n" + escape_at(29) +
              click_at(36, 320, 440),
          both + escape_at(32) + escape_at(32.5) + click_at(36, 320, 440));
  play_cable(40);
  std::multiset<std::string> last[2];
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u) << run_->logs();
    const auto both_finished = frames_at(l, 320, 252, 255, "BLUE finished");
    ASSERT_FALSE(both_finished.empty()) << run_->dir(slot);
    EXPECT_FALSE(frames_at(l, 320, 240, 255, "RED finished").empty());
    EXPECT_FALSE(frames_at(l, 12, 2, 252, "BLUE killed by RED").empty()) << "told in the mission";
    // Row RED, column BLUE: one kill; BLUE's deaths: one.
    EXPECT_FALSE(frames_at(l, 106, 30, 255, "1").empty()) << run_->dir(slot);
    EXPECT_FALSE(frames_at(l, 106, 222, 255, "1").empty());
    last[slot] = frame_texts(l, both_finished.back());
    // Back on the setup screen after the click.
    const auto setup = frames_at(l, 231, 432, 255, "CURRENT");
    ASSERT_FALSE(setup.empty());
    EXPECT_GT(setup.back(), both_finished.back());
  }
  EXPECT_EQ(last[0], last[1]);
  // RED waited for BLUE on its kill scores.
  const auto l0 = log(0);
  const auto waiting = frames_at(l0, 320, 252, 255, "waiting for BLUE to finish mission");
  ASSERT_FALSE(waiting.empty());
  EXPECT_LT(waiting.back(), frames_at(l0, 320, 252, 255, "BLUE finished").front());
  EXPECT_FALSE(frames_of(log(1), "RED exited mission").empty());
}

// An anarchy game at 9600 baud on a line with one bit in a thousand wrong. RED leaves the arming
// bay at 19 s, BLUE at 22 s: BLUE launches at once and waits for RED, which launches when BLUE's
// vote arrives and, finding BLUE's message 37 there, goes straight into its mission; its one 37
// is all that tells BLUE. In this run the noise once took it, and BLUE waited for good while RED
// played alone. Both reach the mission and print one world when they quit at 36 s, or, should
// one be dropped, both are told.
TEST_F(SerialMissionRun, OnANoisyLineAtNineThousandSixHundredBaudBothPlayOrBothAreTold) {
  prepare_cable();
  for (int slot : {0, 1}) ini(slot, "-debug");
  const std::string ready = click_at(10, READY.x, READY.y);
  scripts_at_9600(ready + escape_at(19), ready + escape_at(22));
  play_cable(36, "1000");
  const auto l0 = log(0), l1 = log(1);
  EXPECT_FALSE(frames_at(l0, 185, 213, 255, "9600").empty()) << "the rate chosen: " << run_->dir(0);
  for (const auto* l : {&l0, &l1}) EXPECT_EQ(frames_at(*l, 50, 300, 255, "Launching mission 1 ").size(), 1u);
  const bool told = (shows(l0, "BLUE timed out") && shows(l1, "Ejected from game by RED")) ||
                    (shows(l1, "RED timed out") && shows(l0, "Ejected from game by BLUE"));
  if (told) return;
  for (const auto* l : {&l0, &l1})
    EXPECT_LT(frames_of(*l, "WAITING FOR OTHER PLAYERS TO FINISH LOADING").size(), 70u) << run_->logs();
  std::string digests[2] = {mission_digest(run_->console(0)), mission_digest(run_->console(1))};
  expect_one_world_shared(digests);
}

// A cooperative game over the cable goes to the ship room; RED, the host, loads a world 1 game
// from its cryochamber (missions 1-5 done, 6 and 9 open, 9 current). The campaign state goes to
// BLUE as one message too long for a frame, in pieces; both holoprojectors then describe mission
// 9.
TEST_F(SerialMissionRun, AGameTheHostLoadsReachesTheOtherWithItsCurrentMission) {
  prepare_cable();
  datagen::SavedGame game;
  game.world = 1;
  game.states.assign(24, 0);
  for (int m = 1; m <= 5; ++m) game.states[size_t(m - 1)] = 2;
  game.states[5] = game.states[8] = 1;
  game.current_mission = 9;
  ASSERT_TRUE(datagen::write_saved_game((run_->dir(0) / "sav2.sav").string(), game));
  vd_test::write_fixture(run_->dir(0) / "filename.sav",
                         datagen::encode_save_names({"EMPTY", "EMPTY", "NINE", "EMPTY", "EMPTY", "EMPTY"}));
  constexpr Point CRYOCHAMBER{40, 200}, LOAD{220, 443}, CHAMBER_2{177, 150}, HOLOPROJECTOR{400, 150};
  const std::string both = click_at(8, COOP.x, COOP.y) + click_at(10, READY.x, READY.y);
  scripts(both + click_at(18, CRYOCHAMBER.x, CRYOCHAMBER.y) + click_at(20, LOAD.x, LOAD.y) +
              click_at(21, CHAMBER_2.x, CHAMBER_2.y) + escape_at(23) +
              click_at(25, HOLOPROJECTOR.x, HOLOPROJECTOR.y),
          both + click_at(25, HOLOPROJECTOR.x, HOLOPROJECTOR.y));
  play_cable(29);
  std::ifstream descriptions(run_->dir(0) / "GAMEDATA" / "world_1" / "misdesc.txt");
  std::string line9;
  for (int i = 0; i < 9; ++i) std::getline(descriptions, line9);
  ASSERT_FALSE(line9.empty());
  const auto l0 = log(0), l1 = log(1);
  const auto loaded = frames_at(l0, 275, 350, 255, "Game Loaded");
  ASSERT_FALSE(loaded.empty()) << run_->logs();
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = slot == 0 ? l0 : l1;
    const auto described = frames_at(l, 94, 123, 252, line9 + "\\n");
    EXPECT_FALSE(described.empty()) << line9 << "\n" << run_->dir(slot);
  }
}

}  // namespace
