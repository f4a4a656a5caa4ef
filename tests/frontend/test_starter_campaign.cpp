// The starter data holds a folder and a description for every mission the campaign's worlds
// can open, so no launch finds its folder missing.
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "machine/dosfs.h"
#include "platform/startup.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace {

namespace fs = std::filesystem;

TEST_F(FrontEndTest, StarterDataHoldsEveryMissionTheWorldsCanOpen) {
  // A short name: the data folder's DOS path must stay within 79 characters.
  const fs::path start = fs::temp_directory_path() / ("vd_sc_" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  const std::string data = datagen::dos_name_of_host_path((start / "GAMEDATA").string());
  for (int i = 12; i <= 17; ++i) data_dirs[i] = data;
  struct World {
    int32_t world;
    void (*setup)();
    int32_t missions;
  } worlds[] = {{1, Setup_World_1, 24}, {2, Setup_World_2, 27}, {4, Setup_World_4, 5},
                {5, Setup_World_5, 20}, {6, Setup_World_6, 3}};
  for (const World& w : worlds) {
    SCOPED_TRACE(w.world);
    current_world = w.world;
    w.setup();
    // World 4 keeps the count of the graph before it; its own missions are 1..5.
    if (w.world != 4) {
      EXPECT_EQ(mission_count, w.missions);
    }
    const std::string folder = data + "\\world_" + std::to_string(w.world);
    ASSERT_EQ(change_directory(folder), 0);
    Load_Mission_Descriptions();
    EXPECT_EQ(description_count, w.missions);
    for (int32_t m = 1; m <= w.missions; ++m) {
      SCOPED_TRACE(m);
      const std::string layout = folder + "\\miss" + std::to_string(m) + "\\miss.mis";
      EXPECT_TRUE(dos_exists(layout.c_str()));
      ASSERT_NE(Mission_Record(m).description, nullptr);
      EXPECT_LT(std::strlen(Mission_Record(m).description), 200u);
    }
    Free_Mission_Descriptions();
  }
  // The custom world's branches: only the first mission starts available.
  EXPECT_EQ(Mission_State(1), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
  EXPECT_EQ(Mission_Record(1).open_on_win & (1u << 2), 1u << 2);
  for (int i = 12; i <= 17; ++i) data_dirs[i].clear();
  change_directory(datagen::dos_name_of_host_path(fs::temp_directory_path().string()));
  fs::remove_all(start);
}

}  // namespace
