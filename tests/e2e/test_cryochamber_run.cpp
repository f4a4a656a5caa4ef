// The real program saves a won game in a cryochamber and, started again, loads it back: the
// chamber's name, the same bytes saved to another chamber, and the holoprojector showing the
// mission the win opened; chambers whose names were lost, or whose save was cut short, still
// show the games they hold, whatever became of the names file, and keep them through the next
// save, which says so when it cannot put its name in place.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/hands.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "tools/save_writer.h"

namespace {

namespace fs = std::filesystem;
using programrun::frames_at;
using programrun::frames_of;
using programrun::LoggedText;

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

// A place in the first hot area of each chamber 0..5.
constexpr int CHAMBER_AT[6][2] = {{31, 190}, {117, 133}, {177, 150}, {476, 158}, {547, 146}, {548, 388}};

// A place in no hot area.
constexpr int AWAY[2] = {320, 100};

// The names drawn under the cursor from frame `from` up to frame `to`, one for each stay of the
// cursor on a chamber.
std::vector<std::string> hovered_names(const std::vector<LoggedText>& log, int from, int to) {
  std::vector<std::string> names;
  int last = -2;
  for (const LoggedText& t : log) {
    if (t.x != 260 || t.y != 397 || t.colour != 255 || t.frame < from || t.frame >= to) continue;
    if (names.empty() || names.back() != t.text || t.frame > last + 1) names.push_back(t.text);
    last = t.frame;
  }
  return names;
}

TEST_F(CryochamberRun, ADamagedNamesFileNeverCostsASavedGame) {
  // Games in chambers 1, 2 and 4, named "ONE", "TWO" and "FOUR" until the names file was
  // damaged. The cryochamber opens with the cursor on chamber 0; it rests on chambers 1, 2 and 4
  // in turn, and a game is saved to chamber 3 as "NEW". Out to the ship room and back (on
  // chamber 0 again), the cursor rests on chambers 1, 2, 4 and 3, and chamber 2's game is loaded.
  datagen::SavedGame game;  // world 1 with no bots, mission 1 open
  game.states.assign(24, 0);
  game.states[0] = 1;
  const std::string game_bytes = datagen::encode_saved_game(game);
  const std::string names = datagen::encode_save_names({"EMPTY", "ONE", "TWO", "EMPTY", "FOUR", "EMPTY"});
  std::string random(240, '\0');
  uint32_t state = 12345;
  for (char& b : random) b = char((state = state * 1664525u + 1013904223u) >> 24);

  Hands h;
  h.text(SKIP_INTRO).to_corner(1.5).click(2.5, 80, 230).click(6.9, 40, 200);  // the cryochamber
  h.text("8.9 capture chambers\n");  // the cursor on chamber 0, which holds no game
  double t = 9;
  for (int c : {1, 2, 4}) {
    h.move(t, CHAMBER_AT[c][0], CHAMBER_AT[c][1]).move(t + 0.5, AWAY[0], AWAY[1]);
    t += 1;
  }
  h.click(12, 444, 444).click(12.5, CHAMBER_AT[3][0], CHAMBER_AT[3][1]);  // Save, chamber 3
  h.text("13.3 type NEW\n14 key Return down\n14.1 key Return up\n");
  h.text("15 key Escape down\n15.1 key Escape up\n").click(16.5, 40, 200);  // the ship room, back
  t = 18.5;
  for (int c : {1, 2, 4, 3}) {
    h.move(t, CHAMBER_AT[c][0], CHAMBER_AT[c][1]).move(t + 0.5, AWAY[0], AWAY[1]);
    t += 1;
  }
  h.click(22.5, 220, 443).click(23, CHAMBER_AT[2][0], CHAMBER_AT[2][1]);  // Load, chamber 2

  const std::string U = "Unnamed game";
  struct Case {
    const char* name;
    std::string bytes;   // the names file's, when no folder or pipe is in its place
    enum { FILE, FOLDER, PIPE } put;
    const char* one;     // chamber 1's name, as far as the file still gives it
    const char* three;   // chamber 3's name once saved: lost where no names file can be written
  } cases[] = {
      {"empty", "", Case::FILE, "Unnamed game", "NEW"},
      // Every record without text: no blank name, no chamber without a game lit as taken.
      {"zeros", std::string(240, '\0'), Case::FILE, "Unnamed game", "NEW"},
      // Cut inside chamber 2's name.
      {"cut short", names.substr(0, 82), Case::FILE, "ONE", "NEW"},
      {"random bytes", random, Case::FILE, "Unnamed game", "NEW"},
      {"a folder", "", Case::FOLDER, "Unnamed game", "Unnamed game"},
      {"a pipe", "", Case::PIPE, "Unnamed game", "Unnamed game"},
  };
  // The chambers as the first case shows them, lit where a game is: every case shows the same.
  std::vector<uint8_t> chambers_lit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(start_ / "filename.sav");
    fs::remove(start_ / "sav3.sav");
    fs::remove(start_ / "names3.new");
    if (c.put == Case::FOLDER) fs::create_directory(start_ / "filename.sav");
    else if (c.put == Case::PIPE) ASSERT_EQ(mkfifo((start_ / "filename.sav").c_str(), 0600), 0);
    else write_file(start_ / "filename.sav", c.bytes);
    for (int g : {1, 2, 4}) write_file(start_ / ("sav" + std::to_string(g) + ".sav"), game_bytes);
    fs::remove(start_ / "text.log");
    ASSERT_EQ(run(h.lines, 24), 0) << console_;

    const auto log = text_log();
    const std::vector<int> saving = frames_at(log, 275, 370, 255, "Select Chamber to Save");
    // No names file can be written in a folder's or a pipe's place: the game is saved, and the
    // message says its name is not.
    const std::vector<int> saved =
        frames_at(log, 275, 350, 255, c.put != Case::FILE ? "Game Saved, but not its name" : "Game Saved");
    ASSERT_FALSE(saving.empty() || saved.empty()) << console_;
    const std::vector<std::string> before = {"EMPTY", c.one, U, U};
    EXPECT_EQ(hovered_names(log, 0, saving[0]), before);
    // From the save: chamber 3 under the cursor until the screen is left, then the visit after.
    const std::vector<std::string> after = {"NEW", "EMPTY", c.one, U, U, c.three, U};
    EXPECT_EQ(hovered_names(log, saved[0], 1 << 30), after);
    EXPECT_FALSE(frames_at(log, 275, 350, 255, "Game Loaded").empty());
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb((start_ / "captures" / "chambers.png").string(), width, height, rgb));
    if (chambers_lit.empty()) chambers_lit = rgb;
    EXPECT_TRUE(rgb == chambers_lit) << "the chambers are not lit as the games stand";
    for (int g : {1, 2, 4}) EXPECT_EQ(read_file(start_ / ("sav" + std::to_string(g) + ".sav")), game_bytes) << g;
    EXPECT_EQ(fs::file_size(start_ / "sav3.sav"), 670u);
    if (c.put != Case::FILE) {
      EXPECT_EQ(fs::is_directory(start_ / "filename.sav"), c.put == Case::FOLDER);
      EXPECT_EQ(fs::is_fifo(start_ / "filename.sav"), c.put == Case::PIPE);
    } else {
      EXPECT_EQ(read_file(start_ / "filename.sav"), datagen::encode_save_names({"EMPTY", c.one, U, "NEW", U, "EMPTY"}));
    }
  }
}

}  // namespace
