// The mission folder writers: the layout's byte layout, the text tables' first line and
// refusals, and the starter mission folders on their landscapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tools/mission_design.h"
#include "tools/mission_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

// Reads a little-endian signed 32-bit word at byte `at`. Each char goes through uint8_t first, so
// a byte above 127 is not sign-extended into the higher bits. Nothing checks that at + 3 lies
// inside the string.
int32_t i32_at(const std::string& b, size_t at) {
  return static_cast<int32_t>(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                              uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}

TEST(MissionWriter, LayoutRecordsFollowTheHeaderAndSlots) {
  datagen::MissionLayout l;
  l.fog_mode = 4;
  l.slots[15] = {7, 8, 9};
  l.bots = {{1, 2, 3, 4, 5, 6, 7}};
  l.buildings = {{11, 12, 13, 14, 15, 16}};
  l.objects = {{204, -1, 22}};
  l.waypoints = {{31, 32}};
  l.zones = {{41, 42, 43, 44}};
  const std::string b = datagen::encode_mission_layout(l);
  // 24 + 192 + 28 + 24 + 12 + 8 + 16
  ASSERT_EQ(b.size(), 304u);
  // The header's first five words each read 1 here, and each of the five record lists holds one
  // entry. The sixth word, at 20, holds fog_mode.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i32_at(b, 4 * i), 1) << i;
  EXPECT_EQ(i32_at(b, 20), 4);
  // The slots follow the 24-byte header as 16 records of three words (192 bytes), so slot 15's
  // third word sits at 24 + 180 + 8 = 212.
  EXPECT_EQ(i32_at(b, 24 + 15 * 12 + 8), 9);
  // The bot record starts at 24 + 192 = 216 and runs seven words, so its last field lies at 240.
  EXPECT_EQ(i32_at(b, 216), 1);
  EXPECT_EQ(i32_at(b, 216 + 24), 7);
  // Each list follows the previous one with no padding: buildings at 216 + 28 = 244, objects at
  // 268, waypoints at 280 and zones at 288, ending at 304.
  EXPECT_EQ(i32_at(b, 244 + 20), 16);
  // The -1 reads back as -1, so negative fields keep all four bytes.
  EXPECT_EQ(i32_at(b, 268 + 4), -1);
  EXPECT_EQ(i32_at(b, 280 + 4), 32);
  EXPECT_EQ(i32_at(b, 288), 41);
  EXPECT_EQ(i32_at(b, 300), 44);
}

TEST(MissionWriter, TextTablesCountTheirLinesAndRefuseWhatDoesNotFit) {
  const fs::path dir = fresh_test_dir("vd_mission_writer");
  // A third field of -1 is left out of the line ("G,12;"), while 3 is written ("C,4,3;"). The
  // count line pads to two digits.
  ASSERT_TRUE(datagen::write_bot_script((dir / "0bot.dat").string(), {{'G', 12, -1}, {'C', 4, 3}}));
  EXPECT_EQ(read_file(dir / "0bot.dat"), "LINES: 02\n; command,a,b;\nG,12;\nC,4,3;\n");
  // The trailing argument is written as its own last line, padded to two digits like the count.
  ASSERT_TRUE(datagen::write_objectives((dir / "winc.dat").string(), {{0, 2, 1, "Hold"}}, 3));
  EXPECT_EQ(read_file(dir / "winc.dat"), "LINES: 01\n; current,target,must_hold,text;\n0,2,1,Hold;\n03\n");
  std::string line;
  // The last two numbers gain "x=" and "y=" prefixes, and the empty text adds nothing after them.
  ASSERT_TRUE(datagen::format_event_line({"spawn_bot", 12, 3, 0, 100, 0, 2, 100, 200, ""}, &line));
  EXPECT_EQ(line, "spawn_bot,12,3,0,100,0,2,x=100,y=200;");

  datagen::EventLine too_big{"counter", 1000, 1, 0, 0, 0, 99, 0, 0, ""};
  EXPECT_FALSE(datagen::format_event_line(too_big, &line));
  datagen::EventLine long_win{"win", 0, 0, 0, 0, 0, 99, 0, 0, std::string(51, 'w')};
  EXPECT_FALSE(datagen::format_event_line(long_win, &line));
  EXPECT_FALSE(datagen::write_objectives((dir / "w.dat").string(), std::vector<datagen::ObjectiveLine>(20), 0));
  EXPECT_FALSE(datagen::write_bot_script((dir / "b.dat").string(), std::vector<datagen::ScriptLine>(40)));
  EXPECT_FALSE(datagen::write_cues((dir / "c.txt").string(), {std::string(200, 'c')}));
  fs::remove_all(dir);
}

TEST(MissionWriter, StarterMissionsStandOnTheLandscapesTheirDesignsName) {
  const fs::path dir = fresh_test_dir("vd_starter_missions");
  ASSERT_TRUE(datagen::write_starter_terrains(dir.string()));
  ASSERT_TRUE(datagen::write_starter_missions(dir.string()));
  for (int world = 1; world <= 2; ++world) {
    // World 1 holds 24 missions and world 2 holds 27. The folder one past the last must not exist,
    // so no extra mission is written.
    const int count = world == 1 ? 24 : 27;
    EXPECT_FALSE(fs::exists(dir / ("world_" + std::to_string(world)) / ("miss" + std::to_string(count + 1))));
    for (int mission = 1; mission <= count; ++mission) {
      const fs::path folder = dir / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
      // The design pointer is used unchecked, so every mission number in range must have a design.
      const int kind = datagen::mission_design(world, mission)->landscape;
      // The first five missions of world 1 are the landscapes' own folders.
      if (world == 1 && mission <= 5) {
        EXPECT_EQ(kind, mission);
      }
      // The landscape always comes from world 1, even for world 2's missions, and both topography
      // images must match it byte for byte.
      const fs::path landscape = dir / "world_1" / ("miss" + std::to_string(kind));
      for (const char* name : {"miss.mis", "trig.dat", "time.dat", "winc.dat", "0bot.dat", "cues.txt"})
        EXPECT_TRUE(fs::exists(folder / name)) << folder << " " << name;
      EXPECT_EQ(read_file(folder / "topo.pcx"), read_file(landscape / "topo.pcx")) << folder;
      EXPECT_EQ(read_file(folder / "topc.pcx"), read_file(landscape / "topc.pcx")) << folder;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
