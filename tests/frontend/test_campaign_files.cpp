// The custom world from the mission folders and "branch.dat", the mission descriptions and the
// campaign-state message.
#include <cstring>
#include <filesystem>

#include "platform/bytes.h"
#include "platform/startup.h"
#include "tests/frontend/frontend_fixture.h"
#include "tools/datagen.h"

namespace {

namespace fs = std::filesystem;

class CampaignFileTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The test folder serves both as data folder 17 and as the current directory, under its DOS
    // name.
    dir_ = fresh_test_dir("campaign");
    data_dirs[17] = datagen::dos_name_of_host_path(dir_.string());
    change_directory(datagen::dos_name_of_host_path(dir_.string()));
    // Missions 2, 3 and 7 get a layout file, miss.mis.
    for (int n : {2, 3, 7}) {
      fs::create_directories(dir_ / "WORLD_6" / ("MISS" + std::to_string(n)));
      write_file(dir_ / "WORLD_6" / ("MISS" + std::to_string(n)) / "miss.mis", "x");
    }
    fs::create_directories(dir_ / "WORLD_6" / "MISS4");  // a folder without its layout
  }
  void TearDown() override {
    // Folder 17 is cleared, so that no later test reads this folder.
    data_dirs[17].clear();
    FrontEndTest::TearDown();
  }
  void write_branch(const std::string& bytes) { write_file(dir_ / "WORLD_6" / "branch.dat", bytes); }
  // The file holds a little-endian count, then ten 32-bit fields per record, 4 + 40 × records
  // bytes in all. Record 2, for example, is 20, 40, 3, 0, 0, 0, 52, 0, 0, 202, which the test
  // reads back as x, y, open bit 3, reward 52 and reward 202.
  static std::string branch(int32_t count, int records) {
    std::string out;
    le::put_i32(out, count);
    for (int i = 1; i <= records; ++i) {
      const int32_t fields[10] = {10 * i, 20 * i, i + 1, 0, 0, 0, 50 + i, 0, 0, 200 + i};
      for (int32_t v : fields) le::put_i32(out, v);
    }
    return out;
  }
  fs::path dir_;
};

// With no branch file, world 6 has 31 missions. Only the folders holding miss.mis (2, 3 and 7, not
// 4) are available, and each mission sits at x = 11 × m, y = 128.
TEST_F(CampaignFileTest, CustomWorldFromTheFolders) {
  current_world = 6;
  Setup_World_1();
  EXPECT_EQ(mission_count, 31);
  EXPECT_EQ(final_mission, 50);
  for (int m = 1; m <= 31; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(Mission_State(m), (m == 2 || m == 3 || m == 7) ? MISSION_AVAILABLE : MISSION_CLOSED);
    EXPECT_EQ(Mission_Record(m).x, 11 * m);
    EXPECT_EQ(Mission_Record(m).y, 128);
  }
  EXPECT_EQ(Max_Chassis(27), 7);
}

TEST_F(CampaignFileTest, BranchFileReplacesTheGraph) {
  write_branch(branch(3, 3));
  Setup_World_6();
  EXPECT_EQ(mission_count, 3);
  EXPECT_EQ(Mission_State(1), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
  EXPECT_EQ(Mission_State(3), MISSION_CLOSED);
  EXPECT_EQ(Mission_State(7), MISSION_AVAILABLE);  // beyond the count, kept from the folders
  EXPECT_EQ(Mission_Record(2).x, 20);
  EXPECT_EQ(Mission_Record(2).y, 40);
  EXPECT_EQ(Mission_Record(2).open_on_win, (1u << 3) | 1u);  // open_b 0 names no mission: bit 0
  EXPECT_EQ(Mission_Record(2).reward[0], 52);
  EXPECT_EQ(Mission_Record(2).reward[3], 202);
  // A win in the custom world never moves the graph.
  current_world = 6;
  current_mission = 1;
  mission_result = 1;
  mission_outcome = 1;
  Apply_Mission_Outcome();
  EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
  // The reward is still paid (item 51) and squad 1 is left as it was.
  EXPECT_EQ(inventory[51].count, 1);
  EXPECT_EQ(squad[1].chassis, 1);
}

TEST_F(CampaignFileTest, DamagedBranchFilesAreIgnored) {
  std::string bad_bit = branch(1, 1);
  // Mission 1 opens bit 40 and closes bit -2: neither exists.
  std::string fields;
  le::put_i32(fields, 40);
  // Offset 12 is record 1's third field: the 4-byte count, then x and y.
  bad_bit.replace(4 + 8, 4, fields);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t count;
  } cases[] = {
      {"empty", "", 31},
      {"count 0", branch(0, 0), 31},
      {"count 32", branch(32, 32), 31},
      {"negative count", branch(-1, 2), 31},
      {"shorter than its records", branch(3, 2), 31},
      {"short by one byte", branch(2, 2).substr(0, 83), 31},
      {"bit outside the set", bad_bit, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_branch(c.bytes);
    Setup_World_6();
    EXPECT_EQ(mission_count, c.count);
    if (c.count == 31) {
      EXPECT_EQ(Mission_State(1), MISSION_CLOSED);
      EXPECT_EQ(Mission_State(2), MISSION_AVAILABLE);
    } else {
      EXPECT_EQ(Mission_Record(1).open_on_win, 1u);  // bit 0 alone, from open_b 0
    }
  }
}

TEST_F(CampaignFileTest, MissionDescriptions) {
  std::string text;
  for (int n = 1; n <= 33; ++n) text += "Mission " + std::to_string(n) + " text\n";
  // 14 is the length of "Mission 2 text", so the text is replaced and its newline stays.
  text.replace(text.find("Mission 2 text"), 14, std::string(250, 'x'));
  write_file(dir_ / "misdesc.txt", text);
  Load_Mission_Descriptions();
  // Of the 33 lines written, only 31 are kept.
  EXPECT_EQ(description_count, 31);  // the records end at 31
  EXPECT_STREQ(Mission_Record(1).description, "Mission 1 text\n");
  // A long line is cut at 199 characters, and the next mission keeps its own line.
  EXPECT_EQ(std::string(Mission_Record(2).description), std::string(199, 'x'));
  EXPECT_STREQ(Mission_Record(3).description, "Mission 3 text\n");
  EXPECT_STREQ(Mission_Record(31).description, "Mission 31 text\n");
  Free_Mission_Descriptions();
  EXPECT_EQ(description_count, 0);
  for (int n = 0; n < MAX_MISSIONS; ++n) EXPECT_EQ(mission_table[n].description, nullptr);

  // The last line has no newline and is kept as it stands; mission 3 gets no description.
  write_file(dir_ / "misdesc.txt", "One\nTwo");
  Load_Mission_Descriptions();
  EXPECT_EQ(description_count, 2);
  EXPECT_STREQ(Mission_Record(2).description, "Two");
  EXPECT_EQ(Mission_Record(3).description, nullptr);

  // A line far longer than any description: read in bounded time, cut, and the reading stops
  // there.
  write_file(dir_ / "misdesc.txt", std::string(1 << 20, 'x'));
  Load_Mission_Descriptions();
  EXPECT_EQ(description_count, 1);

  // With no file at all, the count drops to 0 and every slot is left empty.
  fs::remove(dir_ / "misdesc.txt");
  Load_Mission_Descriptions();
  EXPECT_EQ(description_count, 0);
  for (int n = 0; n < MAX_MISSIONS; ++n) EXPECT_EQ(mission_table[n].description, nullptr);
}

TEST_F(CampaignFileTest, MissionStatesMessage) {
  current_world = 2;
  Setup_World_2();
  mission_table[2].state = MISSION_COMPLETED;
  mission_table[3].state = MISSION_AVAILABLE;
  mission_table[27].state = MISSION_AVAILABLE;
  mission_parent[3] = 2;
  mission_parent[27] = 26;
  current_mission = 3;
  types_seen[0] = 1;
  types_seen[141] = 7;
  Clear_Queued_Messages();
  Send_Mission_States(All_Players());
  ASSERT_EQ(Queued_Messages().size(), 1u);
  const std::vector<uint8_t> sent = Queued_Messages()[0];
  // Bytes 0 to 2 hold 31, the world and the current mission. Bytes 3 to 29 hold the states of
  // missions 1 to 27, bytes 30 to 57 the parents of 0 to 27, and bytes 58 to 199 hold 142 spawn
  // types. That makes 3 + 1 + 142 = 146 fixed bytes plus 2 × 27.
  ASSERT_EQ(sent.size(), 200u);  // 146 + 2 * 27
  EXPECT_EQ(sent[0], 31);
  EXPECT_EQ(sent[1], 2);
  EXPECT_EQ(sent[2], 3);
  EXPECT_EQ(sent[3], 1);       // mission 1
  EXPECT_EQ(sent[4], 2);       // mission 2
  EXPECT_EQ(sent[29], 1);      // mission 27
  EXPECT_EQ(sent[30], 0);      // parent of 0
  EXPECT_EQ(sent[33], 2);      // parent of 3
  EXPECT_EQ(sent[57], 26);     // parent of 27
  EXPECT_EQ(sent[58], 1);      // first spawn type
  EXPECT_EQ(sent[199], 7);     // last spawn type

  // A receiver in world 1 rebuilds world 2 and takes the states.
  campaign_reset();
  unit_factory_reset();
  current_world = 1;
  Setup_World_1();
  ASSERT_TRUE(Receive_Mission_States(sent.data(), static_cast<int>(sent.size())));
  EXPECT_EQ(current_world, 2);
  EXPECT_EQ(mission_count, 27);
  EXPECT_EQ(Mission_State(2), MISSION_COMPLETED);
  EXPECT_EQ(Mission_State(3), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(27), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_Record(5).x, 265);  // world 2's table
  EXPECT_EQ(mission_parent[27], 26);
  EXPECT_EQ(types_seen[141], 7);
  EXPECT_EQ(current_mission, 3);
  // Mission 3 was current and available, so the launch is ready.
  EXPECT_EQ(launch_ready, 1);
}

TEST_F(CampaignFileTest, MissionStatesMessageThatDoesNotFitIsDropped) {
  current_world = 2;
  Setup_World_2();
  const int length = Build_Mission_States();
  std::vector<uint8_t> good(net_message, net_message + length);
  struct Case {
    const char* name;
    int at, value, length;
  } cases[] = {
      {"one byte short", -1, 0, 199}, {"one byte long", -1, 0, 201}, {"world 0", 1, 0, 200},
      {"world 7", 1, 7, 200},         {"mission 0", 2, 0, 200},      {"mission 32", 2, 32, 200},
      {"world 1's length", 1, 1, 200}, {"type byte only", -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current_world = 1;
    Setup_World_1();
    mission_table[1].state = MISSION_COMPLETED;
    std::vector<uint8_t> m = good;
    // The buffer is padded to 201 bytes, so the "one byte long" case reads within it.
    m.resize(std::max<size_t>(m.size(), 201));
    if (c.at >= 0) m[c.at] = static_cast<uint8_t>(c.value);
    EXPECT_FALSE(Receive_Mission_States(m.data(), c.length));
    EXPECT_EQ(current_world, 1);
    EXPECT_EQ(mission_count, 24);
    // After each rejected message, the world, the count and the completed state of mission 1 must
    // all be as before.
    EXPECT_EQ(Mission_State(1), MISSION_COMPLETED);
  }
}

}  // namespace
