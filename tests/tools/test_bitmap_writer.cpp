// The texture and bitmap library writers: layouts, picture sizes, and the properties the game
// relies on (no holes in texture pages, rows the cockpit can pack, every frame drawn).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;
using namespace datagen;

namespace {

// Reads four bytes starting at `at` as a little-endian signed value, lowest byte first, so the
// bytes 02 00 00 00 give 2; the string must hold at least at + 4 bytes.
int32_t i32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(s[at + k])) << (8 * k);
  return int32_t(v);
}

// Whether every row's opaque texels lie within columns 1 .. size - 2.
bool rows_pack(const SpriteImage& s) {
  // A large sprite is 128 texels on a side and a small one 64. Only each row's first and last
  // texel are checked, and both must be colour 0: with 64, texels y*64 and y*64 + 63.
  const int size = s.large ? 128 : 64;
  for (int y = 0; y < size; ++y)
    if (s.texels[size_t(y) * size] != 0 || s.texels[size_t(y) * size + size - 1] != 0) return false;
  return true;
}

// Counts the texels other than colour 0 in [from, from + count); the caller keeps that range
// inside `texels`.
size_t opaque(const std::vector<uint8_t>& texels, size_t from, size_t count) {
  size_t n = 0;
  for (size_t i = from; i < from + count; ++i) n += texels[i] != 0;
  return n;
}

}  // namespace

TEST(BitmapWriter, LibraryLayouts) {
  // One small image of colour 3 (4096 texels) and one large image of colour 4 (16384), with 6 as
  // the second argument. The expected size is an 8-byte header, then 6 bytes, then each image
  // behind one byte of its own. The header holds the count, 2, at 0 and the 6 at 4. Byte 14 (8 +
  // 6) is the first image's byte, 0 for small; byte 15 is its first texel, 3. The second image's
  // byte, 1 for large, comes 4097 bytes later.
  const std::string sprites = encode_sprite_library({{false, std::vector<uint8_t>(4096, 3)}, {true, std::vector<uint8_t>(16384, 4)}}, 6);
  ASSERT_EQ(sprites.size(), 8u + 6 + 1 + 4096 + 1 + 16384);
  EXPECT_EQ(i32_at(sprites, 0), 2);
  EXPECT_EQ(i32_at(sprites, 4), 6);
  EXPECT_EQ(sprites[14], 0);
  EXPECT_EQ(sprites[15], 3);
  EXPECT_EQ(sprites[14 + 1 + 4096], 1);

  // A one-image billboard library is expected to be its 8-byte header plus 34816 bytes, with count
  // 1 at offset 0 and 0 at offset 4.
  const std::string billboards = encode_billboard_library({std::vector<uint8_t>(BILLBOARD_IMAGE_TEXELS, 9)});
  ASSERT_EQ(billboards.size(), 8u + 34816);
  EXPECT_EQ(i32_at(billboards, 0), 1);
  EXPECT_EQ(i32_at(billboards, 4), 0);

  // Two texture pages are expected to encode to 8192 bytes.
  EXPECT_EQ(encode_texture_library({texture_page(0), texture_page(1)}).size(), 8192u);
}

TEST(BitmapWriter, TexturePagesAreWholeAndHaveNoHoles) {
  for (int32_t p = 0; p < TEXTURE_PAGE_COUNT; ++p) {
    const auto page = texture_page(p);
    ASSERT_EQ(page.size(), size_t(TEXTURE_PAGE_TEXELS)) << p;
    // Colour 0 would show through masked faces.
    EXPECT_EQ(opaque(page, 0, page.size()), page.size()) << p;
  }
}

TEST(BitmapWriter, SpritesComeInTheirLibrarysSizeAndPackForTheCockpit) {
  for (int size : {64, 128}) {
    const auto explosions = explosion_sprites(size);
    const auto weapons = cockpit_weapon_sprites(size);
    ASSERT_EQ(explosions.size(), size_t(EXPLOSION_SPRITE_COUNT));
    ASSERT_EQ(weapons.size(), size_t(COCKPIT_WEAPON_SPRITE_COUNT));
    for (const auto* set : {&explosions, &weapons})
      for (size_t i = 0; i < set->size(); ++i) {
        const SpriteImage& s = (*set)[i];
        EXPECT_EQ(s.large, size == 128);
        ASSERT_EQ(s.texels.size(), size_t(size) * size);
        EXPECT_GT(opaque(s.texels, 0, s.texels.size()), 0u) << i;
        EXPECT_TRUE(rows_pack(s)) << i;
      }
  }
}

TEST(BitmapWriter, EveryBillboardFrameShowsSomething) {
  const auto images = weapon_billboards();
  ASSERT_EQ(images.size(), size_t(WEAPON_BILLBOARD_COUNT));
  for (size_t i = 0; i < images.size(); ++i) {
    ASSERT_EQ(images[i].size(), size_t(BILLBOARD_IMAGE_TEXELS));
    for (int f = 0; f < BILLBOARD_FRAME_COUNT; ++f)
      EXPECT_GT(opaque(images[i], size_t(f) * 2048, 2048), 20u) << "billboard " << i << " frame " << f;
  }
}

TEST(BitmapWriter, StarterDataPutsTheLibrariesWhereTheGameLooks) {
  start_headless_machine();
  // The pid in the name keeps runs side by side apart, and the remove_all clears what an earlier
  // run of the same pid left.
  const fs::path start = fs::temp_directory_path() / ("vdbw" + std::to_string(::getpid()));
  fs::remove_all(start);
  // Copies the starter data from the shared cache, building it first if the builder changed.
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));

  // The game changes into "<data>\textures" and "<data>\bitmaps" and loads by file name.
  ASSERT_EQ(dos_chdir((start / "GAMEDATA" / "textures").c_str()), 0);
  load_texture_library("texlib.tex");
  EXPECT_EQ(texture_page_count, TEXTURE_PAGE_COUNT);
  free_texture_library();

  ASSERT_EQ(dos_chdir((start / "GAMEDATA" / "bitmaps").c_str()), 0);
  // Each sprite library loads in the display whose sprites it holds: 320x200 and 640x480.
  for (auto [name, hi] : {std::pair{"cweap.lib", 0}, std::pair{"scweap.lib", 1}}) {
    svga_mode = hi;
    load_sprite_library(name, COCKPIT_WEAPON_FIRST_SLOT);
    // The cockpit weapons load from COCKPIT_WEAPON_FIRST_SLOT, so the slot table's last entry
    // being filled shows the library reached the end of the table.
    EXPECT_NE(sprite_bitmaps[NUM_SPRITE_SLOTS - 1], nullptr) << name;
  }
  for (auto [name, hi] : {std::pair{"expl64.lib", 0}, std::pair{"expl128.lib", 1}}) {
    svga_mode = hi;
    // Explosions load from slot 0, so the last explosion lands at EXPLOSION_SPRITE_COUNT - 1.
    load_sprite_library(name, 0);
    EXPECT_NE(sprite_bitmaps[EXPLOSION_SPRITE_COUNT - 1], nullptr) << name;
  }
  // The billboards load with the 320x200 display selected, which also leaves svga_mode at 0 after
  // this test.
  svga_mode = 0;
  load_billboard_library("weapons.lib", 0);
  EXPECT_NE(billboard_bitmaps[WEAPON_BILLBOARD_COUNT - 1], nullptr);
  free_bitmap_libraries();

  // Follows the dos_chdir calls above, as the cockpit tests' TearDown does.
  dosfs_init();
  fs::remove_all(start);
}

namespace {

// Colours 8..71 are each mission palette's terrain ramp: a texel there would change colour
// from mission to mission and shade the ground's way.
bool in_terrain_ramp(uint8_t c) { return c >= 8 && c <= 71; }

}  // namespace

TEST(BitmapWriter, PagesSpritesAndBillboardsKeepOutOfTheTerrainRamp) {
  for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page)
    for (uint8_t c : texture_page(page)) ASSERT_FALSE(in_terrain_ramp(c)) << "page " << page << " colour " << int(c);
  for (int texels : {64, 128}) {
    // Both generators run at each size through the same loop. ASSERT stops at the first texel in
    // the ramp, so a bad image is reported once with its size, index and colour.
    for (auto make : {explosion_sprites, cockpit_weapon_sprites}) {
      const std::vector<SpriteImage> images = make(texels);
      for (size_t i = 0; i < images.size(); ++i)
        for (uint8_t c : images[i].texels) ASSERT_FALSE(in_terrain_ramp(c)) << texels << " sprite " << i << " " << int(c);
    }
  }
  const auto billboards = weapon_billboards();
  for (size_t i = 0; i < billboards.size(); ++i)
    for (uint8_t c : billboards[i]) ASSERT_FALSE(in_terrain_ramp(c)) << "billboard " << i << " colour " << int(c);
}
