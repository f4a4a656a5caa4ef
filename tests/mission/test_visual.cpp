// Display visuals: which visual "Change Visual" goes to next, the device and mode each starts,
// and the pictures and bitmap libraries reloaded on every switch and freed at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/visual.h"
#include "platform/controls.h"
#include "platform/lcd.h"
#include "platform/packed.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/stereo.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "tests/mission/player_fixture.h"
#include "tools/bitmap_writer.h"
#include "tools/cockpit_writer.h"
#include "tools/datagen.h"
#include "tools/sky_writer.h"

namespace fs = std::filesystem;

namespace {

// The sky number every test starts from. The sky test reads sky2.pcx, ssky2.pcx and sky2.pal, so
// those names follow from this value.
constexpr int SKY = 2;

// Fixture for Set_Visual. It writes the screens and bitmaps data once for the whole suite, and it
// resets the display settings before each test.
class Visuals : public playertest::PlayerTest {
 protected:
  // The screens and bitmaps folders a visual loads from, written once.
  static void SetUpTestSuite() {
    PlayerTest::SetUpTestSuite();
    // The process id in the folder name keeps test processes running at the same time apart.
    // remove_all then clears anything left by an earlier run that had the same id.
    data_ = fs::temp_directory_path() / ("vd_visual_data_" + std::to_string(::getpid()));
    fs::remove_all(data_);
    // A failed ASSERT here only returns from this function, so a missing data set shows up as a
    // failure rather than an abort. Skies and cockpit pictures share SCREENS, and the tactical
    // pictures are read from there too.
    ASSERT_TRUE(datagen::write_skies((data_ / "SCREENS").string()));
    ASSERT_TRUE(datagen::write_cockpit_pictures((data_ / "SCREENS").string()));
    ASSERT_TRUE(datagen::write_bitmap_libraries((data_ / "bitmaps").string()));
  }
  static void TearDownTestSuite() { fs::remove_all(data_); }

  void SetUp() override {
    PlayerTest::SetUp();
    graphics_init();  // the shade tables a palette loads into
    // Both entries get the DOS form of the temporary folder, so whatever a visual loads through
    // either one comes from the generated data.
    data_dirs[7] = data_dirs[2] = datagen::dos_name_of_host_path(data_.string());
    // Tests that need a different sky, device or lock set it after this and before calling
    // Set_Visual.
    sky_number = SKY;
    display_device = 0;
    hi_res_locked = 0;
  }
  void TearDown() override {
    // The chassis test points local_player at a fixture player, so it is cleared before the visual
    // and the base fixture are torn down.
    local_player = nullptr;
    // Each test starts with no current visual. The ending test's first step relies on that.
    visual_reset();
    PlayerTest::TearDown();
  }

  // load_pcx takes DOS-style names, so host paths are converted first.
  static std::string dos(const fs::path& p) { return datagen::dos_name_of_host_path(p.string()); }

  // What the visual must have loaded for the resolution of svga_mode.
  static void expect_loaded_for_mode() {
    // Without a sky the helper stops here, and the calling test goes on.
    ASSERT_NE(sky_image, nullptr);
    EXPECT_EQ(cockpit_image.hi_res, svga_mode);
    EXPECT_NE(sprite_bitmaps[COCKPIT_WEAPON_FIRST_SLOT], nullptr);
    EXPECT_NE(sprite_bitmaps[0], nullptr);
    EXPECT_NE(billboard_bitmaps[0], nullptr);
    int32_t w = 0, h = 0;
    uint8_t* tactical = load_pcx(dos(data_ / "SCREENS" / (svga_mode ? "tacSVGA.pcx" : "tacVGA.pcx")).c_str(), &w, &h);
    EXPECT_EQ(w, svga_mode ? 640 : 320);
    EXPECT_EQ(std::memcmp(tactical, tactical_picture, size_t(w) * size_t(h)), 0);
    std::free(tactical);
  }

  static fs::path data_;
};
fs::path Visuals::data_;

}  // namespace

// Each case is read as a cycle. Visual 4 is the only 640x480 one, hi_res_locked removes it, and
// device 0 offers only 0 and 4.
TEST_F(Visuals, ChangeVisualCyclesThroughTheAvailableOnes) {
  struct Case {
    int32_t device, locked;
    std::vector<int32_t> cycle;  // from 0, each step a "Change Visual"
  } cases[] = {
      {0, 0, {0, 4, 0}},
      {2, 0, {0, 2, 3, 4, 0}},
      {2, 1, {0, 2, 3, 0}},
      {1, 0, {0, 1, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " locked " << c.locked);
    // Without the reset, Set_Visual(0) on a current visual 0 would change nothing, and the case
    // would start from the previous case's state.
    visual_reset();
    display_device = c.device;
    hi_res_locked = c.locked;
    Set_Visual(0);
    ASSERT_EQ(current_visual, 0);
    for (size_t k = 1; k < c.cycle.size(); ++k) {
      Set_Visual(NEXT_VISUAL);
      const int32_t v = c.cycle[k];
      ASSERT_EQ(current_visual, v);
      // Visual 4 alone turns svga_mode on. Visuals 0 and 4 show one view, and every other visual
      // shows two.
      EXPECT_EQ(svga_mode, v == 4 ? 1 : 0);
      EXPECT_EQ(view_mode, v == 0 || v == 4 ? 0 : 1);
      if (v != 0 && v != 4) {
        // The two-view visuals put the second eye's frame 65536 bytes into frame_memory.
        EXPECT_EQ(second_eye_buffer, frame_memory + 65536);
      }
      expect_loaded_for_mode();
    }
  }
}

TEST_F(Visuals, TheSameVisualReloadsNothingAndTheOnlyOneIsEnteredAnew) {
  // With device 0 and 640x480 locked out, visual 0 is the only one left in the cycle.
  hi_res_locked = 1;
  Set_Visual(0);
  ASSERT_NE(sky_image, nullptr);
  const uint8_t original = sky_image[0];
  // Flipping the first sky byte makes a reload visible, because a reload brings the file's byte
  // back.
  sky_image[0] = uint8_t(original ^ 0xFF);
  Set_Visual(0);
  EXPECT_EQ(sky_image[0], uint8_t(original ^ 0xFF)) << "the current visual again changes nothing";
  Set_Visual(NEXT_VISUAL);
  EXPECT_EQ(current_visual, 0);
  EXPECT_EQ(sky_image[0], original) << "with 640x480 locked out, visual 0 is reloaded";
}

TEST_F(Visuals, TheSkyPaletteCockpitOfTheChassisAndTacticalPictureAreLoaded) {
  Player* p = add(new Player(105));  // a bot of chassis 5
  ASSERT_EQ(p->chassis, 5);
  local_player = p;
  for (const int32_t v : {0, 4}) {
    SCOPED_TRACE(v);
    Set_Visual(v);
    const bool hi = v == 4;
    expect_loaded_for_mode();
    // The cockpit name carries the resolution and the chassis. Chassis 5 gives cock3205 at 320x200
    // and cock6405 at 640x480.
    const char* cockpit = hi ? "cock6405.pcx" : "cock3205.pcx";
    uint8_t* expected = load_pcx(dos(data_ / "SCREENS" / cockpit).c_str());
    // cockpit_image holds the packed form, so the file's picture is packed the same way before the
    // two are compared over a full screen.
    const PackedImage packed = pack_cockpit(expected);
    EXPECT_EQ(std::memcmp(packed.data, cockpit_image.data, hi ? 640 * 480 : 320 * 200), 0);
    std::free(expected);
    int32_t w = 0;
    uint8_t* sky = load_pcx(dos(data_ / "SCREENS" / (hi ? "ssky2.pcx" : "sky2.pcx")).c_str(), &w);
    EXPECT_EQ(std::memcmp(sky, sky_image, hi ? 640 * 480 : 320 * 200), 0);
    std::free(sky);
    // The sky's palette is the mission's.
    const std::vector<uint8_t> file = [] {
      const std::string bytes = read_file(data_ / "SCREENS" / "sky2.pal");
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    // The same sky2.pal is expected in both modes. Each of its 768 bytes (256 colours times 3) is
    // stored shifted right by two, so a file byte of 252 becomes 63.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], file[size_t(i)] >> 2) << i;
  }
}

TEST_F(Visuals, ASkyWhoseFilesAreMissingFallsBackToSkyZero) {
  // No files exist for sky 77. Set_Visual reports this, sets sky_number to 0, and loads sky0.pcx.
  sky_number = 77;
  testing::internal::CaptureStdout();
  Set_Visual(0);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("No sky 77, sky 0 instead"), std::string::npos) << said;
  EXPECT_EQ(sky_number, 0);
  int32_t w = 0;
  uint8_t* sky = load_pcx(dos(data_ / "SCREENS" / "sky0.pcx").c_str(), &w);
  ASSERT_NE(sky_image, nullptr);
  EXPECT_EQ(std::memcmp(sky, sky_image, 320 * 200), 0);
  std::free(sky);
}

TEST_F(Visuals, EndingTheVisualFreesEverythingAndGoesBackToTheMenusMode) {
  // With no current visual, NEXT_VISUAL has nothing to step on from and leaves NO_VISUAL.
  Set_Visual(NEXT_VISUAL);
  EXPECT_EQ(current_visual, NO_VISUAL) << "no visual to step on from";
  Set_Visual(0);
  ASSERT_NE(sky_image, nullptr);
  Set_Visual(NO_VISUAL);
  EXPECT_EQ(current_visual, NO_VISUAL);
  EXPECT_EQ(sky_image, nullptr);
  EXPECT_EQ(cockpit_image.data, nullptr);
  for (uint8_t* s : sprite_bitmaps) EXPECT_EQ(s, nullptr);
  for (uint8_t* b : billboard_bitmaps) EXPECT_EQ(b, nullptr);
  // Ending the visual leaves svga_mode at 1.
  EXPECT_EQ(svga_mode, 1);
}

TEST_F(Visuals, TheStereoDriverIsSetUpForStereoOrMonoAndStoppedOnLeaving) {
  // On device 2, visual 2 runs the stereo driver with the fast clock and page flipping. Visual 3
  // stays two-view VGA without the fast clock. Visual 4 stops the driver entirely.
  display_device = 2;
  Set_Visual(2);
  StereoParams params{};
  stereo_get_params(&params);
  EXPECT_EQ(params.fast_clock, 1);
  EXPECT_EQ(stereo_vga.flipping, 1);
  EXPECT_EQ(stereo_vga.black_index, 0);
  EXPECT_EQ(stereo_vga.white_index, 6);
  Set_Visual(3);
  stereo_get_params(&params);
  EXPECT_EQ(params.fast_clock, 0);
  EXPECT_EQ(view_mode, 1);
  EXPECT_EQ(svga_mode, 0);
  Set_Visual(4);
  EXPECT_EQ(stereo_vga.flipping, 0);
  EXPECT_EQ(stereo_vga.initialised, 0);
}

TEST_F(Visuals, LcdGlassesStartOnlyWithTheirBios) {
  display_device = 3;
  // The parallaxes start at 7, so zeroing them on entry to visual 5 can be seen.
  sky_parallax = shift_parallax = 7;
  // Without the BIOS extension: the message, and flat VGA instead of two eyes on no device.
  Set_Visual(5);
  EXPECT_EQ(current_visual, 0);
  EXPECT_EQ(view_mode, 0);
  EXPECT_EQ(lcd_glasses_started, 0);
  EXPECT_EQ(lcd_mode, 0);
  EXPECT_STREQ(message_text, "LCDBios is not installed");
  EXPECT_EQ(message_timer, 40 * 1024);
  expect_loaded_for_mode();

  visual_reset();
  MachineSettings s = headless_machine();
  s.lcd_glasses = true;
  // This time the machine comes up with the glasses present, so visual 5 is entered with lcd_mode
  // 3 and two views.
  machine_init(s);
  Set_Visual(5);
  EXPECT_EQ(current_visual, 5);
  EXPECT_EQ(view_mode, 1);
  EXPECT_EQ(lcd_glasses_started, 1);
  EXPECT_EQ(lcd_mode, 3);
  EXPECT_EQ(sky_parallax, 0);
  EXPECT_EQ(shift_parallax, 0);
  EXPECT_EQ(second_eye_buffer, frame_memory + 65536);
  // Leaving visual 5 for any other visual stops the glasses and sets lcd_mode back to 0.
  Set_Visual(0);
  EXPECT_EQ(lcd_mode, 0) << "the glasses stop when the visual changes";
  EXPECT_EQ(lcd_glasses_started, 0);
}
