// The screens around the game: the credits' bit runs, the world film's way on from each world,
// the closing picture's end, the credits' scroll and the training pages' wrap.
#include <string>
#include <vector>

#include "frontend/films.h"
#include "machine/machine.h"
#include "tests/frontend/station_fixture.h"
#include "tests/support/fixture_file.h"
#include "tools/frame_pictures.h"

namespace {

class FilmsTest : public StationScreensTest {
 protected:
  void SetUp() override {
    static const bool written = datagen::write_frame_pictures((data_folder() / "SCREENS").string());
    ASSERT_TRUE(written);
    StationScreensTest::SetUp();
  }
  // A screen left on a press never reads the release: the next test starts with the button up.
  void TearDown() override {
    mouse.left = 0;
    StationScreensTest::TearDown();
  }
  static void visit(Screen& screen) {
    screen.Enter();
    screen.Run();
    screen.Leave();
  }
};

TEST_F(FilmsTest, CreditsRunsDecode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> runs;
    std::string text;
  } cases[] = {
      // 'A' is 01000001: one 0, one 1, five 0s, one 1, then eight 0s for the terminator.
      {"one letter", {1, 1, 5, 1, 8}, "A"},
      // A run of 0 only turns the bit: 0 0-bits, 1 ... would start with a 1; here 'A' again
      // with its five 0s given as 3, then an empty 1-run, then 2.
      {"an empty run switches the bit", {1, 1, 3, 0, 2, 1, 8}, "A"},
      {"a text ends at the end of the file without its terminator", {1, 1, 5, 1}, "A"},
      {"no bytes", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[16];
    Decode_Credits(c.runs.data(), c.runs.size(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.text);
  }
  // The encoder's long runs (the terminator of a text of one zero byte... and 300 equal bits).
  const std::string long_text(40, '\x7f');
  const std::string bytes = datagen::encode_credits(long_text + "\x01");
  std::vector<char> out(100);
  Decode_Credits(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(), out.size());
  EXPECT_EQ(std::string(out.data()), long_text + "\x01");
  // The text stops at the buffer's end: 19,999 characters and the terminator.
  const std::string big = datagen::encode_credits(std::string(30000, 'x'));
  std::vector<char> buffer(CREDITS_BYTES, '?');
  const size_t n = Decode_Credits(reinterpret_cast<const uint8_t*>(big.data()), big.size(), buffer.data(), buffer.size());
  EXPECT_EQ(n, CREDITS_BYTES - 1);
  EXPECT_EQ(buffer[CREDITS_BYTES - 1], '\0');
}

TEST_F(FilmsTest, WorldFilmLeadsOnByWorld) {
  struct Case {
    int32_t world;
    int32_t world_after, mission_after, next;
    int32_t skip;
  } cases[] = {
      {1, 2, 1, SCREEN_SHIP_ROOM, 0},  {2, 3, 7, SCREEN_CREDITS, 1},   {3, 3, 7, SCREEN_SHIP_ROOM, 0},
      {4, 4, 7, SCREEN_SHIP_ROOM, 0}, {5, 6, 1, SCREEN_SHIP_ROOM, 0}, {6, 6, 7, SCREEN_SHIP_ROOM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.world);
    current_world = c.world;
    current_mission = 7;
    skip_transition = 0;
    current_screen = SCREEN_WORLD_FILM;
    visit(world_film_screen);
    EXPECT_EQ(current_world, c.world_after);
    EXPECT_EQ(current_mission, c.mission_after);
    EXPECT_EQ(current_screen, c.next);
    EXPECT_EQ(skip_transition, c.skip);
  }
  // World 2's graph after world 1: 27 missions, the first open.
  current_world = 1;
  visit(world_film_screen);
  EXPECT_EQ(mission_count, 27);
  EXPECT_EQ(Mission_State(1), MISSION_AVAILABLE);
}

TEST_F(FilmsTest, ClosingEndsOnAnyKeyChangeOrAfterTwentyOneSeconds) {
  struct Case {
    const char* what;
    const char* script;
    int32_t from, to;  // the clock when it ends; -1: 21 whole seconds after its start
  } cases[] = {
      {"a press", "1 key Space down\n", 100, 110},
      {"the release of a key held from before", "0.2 key A down\n2 key A up\n", 200, 210},
      {"nothing", "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.script, 30);
    current_screen = SCREEN_CLOSING;
    closing_screen.Enter();
    rtl_delay(500);  // 0.5 s
    const int32_t at = rtl_clock();
    closing_screen.Run();
    closing_screen.Leave();
    EXPECT_EQ(current_screen, SCREEN_CREDITS);
    if (c.from >= 0) {
      EXPECT_GE(rtl_clock(), c.from);
      EXPECT_LE(rtl_clock(), c.to);
    } else {
      EXPECT_GE(rtl_clock() - at, 2100);
      EXPECT_LE(rtl_clock() - at, 2110);
    }
    EXPECT_EQ(skip_transition, 1);
  }
}

TEST_F(FilmsTest, CreditsScrollOneRowPerTwoTicksUntilTheEndOrEscape) {
  start("", 120);
  vd_test::write_fixture(dir_ / "credits.fnd", datagen::encode_credits("Made here\nBy us"));
  current_screen = SCREEN_CREDITS;
  credits_screen.Enter();
  const int32_t at = rtl_clock();
  credits_screen.Run();
  // 3971 steps of two ticks, from row 470 to -3501.
  EXPECT_EQ(credits_screen.row, -3501);
  EXPECT_GE(rtl_clock() - at, 3971 * 2);
  EXPECT_LT(rtl_clock() - at, 3971 * 2 + 5);
  EXPECT_EQ(current_screen, SCREEN_QUIT);
  EXPECT_TRUE(logged(250, 470, 255, "Made here\\nBy us"));
  EXPECT_TRUE(logged(250, -3500, 255, "Made here\\nBy us"));
  credits_screen.Leave();

  start("2 key Escape down\n2.1 key Escape up\n", 120);
  current_screen = SCREEN_CREDITS;
  credits_screen.Enter();
  credits_screen.Run();
  credits_screen.Leave();
  EXPECT_EQ(current_screen, SCREEN_QUIT);
  EXPECT_GT(credits_screen.row, 470 - 105);
  EXPECT_LT(credits_screen.row, 470 - 90);
}

TEST_F(FilmsTest, TrainingPagesWrapBothWays) {
  // Next five times comes back to the first page; previous from the first goes to the last.
  std::string script;
  double t = 0.5;
  auto click = [&script, &t] {
    char line[80];
    std::snprintf(line, sizeof line, "%g mouse left down\n%g mouse left up\n", t, t + 0.1);
    script += line;
    t += 0.3;
  };
  for (int i = 0; i < 5; ++i) click();
  start(script, 3);
  cursor_x = 580, cursor_y = 420;  // next
  instructions_screen.Enter();
  instructions_screen.Run();
  EXPECT_EQ(instructions_screen.page, 0);

  script.clear();
  t = 0.5;
  click();
  start(script, 1);
  cursor_x = 520, cursor_y = 420;  // previous
  instructions_screen.Enter();
  instructions_screen.Run();
  EXPECT_EQ(instructions_screen.page, 4);

  script.clear();
  t = 0.5;
  click();
  start(script, 3);
  cursor_x = 50, cursor_y = 420;  // back
  current_screen = SCREEN_INSTRUCTIONS;
  instructions_screen.Enter();
  instructions_screen.Run();
  instructions_screen.Leave();
  EXPECT_EQ(current_screen, SCREEN_STATION);
}

}  // namespace
