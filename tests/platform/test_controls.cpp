// The control bindings: start-up, polling, ramps, capture, and the settings files.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/gameport.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "mission/mission.h"
#include "platform/controls.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/tracker.h"
#include "platform/video.h"
#include "tests/support/default_bindings.h"
#include "tests/support/test_support.h"
#include "tools/controls_writer.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;
using datagen::PlayerConfigFile;

namespace {

// Each test starts a headless machine, works in a fresh directory that both the emulated DOS
// current directory and data_dirs[0] point at, and resets the globals that init_controls,
// poll_controls and the loaders read and write directly. Without that reset, one test's device
// state, key table or console flags would leak into the next, since all tests share one process.
class ControlsTest : public testing::Test {
 protected:
  // The machine is started before the directory change so that dos_chdir and dos_getcwd act on
  // this test's machine. data_dirs[0] then names the same directory the stereo loader reports in
  // its messages.
  void SetUp() override {
    start_headless_machine();
    dir = fresh_test_dir("vd_controls");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    // Value-initialising the record leaves every binding and axis at its zero value. Later checks
    // rely on that, such as bindings[0] still reading SOURCE_NONE after a file that was refused.
    c = Controls{};
    joystick = JoystickState{};
    tracker = TrackerState{};
    mouse = MouseState{};
    std::memset(key_state, 0, sizeof key_state);
    enter_count = line_done = key_typed = 0;
    mission_running = calibrate_allowed = 0;
    screenshot_number = 0;
    svga_mode = 0;
    // Puts the video globals in one known state: mode 0 with the buffer at the start of frame
    // memory, for tests whose bindings capture the screen.
    frame_buffer = frame_memory;
  }
  // Undoes SetUp in reverse: the keyboard handler that init_controls installed comes off first,
  // the DOS file layer is reset and the machine is shut down, and only then is the host directory
  // removed.
  void TearDown() override {
    key_close();
    dosfs_init();
    machine_shutdown();
    fs::remove_all(dir);
  }

  // Paths are joined to dir, the directory the DOS side has as its current one, so a file written
  // here is what load_player_config finds by its bare name.
  void write(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
  }
  std::string read(const std::string& name) {
    return read_file(dir / name);
  }
  void write_config(const std::string& name, const PlayerConfigFile& f) {
    write(name, datagen::encode_player_config(f));
  }

  // A release is sent as the same scancode with bit 7 set, so key(30, false) sends 0x9E.
  static void key(uint8_t code, bool down) { keyboard_send_codes({static_cast<uint8_t>(down ? code : code | 0x80)}); }
  static void move_mouse(int dx, int dy) { host_mouse_move(dx, dy); }
  static void mouse_button(int b, bool down) { host_mouse_button(b, down); }

  // A file whose every field differs from its neighbours, to catch misplaced fields.
  static PlayerConfigFile distinct_config() {
    PlayerConfigFile f = datagen::default_player_config();
    f.joystick_enabled = 1;
    f.joystick_model = 3;
    for (int i = 0; i < 12; ++i) f.calibration[i] = 100.5f + float(i);
    for (int i = 0; i < 4; ++i) f.hat_limits[i] = 10 * (i + 1);
    f.mouse_sensitivity = 6;
    for (int a = 0; a < 4; ++a) f.axes[a] = {uint8_t(5 + a), a % 2, (a + 1) % 2};
    for (int i = 0; i < 43; ++i) f.bindings[i] = {3, 60 + i};
    f.tracker_enabled = 1;
    f.tracker_model = 2;
    return f;
  }

  fs::path dir;
  Controls c;
};

}  // namespace

TEST_F(ControlsTest, StartWithoutAFileTakesTheDefaults) {
  mouse.sensitivity = 9;
  // mouse.sensitivity is set to 9 first, so the expected 4 proves init_controls sets it rather
  // than leaving it alone.
  init_controls(&c);
  for (int i = 0; i < NUM_BINDINGS; ++i) {
    EXPECT_STREQ(binding_names[i], DEFAULT_BINDING_ROWS[i].name);
    EXPECT_EQ(c.bindings[i].source, DEFAULT_BINDING_ROWS[i].source) << DEFAULT_BINDING_ROWS[i].name;
    EXPECT_EQ(c.bindings[i].code, DEFAULT_BINDING_ROWS[i].code) << DEFAULT_BINDING_ROWS[i].name;
  }
  for (int a = 0; a < 4; ++a) {
    EXPECT_EQ(c.axis_source[a], DEFAULT_AXIS_SOURCE_ROWS[a]);
    EXPECT_EQ(c.mode[a], 1);
    EXPECT_EQ(c.invert[a], 0);
  }
  EXPECT_EQ(c.hat_step, 12);
  EXPECT_EQ(joystick.enabled, 0);
  EXPECT_EQ(mouse.sensitivity, 4);
  EXPECT_EQ(c.mouse_buttons, 3);
  EXPECT_EQ(key_handler_installed, 1);
  // No game port answers: every axis is marked absent.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(joy_axis_absent[i], 1);
}

TEST_F(ControlsTest, ShortFileAtStartUpOverridesOnlyWhatItHolds) {
  // Version 7002, the device words (joystick enabled, model 1, calibration, hat limits,
  // sensitivity 6) and then the source byte of axis 0 ("Mouse X"): 81 bytes.
  PlayerConfigFile f = distinct_config();
  f.joystick_model = 1;
  f.mouse_sensitivity = 6;
  f.axes[0] = {AXIS_MOUSE_X, 1, 0};
  // The 81 bytes are the version (4), the joystick flag and model (8), twelve calibration floats
  // (48), four hat limits (16) and the sensitivity (4), which makes 80, plus axis 0's source byte.
  write("player.cfg", datagen::encode_player_config(f).substr(0, 81));
  init_controls(&c);
  EXPECT_EQ(joystick.model, 1);
  EXPECT_EQ(mouse.sensitivity, 6);
  EXPECT_EQ(c.axis_source[0], AXIS_MOUSE_X);
  EXPECT_EQ(c.invert[0], 0);  // its invert and mode words were not there
  EXPECT_EQ(c.mode[0], 1);
  for (int a = 1; a < 4; ++a) EXPECT_EQ(c.axis_source[a], DEFAULT_AXIS_SOURCE_ROWS[a]);
  for (int i = 0; i < NUM_BINDINGS; ++i) {
    EXPECT_EQ(c.bindings[i].source, DEFAULT_BINDING_ROWS[i].source) << DEFAULT_BINDING_ROWS[i].name;
    EXPECT_EQ(c.bindings[i].code, DEFAULT_BINDING_ROWS[i].code) << DEFAULT_BINDING_ROWS[i].name;
  }

  // A file that stops before the sensitivity leaves the mouse driver's 4.
  mouse.sensitivity = 9;
  // 76 bytes end just before the sensitivity word at offsets 76 to 79. The 9 set before the call
  // still becomes 4, so start-up resets it even when the file cannot supply it.
  write("player.cfg", datagen::encode_player_config(f).substr(0, 76));
  init_controls(&c);
  EXPECT_EQ(mouse.sensitivity, 4);
}

TEST_F(ControlsTest, FieldsLandInTheirRecords) {
  write_config("p.cfg", distinct_config());
  ASSERT_EQ(load_player_config(&c, "p.cfg"), 0);
  EXPECT_EQ(joystick.enabled, 1);
  EXPECT_EQ(joystick.model, 3);
  // File order: x low, x high, y low, y high, x centre, y centre, axis3 low, axis3 high,
  // axis4 low, axis4 high, axis3 centre, axis4 centre.
  const float* file_order[12] = {&joystick.x_low,     &joystick.x_high,     &joystick.y_low,      &joystick.y_high,
                                 &joystick.x_centre,  &joystick.y_centre,   &joystick.axis3_low,  &joystick.axis3_high,
                                 &joystick.axis4_low, &joystick.axis4_high, &joystick.axis3_centre, &joystick.axis4_centre};
  // The loop checks each record field against the value the file held at that index, so any two
  // swapped fields fail here.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(*file_order[i], 100.5f + float(i)) << i;
  // The record keeps the limits at 1/8, 7/8, 5/8, 3/8; the file at 1/8, 3/8, 5/8, 7/8.
  EXPECT_EQ(joystick.hat_limits[0], 10);
  EXPECT_EQ(joystick.hat_limits[3], 20);
  EXPECT_EQ(joystick.hat_limits[2], 30);
  EXPECT_EQ(joystick.hat_limits[1], 40);
  EXPECT_EQ(mouse.sensitivity, 6);
  for (int a = 0; a < 4; ++a) {
    EXPECT_EQ(c.axis_source[a], 5 + a);
    EXPECT_EQ(c.invert[a], a % 2);
    EXPECT_EQ(c.mode[a], (a + 1) % 2);
  }
  for (int i = 0; i < NUM_BINDINGS; ++i) {
    EXPECT_EQ(c.bindings[i].source, SOURCE_KEY);
    EXPECT_EQ(c.bindings[i].code, 60 + i);
  }
  EXPECT_EQ(tracker.enabled, 1);
  EXPECT_EQ(tracker.model, 2);
}

TEST_F(ControlsTest, PresetsAndPlayerConfigRoundTripByteForByte) {
  std::vector<datagen::ControlPreset> files = datagen::control_presets();
  // Eleven presets plus the starter and distinct files make thirteen round trips.
  ASSERT_EQ(files.size(), 11u);
  files.push_back({"player.cfg", datagen::starter_player_config()});
  files.push_back({"distinct.cfg", distinct_config()});
  const char* const names[] = {"keyboard.cfg", "mouse.cfg",   "joykey.cfg",   "flightsk.cfg",
                               "thrustms.cfg", "wingmanx.cfg", "firebird.cfg", "phoenix.cfg",
                               "4axis.cfg",    "flghtrud.cfg", "thrstrud.cfg"};
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(files[i].file_name, names[i]);
  for (const datagen::ControlPreset& p : files) {
    write_config(p.file_name, p.config);
    std::string original = read(p.file_name);
    ASSERT_EQ(original.size(), PLAYER_CONFIG_BYTES) << p.file_name;
    Controls loaded;
    ASSERT_EQ(load_player_config(&loaded, p.file_name.c_str()), 0) << p.file_name;
    // Saving what was loaded must reproduce the file byte for byte, which proves every field
    // survives both load_player_config and save_player_config.
    save_player_config(&loaded, "again.cfg");
    EXPECT_EQ(read("again.cfg"), original) << p.file_name;
  }
}

TEST_F(ControlsTest, PresetsSuitTheirDevices) {
  for (const datagen::ControlPreset& p : datagen::control_presets()) {
    write_config("p.cfg", p.config);
    Controls loaded;
    ASSERT_EQ(load_player_config(&loaded, "p.cfg"), 0);
    bool uses_joystick = false, uses_mouse = false;
    for (const ControlBinding& b : loaded.bindings) {
      EXPECT_NE(b.source, SOURCE_NONE) << p.file_name;  // nothing was out of range
      uses_joystick |= b.source == SOURCE_JOYSTICK;
      uses_mouse |= b.source == SOURCE_MOUSE;
    }
    for (uint8_t s : loaded.axis_source) {
      uses_joystick |= (s >= AXIS_JOY1_X && s <= AXIS_JOY2_Y) || s == AXIS_JOY_HAT_X || s == AXIS_JOY_HAT_Y;
      uses_mouse |= s == AXIS_MOUSE_X || s == AXIS_MOUSE_Y;
    }
    // Only keyboard.cfg and mouse.cfg use no joystick, and only mouse.cfg uses the mouse. Loading
    // a file, unlike start-up, takes the joystick flag straight from it.
    bool joystick_preset = p.file_name != "keyboard.cfg" && p.file_name != "mouse.cfg";
    EXPECT_EQ(uses_joystick, joystick_preset) << p.file_name;
    EXPECT_EQ(joystick.enabled, joystick_preset ? 1 : 0) << p.file_name;
    EXPECT_EQ(uses_mouse, p.file_name == "mouse.cfg") << p.file_name;
    if (joystick_preset) {
      // A usable calibration: low < centre < high on every axis.
      EXPECT_LT(joystick.x_low, joystick.x_centre);
      EXPECT_LT(joystick.x_centre, joystick.x_high);
      EXPECT_LT(joystick.axis4_low, joystick.axis4_centre);
      EXPECT_LT(joystick.axis4_centre, joystick.axis4_high);
    }
  }
}

TEST_F(ControlsTest, OlderVersionsLoadAsTheyShould) {
  PlayerConfigFile f = distinct_config();
  for (int32_t version : {7000, 7001}) {
    f.version = version;
    write_config("old.cfg", f);
    // 331 bytes is 116 bytes before the bindings plus 43 bindings of 5 bytes each (a source byte
    // and a 4-byte code). So versions 7000 and 7001 end after the bindings and hold no tracker
    // fields.
    ASSERT_EQ(read("old.cfg").size(), 331u);
    tracker.enabled = 1;
    tracker.model = 1;
    // The tracker is turned on first, so the zeros below show that loading an old file clears it
    // rather than leaving it.
    ASSERT_EQ(load_player_config(&c, "old.cfg"), 0) << version;
    EXPECT_EQ(tracker.enabled, 0) << version;
    EXPECT_EQ(tracker.model, 0) << version;
    EXPECT_EQ(c.bindings[42].code, 102) << version;
    save_player_config(&c, "new.cfg");
    std::string saved = read("new.cfg");
    ASSERT_EQ(saved.size(), PLAYER_CONFIG_BYTES);
    // Bytes 4 to 330 (everything but the version) must match, while the saved file grows to
    // PLAYER_CONFIG_BYTES.
    EXPECT_EQ(saved.substr(4, 327), read("old.cfg").substr(4, 327));
    // 7002 is 0x1B5A, stored little-endian.
    EXPECT_EQ(saved.substr(0, 4), std::string("\x5A\x1B\0\0", 4));  // 7002
  }

  // 6969: bindings 0..30 from the file, 31..42 the defaults, the pickups copied from the fire
  // bindings.
  f.version = 6969;
  f.bindings[BIND_PRIMARY_FIRE] = {SOURCE_MOUSE, 1};
  f.bindings[BIND_SECONDARY_FIRE] = {SOURCE_KEY, 29};
  write_config("old.cfg", f);
  ASSERT_EQ(load_player_config(&c, "old.cfg"), 0);
  // In a 6969 file the bindings up to BIND_CENTER_HEAD keep the file's codes, 60 + index, from
  // distinct_config.
  for (int i = 2; i <= BIND_CENTER_HEAD; ++i) EXPECT_EQ(c.bindings[i].code, 60 + i) << i;
  const int32_t keys[] = {15, 88, 87, 1, 68, 67};
  // The six bindings from BIND_PAUSE take fixed default keys even though the file held codes for
  // them.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.bindings[BIND_PAUSE + i].source, SOURCE_KEY);
    EXPECT_EQ(c.bindings[BIND_PAUSE + i].code, keys[i]);
  }
  EXPECT_EQ(c.bindings[BIND_PICKUP_PRIMARY].source, SOURCE_MOUSE);
  EXPECT_EQ(c.bindings[BIND_PICKUP_PRIMARY].code, 1);
  EXPECT_EQ(c.bindings[BIND_PICKUP_SECONDARY].source, SOURCE_KEY);
  EXPECT_EQ(c.bindings[BIND_PICKUP_SECONDARY].code, 29);
  // The four bindings from BIND_TOGGLE_SEC_1 get codes 2 to 5.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.bindings[BIND_TOGGLE_SEC_1 + i].code, 2 + i);
  EXPECT_EQ(tracker.enabled, 0);
}

TEST_F(ControlsTest, MissingOrUnknownVersionChangesNothing) {
  write_config("p.cfg", distinct_config());
  ASSERT_EQ(load_player_config(&c, "p.cfg"), 0);
  PlayerConfigFile f = distinct_config();
  f.mouse_sensitivity = 1;
  f.bindings[0] = {SOURCE_MOUSE, 0};
  // Zero, the version just below 6969's neighbours, one above 7002 and a negated 7002 are all
  // refused with 1.
  for (int32_t version : {0, 6968, 7003, -7002}) {
    f.version = version;
    write_config("bad.cfg", f);
    EXPECT_EQ(load_player_config(&c, "bad.cfg"), 1) << version;
  }
  write("empty.cfg", "");
  EXPECT_EQ(load_player_config(&c, "empty.cfg"), 1);
  EXPECT_EQ(load_player_config(&c, "absent.cfg"), 1);
  // The values from the first, good load remain, so a refused file changes nothing.
  EXPECT_EQ(mouse.sensitivity, 6);
  EXPECT_EQ(c.bindings[0].source, SOURCE_KEY);
  EXPECT_EQ(tracker.model, 2);
}

// A file binds as the record when every axis (source, invert, mode) and every binding (source,
// code) agrees; the device settings are not compared, and asking changes none of them.
TEST_F(ControlsTest, AFileBindsAsTheRecordOnlyWhenEveryAxisAndBindingAgrees) {
  // The record is loaded from distinct_config, and the device globals are then set to values no
  // case file holds. Any write to them during the comparison would show.
  write_config("p.cfg", distinct_config());
  ASSERT_EQ(load_player_config(&c, "p.cfg"), 0);
  joystick.model = 1;
  joystick.x_low = 7;
  mouse.sensitivity = 2;
  tracker.enabled = 0;
  struct Case {
    const char* what;
    void (*change)(PlayerConfigFile&);
    bool binds;
  } cases[] = {
      {"the same file", [](PlayerConfigFile&) {}, true},
      {"other device settings",
       [](PlayerConfigFile& f) {
         f.joystick_model = 5;
         f.calibration[0] = 1;
         f.mouse_sensitivity = 9;
         f.tracker_enabled = 0;
       },
       true},
      {"an axis's source", [](PlayerConfigFile& f) { f.axes[3].source = AXIS_JOY_HAT_Y; }, false},
      {"an axis inverted", [](PlayerConfigFile& f) { f.axes[0].invert ^= 1; }, false},
      {"an axis's mode", [](PlayerConfigFile& f) { f.axes[1].mode ^= 1; }, false},
      {"a binding's source", [](PlayerConfigFile& f) { f.bindings[42] = {SOURCE_JOYSTICK, 2}; }, false},
      {"a binding's code", [](PlayerConfigFile& f) { f.bindings[0].code = 59; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlayerConfigFile f = distinct_config();
    k.change(f);
    write_config("other.cfg", f);
    // Each case file differs from the loaded record in exactly one way. Only differences in axes
    // or bindings turn the answer to false.
    EXPECT_EQ(player_config_binds_as(&c, "other.cfg"), k.binds);
    EXPECT_EQ(joystick.model, 1);
    EXPECT_EQ(joystick.x_low, 7);
    EXPECT_EQ(joystick.enabled, 1);
    EXPECT_EQ(mouse.sensitivity, 2);
    EXPECT_EQ(tracker.enabled, 0);
    EXPECT_EQ(tracker.model, 2);
  }
  // A file that cannot be opened never binds as the record.
  EXPECT_FALSE(player_config_binds_as(&c, "absent.cfg"));
}

// Each preset the options screen offers is told apart from the others by its bindings alone.
TEST_F(ControlsTest, EachPresetBindsAsItselfAlone) {
  const std::vector<datagen::ControlPreset> presets = datagen::control_presets();
  // All presets are written first, so every comparison reads a file that is really there.
  for (const datagen::ControlPreset& p : presets) write_config(p.file_name, p.config);
  for (const datagen::ControlPreset& held : presets) {
    ASSERT_EQ(load_player_config(&c, held.file_name.c_str()), 0);
    for (const datagen::ControlPreset& p : presets)
      EXPECT_EQ(player_config_binds_as(&c, p.file_name.c_str()), &p == &held) << held.file_name << " ~ " << p.file_name;
  }
}

TEST_F(ControlsTest, ShortFileLeavesTheFieldsItDoesNotReach) {
  std::string bytes = datagen::encode_player_config(distinct_config());
  // 116 + 5 * 10 + 2 = 168 bytes: bindings 0 to 9 whole, then binding 10's source byte and one
  // byte of its code.
  write("short.cfg", bytes.substr(0, 116 + 5 * 10 + 2));  // bindings 0..9 and half a source/code
  // Bindings 10 and 42 are given values the file would not produce, so what the load leaves in
  // place is visible.
  c.bindings[10] = {SOURCE_MOUSE, 2, 0, 0};
  c.bindings[42] = {SOURCE_JOYSTICK, 7, 0, 0};
  ASSERT_EQ(load_player_config(&c, "short.cfg"), 0);
  EXPECT_EQ(c.bindings[9].code, 69);
  // The source byte is taken alone, but the incomplete 4-byte code is not, so binding 10 ends up
  // as a key with the old code 2.
  EXPECT_EQ(c.bindings[10].source, SOURCE_KEY);  // the source byte was there
  EXPECT_EQ(c.bindings[10].code, 2);             // the code was not
  EXPECT_EQ(c.bindings[42].source, SOURCE_JOYSTICK);
  EXPECT_EQ(c.bindings[42].code, 7);
}

TEST_F(ControlsTest, OutOfRangeValuesLoadSafely) {
  struct Case {
    uint8_t source;
    int32_t code;
    bool kept;
  } cases[] = {
      {SOURCE_MOUSE, 0, true},      {SOURCE_MOUSE, 2, true},      {SOURCE_MOUSE, 3, false},
      {SOURCE_MOUSE, -1, false},    {SOURCE_JOYSTICK, 13, true},  {SOURCE_JOYSTICK, 14, false},
      {SOURCE_KEY, 127, true},      {SOURCE_KEY, 128, false},     {SOURCE_KEY, 0x7FFFFFFF, false},
      {SOURCE_KEY, -2147483647 - 1, false}, {SOURCE_PUCK, 2, true}, {SOURCE_PUCK, 3, false},
      {SOURCE_NONE, 5, false},      {7, 0, false},                {255, 1, false},
  };
  PlayerConfigFile f = datagen::default_player_config();
  // The fifteen cases fill bindings 0 to 14. The rest keep the defaults.
  for (size_t i = 0; i < std::size(cases); ++i) f.bindings[i] = {cases[i].source, cases[i].code};
  f.joystick_model = 99;
  f.tracker_model = -1;
  f.mouse_sensitivity = 1000;
  write_config("bad.cfg", f);
  ASSERT_EQ(load_player_config(&c, "bad.cfg"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The kept cases mark the highest codes accepted: 2 for the mouse, 13 for the joystick, 127
    // for a key and 2 for the puck. Any value one past them, any negative code, SOURCE_NONE or an
    // unknown source becomes SOURCE_NONE with code 0.
    if (cases[i].kept) {
      EXPECT_EQ(c.bindings[i].source, cases[i].source) << i;
      EXPECT_EQ(c.bindings[i].code, cases[i].code) << i;
    } else {
      EXPECT_EQ(c.bindings[i].source, SOURCE_NONE) << i;
      EXPECT_EQ(c.bindings[i].code, 0) << i;
    }
  }
  // Out-of-range models fall back to 0, while the sensitivity is clamped: 1000 becomes
  // MOUSE_SENSITIVITY_MAX, and -3 becomes 0 below.
  EXPECT_EQ(joystick.model, 0);
  EXPECT_EQ(tracker.model, 0);
  EXPECT_EQ(mouse.sensitivity, MOUSE_SENSITIVITY_MAX);
  f.mouse_sensitivity = -3;
  write_config("bad.cfg", f);
  ASSERT_EQ(load_player_config(&c, "bad.cfg"), 0);
  EXPECT_EQ(mouse.sensitivity, 0);

  // Polling the result reads no table out of range (the sanitizer build checks).
  mouse.present = 1;
  // An axis source of 200 has no meaning, so these polls must tolerate it. With mouse.present set,
  // the mouse path is taken as well.
  c.axis_source[0] = 200;
  poll_controls(&c);
  poll_controls(&c);
}

TEST_F(ControlsTest, SavedMouseSensitivitySurvivesStartUp) {
  PlayerConfigFile f = datagen::starter_player_config();
  f.mouse_sensitivity = 7;
  write_config("player.cfg", f);
  init_controls(&c);
  EXPECT_EQ(mouse.sensitivity, 7);
  EXPECT_EQ(c.axis_source[0], AXIS_MOUSE_X);
  close_controls(&c);
  // close_controls writes the 7 back at offsets 76 to 79, the sensitivity word, in little-endian
  // order.
  EXPECT_EQ(read("player.cfg").substr(76, 4), std::string("\x07\0\0\0", 4));  // rewritten in place
}

TEST_F(ControlsTest, FileJoystickFlagGivesWayToTheProbe) {
  write_config("player.cfg", distinct_config());  // says enabled
  init_controls(&c);
  // At start-up the game-port probe decides the joystick flag, and none answers in the headless
  // machine, so the file's 1 is overridden. The model, 3, is still taken from the file.
  EXPECT_EQ(joystick.enabled, 0);  // no game port answered
  EXPECT_EQ(c.joystick_model, 3);
  EXPECT_EQ(tracker.enabled, 0);   // the tracker did not start either
}

TEST_F(ControlsTest, SixAxisControllerKeepsTheFilesFlagWithoutAGamePort) {
  // The controller has its own driver: no game-port probe turns it on or off.
  for (int32_t enabled : {1, 0}) {
    PlayerConfigFile f = datagen::default_player_config();
    f.joystick_model = JOY_MODEL_SIX_AXIS;
    f.joystick_enabled = enabled;
    write_config("player.cfg", f);
    init_controls(&c);
    EXPECT_EQ(joystick.enabled, enabled);
    EXPECT_EQ(c.joystick_model, JOY_MODEL_SIX_AXIS);
    // Each init_controls installs the key handler, so it comes off before the next pass starts
    // again.
    key_close();
  }
}

TEST_F(ControlsTest, CloseWritesPlayerCfgAndRemovesTheHandler) {
  init_controls(&c);
  set_binding(&c.bindings[BIND_TARGET], SOURCE_MOUSE, 2);
  close_controls(&c);
  EXPECT_EQ(key_handler_installed, 0);
  // No protected-mode handler may be left on vector 9, the keyboard interrupt's, after close.
  EXPECT_FALSE(machine_get_pm_vector(9));
  // Reading in upper case and loading in lower case below both find the file that close_controls
  // wrote.
  std::string saved = read("PLAYER.CFG");
  ASSERT_EQ(saved.size(), PLAYER_CONFIG_BYTES);
  Controls again;
  ASSERT_EQ(load_player_config(&again, "player.cfg"), 0);
  EXPECT_EQ(again.bindings[BIND_TARGET].source, SOURCE_MOUSE);
  EXPECT_EQ(again.bindings[BIND_TARGET].code, 2);
}

// ---------------------------------------------------------------------------------------------
// Polling.

TEST_F(ControlsTest, MovementKeysRampTheirAxis) {
  init_controls(&c);
  c.axis_source[1] = AXIS_KEYBOARD_Y1;
  // Each poll with the key down moves the axis a further 32 toward -128 and holds it there.
  // Release returns the axis to 0 and clears the binding's ramp. Inverted, the first step is +32.
  key(KEY_UP, true);  // "Move Forward"
  std::vector<int32_t> values;
  for (int i = 0; i < 5; ++i) {
    poll_controls(&c);
    values.push_back(c.axes[1]);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{-32, -64, -96, -128, -128}));
  key(KEY_UP, false);
  poll_controls(&c);
  EXPECT_EQ(c.axes[1], 0);
  EXPECT_EQ(c.bindings[BIND_MOVE_FORWARD].ramp, 0);

  c.invert[1] = 1;
  key(KEY_UP, true);
  poll_controls(&c);
  EXPECT_EQ(c.axes[1], 32);
}

TEST_F(ControlsTest, ABindingIsNewlyOnForOnePollAndF10WritesOneScreenshot) {
  init_controls(&c);
  HostInputEvent f10;
  f10.kind = HostInputEvent::Key;
  f10.scancode = SDL_SCANCODE_F10;
  f10.down = true;
  machine_input_event(f10);
  int newly_on = 0;
  // 70 polls, each 1/70 s apart, cover one second with F10 held. The key repeats in that time, yet
  // the binding counts as newly on only once, so exactly one screenshot, screen00.pcx, is written.
  for (int frame = 0; frame < 70; ++frame) {  // one second: the keyboard repeats the key
    poll_controls(&c);
    newly_on += c.bindings[BIND_CAPTURE_SCREEN].state && !c.previous_state[BIND_CAPTURE_SCREEN];
    machine_advance_us(1000000 / 70);
  }
  EXPECT_EQ(newly_on, 1);
  EXPECT_TRUE(fs::exists(dir / "screen00.pcx"));
  EXPECT_FALSE(fs::exists(dir / "screen01.pcx"));
  f10.down = false;
  machine_input_event(f10);
  poll_controls(&c);
  f10.down = true;
  machine_input_event(f10);
  // The new press is seen only after KEY_MIN_HOLD_US has passed since the release. The second
  // screenshot then takes the next number, screen01.pcx.
  machine_advance_us(KEY_MIN_HOLD_US);  // a key pressed again stays up that long first
  poll_controls(&c);
  EXPECT_TRUE(fs::exists(dir / "screen01.pcx"));
}

TEST_F(ControlsTest, MouseAxesFollowSensitivityModeAndInvert) {
  struct Case {
    int32_t sensitivity;
    int axis;
    uint8_t source;
    int32_t mode, invert, start;
    int dx, dy;
    int32_t expected;
  } cases[] = {
      {4, 0, AXIS_MOUSE_X, 1, 0, 0, 40, 0, 40},      // s1 = 0
      {4, 0, AXIS_MOUSE_X, 1, 1, 0, 40, 0, -40},
      {6, 0, AXIS_MOUSE_X, 1, 0, 0, 40, 0, 10},      // s1 = 2
      {4, 0, AXIS_MOUSE_X, 0, 0, 5, 40, 0, 7},       // s2 = 4 on axes 0 and 1
      {4, 1, AXIS_MOUSE_Y, 0, 1, 5, 0, 40, 3},
      {4, 2, AXIS_MOUSE_X, 0, 0, 5, 40, 0, 15},      // s2 = 2 on axes 2 and 3
      {4, 2, AXIS_MOUSE_X, 0, 0, 390, 80, 0, 400},   // head x by mouse: limit 400
      {4, 3, AXIS_MOUSE_Y, 0, 0, 250, 0, 80, 256},   // head y by mouse: limit 256
      {4, 3, AXIS_MOUSE_X, 0, 0, 120, 0, 0, 120},
      {4, 3, AXIS_MOUSE_X, 0, 0, 120, 80, 0, 128},
      {0, 0, AXIS_MOUSE_X, 0, 0, 0, -7, 0, -7},
  };
  init_controls(&c);
  for (const Case& k : cases) {
    // Every other axis is set to AXIS_NONE, so the mouse motion is read only by the axis under
    // test.
    for (int a = 0; a < 4; ++a) c.axis_source[a] = AXIS_NONE;
    c.axis_source[k.axis] = k.source;
    c.mode[k.axis] = k.mode;
    c.invert[k.axis] = k.invert;
    c.axes[k.axis] = k.start;
    mouse.sensitivity = k.sensitivity;
    // Motion is given once per case and read by the single poll that follows.
    move_mouse(k.dx, k.dy);
    poll_controls(&c);
    EXPECT_EQ(c.axes[k.axis], k.expected) << "axis " << k.axis << " sensitivity " << k.sensitivity;
  }
}

TEST_F(ControlsTest, EachAxisSourceAndItsInversion) {
  // Device values all different; the axis starts at 77 so a source that leaves it shows.
  // Sensitivity 4: mouse motion in mode 1 is taken unshifted. Each hat is stepped by 12 with
  // one of its buttons held (hat X: button 7 adds; hat Y: button 5 adds; inverted they take).
  struct Case {
    uint8_t source;
    int32_t plain, inverted;
  } cases[] = {
      {0, 77, 77},     {1, 11, -11},  {2, 12, -12},  {3, 13, -13},  {4, 14, -14},  {5, 40, -40},  {6, -24, 24},
      {7, 0, 0},       {8, 0, 0},     {9, 0, 0},     {10, 0, 0},    {11, 89, 65},  {12, 89, 65},  {13, 21, 21},
      {14, 22, 22},    {15, 23, 23},  {16, 24, 24},  {17, 17, -17}, {18, 18, -18}, {19, 77, 77},  {255, 77, 77},
  };
  init_controls(&c);
  ASSERT_EQ(mouse.sensitivity, 4);
  for (const Case& k : cases) {
    for (int32_t invert : {0, 1}) {
      joystick.x = 11;
      joystick.y = 12;
      joystick.axis3 = 13;
      joystick.axis4 = 14;
      joystick.orb_z1 = 17;
      joystick.orb_z2 = 18;
      for (int32_t& b : joystick.buttons) b = 0;
      // One button is held per hat: 5 for hat Y, 7 otherwise. Only the hat being read sees a
      // press.
      joystick.buttons[k.source == AXIS_JOY_HAT_Y ? 5 : 7] = 1;
      tracker.yaw = 21;
      tracker.pitch = 22;
      tracker.puck_x = 23;
      tracker.puck_y = 24;
      // Moved before each poll, so the mouse sources read 40 and -24 in mode 1 at sensitivity 4.
      move_mouse(40, -24);
      c.axis_source[0] = k.source;
      c.invert[0] = invert;
      c.mode[0] = k.source == AXIS_JOY_HAT_X || k.source == AXIS_JOY_HAT_Y ? 0 : 1;
      c.axes[0] = 77;
      poll_controls(&c);
      EXPECT_EQ(c.axes[0], invert ? k.inverted : k.plain) << "source " << int(k.source) << " invert " << invert;
      EXPECT_EQ(c.mode[0], 1) << "source " << int(k.source);  // the hats force it
    }
  }
}

TEST_F(ControlsTest, MouseButtonsAndKeysReachTheBindings) {
  // The starter file's bindings put mouse buttons 0 and 2 and Space on the four bindings checked,
  // while button 0 does not reach secondary fire.
  write_config("player.cfg", datagen::starter_player_config());
  init_controls(&c);
  mouse_button(0, true);
  mouse_button(2, true);
  key(KEY_SPACE, true);
  poll_controls(&c);
  EXPECT_NE(c.bindings[BIND_PRIMARY_FIRE].state, 0);
  EXPECT_EQ(c.bindings[BIND_SECONDARY_FIRE].state, 0);
  EXPECT_NE(c.bindings[BIND_NEXT_TARGET].state, 0);
  EXPECT_NE(c.bindings[BIND_INVERT_SECONDARIES].state, 0);
  // The clock moves past MOUSE_MIN_HOLD_US before the release, so the next poll already sees the
  // button up.
  machine_advance_us(MOUSE_MIN_HOLD_US);
  mouse_button(0, false);
  poll_controls(&c);
  EXPECT_EQ(c.bindings[BIND_PRIMARY_FIRE].state, 0);
}

TEST_F(ControlsTest, HatStepsItsAxis) {
  init_controls(&c);
  joystick.enabled = 1;
  joystick.model = 1;
  gameport_set_button(0, true);  // lines b0 and b1 together: button 6
  gameport_set_button(1, true);
  std::vector<int32_t> values;
  // Hat X steps axis 2 by -12 a poll: the tenth poll gives -120 and the eleventh would give -132,
  // held at -128.
  for (int i = 0; i < 12; ++i) {
    poll_controls(&c);
    values.push_back(c.axes[2]);
  }
  EXPECT_EQ(values.front(), -12);
  EXPECT_EQ(values[9], -120);
  EXPECT_EQ(values[10], -128);  // -132 clamped
  EXPECT_EQ(values[11], -128);
  gameport_set_button(2, true);  // b0, b1 and b2: button 5; hat Y: button 5 adds
  poll_controls(&c);
  // With button 5 in place of 6, hat X lets axis 2 go back to 0 and hat Y adds 12 to axis 3.
  // Inverted, the next poll takes the 12 away again.
  EXPECT_EQ(c.axes[2], 0);
  EXPECT_EQ(c.axes[3], 12);
  c.invert[3] = 1;
  poll_controls(&c);
  EXPECT_EQ(c.axes[3], 0);
}

TEST_F(ControlsTest, HatOfTheThrustModelBecomesButtons) {
  init_controls(&c);
  joystick.model = 3;
  // In record order the limits are at 1/8, 7/8, 5/8 and 3/8. Counts up to 112 press button 4, up
  // to 337 press 7, up to 562 press 5, and up to 787 press 6. Above 787 nothing is pressed, as 900
  // shows.
  const int32_t limits_in_record[4] = {112, 787, 562, 337};
  std::memcpy(joystick.hat_limits, limits_in_record, sizeof limits_in_record);
  struct Case {
    int32_t count;
    int button;
  } cases[] = {{50, 4}, {112, 4}, {113, 7}, {337, 7}, {500, 5}, {700, 6}, {787, 6}, {900, -1}};
  joystick.enabled = 1;
  for (const Case& k : cases) {
    joystick.axis4 = k.count;
    poll_controls(&c);
    for (int b = 4; b <= 7; ++b) EXPECT_EQ(joystick.buttons[b], b == k.button ? 1 : 0) << k.count;
  }
  // Unplugged (not enabled), the stale count presses nothing.
  joystick.enabled = 0;
  joystick.axis4 = 0;
  for (int b = 4; b <= 7; ++b) joystick.buttons[b] = 0;
  poll_controls(&c);
  for (int b = 4; b <= 7; ++b) EXPECT_EQ(joystick.buttons[b], 0);
}

TEST_F(ControlsTest, TypingAtTheMissionConsoleFiresNoLetterBindings) {
  init_controls(&c);
  mission_running = 1;
  // With a mission running, Enter opens the typed line. A letter key then goes into the line
  // instead of its binding, while F1, which types nothing, still reaches its binding.
  key(KEY_ENTER, true);  // opens the line
  key(KEY_ENTER, false);
  key(20, true);         // T: "Target", types 't'
  key(59, true);         // F1: "Normal View", types nothing
  poll_controls(&c);
  EXPECT_EQ(c.bindings[BIND_TARGET].state, 0);
  EXPECT_NE(c.bindings[BIND_NORMAL_VIEW].state, 0);
  EXPECT_STREQ(typed_line, "t_");

  // Once the mission stops, the same held T reaches its binding at the next poll.
  mission_running = 0;  // outside a mission the line does not hold keys back
  poll_controls(&c);
  EXPECT_NE(c.bindings[BIND_TARGET].state, 0);
}

TEST_F(ControlsTest, ArrowKeysNowAndBefore) {
  init_controls(&c);
  // 0xE0 is the extended prefix. Left sets slot 2 of arrows_now, and the next poll copies it into
  // arrows_before.
  keyboard_send_codes({0xE0, 0x4B});  // left
  poll_controls(&c);
  EXPECT_EQ(c.arrows_now[2], 1);
  EXPECT_EQ(c.arrows_before[2], 0);
  poll_controls(&c);
  EXPECT_EQ(c.arrows_before[2], 1);
}

TEST_F(ControlsTest, CaptureTakesTheLastInputFound) {
  init_controls(&c);
  EXPECT_FALSE(capture_binding(&c, BIND_TARGET));
  key(KEY_ENTER, true);
  // With only Enter held, capture_binding still returns false.
  EXPECT_FALSE(capture_binding(&c, BIND_TARGET));  // Enter is never captured
  key(30, true);
  ASSERT_TRUE(capture_binding(&c, BIND_TARGET));
  EXPECT_EQ(c.bindings[BIND_TARGET].source, SOURCE_KEY);
  EXPECT_EQ(c.bindings[BIND_TARGET].code, 30);
  mouse.right = 1;
  // A held mouse button takes the binding away from the key still held, because the input found
  // last wins.
  ASSERT_TRUE(capture_binding(&c, BIND_TARGET));
  EXPECT_EQ(c.bindings[BIND_TARGET].source, SOURCE_MOUSE);
  EXPECT_EQ(c.bindings[BIND_TARGET].code, 1);
  // Button 9 alone does not count under the current model. It is captured once the model is 5.
  joystick.buttons[9] = 1;  // only the six-axis model (or the combinations of model 2) has it
  ASSERT_TRUE(capture_binding(&c, BIND_TARGET));
  EXPECT_EQ(c.bindings[BIND_TARGET].source, SOURCE_MOUSE);
  joystick.model = 5;
  ASSERT_TRUE(capture_binding(&c, BIND_TARGET));
  EXPECT_EQ(c.bindings[BIND_TARGET].source, SOURCE_JOYSTICK);
  EXPECT_EQ(c.bindings[BIND_TARGET].code, 9);
  // A binding index equal to NUM_BINDINGS is refused.
  EXPECT_FALSE(capture_binding(&c, NUM_BINDINGS));
}

TEST_F(ControlsTest, WaitCaptureTakesTheNextScriptedKey) {
  fs::path script = dir / "input.txt";
  vd_test::write_fixture(script, "0.2 key G down\n");
  MachineSettings s = headless_machine();
  s.input_script = script.string();
  // The machine is started again with the input script, so the current directory has to be set
  // again before the controls start.
  machine_init(s);
  ASSERT_EQ(dos_chdir(dir.c_str()), 0);
  init_controls(&c);
  wait_capture_binding(&c, BIND_AUTO_AIM);
  EXPECT_EQ(c.bindings[BIND_AUTO_AIM].source, SOURCE_KEY);
  EXPECT_EQ(c.bindings[BIND_AUTO_AIM].code, 0x22);
  // The wait advances machine time until the scripted press at 0.2 s, so the clock stands at least
  // 200000 µs.
  EXPECT_GE(machine_time_us(), 200000);
}

TEST_F(ControlsTest, KeysChangedAndCtrlX) {
  // The first call records the current key table, so the next call without changes returns false.
  // Each change is reported once.
  keys_changed();
  EXPECT_FALSE(keys_changed());
  key_state[30] = 1;
  EXPECT_TRUE(keys_changed());
  EXPECT_FALSE(keys_changed());
  EXPECT_FALSE(ctrl_x_held());
  key_state[KEY_CTRL] = 1;
  // Ctrl alone is not enough: both Ctrl and X must be held.
  EXPECT_FALSE(ctrl_x_held());
  key_state[KEY_X] = 1;
  EXPECT_TRUE(ctrl_x_held());
  clear_keys();
  EXPECT_EQ(key_state[KEY_CTRL], 0);
}

TEST_F(ControlsTest, ResetAxes) {
  c.axes[0] = 5;
  c.axes[3] = -9;
  mouse.x = mouse.y = 50;
  mouse.dx = 3;
  joystick.x = joystick.y = 7;
  // Zeroes the record's axes and the mouse and joystick positions and motion.
  reset_axes(&c);
  for (int32_t a : c.axes) EXPECT_EQ(a, 0);
  EXPECT_EQ(mouse.x, 0);
  EXPECT_EQ(mouse.dx, 0);
  EXPECT_EQ(joystick.y, 0);
}

TEST_F(ControlsTest, SettingsFilesThatNeverEndOrAreFarTooLargeAreNotRead) {
  // "stereo.cfg" linked to an endless device read as five zero words before; now the values
  // stay and the console says why.
  sky_parallax = 1;
  head_tracking = 1;
  fs::create_symlink("/dev/zero", dir / "stereo.cfg");
  testing::internal::CaptureStdout();
  // The symlink to an endless device is refused without reading, and the message names the path
  // under data_dirs[0] with a DOS separator.
  load_stereo_config();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), data_dirs[0] + "\\stereo.cfg is not a file\n");
  EXPECT_EQ(sky_parallax, 1);
  EXPECT_EQ(head_tracking, 1);

  // A "player.cfg" of the right version followed by 64 KB of anything is no settings file.
  std::string bytes = datagen::encode_player_config(distinct_config());
  write("big.cfg", bytes + std::string(65536, '\0'));
  testing::internal::CaptureStdout();
  // A file larger than 65536 bytes is refused before parsing, so c keeps the zeroed bindings SetUp
  // gave it.
  EXPECT_EQ(load_player_config(&c, "big.cfg"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "big.cfg is too large for a settings file; not read\n");
  EXPECT_EQ(c.bindings[0].source, SOURCE_NONE);
  // Up to that size the extra bytes are only ignored.
  write("big.cfg", bytes + std::string(65536 - bytes.size(), '\0'));
  EXPECT_EQ(load_player_config(&c, "big.cfg"), 0);
  EXPECT_EQ(c.bindings[0].code, 60);
}

TEST_F(ControlsTest, SettingsThatCannotBeWrittenKeepTheOldFileAndSaySo) {
  struct Case {
    const char* file;
    const char* temp;  // where the write goes first
    void (*save)(const Controls*);
    std::string said;
  } cases[] = {
      {"PLAYER.CFG", "PLAYER.$$$", [](const Controls* c) { save_player_config(c, "PLAYER.CFG"); },
       "PLAYER.CFG could not be written; the settings were not saved\n"},
      {"stereo.cfg", "stereo.$$$", [](const Controls*) { save_stereo_config(); },
       data_dirs[0] + "\\stereo.cfg could not be written; the settings were not saved\n"},
  };
  // The old bytes include a zero and bytes 1 and 2, so any truncation or text handling of them
  // would show.
  std::string old_bytes("old settings\0\x01\x02", 15);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    write(k.file, old_bytes);
    // A full disk: in a child that may not make a file any longer, every write to the
    // temporary file fails. What it says comes back through a pipe, which the limit spares.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Output buffered before fork would otherwise be written by both processes.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      // With the file-size limit at 0, a write that grows a file fails instead of raising SIGXFSZ,
      // which would end the child. The pipe is not a regular file, so what the child prints still
      // arrives.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      setrlimit(RLIMIT_FSIZE, &none);
      dup2(out[1], 1);
      k.save(&c);
      std::fflush(stdout);
      // _exit leaves the child without running the parent's exit handlers or test teardown.
      _exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(said, k.said);
    // The failed save leaves the old file whole and removes its temporary file.
    EXPECT_EQ(read(k.file), old_bytes);
    EXPECT_FALSE(fs::exists(dir / k.temp));
    // With room again the file is replaced whole.
    k.save(&c);
    EXPECT_NE(read(k.file), old_bytes);
    EXPECT_FALSE(fs::exists(dir / k.temp));
  }
}

TEST_F(ControlsTest, StereoConfig) {
  sky_parallax = 1;
  shift_parallax = 5;
  cockpit_parallax = 10;
  terrain_parallax = 120;
  head_tracking = 1;
  // With no file the values stay, and no message is checked here.
  load_stereo_config();  // missing: the values stay
  EXPECT_EQ(terrain_parallax, 120);
  // Five little-endian 32-bit words: sky 2, shift 7, cockpit 11, terrain 0x100 = 256 and head
  // tracking 0.
  write("stereo.cfg", std::string("\x02\0\0\0\x07\0\0\0\x0B\0\0\0\x00\x01\0\0\0\0\0\0", 20));
  load_stereo_config();
  EXPECT_EQ(sky_parallax, 2);
  EXPECT_EQ(shift_parallax, 7);
  EXPECT_EQ(cockpit_parallax, 11);
  EXPECT_EQ(terrain_parallax, 256);
  EXPECT_EQ(head_tracking, 0);
  fs::remove(dir / "stereo.cfg");
  // The file is removed first, so the saved 20 bytes come from the globals alone and must match
  // what was loaded.
  save_stereo_config();
  EXPECT_EQ(read("stereo.cfg"), std::string("\x02\0\0\0\x07\0\0\0\x0B\0\0\0\x00\x01\0\0\0\0\0\0", 20));
  // Six bytes give a whole first word (9) and half of the second, which is not applied, so shift
  // stays 7.
  write("stereo.cfg", std::string("\x09\0\0\0\x08\0", 6));  // short: the rest stays
  load_stereo_config();
  EXPECT_EQ(sky_parallax, 9);
  EXPECT_EQ(shift_parallax, 7);

  // Words past what the views can use are held: the pixel shifts to half the 320-wide view
  // (a negative image shift would read before the frame), the eye offsets to one map cell.
  write("stereo.cfg", std::string("\xA1\0\0\0\xFF\xFF\xFF\xFF\x01\x04\0\0\0\0\0\x80\x05\0\0\0", 20));
  load_stereo_config();
  EXPECT_EQ(sky_parallax, 160);   // 161
  EXPECT_EQ(shift_parallax, 0);   // -1
  EXPECT_EQ(cockpit_parallax, 1024);  // 1025
  EXPECT_EQ(terrain_parallax, 0);     // INT32_MIN
  EXPECT_EQ(head_tracking, 5);
}
