// The cryochamber driven by clicks: saving under a typed name, Esc in the name box, loading,
// empty and damaged slots, the refusals, a chassis above the mission's limit, the new
// campaign after a lost bot, and a save that cannot be written.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frontend/cryochamber.h"
#include "tests/frontend/station_fixture.h"
#include "tools/save_writer.h"
#include "tools/squad_pictures.h"

namespace {

namespace fs = std::filesystem;

// Input script lines that move the cursor from `from` and click at (x, y) at `t` seconds (a
// mouse move is twice the cursor's).
struct Clicks {
  // The cursor starts where visit places it, at (320, 240). Each move is written relative to the
  // previous click and doubled. For example, from (320, 240) to the save button (444, 444) the
  // move is 248, 408. The press follows 0.05 s after the move and the release 0.1 s after the
  // press.
  int x = 320, y = 240;
  std::string lines;
  Clicks& at(double t, int to_x, int to_y) {
    char line[160];
    std::snprintf(line, sizeof line, "%g mouse move %d %d\n%g mouse left down\n%g mouse left up\n", t,
                  2 * (to_x - x), 2 * (to_y - y), t + 0.05, t + 0.15);
    lines += line;
    x = to_x;
    y = to_y;
    return *this;
  }
  // std::to_string prints the time with six decimals, and the text goes to the end of the line.
  Clicks& text(double t, const std::string& s) {
    lines += std::to_string(t) + " type " + s + "\n";
    return *this;
  }
  // The key is released 0.1 s after it is pressed.
  Clicks& key(double t, const char* name) {
    char line[120];
    std::snprintf(line, sizeof line, "%g key %s down\n%g key %s up\n", t, name, t + 0.1, name);
    lines += line;
    return *this;
  }
};

// What a save says when the game went in but "filename.sav" could not take its name.
constexpr const char* NAME_NOT_SAVED = "Game Saved, but not its name";

// Screen coordinates of the load, new game and save buttons along the bottom of the screen.
constexpr int LOAD_X = 220, LOAD_Y = 443, SAVE_X = 444, SAVE_Y = 444, NEW_X = 334, NEW_Y = 444;
constexpr int CHAMBER2_X = 177, CHAMBER2_Y = 150;  // chamber 2's first area
constexpr int CHAMBER3_X = 476, CHAMBER3_Y = 158;  // chamber 3's first area

// Fixture for the cryochamber screen; saves and "filename.sav" are read and written in dir_.
class CryochamberTest : public StationScreensTest {
 protected:
  // Writes the chamber pictures once for the whole suite, before any test needs the SCREENS
  // folder.
  static void SetUpTestSuite() { ASSERT_TRUE(datagen::write_cryo_pictures((data_folder() / "SCREENS").string())); }

  // The screen's whole visit on a script, the machine quitting at `seconds`.
  void visit(const Clicks& clicks, double seconds) {
    // Start_Campaign gives each visit a fresh squad and mission state. The cursor is put at (320,
    // 240) because the Clicks moves are relative to that point.
    start(clicks.lines, seconds);
    Start_Campaign();
    cursor_x = 320;
    cursor_y = 240;
    current_screen = SCREEN_CRYOCHAMBER;
    cryochamber_screen.Enter();
    cryochamber_screen.Run();
    cryochamber_screen.Leave();
  }
};

// The flow is: save button, then chamber 2, then the typed name, then Return. Six seconds is long
// enough for "Game Saved" to go away, since it lasts two seconds, and for the hovered chamber's
// name to be drawn at (260, 397).
TEST_F(CryochamberTest, SavingTakesATypedNameAndWritesTheSlot) {
  Clicks c;
  c.at(0.3, SAVE_X, SAVE_Y).at(0.8, CHAMBER2_X, CHAMBER2_Y).text(1.5, "ALPHA").key(2.5, "Return");
  // The message is gone two seconds later; hovering shows the chamber's name.
  visit(c, 6);
  EXPECT_TRUE(logged(275, 370, 255, "Select Chamber to Save"));
  EXPECT_TRUE(logged(275, 350, 255, "Game Saved")) << text_log();
  EXPECT_TRUE(logged(260, 397, 255, "ALPHA"));
  // The saved game is 670 bytes long. Only slot 2 of the names file changes, and the others keep
  // "EMPTY".
  EXPECT_EQ(fs::file_size(dir_ / "sav2.sav"), 670u);
  EXPECT_STREQ(cryochamber_screen.names[2], "ALPHA");
  EXPECT_EQ(read_file(dir_ / "filename.sav"),
            datagen::encode_save_names({"EMPTY", "EMPTY", "ALPHA", "EMPTY", "EMPTY", "EMPTY"}));
  // After the save the screen drops save mode and holds no chamber.
  EXPECT_EQ(cryochamber_screen.save_mode, 0);
  EXPECT_EQ(cryochamber_screen.chamber, NO_CHAMBER);
}

TEST_F(CryochamberTest, EscInTheNameBoxKeepsTheChamberAsItWas) {
  // Preset names show that Esc leaves both the names file and slot 2's name unchanged, and that no
  // "sav2.sav" is written.
  write_file(dir_ / "filename.sav", datagen::encode_save_names({"A", "B", "KEEP", "D", "E", "F"}));
  Clicks c;
  c.at(0.3, SAVE_X, SAVE_Y).at(0.8, CHAMBER2_X, CHAMBER2_Y).text(1.5, "NEW").key(2.5, "Escape");
  visit(c, 4);
  EXPECT_TRUE(logged(275, 350, 255, "Save aborted")) << text_log();
  EXPECT_STREQ(cryochamber_screen.names[2], "KEEP");
  EXPECT_FALSE(fs::exists(dir_ / "sav2.sav"));
  EXPECT_EQ(read_file(dir_ / "filename.sav"), datagen::encode_save_names({"A", "B", "KEEP", "D", "E", "F"}));
}

TEST_F(CryochamberTest, LoadingAnswersBySlot) {
  datagen::SavedGame game;
  // One bot, with mount 52 on its first mount, and mission state 1 set, as the next test checks
  // after the load.
  game.bots[0] = {2, {52, 0, 0, 0}, 100, 103, 1};
  game.states.assign(24, 0);
  game.states[1] = 1;
  game.current_mission = 2;
  datagen::SavedGame heavy = game;
  // The third bot's chassis 3 is above mission 2's limit, so the load reports an illegal chassis.
  heavy.bots[2] = {0, {}, 100, 103, 3};  // above mission 2's limit of 1
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    const char* message;
    int gun;
  } cases[] = {
      {"a game", datagen::encode_saved_game(game), "Game Loaded", 2},
      {"no file", "", "Slot EMPTY", 1},
      {"a damaged file", datagen::encode_saved_game(game).substr(0, 600), "Slot damaged", 1},
      {"a chassis above the limit", datagen::encode_saved_game(heavy), "Illegal chassis, resetting game", 1},
  };
  // Each case runs a whole visit that loads chamber 3 and checks the message on the line at y 350.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Removes the previous case's file so that the "no file" case finds none.
    fs::remove(dir_ / "sav3.sav");
    // The damaged case is the first 600 bytes of a good save.
    if (!k.file.empty()) write_file(dir_ / "sav3.sav", k.file);
    Clicks c;
    c.at(0.3, LOAD_X, LOAD_Y).at(0.8, CHAMBER3_X, CHAMBER3_Y);
    visit(c, 1.5);
    EXPECT_TRUE(logged(275, 370, 255, "Select Chamber to Load"));
    EXPECT_TRUE(logged(275, 350, 255, k.message)) << text_log();
  }
}

// Runs the visit by hand, without setting current_screen, and then checks that the loaded bot sits
// in squad[1] with its gun and mount, that the mission is 2, and that mission 1 is closed.
TEST_F(CryochamberTest, LoadedGameTakesItsBotsAndMission) {
  datagen::SavedGame game;
  game.bots[0] = {2, {52, 0, 0, 0}, 100, 103, 1};
  game.states.assign(24, 0);
  game.states[1] = 1;
  game.current_mission = 2;
  write_file(dir_ / "sav3.sav", datagen::encode_saved_game(game));
  Clicks c;
  c.at(0.3, LOAD_X, LOAD_Y).at(0.8, CHAMBER3_X, CHAMBER3_Y);
  start(c.lines, 1.5);
  Start_Campaign();
  cursor_x = 320;
  cursor_y = 240;
  cryochamber_screen.Enter();
  cryochamber_screen.Run();
  cryochamber_screen.Leave();
  EXPECT_EQ(squad[1].gun, 2);
  EXPECT_EQ(squad[1].mount[0], 52);
  EXPECT_EQ(squad[2].chassis, 0);
  EXPECT_EQ(current_mission, 2);
  EXPECT_EQ(Mission_State(1), MISSION_CLOSED);
  EXPECT_EQ(cryochamber_screen.load_mode, 0);
}

// Refusals are drawn on the line at y 135. No mode is entered, and the squad is not touched: gun 7
// survives. World 5 blocks both load and save, and play_mode 1 blocks a new game.
TEST_F(CryochamberTest, RefusalsShowWhyOnTheirOwnLine) {
  struct Case {
    const char* name;
    int world, play;
    int x, y;
    const char* text;
  } cases[] = {
      {"load in world 5", 5, 0, LOAD_X, LOAD_Y, "Can't do that in World 5"},
      {"save in world 5", 5, 0, SAVE_X, SAVE_Y, "Can't do that in World 5"},
      {"a new game in a network game", 1, 1, NEW_X, NEW_Y, "Can't do that in multi-player"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Clicks c;
    c.at(0.3, k.x, k.y);
    start(c.lines, 1);
    cursor_x = 320;
    cursor_y = 240;
    current_world = k.world;
    play_mode = k.play;
    squad[1].gun = 7;
    cryochamber_screen.Enter();
    cryochamber_screen.Run();
    cryochamber_screen.Leave();
    EXPECT_TRUE(logged(275, 135, 255, k.text)) << text_log();
    // The two modes are ORed, so the check fails if either one was entered.
    EXPECT_EQ(cryochamber_screen.save_mode | cryochamber_screen.load_mode, 0);
    EXPECT_EQ(squad[1].gun, 7);
    // Resets network play before the next case so it does not refuse as well.
    play_mode = 0;
  }
}

// A new game comes either from the button or from entering the screen with bot_lost set. Both
// return to world 1, mission 1 and chassis 1, and clear bot_lost. Only the lost-bot path clears
// skip_transition.
TEST_F(CryochamberTest, ANewGameAndALostBotStartTheCampaignAgain) {
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "bot lost" : "new game button");
    Clicks c;
    if (!lost) c.at(0.3, NEW_X, NEW_Y);
    start(c.lines, 1);
    cursor_x = 320;
    cursor_y = 240;
    current_world = 2;
    current_mission = 9;
    squad[1].chassis = 0;
    squad[2].chassis = 0;
    bot_lost = lost;
    skip_transition = 1;
    cryochamber_screen.Enter();
    cryochamber_screen.Run();
    cryochamber_screen.Leave();
    EXPECT_TRUE(logged(275, 350, 255, "New Game Initialized")) << text_log();
    EXPECT_EQ(current_world, 1);
    EXPECT_EQ(current_mission, 1);
    EXPECT_EQ(squad[1].chassis, 1);
    EXPECT_EQ(squad[2].chassis, 1);
    EXPECT_EQ(bot_lost, 0);
    EXPECT_EQ(skip_transition, lost ? 0 : 1);
  }
}

TEST_F(CryochamberTest, ASaveThatCannotBeWrittenKeepsFileAndNames) {
  write_file(dir_ / "filename.sav", datagen::encode_save_names({"A", "B", "OLD", "D", "E", "F"}));
  write_file(dir_ / "sav2.sav", "old game");
  // The folder "sav2.new" makes the save unwritable, as the expectations show: "Save failed" is
  // shown, and the old game file, the names file and slot 2's name all stay as they were.
  fs::create_directories(dir_ / "sav2.new");
  Clicks c;
  c.at(0.3, SAVE_X, SAVE_Y).at(0.8, CHAMBER2_X, CHAMBER2_Y).text(1.5, "ALPHA").key(2.5, "Return");
  visit(c, 4);
  EXPECT_TRUE(logged(275, 350, 255, "Save failed")) << text_log();
  EXPECT_FALSE(logged(275, 350, 255, "Game Saved"));
  EXPECT_STREQ(cryochamber_screen.names[2], "OLD");
  EXPECT_EQ(read_file(dir_ / "sav2.sav"), "old game");
  EXPECT_EQ(read_file(dir_ / "filename.sav"), datagen::encode_save_names({"A", "B", "OLD", "D", "E", "F"}));
}

TEST_F(CryochamberTest, ASaveWhoseNamesCannotBeReplacedSaysSo) {
  // A folder or a pipe where "filename.sav" is: the game is saved, its name is not, and the
  // message says both.
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a pipe" : "a folder");
    // remove_all also clears the previous pass's folder, and removing "sav2.sav" lets the size
    // check prove that this pass wrote it.
    fs::remove_all(dir_ / "filename.sav");
    fs::remove(dir_ / "sav2.sav");
    // Either mkfifo makes a pipe with mode 0600 or a folder is made, and either one stands in the
    // names file's place.
    if (fifo) ASSERT_EQ(mkfifo((dir_ / "filename.sav").c_str(), 0600), 0);
    else fs::create_directory(dir_ / "filename.sav");
    Clicks c;
    c.at(0.3, SAVE_X, SAVE_Y).at(0.8, CHAMBER2_X, CHAMBER2_Y).text(1.5, "ALPHA").key(2.5, "Return");
    visit(c, 4);
    EXPECT_TRUE(logged(275, 350, 255, NAME_NOT_SAVED)) << text_log();
    EXPECT_FALSE(logged(275, 350, 255, "Game Saved"));
    EXPECT_EQ(fs::file_size(dir_ / "sav2.sav"), 670u);
    // The names file is left as it was, a pipe or a folder.
    EXPECT_EQ(fs::is_fifo(dir_ / "filename.sav"), fifo);
  }
}

TEST_F(CryochamberTest, ANameLeftBlankIsSavedAsUnnamed) {
  Clicks c;
  // Return with nothing typed saves the name "Unnamed game".
  c.at(0.3, SAVE_X, SAVE_Y).at(0.8, CHAMBER2_X, CHAMBER2_Y).key(1.5, "Return");
  visit(c, 3);
  EXPECT_TRUE(logged(275, 350, 255, "Game Saved")) << text_log();
  EXPECT_STREQ(cryochamber_screen.names[2], "Unnamed game");
  EXPECT_EQ(read_file(dir_ / "filename.sav"),
            datagen::encode_save_names({"EMPTY", "EMPTY", "Unnamed game", "EMPTY", "EMPTY", "EMPTY"}));
}

// A click at the top, at (320, 30), or Esc leaves for the ship room and sets done.
TEST_F(CryochamberTest, TheTopAndEscLeaveForTheShipRoom) {
  for (bool esc : {false, true}) {
    Clicks c;
    if (esc) c.key(0.3, "Escape");
    else c.at(0.3, 320, 30);
    visit(c, 2);
    EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
    EXPECT_EQ(cryochamber_screen.done, 1);
  }
}

}  // namespace
