// The real program loses both of a new game's bots: the first ejection sends the pilot to the
// arming bay with the second bot, the second to the defeat film and the cryochamber, which
// starts the campaign again, so that the next launch flies a fresh bot.
#include <algorithm>
#include <string>

#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/save_writer.h"

namespace {

using namespace programrun;

class LostBotsRun : public ProgramRun {};

TEST_F(LostBotsRun, LosingEveryBotStartsTheCampaignAgain) {
  auto at = [](double t, const std::string& rest) { return std::to_string(t) + rest; };
  auto ctrl_x = [&](double t) {
    return at(t, " key Left Ctrl down\n") + at(t, " key X down\n") + at(t + 0.2, " key X up\n") +
           at(t + 0.2, " key Left Ctrl up\n");
  };
  // The launch area of the ship room, (180, 180), from the corner.
  auto launch = [&](double t) {
    return at(t, " mouse move -2000 -2000\n") + at(t + 0.2, " mouse move 340 340\n") +
           at(t + 0.5, " mouse left down\n") + at(t + 0.6, " mouse left up\n");
  };
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + ctrl_x(10.3) +
                             at(20, " key Escape down\n") + at(20.1, " key Escape up\n") +     // results
                             at(21, " key Escape down\n") + at(21.1, " key Escape up\n") +     // debriefing
                             at(23.5, " key Escape down\n") + at(23.6, " key Escape up\n") +   // the bay
                             launch(25) + ctrl_x(30.6) +
                             at(40, " key Escape down\n") + at(40.1, " key Escape up\n") +     // results
                             at(40.5, " capture defeat_film\n") +
                             at(41, " key Escape down\n") + at(41.1, " key Escape up\n") +     // the film
                             at(44, " mouse move -2000 -2000\n") + at(44.2, " mouse move 620 40\n") +
                             at(44.5, " mouse left down\n") + at(44.6, " mouse left up\n") +  // (320, 30): exit
                             launch(45.5);
  EXPECT_EQ(run(script, 56), 0) << console_;
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 81, 351, 101, "Bot Number : 2").empty());
  const auto new_game = frames_at(log, 275, 350, 255, "New Game Initialized");
  ASSERT_FALSE(new_game.empty()) << console_;
  const auto clock = frames_of(log, "0:03");
  EXPECT_TRUE(std::any_of(clock.begin(), clock.end(), [&](int f) { return f > new_game.back(); }));
  EXPECT_TRUE(frames_of(log, "NO MORE CHASSIS AVAILABLE, PLEASE START AGAIN OR LOAD A SAVED GAME").empty());
  // The defeat film between the results and the cryochamber: full width, 350 rows.
  int w = 0, h = 0;
  capture_rgb("defeat_film", &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
}

TEST_F(LostBotsRun, ASaveWithoutABotStartsTheCampaignAgain) {
  // Chamber 2 holds a game whose bots have no chassis.
  datagen::SavedGame game;
  game.states.assign(24, 0);
  ASSERT_TRUE(datagen::write_saved_game((start_ / "sav2.sav").string(), game));
  vd_test::write_fixture(start_ / "filename.sav", datagen::encode_save_names({"ONE", "EMPTY BAY"}));
  const std::string script = std::string(SKIP_INTRO) + "1.5 mouse move -2000 -2000\n"
                             "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"  // (80, 230): campaign
                             "6.5 mouse move -80 -60\n7 mouse left down\n7.1 mouse left up\n"  // (40, 200): cryochamber
                             "9 mouse move 360 486\n9.2 mouse left down\n9.3 mouse left up\n"  // (220, 443): Load
                             "10 mouse move -86 -586\n10.2 mouse left down\n10.3 mouse left up\n"  // (177, 150): chamber 2
                             "12 key Escape down\n12.1 key Escape up\n"  // to the ship room
                             "13 mouse move -2000 -2000\n13.2 mouse move 160 680\n"  // (90, 350): the arming bay
                             "13.5 mouse left down\n13.6 mouse left up\n"
                             "17 key Escape down\n17.1 key Escape up\n";  // the film
  ASSERT_EQ(run(script, 21), 0) << console_;
  const auto log = text_log();
  const auto loaded = frames_at(log, 275, 350, 255, "Game Loaded");
  ASSERT_FALSE(loaded.empty()) << console_;
  const auto new_game = frames_at(log, 275, 350, 255, "New Game Initialized");
  ASSERT_FALSE(new_game.empty()) << console_;
  EXPECT_GT(new_game.front(), loaded.back());
}

}  // namespace
