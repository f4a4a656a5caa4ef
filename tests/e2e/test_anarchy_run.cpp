// A free-for-all network game played through the real program: four machines, each voting two
// computer players and no shields, launch the fixture mission whose start slots pair the players
// up at short range. Two pilots fire on the one in front of them; every machine is told of every
// kill, shows the same kill table, and returns to the setup screen at a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/net_game.h"

namespace {

using namespace netgame;

constexpr Point SHIELDS{66, 178};

// The "killed by" lines the message line showed, each once per showing, sorted: two kills told
// in a different order on two machines are the same news.
std::vector<std::string> kill_lines(const std::vector<LoggedText>& log) {
  std::vector<std::string> lines;
  int last_frame = -2;
  std::string last;
  for (const LoggedText& t : log) {
    if (t.x != 12 || t.y != 2 || t.text.find(" killed by ") == std::string::npos) continue;
    if (t.text != last || t.frame > last_frame + 1) lines.push_back(t.text);
    last = t.text;
    last_frame = t.frame;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Everything the kill table showed in the frame: names, the counts of who killed whom, scores,
// deaths and the streak lists, by place.
std::map<std::pair<int, int>, std::string> kill_table(const std::vector<LoggedText>& log, int frame) {
  std::map<std::pair<int, int>, std::string> table;
  for (const LoggedText& t : log)
    if (t.frame == frame && (t.y <= 222 || t.x == 540)) table[{t.x, t.y}] = t.text;
  return table;
}

// Gun and rockets held from `from` to `to`.
std::string hold_fire(double from, double to) {
  char s[200];
  std::snprintf(s, sizeof s, "%.2f mouse left down\n%.2f mouse right down\n%.2f mouse left up\n%.2f mouse right up\n",
                from, from, to, to);
  return s;
}

class AnarchyRun : public NetGameRun {};

// The host hosts PLAYER1 and the others join in the order PLAYER4, PLAYER3, PLAYER2 (as in the
// lobby's runs), so they stand at slots 0..3: PLAYER1 behind PLAYER4, PLAYER3 behind PLAYER2,
// and the computer players far off at slots 4 and 5. The mission starts about 20 s in; PLAYER1
// holds gun and rockets from 24 s to 30 s, PLAYER3 from 31 s to 37 s. Then each leaves with one
// ESC (the fixture holds no objective), the fallen too, from the wreck they watch.
TEST_F(AnarchyRun, FourMachinesSeeTheSameKillsAndKillTableAndReturnToTheSetupScreen) {
  prepare(4, {}, "vd_anarchy");
  for (int slot = 0; slot < 4; ++slot) {
    ASSERT_NO_FATAL_FAILURE(install_anarchy_fixture(run_->dir(slot)));
    std::string s = click_at(11, MORE_CPUS.x, MORE_CPUS.y) + click_at(11.5, MORE_CPUS.x, MORE_CPUS.y) +
                    click_at(12, SHIELDS.x, SHIELDS.y) + click_at(13, READY.x, READY.y) + escape_at(22);
    if (slot == 0) s += hold_fire(24, 30) + escape_at(38);
    if (slot == 2) s += hold_fire(31, 37) + escape_at(39);
    if (slot == 1 || slot == 3) s += escape_at(40);
    s += click_at(44, 320, 440);
    run_->script(slot, s);
  }
  play(47, 4);

  std::vector<std::string> kills[4];
  std::map<std::pair<int, int>, std::string> table[4];
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    // The roster as the setup screen shows it on the return.
    const auto last = rows(l);
    ASSERT_EQ(last.size(), 6u) << testing::PrintToString(last) << run_->logs();
    ASSERT_EQ(std::vector<std::string>(last.begin(), last.begin() + 4),
              (std::vector<std::string>{"PLAYER1 ", "PLAYER4 ", "PLAYER3 ", "PLAYER2 "}));
    ASSERT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u);
    kills[slot] = kill_lines(l);
    // The kill scores once everybody has finished, then the setup screen after the click.
    const auto all = frames_at(l, 320, 300, 255, std::string(last[5].substr(0, last[5].size() - 1)) + " finished");
    ASSERT_FALSE(all.empty()) << run_->dir(slot);
    EXPECT_FALSE(frames_at(l, 320, 252, 255, "PLAYER4 finished").empty());
    table[slot] = kill_table(l, all.back());
    const auto setup = frames_at(l, 231, 432, 255, "CURRENT");
    EXPECT_GT(setup.back(), all.back());
    EXPECT_TRUE(frames_of(l, "Hit ESC Again to Disconnect ").empty());
  }
  // The scripted kills, told everywhere along with whatever the computer players did.
  for (const char* k : {"PLAYER4 killed by PLAYER1", "PLAYER2 killed by PLAYER3"})
    EXPECT_EQ(std::count(kills[0].begin(), kills[0].end(), k), 1) << k << testing::PrintToString(kills[0]);
  for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(kills[slot], kills[0]) << slot;
  // Rows are the killers, columns the victims: PLAYER1 (row 0) killed PLAYER4 (column 1) once,
  // PLAYER3 (row 2) PLAYER2 (column 3); each of them scores 1, each victim died once.
  const auto& t = table[0];
  auto at = [&](int x, int y) { return t.count({x, y}) ? t.at({x, y}) : std::string("-"); };
  EXPECT_EQ(at(10, 30), "PLAYER1");
  EXPECT_EQ(at(76 + 30 * 1, 30), "1");
  EXPECT_EQ(at(76 + 30 * 3, 30 + 12 * 2), "1");
  EXPECT_EQ(at(76 + 30 * 1, 30 + 12 * 2), "0");
  EXPECT_EQ(at(556, 30), "1");
  EXPECT_EQ(at(556, 30 + 12 * 2), "1");
  EXPECT_EQ(at(76 + 30 * 1, 222), "1");
  EXPECT_EQ(at(76 + 30 * 3, 222), "1");
  for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(table[slot], table[0]) << slot;
}

// Two machines on the fixture with an objective nobody reaches, so that a pilot leaves with two
// ESCs, and no shields. PLAYER2 stands at slot 1 in PLAYER1's sights; PLAYER1 fires from 24 s on
// and PLAYER2's bot falls a few seconds into the mission. PLAYER2 presses ESC at 28 s and 28.6 s,
// as its bot falls: the first shows the hint, the second asks to leave, and its mission ends
// right after the fall's blast (35 nominal frames into it), which credits the kill. PLAYER1 is
// told that PLAYER2 exited the mission, and its kill screen shows PLAYER2 finished, never waiting.
TEST_F(AnarchyRun, APilotKilledAsItLeavesLeavesWithTwoEscsAndNoScreenWaitsForIt) {
  prepare(2, {}, "vd_fallen");
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_NO_FATAL_FAILURE(install_anarchy_fixture(run_->dir(slot), true));
    std::string s = click_at(12, SHIELDS.x, SHIELDS.y) + click_at(13, READY.x, READY.y) + escape_at(22);
    s += slot == 0 ? hold_fire(24, 30) + escape_at(31) + escape_at(31.5)
                   : escape_at(28) + escape_at(28.6);
    run_->script(slot, s);
  }
  play(34, 2);
  const auto l0 = log(0), l1 = log(1);
  const auto killed = frames_at(l1, 12, 2, 252, "PLAYER2 killed by PLAYER1");
  ASSERT_FALSE(killed.empty()) << run_->logs();
  // The cockpit's clock went as the bot fell, and the ESCs came after.
  int cockpit = 0;
  for (const LoggedText& t : l1)
    if (t.x == 157 && t.y == 2 && t.colour == 252 && t.frame < killed[0]) cockpit = t.frame;
  const auto hint = frames_at(l1, 12, 2, 252, "Hit ESC Again to Exit");
  ASSERT_FALSE(hint.empty()) << run_->dir(1);
  EXPECT_GT(hint[0], cockpit) << "the first ESC came as the bot fell";
  EXPECT_LT(hint[0] - cockpit, 70) << "within a second of the fall";
  // The kill screen, within half a second of the blast.
  const auto own = frames_at(l1, 320, 240, 255, "waiting for PLAYER1 to finish mission");
  ASSERT_FALSE(own.empty()) << run_->dir(1);
  EXPECT_GT(own[0], killed.back());
  EXPECT_LT(own[0] - killed[0], 35);

  EXPECT_FALSE(frames_of(l0, "PLAYER2 killed by PLAYER1").empty()) << run_->dir(0);
  const auto exited = frames_of(l0, "PLAYER2 exited mission");
  ASSERT_FALSE(exited.empty()) << run_->dir(0);
  EXPECT_FALSE(frames_at(l0, 320, 252, 255, "PLAYER2 finished").empty()) << run_->dir(0);
  EXPECT_TRUE(frames_of(l0, "waiting for PLAYER2 to finish mission").empty());
  // Both kill screens count PLAYER1's kill of PLAYER2 (row 0, column 1).
  for (const auto* l : {&l0, &l1}) EXPECT_FALSE(frames_at(*l, 76 + 30 * 1, 30, 255, "1").empty());
}

}  // namespace
