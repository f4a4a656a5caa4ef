// Replacing writes: the old file survives every failure byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "platform/savefile.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(SaveFile, TemporaryNameTakesTheExtensionsPlace) {
  EXPECT_EQ(replacing_temp_name("C:\\GAME\\SAV2.SAV"), "C:\\GAME\\SAV2.$$$");
  EXPECT_EQ(replacing_temp_name("player.cfg"), "player.$$$");
  EXPECT_EQ(replacing_temp_name("C:\\A.B\\NOEXT"), "C:\\A.B\\NOEXT.$$$");
}

TEST(SaveFile, WritesThroughTheTemporaryFileAndKeepsTheOldOneOnFailure) {
  start_headless_machine();
  const std::string dir = fresh_test_dir("vd_savefile").string();
  const std::string target = dir + "/opts.cfg";
  EXPECT_TRUE(write_file_replacing(target.c_str(), "first", 5));
  EXPECT_EQ(read_file(target), "first");
  EXPECT_TRUE(write_file_replacing(target.c_str(), "second", 6));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_FALSE(fs::exists(dir + "/opts.$$$"));

  // A folder where the temporary file goes: nothing can be written, the old file stays.
  fs::create_directory(dir + "/opts.$$$");
  EXPECT_FALSE(write_file_replacing(target.c_str(), "third", 5));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_TRUE(fs::is_directory(dir + "/opts.$$$"));
  fs::remove(dir + "/opts.$$$");

  // A full disk: the short write is caught and the temporary file goes.
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", dir + "/opts.$$$");
    EXPECT_FALSE(write_file_replacing(target.c_str(), "fourth", 6));
    EXPECT_EQ(read_file(target), "second");
  }
}

}  // namespace
