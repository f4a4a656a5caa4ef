// The results screen: the objectives panel, the outcome and reward lines, the screen that
// follows, the single-player loop and the network wait with its two-press disconnect.
#include <algorithm>
#include <vector>

#include "frontend/results.h"
#include "mission/events.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/frontend/station_fixture.h"

namespace {

// Station-screen fixture with one helper for filling objective slots; the cases below fill slots
// from 1 upward.
class ResultsTest : public StationScreensTest {
 protected:
  // Copies the text into slot i, cut to the slot's size by snprintf, and sets its progress.
  // objective_count only grows, so filling slot 1 after slot 3 still leaves a count of 3.
  static void objective(int32_t i, const char* text, int32_t current, int32_t target) {
    Objective& o = objectives[i];
    std::snprintf(o.text, sizeof o.text, "%s", text);
    o.current = current;
    o.target = target;
    objective_count = std::max(objective_count, i);
  }
};

// Rows start at y 35 and step by 14 (35, 49, 63). A reached target of 1 reads COMPLETE at x 170.
// An open target above 1 shows its count at x 150. An open target of 1 shows neither.
TEST_F(ResultsTest, ObjectivesPanelShowsCountsAboveOneAndWhatIsComplete) {
  results_screen.Enter();
  objective(1, "Destroy the bridge", 1, 1);
  objective(2, "Destroy the tanks", 1, 3);
  objective(3, "Reach the depot", 0, 1);
  results_screen.Draw_Objectives_Panel();
  EXPECT_TRUE(logged(25, 24, 5, "MISSION OBJECTIVE"));
  EXPECT_TRUE(logged(155, 24, 5, "STATUS"));
  EXPECT_TRUE(logged(25, 35, 1, "Destroy the bridge"));
  EXPECT_TRUE(logged(170, 35, 5, "COMPLETE"));
  EXPECT_TRUE(logged(25, 49, 1, "Destroy the tanks"));
  EXPECT_TRUE(logged(150, 49, 1, "1/3"));
  EXPECT_TRUE(logged(25, 63, 1, "Reach the depot"));
  // The raw log lets the checks below look for any text at all drawn at a given x and y pair.
  const std::string log = text_log();
  EXPECT_EQ(log.find(" 150 35 "), std::string::npos);  // target 1: no count
  EXPECT_EQ(log.find(" 150 63 "), std::string::npos);
  // Neither open row, 1 of 3 at y 49 nor 0 of 1 at y 63, gets COMPLETE.
  EXPECT_EQ(log.find(" 170 49 "), std::string::npos);
  EXPECT_EQ(log.find(" 170 63 "), std::string::npos);
}

TEST_F(ResultsTest, ALongObjectiveGoesOnAtTheColumnsLeftEdge) {
  // The column runs from x 22 to 150; the text starts at 25, and its next line at 22.
  results_screen.Enter();
  objective(1, "Destroy every tank in the valley and hold the ridge until the convoy is through", 0, 1);
  // Clears the frame so the only pixels of value 1 found by the scan come from the panel's text.
  std::fill(frame_buffer, frame_buffer + HIGH_WIDTH * HIGH_HEIGHT, uint8_t{0});
  results_screen.Draw_Objectives_Panel();
  // 640x480: x doubled, y 35 at row 35 x 2457 / 1024 = 83, lines 14 rows apart.
  auto leftmost = [](int first_row) {
    // HIGH_WIDTH stands for no pixel found, and it fails the upper bounds below. Scanning only x
    // below 320 covers the column, whose right edge is 300 at this scale.
    int left = HIGH_WIDTH;
    for (int row = first_row; row < first_row + TEXT_LINE_HEIGHT_HI; ++row)
      for (int x = 0; x < 320; ++x)
        if (frame_buffer[row * HIGH_WIDTH + x] == 1) left = std::min(left, x);
    return left;
  };
  // The continuation is taken one line height below the first line's top row.
  const int first = leftmost(83), second = leftmost(83 + TEXT_LINE_HEIGHT_HI);
  // A few pixels of slack allow for the glyph's own margin: the first line must start in [50, 54)
  // and the continuation in [44, 48).
  EXPECT_GE(first, 2 * 25);
  EXPECT_LT(first, 2 * 25 + 4);
  EXPECT_GE(second, 2 * 22);
  EXPECT_LT(second, 2 * 22 + 4);
}

// Zero codes print nothing, so the lines stay packed from y 130. Four zeros print the single word
// "none".
TEST_F(ResultsTest, RewardLines) {
  struct Case {
    std::vector<int32_t> rewards;
    std::vector<const char*> lines;  // at y 130, 137, ...
  } cases[] = {
      {{104, 0, 0, 0}, {"Reactor Level 2"}},
      {{100, 102, 103, 105}, {"Shield Level 1", "Shield Level 3", "Reactor Level 1", "Reactor Level 3"}},
      {{51, 1, 203, 0}, {"18Pack", "LtLaser", "NEW CHASSIS, TYPE 3"}},
      {{0, 0, 0, 0}, {"none"}},
      {{30, 0, 0, 0}, {"EMPTY"}},  // a code no weapon has reads no name from beyond the table
  };
  for (const Case& c : cases) {
    // The first expected line names each case in failure output.
    SCOPED_TRACE(c.lines[0]);
    start("");
    current_mission = 3;
    // Mission 3's four reward codes come from the case, and zeros count as empty.
    for (int k = 0; k < 4; ++k) mission_table[3].reward[k] = c.rewards[size_t(k)];
    results_screen.Enter();
    Show_New_Equipment();
    EXPECT_TRUE(logged(40, 120, 4, "NEW EQUIPMENT:"));
    // Line k sits 7 rows below the one before, so the fourth line of the second case lands at y
    // 151.
    for (size_t k = 0; k < c.lines.size(); ++k)
      EXPECT_TRUE(logged(50, 130 + 7 * int(k), 4, c.lines[k])) << text_log();
  }
}

// Only the final mission (19), won without the invulnerable or unlimited-ammunition flags, goes to
// the world film. Losing the last bot with no chassis left goes to the defeat film, and it is the
// one case whose Choose_Next_Screen returns false.
TEST_F(ResultsTest, NextScreen) {
  struct Case {
    const char* name;
    int32_t outcome;  // forced outcome; 0 leaves an objective open
    int32_t mission, lost, chassis_left, invulnerable, unlimited;
    int32_t next, won;
    bool black_frame;
  } cases[] = {
      {"won", 1, 3, 0, 1, 0, 0, SCREEN_DEBRIEFING, 1, true},
      {"won the final mission", 1, 19, 0, 1, 0, 0, SCREEN_WORLD_FILM, 1, true},
      {"won it invulnerable", 1, 19, 0, 1, 1, 0, SCREEN_DEBRIEFING, 1, true},
      {"won it with unlimited ammunition", 1, 19, 0, 1, 0, 1, SCREEN_DEBRIEFING, 1, true},
      {"lost", -1, 3, 0, 1, 0, 0, SCREEN_DEBRIEFING, 0, true},
      {"aborted", 0, 3, 0, 1, 0, 0, SCREEN_DEBRIEFING, 0, true},
      {"the last bot lost", 0, 3, 1, 0, 0, 0, SCREEN_DEFEAT_FILM, 0, false},
      {"a bot lost, others left", 0, 3, 1, 1, 0, 0, SCREEN_DEBRIEFING, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_all();
    Setup_World_1();
    current_world = 1;
    current_mission = c.mission;
    // Both outcome fields take the forced value. An outcome of 0 with an open objective stands for
    // leaving early.
    mission_outcome = c.outcome;
    mission_result = c.outcome;
    if (c.outcome == 0) objective(1, "Hold", 0, 1);
    bot_lost = c.lost;
    // Every bot loses its chassis, then bot 2 keeps one when the case says chassis are left. That
    // keeps "a bot lost, others left" away from the defeat film.
    for (int b = 1; b <= NUM_BOTS; ++b) squad[b].chassis = 0;
    if (c.chassis_left) squad[2].chassis = 1;
    invulnerable = c.invulnerable;
    unlimited_ammo = c.unlimited;
    // Set to a different screen so the check below can see it change to SCREEN_MISSION. It is
    // checked only when no bot was lost.
    previous_screen = SCREEN_SHIP_ROOM;
    EXPECT_EQ(results_screen.Choose_Next_Screen(), c.black_frame);
    EXPECT_EQ(current_screen, c.next);
    EXPECT_EQ(mission_won, c.won);
    if (!c.lost) {
      EXPECT_EQ(previous_screen, SCREEN_MISSION);
    }
    invulnerable = 0;
  }
}

TEST_F(ResultsTest, SinglePlayerShowsTheOutcomeUntilTheExitKey) {
  // The key that left the mission is still down on entry: only the next press ends the screen.
  start("0.05 key Escape down\n0.2 key Escape up\n0.5 key Escape down\n0.6 key Escape up\n", 5);
  // Waits until the scripted press is down, then polls so the exit binding is seen as held when
  // the screen starts.
  rtl_delay(100);
  poll_controls(&controls);
  ASSERT_NE(controls.bindings[EXIT_BINDING].state, 0);
  Setup_World_1();
  current_world = 1;
  current_mission = 1;
  mission_outcome = 1;
  mission_result = 1;
  std::snprintf(outcome_text, sizeof outcome_text, "The crossing is ours.");
  objective(1, "Cross the river", 1, 1);
  skip_transition = 1;
  current_screen = SCREEN_RESULTS;
  Front_End_Tick();
  // The clock counts hundredths of a second. A reading of at least 50 means the screen lasted
  // until the second press at 0.5 s, not just the first.
  EXPECT_GE(rtl_clock(), 50);
  EXPECT_TRUE(logged(92, 170, 5, "MISSION COMPLETE")) << text_log();
  EXPECT_TRUE(logged(25, 184, 5, "The crossing is ours."));
  // Mission 1's reward is code 51, the 18Pack. Leaving the screen puts one in stock, which is
  // checked below.
  EXPECT_TRUE(logged(50, 130, 4, "18Pack"));  // mission 1's reward
  EXPECT_TRUE(logged(300, 380, 5, "0 kills"));
  EXPECT_EQ(current_screen, SCREEN_DEBRIEFING);
  // Leaving the screen also marks mission 1 completed.
  EXPECT_EQ(mission_table[1].state, MISSION_COMPLETED);
  EXPECT_EQ(inventory[51].count, 1);
}

// The objective stays open, so an outcome of 0 is not a win. A lost bot turns "aborted" into the
// ejection line, which starts further left at x 80 because it is longer.
TEST_F(ResultsTest, OutcomeLines) {
  struct Case {
    int32_t outcome, lost;
    int x;
    const char* line;
  } cases[] = {{-1, 0, 95, "MISSION FAILED"}, {0, 1, 80, "EJECTED - RUNNER DESTROYED"}, {0, 0, 95, "MISSION ABORTED"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start("");
    mission_outcome = c.outcome;
    objective(1, "Hold", 0, 1);
    bot_lost = c.lost;
    results_screen.Enter();
    results_screen.Draw_Outcome();
    EXPECT_TRUE(logged(c.x, 170, 1, c.line)) << text_log();
  }
}

// A refused mission shows only the line naming the file it could not read or find: none of the
// objectives it read before the damage, no verdict, no rewards, however its objectives stood.
TEST_F(ResultsTest, AMissionThatCouldNotBeReadShowsOnlyWhatWasRefused) {
  struct Case {
    const char* file;
    int32_t missing;
    const char* line;
  } cases[] = {
      {"winc.dat", 0, "Could not read winc.dat in C:\\DATA\\world_1\\miss3"},
      {"winc.dat", 1, "Could not find winc.dat in C:\\DATA\\world_1\\miss3"},
      {"miss.mis", 0, "Could not read miss.mis in C:\\DATA\\world_1\\miss3"},
      {"", 0, "Could not read the mission in C:\\DATA\\world_1\\miss3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    start("");
    current_mission = 3;
    // The folder and file fields name the refusal. A missing flag of 1 picks "find" over "read",
    // and an empty file name reads as "the mission".
    std::snprintf(refused_mission_folder, sizeof refused_mission_folder, "%s", "C:\\DATA\\world_1\\miss3");
    std::snprintf(refused_mission_file, sizeof refused_mission_file, "%s", c.file);
    refused_file_missing = c.missing;
    // The one objective read before the damage stands reached; the others were never read.
    objective(1, "Walk to the marker", 0, 0);
    // Two objectives are counted though only slot 1 was filled; the second was never read.
    objective_count = 2;
    // A reward is set so that its stock, taken before entry, can show it was not granted.
    mission_table[3].reward[0] = 104;
    const int32_t stock = inventory[104].count;
    results_screen.Enter();
    results_screen.Draw_Objectives_Panel();
    results_screen.Draw_Outcome();
    EXPECT_TRUE(logged(25, 184, 1, c.line)) << text_log();
    const std::string log = text_log();
    // None of the panel, verdict or reward text may appear, not even the text of the reached
    // objective.
    for (const char* absent : {"COMPLETE", "MISSION", "Walk to the marker", "NEW EQUIPMENT", "ABORTED"})
      EXPECT_EQ(log.find(absent), std::string::npos) << absent << "\n" << log;
    // The reached objective does not make the outcome a win.
    EXPECT_EQ(Check_Mission_Outcome(), 0);
    results_screen.Choose_Next_Screen();
    EXPECT_EQ(inventory[104].count, stock);
    EXPECT_EQ(mission_won, 0);
    // The refusal fields and the count are cleared by hand after each case.
    refused_mission_folder[0] = refused_mission_file[0] = 0;
    refused_file_missing = 0;
    objective_count = 0;
  }
}

TEST_F(ResultsTest, NetworkGameNeedsTwoPressesToLeaveBeforeEveryoneHasFinished) {
  // A click does nothing while the other player is still in the mission; the exit key warns,
  // then disconnects.
  start("0.3 mouse left down\n0.4 mouse left up\n0.6 key Escape down\n0.7 key Escape up\n"
        "3.5 key Escape down\n3.6 key Escape up\n",
        10);
  // play_mode 1 with game_mode 1 runs the network wait. There are two players, and this one is
  // index 0.
  play_mode = 1;
  game_mode = 1;
  roster_count = 2;
  own_index = 0;
  // Sent messages carry this id low byte first, 0x02 then 0x01, as the checks at the end expect.
  own_id = 0x0102;
  std::snprintf(roster[0].name, sizeof roster[0].name, "ANNA");
  std::snprintf(roster[1].name, sizeof roster[1].name, "BORIS");
  // BORIS still in the mission keeps this player waiting, so the click at 0.3 s does nothing.
  roster[1].state = PLAYER_IN_MISSION;
  objective(1, "Hold", 0, 1);
  // The cursor sits where the scripted click lands.
  cursor_x = 550;
  cursor_y = 200;
  current_screen = SCREEN_RESULTS;
  results_screen.Enter();
  const int32_t start_clock = rtl_clock();
  results_screen.Run();
  results_screen.Leave();
  // The first exit press at 0.6 s only warned, so the screen lasted until the press at 3.5 s.
  EXPECT_GE(rtl_clock() - start_clock, 350);  // the second press came at 3.5 s
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_TRUE(logged(120, 400, 255, "Hit ESC Again to Disconnect ")) << text_log();
  // This player's line at y 380 reads finished. The other player's line sits 12 rows above it, at
  // 368.
  EXPECT_TRUE(logged(300, 380, 5, "finished ANNA (0 kills)"));
  EXPECT_TRUE(logged(300, 368, 1, "waiting for BORIS (0 kills)"));
  EXPECT_EQ(roster[0].state, PLAYER_EXITED);
  const auto& sent = Queued_Messages();
  ASSERT_FALSE(sent.empty());
  // The last message is type 17 with the id. Since that one is last, the 4-byte type 11 message
  // with the same id, found by the loop below, came before it.
  EXPECT_EQ(sent.back(), (std::vector<uint8_t>{17, 0x02, 0x01}));
  bool exited = false;
  for (const auto& m : sent) exited = exited || (m.size() == 4 && m[0] == 11 && m[1] == 0x02 && m[2] == 0x01);
  EXPECT_TRUE(exited);
}

// With the other player already out, one click ends the screen well within 3 s and goes to the
// debriefing. It also sets both players back to ready.
TEST_F(ResultsTest, NetworkGameEndsOnAClickOnceAllHaveFinished) {
  start("0.5 mouse left down\n0.6 mouse left up\n", 10);
  play_mode = 1;
  game_mode = 1;
  roster_count = 2;
  own_index = 0;
  roster[1].state = PLAYER_EXITED;
  current_screen = SCREEN_RESULTS;
  results_screen.Enter();
  const int32_t start_clock = rtl_clock();
  results_screen.Run();
  results_screen.Leave();
  EXPECT_LT(rtl_clock() - start_clock, 300);
  EXPECT_EQ(current_screen, SCREEN_DEBRIEFING);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(roster[i].state, PLAYER_READY);
}

}  // namespace
