// The real program saves a won game in a cryochamber and, started again, loads it back: the
// chamber's name, the same bytes saved to another chamber, and the holoprojector showing the
// mission the win opened; chambers whose names were lost, or whose save was cut short, still
// show the games they hold.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using programrun::frames_at;
using programrun::frames_of;

class CryochamberRun : public programrun::ProgramRun {};

TEST_F(CryochamberRun, AWonGameIsSavedAndLoadedBack) {
  // The first mission won at the console, the results, the holoprojector (where the mission
  // the win opened is picked) and the ship room, whose cryochamber takes the game to chamber 2
  // as "ALPHA"; then out.
  std::string first = std::string(LAUNCH_FIRST_MISSION) +
                      "30 key Return down\n30.1 key Return up\n31 type byebyeglomp\n"
                      "33 key Return down\n33.1 key Return up\n"
                      "40 key Escape down\n40.1 key Escape up\n"  // the mission ends
                      "41 key Escape down\n41.1 key Escape up\n"  // the results
                      "41.8 key Escape down\n41.9 key Escape up\n"  // the debriefing
                      "42.5 mouse move -2000 -2000\n42.6 mouse move 830 806\n"  // (425, 413): next mission
                      "42.8 mouse left down\n42.9 mouse left up\n"
                      "43.5 key Escape down\n43.6 key Escape up\n"  // the holoprojector
                      "47 mouse move -2000 -2000\n47.2 mouse move 60 380\n"  // (40, 200): cryochamber
                      "47.5 mouse left down\n47.6 mouse left up\n"
                      "49 mouse move 808 488\n49.2 mouse left down\n49.3 mouse left up\n"  // (444, 444): Save
                      "50 mouse move -534 -588\n50.2 mouse left down\n50.3 mouse left up\n"  // (177, 150): chamber 2
                      "51 type ALPHA\n52 key Return down\n52.1 key Return up\n"
                      "55 key Escape down\n55.1 key Escape up\n"   // to the ship room
                      "57 key Escape down\n57.1 key Escape up\n"   // to the station
                      + leave_from_station(62);
  ASSERT_EQ(run(first, 120), 0) << console_;
  const auto log = text_log();
  ASSERT_FALSE(frames_at(log, 275, 350, 255, "Game Saved").empty()) << console_;
  EXPECT_EQ(fs::file_size(start_ / "sav2.sav"), 670u);
  const std::string saved = read_file(start_ / "sav2.sav");
  ASSERT_EQ(saved.size(), 670u);
  EXPECT_EQ(saved[484], 22);  // the current mission

  // Started again: Load, chamber 2, the name under the cursor; Save to chamber 3 as "BETA";
  // the ship room's holoprojector.
  std::string second = std::string(SKIP_INTRO) + "1.5 mouse move -2000 -2000\n"
                       "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"  // (80, 230): campaign
                       "6.5 mouse move -80 -60\n7 mouse left down\n7.1 mouse left up\n"  // (40, 200): cryochamber
                       "9 mouse move 360 486\n9.2 mouse left down\n9.3 mouse left up\n"  // (220, 443): Load
                       "10 mouse move -86 -586\n10.2 mouse left down\n10.3 mouse left up\n"  // (177, 150): chamber 2
                       "12 mouse move 534 588\n12.2 mouse left down\n12.3 mouse left up\n"  // (444, 444): Save
                       "13 mouse move 64 -572\n13.2 mouse left down\n13.3 mouse left up\n"  // (476, 158): chamber 3
                       "14 type BETA\n15 key Return down\n15.1 key Return up\n"
                       "17 key Escape down\n17.1 key Escape up\n"  // to the ship room
                       "19 mouse move -152 -16\n19.5 mouse left down\n19.6 mouse left up\n"  // (400, 150)
                       "22 capture holo_loaded\n";
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(second, 23), 0) << console_;
  const auto again = text_log();
  EXPECT_FALSE(frames_at(again, 275, 350, 255, "Game Loaded").empty());
  EXPECT_FALSE(frames_at(again, 260, 397, 255, "ALPHA").empty());
  EXPECT_FALSE(frames_at(again, 275, 350, 255, "Game Saved").empty());
  EXPECT_EQ(read_file(start_ / "sav3.sav"), read_file(start_ / "sav2.sav"));
  EXPECT_EQ(read_file(start_ / "filename.sav").substr(80, 40), std::string("ALPHA") + std::string(35, '\0'));
  // The holoprojector describes mission 22, as the world's descriptions give it.
  std::ifstream descriptions(start_ / "GAMEDATA" / "world_1" / "misdesc.txt");
  std::string line22;
  for (int i = 0; i < 22; ++i) std::getline(descriptions, line22);
  EXPECT_FALSE(frames_at(again, 94, 123, 252, line22 + "\\n").empty()) << line22;
  expect_capture("holo_loaded", 640, 480);

  // The names file lost: the chambers that hold games are not offered as empty. Then a save
  // stopped between putting its game and its names in place, as a power cut leaves it: the
  // chamber is named as its game was saved. Both seen under the cursor in the cryochamber.
  const std::string to_the_chambers = std::string(SKIP_INTRO) + "1.5 mouse move -2000 -2000\n"
                                      "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"
                                      "6.5 mouse move -80 -60\n7 mouse left down\n7.1 mouse left up\n"
                                      "9 mouse move 274 -100\n"   // (177, 150): chamber 2
                                      "10 mouse move 598 16\n";  // (476, 158): chamber 3
  fs::remove(start_ / "filename.sav");
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(to_the_chambers, 11), 0) << console_;
  const auto unnamed = text_log();
  EXPECT_FALSE(frames_at(unnamed, 260, 397, 255, "Unnamed game").empty());
  EXPECT_EQ(read_file(start_ / "filename.sav").substr(80, 80),
            std::string("Unnamed game") + std::string(28, '\0') + "Unnamed game" + std::string(28, '\0'));

  std::string names = read_file(start_ / "filename.sav");
  names.replace(80, 40, std::string("GAMMA") + std::string(35, '\0'));
  write_file(start_ / "names2.new", names);
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(to_the_chambers, 11), 0) << console_;
  EXPECT_FALSE(frames_at(text_log(), 260, 397, 255, "GAMMA").empty());
  EXPECT_EQ(read_file(start_ / "filename.sav"), names);
  EXPECT_FALSE(fs::exists(start_ / "names2.new"));
}

}  // namespace
