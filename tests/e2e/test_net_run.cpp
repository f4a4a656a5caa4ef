// Two copies of the game side by side on one machine, as two players on the stand-in network
// run them: each in a start folder and network slot of its own, in debug mode, ends by itself
// and leaves its network statistics in its own folder and its receive-error counts on its console.
#include <gtest/gtest.h>


#include "tests/support/fixture_file.h"
#include "tests/support/net_launcher.h"

namespace {

namespace fs = std::filesystem;

TEST(NetRun, TwoGamesSideBySideEachKeepTheirOwnStatistics) {
  const fs::path starter = fs::temp_directory_path() / ("vd_net_starter_" + std::to_string(::getpid()));
  fs::remove_all(starter);
  ASSERT_TRUE(datagen::build_starter_data(starter.string()));
  netlaunch::Launcher run(2, "vd_net_run");
  ASSERT_TRUE(run.add_start_dirs(starter));
  fs::remove_all(starter);
  for (int slot = 0; slot < 2; ++slot) {
    vd_test::write_fixture(run.dir(slot) / "vdrake.ini", "-debug\r\n", true);
    ASSERT_TRUE(run.start(slot, VD_TEST_BINARY_DIR "/vandrake", {}, {"VD_CLOCK=virtual", "VD_QUIT_AFTER=2"}));
  }
  ASSERT_TRUE(run.wait(60)) << run.logs();
  // Nothing was sent or received: every type's counts are 0, and no frame of a mission ran.
  std::string quiet = "TYPE: SNT RCV\n";
  for (int type = 0; type < 50; ++type) {
    char line[32];
    std::snprintf(line, sizeof line, "%2d:  0   0\n", type);
    quiet += line;
  }
  quiet += "TOTAL:  0 0\nACTUAL: 0 0\n";
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(run.exit_code(slot), 0) << run.logs();
    const std::string console = run.console(slot);
    EXPECT_NE(console.find("Handle set to PLAYER" + std::to_string(slot + 1) + "\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Debug mode\n"), std::string::npos) << console;
    // The three receive-error counters, each printed though none rose.
    EXPECT_NE(console.find("IPX neterrors type 0: 0\nIPX neterrors type 1: 0\nIPX neterrors type 2: 0\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(netlaunch::slurp(run.dir(slot) / "stats.log"), quiet) << "slot " << slot;
  }
}

}  // namespace
