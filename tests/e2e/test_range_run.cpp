// The real program on a firing range: the pilot holds the primary fire at a walker standing on
// the line of fire, then the secondary at a beacon beyond it. Each falls to its own fire, its
// death row showing its cue (the beacon's also speaking a voice cue), and each is counted as the
// pilot's kill, one after the other. Far off to the side a scripted walker sets off a placed
// mine, whose death row shows its own cue.
//
// Units are set down up to four cells off their cell in x and y, so the range is laid out where
// that cannot take a target out of the fire:
// - The pilot stands 5 cells from the map's west edge facing north. Ground units are held 5 cells
//   in from the edge, so the walker, set down at the edge 12 cells ahead, stands on the pilot's
//   line whatever its offset, between the two lasers 256 either side of it.
// - The rockets leave 300 left of the line and above the lasers and fly level, nothing within the
//   64 cells over which they would close on a target. 70 cells ahead a bank stops the lasers and
//   lets the rockets over; on it stands the beacon, and a higher bank behind stops the rockets.
//   Their blasts reach 5 cells beyond the beacon's radius, farther than its offset can take it.
//   (The pilot is outside the mission area there, so its warning shows now and then.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/audio_capture.h"
#include "tests/support/watch_run.h"
#include "tools/sound_writer.h"

namespace {

using namespace programrun;

class RangeRun : public WatchRun {};

// The test ground with the range's two banks across its first 13 columns: rows 79-83 at height
// 53 (3392 world units: above the lasers, below the rockets), rows 84-94 at 96.
datagen::TerrainMaps range_ground() {
  datagen::TerrainMaps t = datagen::make_terrain(datagen::TerrainKind::TestGround);
  for (int y = 79; y < 95; ++y)
    for (int x = 0; x < 13; ++x) t.heights[size_t(y) * datagen::TERRAIN_MAP_SIZE + x] = y < 84 ? 53 : 96;
  return t;
}

// The kill counts the objectives view showed, in order, each once.
std::vector<int> kill_counts_shown(const std::vector<LoggedText>& log) {
  std::vector<int> counts;
  for (const LoggedText& t : log)
    if (t.x == 245 && t.y == 10 && t.text.find("kills") != std::string::npos) {
      const int n = std::atoi(t.text.c_str());
      if (counts.empty() || counts.back() != n) counts.push_back(n);
    }
  return counts;
}

TEST_F(RangeRun, PrimaryAndSecondaryFireKillTargetsAndAMineGoesOff) {
  datagen::MissionFolder m;
  // The walker that waits, 12-16 cells ahead of the pilot; the beacon on the near bank.
  m.layout.bots.push_back({0, 0, 22, 0, 1, 0, 0});
  m.layout.bots.push_back({32, 4, 80, 0, 2, 0, 0});
  // 195 cells east, out of everyone's reach, a walker of the enemy's goes north over a mine; it
  // sets it off between the other two falls, so that no two cues come in one frame.
  m.layout.bots.push_back({1, 200, 10, 1, 0, 0, 0});
  m.layout.bots.push_back({25, 200, 40, 0, 3, 0, 0});
  m.layout.waypoints = {{200, 80}};
  m.scripts = {{{'W', 999, -1}}, {{'G', 0, -1}, {'W', 999, -1}}};
  // Each death row shows its cue; the beacon's also speaks the mission's first voice cue.
  m.events = {{"text", 1, 0, 0, 0, 0, 99, 0, 0, ""},
              {"text", 2, 1, 0, 0, 0, 99, 0, 0, ""},
              {"text", 3, 0, 0, 0, 0, 99, 0, 0, ""}};
  m.cues = {"THE WALKER IS DOWN", "THE BEACON IS DOWN", "THE MINE WENT OFF"};
  ASSERT_NO_FATAL_FAILURE(install(m, "Clear the range.", {5, 10, 0}));
  ASSERT_TRUE(datagen::write_terrain((start_ / "GAMEDATA" / "world_1" / "miss1").string(), range_ground(),
                                     datagen::sky_palette(m.sky)));
  constexpr double CUE_HZ = 1700;
  ASSERT_TRUE(datagen::write_wav((start_ / "GAMEDATA" / "CUES" / "W1M1T1.wav").string(), tone_pcm(CUE_HZ, 0.8)));

  ScopedEnv audio("VD_AUDIO_CAPTURE", "range.wav");
  // The mission starts at 7.28 s. Auto aim off, so the shots fly level: the primary fire held
  // from 8 to 14 s, the secondary from 15 to 21 s; the objectives view, with the kill count,
  // looked at after each.
  const std::string script = watch_then_leave(
      "7.6 key J down\n7.7 key J up\n"
      "8 mouse left down\n14 mouse left up\n14.4 key F5 down\n14.5 key F5 up\n14.7 key F5 down\n14.8 key F5 up\n"
      "15 mouse right down\n21 mouse right up\n22 key F5 down\n22.1 key F5 up\n22.3 key F5 down\n22.4 key F5 up\n",
      40);
  ASSERT_EQ(run(script, 80), 0) << console_;
  // Left, not won. Outside the mission area its warning holds the message line, so the exit
  // key's hint is not looked for.
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;
  const std::vector<LoggedText> log = text_log();
  EXPECT_FALSE(frames_at(log, 157, 2, 252, "0:32").empty());
  EXPECT_TRUE(frames_of(log, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());

  // A frame's machine time: the mission's first frame is its clock's first "0:00".
  const std::vector<int> clock = frames_at(log, 157, 2, 252, "0:00");
  ASSERT_FALSE(clock.empty());
  const auto seconds = [&](const std::string& text) {
    const std::vector<int> frames = frames_of(log, text);
    return frames.empty() ? -1.0 : 7.28 + double(frames[0] - clock[0]) / 70;  // 70 frames a second
  };
  const double walker = seconds("THE WALKER IS DOWN\\n"), beacon = seconds("THE BEACON IS DOWN\\n");
  EXPECT_GT(walker, 8) << "the primary fire fells the walker";
  EXPECT_LT(walker, 14) << "the primary fire fells the walker";
  EXPECT_GT(beacon, 15) << "the secondary fire fells the beacon";
  EXPECT_LT(beacon, 21) << "the secondary fire fells the beacon";
  const double mine = seconds("THE MINE WENT OFF\\n");
  EXPECT_GT(mine, walker) << "the mine goes off after the walker falls";
  EXPECT_LT(mine, beacon) << "and before the beacon falls";
  // The beacon's voice cue is heard with its line.
  const double heard = tone_heard_at(captured_left(start_ / "range.wav"), CUE_HZ, 0, 5000);
  EXPECT_NEAR(heard, beacon, 0.5) << "the beacon's voice cue";
  // Both kills are the pilot's, one after each fire (a mine's blast is nobody's), and the
  // results count both.
  EXPECT_EQ(kill_counts_shown(log), (std::vector<int>{1, 2}));
  int kills = -1;
  for (const LoggedText& t : log)
    if (t.x == 300 && t.y == 380 && t.colour == 5) kills = std::atoi(t.text.c_str());
  EXPECT_EQ(kills, 2);
}

// Forty tanks idling behind the pilot keep the sound card's 32 samples busy with their engines;
// the pilot's own shot still sounds, in the place of one of them.
TEST_F(RangeRun, ThePilotsShotIsHeardOverEveryEngineOfATankPark) {
  datagen::MissionFolder m;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 20; ++column) m.layout.bots.push_back({141, 40 + 4 * column, 12 + 6 * row, 0, 0, 0, 0});
  m.scripts = {{{'W', 999, -1}}};
  ASSERT_NO_FATAL_FAILURE(install(m, "Listen.", {80, 40, 0}));
  constexpr double SHOT_HZ = 3100;
  ASSERT_TRUE(datagen::write_wav((start_ / "GAMEDATA" / "SOUND8" / "smlasr2.wav").string(), tone_pcm(SHOT_HZ, 0.3)));
  ScopedEnv audio("VD_AUDIO_CAPTURE", "park.wav");
  // The mission starts at 7.28 s; one shot at 10 s.
  ASSERT_EQ(run(watch_then_leave("10 mouse left down\n10.05 mouse left up\n", 12), 20), 0) << console_;
  const double heard = tone_heard_at(captured_left(start_ / "park.wav"), SHOT_HZ, 8, 1500);
  EXPECT_GE(heard, 9.95) << "the shot";
  EXPECT_LE(heard, 10.3) << "the shot";
}

}  // namespace
