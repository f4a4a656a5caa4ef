// A big free-for-all game through the real program: eight machines and four computer players,
// one machine's network cut for 30 s, less than the drop time (40 s), while players kill each
// other, one leaves the game and a ninth joins. When the cut machine is heard again it learns
// who came and who went and what changed the world meanwhile, and the others learn what it did:
// every machine that stays ends the mission with one world, one kill table and one roster, and
// nobody is dropped or shown about to time out for longer than the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/net_game.h"

namespace {

using namespace netgame;

constexpr Point SHIELDS{66, 178};
constexpr Point LAUNCH{313, 13};
constexpr int MACHINES = 8;
// Frames of a second.
constexpr int FRAMES_PER_SECOND = 70;

struct Window {
  const char* name;
  bool leave;  // a player leaves the game during the cut
  bool join;   // a ninth machine joins during the cut
};

std::string hold_fire(double from, double to) {
  char s[200];
  std::snprintf(s, sizeof s, "%.2f mouse left down\n%.2f mouse right down\n%.2f mouse left up\n%.2f mouse right up\n",
                from, from, to, to);
  return s;
}

// Everything the kill table showed in the frame, by place: names, counts, scores, deaths.
std::map<std::pair<int, int>, std::string> kill_table(const std::vector<LoggedText>& log, int frame) {
  std::map<std::pair<int, int>, std::string> table;
  for (const LoggedText& t : log)
    if (t.frame == frame && t.y <= 222 && t.x != 540) table[{t.x, t.y}] = t.text;
  return table;
}

// The free-for-all fixture with the humans' slots (0..7) in pairs in the west, the first of
// each pair with the second in its sights, and the computer players' (8..15) close together in
// the east, far beyond sight of the humans: they fight each other, and leave the humans alive
// to the mission's end.
void install_cut_fixture(const fs::path& start) {
  datagen::MissionFolder m;
  m.sky = datagen::starter_mission(4, 1).sky;
  for (int i = 0; i < 16; ++i) {
    m.layout.slots[i] = i < 8 ? datagen::LayoutSlot{60 + 40 * (i / 2), 60 + ANARCHY_PAIR_GAP * (i % 2), 0}
                              : datagen::LayoutSlot{400 + 20 * ((i - 8) % 4), 400 + 20 * ((i - 8) / 4), 0};
    m.layout.objects.push_back({200 + (i % 2 ? 50 : 4), 30, 150 + 20 * i});
  }
  const fs::path folder = start / "GAMEDATA" / "world_4" / "miss1";
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
}

class CutRun : public NetGameRun, public testing::WithParamInterface<Window> {};

// Every machine votes four computer players and no shields, is ready at 13 s and arms until
// 22 s; the mission starts a few seconds later. The roster's first human (the host, PLAYER1)
// stands behind the second with it in its sights and fires from 36 s to 42 s, inside the cut of
// PLAYER6 (32 s to 62 s), while the computer players fight each other; the fallen come back at
// a click. With `leave` PLAYER2 leaves the game at 40 s; with `join` a ninth machine logs in at
// 34 s and enters the mission. Every pilot ends the mission at 90 s, and the kill scores go
// back to the setup screen at a click.
TEST_P(CutRun, TheCutMachineLearnsWhatItMissedAndEveryoneEndsInOneWorld) {
  const Window w = GetParam();
  const int machines = MACHINES + (w.join ? 1 : 0);
  prepare(machines, w.join ? std::vector<int>{MACHINES} : std::vector<int>{}, "vd_cut");
  // By the roster's order (PLAYER1, then PLAYER8 down to PLAYER2 as they joined) the cut
  // machine hosts a computer player and the leaver, last of the humans, none: what a leaver
  // alone had sent during the cut is lost with it.
  const int cut = 5, leaver = 1;
  for (int slot = 0; slot < machines; ++slot) {
    ASSERT_NO_FATAL_FAILURE(install_cut_fixture(run_->dir(slot)));
    ini(slot, "-debug");
    std::string s;
    if (slot == MACHINES) {
      s = std::string(TO_LOGIN) + click_at(34, NETWORK_LOGIN.x, NETWORK_LOGIN.y);
      for (int k = 0; k < 4; ++k) s += click_at(48 + 3 * k, LAUNCH.x, LAUNCH.y);
    } else {
      for (int k = 0; k < 4; ++k) s += click_at(10 + 0.5 * k, MORE_CPUS.x, MORE_CPUS.y);
      s += click_at(12, SHIELDS.x, SHIELDS.y) + click_at(13, READY.x, READY.y) + escape_at(22);
    }
    if (slot == cut) s += "32 net cut\n62 net restore\n";
    if (slot == 0) s += hold_fire(36, 42);
    if (w.leave && slot == leaver) {
      s += escape_at(40) + escape_at(40.5) + escape_at(42) + escape_at(44);
    } else {
      // The fallen fly again.
      s += click_at(56, 320, 240) + click_at(66, 320, 240);
      s += escape_at(90) + escape_at(90.5) + click_at(96, 320, 440);
    }
    run_->script(slot, s);
  }
  play(100, machines);

  std::vector<int> stayed;
  for (int slot = 0; slot < machines; ++slot)
    if (!(w.leave && slot == leaver)) stayed.push_back(slot);
  std::string world;
  std::map<std::pair<int, int>, std::string> table;
  std::vector<std::string> roster_rows;
  for (int slot : stayed) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();
    const auto l = log(slot);
    EXPECT_FALSE(shows(l, "Ejected from game by")) << run_->dir(slot);
    // A cut shorter than the drop time drops nobody; the cut machine is told of the leaver.
    std::map<std::string, std::pair<int, int>> warned;
    for (const LoggedText& t : l) {
      if (t.text.find(" timed out") != std::string::npos && !(w.leave && t.text == "Received packet - PLAYER2 timed out"))
        ADD_FAILURE() << t.frame << " " << t.text;
      const size_t at = t.text.find(" about to timeout");
      if (at == std::string::npos) continue;
      warned.try_emplace(t.text.substr(0, at), t.frame, t.frame).first->second.second = t.frame;
    }
    // Shown from ten seconds into the silence, a warning ends when the player is heard again
    // (or is known to have left): well inside the cut's 30 s.
    for (const auto& [name, span] : warned)
      EXPECT_LE(span.second - span.first, 25 * FRAMES_PER_SECOND) << name << " " << span.first << ".." << span.second;
    const std::string digest = mission_digest(run_->console(slot));
    ASSERT_NE(digest.find(" here "), std::string::npos) << run_->console(slot);
    const std::string one = digest.substr(0, digest.find(" here ")) + digest.substr(digest.find(" hash "));
    if (world.empty()) world = one;
    EXPECT_EQ(one, world) << slot;

    const auto now = rows(l);
    if (roster_rows.empty()) roster_rows = now;
    EXPECT_EQ(now, roster_rows) << testing::PrintToString(now);
    // The kill table once every player has finished.
    int all_finished = 0;
    for (const LoggedText& t : l)
      if (t.x == 320 && t.text.find(" finished") != std::string::npos) all_finished = t.frame;
    ASSERT_NE(all_finished, 0) << run_->dir(slot);
    const auto t = kill_table(l, all_finished);
    if (table.empty()) table = t;
    EXPECT_EQ(t, table) << slot;
  }
  EXPECT_EQ(roster_rows.size(), static_cast<size_t>(MACHINES + 4 - (w.leave ? 1 : 0) + (w.join ? 1 : 0)))
      << testing::PrintToString(roster_rows);
}

INSTANTIATE_TEST_SUITE_P(Windows, CutRun,
                         testing::Values(Window{"Kills", false, false}, Window{"Leave", true, false},
                                         Window{"Join", false, true}, Window{"LeaveAndJoin", true, true}),
                         [](const testing::TestParamInfo<Window>& info) { return std::string(info.param.name); });

}  // namespace
