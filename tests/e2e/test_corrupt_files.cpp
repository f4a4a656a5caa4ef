// Damaged data and settings files read at start-up: the real program must stop with a message
// that says what is wrong, or carry on, but never crash or trip a sanitizer.
#include <gtest/gtest.h>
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

#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

enum class Damage { Truncate, Fill, PutI32, PutU16 };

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
  const char* kinds[] = {"truncate at", "FFh run at", "int32 at", "uint16 at"};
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
    write_all(path, damaged(original, c));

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
    write_all(path, original);

    // The shell reports a signal as 128 + its number.
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << errors;
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
    if (code == 1) {
      std::string wanted = *c.names ? c.names : fs::path(c.file).filename().string();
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

  const Case cases[] = {
      // A damaged "dir.flt" points the data somewhere else: the polyhedron library goes missing.
      {"dir.flt", Damage::Truncate, 0, 0, 0, "world1.pol"},
      {"dir.flt", Damage::Fill, 0, 5000, 0, "world1.pol"},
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
      {POL, Damage::Truncate, 0},
      {POL, Damage::Truncate, model.first_face + 10},
      // Counts out of range are refused naming the model.
      {POL, Damage::PutI32, model.counts, 0, INT32_MAX, "Poly"},
      {POL, Damage::PutI32, model.counts, 0, -7, "Poly"},
      {POL, Damage::PutI32, model.counts + 4, 0, INT32_MIN, "Poly"},
      {POL, Damage::PutI32, model.first_face, 0, 1 << 30, "Poly"},    // corner count
      {POL, Damage::PutI32, model.first_face + 15, 0, 0xFF, "Poly"},  // first corner's vertex
      {POL, Damage::Fill, model.first_face, 15, 0, "Poly"},           // corners -1, type FFh
      // Too few pages: the textured faces that name the lost ones are refused.
      {TEX, Damage::Truncate, 0, 0, 0, "Poly"},
      {TEX, Damage::Truncate, 4097, 0, 0, "Poly"},
      {TEX, Damage::Fill, 0, 9000},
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
  };
  for (const Case& c : cases) check(c);
}
