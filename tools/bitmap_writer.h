// The texture library "texlib.tex" and the bitmap libraries: sprites ("expl64.lib",
// "expl128.lib", "cweap.lib", "scweap.lib") and billboards ("weapons.lib"). Every picture is
// drawn here by code, in the colours of the general palette (tools/palette_writer.h).
//
// "texlib.tex": 4096-byte pages of 64 x 64 texels (texel (u, v) at v * 64 + u), no header.
// Sprite library: int32 count N, int32 skip S, S ignored bytes, then N entries of a size flag
// byte (non-zero: 128 x 128) and the texels, rows one after the other, texel 0 transparent.
// Billboard library: the same header, then N images of 17 frames of 32 rows of 64 texels.
// All numbers little-endian. The encoders write what they are given, so tests can build
// faulty files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

constexpr int TEXTURE_PAGE_TEXELS = 64 * 64;
constexpr int BILLBOARD_FRAME_COUNT = 17;
constexpr int BILLBOARD_FRAME_WIDTH = 64;
constexpr int BILLBOARD_FRAME_HEIGHT = 32;
constexpr int BILLBOARD_IMAGE_TEXELS = BILLBOARD_FRAME_COUNT * BILLBOARD_FRAME_WIDTH * BILLBOARD_FRAME_HEIGHT;

// The pages of the starter "texlib.tex", in file order; models name them by number.
enum TexturePageName : int32_t {
  TEX_METAL_GREY = 0,     // riveted grey hull plates
  TEX_METAL_STEEL,        // blue-grey steel plates
  TEX_METAL_RUST,         // rusty plates with streaks
  TEX_ARMOUR_TAN,         // tan armour plates with bolts
  TEX_CAMO_GREEN,         // woodland camouflage blotches
  TEX_CAMO_DESERT,        // desert camouflage blotches
  TEX_ROCK,               // broken grey rock
  TEX_ROCK_RED,           // red sandstone
  TEX_CONCRETE,           // concrete slabs with seams and stains
  TEX_CONCRETE_DARK,      // dark weathered concrete
  TEX_BRICK,              // red bricks
  TEX_GRATING,            // steel grating over a dark pit
  TEX_VENT,               // louvred vent panel
  TEX_HAZARD,             // yellow and black warning stripes
  TEX_WINDOWS,            // building wall with lit and dark windows
  TEX_WINDOWS_DARK,       // wall with dark windows
  TEX_DOOR,               // hangar door with ribs
  TEX_PIPES,              // pipes running across a wall
  TEX_CIRCUIT,            // green circuit pattern (alien and computer surfaces)
  TEX_ALIEN_SKIN,         // purple scales
  TEX_SAND,               // rippled sand
  TEX_GRASS,              // grass tufts
  TEX_WOOD,               // planks
  TEX_ROOF,               // corrugated roof
  TEX_LANDING_PAD,        // pad marking: a white ring on dark grey
  TEX_NUMBER_PANEL,       // hull panel with a stencilled number
  TEX_CHECKER,            // red and white checks (markers, towers)
  TEX_CRYSTAL,            // blue crystal facets
  TEXTURE_PAGE_COUNT
};

// The texels of one starter page (4096 bytes); an unknown page number gives a grey page.
std::vector<uint8_t> texture_page(int32_t page);
std::string encode_texture_library(const std::vector<std::vector<uint8_t>>& pages);
// All TEXTURE_PAGE_COUNT starter pages.
bool write_texture_library(const std::string& path);

// One sprite: 64 x 64 texels, or 128 x 128 when `large`.
struct SpriteImage {
  bool large = false;
  std::vector<uint8_t> texels;
};
std::string encode_sprite_library(const std::vector<SpriteImage>& images, int32_t skip = 0);
// Images of BILLBOARD_IMAGE_TEXELS texels each, frame after frame.
std::string encode_billboard_library(const std::vector<std::vector<uint8_t>>& images, int32_t skip = 0);

// The explosion library for sprite slots 0 on, at 64 or 128 texels (the game loads it from
// slot 0): 0..7 a burst turning to smoke (part explosions, smoke puffs; 0..2 laser sparks),
// 8..15 a fireball, 16..23 a flame loop, 24..29 a rolling dust cloud, 30 a spark, 31..33
// laser sparks, 34..36 impact flashes, 37..39 sparks, 40..43 the cockpit gun flashes (40, 41
// right gun, 42, 43 left gun).
constexpr int EXPLOSION_SPRITE_COUNT = 44;
std::vector<SpriteImage> explosion_sprites(int texels);

// The cockpit weapon pictures for sprite slots 100 on (loaded from slot 100): three frames
// from each weapon's icon slot (100 light laser, 103 launcher, 106 combat laser, 112 heavy
// laser and rail gun, 118 30mm, 124 70mm, 130 plasma, 136 heavy plasma, 142 50mm); the other
// slots up to 149 hold an empty mount.
constexpr int COCKPIT_WEAPON_FIRST_SLOT = 100;
constexpr int COCKPIT_WEAPON_SPRITE_COUNT = 50;
std::vector<SpriteImage> cockpit_weapon_sprites(int texels);

// "weapons.lib", billboard slots 0 on: 0 cannon, 1 laser, 2 launcher tube, 3 flame, 4 flame
// (second phase), 5 howitzer, 6 plasma emitter, 7..15 trees and bushes, 16 glow. Frame 8 is
// the side view (the part's forward axis along the image's columns, pointing right), frames
// 0 and 16 look along the axis from behind and from the front.
constexpr int WEAPON_BILLBOARD_COUNT = 17;
std::vector<std::vector<uint8_t>> weapon_billboards();

// The five libraries into one folder (the game's "<data>\bitmaps").
bool write_bitmap_libraries(const std::string& folder);

}  // namespace datagen
