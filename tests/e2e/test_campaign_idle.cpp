// Every starter mission of worlds 1 and 2 played by a pilot who launches it and does nothing for
// two minutes of machine time: the program runs on without a fault, and the mission comes to what
// its design says (tests/support/idle_outcome.h): a mission lost in that time, by its verdict or
// by the pilot's bot destroyed, has warned of its cause first ("Warning: ..." on the message
// line); a raid on an undefended base is lost, and its verdict then keeps the message line; a
// mission that sends nothing against the base is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/campaign_run.h"
#include "tests/support/idle_outcome.h"
#include "tools/campaign_writer.h"

namespace {

using namespace programrun;

struct IdleCase {
  int world, mission;
};

std::vector<IdleCase> worlds_one_and_two() {
  std::vector<IdleCase> out;
  for (int world : {1, 2})
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) out.push_back({world, mission});
  return out;
}

class IdleCampaignRun : public CampaignRun, public testing::WithParamInterface<IdleCase> {};

// The mission starts at 7.28 s of machine time; the map view (no 3D drawing) keeps the run
// quick, the cockpit comes back for the last seconds to show the clock past 1:58.
TEST_P(IdleCampaignRun, TwoIdleMinutesEndOnlyInALossThatWasWarnedOf) {
  const IdleCase c = GetParam();
  install_campaign_mission(c.world, c.mission);
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "8 key F4 down\n8.1 key F4 up\n" +
                             "125.5 key F1 down\n125.6 key F1 up\n";
  ASSERT_EQ(run(script, 128), 0) << console_;
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;
  const std::vector<LoggedText> log = text_log();
  // A loss: the mission's own verdict, or the pilot's bot destroyed.
  int failed = first_frame_starting(log, "MISSION FAILED");
  for (const LoggedText& t : log)
    if (t.text.find("RUNNER DESTROYED") != std::string::npos && (failed == 0 || t.frame < failed)) failed = t.frame;
  const idlerun::Idle expected = idlerun::expected(*datagen::mission_design(c.world, c.mission));
  if (expected != idlerun::Idle::Either) {
    EXPECT_EQ(failed != 0, expected == idlerun::Idle::Lost);
  }
  if (failed == 0) {
    EXPECT_FALSE(frames_at(log, 157, 2, 252, "1:59").empty()) << "the mission did not run two minutes";
    return;
  }
  const int warned = first_frame_starting(log, "Warning:");
  EXPECT_GT(warned, 0) << "lost without a warning";
  EXPECT_LT(warned, failed);

  // Once the verdict shows, the message line (12, 2) is its own until the mission ends: shown
  // in every frame, and no later warning or cue over it.
  const std::string verdict = "MISSION FAILED PRESS ESC TO EXIT";
  const std::vector<int> shown = frames_at(log, 12, 2, 252, verdict);
  if (expected == idlerun::Idle::Lost) {
    ASSERT_FALSE(shown.empty()) << "lost without the verdict on the message line";
  }
  if (shown.empty()) return;
  EXPECT_EQ(shown.back() - shown.front() + 1, static_cast<int>(shown.size())) << "the verdict left the line";
  for (const LoggedText& t : log)
    if (t.x == 12 && t.y == 2 && t.colour == 252 && t.frame >= shown.front() && t.text != verdict) {
      ADD_FAILURE() << "frame " << t.frame << " covers the verdict with: " << t.text;
      break;
    }
}

INSTANTIATE_TEST_SUITE_P(Campaign, IdleCampaignRun,
                         testing::ValuesIn(worlds_one_and_two()),
                         [](const testing::TestParamInfo<IdleCase>& p) {
                           return "World" + std::to_string(p.param.world) + "Mission" + std::to_string(p.param.mission);
                         });

}  // namespace
