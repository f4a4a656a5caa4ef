// Network games played through the real program: several copies of the starter data started
// together on the stand-in network (loopback only, in lockstep on the virtual clock), the input
// scripts' clicks on the login and setup screens, and the fixture missions the runs install.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/anarchy_fixture.h"
#include "tests/support/net_launcher.h"
#include "tests/support/net_script.h"
#include "tests/support/program_run.h"
#include "tests/support/starter_cache.h"
#include "tools/mission_writer.h"
#include "tests/support/fixture_file.h"

namespace netgame {

namespace fs = std::filesystem;
using programrun::frames_at;
using programrun::frames_of;
using programrun::LoggedText;

class NetGameRun : public testing::Test {
 protected:
  // `machines` copies of the starter data as PLAYERn, each quick-starting a network game unless
  // it is among `from_station` (those start at the station).
  void prepare(int machines, std::vector<int> from_station = {}, const std::string& name = "vd_lobby") {
    run_ = std::make_unique<netlaunch::Launcher>(machines, name);
    const fs::path starter = fs::path(VD_TEST_BINARY_DIR) / (name + "_starter_" + std::to_string(::getpid()));
    fs::remove_all(starter);
    vd_test::require_written(vd_test::install_starter_data(starter), starter);
    vd_test::require_written(run_->add_start_dirs(starter), run_->dir(0));
    fs::remove_all(starter);
    for (int slot = 0; slot < machines; ++slot)
      if (std::find(from_station.begin(), from_station.end(), slot) == from_station.end()) ini(slot, "-ipxgame");
  }
  void ini(int slot, const std::string& line) {
    vd_test::write_fixture(run_->dir(slot) / "vdrake.ini", line + "\r\n", true);
  }
  // Starts every machine in lockstep for `seconds` of machine time and waits for them.
  void play(int seconds, int synced) { play_with(seconds, synced, {}); }
  // The same with more environment variables for every machine.
  void play_with(int seconds, int synced, const std::vector<std::string>& more) {
    std::vector<std::string> env = {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(seconds),
                                    "VD_NET_SYNC=" + std::to_string(synced)};
    env.insert(env.end(), more.begin(), more.end());
    for (int slot = 0; slot < run_->machines(); ++slot)
      ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {}, env));
    ASSERT_TRUE(run_->wait(240)) << run_->logs();
  }
  std::vector<LoggedText> log(int slot) const { return programrun::read_text_log(run_->dir(slot) / "text.log"); }
  // The roster's rows as the setup screen last drew them in frame `frame` (0: the last frame
  // with any row).
  static std::vector<std::string> rows(const std::vector<LoggedText>& log, int frame = 0) {
    if (frame == 0)
      for (const LoggedText& t : log)
        if (t.x == 219 && (t.y - 85) % 19 == 0 && t.y >= 85 && t.y < 85 + 19 * 16) frame = t.frame;
    std::map<int, std::string> by_row;
    for (const LoggedText& t : log)
      if (t.frame == frame && t.x == 219 && t.y >= 85 && (t.y - 85) % 19 == 0) by_row[(t.y - 85) / 19] = t.text;
    std::vector<std::string> out;
    for (const auto& [i, text] : by_row) out.push_back(text);
    return out;
  }
  // The first frame of the login after the setup screen was left.
  static int login_after_lobby(const std::vector<LoggedText>& log) {
    int lobby = 0;
    for (const LoggedText& t : log)
      if (t.x == 231 && t.y == 432) lobby = t.frame;
    for (int frame : frames_of(log, "Login to Network Game"))
      if (frame > lobby) return frame;
    return 0;
  }
  static bool shows(const std::vector<LoggedText>& log, const std::string& text) { return !frames_of(log, text).empty(); }

  std::unique_ptr<netlaunch::Launcher> run_;
};

// The cooperative world's first mission as a fixture: the starter's start slots and ground, one
// objective, reached in a zone 12 cells ahead of slot 0, and two standing enemies far from the
// slots (consecutive units: one odd id, one even, which the two machines share out).
inline void install_coop_fixture(const fs::path& start) {
  datagen::MissionFolder m;
  const datagen::MissionFolder starter = datagen::starter_mission(5, 1);
  for (int i = 0; i < 16; ++i) m.layout.slots[i] = starter.layout.slots[i];
  m.sky = starter.sky;
  const datagen::LayoutSlot s = starter.layout.slots[0];
  // Heading 0 faces +y, 1024 faces -x.
  const double turn = 2 * M_PI * s.heading / 4096;
  const double fx = -std::sin(turn), fy = std::cos(turn);
  auto at = [&](double ahead, double side) {
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::lround(s.x + fx * ahead - fy * side)),
                                       static_cast<int32_t>(std::lround(s.y + fy * ahead + fx * side)));
  };
  m.objectives.push_back({0, 1, 0, "Reach the beacon."});
  m.events.push_back({"mission", 1, 0, 1, 0, 0, 1, 0, 0, ""});
  const auto zone = at(12, 0);
  m.layout.zones.push_back({1, zone.first, zone.second, 2});
  m.scripts.push_back({{'P', 999, -1}, {'L', 1, -1}});
  // The corner of the map farthest from slot 0, beyond the radar's reach of "enemies nearby"
  // (about 100 cells ahead, 140 across) from either player.
  const int32_t ex = s.x < 256 ? 490 : 22, ey = s.y < 256 ? 490 : 22;
  for (int slot : {0, 1}) {
    ASSERT_GT(std::abs(ex - starter.layout.slots[slot].x), 200);
    ASSERT_GT(std::abs(ey - starter.layout.slots[slot].y), 200);
  }
  for (int32_t side : {0, 8}) m.layout.bots.push_back({0, ex, ey - side, 0, 0, 0, s.heading});
  const fs::path folder = start / "GAMEDATA" / "world_5" / "miss1";
  vd_test::require_written(datagen::write_mission_folder(folder.string(), m), folder);
}

// A message in hex, as the vdpeer tool's --send takes it.
inline std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

// The free-for-all fixture (tests/support/anarchy_fixture.h) in a machine's start directory.
inline void install_anarchy_fixture(const fs::path& start, bool objective = false) {
  vd_test::require_written(write_anarchy_fixture(start, objective), start);
}

// The end-of-mission digest a machine printed with "-debug" on its console ("digest mission:
// lists <list>:<count> ... here <n> hash <hex>"), or empty.
inline std::string mission_digest(const std::string& console) {
  const size_t at = console.find("digest mission: ");
  if (at == std::string::npos) return {};
  return console.substr(at, console.find('\n', at) - at);
}

// A machine's end-of-mission digest (mission_digest) by its parts: the object counts by world
// list, and how many of them run on that machine.
struct WorldDigest {
  std::string line;
  std::map<int, int> lists;
  int here = -1;

  static WorldDigest of(const std::string& console) {
    WorldDigest d;
    d.line = mission_digest(console);
    if (d.line.empty()) return d;
    std::istringstream in(d.line.substr(d.line.find("lists ") + 6));
    for (std::string item; in >> item && item != "here";)
      d.lists[std::stoi(item)] = std::stoi(item.substr(item.find(':') + 1));
    in >> d.here;
    return d;
  }
  // Units (team lists 0..15) and buildings (16, 17); the pickups (19) are each machine's own.
  int shared() const {
    int n = 0;
    for (const auto& [list, count] : lists) n += list == 19 ? 0 : count;
    return n;
  }
  int bots() const {
    int n = 0;
    for (const auto& [list, count] : lists) n += list < 16 ? count : 0;
    return n;
  }
  // The line without its own share: the same on every machine of one world.
  std::string world() const { return line.substr(0, line.find(" here ")) + line.substr(line.find(" hash ")); }
};

// One machine's won cooperative mission: launched once, told of the win, then the results.
inline void expect_coop_mission_won(const std::vector<LoggedText>& l, const std::string& why) {
  const auto launch = frames_at(l, 50, 300, 255, "Launching mission 1 (NORMAL)");
  ASSERT_EQ(launch.size(), 1u) << why;
  const auto complete = frames_at(l, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT");
  ASSERT_FALSE(complete.empty()) << why;
  EXPECT_GT(complete.front(), launch[0]);
  const auto results = frames_at(l, 92, 170, 5, "MISSION COMPLETE");
  ASSERT_FALSE(results.empty()) << why;
  EXPECT_GT(results.front(), complete.back());
}

// Two machines' digests at the end of one mission: the same objects everywhere, and between
// them each machine runs its own bot and its share of the units, every object but the pickups
// (list 19), which each machine keeps for itself.
inline void expect_one_world_shared(const std::string (&digests)[2]) {
  for (const std::string& d : digests) ASSERT_NE(d.find(" here "), std::string::npos) << d;
  auto without_here = [](const std::string& d) {
    const size_t here = d.find(" here "), hash = d.find(" hash ");
    return d.substr(0, here) + d.substr(hash);
  };
  EXPECT_EQ(without_here(digests[0]), without_here(digests[1])) << digests[0] << "\n" << digests[1];
  int total = 0;
  std::istringstream lists(digests[0].substr(digests[0].find("lists") + 5));
  for (std::string item; lists >> item && item != "here";)
    if (item.rfind("19:", 0) != 0) total += std::stoi(item.substr(item.find(':') + 1));
  int here = 0;
  for (const std::string& d : digests) here += std::stoi(d.substr(d.find(" here ") + 6));
  EXPECT_EQ(here, total) << digests[0] << "\n" << digests[1];
}

}  // namespace netgame
