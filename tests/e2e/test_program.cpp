// Runs the real program headless on the starter data and checks its console and exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/default_bindings.h"
#include "tests/support/fixture_file.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

// The console without its "Screen <n> (<name>)" lines.
std::string without_screen_lines(const std::string& console) {
  // Walks the console one line at a time, each line taken with its own newline, and appends every
  // line that is not a screen line, so the kept lines join back into the same text minus the
  // dropped ones.
  std::string kept;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    // A final line with no newline runs to the end of the text; such a line can never match,
    // because a screen line must end in ")\n".
    end = end == std::string::npos ? console.size() : end + 1;
    const std::string line = console.substr(start, end - start);
    // Seven is the length of "Screen ", so the digits are checked from there, and only on lines
    // that begin with it.
    size_t digits = line.rfind("Screen ", 0) == 0 ? 7 : std::string::npos;
    bool screen_line = false;
    if (digits != std::string::npos) {
      size_t p = digits;
      while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
      // A screen line needs at least one digit, then " (", and its first ')' after the digits must
      // be the one just before the newline. "Screen 12 (menu)\n" is dropped; "Screen 3 (a) b)\n"
      // and "Screen (menu)\n" are kept.
      screen_line = p > digits && line.compare(p, 2, " (") == 0 && line.size() >= 2 &&
                    line.compare(line.size() - 2, 2, ")\n") == 0 &&
                    line.find(')', p) == line.size() - 2;
    }
    if (!screen_line) kept += line;
    start = end;
  }
  return kept;
}

// The exit code stays -1 when the program did not exit normally, for instance when a signal ended
// it.
struct RunResult {
  std::string console;
  std::string errors;
  int exit_code = -1;
};

class Program : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named for both the process and the test, so parallel test processes and the
    // tests of one process never share a start folder.
    start = fs::temp_directory_path() / ("vd_e2e_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(start);
    ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  }
  void TearDown() override {
    fs::remove_all(start);
    // The error file lies beside the start folder, not in it, so removing the folder leaves it and
    // it has to be removed on its own; it also never shows up when a test lists the start folder.
    fs::remove(errors_path());
  }

  // `prefix` is shell text run first (settings, limits). The program quits a second into its
  // screens, unless the prefix sets another VD_QUIT_AFTER; the screens' own console lines are
  // left out of the result.
  RunResult run(const std::string& prefix, const std::string& args = "") {
    // The program runs through the shell in the start folder; its standard output comes back
    // through the pipe and its standard error goes to the error file, which the shell truncates on
    // every run.
    std::string command = "cd '" + start.string() + "' && VD_QUIT_AFTER=1 " + prefix + " VD_DISPLAY=headless VD_CLOCK=virtual '" +
                          VD_TEST_BINARY_DIR + "/vandrake' " + args + " 2>'" + errors_path().string() + "'";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.console.append(buffer, n);
    // pclose gives a wait status, which is decoded below.
    int status = pclose(pipe);
    // Screen lines are dropped only after all the output is read, so a line split across two reads
    // of the buffer is still judged whole.
    result.console = without_screen_lines(result.console);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors(errors_path());
    result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return result;
  }

  fs::path errors_path() const { return start.parent_path() / (start.filename().string() + ".stderr"); }

  fs::path start;
};

// The expected start-up sequence; tests that expect extra lines cut a known prefix off it with
// substr and put their own lines in its place.
const char* const startup_lines =
    "Checking parameters/VDRAKE.INI\n"
    "DPMI init successful\n"
    "Starting sound engine\n"
    "Stand-in digital sound card\nbits per sample :16\nChannels supported :2\n"
    "Checking memory\n"
    "Initializing trig table\n"
    "Initializing scale factors\n"
    "Loading Polyhedron library\n"
    "Initializing bitmaps\n"
    "Loading Texture libraries\n"
    "Loading Font\n";

const char* const shutdown_lines =
    "Closing Graphics\n"
    "Freeing GUI Sound\n"
    "Freeing Texture Memory\n"
    "Closing sound engine\n"
    "Closing controller\n";

}  // namespace

// With no options and no failures, the console holds nothing but the start-up and shut-down lines.
TEST_F(Program, StartsAndShutsDownInOrder) {
  RunResult r = run("");
  EXPECT_EQ(r.console, std::string(startup_lines) + shutdown_lines);
  EXPECT_EQ(r.exit_code, 0);
  // The disk probe cleans up after itself.
  for (auto& e : fs::directory_iterator(start)) EXPECT_NE(e.path().extension(), ".TMP") << e.path();
}

TEST_F(Program, OptionsFromIniAndCommandLine) {
  // "not an option" is expected to add no console line; the ini file's options are reported before
  // those on the command line, and "-socket 5" is expected to show as "Using socket 6905".
  vd_test::write_fixture(start / "VDRAKE.INI", "-handle Tester\n-debug\nnot an option\n");
  RunResult r = run("", "-socket 5 -nocd");
  // The first start-up line has already been written in front of the option lines, so it is cut
  // from the rest.
  EXPECT_EQ(r.console, std::string("Checking parameters/VDRAKE.INI\nHandle set to Tester\nDebug mode\n"
                                   "Using socket 6905\nNo CD Audio\n") +
                           (std::string(startup_lines).substr(std::strlen("Checking parameters/VDRAKE.INI\n"))) +
                           shutdown_lines +
                           // In debug mode the three IPX receive-error counters follow, zero or not.
                           "IPX neterrors type 0: 0\nIPX neterrors type 1: 0\nIPX neterrors type 2: 0\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Program, StartsWithoutDirFlt) {
  // Without "dir.flt" every data directory is the start directory, so the data moves there.
  fs::remove(start / "dir.flt");
  // Every entry of GAMEDATA moves up into the start folder.
  for (auto& e : fs::directory_iterator(start / "GAMEDATA")) {
    fs::path to = start / e.path().filename();
    if (fs::exists(to)) {  // "MOVIES" is in both: the two join
      // A rename onto an existing folder that is not empty would fail, so the contents are merged
      // with a recursive copy that overwrites, and the source is removed afterwards.
      fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      fs::remove_all(e.path());
    } else {
      fs::rename(e.path(), to);
    }
  }
  RunResult r = run("");
  // The console says where the data is looked for, so that a list lost by mistake is told.
  const std::string first = "Checking parameters/VDRAKE.INI\n";
  EXPECT_EQ(r.console, first + "dir.flt not found; the data is looked for in the start directory\n" +
                           std::string(startup_lines).substr(first.size()) + shutdown_lines);
  EXPECT_EQ(r.exit_code, 0);
}

// The program stops after the whole start-up list has been printed, with exit code 1, and the
// missing file's name goes to standard error rather than to the console.
TEST_F(Program, MissingFontStopsWithItsName) {
  fs::remove(start / "GAMEDATA" / "graphics" / "font.pcx");
  RunResult r = run("");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find(startup_lines), std::string::npos);
  EXPECT_NE(r.errors.find("font.pcx"), std::string::npos) << r.errors;
}

// Four units of memory are too few and stop the run; six are enough to go on with 640x480 and the
// extra sounds locked out, after which the usual start-up lines continue and the exit code is 0.
TEST_F(Program, FailedStartUpChecksExitNonZero) {
  struct Case {
    std::string prefix;
    std::string console;
    int exit_code;
  } cases[] = {
      {"VD_MEMORY=4",
       "Checking parameters/VDRAKE.INI\nDPMI init successful\nStarting sound engine\n"
       "Stand-in digital sound card\nbits per sample :16\nChannels supported :2\nChecking memory\n"
       "Not enough memory to run Vandrake\nSee the README.TXT for more information\n",
       1},
      // Writes past the file-size limit fail, as on a full disk.
      {"trap '' XFSZ; ulimit -f 1000;",
       "Checking parameters/VDRAKE.INI\nDPMI init successful\nStarting sound engine\n"
       "Stand-in digital sound card\nbits per sample :16\nChannels supported :2\nChecking memory\n"
       "Not enough free disk space, please ensure 5000000 available\n",
       1},
      {"VD_MEMORY=6",
       std::string("Checking parameters/VDRAKE.INI\nDPMI init successful\nStarting sound engine\n"
       "Stand-in digital sound card\nbits per sample :16\nChannels supported :2\nChecking memory\n"
                   "Not enough memory: locking out 640x480 and extra sounds\n") +
           (std::string(startup_lines).substr(std::strlen("Checking parameters/VDRAKE.INI\nDPMI init successful\n"
                                                          "Starting sound engine\nStand-in digital sound card\n"
                                                          "bits per sample :16\nChannels supported :2\n"
                                                          "Checking memory\n"))) +
           shutdown_lines,
       0},
  };
  // The cases run one after another in the same start folder, each with a fresh error file.
  for (auto& c : cases) {
    RunResult r = run(c.prefix);
    EXPECT_EQ(r.console, c.console) << c.prefix;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.prefix;
  }
}

TEST_F(Program, AnInputScriptItCannotUseEndsTheProgram) {
  vd_test::write_fixture(start / "keys.txt", "0.2 key Return down\n0.3 key Return up\n0.4 key Retrun down\n");
  fs::create_directories(start / "scripts");
  const struct {
    std::string script, line;
  } cases[] = {
      {"keys.txt", "VD_INPUT: keys.txt: line 3: unknown key 'Retrun'\n"},
      {"scripts", "VD_INPUT: 'scripts' is a folder, not an input script\n"},
      {"absent.txt", "VD_INPUT: cannot read 'absent.txt'\n"},
  };
  for (const auto& c : cases) {
    // A relative script path is looked up from the start folder, because the command changes into
    // it first.
    RunResult r = run("VD_INPUT=" + c.script);
    EXPECT_EQ(r.exit_code, 2) << c.script;
    EXPECT_EQ(r.errors, c.line);
    EXPECT_EQ(r.console, "") << c.script;  // it ends before the game starts
  }
}

TEST_F(Program, ShortPlayerCfgKeepsDefaults) {
  // 100 bytes: the version, the device words, the whole of axes 0 and 1, and of axis 2 only
  // its source byte and one byte of its invert word.
  const fs::path cfg = start / "player.cfg";
  std::string original;
  {
    std::ifstream in(cfg, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The starter data's player.cfg is 339 bytes; the offsets below assume that layout.
  ASSERT_EQ(original.size(), 339u);
  vd_test::write_fixture(cfg, original.substr(0, 100));
  RunResult r = run("");
  ASSERT_EQ(r.exit_code, 0) << r.errors;

  // Shut-down wrote the whole file again, in place.
  std::string saved;
  int found = 0;
  // The file name is matched without regard to case, and exactly one match is required, so a
  // rewrite saved under a second, differently cased name fails the test.
  for (auto& e : fs::directory_iterator(start)) {
    std::string name = e.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name != "player.cfg") continue;
    ++found;
    std::ifstream in(e.path(), std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(found, 1);
  ASSERT_EQ(saved.size(), 339u);
  // Both readers take little-endian values from the saved bytes.
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(saved[at]); };
  auto i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(u8(at + k)) << (8 * k);
    return static_cast<int32_t>(v);
  };
  // Only the first 99 bytes can match the original: byte 99 was the single byte kept of axis 2's
  // invert word, and that word is expected to come back as its default.
  EXPECT_EQ(saved.substr(0, 99), original.substr(0, 99));
  EXPECT_EQ(i32(99), 0);   // axis 2 invert: default
  EXPECT_EQ(i32(103), 1);  // axis 2 mode: default
  // Axis 3 starts at byte 107 with its source byte, followed by its invert word at 108 and its
  // mode word at 112, so each axis takes 9 bytes.
  EXPECT_EQ(u8(107), DEFAULT_AXIS_SOURCE_ROWS[3]);
  EXPECT_EQ(i32(108), 0);
  EXPECT_EQ(i32(112), 1);
  // The 43 bindings start at byte 116, with 5 bytes each: a source byte and a 32-bit code, so the
  // last one ends at byte 331.
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(u8(116 + 5 * i), DEFAULT_BINDING_ROWS[i].source) << DEFAULT_BINDING_ROWS[i].name;
    EXPECT_EQ(i32(117 + 5 * i), DEFAULT_BINDING_ROWS[i].code) << DEFAULT_BINDING_ROWS[i].name;
  }
}

TEST_F(Program, SoundCardAndCdDrive) {
  RunResult r = run("VD_CD=disc");
  EXPECT_NE(r.console.find("Checking memory\nCD initialized:  7 tracks\nInitializing trig table\n"), std::string::npos)
      << r.console;
  EXPECT_EQ(r.exit_code, 0);

  // Without a sound driver the program prints the error and still starts, exiting with 0.
  r = run("VD_SOUND=none");
  EXPECT_NE(r.console.find("Starting sound engine\n"
                           "ERROR :  Could not initialize digital or MIDI driver. Make\n"
                           "         sure that the .386 files are in the current\n"
                           "         directory\n"
                           "Checking memory\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.exit_code, 0);

  // A digital id of -1 means no card lines are printed and no error either.
  datagen::SoundCardSettings none;
  none.digital_id = -1;
  ASSERT_TRUE(datagen::write_hmiset_cfg((start / "hmiset.cfg").string(), none));
  r = run("");
  EXPECT_NE(r.console.find("Starting sound engine\nChecking memory\n"), std::string::npos) << r.console;
  EXPECT_EQ(r.exit_code, 0);

  // Removing hmiset.cfg is the only case here that ends with exit code 1, and it comes last, after
  // every run that needs the file.
  fs::remove(start / "hmiset.cfg");
  r = run("");
  EXPECT_NE(r.console.find("Starting sound engine\nERROR : Could not locate 'hmiset.cfg' file. Make\n"
                           "        sure that you have run 'setup.exe' first.\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.exit_code, 1);
}
