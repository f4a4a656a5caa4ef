// The real program on a firing range: the pilot holds the primary fire, then the secondary, at
// a walker and two beacons standing in a line ahead. The far beacon falls to the primary fire,
// its death row showing its cue and speaking a voice cue; the walker falls to the secondary;
// the results screen counts the kills. Off to the side a scripted walker sets off a placed
// mine, whose death row shows its own cue.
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

TEST_F(RangeRun, PrimaryAndSecondaryFireKillTargetsAndAMineGoesOff) {
  datagen::MissionFolder m;
  // North of the start: a walker that waits, and beyond it two beacons.
  m.layout.bots.push_back({0, 256, 184, 0, 1, 0, 0});
  m.layout.bots.push_back({32, 256, 192, 0, 0, 0, 0});
  m.layout.bots.push_back({32, 256, 198, 0, 2, 0, 0});
  // To the east, a walker of the enemy's goes north over a mine.
  m.layout.bots.push_back({1, 300, 170, 1, 0, 0, 0});
  m.layout.bots.push_back({25, 300, 186, 0, 3, 0, 0});
  m.layout.waypoints = {{300, 210}};
  m.scripts = {{{'W', 999, -1}}, {{'G', 0, -1}, {'W', 999, -1}}};
  // Each death row shows its cue; the beacon's also speaks the mission's first voice cue.
  m.events = {{"text", 1, 0, 0, 0, 0, 99, 0, 0, ""},
              {"text", 2, 1, 0, 0, 0, 99, 0, 0, ""},
              {"text", 3, 0, 0, 0, 0, 99, 0, 0, ""}};
  m.cues = {"THE WALKER IS DOWN", "THE BEACON IS DOWN", "THE MINE WENT OFF"};
  ASSERT_NO_FATAL_FAILURE(install(m, "Clear the range.", {256, 176, 0}));
  constexpr double CUE_HZ = 1700;
  ASSERT_TRUE(datagen::write_wav((start_ / "GAMEDATA" / "CUES" / "W1M1T1.wav").string(), tone_pcm(CUE_HZ, 0.8)));

  ScopedEnv audio("VD_AUDIO_CAPTURE", "range.wav");
  // The mission starts at 7.28 s. Auto aim off, so the shots fly level: the primary fire held
  // from 8 to 14 s, the secondary from 15 to 21 s.
  const std::string script = watch_then_leave(
      "7.6 key J down\n7.7 key J up\n"
      "8 mouse left down\n14 mouse left up\n15 mouse right down\n21 mouse right up\n", 40);
  ASSERT_EQ(run(script, 80), 0) << console_;
  const std::vector<LoggedText> log = expect_left_unwon("0:32");

  // A frame's machine time: the mission's first frame is its clock's first "0:00".
  const std::vector<int> clock = frames_at(log, 157, 2, 252, "0:00");
  ASSERT_FALSE(clock.empty());
  const auto seconds = [&](const std::string& text) {
    const std::vector<int> frames = frames_of(log, text);
    return frames.empty() ? -1.0 : 7.28 + double(frames[0] - clock[0]) / 70;  // 70 frames a second
  };
  const double beacon = seconds("THE BEACON IS DOWN\\n"), walker = seconds("THE WALKER IS DOWN\\n");
  EXPECT_GT(beacon, 8) << "the primary fire fells the far beacon";
  EXPECT_LT(beacon, 14) << "the primary fire fells the far beacon";
  EXPECT_GT(walker, 15) << "the secondary fire fells the walker";
  EXPECT_GT(seconds("THE MINE WENT OFF\\n"), 7.28);
  // The beacon's voice cue is heard with its line.
  const double heard = tone_heard_at(captured_left(start_ / "range.wav"), CUE_HZ, 0, 5000);
  EXPECT_NEAR(heard, beacon, 0.5) << "the beacon's voice cue";
  // The results count the player's kills.
  int kills = 0;
  for (const LoggedText& t : log)
    if (t.x == 300 && t.y == 380 && t.colour == 5) kills = std::atoi(t.text.c_str());
  EXPECT_GE(kills, 1);
}

}  // namespace
