// The texture pages and the sprite and billboard libraries: file layout, slot placement, the
// 500-page cap, and the refusal of files that would overrun a table or end early.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"

namespace fs = std::filesystem;
using datagen::SpriteImage;

namespace {

void put_i32(std::string& out, int32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((uint32_t(value) >> shift) & 0xFF));
}

std::string header(int32_t count, int32_t skip) {
  std::string out;
  put_i32(out, count);
  put_i32(out, skip);
  return out;
}

SpriteImage filled_sprite(bool large, uint8_t value) {
  return {large, std::vector<uint8_t>(large ? SPRITE128_BYTES : SPRITE64_BYTES, value)};
}

// A billboard whose frame f is filled with first + f.
std::vector<uint8_t> billboard(uint8_t first) {
  std::vector<uint8_t> out(BILLBOARD_BYTES);
  for (int f = 0; f < BILLBOARD_FRAMES; ++f)
    std::fill(out.begin() + f * BILLBOARD_FRAME_BYTES, out.begin() + (f + 1) * BILLBOARD_FRAME_BYTES, uint8_t(first + f));
  return out;
}

class Bitmaps : public testing::Test {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    dir = fresh_test_dir("vd_bitmaps");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    clear_bitmap_libraries();
    svga_mode = 0;
  }
  void TearDown() override {
    svga_mode = 0;
    free_bitmap_libraries();
    free_texture_library();
    dosfs_init();
    fs::remove_all(dir);
  }

  void write(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
  }

  fs::path dir;
};

TEST_F(Bitmaps, SpriteLibrarySkipsItsHeaderBytesAndFillsSlotsFromTheFirst) {
  // N = 3, S = 10, loaded at slot 100: 64-texel sprites in 320x200, 128-texel ones in 640x480.
  for (int hi : {0, 1}) {
    svga_mode = hi;
    std::string file = header(3, 10) + std::string(10, '\x7F');
    const SpriteImage images[3] = {filled_sprite(hi, 11), filled_sprite(hi, 12), filled_sprite(hi, 13)};
    for (const auto& image : images) {
      file.push_back(image.large ? 5 : 0);  // any non-zero flag means 128 texels
      file.append(image.texels.begin(), image.texels.end());
    }
    write("three.lib", file);
    load_sprite_library("three.lib", 100);

    EXPECT_EQ(sprite_bitmaps[99], nullptr);
    EXPECT_EQ(sprite_bitmaps[103], nullptr);
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(sprite_bitmaps[100 + i], nullptr) << i;
      const size_t bytes = images[i].texels.size();
      EXPECT_EQ(std::vector<uint8_t>(sprite_bitmaps[100 + i], sprite_bitmaps[100 + i] + bytes), images[i].texels)
          << hi << " " << i;
    }
  }
}

TEST_F(Bitmaps, SpriteOfTheOtherSizeThanTheDisplaysIsRefusedByName) {
  // The display's drawers and packer would read a 64-texel image as 128 wide, or the reverse.
  struct Case {
    int hi;
    std::vector<SpriteImage> images;
    const char* message;
  } cases[] = {
      {0, {filled_sprite(false, 1), filled_sprite(true, 2)}, "bad\\.lib: image 1 is 128 texels wide; this display's sprites are 64"},
      {1, {filled_sprite(false, 1)}, "bad\\.lib: image 0 is 64 texels wide; this display's sprites are 128"},
      {1, {filled_sprite(true, 1), filled_sprite(true, 2), filled_sprite(false, 3)}, "bad\\.lib: image 2 is 64"},
  };
  for (const Case& c : cases) {
    write("bad.lib", datagen::encode_sprite_library(c.images));
    svga_mode = c.hi;
    EXPECT_EXIT(load_sprite_library("bad.lib", 0), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(Bitmaps, ReloadingReplacesTheImagesInTheirSlots) {
  // The first images are freed on reload; the leak checker of the sanitizer build sees it.
  write("a.lib", datagen::encode_sprite_library({filled_sprite(false, 1), filled_sprite(false, 2)}));
  write("b.lib", datagen::encode_sprite_library({filled_sprite(false, 7)}));
  load_sprite_library("a.lib", 0);
  load_sprite_library("a.lib", 0);
  load_sprite_library("b.lib", 1);
  ASSERT_NE(sprite_bitmaps[0], nullptr);
  ASSERT_NE(sprite_bitmaps[1], nullptr);
  EXPECT_EQ(sprite_bitmaps[0][4095], 1);
  EXPECT_EQ(sprite_bitmaps[1][4095], 7);
}

TEST_F(Bitmaps, BillboardsLoadWholeWithATransparentFrameBehindTheLast) {
  write("bb.lib", datagen::encode_billboard_library({billboard(10), billboard(40)}, 3));
  load_billboard_library("bb.lib", 48);
  ASSERT_NE(billboard_bitmaps[48], nullptr);
  ASSERT_NE(billboard_bitmaps[49], nullptr);
  EXPECT_EQ(billboard_bitmaps[47], nullptr);
  const std::vector<uint8_t> expected = billboard(40);
  EXPECT_EQ(std::vector<uint8_t>(billboard_bitmaps[49], billboard_bitmaps[49] + BILLBOARD_BYTES), expected);
  // The drawer reads the last frame as a 64-row page: the rows past the image are there and
  // transparent.
  for (int i = BILLBOARD_BYTES; i < BILLBOARD_ALLOC_BYTES; ++i) ASSERT_EQ(billboard_bitmaps[49][i], 0) << i;

  free_billboard_library();
  EXPECT_EQ(billboard_bitmaps[48], nullptr);
}

TEST_F(Bitmaps, ClearingEmptiesTheSlotsWithoutFreeing) {
  write("one.lib", datagen::encode_sprite_library({filled_sprite(false, 3)}));
  load_sprite_library("one.lib", 5);
  uint8_t* kept = sprite_bitmaps[5];
  Clear_Bitmap_Tables();
  EXPECT_EQ(sprite_bitmaps[5], nullptr);
  std::free(kept);  // still ours to free: clearing only forgets it
}

TEST_F(Bitmaps, TextureLibraryTakesWholePagesUpToFiveHundred) {
  struct Case {
    size_t bytes;
    int32_t pages;
  } cases[] = {{4096 * 600, 500}, {5000, 1}, {4095, 0}, {4096 * 3, 3}, {0, 0}};
  for (const Case& c : cases) {
    std::string file(c.bytes, '\0');
    for (size_t i = 0; i < c.bytes; i += 4096) file[i] = static_cast<char>(i / 4096);
    write("texlib.tex", file);
    load_texture_library("texlib.tex");
    EXPECT_EQ(texture_page_count, c.pages) << c.bytes;
    for (int32_t p = 0; p < texture_page_count; ++p) ASSERT_EQ((*texture_pages[p])[0], uint8_t(p)) << c.bytes;
    if (texture_page_count < MAX_TEXTURE_PAGES) {
      EXPECT_EQ(texture_pages[texture_page_count], nullptr);
    }
    free_texture_library();
    EXPECT_EQ(texture_page_count, 0);
    EXPECT_EQ(texture_pages[0], nullptr);
  }
}

TEST_F(Bitmaps, MissingFilesEndTheProgramWithTheirOwnMessages) {
  // The messages go to the console (stdout); the child sends it to stderr for the check.
  EXPECT_EXIT((dup2(2, 1), load_sprite_library("none.lib", 0)), testing::ExitedWithCode(1), "can't find none\\.lib");
  EXPECT_EXIT((dup2(2, 1), load_billboard_library("nobb.lib", 0)), testing::ExitedWithCode(1), "can't find nobb\\.lib");
  EXPECT_EXIT((dup2(2, 1), load_texture_library("notex.tex")), testing::ExitedWithCode(1),
              "Can't open file notex\\.tex");
}

TEST_F(Bitmaps, FilesThatWouldOverrunTheTablesOrEndEarlyAreRefusedByName) {
  const std::string sprite64 = std::string(1, '\0') + std::string(SPRITE64_BYTES, '\x05');
  const std::string one_billboard(BILLBOARD_BYTES, '\x06');
  struct Case {
    const char* what;
    bool billboard;
    int first;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"sprites past slot 149", false, 100, header(51, 0) + std::string(51 * (SPRITE64_BYTES + 1), '\0'), "holds 51 images"},
      {"first slot past the table", false, 151, header(0, 0), "holds 0 images for slots 151"},
      {"negative first slot", false, -1, header(1, 0) + sprite64, "holds 1 images for slots -1"},
      {"negative count", false, 0, header(-2, 0), "holds -2 images"},
      {"billboards past slot 49", true, 0, header(51, 0), "holds 51 images"},
      {"header cut short", false, 0, std::string("\x01\x00\x00", 3), "ends before its header"},
      {"skip past the end", false, 0, header(1, 100) + std::string(50, '\0'), "ends before its images start"},
      {"negative skip", true, 0, header(1, -8) + one_billboard, "ends before its images start"},
      {"flag byte missing", false, 0, header(2, 0) + sprite64, "ends inside image 1"},
      {"entry cut short", false, 0, header(1, 0) + std::string(1, '\0') + std::string(SPRITE64_BYTES - 1, '\0'),
       "ends inside image 0"},
      {"billboard cut short", true, 10, header(2, 0) + one_billboard + one_billboard.substr(1), "ends inside image 1"},
  };
  for (const Case& c : cases) {
    write("bad.lib", c.bytes);
    const std::string pattern = std::string("bad\\.lib ") + c.message;
    if (c.billboard)
      EXPECT_EXIT(load_billboard_library("bad.lib", c.first), testing::ExitedWithCode(1), pattern) << c.what;
    else
      EXPECT_EXIT(load_sprite_library("bad.lib", c.first), testing::ExitedWithCode(1), pattern) << c.what;
  }
}

TEST_F(Bitmaps, LibrariesThatNeverEndOrHoldMoreThanTheirImagesAreRefusedByName) {
  // Linked to an endless device, each used to load as an empty library (count 0, skip 0) or,
  // for the texture pages, as none: now it is no file. A texture library of more than twice
  // the 500 pages the table takes is no library either.
  for (const char* name : {"endless.lib", "endless.tex"}) fs::create_symlink("/dev/zero", dir / name);
  const auto console_too = [](auto load) {
    dup2(2, 1);
    load();
  };
  EXPECT_EXIT(console_too([] { load_sprite_library("endless.lib", 0); }), testing::ExitedWithCode(1),
              "endless\\.lib is not a file\ncan't find endless\\.lib");
  EXPECT_EXIT(console_too([] { load_billboard_library("endless.lib", 0); }), testing::ExitedWithCode(1),
              "endless\\.lib is not a file\ncan't find endless\\.lib");
  EXPECT_EXIT(console_too([] { load_texture_library("endless.tex"); }), testing::ExitedWithCode(1),
              "endless\\.tex is not a file\nCan't open file endless\\.tex");
  write("big.tex", "");
  fs::resize_file(dir / "big.tex", 2 * 500 * 4096 + 1);
  EXPECT_EXIT(load_texture_library("big.tex"), testing::ExitedWithCode(1), "big\\.tex is too large for a texture library");

  // One sprite takes at most its flag and 128 x 128 texels; a billboard exactly its 17 frames.
  const std::string sprite128 = std::string(1, '\x01') + std::string(SPRITE128_BYTES, '\x05');
  write("big.lib", header(1, 0) + sprite128 + '\0');
  EXPECT_EXIT(load_sprite_library("big.lib", 0), testing::ExitedWithCode(1), "big\\.lib holds more than its 1 images");
  write("big.lib", header(1, 0) + std::string(BILLBOARD_BYTES + 1, '\x06'));
  EXPECT_EXIT(load_billboard_library("big.lib", 0), testing::ExitedWithCode(1), "big\\.lib holds more than its 1 images");
  // Pages past the 500 the table holds are ignored up to twice as many; beyond, refused.
  write("big.tex", std::string(size_t(4096) * 1000 + 1, '\x03'));
  EXPECT_EXIT(load_texture_library("big.tex"), testing::ExitedWithCode(1), "big\\.tex is too large for a texture library");
  write("big.tex", std::string(size_t(4096) * 1000, '\x03'));
  load_texture_library("big.tex");
  EXPECT_EQ(texture_page_count, 500);
  free_texture_library();
}

TEST_F(Bitmaps, TheBuildersLibrariesLoadWhereTheDisplaySetUpPutsThem) {
  ASSERT_TRUE(datagen::write_bitmap_libraries(dir.string()));
  ASSERT_TRUE(datagen::write_texture_library((dir / "texlib.tex").string()));
  struct Set {
    int hi;
    const char* explosions;
    const char* weapons;
  } sets[] = {{0, "expl64.lib", "cweap.lib"}, {1, "expl128.lib", "scweap.lib"}};
  for (const Set& set : sets) {
    svga_mode = set.hi;
    free_bitmap_libraries();
    load_sprite_library(set.weapons, 100);
    load_sprite_library(set.explosions, 0);
    load_billboard_library("weapons.lib", 0);
    // Every slot a user names is filled: explosions 0..43, weapon pictures 100..149,
    // billboards 0..6 and 16.
    for (int s = 0; s < datagen::EXPLOSION_SPRITE_COUNT; ++s) EXPECT_NE(sprite_bitmaps[s], nullptr) << s;
    for (int s = 100; s < NUM_SPRITE_SLOTS; ++s) EXPECT_NE(sprite_bitmaps[s], nullptr) << s;
    for (int s = 0; s < datagen::WEAPON_BILLBOARD_COUNT; ++s) EXPECT_NE(billboard_bitmaps[s], nullptr) << s;
  }
  load_texture_library("texlib.tex");
  EXPECT_EQ(texture_page_count, datagen::TEXTURE_PAGE_COUNT);
}

}  // namespace
