#include "machine/dosfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Saves an environment variable and puts it back afterwards.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string read_all(FILE* f) {
  std::string text;
  int c;
  while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
  return text;
}

// "/tmp/x" -> "\TMP\X": how the game writes an absolute name on C:.
std::string dos_upper(const fs::path& host) {
  std::string text = host.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string dos_form(const fs::path& host) {
  std::string text = host.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// The drive variables as the environment had them, put back when the fixture ends.
struct SavedEnv {
  EnvGuard d{"VD_DRIVE_D"};
  EnvGuard e{"VD_DRIVE_E"};
  EnvGuard q{"VD_DRIVE_Q"};
};

// Drive D: is a fresh folder of lower-case names, as the data folders are on the host:
//   games/data/world1.pol, games/graphics/font.pcx, games/player.cfg,
//   mixed/Alpha, mixed/alpha (names that differ only in case).
class DosFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("vd_dosfs_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "games" / "data");
    fs::create_directories(root_ / "games" / "graphics");
    fs::create_directories(root_ / "mixed");
    root_ = fs::canonical(root_);
    write_file(root_ / "games" / "data" / "world1.pol", "world");
    write_file(root_ / "games" / "graphics" / "font.pcx", "font");
    write_file(root_ / "games" / "player.cfg", "cfg");
    write_file(root_ / "mixed" / "Alpha", "upper");
    write_file(root_ / "mixed" / "alpha", "lower");

    setenv("VD_DRIVE_D", root_.c_str(), 1);
    setenv("VD_DRIVE_E", (root_.string() + "/games/").c_str(), 1);
    unsetenv("VD_DRIVE_Q");
    host_cwd_ = fs::current_path();
    dosfs_init();
  }

  void TearDown() override {
    EXPECT_EQ(fs::current_path(), host_cwd_) << "the host's working directory must not change";
    std::error_code ec;
    fs::remove_all(root_, ec);
    // Later tests in this program see the machine as the real environment sets it up.
    env_.reset();
    dosfs_init();
  }

  std::string host(const std::string& rel) const {
    return rel.empty() ? root_.string() : root_.string() + "/" + rel;
  }

  std::optional<SavedEnv> env_{std::in_place};
  fs::path root_;
  fs::path host_cwd_;
};

struct PathCase {
  const char* dos;
  const char* host;  // below the D: folder; "" is the folder itself
};

TEST_F(DosFsTest, ResolvesNamesOnDriveD) {
  const PathCase cases[] = {
      {"D:\\GAMES\\DATA\\WORLD1.POL", "games/data/world1.pol"},
      {"d:\\games\\data\\world1.pol", "games/data/world1.pol"},
      {"D:/Games/Data/World1.Pol", "games/data/world1.pol"},
      {"\\GAMES\\GRAPHICS\\FONT.PCX", "games/graphics/font.pcx"},  // root of the current drive
      {"/games/graphics/FONT.pcx", "games/graphics/font.pcx"},
      {"D:\\\\GAMES//\\DATA\\\\WORLD1.POL", "games/data/world1.pol"},
      {"D:\\GAMES\\.\\DATA\\..\\GRAPHICS\\FONT.PCX", "games/graphics/font.pcx"},
      {"D:\\..\\..\\GAMES", "games"},
      {"D:\\GAMES\\DATA\\..\\..\\..\\PLAYER.CFG", "PLAYER.CFG"},
      {"D:\\GAMES\\SAVES\\SLOT1.SAV", "games/SAVES/SLOT1.SAV"},
      {"D:\\NEWDIR\\..\\GAMES\\DATA", "games/data"},
      {"D:\\NEW\\games\\Data", "NEW/games/Data"},  // nothing is matched below a missing folder
      {"D:\\GAMES\\PLAYER.CFG\\X", "games/player.cfg/X"},
      {"D:GAMES\\PLAYER.CFG", "games/player.cfg"},
      {"GAMES\\DATA\\", "games/data"},
      {"D:", ""},
      {"D:\\", ""},
      {"D:\\MIXED\\alpha", "mixed/alpha"},
      {"D:\\MIXED\\Alpha", "mixed/Alpha"},
      {"D:\\MIXED\\ALPHA", "mixed/Alpha"},  // no exact match: the first in sorted order
      {"D:\\MIXED\\aLPHA", "mixed/Alpha"},
  };
  dos_setdrive(4, nullptr);
  for (const PathCase& c : cases) EXPECT_EQ(dos_host_path(c.dos), host(c.host)) << c.dos;
}

// A name matched under another case is looked up again and again (a program's upper-case start
// folder); the answer follows the folder as files come and go, however soon after.
TEST_F(DosFsTest, AMatchUnderAnotherCaseFollowsTheFolder) {
  dos_setdrive(4, nullptr);
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(dos_host_path("D:\\MIXED\\ALPHA"), host("mixed/Alpha")) << pass;
  fs::remove(root_ / "mixed" / "Alpha");
  EXPECT_EQ(dos_host_path("D:\\MIXED\\ALPHA"), host("mixed/alpha"));
  fs::remove(root_ / "mixed" / "alpha");
  EXPECT_EQ(dos_host_path("D:\\MIXED\\ALPHA"), host("mixed/ALPHA"));  // none: kept as given
  write_file(root_ / "mixed" / "aLpHa", "new");
  EXPECT_EQ(dos_host_path("D:\\MIXED\\ALPHA"), host("mixed/aLpHa"));
}

TEST_F(DosFsTest, DriveCIsTheHostRootAndStartsInTheHostDirectory) {
  EXPECT_EQ(dos_getdrive(), 3u);
  EXPECT_EQ(dos_host_path("C:\\"), "/");
  EXPECT_EQ(dos_host_path("C:" + dos_upper(root_) + "\\GAMES\\DATA\\WORLD1.POL"),
            host("games/data/world1.pol"));
  EXPECT_EQ(dos_host_path("\\..\\" + dos_upper(root_) + "\\GAMES"), host("games"));

  // Relative names start in the host's working directory.
  std::string cwd = fs::current_path().string();
  EXPECT_EQ(dos_getcwd(), "C:" + dos_form(fs::current_path()));
  std::string fresh = "vd_dosfs_absent_" + std::to_string(::getpid());
  EXPECT_EQ(dos_host_path(fresh), (cwd == "/" ? "" : cwd) + "/" + fresh);
}

TEST_F(DosFsTest, MappedDrivesAndMissingDrives) {
  // A trailing '/' on the setting does not double the separator.
  EXPECT_EQ(dos_host_path("E:\\DATA\\WORLD1.POL"), host("games/data/world1.pol"));
  EXPECT_EQ(dos_host_path("e:"), host("games"));

  for (const char* name : {"Q:\\GAMES", "Q:", "q:x", "1:\\X", "::", "@:\\"}) {
    EXPECT_EQ(dos_host_path(name), "") << name;
    EXPECT_EQ(dos_fopen(name, "rb"), nullptr) << name;
    EXPECT_EQ(dos_chdir(name), -1) << name;
    EXPECT_EQ(dos_mkdir(name), -1) << name;
    EXPECT_EQ(dos_remove(name), -1) << name;
  }
}

TEST_F(DosFsTest, UnsetDriveSettingRemovesTheDrive) {
  unsetenv("VD_DRIVE_D");
  setenv("VD_DRIVE_E", "", 1);
  dosfs_init();
  EXPECT_EQ(dos_host_path("D:\\GAMES"), "");
  EXPECT_EQ(dos_host_path("E:\\DATA"), "");
  dos_setdrive(4, nullptr);
  EXPECT_EQ(dos_getdrive(), 3u);
}

TEST_F(DosFsTest, OpensExistingFilesByUpperCaseNames) {
  FILE* f = dos_fopen("D:\\GAMES\\DATA\\WORLD1.POL", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "world");
  std::fclose(f);

  EXPECT_EQ(dos_fopen("D:\\GAMES\\DATA\\WORLD2.POL", "rb"), nullptr);
  EXPECT_FALSE(fs::exists(root_ / "games" / "data" / "WORLD2.POL"));
}

TEST_F(DosFsTest, NewFileKeepsItsCaseAndTextModeWritesBytesAsGiven) {
  FILE* f = dos_fopen("D:\\GAMES\\DATA\\Save1.Dat", "wt");
  ASSERT_NE(f, nullptr);
  std::fputs("a\nb\n", f);
  std::fclose(f);
  EXPECT_EQ(read_file(root_ / "games" / "data" / "Save1.Dat"), "a\nb\n");

  // Read back under another case, in text mode.
  f = dos_fopen("d:\\games\\data\\SAVE1.DAT", "rt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "a\nb\n");
  std::fclose(f);

  // Writing an existing file under another case replaces it, not a twin.
  f = dos_fopen("D:\\GAMES\\PLAYER.CFG", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(read_file(root_ / "games" / "player.cfg"), "new");
  EXPECT_FALSE(fs::exists(root_ / "games" / "PLAYER.CFG"));
}

TEST_F(DosFsTest, OnlyRegularFilesOpenAndTheRestAreRefusedAtOnce) {
  // A pipe with no writer blocks a plain open for ever: the alarm ends a test that waits.
  alarm(20);
  ASSERT_EQ(mkfifo((root_ / "games" / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root_ / "games" / "zero");
  fs::create_symlink(root_ / "games" / "player.cfg", root_ / "games" / "link.cfg");
  struct Case {
    const char* name;
    int error;  // errno after the refusal
  } cases[] = {
      {"D:\\GAMES\\DATA", EISDIR},
      {"D:\\GAMES\\PIPE", ENODEV},
      {"D:\\GAMES\\ZERO", ENODEV},
  };
  for (const Case& c : cases)
    for (const char* mode : {"rb", "r", "r+b", "wb", "a", "w+"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      testing::internal::CaptureStdout();
      errno = 0;
      EXPECT_EQ(dos_fopen(c.name, mode), nullptr);
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.name) + " is not a file\n");
    }
  alarm(0);
  EXPECT_TRUE(fs::is_directory(root_ / "games" / "data"));

  // A link to a file is the file; a missing one is refused without a word.
  FILE* f = dos_fopen("D:\\GAMES\\LINK.CFG", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "cfg");
  std::fclose(f);
  testing::internal::CaptureStdout();
  errno = 0;
  EXPECT_EQ(dos_fopen("D:\\GAMES\\NONE.CFG", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // The modes keep their meaning: "r+" neither empties nor appends, "a" appends, "w" empties.
  f = dos_fopen("D:\\GAMES\\PLAYER.CFG", "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("C", f);
  std::fclose(f);
  EXPECT_EQ(read_file(root_ / "games" / "player.cfg"), "Cfg");
  f = dos_fopen("D:\\GAMES\\PLAYER.CFG", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("!", f);
  std::fclose(f);
  EXPECT_EQ(read_file(root_ / "games" / "player.cfg"), "Cfg!");
  f = dos_fopen("D:\\GAMES\\PLAYER.CFG", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(read_file(root_ / "games" / "player.cfg"), "");
}

TEST_F(DosFsTest, MkdirAndRemove) {
  EXPECT_EQ(dos_mkdir("D:\\GAMES\\Saves"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "games" / "Saves"));
  // An existing folder under another case is not made again.
  EXPECT_EQ(dos_mkdir("D:\\GAMES\\DATA"), -1);
  EXPECT_FALSE(fs::exists(root_ / "games" / "DATA"));
  EXPECT_EQ(dos_mkdir("D:\\MISSING\\SUB"), -1);

  EXPECT_EQ(dos_remove("D:\\GAMES\\PLAYER.CFG"), 0);
  EXPECT_FALSE(fs::exists(root_ / "games" / "player.cfg"));
  EXPECT_EQ(dos_remove("D:\\GAMES\\PLAYER.CFG"), -1);
  // DOS deletes files only.
  EXPECT_EQ(dos_remove("D:\\GAMES\\SAVES"), -1);
  EXPECT_TRUE(fs::is_directory(root_ / "games" / "Saves"));
}

TEST_F(DosFsTest, RenameReplacesAFileButNeverAFolder) {
  write_file(root_ / "games" / "player.new", "new");
  // Names match without regard to case, and the target's old bytes go at once.
  EXPECT_EQ(dos_rename("D:\\GAMES\\PLAYER.NEW", "d:\\games\\PLAYER.CFG"), 0);
  EXPECT_EQ(read_file(root_ / "games" / "player.cfg"), "new");
  EXPECT_FALSE(fs::exists(root_ / "games" / "player.new"));
  // A new name keeps the case it was given.
  EXPECT_EQ(dos_rename("D:\\GAMES\\PLAYER.CFG", "D:\\GAMES\\Kept.cfg"), 0);
  EXPECT_EQ(read_file(root_ / "games" / "Kept.cfg"), "new");

  write_file(root_ / "games" / "other", "other");
  const struct {
    const char* from;
    const char* to;
  } refused[] = {
      {"D:\\GAMES\\MISSING", "D:\\GAMES\\X"},     // nothing to rename
      {"D:\\GAMES\\DATA", "D:\\GAMES\\DATA2"},    // a folder is not renamed
      {"D:\\GAMES\\OTHER", "D:\\GAMES\\DATA"},    // nor replaced
      {"D:\\GAMES\\OTHER", "E:\\MOVED"},          // another drive
      {"D:\\GAMES\\OTHER", "Q:\\X"},              // a drive that does not exist
  };
  for (const auto& c : refused) EXPECT_EQ(dos_rename(c.from, c.to), -1) << c.from << " " << c.to;
  EXPECT_EQ(read_file(root_ / "games" / "other"), "other");
  EXPECT_TRUE(fs::is_directory(root_ / "games" / "data"));
}

TEST_F(DosFsTest, ChdirWithDriveLetterChangesThatDriveOnly) {
  std::string c_dir = dos_getcwd();
  ASSERT_EQ(dos_chdir("D:\\GAMES"), 0);
  EXPECT_EQ(dos_getdrive(), 3u);
  EXPECT_EQ(dos_getcwd(), c_dir);
  // D:'s own directory now applies to names on D: without a path.
  EXPECT_EQ(dos_host_path("D:DATA\\WORLD1.POL"), host("games/data/world1.pol"));
  ASSERT_EQ(dos_chdir("d:data"), 0);

  dos_setdrive(4, nullptr);
  EXPECT_EQ(dos_getdrive(), 4u);
  EXPECT_EQ(dos_getcwd(), "D:\\games\\data");
  FILE* f = dos_fopen("WORLD1.POL", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // Without a drive letter, the current drive's directory changes.
  ASSERT_EQ(dos_chdir("..\\GRAPHICS"), 0);
  EXPECT_EQ(dos_getcwd(), "D:\\games\\graphics");
  EXPECT_EQ(dos_host_path("FONT.PCX"), host("games/graphics/font.pcx"));
  ASSERT_EQ(dos_chdir("\\"), 0);
  EXPECT_EQ(dos_getcwd(), "D:\\");

  // C: kept its directory all along.
  dos_setdrive(3, nullptr);
  EXPECT_EQ(dos_getcwd(), c_dir);
}

TEST_F(DosFsTest, RelativeNamesOnDriveCFollowItsDirectory) {
  ASSERT_EQ(dos_chdir(("C:" + dos_upper(root_) + "\\GAMES").c_str()), 0);
  EXPECT_EQ(dos_getcwd(), "C:" + dos_form(root_ / "games"));
  EXPECT_EQ(dos_host_path("PLAYER.CFG"), host("games/player.cfg"));
  EXPECT_EQ(dos_host_path(".\\DATA\\..\\PLAYER.CFG"), host("games/player.cfg"));
  ASSERT_EQ(dos_chdir("C:\\"), 0);
  EXPECT_EQ(dos_getcwd(), "C:\\");
}

TEST_F(DosFsTest, FailedChdirChangesNothing) {
  ASSERT_EQ(dos_chdir("D:\\GAMES"), 0);
  std::string c_dir = dos_getcwd();
  const std::string overlong = "D:\\" + std::string(5000, 'A');
  for (const char* bad : {"D:\\MISSING", "D:\\GAMES\\PLAYER.CFG", "D:MISSING\\..\\DATA\\X",
                          "MISSING", "D:\\GAMES\\DATA\\WORLD1.POL", "Q:\\", "", overlong.c_str()}) {
    EXPECT_EQ(dos_chdir(bad), -1) << bad;
    EXPECT_EQ(dos_getdrive(), 3u) << bad;
    EXPECT_EQ(dos_getcwd(), c_dir) << bad;
  }
  dos_setdrive(4, nullptr);
  EXPECT_EQ(dos_getcwd(), "D:\\games");
}

TEST_F(DosFsTest, InitResetsDrivesAndDirectories) {
  ASSERT_EQ(dos_chdir("D:\\GAMES\\DATA"), 0);
  dos_setdrive(4, nullptr);
  dosfs_init();
  EXPECT_EQ(dos_getdrive(), 3u);
  dos_setdrive(4, nullptr);
  EXPECT_EQ(dos_getcwd(), "D:\\");
}

TEST_F(DosFsTest, SetDriveIgnoresDrivesThatDoNotExist) {
  unsigned total = 0;
  dos_setdrive(4, &total);
  EXPECT_EQ(total, 26u);
  EXPECT_EQ(dos_getdrive(), 4u);
  for (unsigned drive : {0u, 1u, 2u, 17u, 26u, 27u, 1000u}) {
    total = 0;
    dos_setdrive(drive, &total);
    EXPECT_EQ(total, 26u) << drive;
    EXPECT_EQ(dos_getdrive(), 4u) << drive;
  }
  dos_setdrive(5, nullptr);
  EXPECT_EQ(dos_getdrive(), 5u);
  EXPECT_EQ(dos_getcwd(), "E:\\");
}

TEST_F(DosFsTest, HostileNamesFailCleanly) {
  // 4096 characters is the longest name taken.
  std::string longest = "D:\\" + std::string(4093, 'a');
  EXPECT_EQ(dos_host_path(longest), host(std::string(4093, 'a')));
  EXPECT_EQ(dos_host_path(longest + "a"), "");
  EXPECT_EQ(dos_fopen((longest + "a").c_str(), "wb"), nullptr);
  EXPECT_EQ(dos_fopen(longest.c_str(), "rb"), nullptr);

  EXPECT_EQ(dos_fopen("", "rb"), nullptr);
  EXPECT_EQ(dos_fopen(nullptr, "rb"), nullptr);
  EXPECT_EQ(dos_fopen("D:\\GAMES\\PLAYER.CFG", nullptr), nullptr);
  EXPECT_EQ(dos_chdir(nullptr), -1);
  EXPECT_EQ(dos_mkdir(nullptr), -1);
  EXPECT_EQ(dos_remove(nullptr), -1);
  EXPECT_EQ(dos_remove(""), -1);
  EXPECT_EQ(dos_host_path(""), "");

  // Odd but valid names resolve without trouble.
  dos_setdrive(4, nullptr);
  EXPECT_EQ(dos_host_path("\\\\\\"), host(""));
  EXPECT_EQ(dos_host_path(".."), host(""));
  EXPECT_EQ(dos_host_path("D:\\GAMES\\a:b"), host("games/a:b"));
  std::string high = "\xC4\xD6\xFF";
  EXPECT_EQ(dos_host_path("D:\\" + high), host(high));
}

}  // namespace
