#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "game/startup.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/sanitized.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/support/fixture_file.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the option reader on an ini text and an argument list; returns the console text.
std::string run_options(const std::string& ini_text, std::vector<std::string> args) {
  reset_options();
  FILE* ini = nullptr;
  if (!ini_text.empty()) {
    const fs::path path = fresh_test_dir("vd_options") / "vdrake.ini";
    vd_test::write_fixture(path, ini_text);
    ini = std::fopen(path.c_str(), "rb");
    if (!ini) throw std::runtime_error("cannot read the test's file " + path.string());
  }
  args.insert(args.begin(), "vandrake");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  read_options(ini, static_cast<int>(argv.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  if (ini) std::fclose(ini);
  return out;
}

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    machine_init(MachineSettings{});
    dir = fresh_test_dir("vd_startup");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    dosfs_init();
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) { vd_test::write_fixture(dir / name, text); }
  fs::path dir;
};

}  // namespace

TEST(Options, NoIniNoArgumentsKeepsInitialValues) {
  EXPECT_EQ(run_options("", {}), "");
  EXPECT_STREQ(player_handle, "BLANK");
  EXPECT_EQ(ipx_socket, 0x6900);
  EXPECT_EQ(net_timeout, 20);
  EXPECT_EQ(net_timeout_half, 10);
  EXPECT_EQ(movies_full_screen, 1);
  EXPECT_EQ(no_cd_audio | debug_mode | quick_net_start | cd_no_polling | movie_half | movie_dithered, 0);
  EXPECT_EQ(hi_res_locked, 0);
  EXPECT_EQ(ext_control_block, 0u);
}

TEST(Options, ConsoleLinesAndEffects) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {{"-handle", "ABCDEFGHIJ"}, "Handle set to ABCDEFGH\n"},
      {{"-handle", "-debug"}, "Handle set to -handle\nDebug mode\n"},
      {{"-handle"}, "Handle set to -handle\n"},
      {{"-timeout", "9"}, "Timeout value (9) too low, using 20\n"},
      {{"-timeout", "31"}, "Timeout value now 31\n"},
      {{"-timeout"}, "Timeout value (0) too low, using 20\n"},
      {{"-socket", "5"}, "Using socket 6905\n"},
      {{"-socket", "200"}, "Socket value too high, using 6999\n"},
      {{"-socket", "-debug"}, "Using socket 6900\nDebug mode\n"},
      {{"-socket", "90", "-socket", "9", "-socket", "1"},
       "Using socket 6990\nUsing socket 6999\nSocket value too high, using 6999\n"},
      {{"-debugging"}, "Debug mode\n"},
      {{"-nocdaudio", "-ipxgame", "-netgame"}, "No CD Audio\nJump quick to IPX game\nJump quick to IPX game\n"},
      {{"-noloop", "-nopoll", "-window", "-half", "-dithered", "-no640"},
       "No CD polling\nNo CD polling\nWindowed movies\nLocking out hi-res\n"},
      {{"nocd", "-unknown", "-h"}, ""},
  };
  for (auto& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    EXPECT_EQ(run_options("", c.args), c.console) << joined;
  }
}

TEST(Options, ValuesLandInTheirGlobals) {
  run_options("", {"-timeout", "31", "-handle", "Zed", "-socket", "5", "-window", "-no640"});
  EXPECT_EQ(net_timeout, 31);
  EXPECT_EQ(net_timeout_half, 15);
  EXPECT_STREQ(player_handle, "Zed");
  EXPECT_EQ(ipx_socket, 0x6905);
  EXPECT_EQ(movies_full_screen, 0);
  EXPECT_EQ(hi_res_locked, 1);

  run_options("", {"-timeout", "9"});
  EXPECT_EQ(net_timeout, 20);
  EXPECT_EQ(net_timeout_half, 10);
}

TEST(Options, TimeoutIsHeldToItsLargestValue) {
  // Beyond 10000 intervals the value stops at 10000 (and 5000): with the mission's 200 ticks an
  // interval, the drop test's 2,000,000 ticks added to a clock reading cannot overflow.
  struct Case {
    const char* value;
    int32_t timeout, half;
  } cases[] = {{"10000", 10000, 5000}, {"10001", 10000, 5000}, {"2147483647", 10000, 5000},
               {"99999999999", 10000, 5000}, {"9999", 9999, 4999}};
  for (const Case& c : cases) {
    EXPECT_EQ(run_options("", {"-timeout", c.value}), "Timeout value now " + std::to_string(c.timeout) + "\n")
        << c.value;
    EXPECT_EQ(net_timeout, c.timeout) << c.value;
    EXPECT_EQ(net_timeout_half, c.half) << c.value;
  }
}

TEST(Options, IniLinesComeFirstAndTheCommandLineOverrides) {
  std::string out = run_options("nocd\n-nocdaudio\n-handle Inifile\n-socket 10\n# comment\n-timeout 40\n",
                                {"-handle", "Cmd", "-socket", "1"});
  EXPECT_EQ(out,
            "No CD Audio\nHandle set to Inifile\nUsing socket 6910\nTimeout value now 40\n"
            "Handle set to Cmd\nUsing socket 6911\n");
  EXPECT_STREQ(player_handle, "Cmd");
  EXPECT_EQ(no_cd_audio, 1);
  EXPECT_EQ(net_timeout, 40);

  // Only an ini line can give a negative step, since an argument beginning with '-' is an option.
  EXPECT_EQ(run_options("-socket -5\n", {}), "Socket value too low, using 6900\n");
}

TEST(Options, IniValueIsTheRestOfTheLine) {
  // The value follows the option's characters directly, so "-handleX" names X.
  run_options("-handleAlpha Beta\n", {});
  EXPECT_STREQ(player_handle, "Alpha");
  // A handle line without a word keeps the handle.
  run_options("-handle\n", {});
  EXPECT_STREQ(player_handle, "BLANK");
}

TEST(Options, ControlAddressMustLieInConventionalMemory) {
  struct Case {
    std::string value;
    uint32_t expected;
  } cases[] = {
      {std::to_string((0x1234u << 16) | 0x0010u), 0x12340u + 0x10u},
      {std::to_string((0x9FFFu << 16) | 0x000Fu), 0x9FFFFu},
      {std::to_string((0xFFFFu << 16) | 0xFFFFu), 0},  // above 1 MB: ignored
      {std::to_string((0xFFFFu << 16) | 0x0000u), 0},  // the block would run past 1 MB
      {"nonsense", 0},
  };
  for (auto& c : cases) {
    run_options("", {"-control", c.value});
    EXPECT_EQ(ext_control_block, c.expected) << c.value;
  }
}

TEST(Options, LongArgumentsAreCutToTheLineBuffer) {
  std::string huge(1000, 'x');
  run_options("", {"-handle", huge});
  EXPECT_STREQ(player_handle, "xxxxxxxx");
}

TEST_F(TempDir, DirFltMissingShortEmptyAndLowerCase) {
  data_dirs[0] = dos_getcwd();
  std::string upper = data_dirs[0];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  read_data_dirs();
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;

  write("dir.flt", "c:\\games\\one\r\nD:\\TWO\n  e:\\three  \n");
  read_data_dirs();
  EXPECT_EQ(data_dirs[1], "C:\\GAMES\\ONE");
  EXPECT_EQ(data_dirs[2], "D:\\TWO");
  for (int i = 3; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], "E:\\THREE") << i;
  EXPECT_EQ(data_dirs[0], dos_getcwd());  // entry 0 keeps its case

  write("dir.flt", " \r\n");
  read_data_dirs();
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;

  write("dir.flt", std::string(100, 'a') + "\n");
  read_data_dirs();
  EXPECT_EQ(data_dirs[1], upper + "\\" + std::string(79, 'A'));
  EXPECT_EQ(data_dirs[20], upper + "\\" + std::string(79, 'A'));
}

TEST_F(TempDir, DirFltRelativeEntriesResolveFromTheStartDirectory) {
  // A copied or moved start directory finds its own data beside it, as DOS finds a relative
  // path from the directory it starts in.
  struct Case {
    std::string start, entry, expected;
  } cases[] = {
      {"C:\\Games\\Vd", "gamedata", "C:\\GAMES\\VD\\GAMEDATA"},
      {"C:\\Games\\Vd", ".\\data\\.\\x", "C:\\GAMES\\VD\\DATA\\X"},
      {"C:\\Games\\Vd", "..\\shared/x\\", "C:\\GAMES\\SHARED\\X"},
      {"C:\\Games", "..\\..\\..\\top", "C:\\TOP"},  // ".." stops at the root
      {"C:\\", "gamedata", "C:\\GAMEDATA"},
      {"C:\\Games\\Vd", "\\other", "C:\\OTHER"},         // rooted: the start's drive
      {"C:\\Games\\Vd", "c:data", "C:\\GAMES\\VD\\DATA"},  // the start's drive, relative
      {"C:\\Games\\Vd", "d:data", "D:DATA"},             // another drive's own directory
      {"C:\\Games\\Vd", "e:\\x\\..\\y", "E:\\X\\..\\Y"},       // absolute: as written
      {"D:\\Vd", "gamedata", "D:\\VD\\GAMEDATA"},
  };
  for (const Case& c : cases) {
    data_dirs[0] = c.start;
    write("dir.flt", c.entry + "\r\n");
    read_data_dirs();
    EXPECT_EQ(data_dirs[1], c.expected) << c.entry;
    EXPECT_EQ(data_dirs[20], c.expected) << c.entry;
    EXPECT_EQ(data_dirs[0], c.start);
  }
}

TEST_F(TempDir, SettingsTextsThatNeverEndOrAreFarTooLargeAreNotRead) {
  // "dir.flt" linked to an endless device hung the start-up; it is no file, and one far too
  // large is not read: both count as missing.
  data_dirs[0] = dos_getcwd();
  std::string upper = data_dirs[0];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  fs::create_symlink("/dev/zero", dir / "dir.flt");
  testing::internal::CaptureStdout();
  read_data_dirs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dir.flt is not a file\n");
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;
  fs::remove(dir / "dir.flt");
  write("dir.flt", std::string(65537, ' '));
  testing::internal::CaptureStdout();
  read_data_dirs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dir.flt is too large for a settings file; not read\n");
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;

  // "vdrake.ini": 64 KB is the most read; one byte more and none of its options apply.
  std::string ini = "-debug\n";
  ini += std::string(65536 - ini.size(), '\n');
  EXPECT_EQ(run_options(ini, {}), "Debug mode\n");
  EXPECT_EQ(run_options(ini + "\n", {"-nocd"}), "vdrake.ini is too large for a settings file; not read\nNo CD Audio\n");
  EXPECT_EQ(debug_mode, 0);
}

TEST_F(TempDir, DirFltThatCannotBeReadIsNamedWithWhatIsWrong) {
  data_dirs[0] = dos_getcwd();
  std::string upper = data_dirs[0];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A missing list was told only by the first data file missed, far from the cause.
  testing::internal::CaptureStdout();
  read_data_dirs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "dir.flt not found; the data is looked for in the start directory\n");
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;
  // A folder by that name was taken for an empty list, silently.
  fs::create_directory(dir / "dir.flt");
  testing::internal::CaptureStdout();
  read_data_dirs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dir.flt is not a file\n");
  for (int i = 1; i < NUM_DATA_DIRS; ++i) EXPECT_EQ(data_dirs[i], upper) << i;
}

TEST_F(TempDir, DirFltEntriesThatAreNoFoldersAreNamedWithTheirLines) {
  // Each word that names no folder is named with its line, shown without the characters a
  // console cannot show. A list of no word says where the data is looked for.
  data_dirs[0] = dos_getcwd();
  fs::create_directory(dir / "data");
  struct Case {
    std::string text, said;
  } cases[] = {
      {"data\r\n", ""},
      {"data\r\n\r\nnothere\n  x\x01y data\n",
       "dir.flt line 3: nothere is not a folder\ndir.flt line 4: x?y is not a folder\n"},
      {"  \r\n\n", "dir.flt names no folder; the data is looked for in the start directory\n"},
  };
  for (const Case& c : cases) {
    write("dir.flt", c.text);
    testing::internal::CaptureStdout();
    read_data_dirs();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said) << c.text;
  }
}

TEST_F(TempDir, DiskProbeTellsAStartDirectoryThatTakesNoFile) {
  // The start directory gone from under the program: nothing can be made there.
  fs::create_directory(dir / "gone");
  ASSERT_EQ(dos_chdir((dir / "gone").c_str()), 0);
  fs::remove(dir / "gone");
  EXPECT_EQ(probe_disk_space(), -1);
}

TEST_F(TempDir, ChangeDirectoryWithAndWithoutDriveLetter) {
  fs::create_directories(dir / "games");
  fs::create_directories(dir / "d_root" / "games");
  setenv("VD_DRIVE_D", (dir / "d_root").c_str(), 1);
  dosfs_init();

  EXPECT_EQ(change_directory("d:\\games"), 0);
  EXPECT_EQ(dos_getdrive(), 4u);
  EXPECT_EQ(dos_getcwd(), "D:\\games");

  // Without a drive letter only the directory of the current drive changes.
  EXPECT_EQ(change_directory("\\"), 0);
  EXPECT_EQ(change_directory("\\GAMES"), 0);
  EXPECT_EQ(dos_getdrive(), 4u);
  EXPECT_EQ(dos_getcwd(), "D:\\games");

  EXPECT_EQ(change_directory("C:" + dir.string() + "/GAMES"), 0);
  EXPECT_EQ(dos_getdrive(), 3u);

  EXPECT_NE(change_directory("\\no_such_folder_vd"), 0);
  EXPECT_NE(change_directory("Q:\\games"), 0);  // no such drive
  EXPECT_NE(change_directory("1:\\games"), 0);
  EXPECT_EQ(dos_getdrive(), 3u);
  unsetenv("VD_DRIVE_D");
}

TEST(Probes, MemoryProbesFollowTheMachineHeap) {
  struct Case {
    uint64_t heap;
    int low, hi_res;
  } cases[] = {{16u << 20, 0, 0}, {6u << 20, 0, 1}, {4u << 20, 1, 1}};
  for (auto& c : cases) {
    MachineSettings settings;
    settings.memory_bytes = c.heap;
    machine_init(settings);
    EXPECT_EQ(probe_memory(), c.low) << c.heap;
    EXPECT_EQ(probe_memory_hi_res(), c.hi_res) << c.heap;
    EXPECT_EQ(rtl_heap_free_bytes(), c.heap);  // the probe blocks were freed
  }
}

TEST(Probes, FreeHeapMeasuresWhatIsLeft) {
  MachineSettings settings;
  settings.memory_bytes = 16u << 20;
  machine_init(settings);
  mark_heap();
  EXPECT_EQ(free_heap, 16 << 20);
  void* held = rtl_heap_alloc(3u << 20);
  probe_free_heap();
  EXPECT_LE(free_heap, (13 << 20));
  EXPECT_GE(free_heap, (13 << 20) - 50 * 1024);
  EXPECT_EQ(rtl_heap_free_bytes(), 13u << 20);
  rtl_heap_free(held);
}

TEST(Probes, FreeHeapBeyondTwoGigabytesIsCappedNotWrapped) {
  // A 4 GiB machine costs AddressSanitizer some twenty seconds of bookkeeping.
  if (ADDRESS_SANITIZED) GTEST_SKIP() << "a 4 GiB heap: run in the normal build";
  MachineSettings settings;
  settings.memory_bytes = 4ull << 30;
  machine_init(settings);
  probe_free_heap();
  EXPECT_EQ(free_heap, INT32_MAX);
  machine_init(MachineSettings{});
}

TEST_F(TempDir, DiskProbeWritesAndRemovesItsScratchFile) {
  // A folder already using the first scratch name must not stop the probe.
  fs::create_directories(dir / "VDSCR000.TMP");
  EXPECT_EQ(probe_disk_space(), 1);
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"VDSCR000.TMP"});
}
