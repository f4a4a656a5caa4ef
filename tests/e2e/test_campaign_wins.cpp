// The real program on world 1's first five missions and its mining camp, and world 2's first
// two, each won by play alone: a pilot's recorded input (tests/e2e/scripts/<name>.txt, from the
// launch on) walks, turns with the mouse, targets and fires in bursts, never opens the console,
// and leaves with the one exit key a won mission takes. The text log shows the mission-complete
// line in the cockpit, and the results screen every objective complete under the mission's
// verdict and the count of the units the pilot destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/campaign_run.h"
#include "tools/mission_writer.h"

namespace {

using namespace programrun;

class CampaignWins : public CampaignRun {
 protected:
  // The pilot's input of tests/e2e/scripts/<name>.txt, and the second of its last line.
  static std::string read_play(const std::string& name, double* last) {
    std::ifstream in(std::string(VD_TEST_SOURCE_DIR) + "/tests/e2e/scripts/" + name + ".txt");
    std::ostringstream text;
    text << in.rdbuf();
    *last = 0;
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line))
      if (!line.empty() && line[0] != '#') *last = std::stod(line);
    return text.str();
  }

  static bool shown_at(const std::vector<LoggedText>& log, int x, int y, const std::string& text) {
    for (const LoggedText& t : log)
      if (t.x == x && t.y == y && t.text == text) return true;
    return false;
  }

  // The mission won by the recorded play, with `kills` units destroyed by the pilot's fire.
  void win(int world, int mission, const std::string& name, int kills) {
    install_campaign_mission(world, mission);
    double leave = 0;
    const std::string play = read_play(name, &leave);
    ASSERT_GT(leave, 8);
    // Play alone: nothing is typed and the console's key is never pressed.
    EXPECT_EQ(play.find(" type "), std::string::npos);
    EXPECT_EQ(play.find("Return"), std::string::npos);
    ASSERT_EQ(run(std::string(LAUNCH_FIRST_MISSION) + play + walk_out_from_results(leave + 2),
                  static_cast<int>(leave) + 30),
              0);
    EXPECT_NE(console_.find("Closing Graphics"), std::string::npos);

    const std::vector<LoggedText> log = text_log();
    EXPECT_FALSE(frames_at(log, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
    EXPECT_TRUE(shown_at(log, 92, 170, "MISSION COMPLETE"));
    // Each objective's row on the results screen (14 rows apart from 35) says it is complete,
    // with its full count beside it where it counts more than one.
    const datagen::MissionFolder m = datagen::starter_mission(world, mission);
    ASSERT_FALSE(m.objectives.empty());
    for (size_t i = 0; i < m.objectives.size(); ++i) {
      const int row = 14 * static_cast<int>(i + 1) + 21;
      EXPECT_TRUE(shown_at(log, 170, row, "COMPLETE")) << m.objectives[i].text;
      const int32_t target = m.objectives[i].target;
      if (target > 1) {
        EXPECT_TRUE(shown_at(log, 150, row, std::to_string(target) + "/" + std::to_string(target)))
            << m.objectives[i].text;
      }
    }
    // The results count every unit the pilot's fire destroyed, the last one too.
    EXPECT_TRUE(shown_at(log, 300, 380, std::to_string(kills) + " kills"));
  }
};

TEST_F(CampaignWins, FirstStepsWalkToTheMarkerAndShootBothPracticeWalkers) { win(1, 1, "first_steps", 2); }

TEST_F(CampaignWins, FourLegsTurnAfterTheFourLeggedWalkerAndShootItDown) { win(1, 2, "four_legs", 1); }

// The lowest count of shots the cockpit showed for the lasers (its main weapon panel), or -1.
int lowest_laser_count(const std::vector<LoggedText>& log) {
  int lowest = -1;
  for (const LoggedText& t : log)
    if (t.x == 94 && t.y == 147 && !t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])))
      lowest = lowest < 0 ? std::stoi(t.text) : std::min(lowest, std::stoi(t.text));
  return lowest;
}

// The bunkers are buildings, and the turret is left standing: no unit is destroyed. Nearing
// them, the cockpit says what brings a building down; as the first falls, it says once that the
// map marks the one still standing. Both fall to the lasers' starting magazines: the count
// never reaches 0, so nothing waits on the recharge.
TEST_F(CampaignWins, BunkerRowBringDownBothBunkers) {
  win(1, 3, "bunker_row", 0);
  const std::vector<LoggedText> log = text_log();
  EXPECT_GT(lowest_laser_count(log), 0);
  const std::vector<int> told = frames_at(log, 12, 2, 252, "Tip: a building stands until its main structure is destroyed.\\n");
  const std::vector<int> said = frames_at(log, 12, 2, 252, "Building destroyed. The map view (F4) marks those still standing.\\n");
  ASSERT_FALSE(told.empty());
  ASSERT_FALSE(said.empty());
  EXPECT_LT(told.front(), said.front());
  EXPECT_EQ(said.back() - said.front() + 1, static_cast<int>(said.size()));  // one stretch, one firing
}

// The camp's barracks and hall stand taller than the launcher: both fall to the lasers and the
// rockets together, the lasers' count never reaching 0; the workers and their guard are left.
TEST_F(CampaignWins, MiningCampBringDownTheBarracksAndTheHall) {
  win(1, 20, "mining_camp", 0);
  const std::vector<LoggedText> log = text_log();
  EXPECT_GT(lowest_laser_count(log), 0);
  EXPECT_FALSE(frames_at(log, 12, 2, 252, "Building destroyed. The map view (F4) marks those still standing.\\n").empty());
  // The rockets were fired: the launcher's count (below the lasers') went down from 18.
  bool fired = false;
  for (const LoggedText& t : log) fired |= t.x == 74 && t.y == 170 && t.text != "18";
  EXPECT_TRUE(fired);
}

// Each of the three raiders is met on its way and destroyed by the pilot.
TEST_F(CampaignWins, OutpostDefenceMeetEachRaiderAsItComes) { win(1, 4, "outpost_defence", 3); }

TEST_F(CampaignWins, SecondLineStopTheLightAndFourLeggedRaiders) { win(1, 5, "second_line", 3); }

// The patrol's three walkers, all to the pilot's fire.
TEST_F(CampaignWins, LandfallDestroyThePatrol) { win(2, 1, "landfall", 3); }

TEST_F(CampaignWins, GunshipStrikeBringDownBothGunships) { win(2, 2, "gunship_strike", 2); }

}  // namespace
