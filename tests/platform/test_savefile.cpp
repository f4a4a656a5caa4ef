// Replacing writes: the old file survives every failure byte for byte; a pair of files changes
// together or not at all, whenever the program stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "platform/savefile.h"
#include "tests/support/power_cut.h"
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

namespace {

// A pair written as one: "game.dat" first, then "names.dat", each through a temporary of its own.
class FilePair : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir_ = fresh_test_dir("vd_filepair").string();
    write_file(dir_ + "/game.dat", "old game");
    write_file(dir_ + "/names.dat", "old names");
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  bool write_pair() const {
    const std::string game = path("game.dat"), game_temp = path("game.new");
    const std::string names = path("names.dat"), names_temp = path("names.new");
    return write_file_pair({game.c_str(), game_temp.c_str(), "new game", 8},
                           {names.c_str(), names_temp.c_str(), "new names", 9});
  }
  void settle() const {
    settle_file_pair(path("game.new").c_str(), path("names.dat").c_str(), path("names.new").c_str());
  }
  // Both old or both new, and no temporary left.
  void expect_one_pair() const {
    const std::string game = read_file(path("game.dat")), names = read_file(path("names.dat"));
    EXPECT_TRUE((game == "old game" && names == "old names") || (game == "new game" && names == "new names"))
        << game << " / " << names;
    EXPECT_FALSE(fs::exists(path("game.new")));
    EXPECT_FALSE(fs::exists(path("names.new")));
  }
  std::string dir_;
};

TEST_F(FilePair, AStopAnywhereLeavesTheOldPairOrTheNewOne) {
  // Killed before its k-th change to the disk, k = 1, 2, ... until a write runs through. The
  // first file is put in place before the second, never after; a stop between the two leaves
  // the second's temporary, which the settle puts in place.
  bool between = false, rolled_back = false;
  int k = 1;
  for (; k < 50; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    write_file(path("game.dat"), "old game");
    write_file(path("names.dat"), "old names");
    const bool killed = powercut::cut_before_change(k, [&] { return write_pair(); });
    if (HasFailure()) break;
    const bool game_new = read_file(path("game.dat")) == "new game";
    const bool names_new = read_file(path("names.dat")) == "new names";
    EXPECT_FALSE(names_new && !game_new);
    if (game_new && !names_new) {
      between = true;
      EXPECT_EQ(read_file(path("names.new")), "new names");
    }
    settle();
    expect_one_pair();
    if (!killed) {
      EXPECT_EQ(read_file(path("names.dat")), "new names");
      break;
    }
    rolled_back = rolled_back || !game_new;
  }
  // Two temporaries made and committed, then two renames: six changes.
  EXPECT_EQ(k, 7);
  EXPECT_TRUE(between);
  EXPECT_TRUE(rolled_back);
}

TEST_F(FilePair, ATemporaryThatCannotBeMadeChangesNeither) {
  // Something that is no file where one of the temporaries goes.
  for (const char* blocked : {"game.new", "names.new"}) {
    SCOPED_TRACE(blocked);
    fs::create_directory(path(blocked));
    EXPECT_FALSE(write_pair());
    EXPECT_EQ(read_file(path("game.dat")), "old game");
    EXPECT_EQ(read_file(path("names.dat")), "old names");
    fs::remove(path(blocked));
    EXPECT_FALSE(fs::exists(path("game.new")));
    EXPECT_FALSE(fs::exists(path("names.new")));
  }
}

TEST_F(FilePair, AFailedWriteStoppedWhileItCleansUpChangesNeither) {
  // The first file cannot be replaced, so the write fails after making both temporaries; a stop
  // while it removes them must not leave the second's alone, to be put in place as if the
  // first had been.
  fs::remove(path("game.dat"));
  fs::create_directory(path("game.dat"));
  for (int k = 1; k < 50; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    const bool killed = powercut::cut_before_change(k, [&] { return !write_pair(); });
    settle();
    EXPECT_EQ(read_file(path("names.dat")), "old names");
    EXPECT_FALSE(fs::exists(path("game.new")));
    EXPECT_FALSE(fs::exists(path("names.new")));
    if (!killed || HasFailure()) break;
  }
}

TEST_F(FilePair, ASecondFileThatCannotBeReplacedYetIsPutInPlaceLater) {
  fs::remove(path("names.dat"));
  fs::create_directory(path("names.dat"));
  EXPECT_TRUE(write_pair());
  EXPECT_EQ(read_file(path("game.dat")), "new game");
  EXPECT_EQ(read_file(path("names.new")), "new names");
  settle();  // still in the way: the temporary waits
  EXPECT_EQ(read_file(path("names.new")), "new names");
  fs::remove(path("names.dat"));
  settle();
  EXPECT_EQ(read_file(path("names.dat")), "new names");
  EXPECT_FALSE(fs::exists(path("names.new")));
}

}  // namespace
