// The graphics and realism screen and "graphix.cfg": whole-file reads, the live variables it
// sets, the shadows setting kept through the fog tables, the presets with and without
// 640x480, the sliders, the display device and the realism voices.
#include <cstring>
#include <filesystem>

#include "frontend/graphics.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "objects/factory.h"
#include "objects/weapons.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tests/frontend/settings_fixture.h"
#include "units/unit.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the graphics screen; TearDown clears the 640x480 lock-out and the lights so later
// tests do not inherit them.
class GraphicsTest : public SettingsScreensTest {
 protected:
  void TearDown() override {
    hi_res_locked = 0;
    lights_reset();
    SettingsScreensTest::TearDown();
  }
  // The previous screen is set to the station before each visit.
  void visit(int x, int y) {
    previous_screen = SCREEN_STATION;
    current_screen = SCREEN_GRAPHICS;
    cursor_x = x;
    cursor_y = y;
    graphics_screen.Enter();
    graphics_screen.Run();
    graphics_screen.Leave();
  }
  // Returns an empty string when no voice is set, so tests can compare with "" when nothing spoke.
  static std::string voice() { return sound_names[VOICE_SOUND] ? sound_names[VOICE_SOUND] : ""; }
};

// The 19 words as they are before any file is read.
constexpr int32_t START[GRAPHICS_WORDS] = {65536, 1, 1, 63, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 0, 368, 368};

TEST_F(GraphicsTest, BeforeAnyFileTheWordsAreTheLiveStartValues) {
  for (int i = 0; i < GRAPHICS_WORDS; ++i) EXPECT_EQ(graphics_words[i], START[i]) << i;
  // With no "graphix.cfg", every word keeps its start value.
  Read_Graphix_Cfg();  // no file
  for (int i = 0; i < GRAPHICS_WORDS; ++i) EXPECT_EQ(graphics_words[i], START[i]) << i;
}

TEST_F(GraphicsTest, ReadsOnlyAWholeFileAndOnlyWordsInRange) {
  // 19 words make a 76-byte file. Only a file of exactly 76 bytes is read: 75 or 77 bytes leave
  // every word at its start value.
  const std::string good = words({0x8000, 0, 0, 40, 0, 0, 0, 1, 1, 4, 1, 1, 0, 0, 0, 1, 3, 300, 280});
  struct Case {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {{"empty", "", false},
               {"75 bytes", good.substr(0, 75), false},
               {"77 bytes", good + "x", false},
               {"76 bytes", good, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend_reset();
    write_file(dir_ / "graphix.cfg", c.bytes);
    Read_Graphix_Cfg();
    EXPECT_EQ(graphics_words[GFX_TEXTURE_DISTANCE], c.taken ? 0x8000 : 65536);
    EXPECT_EQ(graphics_words[GFX_VIEW_DISTANCE], c.taken ? 40 : 63);
    EXPECT_EQ(graphics_words[GFX_HIRES_MISSIONS], c.taken ? 1 : 0);
    EXPECT_EQ(graphics_words[GFX_DIFFICULTY], c.taken ? 3 : 0);
    EXPECT_EQ(graphics_words[GFX_VIEW_SLIDER], c.taken ? 280 : 368);
  }
  // Out of range: each keeps its value; the rest are taken.
  frontend_reset();
  // Each word outside its range keeps its start value. For example, view distance 64 stays 63 and
  // slider 247 stays 368, while words 4 to 6 set to 0 are taken.
  write_file(dir_ / "graphix.cfg",
             words({0x10000, 2, 0, 64, 0, 0, 0, 0, 4, 3, 0, 0, 0, 0, 0, 5, 4, 247, 370}));
  Read_Graphix_Cfg();
  const int32_t expected[GRAPHICS_WORDS] = {65536, 1, 0, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 368, 368};
  for (int i = 0; i < GRAPHICS_WORDS; ++i) EXPECT_EQ(graphics_words[i], expected[i]) << i;

  // Under the 640x480 lock-out the file's word 7 is cleared.
  frontend_reset();
  // Under the lock-out, word 7 reads as 0 even though the file holds 1; the other words are still
  // taken.
  hi_res_locked = 1;
  write_file(dir_ / "graphix.cfg", good);
  Read_Graphix_Cfg();
  EXPECT_EQ(graphics_words[GFX_HIRES_MISSIONS], 0);
  EXPECT_EQ(graphics_words[GFX_VIEW_DISTANCE], 40);
}

TEST_F(GraphicsTest, ApplyPutsTheWordsIntoTheLiveVariables) {
  // Each word goes to its own variable. Word 3 becomes the rear clipping plane (40), word 8 the
  // display device (2), word 9 the brightness (-2), words 10 and 11 invulnerability and unlimited
  // ammunition, and word 16 the difficulty (3).
  const int32_t set[GRAPHICS_WORDS] = {0x6000, 0, 1, 40, 0, 0, 0, 1, 2, -2, 1, 1, 0, 0, 0, 0, 3, 260, 280};
  std::copy(std::begin(set), std::end(set), graphics_words);
  Apply_Graphics_Settings();
  EXPECT_EQ(texture_distance, 0x6000);
  EXPECT_EQ(detail_enabled, 0);
  EXPECT_EQ(REAR_CLIPPING_PLANE, 40);
  EXPECT_EQ(terrain_detail, 0);
  EXPECT_EQ(sky_enabled, 0);
  EXPECT_EQ(shield_flash_3d, 0);
  EXPECT_EQ(hires_mission, 1);
  EXPECT_EQ(display_device, 2);
  EXPECT_EQ(brightness, -2);
  EXPECT_EQ(invulnerable, 1);
  EXPECT_EQ(unlimited_ammo, 1);
  EXPECT_EQ(auto_aim_allowed, 0);
  EXPECT_EQ(auto_aim_default, 0);
  EXPECT_EQ(death_blasts_enabled, 0);
  EXPECT_EQ(torso_twist_enabled, 0);
  EXPECT_EQ(difficulty, 3);
  // Resets the live globals that other tests read.
  brightness = 0;
  unlimited_ammo = 0;
  difficulty = 0;
}

// Apply copies the shadows word straight through. A later dark fog table keeps it, but a light fog
// table always clears it.
TEST_F(GraphicsTest, TheShadowsWordSurvivesTheFogTables) {
  struct Case {
    int32_t word, mode, expected;
  } cases[] = {{1, FOG_LINEAR_DARK, 1}, {0, FOG_LINEAR_DARK, 0}, {1, FOG_LINEAR_LIGHT, 0}, {0, FOG_LINEAR_LIGHT, 0}};
  for (const Case& c : cases) {
    graphics_words[GFX_SHADOWS] = c.word;
    Apply_Graphics_Settings();
    EXPECT_EQ(shadows_and_lights, c.word);  // right after Apply (a dark fog of the view distance)
    Set_Fog_Tables(63, c.mode);              // a mission's load
    EXPECT_EQ(shadows_and_lights, c.expected) << c.word << " " << c.mode;
  }
}

TEST_F(GraphicsTest, PresetsAsTabledAndUnder640Lockout) {
  const int32_t table[5][10] = {{0x6000, 0, 0, 32, 0, 0, 0, 0, 260, 260},
                                {0x8000, 1, 0, 48, 1, 1, 0, 0, 312, 312},
                                {0xFC00, 1, 1, 63, 1, 1, 1, 0, 368, 368},
                                {0xC000, 1, 1, 48, 1, 1, 0, 1, 344, 312},
                                {0xFC00, 1, 1, 63, 1, 1, 1, 1, 368, 368}};
  // Maps the ten table columns to the words they set: 0 to 7, then the sliders 17 and 18.
  const int words_of[10] = {0, 1, 2, 3, 4, 5, 6, 7, 17, 18};
  // The preset buttons' middles: 0 (343..378), 1 (389..408), 2 (415..438), 3 (445..468), 4 (475..514).
  const int xs[5] = {360, 398, 426, 456, 494};
  // Each of the 5 presets is run with the lock-out off and then on. With the lock-out on, word 7
  // is expected to be 0 even where the table says 1. Presets 2 and 4 differ only in that word.
  for (int locked = 0; locked <= 1; ++locked)
    for (int p = 0; p < 5; ++p) {
      SCOPED_TRACE(std::to_string(p) + (locked ? " locked" : ""));
      start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
      frontend_reset();
      hi_res_locked = locked;
      visit(xs[p], 155);
      for (int k = 0; k < 10; ++k) {
        const int32_t want = words_of[k] == 7 && locked ? 0 : table[p][k];
        EXPECT_EQ(graphics_words[words_of[k]], want) << "word " << words_of[k];
      }
      EXPECT_EQ(graphics_words[GFX_DETAIL_PRESET], p);
      // Every preset click writes all 19 words to "graphix.cfg".
      EXPECT_EQ(read_words("graphix.cfg").size(), 19u);
    }
}

TEST_F(GraphicsTest, SlidersStopInsideTheBarAndArrowsMoveOnlyTheBar) {
  struct Case {
    int x, y;
    int word, value, slider_word, slider;
  } cases[] = {
      {369, 108, GFX_TEXTURE_DISTANCE, 60 * 1024, GFX_TEXTURE_SLIDER, 369},
      {249, 108, GFX_TEXTURE_DISTANCE, 0, GFX_TEXTURE_SLIDER, 249},
      {369, 122, GFX_VIEW_DISTANCE, 62, GFX_VIEW_SLIDER, 369},
      {300, 122, GFX_VIEW_DISTANCE, 45, GFX_VIEW_SLIDER, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
    frontend_reset();
    visit(c.x, c.y);
    EXPECT_EQ(graphics_words[c.word], c.value);
    EXPECT_EQ(graphics_words[c.slider_word], c.slider);
  }
  // The left arrow held: the bar runs down to 248 and stops; the distance stays.
  start("0.2 mouse left down\n3 mouse left up\n", 3.3);
  frontend_reset();
  visit(236, 108);
  EXPECT_EQ(graphics_words[GFX_TEXTURE_SLIDER], 248);
  EXPECT_EQ(graphics_words[GFX_TEXTURE_DISTANCE], 65536);
}

TEST_F(GraphicsTest, LcdGlassesWithoutTheirBiosKeepTheDevice) {
  start("0.3 mouse left down\n0.4 mouse left up\n", 3);
  graphics_words[GFX_DISPLAY_DEVICE] = 1;
  // Selecting the LCD glasses at (400, 230) without their BIOS keeps device 1 and shows the
  // message at (200, 250).
  visit(400, 230);
  EXPECT_EQ(graphics_words[GFX_DISPLAY_DEVICE], 1);
  EXPECT_TRUE(logged(200, 250, 255, "LCDBios is not installed")) << text_log();
}

TEST_F(GraphicsTest, RealismSwitchesSpeakOnlyWhenTurnedOn) {
  // A voice plays only when a switch is turned on. "coward.wav" plays when the other switch is
  // already on, and nothing plays when a switch turns off or is clicked while already on.
  struct Case {
    const char* name;
    int32_t invulnerable, unlimited;
    int x, y;
    const char* voice;
  } cases[] = {
      {"invulnerable on, ammunition off", 0, 0, 212, 279, "bproof.wav"},
      {"invulnerable on, ammunition on", 0, 1, 212, 279, "coward.wav"},
      {"invulnerable again", 1, 1, 212, 279, ""},
      {"ammunition on, invulnerable off", 0, 0, 212, 298, "bigguns.wav"},
      {"ammunition on, invulnerable on", 1, 0, 212, 298, "coward.wav"},
      {"ammunition again", 0, 1, 212, 298, ""},
      {"invulnerable off", 1, 0, 236, 278, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
    frontend_reset();
    // Clears the voice first, so a case where nothing plays reads as "".
    Set_Sound_File(VOICE_SOUND, nullptr);
    graphics_words[GFX_INVULNERABLE] = c.invulnerable;
    graphics_words[GFX_UNLIMITED_AMMO] = c.unlimited;
    visit(c.x, c.y);
    EXPECT_EQ(voice(), c.voice);
  }
  // Resets the voice and the live realism flags that the visits set.
  Set_Sound_File(VOICE_SOUND, nullptr);
  unlimited_ammo = 0;
  invulnerable = 0;
}

TEST_F(GraphicsTest, LeavingAppliesAndWrites76Bytes) {
  start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
  // Leaving the screen applies the difficulty to the live variable and writes the 76-byte file
  // with word 16 set to 3.
  visit(470, 296);  // difficulty 3 (467..502)
  EXPECT_EQ(difficulty, 3);
  EXPECT_EQ(fs::file_size(dir_ / "graphix.cfg"), 76u);
  EXPECT_EQ(read_words("graphix.cfg")[GFX_DIFFICULTY], 3);
  difficulty = 0;
}

}  // namespace
