// The real program plays missions headless on the starter data with a fixed patrol mission in
// place of world 1's first: through its views at both resolutions, left with ESC twice, and a mission won by a timed event after
// one minute, left with one ESC.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class MissionRun : public ProgramRun {
 protected:
  void expect_size(const std::string& name, int width, int height) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb((start_ / "captures" / (name + ".png")).string(), w, h, rgb)) << name;
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(h, height) << name;
  }
};

// The launch starts world 1's first mission at 7.28 s of machine time; the script's times
// follow from that.
TEST_F(MissionRun, APatrolMissionWalksThroughItsViewsAtBothResolutions) {
  ASSERT_TRUE(patrolmission::install(start_));
  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      // The bot walks ahead for a second, stopping well short of the zone that wins the mission.
      "8 key Up down\n8.4 key Up up\n"
      // 5, 10, 15 and 20 s into the mission: the cockpit, the chase view, the map, the objectives.
      "12.5 capture view0_320\n"
      "13 key F3 down\n13.1 key F3 up\n17.5 capture view2_320\n"
      "18 key F4 down\n18.1 key F4 up\n22.5 capture view3_320\n"
      "23 key F5 down\n23.1 key F5 up\n27.5 capture view4_320\n"
      // Back to the cockpit, then Change Visual: the same views in 640x480.
      "28 key F1 down\n28.1 key F1 up\n28.5 key F9 down\n28.6 key F9 up\n30 capture view0_640\n"
      "30.5 key F3 down\n30.6 key F3 up\n31.5 capture view2_640\n"
      "32 key F4 down\n32.1 key F4 up\n33 capture view3_640\n"
      "33.5 key F5 down\n33.6 key F5 up\n34.5 capture view4_640\n"
      "35 key F1 down\n35.1 key F1 up\n"
      // Two ESC presses a second apart: 70 frames, within the 99 that the first one opens.
      "36 key Escape down\n36.1 key Escape up\n"
      "37 key Escape down\n37.1 key Escape up\n" +
      walk_out_from_results(39);
  EXPECT_EQ(run(script, 90), 0);
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos);

  const std::vector<LoggedText> log = read_text_log(start_ / "text.log");
  EXPECT_FALSE(frames_at(log, 40, 60, 252, "Mission Debriefing").empty());
  EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());  // the results
  EXPECT_FALSE(frames_of(log, "MISSION OBJECTIVE").empty());
  EXPECT_FALSE(frames_of(log, "MISSION INCOMPLETE").empty());
  for (const datagen::ObjectiveLine& o : patrolmission::mission().objectives) {
    // A long text wraps, so its first words start one logged line.
    const std::string first_words = o.text.substr(0, 12);
    bool shown = false;
    for (const LoggedText& t : log) shown = shown || t.text.rfind(first_words, 0) == 0;
    EXPECT_TRUE(shown) << o.text;
  }
  // The hint shows once, for the first press only: one unbroken run of frames.
  const std::vector<int> hint = frames_of(log, "Hit ESC Again to Exit");
  ASSERT_FALSE(hint.empty());
  EXPECT_EQ(hint.back() - hint.front() + 1, static_cast<int>(hint.size()));

  // The chase view's world reaches the frame's edge strip (two columns of 320, all four of
  // 640 they scale to), which is black from top to bottom.
  for (const auto& [name, width, strip] : {std::tuple{"view2_320", 320, 2}, std::tuple{"view2_640", 640, 4}}) {
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = capture_rgb(name, &w, &h);
    ASSERT_EQ(w, width) << name;
    const auto black = [&](int x, int y) {
      const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 3;
      return rgb[at] == 0 && rgb[at + 1] == 0 && rgb[at + 2] == 0;
    };
    int bare = 0, lit = 0;
    for (int y = h / 2; y < h * 9 / 10; ++y) {
      bare += black(w - strip - 1, y);
      for (int x = w - strip; x < w; ++x) lit += !black(x, 0) + !black(x, y);
    }
    EXPECT_EQ(bare, 0) << name << ": the ground stops short of the strip";
    EXPECT_EQ(lit, 0) << name << ": the strip is not black";
  }
  for (const char* view : {"view0", "view2", "view3", "view4"}) expect_capture(std::string(view) + "_320", 320, 200);
  for (const char* view : {"view0", "view2", "view3"}) expect_capture(std::string(view) + "_640", 640, 480);
  // The objectives in 640x480 are the score screens' own reviewed picture; here only the mode.
  expect_size("view4_640", 640, 480);
}

TEST_F(MissionRun, ATimedWinShowsMissionCompleteAfterOneMinuteAndOneEscEnds) {
  // The patrol mission with one more event row, a win, that its timed events fire at
  // minute 1. Its objectives stay open, so nothing else decides it, and its message cues are
  // silenced, so that no other text holds the line when the minute comes.
  datagen::MissionFolder mission = patrolmission::mission();
  for (datagen::EventLine& e : mission.events)
    if (e.word == "text") e.word = "void";
  datagen::EventLine win;
  win.word = "win";
  win.text = "Held for a minute";
  mission.events.push_back(win);
  mission.timed = {{1, static_cast<int32_t>(mission.events.size())}};
  ASSERT_TRUE(datagen::write_mission_folder((start_ / "GAMEDATA" / "world_1" / "miss1").string(), mission));

  // The map view (no 3D drawing) until just before the minute, then the cockpit, whose clock
  // shows the minute's frame; one ESC once the line is up.
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "8 key F4 down\n8.1 key F4 up\n"
                             "66 key F1 down\n66.1 key F1 up\n"
                             "69 key Escape down\n69.1 key Escape up\n" +
                             walk_out_from_results(71);
  EXPECT_EQ(run(script, 120), 0);

  const std::vector<LoggedText> log = read_text_log(start_ / "text.log");
  const std::vector<int> minute = frames_of(log, "1:00");
  ASSERT_FALSE(minute.empty());
  int first_complete = 0;
  for (const LoggedText& t : log)
    if (t.text == "MISSION COMPLETE PRESS ESC TO EXIT") {
      EXPECT_EQ(t.colour, 252);
      if (first_complete == 0) first_complete = t.frame;
    }
  // Fired by the minute's frame, the line is drawn from the next frame on.
  EXPECT_EQ(first_complete, minute.front() + 1);
  EXPECT_TRUE(frames_of(log, "Hit ESC Again to Exit").empty());
  // The one ESC ended the mission: the walk goes on to its end rather than being cut off by the
  // machine's quit time.
  EXPECT_FALSE(frames_of(log, "MISSION COMPLETE").empty());  // the results
  EXPECT_FALSE(frames_at(log, 40, 60, 252, "Mission Debriefing").empty());
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
}

TEST_F(MissionRun, ACopiedStartDirectoryLoadsItsOwnMissions) {
  // The copy's first mission gets an order of its own and the program runs in the copy: it
  // shows the copy's order, never the original's.
  const fs::path original = start_;
  struct Removed {
    fs::path path;
    ~Removed() { fs::remove_all(path); }
  } keep_clean{original};
  datagen::MissionFolder mission = datagen::starter_mission(1, 1);
  ASSERT_FALSE(mission.objectives.empty());
  const std::string miss1 = "GAMEDATA/world_1/miss1";
  mission.objectives[0].text = "Original order";
  ASSERT_TRUE(datagen::write_mission_folder((original / miss1).string(), mission));
  start_ = original.string() + "_copy";
  fs::remove_all(start_);
  fs::copy(original, start_, fs::copy_options::recursive);
  mission.objectives[0].text = "Copy order";
  ASSERT_TRUE(datagen::write_mission_folder((start_ / miss1).string(), mission));

  // Two ESC presses end the mission; the results list its objectives.
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "9 key Escape down\n9.1 key Escape up\n" +
                             "10 key Escape down\n10.1 key Escape up\n" + walk_out_from_results(12);
  EXPECT_EQ(run(script, 40), 0);
  const std::vector<LoggedText> log = text_log();
  EXPECT_FALSE(frames_of(log, "Copy order").empty());
  EXPECT_TRUE(frames_of(log, "Original order").empty());
}

}  // namespace
