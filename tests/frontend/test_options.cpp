// The options screen and "options.cfg": whole-file reads, replacing writes, the volume bars
// and buttons, the toggles, the presets with and without calibration, and the files it leaves.
#include <filesystem>

#include "frontend/options.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "platform/joystick.h"
#include "tests/frontend/settings_fixture.h"

namespace {

namespace fs = std::filesystem;

class OptionsTest : public SettingsScreensTest {
 protected:
  // One visit of the options screen from the station, the cursor at (x, y).
  void visit(int x, int y) {
    previous_screen = SCREEN_STATION;
    current_screen = SCREEN_OPTIONS;
    cursor_x = x;
    cursor_y = y;
    options_screen.Enter();
    options_screen.Run();
    options_screen.Leave();
  }
};

TEST_F(OptionsTest, ReadsOnlyAWholeFileAndOnlyWordsInRange) {
  const std::string good = words({1, 4, 30, 40, 0, 8, 0, 0, 16});
  struct Case {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"empty", "", false},
      {"35 bytes", good.substr(0, 35), false},
      {"37 bytes", good + "x", false},
      {"36 bytes", good, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_reset();
    sound_sample_bits = 16;
    write_file(dir_ / "options.cfg", c.bytes);
    Read_Options_Cfg();
    EXPECT_EQ(control_preset, c.taken ? 4 : 2);
    // A file of another length is ignored, and the sound starts as installed: full.
    EXPECT_EQ(effects_volume_setting, c.taken ? 30 : 100);
    EXPECT_EQ(music_volume_setting, c.taken ? 40 : 100);
    EXPECT_EQ(sound_sample_bits, c.taken ? 8 : 16);
    EXPECT_EQ(voice_option, c.taken ? 0 : 1);  // the mission's own voice switch
    EXPECT_EQ(joy_dead_zone, c.taken ? 16 : 0);
    sound_sample_bits = 16;
    joy_dead_zone = 0;
    pitch_shift_on = 1;
    reverse_stereo = 0;
  }
  // Words out of their ranges keep their values; the others are taken.
  options_reset();
  sound_sample_bits = 16;
  write_file(dir_ / "options.cfg", words({2, 11, 101, -1, 1, 12, 5, 0, 5}));
  Read_Options_Cfg();
  EXPECT_EQ(reverse_stereo, 0);
  EXPECT_EQ(control_preset, 2);
  EXPECT_EQ(effects_volume_setting, 0);
  EXPECT_EQ(music_volume_setting, 0);
  EXPECT_EQ(sound_sample_bits, 16);
  EXPECT_EQ(voice_cues_on, 1);
  EXPECT_EQ(briefing_voices_on, 0);
  EXPECT_EQ(joy_dead_zone, 0);

  // A deleted file leaves the running values.
  fs::remove(dir_ / "options.cfg");
  effects_volume_setting = 37;
  voice_option = 0;
  Read_Options_Cfg();
  EXPECT_EQ(effects_volume_setting, 37);
  EXPECT_EQ(voice_option, 0);
  voice_option = 1;
}

TEST_F(OptionsTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  write_file(dir_ / "options.cfg", words({0, 1, 100, 100, 1, 16, 1, 1, 0}));
  fs::create_directories(dir_ / "options.$$$");  // the temporary file cannot be made
  effects_volume_setting = 7;
  EXPECT_FALSE(Write_Options_Cfg());
  EXPECT_EQ(read_words("options.cfg")[2], 100);
  EXPECT_TRUE(logged(200, 250, 255, "Settings not saved")) << text_log();
  fs::remove(dir_ / "options.$$$");
  EXPECT_TRUE(Write_Options_Cfg());
  EXPECT_EQ(read_words("options.cfg")[2], 7);
  EXPECT_EQ(fs::file_size(dir_ / "options.cfg"), 36u);
}

TEST_F(OptionsTest, ClickingTheBarSetsTheVolumeAndLeavingWritesTheFile) {
  start("0.3 mouse left down\n0.4 mouse left up\n", 1);
  visit(342, 188);
  EXPECT_EQ(effects_volume_setting, 50);
  EXPECT_GT(count_at(429, 184, 252, "50"), 0) << text_log();
  EXPECT_EQ(fs::file_size(dir_ / "options.cfg"), 36u);
  EXPECT_EQ(read_words("options.cfg")[2], 50);
  EXPECT_EQ(fs::file_size(dir_ / "player.cfg"), PLAYER_CONFIG_BYTES);
}

TEST_F(OptionsTest, HoldingPlusRaisesByOneAFrameUpTo100) {
  // Held for two seconds: far more frames than the 50 steps.
  start("0.2 mouse left down\n2.2 mouse left up\n", 2.5);
  effects_volume_setting = 50;
  visit(409, 188);
  EXPECT_EQ(effects_volume_setting, 100);
  for (int v = 51; v <= 100; ++v) EXPECT_GT(count_at(429, 184, 252, std::to_string(v)), 0) << v;
  EXPECT_EQ(count_at(429, 184, 252, "101"), 0);
}

TEST_F(OptionsTest, TogglesShowTheirValues) {
  struct Case {
    int x, y;
    int vx, vy;
    const char* before;
    const char* after;
  } cases[] = {
      {303, 74, 300, 69, "N", "Y"},   // reverse stereo
      {298, 93, 292, 88, "On", "Off"},  // pitch shift
      {457, 74, 451, 69, "On", "Off"},  // voice cues
      {457, 93, 451, 88, "On", "Off"},  // briefing voices
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
    options_reset();
    reverse_stereo = 0;
    pitch_shift_on = 1;
    visit(c.x, c.y);
    EXPECT_GT(count_at(c.vx, c.vy, 252, c.before), 0) << text_log();
    const int off_x = std::string(c.after) == "Off" ? c.vx - 4 : c.vx;
    EXPECT_GT(count_at(off_x, c.vy, 252, c.after), 0) << text_log();
  }
  EXPECT_EQ(voice_option, 1);
  reverse_stereo = 0;
  pitch_shift_on = 1;
}

TEST_F(OptionsTest, PresetsLoadTheirFileAndJoystickPresetsCalibrate) {
  // "mouse.cfg": no calibration, left button fires.
  start("0.3 mouse left down\n0.4 mouse left up\n", 1);
  visit(200, 310);
  EXPECT_EQ(control_preset, 1);
  EXPECT_EQ(controls.bindings[BIND_PRIMARY_FIRE].source, SOURCE_MOUSE);
  EXPECT_EQ(frame_of("MOVE JOYSTICK TO UPPER LEFT AND PRESS BUTTON 1"), 0);

  // "joykey.cfg": its bindings (the calibration prompts need a game port; see the program's
  // own run).
  start("0.3 mouse left down\n0.4 mouse left up\n", 1.5);
  visit(200, 328);
  EXPECT_EQ(control_preset, 2);
  EXPECT_EQ(controls.bindings[BIND_PRIMARY_FIRE].source, SOURCE_JOYSTICK);
}

// The preset is the one the controls hold, whatever "options.cfg" says; bindings of no preset
// keep the file's word, or without one the preset chosen last.
TEST_F(OptionsTest, ThePresetIsTheOneTheControlsHold) {
  const std::string other_length(20, '\x07');
  const std::string names_4 = words({0, 4, 30, 40, 1, 16, 1, 1, 0});
  struct Case {
    const char* what;
    const std::string* file;  // null: no file
    bool mouse_held;          // else the mouse preset with its right button moved
    int32_t preset;
  } cases[] = {
      {"another length, the mouse held", &other_length, true, 1},
      {"preset 4 named, the mouse held", &names_4, true, 1},
      {"no file, the mouse held", nullptr, true, 1},
      {"preset 4 named, no preset held", &names_4, false, 4},
      {"another length, no preset held", &other_length, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options_reset();
    ASSERT_EQ(load_player_config(&controls, "mouse.cfg"), 0);
    if (!c.mouse_held) set_binding(&controls.bindings[BIND_SECONDARY_FIRE], SOURCE_KEY, 30);
    if (c.file)
      write_file(dir_ / "options.cfg", *c.file);
    else
      fs::remove(dir_ / "options.cfg");
    Read_Options_Cfg();
    EXPECT_EQ(control_preset, c.preset);
  }
  sound_sample_bits = 16;
  pitch_shift_on = 1;
}

// With a file of another length and the mouse held, a change of another setting writes the
// mouse preset; bindings changed to the keyboard preset's since are shown as that one.
TEST_F(OptionsTest, AChangeWritesThePresetInUse) {
  start("0.3 mouse left down\n0.4 mouse left up\n", 0.8);
  ASSERT_EQ(load_player_config(&controls, "mouse.cfg"), 0);
  write_file(dir_ / "options.cfg", std::string(20, '\x07'));
  Read_Options_Cfg();
  visit(298, 93);  // pitch shift
  ASSERT_EQ(fs::file_size(dir_ / "options.cfg"), 36u);
  EXPECT_EQ(read_words("options.cfg")[1], 1);

  start("", 0.5);
  Read_Options_Cfg();
  ASSERT_EQ(load_player_config(&controls, "keyboard.cfg"), 0);
  visit(0, 0);
  EXPECT_EQ(control_preset, 0);
  EXPECT_EQ(read_words("options.cfg")[1], 0);
  pitch_shift_on = 1;
}

TEST_F(OptionsTest, AMissingPresetChangesNothing) {
  fs::remove(dir_ / "keyboard.cfg");
  write_file(dir_ / "flightsk.cfg", words({1234}));  // a version no one wrote
  start("0.3 mouse left down\n0.4 mouse left up\n1.6 mouse left down\n1.7 mouse left up\n", 3);
  control_preset = 1;
  const ControlBinding before = controls.bindings[BIND_PRIMARY_FIRE];
  visit(200, 292);  // keyboard, then flight stick
  EXPECT_EQ(control_preset, 1);
  EXPECT_EQ(controls.bindings[BIND_PRIMARY_FIRE].source, before.source);
  EXPECT_EQ(controls.bindings[BIND_PRIMARY_FIRE].code, before.code);
  EXPECT_GT(count_at(200, 250, 255, "Preset not found"), 0) << text_log();
}

}  // namespace
