// The real program on campaign missions, seen as a pilot sees them: an air raid's craft coming
// over the base after their warning, a night mission's base in the dark and the fog, and a
// convoy on its loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/campaign_run.h"

namespace {

using namespace programrun;

class CampaignViews : public CampaignRun {};

// World 1's air raid: the first craft sets off 25 s in with its warning; the map view (no 3D
// drawing) until the cockpit comes back to see it come in, 37 s into the mission.
TEST_F(CampaignViews, AnAirRaidsCraftComesInAfterItsWarning) {
  install_campaign_mission(1, 10);
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "8 key F4 down\n8.1 key F4 up\n"
                             "40 key F1 down\n40.1 key F1 up\n45 capture air_raid\n";
  ASSERT_EQ(run(script, 46), 0);
  const std::vector<LoggedText> log = text_log();
  EXPECT_GT(first_frame_starting(log, "Warning: enemy aircraft"), 0);
  expect_capture("air_raid", 320, 200);
}

// World 1's night watch: the base under the night sky, from the cockpit and from outside.
TEST_F(CampaignViews, ANightMissionsBaseInTheDarkAndTheFog) {
  install_campaign_mission(1, 9);
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "10 capture night_cockpit\n"
                             "14 key F3 down\n14.1 key F3 up\n16 capture night_outside\n";
  ASSERT_EQ(run(script, 17), 0);
  expect_capture("night_cockpit", 320, 200);
  expect_capture("night_outside", 320, 200);
}

// World 1's convoy run: the pilot turns a little left and walks towards the loop, where the
// side's segmented transports drive past, 11 s into the mission.
TEST_F(CampaignViews, AConvoyDrivesItsLoopBeforeTheBase) {
  install_campaign_mission(1, 7);
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "8 key Left down\n8.45 key Left up\n"
                             "8.5 key Up down\n12 key Up up\n19 capture convoy\n";
  ASSERT_EQ(run(script, 20), 0);
  EXPECT_GT(first_frame_starting(text_log(), "Convoy Run."), 0);
  expect_capture("convoy", 320, 200);
}

}  // namespace
