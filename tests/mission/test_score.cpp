// The score screens of view 4: the objectives with the participants and the result, and the
// kill table of an anarchy game, read from the texts they draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "mission/score.h"
#include "net/net.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/support/reset.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "machine/png.h"
#include "tests/support/png_read.h"
#include "tools/cockpit_writer.h"
#include "tools/font_writer.h"
#include "tools/palette_writer.h"

namespace {

// Roster state bytes handed to entry(); the expectations below tie a LEFT entry to the "-exited"
// text in the participant lines and to colour 249 in the kill table.
constexpr uint8_t LEFT = 6, IN_MISSION = 7, COMPUTER = 9;

// One line of the text log: position, colour index and string. The defaulted == lets drew()
// compare all four fields, and operator<< prints a Text when an expectation fails.
struct Text {
  int x, y, colour;
  std::string text;
  bool operator==(const Text&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Text& t) {
  return out << "(" << t.x << ", " << t.y << ") " << t.colour << " \"" << t.text << "\"";
}

class ScoreScreens : public testing::Test {
 protected:
  // Each test starts from reset modules and a fresh directory, with a headless machine whose text
  // log lives in that directory; texts() reads that log. Both fonts, 8 and 16 pixels, are written
  // and loaded so either resolution can draw. The frame buffer is pointed at the cleared
  // frame_memory, and the clip window is set to the values the wrapping test expects to find again
  // afterward.
  void SetUp() override {
    reset_modules();
    dir_ = fresh_test_dir("vd_score");
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16));
    load_font(datagen::dos_name_of_host_path((dir_ / "font.pcx").string()).c_str());
    load_font_hi(datagen::dos_name_of_host_path((dir_ / "svgafont.pcx").string()).c_str());
    svga_mode = 0;
    frame_buffer = frame_memory;
    std::memset(frame_memory, 0, FRAME_BYTES);
    clip_window = {0, 318, 0, 198};
  }
  // Resets the modules and restarts a headless machine before deleting the directory that holds
  // this test's log.
  void TearDown() override {
    reset_modules();
    start_headless_machine();
    std::filesystem::remove_all(dir_);
  }

  // The texts drawn since the last forget().
  std::vector<Text> texts() const {
    // Each log line is read as frame, x, y and colour, then the rest as text; the frame number is
    // dropped. With no log file the result is empty. The first forgotten_ entries are cut, and
    // std::min keeps the erase in range if the log is shorter than that count.
    std::vector<Text> out;
    if (!std::filesystem::exists(dir_ / "text.log")) return out;
    std::istringstream log(read_file(dir_ / "text.log"));
    std::string line;
    while (std::getline(log, line)) {
      std::istringstream fields(line);
      long long frame;
      Text t;
      fields >> frame >> t.x >> t.y >> t.colour;
      // Skips only the one separator character, so leading spaces in the text survive, as in " 4
      // kills".
      fields.get();
      std::getline(fields, t.text);
      out.push_back(t);
    }
    out.erase(out.begin(), out.begin() + std::min(forgotten_, out.size()));
    return out;
  }
  void forget() {
    // forgotten_ is zeroed first so texts() returns the whole log. Its size then becomes the count
    // to skip, so later calls see only the texts drawn after this point.
    forgotten_ = 0;
    forgotten_ = texts().size();
  }
  // An exact match on position, colour and text among the texts drawn since the last forget().
  bool drew(const Text& wanted) const {
    for (const Text& t : texts())
      if (t == wanted) return true;
    return false;
  }
  // Matches position only, to show that nothing was drawn at a spot, whatever its text or colour.
  bool drew_at(int x, int y) const {
    for (const Text& t : texts())
      if (t.x == x && t.y == y) return true;
    return false;
  }

  // Fills objective slot n, where slots start at 1, and raises objective_count to n when it is
  // lower, so calls for 1, 2 and 3 leave a count of 3. snprintf cuts text that is too long for the
  // slot's buffer.
  static void objective(int n, int current, int target, const char* text, int must_hold = 0) {
    objectives[n].current = current;
    objectives[n].target = target;
    objectives[n].must_hold = must_hold;
    std::snprintf(objectives[n].text, sizeof objectives[n].text, "%s", text);
    objective_count = std::max(objective_count, n);
  }
  // Appends at roster_count and increments it, so entries take roster indices in call order. Those
  // indices are what kill_counts, scores, deaths and kill_matrix are indexed by in these tests:
  // ANNA's kills are kill_counts[0].
  static void entry(const char* name, uint8_t state, uint8_t team, uint8_t chassis = 2) {
    RosterEntry& e = roster[roster_count++];
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.state = state;
    e.team = team;
    e.chassis = chassis;
  }

  // The frame in the general palette, whose colours outside the terrain ramp every mission
  // palette shares, against its reviewed picture in tests/mission/golden (VD_UPDATE_GOLDEN=1
  // keeps the frame as the new reference).
  static void expect_golden(const std::string& name) {
    // Frame size follows svga_mode. Each palette value is widened with v*4 + v/16, so 63 becomes
    // 252 + 3 = 255 and 0 stays 0.
    const int w = svga_mode ? 640 : 320, h = svga_mode ? 480 : 200;
    const datagen::Palette pal = datagen::general_palette();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) {
        // frame_memory holds palette indices, and each index picks three consecutive bytes of pal.
        const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
        rgb[size_t(i) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
      }
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/mission/golden/" + name;
    // With VD_UPDATE_GOLDEN set, the frame is first written as the golden image, so the comparison
    // that follows passes.
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      ASSERT_TRUE(png_write_rgb(golden, w, h, rgb.data()));
    }
    // On a mismatch the actual frame is written under the binary directory for inspection, and the
    // test fails without stopping.
    if (!png_matches(golden, w, h, rgb)) {
      const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
      png_write_rgb(actual, w, h, rgb.data());
      ADD_FAILURE() << "the screen differs from " << golden << "; see " << actual;
    }
  }

  std::filesystem::path dir_;
  // The number of log lines texts() skips, set by forget().
  size_t forgotten_ = 0;
};

// Objectives are 0 of 1, 1 of 3 and 2 of 2. The expectations put rows 14 pixels apart from y 35,
// colour 252 for a met objective and 254 otherwise, and a count at x 150 only when the target is
// above 1.
TEST_F(ScoreScreens, ObjectivesShowTheirCountOnlyAboveOneAndTheirState) {
  objective(1, 0, 1, "Destroy the depot");
  objective(2, 1, 3, "Take out three radar masts");
  objective(3, 2, 2, "Reach the pass");
  Draw_Objectives();
  const Text expected[] = {
      {25, 24, 255, "MISSION OBJECTIVE"},
      {155, 24, 255, "STATUS"},
      {25, 35, 254, "Destroy the depot"},
      {170, 35, 254, "INCOMPLETE"},
      {25, 49, 254, "Take out three radar masts"},
      {150, 49, 254, "1/3"},
      {170, 49, 254, "INCOMPLETE"},
      {25, 63, 252, "Reach the pass"},
      {150, 63, 252, "2/2"},
      {170, 63, 252, "COMPLETE"},
      {85, 170, 254, "MISSION INCOMPLETE"},
  };
  for (const Text& t : expected) EXPECT_TRUE(drew(t)) << t;
  EXPECT_FALSE(drew_at(150, 35)) << "target 1 shows no count";
  EXPECT_FALSE(drew_at(25, 184)) << "no forced outcome, no outcome text";
  // The line under the headings.
  for (int x : {25, 115, 205}) EXPECT_EQ(frame_memory[30 * 320 + x], 255) << x;
  EXPECT_EQ(frame_memory[30 * 320 + 24], 0);
  EXPECT_EQ(frame_memory[30 * 320 + 206], 0);
}

// Each case sets objective 1's current value and must_hold together with mission_outcome. A met
// objective gives MISSION COMPLETE, an unmet one MISSION INCOMPLETE, and an unmet must-hold
// MISSION FAILED. A forced outcome of 1 or -1 overrides the objective, so the fifth case is met
// yet FAILED, and its text is drawn at (25, 184) in the result's colour.
TEST_F(ScoreScreens, TheResultLineAndAForcedOutcomesText) {
  struct Case {
    int32_t current, must_hold, forced;
    const char* outcome;
    Text result;
    Text forced_text;  // colour 0: none
  } cases[] = {
      {1, 0, 0, "", {85, 170, 252, "MISSION COMPLETE"}, {}},
      {0, 0, 0, "", {85, 170, 254, "MISSION INCOMPLETE"}, {}},
      {0, 1, 0, "", {85, 170, 254, "MISSION FAILED"}, {}},
      {0, 0, 1, "The valley is ours", {85, 170, 252, "MISSION COMPLETE"}, {25, 184, 252, "The valley is ours"}},
      {1, 0, -1, "The convoy got through", {85, 170, 254, "MISSION FAILED"}, {25, 184, 254, "The convoy got through"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.text + " " + c.outcome);
    // forget() hides earlier cases' texts from drew() and drew_at(), so each case is judged only
    // on its own drawing.
    forget();
    events_reset();
    objective(1, c.current, 1, "Hold the bridge", c.must_hold);
    mission_outcome = c.forced;
    std::snprintf(outcome_text, sizeof outcome_text, "%s", c.outcome);
    Draw_Objectives();
    EXPECT_TRUE(drew(c.result));
    // A zero colour marks a case with no forced text; then nothing at all may appear at (25, 184).
    if (c.forced_text.colour) {
      EXPECT_TRUE(drew(c.forced_text));
    } else {
      EXPECT_FALSE(drew_at(25, 184));
    }
  }
}

TEST_F(ScoreScreens, ALongObjectiveWrapsInsideItsColumnAndTheWindowIsRestored) {
  objective(1, 0, 1, "Hold the northern ridge until the last convoy has passed the river ford");
  Draw_Objectives();
  // Counts colour-254 pixels left of x 168 over the 14 pixel rows from y 35, split at y 42 into
  // the first and second text lines. A lit pixel left of x 22 or right of x 158 counts as outside
  // the column.
  int first_line = 0, second_line = 0, outside = 0;
  for (int y = 35; y < 35 + 14; ++y)
    for (int x = 0; x < 168; ++x) {  // left of the status word
      if (frame_memory[y * 320 + x] != 254) continue;
      if (x < 22 || x > 150 + 8) ++outside;
      (y < 42 ? first_line : second_line)++;
    }
  EXPECT_GT(first_line, 0);
  EXPECT_GT(second_line, 0) << "the rest goes on the next line, inside the row's 14 pixels";
  EXPECT_EQ(outside, 0);
  // The clip window must equal SetUp's values after drawing.
  EXPECT_EQ(clip_window.x0, 0);
  EXPECT_EQ(clip_window.x1, 318);
  EXPECT_EQ(clip_window.y1, 198);
}

// ANNA and BORIS are in the mission on teams 0 and 1, and CARL has left team 0. In single player
// only the kill figure is drawn. In a network game each entry gets a line at x 245, 7 pixels apart
// from y 10, with the team name only when team_game is set.
TEST_F(ScoreScreens, ParticipantLines) {
  struct Case {
    int32_t play, teams;
    std::vector<Text> lines;
  } cases[] = {
      // Single player: only the kill figure, whatever the roster holds.
      {0, 0, {{245, 10, 252, " 4 kills"}}},
      {1, 1, {{245, 10, 248, "ANNA(Good) - 4 kills"}, {245, 17, 254, "BORIS(Evil) - 0 kills"},
              {245, 24, 255, "CARL(Good) -exited -2 kills"}}},
      {1, 0, {{245, 10, 248, "ANNA - 4 kills"}, {245, 17, 254, "BORIS - 0 kills"}, {245, 24, 255, "CARL -exited -2 kills"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0].text);
    forget();
    // net_reset() runs before the entries are added in each case, so the entries land at indices 0
    // to 2 every time, matching the kill_counts indices set below.
    net_reset();
    play_mode = c.play;
    team_game = c.teams;
    local_team = 0;
    entry("ANNA", IN_MISSION, 0);
    entry("BORIS", IN_MISSION, 1);
    entry("CARL", LEFT, 0);
    // ANNA at index 0 gets 4 kills. CARL at index 2 gets 254, which is drawn as "-2 kills".
    kill_counts[0] = 4;
    kill_counts[2] = 254;  // counts above 200 are negative
    Draw_Objectives();
    int participant_lines = 0;
    // Counting every text at x 245 rules out extra participant lines: single player must draw
    // exactly one.
    for (const Text& t : texts()) participant_lines += t.x == 245;
    EXPECT_EQ(participant_lines, int(c.lines.size()));
    for (const Text& t : c.lines) EXPECT_TRUE(drew(t)) << t;
  }
}

// A single-player mission's screen: two-line texts, a failed must-hold and a forced loss.
TEST_F(ScoreScreens, ObjectivesPictureOverTheTacticalPicture) {
  // Objective 2 is an unmet must-hold, and mission_outcome -1 forces a loss with its own text.
  // Each resolution is drawn over a generated tactical picture and compared with its own golden
  // image.
  objective(1, 1, 4, "Destroy the patrolling units");
  objective(2, 0, 1, "Keep the command post standing until the convoy is through", 1);
  objective(3, 2, 2, "Reach the pass");
  kill_counts[0] = 3;
  mission_outcome = -1;
  std::snprintf(outcome_text, sizeof outcome_text, "%s", "The command post fell.");
  for (const int hi : {0, 1}) {
    svga_mode = hi;
    const int w = hi ? 640 : 320, h = hi ? 480 : 200;
    const std::vector<uint8_t> tactical = datagen::make_tactical_picture(w, h);
    std::memcpy(frame_memory, tactical.data(), tactical.size());
    Draw_Objectives();
    expect_golden(hi ? "objectives_640.png" : "objectives_320.png");
  }
}

class KillTable : public ScoreScreens {
 protected:
  // Seven entries in roster order, including a team 5 and a team 200, with scores and deaths per
  // index. kill_matrix is indexed victim*16 + killer: [1*16 + 0] = 3 is shown as row ALEXANDER,
  // column BO, at (62, 14).
  void SetUp() override {
    ScoreScreens::SetUp();
    play_mode = 1;
    game_mode = 2;
    team_game = 1;
    entry("ALEXANDER", IN_MISSION, 0);
    entry("BO", IN_MISSION, 1);
    entry("CPU-ONE", COMPUTER, 0, 3);
    entry("DEPARTED", LEFT, 1);
    entry("CPU-OUT", COMPUTER, 0, 0);
    entry("ROGUE", IN_MISSION, 5);    // a team beyond the two in use
    entry("GHOST", IN_MISSION, 200);  // no team a roster can have
    const int32_t s[] = {3, 2, 1, -1, 0, 7, 9};
    const int32_t d[] = {2, 3, 0, 1, 0, 0, 0};
    for (int i = 0; i < 7; ++i) scores[i] = s[i], deaths[i] = d[i];
    kill_matrix[0 * 16 + 1] = 2;  // BO killed ALEXANDER twice
    kill_matrix[1 * 16 + 0] = 3;  // ALEXANDER killed BO three times
    kill_matrix[3 * 16 + 2] = 1;  // CPU-ONE killed DEPARTED
    const std::pair<const char*, int16_t> kills[] = {{"BO", 2}, {"CPU-ONE", 3}, {"ALEXANDER", 12}};
    const std::pair<const char*, int16_t> killed[] = {{"GHOST", 1}, {"DEPARTED", 1}, {"BO", 4}};
    for (int k = 0; k < 3; ++k) {
      std::snprintf(best_kill_streaks[k].name, sizeof best_kill_streaks[k].name, "%s", kills[k].first);
      best_kill_streaks[k].length = kills[k].second;
      std::snprintf(best_death_streaks[k].name, sizeof best_death_streaks[k].name, "%s", killed[k].first);
      best_death_streaks[k].length = killed[k].second;
    }
  }
};

// Rows are 8 pixels apart from y 14 and columns 15 apart from x 47, one per entry. DEPARTED and
// CPU-OUT draw in colour 249, but DEPARTED's team total at x 302 stays 255. GHOST's team byte
// prints as 200 with a total of 0.
TEST_F(KillTable, RowsColumnsTotalsAndStreaks) {
  Draw_Kill_Table();
  const Text expected[] = {
      {278, 1, 255, "TOTAL"}, {1, 142, 255, "TOTAL"}, {293, 7, 255, "Team"}, {1, 1, 255, "Team #"},
      // Row labels and staggered column headers, cut to 6 characters.
      {10, 14, 255, "ALEXAN"}, {38, 1, 255, "ALEXAN"}, {10, 22, 255, "BO"}, {53, 7, 255, "BO"},
      {10, 30, 255, "CPU-ON"}, {68, 1, 255, "CPU-ON"}, {10, 38, 249, "DEPART"}, {83, 7, 249, "DEPART"},
      {10, 46, 249, "CPU-OU"}, {98, 1, 249, "CPU-OU"},
      // Team bytes and team totals: 3 + 1 + 0 for team 0, 2 - 1 for team 1, team 5 alone.
      {1, 14, 255, "0"}, {302, 14, 255, "4"}, {1, 22, 255, "1"}, {302, 22, 255, "1"},
      {1, 38, 249, "1"}, {302, 38, 255, "1"}, {302, 54, 255, "7"}, {1, 62, 255, "200"}, {302, 62, 255, "0"},
      // Scores (row totals) and deaths (column totals).
      {287, 14, 255, "3"}, {287, 22, 255, "2"}, {287, 38, 249, "-1"},
      {47, 142, 255, "2"}, {62, 142, 255, "3"}, {92, 142, 249, "1"},
      // Who killed whom: row i, column j counts i killing j.
      {62, 14, 255, "3"}, {47, 22, 255, "2"}, {92, 30, 255, "1"}, {47, 14, 255, "0"}, {47, 38, 249, "0"},
      {10, 166, 254, "KILLS STREAK"}, {170, 166, 254, "KILLED STREAK"},
      // The best streak stands lowest.
      {10, 190, 254, "2  BO"}, {10, 182, 254, "3  CPU-ONE"}, {10, 174, 254, "12 ALEXANDER"},
      {170, 190, 254, "1  GHOST"}, {170, 182, 254, "1  DEPARTED"}, {170, 174, 254, "4  BO"},
  };
  for (const Text& t : expected) EXPECT_TRUE(drew(t)) << t;
  // Seven rows of seven counts.
  int counts = 0;
  // A count is any text on the rows from y 14 to y 62 whose x falls on a 15-pixel step from 47
  // within seven columns. 7 x 7 = 49 means ROGUE and GHOST get rows and columns as well.
  for (const Text& t : texts()) counts += t.y >= 14 && t.y <= 62 && t.x >= 47 && t.x < 47 + 15 * 7 && (t.x - 47) % 15 == 0;
  EXPECT_EQ(counts, 49);
}

// Four players with short handles in two teams: one computer player, one who left.
TEST_F(KillTable, PictureOverAnEmptyFrame) {
  // net_reset() clears the SetUp entries so that only the four players below are drawn.
  net_reset();
  play_mode = 1;
  game_mode = 2;
  team_game = 1;
  entry("ANNA", IN_MISSION, 0);
  entry("BO", IN_MISSION, 1);
  entry("CPU1", COMPUTER, 0, 3);
  entry("IVO", LEFT, 1);
  const int32_t s[] = {4, 2, 1, -1}, d[] = {2, 3, 2, 1};
  for (int i = 0; i < 4; ++i) scores[i] = s[i], deaths[i] = d[i];
  kill_matrix[1 * 16 + 0] = 3;
  kill_matrix[2 * 16 + 0] = 1;
  kill_matrix[0 * 16 + 1] = 2;
  kill_matrix[2 * 16 + 3] = 1;
  kill_matrix[3 * 16 + 2] = 1;
  kill_matrix[3 * 16 + 3] = 1;  // a suicide
  best_kill_streaks[2] = {"ANNA", 3};
  best_kill_streaks[1] = {"BO", 2};
  best_death_streaks[2] = {"CPU1", 2};
  for (const int hi : {0, 1}) {
    svga_mode = hi;
    // The frame is cleared for each resolution so the 640 picture is not drawn over the 320 one.
    std::memset(frame_memory, 0, FRAME_BYTES);
    Draw_Kill_Table();
    expect_golden(hi ? "kill_table_640.png" : "kill_table_320.png");
  }
}

// Without teams there are no Team headings, nothing in the team-total column at x 302, and nothing
// at x 1 except the bottom TOTAL label. In high resolution the names are kept whole (ALEXANDER,
// DEPARTED), while positions stay those of the low-resolution table.
TEST_F(KillTable, WithoutTeamsNoTeamColumnAndInHighResolutionLongerNames) {
  team_game = 0;
  svga_mode = 1;
  Draw_Kill_Table();
  for (const Text& t : texts()) {
    EXPECT_NE(t.text, "Team") << t;
    EXPECT_NE(t.text, "Team #") << t;
    if (t.text != "TOTAL") {
      EXPECT_NE(t.x, 1) << t;
    }
    EXPECT_NE(t.x, 302) << t;
  }
  EXPECT_TRUE(drew({10, 14, 255, "ALEXANDER"}));
  EXPECT_TRUE(drew({83, 7, 249, "DEPARTED"}));
  EXPECT_TRUE(drew({287, 14, 255, "3"}));
}

}  // namespace
