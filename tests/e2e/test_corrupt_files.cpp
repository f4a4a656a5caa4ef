// Damaged data and settings files read at start-up and by a mission: the real program must
// stop with a message that says what is wrong, or carry on, but never crash, hang or trip a
// sanitizer; a pipe, a folder or a device in a file's place is named as no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

// The first four change what the file holds; the others put something that is no file in
// its place: a pipe that no one writes, a folder, an endless device.
enum class Damage { Truncate, Fill, PutI32, PutU16, Fifo, Folder, Device };

struct Case {
  const char* file;  // relative to the start directory
  Damage damage;
  long at;           // a negative offset counts from the end of the file
  long length = 0;   // bytes of FFh for Fill
  int64_t value = 0; // for PutI32 / PutU16
  // What an exit with 1 must mention (stdout or stderr); the file's own name when empty.
  const char* names = "";
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string damaged(std::string bytes, const Case& c) {
  size_t at = c.at < 0 ? bytes.size() - size_t(-c.at) : size_t(c.at);
  at = std::min(at, bytes.size());
  switch (c.damage) {
    case Damage::Truncate:
      bytes.resize(at);
      break;
    case Damage::Fill:
      for (size_t i = at; i < bytes.size() && i < at + size_t(c.length); ++i) bytes[i] = '\xFF';
      break;
    case Damage::Fifo:
    case Damage::Folder:
    case Damage::Device:
      break;
    case Damage::PutI32:
    case Damage::PutU16: {
      const int n = c.damage == Damage::PutI32 ? 4 : 2;
      if (bytes.size() < at + n) bytes.resize(at + n);
      const auto v = static_cast<uint32_t>(c.value);
      for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
      break;
    }
  }
  return bytes;
}

std::string describe(const Case& c) {
  const char* kinds[] = {"truncate at", "FFh run at", "int32 at", "uint16 at", "a pipe", "a folder", "a device"};
  if (c.damage >= Damage::Fifo) return std::string(c.file) + ": " + kinds[int(c.damage)];
  return std::string(c.file) + ": " + kinds[int(c.damage)] + " " + std::to_string(c.at) +
         (c.damage == Damage::Fill ? " length " + std::to_string(c.length) : "") +
         (c.damage == Damage::PutI32 || c.damage == Damage::PutU16 ? " = " + std::to_string(c.value) : "");
}

// Offsets into "world1.pol": the first model with faces, its vertex count and its first face.
struct PolyRecord {
  long counts = 0;
  long first_face = 0;
};

PolyRecord first_model(const std::string& pol) {
  auto i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(pol[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
  };
  size_t at = 0;
  while (at + 8 <= pol.size()) {
    int32_t v = i32(at), f = i32(at + 4);
    if (v != 0 && f != 0) return {long(at), long(at + 8 + 24 * size_t(v))};
    at += 8;
  }
  return {};
}

class CorruptFiles : public testing::Test {
 protected:
  void SetUp() override {
    start = fs::temp_directory_path() / ("vd_corrupt_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(start);
    ASSERT_TRUE(vd_test::install_starter_data(start.string()));
    // The starter set has no "vdrake.ini"; one with every option that takes a value.
    write_all(start / "vdrake.ini", "-handle Tester\r\n-socket 5\r\n-timeout 30\r\n-control 123\r\n-nocd\r\n");
  }
  void TearDown() override {
    fs::remove_all(start);
    fs::remove(errors_path());
  }

  fs::path errors_path() const { return start.parent_path() / (start.filename().string() + ".stderr"); }

  // Runs the program with `c`'s file damaged, then puts the file back.
  void check(const Case& c) {
    SCOPED_TRACE(describe(c));
    const fs::path path = start / c.file;
    const std::string original = read_all(path);
    ASSERT_FALSE(original.empty());
    const bool no_file = c.damage >= Damage::Fifo;
    if (!no_file) {
      write_all(path, damaged(original, c));
    } else {
      fs::remove(path);
      if (c.damage == Damage::Fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      }
      if (c.damage == Damage::Folder) fs::create_directory(path);
      if (c.damage == Damage::Device) fs::create_symlink("/dev/zero", path);
    }

    std::string command = "cd '" + start.string() + "' && VD_QUIT_AFTER=1 VD_DISPLAY=headless VD_CLOCK=virtual '" +
                          VD_TEST_BINARY_DIR + "/vandrake' 2>'" + errors_path().string() + "'";
    std::string console;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console.append(buffer, n);
    const int status = pclose(pipe);
    const std::string errors = read_all(errors_path());
    fs::remove_all(path);
    write_all(path, original);

    // The shell reports a signal as 128 + its number.
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << errors;
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
    // What is no file is named as such whether or not the program goes on.
    if (code == 1 || no_file) {
      std::string wanted = *c.names ? c.names : fs::path(c.file).filename().string();
      if (no_file) wanted = fs::path(c.file).filename().string() + " is not a file";
      EXPECT_TRUE(console.find(wanted) != std::string::npos || errors.find(wanted) != std::string::npos)
          << "no mention of " << wanted << "\nstdout:\n" << console << "\nstderr:\n" << errors;
    }
  }

  fs::path start;
};

}  // namespace

TEST_F(CorruptFiles, StartUpFilesNeverCrashTheProgram) {
  const std::string pol = read_all(start / "GAMEDATA/polys/world1.pol");
  const PolyRecord model = first_model(pol);
  ASSERT_GT(model.first_face, 0);
  const char* const POL = "GAMEDATA/polys/world1.pol";
  const char* const TEX = "GAMEDATA/textures/texlib.tex";
  const char* const FONT = "GAMEDATA/graphics/font.pcx";
  const char* const SVGA = "GAMEDATA/graphics/svgafont.pcx";

  const char* const ANI = "GAMEDATA/animate/player0.ani";
  const Case cases[] = {
      // A damaged "dir.flt" points the data somewhere else: the polyhedron library goes missing,
      // and the console has said which entry of which line is no folder.
      {"dir.flt", Damage::Truncate, 0, 0, 0, "dir.flt names no folder"},
      {"dir.flt", Damage::Fill, 0, 5000, 0, "dir.flt line 1: "},
      {"dir.flt", Damage::Fifo, 0},
      // Damaged at its start only, the library still loads; the walk animations are the first
      // files missed.
      {"dir.flt", Damage::Fill, 3, 1, 0, "biped0.ani"},
      {"vdrake.ini", Damage::Truncate, 11},
      {"vdrake.ini", Damage::Fill, 8, 300},
      {"vdrake.ini", Damage::Fill, 24, 40},
      {"player.cfg", Damage::Truncate, 0},
      {"player.cfg", Damage::Truncate, 6},
      {"player.cfg", Damage::PutI32, 0, 0, -1},
      {"player.cfg", Damage::Fill, 4, 335},  // every field FFh: NaN calibration, -1 everywhere
      {"player.cfg", Damage::PutI32, 76, 0, INT32_MIN},
      {"player.cfg", Damage::PutI32, 331, 0, 1},  // a head tracker that is not there
      {"player.cfg", Damage::Fifo, 0},
      {"options.cfg", Damage::Folder, 0},
      {"hmiset.cfg", Damage::Device, 0},
      {POL, Damage::Truncate, 0},
      {POL, Damage::Truncate, model.first_face + 10},
      // Counts out of range are refused naming the library and the model.
      {POL, Damage::PutI32, model.counts, 0, INT32_MAX, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.counts, 0, -7, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.counts + 4, 0, INT32_MIN, "world1.pol holds a damaged model"},
      {POL, Damage::PutI32, model.first_face, 0, 1 << 30, "world1.pol holds a damaged model"},    // corner count
      {POL, Damage::PutI32, model.first_face + 15, 0, 0xFF, "world1.pol holds a damaged model"},  // a vertex
      {POL, Damage::Fill, model.first_face, 15, 0, "world1.pol holds a damaged model"},  // corners -1, type FFh
      {POL, Damage::Fifo, 0},
      // Too few pages: the textured faces that name the lost ones are refused, naming both.
      {TEX, Damage::Truncate, 0, 0, 0, "of world1.pol uses texture page"},
      {TEX, Damage::Truncate, 4097, 0, 0, "in texlib.tex"},
      {TEX, Damage::Fill, 0, 9000},
      {TEX, Damage::Folder, 0},
      // A walk animation not exactly a set's size; words beyond their ranges are held.
      {ANI, Damage::Truncate, 6147, 0, 0, "player0.ani ends before"},
      {ANI, Damage::PutI32, 6148, 0, 0, "player0.ani is longer"},
      {ANI, Damage::Fill, 0, 6148},
      {ANI, Damage::Device, 0},
      {"GAMEDATA/SOUND8/button1.wav", Damage::Folder, 0},
      {"GAMEDATA/SOUND8/button1.wav", Damage::Device, 0},
      {FONT, Damage::Truncate, 0},
      {FONT, Damage::Truncate, 300},
      {FONT, Damage::Truncate, -769},
      {FONT, Damage::PutU16, 8, 0, 0xFFFF},   // xmax
      {FONT, Damage::PutU16, 4, 0, 0xFFFF},   // xmin past xmax
      {FONT, Damage::PutU16, 8, 0, 6},        // too narrow for the characters
      {FONT, Damage::Fill, 128, 400},
      {SVGA, Damage::Truncate, 100},
      {SVGA, Damage::PutU16, 8, 0, 0xFFFF},
      {SVGA, Damage::PutU16, 6, 0, 0xFFFF},
      {SVGA, Damage::Fill, 128, 2000},
      {FONT, Damage::Fifo, 0},
  };
  for (const Case& c : cases) check(c);
}

namespace {

class CorruptMission : public programrun::ProgramRun {};

TEST_F(CorruptMission, ATableOrLayoutThatCannotBeReadEndsTheMissionBeforePlayNamingIt) {
  // World 1's first mission launched with one file of its folder damaged. A layout or table
  // that is there but cannot be read would leave a mission that cannot be won or lost as it
  // was made: the results screen says the mission could not be read, the console names the
  // file. Cue texts that cannot be read only lose their texts: the mission is played.
  const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
  std::string random(600, '\0');
  uint32_t state = 74;
  for (char& c : random) c = char((state = state * 1664525u + 1013904223u) >> 24);
  struct Case {
    const char* file;
    Damage damage;
    std::string bytes;  // what the file holds, for Fill
    const char* said;
    bool played;
  } cases[] = {
      {"trig.dat", Damage::Fill, random, "trig.dat is not text", false},
      {"winc.dat", Damage::Fill, std::string(300, '\0'), "winc.dat is not text", false},
      {"time.dat", Damage::Fill, "no count\r\n", "time.dat has no row count", false},
      {"0bot.dat", Damage::Folder, "", "0bot.dat is not a file", false},
      {"1bot.dat", Damage::Fifo, "", "1bot.dat is not a file", false},
      {"miss.mis", Damage::Fill, std::string(216, '\0'), "miss.mis holds only zeros", false},
      {"cues.txt", Damage::Fill, random, "cues.txt is not text", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = folder / c.file;
    const std::string original = read_all(path);
    fs::remove(path);
    if (c.damage == Damage::Fill) write_all(path, c.bytes);
    if (c.damage == Damage::Folder) fs::create_directory(path);
    if (c.damage == Damage::Fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    fs::remove(start_ / "text.log");
    EXPECT_EQ(run(std::string(LAUNCH_FIRST_MISSION), 14), 0) << console_;
    fs::remove_all(path);
    write_all(path, original);

    EXPECT_NE(console_.find(c.said), std::string::npos) << console_;
    bool refused = false;
    for (const programrun::LoggedText& t : text_log())
      refused = refused || (t.x == 25 && t.y == 184 && t.text.rfind("Could not read the mission in ", 0) == 0 &&
                            t.text.find("world_1\\miss1") != std::string::npos);
    EXPECT_EQ(refused, !c.played) << console_;
  }
}

}  // namespace
