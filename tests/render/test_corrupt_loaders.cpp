// Damaged files of the loaders that run during a mission or on demand (bitmap libraries,
// terrain pictures, sky pictures and palettes, "stereo.cfg", "hmiset.cfg"): each either loads,
// or stops the program with exit code 1 and a message naming the file; never a crash or a
// sanitizer report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "mission/terrain_load.h"
#include "platform/controls.h"
#include "platform/ini.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

enum class Damage { Truncate, Fill, PutI32, PutU16, Text };

struct Damaged {
  Damage damage;
  long at;  // a negative offset counts from the end of the file
  long length = 0;
  int64_t value = 0;
  const char* text = "";
};

std::string apply(std::string bytes, const Damaged& d) {
  size_t at = d.at < 0 ? bytes.size() - std::min(bytes.size(), size_t(-d.at)) : size_t(d.at);
  at = std::min(at, bytes.size());
  switch (d.damage) {
    case Damage::Truncate:
      bytes.resize(at);
      break;
    case Damage::Fill:
      for (size_t i = at; i < bytes.size() && i < at + size_t(d.length); ++i) bytes[i] = '\xFF';
      break;
    case Damage::PutI32:
    case Damage::PutU16: {
      const size_t n = d.damage == Damage::PutI32 ? 4 : 2;
      if (bytes.size() < at + n) bytes.resize(at + n);
      const auto v = static_cast<uint32_t>(d.value);
      for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
      break;
    }
    case Damage::Text:
      bytes.replace(at, std::min(bytes.size() - at, std::char_traits<char>::length(d.text)), d.text);
      break;
  }
  return bytes;
}

std::string describe(const Damaged& d) {
  const char* kinds[] = {"truncate at", "FFh run at", "int32 at", "uint16 at", "text at"};
  return std::string(kinds[int(d.damage)]) + " " + std::to_string(d.at) + " length " + std::to_string(d.length) +
         " value " + std::to_string(d.value) + " \"" + d.text + "\"";
}

class CorruptLoaders : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir = fresh_test_dir("vd_corrupt");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    clear_bitmap_libraries();
  }
  void TearDown() override {
    free_bitmap_libraries();
    dosfs_init();
    fs::remove_all(dir);
  }

  // Writes each damaged form of `original` as `name` and runs `load` in a child process whose
  // output is kept: the child must end with 0 (loaded) or 1 with `name` in its output.
  void check(const std::string& name, const std::string& original, const std::vector<Damaged>& damages,
             const std::function<void()>& load) {
    for (const Damaged& d : damages) {
      SCOPED_TRACE(name + ": " + describe(d));
      write_file(dir / name, apply(original, d));
      const fs::path output = dir / "child.out";
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        load();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const std::string said = read_file(output);
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said;
      const int code = WEXITSTATUS(status);
      EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << said;
      EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
      EXPECT_EQ(said.find("runtime error:"), std::string::npos) << said;
      if (code == 1) {
        EXPECT_NE(said.find(name), std::string::npos) << said;
      }
    }
  }

  fs::path dir;
};

const std::vector<Damaged> library_damage = {
    {Damage::Truncate, 0},
    {Damage::Truncate, 5},
    {Damage::Truncate, 8},
    {Damage::Truncate, 8 + 1 + 100},
    {Damage::Truncate, -1},
    {Damage::PutI32, 0, 0, INT32_MAX},
    {Damage::PutI32, 0, 0, -1},
    {Damage::PutI32, 0, 0, INT32_MIN},
    {Damage::PutI32, 0, 0, 49},  // fits the slots but not the file
    {Damage::PutI32, 4, 0, INT32_MAX},
    {Damage::PutI32, 4, 0, -8},
    {Damage::PutI32, 4, 0, 4097},  // the images start inside the first one
    {Damage::Fill, 0, 8},
    {Damage::Fill, 8, 1},  // a large flag on a small image
};

const std::vector<Damaged> picture_damage = {
    {Damage::Truncate, 0},
    {Damage::Truncate, 11},
    {Damage::Truncate, 127},
    {Damage::Truncate, 128},
    {Damage::Truncate, 2000},
    {Damage::PutU16, 8, 0, 0xFFFF},  // xmax
    {Damage::PutU16, 10, 0, 0xFFFF}, // ymax
    {Damage::PutU16, 4, 0, 0xFFFF},  // xmin beyond xmax
    {Damage::PutU16, 6, 0, 1},
    {Damage::Fill, 0, 128},
    {Damage::Fill, 128, 3000},       // runs of 63 FFh pixels
    {Damage::Fill, -1000, 1000},     // the data's end and the palette
};

}  // namespace

TEST_F(CorruptLoaders, SpriteLibraries) {
  // The 320x200 display's library: every sprite 64 texels wide.
  std::vector<datagen::SpriteImage> images = {{false, std::vector<uint8_t>(SPRITE64_BYTES, 7)},
                                              {false, std::vector<uint8_t>(SPRITE64_BYTES, 9)},
                                              {false, std::vector<uint8_t>(SPRITE64_BYTES, 11)}};
  const std::string lib = datagen::encode_sprite_library(images);
  svga_mode = 0;
  check("cweap.lib", lib, library_damage, [] { load_sprite_library("cweap.lib", 100); });
  check("expl64.lib", lib, library_damage, [] { load_sprite_library("expl64.lib", 0); });
}

TEST_F(CorruptLoaders, BillboardLibrary) {
  const std::string lib =
      datagen::encode_billboard_library({std::vector<uint8_t>(BILLBOARD_BYTES, 3), std::vector<uint8_t>(BILLBOARD_BYTES, 4)});
  check("weapons.lib", lib, library_damage, [] { load_billboard_library("weapons.lib", 0); });
}

TEST_F(CorruptLoaders, TexturePagesLoadWhateverTheBytes) {
  const std::string tex = datagen::encode_texture_library({datagen::texture_page(0), datagen::texture_page(1)});
  check("texlib.tex", tex, {{Damage::Truncate, 0}, {Damage::Truncate, 4095}, {Damage::Truncate, 4097},
                            {Damage::Fill, 0, 8192}},
        [] { load_texture_library("texlib.tex"); });
}

TEST_F(CorruptLoaders, TerrainPictures) {
  const datagen::TerrainMaps maps = datagen::make_terrain(datagen::TerrainKind::Hills);
  ASSERT_TRUE(datagen::write_terrain(dir.string(), maps, datagen::general_palette()));
  const std::string topo = read_file(dir / "topo.pcx");
  const std::string topc = read_file(dir / "topc.pcx");
  check("topo.pcx", topo, picture_damage, [] { Load_Terrain_Maps(); });
  write_file(dir / "topo.pcx", topo);
  check("topc.pcx", topc, picture_damage, [] { Load_Terrain_Maps(); });
}

TEST_F(CorruptLoaders, SkyPicturesAndPalettes) {
  const std::string sky = datagen::encode_pcx(320, 100, datagen::make_sky_picture(0, 320, 100), datagen::sky_palette(0));
  check("sky0.pcx", sky, picture_damage, [] { std::free(load_pcx("sky0.pcx", nullptr, nullptr)); });
  check("sky1.pcx", sky, picture_damage, [] {
    std::vector<uint8_t> buffer(320 * 100);
    load_pcx_into(buffer.data(), uint32_t(buffer.size()), "sky1.pcx");
  });
  const datagen::Palette palette = datagen::sky_palette(0);
  const std::string pal = datagen::encode_palette_file(palette, datagen::make_shade_tables(palette));
  check("sky0.pal", pal,
        {{Damage::Truncate, 0}, {Damage::Truncate, 767}, {Damage::Truncate, 768}, {Damage::Truncate, -1},
         {Damage::Fill, 0, 40000}},
        [] { load_palette("sky0.pal"); });
}

TEST_F(CorruptLoaders, StereoSettings) {
  std::string cfg;
  for (int32_t v : {1, 5, 10, 120, 1})
    for (int i = 0; i < 4; ++i) cfg.push_back(static_cast<char>(uint32_t(v) >> (8 * i)));
  check("stereo.cfg", cfg,
        {{Damage::Truncate, 0}, {Damage::Truncate, 3}, {Damage::Truncate, 10}, {Damage::Fill, 0, 20},
         {Damage::PutI32, 20, 0, INT32_MIN}},
        [] { load_stereo_config(); });
}

TEST_F(CorruptLoaders, SoundCardSettings) {
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir / "hmiset.cfg").string()));
  const std::string cfg = read_file(dir / "hmiset.cfg");
  const std::vector<Damaged> damages = {
      {Damage::Truncate, 0},
      {Damage::Truncate, 5},
      {Damage::Truncate, 12},
      {Damage::Truncate, 23},
      {Damage::Truncate, -2},
      {Damage::Fill, 0, 4000},
      {Damage::Fill, 12, 8},
      {Damage::Text, 0, 0, 0, "[DIGITAL"},
      {Damage::Text, 10, 0, 0, "DeviceID=0x123456789ABCDEF0123"},
      {Damage::Text, 10, 0, 0, "DeviceID=-99999999999999999999"},
      {Damage::Text, 10, 0, 0, "DeviceID="},
      {Damage::Text, -6, 0, 0, "=0x"},
  };
  check("hmiset.cfg", cfg, damages, [] {
    IniFile ini;
    if (!ini_open(ini, "hmiset.cfg")) return;
    for (const char* section : {"[DIGITAL]", "DIGITAL", "MIDI", "[MIDI]"}) {
      if (!ini_find_section(ini, section)) continue;
      int32_t v = 0;
      for (const char* key : {"DeviceID", "DevicePort", "DeviceDMA", "DeviceIRQ"}) ini_get_int(ini, key, &v);
    }
    ini_close(ini);
  });
}
