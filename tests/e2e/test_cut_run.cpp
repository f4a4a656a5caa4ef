// A big free-for-all game through the real program: eight machines (four where eight are not
// needed) and computer players, one machine's network cut for 30 s (less where the row says),
// less than the drop time (40 s), while players kill each other, one leaves the game and another joins. Each row first
// checks from what the cut machine's card lost that a kill, a pickup and a new bot fell inside
// the cut. When the cut machine is heard again it learns who came and who went and what changed
// the world meanwhile, and the others learn what it did: every machine that stays ends the
// mission with one world, one kill table and one roster, and nobody is dropped or shown about
// to time out for longer than the cut. Rows vary the cut: one way only, the host's, two
// machines at once (the host one of them) around a leave, one that starts during a joiner's
// world transfer, sixteen participants with a leaver whose computer players die meanwhile, and
// one of 8 s, shorter than the stall time (10 s), that nobody is warned about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "machine/netwire.h"
#include "net/messages.h"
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
  int humans = MACHINES;  // at the start
  int cpus = 4;
  std::vector<int> cut = {5};  // the machines cut from cut_at for 30 s
  bool one_way = false;        // only what they send is lost
  double leave_at = 0;         // PLAYER2 leaves the game then (0: stays)
  double join_at = 0;          // a machine more logs in then (0: none)
  double cut_at = 32;
  double cut_for = 30;
  double end_at = 90;  // every pilot ends the mission then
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

// The free-for-all fixture with the humans' slots in pairs in the west, the first of each pair
// with the second in its sights, and the computer players' slots (from `humans` on) close
// together in the east, far beyond sight of the humans: they fight each other, and leave the
// humans alive to the mission's end.
void install_cut_fixture(const fs::path& start, int humans) {
  datagen::MissionFolder m;
  m.sky = datagen::starter_mission(4, 1).sky;
  for (int i = 0; i < 16; ++i) {
    m.layout.slots[i] = i < humans ? datagen::LayoutSlot{60 + 40 * (i / 2), 60 + ANARCHY_PAIR_GAP * (i % 2), 0}
                                   : datagen::LayoutSlot{400 + 20 * ((i - humans) % 4), 400 + 20 * ((i - humans) / 4), 0};
    m.layout.objects.push_back({200 + (i % 2 ? 50 : 4), 30, 150 + 20 * i});
  }
  const fs::path folder = start / "GAMEDATA" / "world_4" / "miss1";
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
}

// A message that a machine's card lost (VD_NET_LOST): coming in or going out, the machine
// time, the slot that sent it, its bytes and the sender's id behind them.
struct LostMessage {
  bool in;
  int ms, from;
  std::vector<uint8_t> bytes;
  int16_t sender() const { return static_cast<int16_t>(bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8); }
};

std::vector<LostMessage> lost_messages(const fs::path& file) {
  std::vector<LostMessage> out;
  std::ifstream in(file);
  std::string way, hex;
  for (int ms; in >> way >> ms >> hex;) {
    std::vector<uint8_t> p;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) p.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // The IPX header, the driver's sequence number, then the message layer's datagram.
    constexpr size_t DATA = IPX_HEADER_BYTES + 4;
    if (p.size() <= DATA) continue;
    const int from = net_node_slot(p.data() + IPX_SRC_NODE);
    for (size_t at = DATA + 1, n = 0; n < p[DATA] && at + 2 <= p.size(); ++n) {
      const size_t length = p[at] | p[at + 1] << 8;
      if (length < 3 || at + 2 + length > p.size()) break;
      out.push_back({way == "in", ms, from, std::vector<uint8_t>(p.begin() + long(at) + 2, p.begin() + long(at + 2 + length))});
      at += 2 + length;
    }
  }
  return out;
}

bool lost_type(const std::vector<LostMessage>& lost, uint8_t type) {
  return std::any_of(lost.begin(), lost.end(), [type](const LostMessage& m) { return m.bytes[0] == type; });
}

class CutRun : public NetGameRun, public testing::WithParamInterface<Window> {};

// Every machine votes the row's computer players and no shields, is ready at 13 s and arms
// until 22 s; the mission starts a few seconds later. The roster's first human (the host,
// PLAYER1) stands behind the second with it in its sights and fires from 34 s to 80 s (or to
// 8 s before the row's end), through the cut (from 32 s to 62 s unless the row says otherwise),
// while the computer players fight
// each other; the first of the middle pair (by the roster's order) fires at its second too,
// for the rows that cut the host off. The fallen come back at a click. PLAYER2 leaves the game when
// the row says, and a machine more logs in and enters the mission. Every pilot ends the
// mission at 90 s (or when the row says), and the kill scores go back to the setup screen at a
// click.
TEST_P(CutRun, TheCutMachineLearnsWhatItMissedAndEveryoneEndsInOneWorld) {
  const Window w = GetParam();
  const int joiner = w.join_at > 0 ? w.humans : -1;
  const int machines = w.humans + (joiner >= 0 ? 1 : 0);
  prepare(machines, joiner >= 0 ? std::vector<int>{joiner} : std::vector<int>{}, "vd_cut");
  // By the roster's order (PLAYER1, then the others from the last down to PLAYER2 as they
  // joined) the leaver is the last human: it hosts a computer player only when every human
  // does, and what a leaver had sent during the cut reaches a cut machine only as the others
  // tell it again.
  const int leaver = 1;
  const auto is_cut = [&](int slot) { return std::find(w.cut.begin(), w.cut.end(), slot) != w.cut.end(); };
  for (int slot = 0; slot < machines; ++slot) {
    ASSERT_NO_FATAL_FAILURE(install_cut_fixture(run_->dir(slot), w.humans));
    ini(slot, "-debug");
    std::string s;
    if (slot == joiner) {
      s = std::string(TO_LOGIN) + click_at(w.join_at, NETWORK_LOGIN.x, NETWORK_LOGIN.y);
      for (int k = 0; k < 4; ++k) s += click_at(w.join_at + 14 + 3 * k, LAUNCH.x, LAUNCH.y);
    } else {
      for (int k = 0; k < w.cpus; ++k) s += click_at(10 + 0.15 * k, MORE_CPUS.x, MORE_CPUS.y);
      s += click_at(12, SHIELDS.x, SHIELDS.y) + click_at(13, READY.x, READY.y) + escape_at(22);
    }
    if (is_cut(slot)) {
      char c[80];
      std::snprintf(c, sizeof c, "%.2f net %s\n%.2f net %s\n", w.cut_at, w.one_way ? "loss 100" : "cut",
                    w.cut_at + w.cut_for, w.one_way ? "loss 0" : "restore");
      s += c;
    }
    if (slot == 0 || slot == w.humans / 2) s += hold_fire(34, std::min(80.0, w.end_at - 8));
    if (w.leave_at > 0 && slot == leaver) {
      s += escape_at(w.leave_at) + escape_at(w.leave_at + 0.5) + escape_at(w.leave_at + 2) + escape_at(w.leave_at + 4);
    } else {
      // The fallen fly again.
      for (double at : {56.0, 66.0, 76.0, 84.0, 88.5})
        if (at < w.end_at) s += click_at(at, 320, 240);
      s += escape_at(w.end_at) + escape_at(w.end_at + 0.5) + click_at(w.end_at + 6, 320, 440);
    }
    run_->script(slot, s);
  }
  play_with(static_cast<int>(w.end_at) + 10, machines, {"VD_NET_LOST=lost.log"});

  // What the cut machines missed: a kill, a pickup laid or taken and a new bot, each inside
  // the cut; for a one-way cut what the others missed of the cut machine's.
  for (int slot : w.cut) {
    SCOPED_TRACE(slot);
    std::vector<LostMessage> lost;
    for (const LostMessage& m : lost_messages(run_->dir(slot) / "lost.log"))
      if (m.in != w.one_way) lost.push_back(m);
    ASSERT_FALSE(lost.empty());
    EXPECT_GE(lost.front().ms, w.cut_at * 1000);
    EXPECT_LE(lost.back().ms, (w.cut_at + w.cut_for) * 1000 + 100);  // the frame of the restore
    EXPECT_TRUE(lost_type(lost, PKT_KILL));
    EXPECT_TRUE(lost_type(lost, PKT_PICKUP) || lost_type(lost, PKT_PICKUP_TAKEN));
    EXPECT_TRUE(lost_type(lost, PKT_SPAWN_PLAYER_BOT));
    if (w.leave_at > 0 && w.cpus + w.humans == 16) {
      // The leaver told of its computer player's death and new bot, and left.
      bool its_computer_player_died = false, new_bot = false, left = false;
      for (const LostMessage& m : lost) {
        if (m.from != leaver) continue;
        if (m.bytes[0] == PKT_KILL) its_computer_player_died |= static_cast<int16_t>(m.bytes[1] | m.bytes[2] << 8) != m.sender();
        new_bot |= m.bytes[0] == PKT_SPAWN_PLAYER_BOT;
        left |= m.bytes[0] == PKT_LEAVE;
      }
      EXPECT_TRUE(its_computer_player_died);
      EXPECT_TRUE(new_bot);
      EXPECT_TRUE(left);
    }
    if (w.cut_at != 32) {
      // The cut began after the host told that the world went to the joiner, and before it
      // told that it was sent; the cut machine had told its pilot's death before.
      EXPECT_TRUE(lost_type(lost, PKT_GAME_DATA_END));
      EXPECT_FALSE(lost_type(lost, PKT_JOINER));
      const std::string victim = "PLAYER" + std::to_string(slot + 1) + " killed by";
      const auto l = log(0);
      EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const LoggedText& t) {
        return t.frame < w.cut_at * FRAMES_PER_SECOND && t.text.rfind(victim, 0) == 0;
      }));
    }
  }

  std::vector<int> stayed;
  for (int slot = 0; slot < machines; ++slot)
    if (!(w.leave_at > 0 && slot == leaver)) stayed.push_back(slot);
  std::string world;
  std::map<std::pair<int, int>, std::string> table;
  std::vector<std::string> roster_rows;
  for (int slot : stayed) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();
    const auto l = log(slot);
    EXPECT_FALSE(shows(l, "Ejected from game by")) << run_->dir(slot);
    // A cut shorter than the drop time drops nobody; a cut machine is told of the leaver as
    // the others were (the joiner had it in its roster for a moment at the most).
    if (w.leave_at > 0 && slot != joiner) {
      EXPECT_TRUE(shows(l, "PLAYER2 exited game"));
    }
    std::map<std::string, std::pair<int, int>> warned;
    for (const LoggedText& t : l) {
      if (t.text.find(" timed out") != std::string::npos) ADD_FAILURE() << t.frame << " " << t.text;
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
  EXPECT_EQ(roster_rows.size(), static_cast<size_t>(w.humans + w.cpus - (w.leave_at > 0 ? 1 : 0) + (joiner >= 0 ? 1 : 0)))
      << testing::PrintToString(roster_rows);
}

Window row(const char* name) { return Window{name}; }

INSTANTIATE_TEST_SUITE_P(
    Windows, CutRun,
    testing::Values(row("Kills"), Window{"Leave", MACHINES, 4, {5}, false, 40},
                    Window{"Join", MACHINES, 4, {5}, false, 0, 34}, Window{"LeaveAndJoin", MACHINES, 4, {5}, false, 40, 34},
                    // Four humans where eight are not needed: the host's target is PLAYER4, the
                    // middle pair's PLAYER2.
                    Window{"OneWay", 4, 4, {3}, true}, Window{"HostCut", 4, 4, {0}},
                    Window{"TwoCutOneTheHost", 4, 4, {0, 3}, false, 40},
                    // The cut machine is the host's target: it tells its pilot's death a few
                    // seconds before the world goes to the joiner, which holds that kill and must
                    // not count it again when the cut machine tells it again.
                    Window{"CutDuringTransfer", MACHINES, 4, {7}, false, 0, 34, 48.7, 20},
                    // Four humans and twelve computer players: PLAYER2 hosts three.
                    Window{"SixteenLeaverHostsComputerPlayers", 4, 12, {3}, false, 54},
                    Window{"ShorterThanTheStallTime", 4, 4, {3}, false, 0, 0, 32, 8, 62}),
    [](const testing::TestParamInfo<Window>& info) { return std::string(info.param.name); });

}  // namespace
