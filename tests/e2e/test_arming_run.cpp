// The real program's arming bay: a new game's first bot, its gun taken off, its reactor taken
// off and the refusal to leave without one, a reactor fitted from the rack and the way back to
// the ship room; each rack page as it is drawn, the chassis a custom mission lends, and a
// custom mission whose equipment file is damaged.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture_file.h"
#include "tests/support/hands.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/save_writer.h"

namespace {

using namespace programrun;

// Chassis 1's slots, a place off the bot, the leave door, the page buttons and the first
// reactor's rack.
constexpr int GUN_X = 178, GUN_Y = 254, REACTOR_X = 186, REACTOR_Y = 205, AWAY_X = 300, AWAY_Y = 320;
constexpr int LEAVE_X = 313, LEAVE_Y = 13, REACTOR1_RACK_X = 415, REACTOR1_RACK_Y = 229;
constexpr int PAGE_X[4] = {338, 500, 335, 497}, PAGE_Y[4] = {410, 460, 455, 409};
// The ship room's way to the bay.
constexpr int BAY_X = 90, BAY_Y = 350;

class ArmingRun : public ProgramRun {
 protected:
  // Chamber 2 holds a game at the custom world's second mission, the first won, the second open.
  void save_custom_game() {
    datagen::SavedGame game;
    game.world = 6;
    game.states = {2, 1, 0};
    game.current_mission = 2;
    vd_test::require_written(datagen::write_saved_game((start_ / "sav2.sav").string(), game), start_ / "sav2.sav");
    vd_test::write_fixture(start_ / "filename.sav", datagen::encode_save_names({"ONE", "CUSTOM"}));
  }
  // The saved campaign: every "*.sav" of the start folder, by name.
  std::map<std::string, std::string> saves() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(start_))
      if (entry.path().extension() == ".sav") {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
      }
    return files;
  }
};

TEST_F(ArmingRun, ANewGamesBotIsStrippedRefittedAndLeaves) {
  Hands h;
  h.text(SKIP_INTRO).to_corner(1.5).click(2.5, 80, 230).click(6.5, BAY_X, BAY_Y);
  // The gun taken off goes to the guns' rack.
  h.drag(8, GUN_X, GUN_Y, AWAY_X, AWAY_Y).text("9 capture bay_page0\n");
  for (int page = 1; page < 4; ++page) {
    const double t = 8 + 1.5 * page;
    h.click(t, PAGE_X[page], PAGE_Y[page]).text(std::to_string(t + 1) + " capture bay_page" + std::to_string(page) + "\n");
  }
  h.drag(14, REACTOR_X, REACTOR_Y, AWAY_X, AWAY_Y)
      .click(15, LEAVE_X, LEAVE_Y)
      .drag(16.5, REACTOR1_RACK_X, REACTOR1_RACK_Y, REACTOR_X, REACTOR_Y)
      .click(17.5, LEAVE_X, LEAVE_Y)
      .move(19, 180, 180);  // the ship room's launch
  ASSERT_EQ(run(h.lines, 21), 0) << console_;
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 81, 351, 101, "Bot Number : 1").empty()) << console_;
  const auto full = frames_at(log, 81, 381, 101, "Weight : 3300 kg");
  ASSERT_FALSE(full.empty());
  // ((9000 + 4000) x 1024 / 7800) / 2 = 853; 853 x 10000 / 150 / 1024 = 55.
  EXPECT_FALSE(frames_at(log, 81, 396, 101, "Max Speed : 55 km/hr").empty());
  const auto without_gun = frames_at(log, 81, 381, 101, "Weight : 2800 kg");
  ASSERT_FALSE(without_gun.empty());
  EXPECT_GT(without_gun.front(), full.front());
  const auto refused = frames_at(log, 75, 100, 255, "Chassis needs reactor mounted before proceeding");
  ASSERT_FALSE(refused.empty());
  const auto ship_room = frames_at(log, 171, 274, 255, "Launch");
  ASSERT_FALSE(ship_room.empty());
  EXPECT_GT(ship_room.back(), refused.back());
  for (int page = 0; page < 4; ++page) expect_capture("bay_page" + std::to_string(page), 640, 480);
}

TEST_F(ArmingRun, ACustomMissionLendsItsOwnChassis) {
  // Chamber 2 holds a game at the custom world's second mission, whose "equip.dat" gives the
  // squad chassis 5, 6 and 7.
  datagen::SavedGame game;
  game.world = 6;
  game.states = {2, 1, 0};  // the first won, the second open
  game.current_mission = 2;
  ASSERT_TRUE(datagen::write_saved_game((start_ / "sav2.sav").string(), game));
  vd_test::write_fixture(start_ / "filename.sav", datagen::encode_save_names({"ONE", "CUSTOM"}));
  Hands h;
  h.text(SKIP_INTRO).to_corner(1.5).click(2.5, 80, 230).click(6.5, 40, 200);  // the cryochamber
  h.click(9, 220, 443).click(10, 177, 150)                                    // Load, chamber 2
      .text("12 key Escape down\n12.1 key Escape up\n")                       // to the ship room
      .click(13, BAY_X, BAY_Y)
      .text("15 capture bay_world6\n");
  ASSERT_EQ(run(h.lines, 16), 0) << console_;
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 275, 350, 255, "Game Loaded").empty()) << console_;
  EXPECT_FALSE(frames_at(log, 81, 351, 101, "Bot Number : 1").empty());
  expect_capture("bay_world6", 640, 480);
}

TEST_F(ArmingRun, ADamagedCustomEquipmentFileIsToldAndNeitherLosesNorLaunches) {
  save_custom_game();
  const std::filesystem::path file = start_ / "GAMEDATA" / "world_6" / "miss2" / "equip.dat";
  std::ifstream in(file, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(good.size(), 616u);
  std::string random(616, '\0');
  uint32_t state = 2;
  for (char& c : random) c = char((state = state * 1664525u + 1013904223u) >> 24);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"random bytes", random}, {"zeros", std::string(616, '\0')}, {"too long", good + "\1\1\1\1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vd_test::write_fixture(file, c.bytes);
    const auto before = saves();
    Hands h;
    h.text(SKIP_INTRO).to_corner(1.5).click(2.5, 80, 230).click(6.5, 40, 200);  // the cryochamber
    h.click(9, 220, 443).click(10, 177, 150)                                    // Load, chamber 2
        .text("12 key Escape down\n12.1 key Escape up\n")                       // to the ship room
        .click(13, BAY_X, BAY_Y)                                                // refused
        .click(16, 180, 180)                                                    // the launch, refused
        .move(18.5, 180, 182);
    ASSERT_EQ(run(h.lines, 20), 0) << console_;
    const auto log = text_log();
    ASSERT_FALSE(frames_at(log, 275, 350, 255, "Game Loaded").empty()) << console_;
    EXPECT_NE(console_.find("equip.dat"), std::string::npos) << console_;
    // Told twice, at the bay's door and at the launch, each time back in the ship room after.
    std::vector<int> told;
    for (const LoggedText& t : log)
      if (t.x == 60 && t.y == 250 && t.colour == 255 && t.text.rfind("Could not read ", 0) == 0 &&
          t.text.find("world_6\\miss2\\equip.dat") != std::string::npos)
        told.push_back(t.frame);
    ASSERT_FALSE(told.empty()) << console_;
    const auto ship_room = frames_at(log, 171, 274, 255, "Launch");
    ASSERT_FALSE(ship_room.empty());
    EXPECT_TRUE(std::any_of(ship_room.begin(), ship_room.end(),
                            [&](int f) { return f > told.front() && f < told.back(); }));
    EXPECT_GT(ship_room.back(), told.back());
    // No bay opened, no defeat film and new game after it, no mission flown.
    EXPECT_TRUE(frames_at(log, 81, 351, 101, "Bot Number : 1").empty());
    EXPECT_TRUE(frames_of(log, "New Game Initialized").empty());
    EXPECT_TRUE(frames_of(log, "Please Select A Mission").empty());
    EXPECT_TRUE(frames_at(log, 157, 2, 252, "0:00").empty());
    EXPECT_EQ(saves(), before);
  }
}

}  // namespace
