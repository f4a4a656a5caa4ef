// The starter data's picture, palette and font writers, read back by the game's own loaders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/font.h"
#include "platform/pcx.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/check_picture.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/campaign_writer.h"
#include "tools/intel_writer.h"
#include "tools/mission_design.h"
#include "tools/mission_writer.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"
#include "tools/settings_pictures.h"
#include "tools/sky_writer.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

class Writers : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir = fresh_test_dir("vd_writers");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    brightness = 0;
  }
  void TearDown() override {
    dosfs_init();
    fs::remove_all(dir);
  }
  std::string read(const fs::path& path) {
    return read_file(path);
  }

  fs::path dir;
};

int brightness_of(const datagen::Palette& p, int c) { return p[c * 3] + p[c * 3 + 1] + p[c * 3 + 2]; }

}  // namespace

TEST_F(Writers, PcxHeaderAndEncoding) {
  datagen::Palette palette{};
  palette[3] = 63;  // colour 1: red
  // Row 0: a single C0h, a single BFh, a run of 3, then a value that continues into row 1.
  std::vector<uint8_t> pixels = {0xC0, 0xBF, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9};
  std::string pcx = datagen::encode_pcx(6, 2, pixels, palette);
  ASSERT_GE(pcx.size(), 128u);
  EXPECT_EQ(pcx[0], 10);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 8);
  EXPECT_EQ(pcx[8], 5);    // xmax
  EXPECT_EQ(pcx[10], 1);   // ymax
  EXPECT_EQ(pcx[65], 1);   // planes
  EXPECT_EQ(pcx[66], 6);   // bytes per line = width
  EXPECT_EQ(pcx.substr(128, 10), std::string("\xC1\xC0\xBF\xC3\x04\x09\xC6\x09", 8) + "\x0C" + '\0');
  EXPECT_EQ(pcx.size(), 128u + 8 + 769);
  EXPECT_EQ(uint8_t(pcx[128 + 8 + 1 + 3]), 255);  // 63 as 8 bits
}

TEST_F(Writers, LongRunsStopAt63) {
  std::string pcx = datagen::encode_pcx(130, 1, std::vector<uint8_t>(130, 2), datagen::general_palette());
  EXPECT_EQ(pcx.substr(128, 6), "\xFF\x02\xFF\x02\xC4\x02");
}

TEST_F(Writers, PicturesReadBackThroughTheGamesLoader) {
  struct Case {
    int width, height;
  } cases[] = {{1, 1}, {7, 3}, {320, 200}, {640, 480}, {100, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(size_t(c.width) * c.height);
    uint32_t seed = 12345;
    for (auto& p : pixels) {
      seed = seed * 1103515245 + 12345;
      // Runs of random length, every value from 0 to 255.
      p = (seed >> 28) < 9 && &p != pixels.data() ? *(&p - 1) : static_cast<uint8_t>(seed >> 16);
    }
    ASSERT_TRUE(datagen::write_pcx((dir / "p.pcx").string(), c.width, c.height, pixels, datagen::general_palette()));
    int32_t width = 0, height = 0;
    uint8_t* picture = load_pcx("p.pcx", &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(std::vector<uint8_t>(picture, picture + pixels.size()), pixels) << c.width << "x" << c.height;
    std::free(picture);
  }
}

TEST_F(Writers, PaletteFileReadsBackExactly) {
  datagen::Palette palette = datagen::general_palette();
  ASSERT_TRUE(datagen::write_palette_file((dir / "p.pal").string(), palette));
  EXPECT_EQ(fs::file_size(dir / "p.pal"), 33536u);
  load_palette("p.pal");
  EXPECT_EQ(std::memcmp(::palette, palette.data(), 768), 0);
  std::vector<uint8_t> tables = datagen::make_shade_tables(palette);
  EXPECT_EQ(std::memcmp(shade_block, tables.data(), tables.size()), 0);
}

TEST_F(Writers, ShadeTablesFollowTheOneRule) {
  datagen::Palette p = datagen::general_palette();
  std::vector<uint8_t> tables = datagen::make_shade_tables(p);
  ASSERT_EQ(tables.size(), 128u * 256);
  auto entry = [&](int t, int c) { return tables[t * 256 + c]; };
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(entry(32, c), c) << "table 32 leaves colour " << c;
    EXPECT_EQ(brightness_of(p, entry(0, c)), 0) << "table 0 makes colour " << c << " black";
    for (int t = 0; t < 128; ++t) ASSERT_EQ(entry(t, 0), 0) << t;
    for (int t = 64; t < 128; ++t) ASSERT_EQ(entry(t, c), entry(63, c)) << t << " " << c;
    if (c == 0) continue;
    EXPECT_NE(entry(0, c), 0) << "a shaded colour never becomes transparent";
    EXPECT_LE(brightness_of(p, entry(16, c)), brightness_of(p, c)) << c;
    EXPECT_GE(brightness_of(p, entry(63, c)), brightness_of(p, c)) << c;
  }
  // White halves to a mid grey and stays white at the brightest.
  EXPECT_NEAR(brightness_of(p, entry(16, datagen::COLOUR_WHITE)), 3 * 32, 6);
  EXPECT_EQ(entry(63, datagen::COLOUR_WHITE), datagen::COLOUR_WHITE);
}

TEST_F(Writers, MissionPalettesShadeTheGroundByTheirFog) {
  // Worked from the palettes: ramp colour i of a sky is its top colour times (i - 8) / 63, each
  // component rounded; grey 72 + k is k * 63 / 31, truncated. Night's top is (30, 30, 63), the
  // day's (30, 60, 27).
  struct Case {
    const char* what;
    int sky, table, colour, expected;
  } cases[] = {
      // Night ground 40 = (15, 15, 32); half of it, (8, 8, 16), is ramp colour 24 exactly.
      {"night shadow rim halves the ground", datagen::SKY_NIGHT, 48, 40, 24},
      {"night darkening table 16 alike", datagen::SKY_NIGHT, 16, 40, 24},
      // 24 through 38 as through 26: (7, 7, 13); colour 22 = (7, 7, 14) is the nearest.
      {"night shadow core on the rim", datagen::SKY_NIGHT, 38, 24, 22},
      // A glow's table 40 scales ground 40 by 40 / 32 to (19, 19, 40): colour 48 exactly.
      {"night ground brightens under a glow", datagen::SKY_NIGHT, 40, 40, 48},
      // Grey 88 = 32 scales by 48 / 32 to 48, grey 96.
      {"night model grey brightens", datagen::SKY_NIGHT, 48, 88, 96},
      {"dusk model grey brightens", datagen::SKY_DUSK, 48, 88, 96},
      {"night white stays the brightest", datagen::SKY_NIGHT, 63, datagen::COLOUR_WHITE, datagen::COLOUR_WHITE},
      // Day ground 24 = (8, 15, 7) scales to (12, 23, 11): colour 33 = (12, 24, 11).
      {"day ground brightens toward the fog", datagen::SKY_DAY, 48, 24, 33},
      {"day model grey brightens", datagen::SKY_DAY, 48, 88, 96},
  };
  for (const Case& c : cases) {
    const auto tables = datagen::sky_shade_tables(c.sky);
    EXPECT_EQ(tables[size_t(c.table) * 256 + size_t(c.colour)], c.expected) << c.what;
  }
  // Under the dark fogs the tables the game paints onto the ground (shadows 48 and 38, marks
  // 42) darken it; every other upper table brightens it, as under the light fogs, which
  // brighten the ground's lower half.
  for (int sky = 0; sky < datagen::STARTER_SKY_COUNT; ++sky) {
    const auto p = datagen::sky_palette(sky);
    const auto tables = datagen::sky_shade_tables(sky);
    const bool dark = sky == datagen::SKY_DUSK || sky == datagen::SKY_NIGHT;
    EXPECT_EQ(datagen::sky_shade_rule(sky), dark ? datagen::ShadeRule::DarkFog : datagen::ShadeRule::LightFog);
    for (int c = 20; c <= 40; ++c) {
      EXPECT_EQ(tables[32 * 256 + size_t(c)], c);
      for (int t = 33; t < 64; ++t) {
        const int b = brightness_of(p, tables[size_t(t) * 256 + size_t(c)]);
        if (dark && (t == 38 || t == 42 || t == 48)) {
          ASSERT_LT(b, brightness_of(p, c)) << "sky " << sky << " table " << t << " colour " << c;
        } else {
          ASSERT_GE(b, brightness_of(p, c)) << "sky " << sky << " table " << t << " colour " << c;
        }
      }
    }
  }
}

// The map view's markers, shaded from colours 5 (own units), 1 (enemies), 4 (buildings) and 3
// (the buildings of list 17) through table 32 - band for the depth bands 0..27, keep about
// three quarters of their light at least (their strongest component is 60 or 63 of 63) and their
// hue in every mission palette: green, red, blue and cyan stay apart from the grey ground lines.
TEST_F(Writers, MapMarkersKeepMostOfTheirLightAtEveryDistance) {
  struct Marker {
    int colour;
    bool strong[3];  // the components that lead: red, green, blue
  } markers[] = {{5, {false, true, false}}, {1, {true, false, false}}, {4, {false, false, true}}, {3, {false, true, true}}};
  for (int sky = 0; sky < datagen::STARTER_SKY_COUNT; ++sky) {
    const auto p = datagen::sky_palette(sky);
    const auto tables = datagen::sky_shade_tables(sky);
    for (const Marker& m : markers)
      for (int band = 0; band < 28; ++band) {
        const int shade = tables[size_t(32 - band) * 256 + size_t(m.colour)];
        const uint8_t* rgb = &p[size_t(shade) * 3];
        SCOPED_TRACE("sky " + std::to_string(sky) + " colour " + std::to_string(m.colour) + " band " +
                     std::to_string(band));
        for (int lead = 0; lead < 3; ++lead) {
          if (!m.strong[lead]) continue;
          EXPECT_GE(rgb[lead], 40);
          for (int k = 0; k < 3; ++k) {
            if (!m.strong[k]) {
              EXPECT_GE(rgb[lead] - rgb[k], 8) << k;
            }
          }
        }
      }
  }
}

TEST_F(Writers, TextColoursAreDistinctAndReadableOnBlack) {
  datagen::Palette p = datagen::general_palette();
  EXPECT_EQ(brightness_of(p, 0), 0);
  std::set<std::array<uint8_t, 3>> seen;
  for (int c = datagen::COLOUR_LIGHT_GREY; c <= datagen::COLOUR_WHITE; ++c) {
    EXPECT_GE(brightness_of(p, c), 90) << c;
    EXPECT_TRUE(seen.insert({p[c * 3], p[c * 3 + 1], p[c * 3 + 2]}).second) << c;
  }
  // The gouraud ramp rises from near black to white.
  for (int c = datagen::GREY_RAMP_FIRST + 1; c <= datagen::GREY_RAMP_LAST; ++c)
    EXPECT_GT(brightness_of(p, c), brightness_of(p, c - 1)) << c;
  EXPECT_EQ(brightness_of(p, datagen::GREY_RAMP_LAST), 189);
}

// An 8-bit component would wrap to a dark colour in the 6-bit form; the writers refuse it.
TEST_F(Writers, PaletteAboveSixBitsIsRefused) {
  datagen::Palette p = datagen::general_palette();
  p[247 * 3 + 2] = 64;
  EXPECT_FALSE(datagen::write_palette_file((dir / "p.pal").string(), p));
  EXPECT_FALSE(datagen::write_pcx((dir / "p.pcx").string(), 2, 2, std::vector<uint8_t>(4, 247), p));
  EXPECT_FALSE(fs::exists(dir / "p.pal"));
  EXPECT_FALSE(fs::exists(dir / "p.pcx"));
  p[247 * 3 + 2] = 63;
  EXPECT_TRUE(datagen::write_palette_file((dir / "p.pal").string(), p));
}

// The network setup screen's captions (247), marks (248), own rows (252), headings (253) and
// other texts (255) stand out light on its dark grey panels.
TEST_F(Writers, NetworkSetupTextsAreLight) {
  ASSERT_TRUE(datagen::write_settings_pictures(dir.string()));
  load_palette((dir / "netscrns.pal").c_str());
  for (int c : {247, 248, 252, 253, 255}) {
    const int r = palette[c * 3], g = palette[c * 3 + 1], b = palette[c * 3 + 2];
    EXPECT_GE(std::max({r, g, b}), 50) << c;
    EXPECT_GE(r + g + b, 100) << c;
  }
  // The captions are a light grey: no component far below the others.
  for (int k = 0; k < 3; ++k) EXPECT_GE(palette[247 * 3 + k], 45) << k;
}

TEST_F(Writers, FontsHaveEveryCellTheLoaderWants) {
  for (int size : {8, 16}) {
    std::vector<uint8_t> picture = datagen::font_picture(size, 255);
    ASSERT_EQ(picture.size(), size_t(size) * size * 224);
    std::set<std::vector<uint8_t>> shapes;
    for (int c = 33; c < 127; ++c) {
      std::vector<uint8_t> cell(picture.begin() + (c - 32) * size * size, picture.begin() + (c - 31) * size * size);
      EXPECT_TRUE(shapes.insert(cell).second) << "character " << c << " looks like another";
      bool ink = false;
      for (int i = 0; i < size * size; ++i) ink = ink || cell[i];
      EXPECT_TRUE(ink) << c;
      // The last row stays clear, so that lines 7 (or 14) pixels apart do not touch.
      for (int i = (size - 1) * size; i < size * size; ++i) EXPECT_EQ(cell[i], 0) << c;
    }
    for (int i = 0; i < size * size; ++i) ASSERT_EQ(picture[i], 0) << "the blank is blank";
  }
}

TEST_F(Writers, StarterDataHoldsFontsPaletteAndCheckPictures) {
  // The data folder's DOS path must stay within 79 characters.
  fs::path start = fs::temp_directory_path() / ("vdw" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  fs::path graphics = start / "GAMEDATA" / "graphics";
  load_font((graphics / "font.pcx").c_str());
  load_font_hi((graphics / "svgafont.pcx").c_str());
  EXPECT_EQ(font_cells, 224);
  EXPECT_EQ(font_cells_hi, 224);
  EXPECT_EQ(font_widths[uint8_t('A')], 5);
  EXPECT_EQ(font_widths_hi[uint8_t('A')], 6);
  load_palette((graphics / "test.pal").c_str());
  datagen::Palette general = datagen::general_palette();
  EXPECT_EQ(std::memcmp(palette, general.data(), 768), 0);
  for (auto [name, w, h] : {std::tuple{"test320.pcx", 320, 200}, std::tuple{"test640.pcx", 640, 480}}) {
    int32_t width = 0, height = 0;
    uint8_t* picture = load_pcx((graphics / name).c_str(), &width, &height);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    EXPECT_EQ(std::vector<uint8_t>(picture, picture + size_t(w) * h), datagen::check_picture(w, h));
    std::set<uint8_t> colours(picture, picture + size_t(w) * h);
    EXPECT_EQ(colours.size(), 256u) << "every colour shows";
    std::free(picture);
  }
  fs::remove_all(start);
}

// Start directories share the starter disc's tracks; a test that writes its own disc into one
// (as the music run does) must leave every other copy's, and the cache's, as they were.
TEST_F(Writers, ADiscWrittenIntoOneStartDirectoryLeavesTheOthersAlone) {
  const fs::path first = dir / "first", second = dir / "second";
  ASSERT_TRUE(vd_test::install_starter_data(first));
  ASSERT_TRUE(vd_test::copy_start_dir(first, second));
  const fs::path track = fs::path("disc") / "track02.wav";
  const std::string starter = read(first / track);
  ASSERT_GT(starter.size(), 44u);
  datagen::Pcm tone;
  tone.rate = 44100;
  tone.bits = 16;
  tone.channels = 2;
  tone.values.assign(8, 1234);
  ASSERT_TRUE(datagen::write_wav((first / track).string(), tone));
  EXPECT_EQ(read(first / track).size(), 44u + 16u);
  EXPECT_EQ(read(second / track), starter);
  const fs::path third = dir / "third";
  ASSERT_TRUE(vd_test::install_starter_data(third));
  EXPECT_EQ(read(third / track), starter);
}

// The intelligence screen wraps only at its clip edge, 30 pixels past the black text pane
// (640x480 x 300..570), so every report line must end inside the pane by itself.
TEST_F(Writers, IntelReportLinesFitTheTextPane) {
  fs::path start = fs::temp_directory_path() / ("vdi" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  load_font_hi((start / "GAMEDATA" / "graphics" / "svgafont.pcx").c_str());
  for (const datagen::IntelReport& r : datagen::starter_intel_reports()) {
    size_t from = 0;
    while (from < r.text.size()) {
      size_t end = r.text.find("\r\n", from);
      if (end == std::string::npos) end = r.text.size();
      const std::string line = r.text.substr(from, end - from);
      int width = 0;
      for (char c : line) width += font_widths_hi[uint8_t(c)];
      EXPECT_LE(line.size(), 30u) << r.type << ": " << line;
      EXPECT_LE(300 + width, 571) << r.type << ": " << line;
      from = end + 2;
    }
  }
  fs::remove_all(start);
}

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A report in capitals, "" when the type has none.
std::string intel_report_upper(int type) {
  for (const datagen::IntelReport& r : datagen::starter_intel_reports())
    if (r.type == type) return upper(r.text);
  return "";
}

}  // namespace

// A report tells the player what the unit is: the units that never attack carry no weapon in
// their report, and each tank is named as the briefings name it and runs on its own gear.
TEST(IntelReports, EachSaysWhatItsUnitIs) {
  // The worker walker, the signal beacon, the cargo aircraft, the small and the large supply
  // vehicle, and both segmented transports (five- and eight-segment): none has a weapon.
  for (int type : {9, 32, 112, 115, 116, 121, 122}) {
    const std::string report = intel_report_upper(type);
    ASSERT_FALSE(report.empty()) << type;
    for (const char* word : {"GUN", "CANNON", "LASER", "MISSILE", "ROCKET", "WEAPON", "LAUNCHER", "PLASMA",
                             "MORTAR", "ARTILLERY", "TURRET", "FIRES", "SHOOTS"})
      EXPECT_EQ(report.find(word), std::string::npos) << type << " says " << word << ": " << report;
  }
  // Both segmented transports go by the briefings' name, each kind after it.
  for (int type : {121, 122}) EXPECT_EQ(intel_report_upper(type).rfind("SEGMENTED TRANSPORT", 0), 0u) << type;
  struct Tank {
    int type;
    const char* name;  // the report's first line, as the briefings call it
    const char* has;  // "" when no word is asked for
    std::vector<const char*> lacks;
  };
  const Tank tanks[] = {
      {139, "BIKE TANK", "WHEEL", {"HOVER", "TRACK"}},  // two wheels on its centre line
      {140, "HOVER TANK", "", {"TRACK", "WHEEL"}},      // neither wheels nor tracks
  };
  for (const Tank& t : tanks) {
    const std::string report = intel_report_upper(t.type);
    EXPECT_EQ(report.substr(0, report.find('\r')), t.name) << t.type;
    EXPECT_EQ(upper(datagen::unit_noun(t.type, 1)), t.name) << "the briefings' name of " << t.type;
    const std::string body = report.substr(report.find('\n'));
    if (*t.has) {
      EXPECT_NE(body.find(t.has), std::string::npos) << t.type << ": " << report;
    }
    for (const char* word : t.lacks) EXPECT_EQ(body.find(word), std::string::npos) << t.type << " says " << word;
  }
}

namespace {

// A report in capitals on one line, each line break one space.
std::string intel_report_flat(int type) {
  std::string text;
  for (char c : intel_report_upper(type)) {
    if (c == '\r') continue;
    text += c == '\n' ? ' ' : c;
  }
  return text;
}

// Every occurrence of `phrase` in `text` blanked out; false when there was none.
bool blank_out(std::string& text, const std::string& phrase) {
  bool found = false;
  for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at)) {
    text.replace(at, phrase.size(), std::string(phrase.size(), ' '));
    found = true;
  }
  return found;
}

}  // namespace

// Every unit type a mission places has its report name the weapons the unit mounts and no
// other, call it what the briefings call it, and read as the enemy's or as ours, as it is. The
// weapons are those the units' classes fit by type (the squad mates fly a light laser on every
// gun mount and an 18-pack on every launcher).
TEST(IntelReports, WeaponsAndRolesAreTheUnitsOwn) {
  struct Unit {
    int type;
    std::vector<const char*> weapons;  // phrases of the report, one for each kind mounted
    const char* role;                  // a phrase the briefings' account of it asks for, or ""
  };
  const std::vector<const char*> SQUAD_MATE = {"LIGHT LASER", "ROCKET PACK"};
  const Unit units[] = {
      {0, {"LIGHT LASER"}, ""},    // two light lasers
      {1, {"COMBAT LASER"}, ""},   // two combat lasers
      {2, {"PSYCHO GUN"}, ""},     // one "psycho", its left mount empty
      {3, {"LIGHT LASER"}, ""},    // two light lasers
      {4, {"FLAMETHROWER"}, ""},   // one flamethrower
      {5, {"PSYCHO GUN"}, ""},     // two "psycho"
      {9, {}, "HAULS ORE"},        // the mining camp's workers haul ore
      {12, {"LIGHT LASER"}, ""},
      {13, {"COMBAT LASER"}, ""},
      {15, {"LIGHT LASER"}, ""},
      {18, {"LIGHTNING GUN"}, ""},  // "bzzap", a bolt of lightning
      {19, {"PSYCHO GUN"}, ""},
      {20, {"PLASMA GUN", "ALIEN GUN", "PSYCHO GUN", "TORPEDO", "INFRARED MISSILE", "NOVA CANNON"}, ""},
      {23, {"FLAMETHROWER"}, ""},
      {24, {"LIGHTNING GUN"}, ""},
      {28, {"PSYCHO GUN"}, ""},
      {29, {"MORTAR"}, ""},
      {32, {}, "CALLS"},  // it calls walkers to it, wave after wave
      {103, {"30MM CANNON"}, ""},
      {106, {"30MM CANNON"}, ""},
      {112, {}, "SUPPLIES"},
      {115, {}, "SUPPLIES"},
      {116, {}, "SUPPLIES"},
      {118, {"COMBAT LASER"}, ""},                // no pods in its lightest fit
      {119, {"ROCKET POD", "30MM CANNON"}, ""},  // 64-packs on both pods
      {121, {}, "DEPOTS"},                        // they drive the loop between the depots
      {122, {}, "DEPOTS"},
      {131, SQUAD_MATE, ""},
      {132, SQUAD_MATE, ""},
      {133, SQUAD_MATE, ""},
      {134, SQUAD_MATE, ""},
      {135, SQUAD_MATE, ""},
      {136, SQUAD_MATE, ""},
      {137, SQUAD_MATE, ""},
      {139, {"30MM CANNON"}, ""},
      {140, {"PLASMA GUN"}, ""},
      {141, {"30MM CANNON"}, ""},
  };
  // Words that name a weapon; once the unit's own phrases are taken out, none is left.
  const std::set<std::string> weapon_words = {
      "LASER", "LASERS", "CANNON", "CANNONS", "GUN", "GUNS", "ROCKET", "ROCKETS", "MISSILE", "MISSILES",
      "LAUNCHER", "LAUNCHERS", "PLASMA", "MORTAR", "MORTARS", "ARTILLERY", "FLAMETHROWER", "PSYCHO",
      "LIGHTNING", "TORPEDO", "TORPEDOES", "NOVA", "POD", "PODS", "CHAIN"};

  // The types the missions place, with the types of the rows that spawn units.
  std::set<int> placed;
  for (int world : {1, 2, 4, 5, 6})
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) {
      const datagen::MissionFolder m = datagen::starter_mission(world, mission);
      for (const datagen::LayoutBot& b : m.layout.bots) placed.insert(b.type);
      for (const datagen::EventLine& e : m.events)
        if (e.word == "spawn_bot") placed.insert(e.a);
    }
  std::set<int> tabled;
  for (const Unit& u : units) tabled.insert(u.type);
  for (int type : placed)
    if (!intel_report_upper(type).empty()) {
      EXPECT_TRUE(tabled.count(type)) << "the report of " << type << " is not checked";
    }

  for (const Unit& u : units) {
    EXPECT_TRUE(placed.count(u.type)) << u.type << " is placed by no mission";
    std::string text = intel_report_flat(u.type);
    ASSERT_FALSE(text.empty()) << u.type;
    const std::string report = text;
    // Called as the briefings call it.
    const std::string noun = upper(datagen::unit_noun(u.type, 1));
    EXPECT_TRUE(blank_out(text, noun)) << u.type << " is not called " << noun << ": " << report;
    if (*u.role) {
      EXPECT_NE(report.find(u.role), std::string::npos) << u.type << ": " << report;
    }
    for (const char* weapon : u.weapons) EXPECT_TRUE(blank_out(text, weapon)) << u.type << " lacks " << weapon << ": " << report;
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
    for (const std::string& w : words) EXPECT_FALSE(weapon_words.count(w)) << u.type << " says " << w << ": " << report;
    // The side's own units read as ours; the enemy's never do.
    const bool ours = words.count("OUR") || words.count("OURS");
    EXPECT_EQ(ours, u.type >= 100) << u.type << ": " << report;
  }
  // The worker hauls ore, as its briefing says; it builds nothing.
  EXPECT_EQ(intel_report_flat(9).find("BUILDS"), std::string::npos);
}
