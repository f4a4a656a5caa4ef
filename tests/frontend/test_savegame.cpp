// Saved games: the byte layout of a save, loading with the whole-file check, shorter files of
// older saves, a network player's load, the chamber names, a save that cannot be written and
// one stopped part-way.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/savegame.h"
#include "machine/dosfs.h"
#include "platform/startup.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/power_cut.h"
#include "tools/campaign_writer.h"
#include "tools/save_writer.h"

namespace {

namespace fs = std::filesystem;

class SaveGameTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    dir_ = fresh_test_dir("savegame");
    fs::create_directories(dir_ / "WORLD_6" / "MISS1");
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    data_dirs[17] = dos_getcwd();
  }

  // A world 1 game with something in every field.
  static datagen::SavedGame world1_game() {
    datagen::SavedGame g;
    g.current_bot = 2;
    g.bots[0] = {1, {51, 0, 0, 0}, 100, 103, 1};
    g.bots[1] = {4, {54, 61, 0, 0}, 101, 104, 2};
    g.bots[2] = {0, {}, 100, 103, 0};
    g.bots[3] = {10, {75, 50, 67, 56}, 102, 105, 7};
    g.count[51] = 3;
    g.weight[51] = 800;
    g.count[105] = 255;
    g.weight[105] = 3000;
    g.states.assign(24, 0);
    g.states[0] = 2;
    g.states[21] = 1;
    g.current_mission = 22;
    g.parents[22] = 1;
    g.types_seen[7] = 1;
    g.team_score[0] = 4;
    g.team_score[1] = 9;
    return g;
  }

  static LoadOutcome load(const std::string& bytes) {
    return Load_Game_Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  static std::string saved() {
    const std::vector<uint8_t> b = Save_Game_Bytes();
    return std::string(b.begin(), b.end());
  }

  fs::path dir_;
};

TEST_F(SaveGameTest, AWorldOneSaveIs670BytesInItsFieldOrder) {
  Start_Campaign();
  current_bot = 2;
  squad[2].gun = 3;
  squad[2].chassis = 2;
  inventory[51].count = 7;
  inventory[51].weight = 0x12345678;
  mission_table[22].state = MISSION_AVAILABLE;
  current_mission = 22;
  mission_parent[22] = 1;
  types_seen[5] = 1;
  team_score[1] = 3;
  const std::string s = saved();
  ASSERT_EQ(s.size(), 670u);
  auto i32 = [&](size_t at) {
    return int32_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24);
  };
  EXPECT_EQ(i32(0), 2);             // current_bot
  EXPECT_EQ(i32(4), 1);             // bot 1's gun
  EXPECT_EQ(i32(8), 51);            // bot 1's first mount
  EXPECT_EQ(i32(24), 100);          // shield
  EXPECT_EQ(i32(28), 103);          // reactor
  EXPECT_EQ(uint8_t(s[32]), 1);     // chassis
  EXPECT_EQ(i32(33), 3);            // bot 2's gun
  EXPECT_EQ(uint8_t(s[61]), 2);     // bot 2's chassis
  // Item 51 is the 12th stock record: its count and the weight's three low bytes.
  EXPECT_EQ(uint8_t(s[164]), 7);
  EXPECT_EQ(uint8_t(s[165]), 0x78);
  EXPECT_EQ(uint8_t(s[166]), 0x56);
  EXPECT_EQ(uint8_t(s[167]), 0x34);
  EXPECT_EQ(i32(384), 1);           // world
  EXPECT_EQ(i32(388), MISSION_AVAILABLE);  // mission 1
  EXPECT_EQ(i32(472), MISSION_AVAILABLE);  // mission 22
  EXPECT_EQ(i32(484), 22);          // current mission
  EXPECT_EQ(uint8_t(s[510]), 1);    // parent of 22
  EXPECT_EQ(uint8_t(s[525]), 1);    // type 5 seen
  EXPECT_EQ(i32(662), 0);
  EXPECT_EQ(i32(666), 3);
}

TEST_F(SaveGameTest, LoadingRebuildsTheWorldAndTakesEveryField) {
  Start_Campaign();
  inventory[51].weight = 0x7F000000;  // the weight's high byte is not in the file
  ASSERT_EQ(load(datagen::encode_saved_game(world1_game())), LoadOutcome::Loaded);
  EXPECT_EQ(current_bot, 2);
  EXPECT_EQ(squad[2].gun, 4);
  EXPECT_EQ(squad[2].mount[1], 61);
  EXPECT_EQ(squad[2].chassis, 2);
  EXPECT_EQ(squad[4].mount[0], 75);
  EXPECT_EQ(squad[4].chassis, 7);
  EXPECT_EQ(inventory[51].count, 3);
  EXPECT_EQ(inventory[51].weight, 0x7F000320);
  EXPECT_EQ(inventory[105].count, 255);
  EXPECT_EQ(mission_count, 24);
  EXPECT_EQ(Mission_State(1), MISSION_COMPLETED);
  EXPECT_EQ(Mission_State(22), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
  EXPECT_EQ(current_mission, 22);
  EXPECT_EQ(mission_parent[22], 1);
  EXPECT_EQ(types_seen[7], 1);
  EXPECT_EQ(team_score[0], 4);
  EXPECT_EQ(team_score[1], 9);
  // Saving again gives the same bytes.
  EXPECT_EQ(saved(), datagen::encode_saved_game(world1_game()));
}

TEST_F(SaveGameTest, ADamagedFileChangesNothing) {
  ASSERT_TRUE(
      datagen::write_branch_file((dir_ / "WORLD_6" / "branch.dat").string(), std::vector<datagen::BranchRecord>(5)));
  const std::string good = datagen::encode_saved_game(world1_game());
  datagen::SavedGame w6 = world1_game();
  w6.world = 6;
  w6.states.assign(5, 0);
  w6.current_mission = 2;
  const std::string world6 = datagen::encode_saved_game(w6);
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto with = [](datagen::SavedGame g, auto change) {
    change(g);
    return datagen::encode_saved_game(g);
  };
  using G = datagen::SavedGame;
  const Case cases[] = {
      {"empty", ""},
      {"383 bytes", good.substr(0, 383)},
      {"669 bytes", good.substr(0, 669)},
      {"671 bytes", good + '\0'},
      {"chassis 8", with(world1_game(), [](G& g) { g.bots[1].chassis = 8; })},
      {"gun 11", with(world1_game(), [](G& g) { g.bots[0].gun = 11; })},
      {"a shield in a mount", with(world1_game(), [](G& g) { g.bots[0].mount[2] = 100; })},
      {"a gun as reactor", with(world1_game(), [](G& g) { g.bots[3].reactor = 1; })},
      {"current bot 5", with(world1_game(), [](G& g) { g.current_bot = 5; })},
      {"world 7", with(world1_game(), [](G& g) { g.world = 7; })},
      {"world 0", with(world1_game(), [](G& g) { g.world = 0; })},
      {"state 3", with(world1_game(), [](G& g) { g.states[3] = 3; })},
      {"mission 0", with(world1_game(), [](G& g) { g.current_mission = 0; })},
      {"mission 49", with(world1_game(), [](G& g) { g.current_mission = 49; })},
      {"parent 40", with(world1_game(), [](G& g) { g.parents[9] = 40; })},
      {"world 2 with world 1's states", with(world1_game(), [](G& g) { g.world = 2; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start_Campaign();
    const std::string before = saved();
    EXPECT_EQ(load(c.bytes), LoadOutcome::Damaged);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(mission_count, 24);
  }
  // World 6 counts the states of the graph its own branch file builds.
  Start_Campaign();
  EXPECT_EQ(load(world6), LoadOutcome::Loaded);
  EXPECT_EQ(current_world, 6);
  EXPECT_EQ(mission_count, 5);
  ASSERT_TRUE(
      datagen::write_branch_file((dir_ / "WORLD_6" / "branch.dat").string(), std::vector<datagen::BranchRecord>(3)));
  Start_Campaign();
  const std::string before = saved();
  EXPECT_EQ(load(world6), LoadOutcome::Damaged);
  EXPECT_EQ(saved(), before);
  EXPECT_EQ(current_world, 1);
}

TEST_F(SaveGameTest, ShorterFilesLoadWithClearedTails) {
  const std::string whole = datagen::encode_saved_game(world1_game());
  struct Case {
    size_t length;
    bool parents, types, scores;
  } cases[] = {{670, true, true, true}, {662, true, true, false}, {520, true, false, false}, {488, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Start_Campaign();
    mission_parent[5] = 3;
    types_seen[9] = 1;
    team_score[0] = team_score[1] = 7;
    ASSERT_EQ(load(whole.substr(0, c.length)), LoadOutcome::Loaded);
    EXPECT_EQ(current_mission, 22);
    EXPECT_EQ(mission_parent[22], c.parents ? 1 : 0);
    EXPECT_EQ(mission_parent[5], 0);
    EXPECT_EQ(types_seen[7], c.types ? 1 : 0);
    EXPECT_EQ(types_seen[9], 0);
    EXPECT_EQ(team_score[1], c.scores ? 9 : 0);
  }
}

TEST_F(SaveGameTest, ANetworkPlayerWhoIsNotTheHostTakesOnlyBotsAndStock) {
  Start_Campaign();
  play_mode = 1;
  own_index = 1;
  datagen::SavedGame g = world1_game();
  g.world = 2;
  g.states.assign(27, 1);
  ASSERT_EQ(load(datagen::encode_saved_game(g)), LoadOutcome::Loaded);
  EXPECT_EQ(squad[4].chassis, 7);
  EXPECT_EQ(inventory[51].count, 3);
  EXPECT_EQ(current_world, 1);
  EXPECT_EQ(mission_count, 24);
  EXPECT_EQ(current_mission, 1);
  EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
}

TEST_F(SaveGameTest, SlotFilesGoThroughTheStartFolder) {
  Start_Campaign();
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  Read_Save_Names(names);
  ASSERT_TRUE(Write_Saved_Game(2, names));
  EXPECT_EQ(fs::file_size(dir_ / "sav2.sav"), 670u);
  EXPECT_EQ(Read_Save_File(3), LoadOutcome::Missing);
  EXPECT_EQ(Read_Save_File(2), LoadOutcome::Loaded);
  write_file(dir_ / "sav4.sav", std::string(700, '\0'));
  EXPECT_EQ(Read_Save_File(4), LoadOutcome::Damaged);

  // What is no file in the names' place cannot be replaced: the game is saved, and the save
  // tells that its names were not.
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a pipe" : "a folder");
    fs::rename(dir_ / "filename.sav", dir_ / "names.kept");
    if (fifo) ASSERT_EQ(mkfifo((dir_ / "filename.sav").c_str(), 0600), 0);
    else fs::create_directory(dir_ / "filename.sav");
    squad[1].gun = fifo ? 4 : 3;
    bool named = true;
    ASSERT_TRUE(Write_Saved_Game(2, names, &named));
    EXPECT_FALSE(named);
    squad[1].gun = 9;
    EXPECT_EQ(Read_Save_File(2), LoadOutcome::Loaded);
    EXPECT_EQ(squad[1].gun, fifo ? 4 : 3);
    fs::remove_all(dir_ / "filename.sav");
    fs::rename(dir_ / "names.kept", dir_ / "filename.sav");
  }
  bool named = false;
  ASSERT_TRUE(Write_Saved_Game(2, names, &named));
  EXPECT_TRUE(named);

  // A folder where the temporary file goes: the save fails and the old file stays.
  const std::string old = read_file(dir_ / "sav2.sav");
  squad[1].gun = 5;
  fs::create_directories(dir_ / "sav2.new");
  EXPECT_FALSE(Write_Saved_Game(2, names));
  EXPECT_EQ(read_file(dir_ / "sav2.sav"), old);
}

TEST_F(SaveGameTest, ASaveStoppedAtAnyStepLeavesEachChamberItsOwnGame) {
  // Chamber 2 holds a game as "OLDNAME"; a new game is saved there as "NEWNAME" by a child
  // that is killed before its k-th change to the disk, for k = 1, 2, ... until a save runs
  // through. When the names are next read, chamber 2 must hold the old game under the old name
  // or the new game under the new one, and no part-written file may be left.
  Start_Campaign();
  squad[1].gun = 3;
  const std::vector<uint8_t> old_game = Save_Game_Bytes();
  squad[1].gun = 7;
  const std::vector<uint8_t> new_game = Save_Game_Bytes();
  ASSERT_NE(old_game, new_game);
  const std::string old_names = datagen::encode_save_names({"A", "B", "OLDNAME", "D", "EMPTY", "F"});
  bool rolled_back = false, rolled_forward = false;
  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    write_file(dir_ / "sav2.sav", std::string(old_game.begin(), old_game.end()));
    write_file(dir_ / "filename.sav", old_names);
    const bool killed = powercut::cut_before_change(k, [&] {
      char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
      Parse_Save_Names(reinterpret_cast<const uint8_t*>(old_names.data()), old_names.size(), names);
      std::snprintf(names[2], SAVE_NAME_BYTES, "NEWNAME");
      return Write_Saved_Game(2, names);
    });
    if (HasFailure()) break;

    char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
    Read_Save_Names(names);
    const std::string game = read_file(dir_ / "sav2.sav");
    const bool old_pair = std::string(names[2]) == "OLDNAME" && game == std::string(old_game.begin(), old_game.end());
    const bool new_pair = std::string(names[2]) == "NEWNAME" && game == std::string(new_game.begin(), new_game.end());
    EXPECT_TRUE(old_pair || new_pair) << names[2];
    EXPECT_STREQ(names[4], "EMPTY");
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(entry.is_directory() || name == "sav2.sav" || name == "filename.sav") << name;
    }
    if (!killed) {
      EXPECT_TRUE(new_pair);
      break;
    }
    rolled_back = rolled_back || old_pair;
    rolled_forward = rolled_forward || new_pair;
  }
  // Both temporaries written and committed, and two renames: every stop before the game's
  // rename undoes the save, the stop between the renames completes it.
  EXPECT_GE(k, 7);
  EXPECT_TRUE(rolled_back);
  EXPECT_TRUE(rolled_forward);
}

TEST_F(SaveGameTest, AChamberWhoseGameIsThereIsNotOfferedAsEmpty) {
  // "filename.sav" lost, the games of chambers 1 and 4 still there.
  write_file(dir_ / "sav1.sav", std::string(670, '\0'));
  write_file(dir_ / "sav4.sav", std::string(670, '\0'));
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  Read_Save_Names(names);
  const char* const expected[MAX_SAVE_SLOTS] = {"EMPTY", "Unnamed game", "EMPTY", "EMPTY", "Unnamed game", "EMPTY"};
  for (int i = 0; i < MAX_SAVE_SLOTS; ++i) EXPECT_STREQ(names[i], expected[i]) << i;
  EXPECT_EQ(read_file(dir_ / "filename.sav"),
            datagen::encode_save_names({"EMPTY", "Unnamed game", "EMPTY", "EMPTY", "Unnamed game", "EMPTY"}));
}

TEST_F(SaveGameTest, AFileOfZerosNamesNoChamberBlank) {
  // Every record without text: a chamber with a game is "Unnamed game", one without is
  // "EMPTY", and the next write of the names holds no blank record.
  write_file(dir_ / "filename.sav", std::string(240, '\0'));
  write_file(dir_ / "sav3.sav", std::string(670, '\0'));
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  Read_Save_Names(names);
  const char* const expected[MAX_SAVE_SLOTS] = {"EMPTY", "EMPTY", "EMPTY", "Unnamed game", "EMPTY", "EMPTY"};
  for (int i = 0; i < MAX_SAVE_SLOTS; ++i) EXPECT_STREQ(names[i], expected[i]) << i;
  std::snprintf(names[1], SAVE_NAME_BYTES, "NEW");
  ASSERT_TRUE(Write_Saved_Game(1, names));
  EXPECT_EQ(read_file(dir_ / "filename.sav"),
            datagen::encode_save_names({"EMPTY", "NEW", "EMPTY", "Unnamed game", "EMPTY", "EMPTY"}));
}

TEST_F(SaveGameTest, NamesAreCutAndMissingRecordsReadEmpty) {
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  // No file: six "EMPTY" names, and the file is made with them.
  Read_Save_Names(names);
  for (auto& n : names) EXPECT_STREQ(n, "EMPTY");
  EXPECT_EQ(read_file(dir_ / "filename.sav"), datagen::encode_save_names(std::vector<std::string>(6, "EMPTY")));

  std::string file = datagen::encode_save_names({"ALPHA", "BRAVO"});
  std::memset(file.data(), 'x', 40);  // record 0 without its terminator
  file += std::string(20, 'y');       // half a third record
  write_file(dir_ / "filename.sav", file);
  Read_Save_Names(names);
  EXPECT_EQ(std::string(names[0]), std::string(39, 'x'));
  EXPECT_STREQ(names[1], "BRAVO");
  for (int i = 2; i < MAX_SAVE_SLOTS; ++i) EXPECT_STREQ(names[i], "EMPTY") << i;

  std::snprintf(names[5], SAVE_NAME_BYTES, "LAST");
  ASSERT_TRUE(Write_Save_Names(names));
  EXPECT_EQ(fs::file_size(dir_ / "filename.sav"), 240u);
  char again[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  Read_Save_Names(again);
  EXPECT_STREQ(again[5], "LAST");
  EXPECT_STREQ(again[1], "BRAVO");
}

TEST_F(SaveGameTest, ARecordNamesItsChamberOnlyWithItsTextWhole) {
  // What a damaged "filename.sav" gives: text the name box could have typed, up to its end.
  const std::string one = datagen::encode_save_names({"ONE"});
  struct Case {
    const char* name;
    std::string bytes;
    const char* second;  // chamber 1's name
  } cases[] = {
      {"cut after its name ends", one + std::string("TWO\0\0", 5), "TWO"},
      {"cut inside its name", one + "TW", "EMPTY"},
      {"cut after 39 characters", one + std::string(39, 'y'), "EMPTY"},
      {"a control character", datagen::encode_save_names({"ONE", "TW\x01O"}), "EMPTY"},
      {"a byte above the typed ones", datagen::encode_save_names({"ONE", "caf\xe9"}), "EMPTY"},
      {"every typed character", datagen::encode_save_names({"ONE", " azAZ09!~"}), " azAZ09!~"},
      {"no text", datagen::encode_save_names({"ONE", ""}), "EMPTY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
    Parse_Save_Names(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), names);
    EXPECT_STREQ(names[0], "ONE");
    EXPECT_STREQ(names[1], c.second);
    for (int i = 2; i < MAX_SAVE_SLOTS; ++i) EXPECT_STREQ(names[i], "EMPTY") << i;
  }
}

}  // namespace
