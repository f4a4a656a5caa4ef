// The controls screen and the names of inputs: the axis sources' cycle through "None", the
// dead zone, a captured key shown by its name, names only from inside their tables, and
// Binding_Name by source.
#include "frontend/controls_screen.h"
#include "frontend/services.h"
#include "platform/joystick.h"
#include "platform/tracker.h"
#include "tests/frontend/settings_fixture.h"

namespace {

// Fixture for the controls screen; it uses the settings base fixture's start, logged and text_log
// to script input, record drawn text and print that record on failure.
class ControlsScreenTest : public SettingsScreensTest {
 protected:
  // Sets the screen and the cursor before Enter, so the scripted clicks land at (x, y) without any
  // mouse moves. Enter, Run and Leave then make up one whole visit, and Run goes on until the
  // scripted run ends.
  void visit(int x, int y) {
    current_screen = SCREEN_CONTROLS;
    cursor_x = x;
    cursor_y = y;
    controls_screen.Enter();
    controls_screen.Run();
    controls_screen.Leave();
  }
  // Clicks of one mouse button, 0.2 s apart from 0.3 s on.
  static std::string clicks(int n, const char* button) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      // Presses start at 0.3 s and repeat every 0.2 s, and each release comes 0.1 s after its
      // press. For n = 2 that gives a press at 0.3, a release at 0.4, a press at 0.5 and a release
      // at 0.6. std::to_string writes times with six decimals, such as "0.300000".
      const double t = 0.3 + 0.2 * i;
      s += std::to_string(t) + " mouse " + button + " down\n" + std::to_string(t + 0.1) + " mouse " + button + " up\n";
    }
    return s;
  }
};

// Sources 1..18 are real and 19 is "None". A left click steps up and wraps from 19 to 1, so 18
// clicks from 1 reach None and a 19th comes back to 1. A right click steps down, and both 1 and
// None go to 18.
TEST_F(ControlsScreenTest, AxisSourceCyclesThroughNoneAndBack) {
  struct Case {
    const char* name;
    uint8_t from;
    int clicks;
    const char* button;
    uint8_t to;
  } cases[] = {
      {"19 left clicks from 1 pass None and come back", 1, 19, "left", 1},
      {"18 left clicks from 1 reach None", 1, 18, "left", 19},
      {"a right click from 1 gives 18", 1, 1, "right", 18},
      {"a right click from None gives 18", 19, 1, "right", 18},
      {"a left click from an unknown source steps into range", 25, 1, "left", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run ends 0.3 s after the last press would follow. For 19 clicks the last release is at
    // 4.0 s and the run stops at 4.4 s.
    start(clicks(c.clicks, c.button), 0.3 + 0.2 * c.clicks + 0.3);
    controls.axis_source[1] = c.from;
    visit(190, 112);  // axis 1's source (151, 105)-(237, 119)
    EXPECT_EQ(controls.axis_source[1], c.to);
  }
  // Axis 0's row sits 20 pixels above axis 1's. Its label is drawn at (154, 87) with colour 72,
  // and the last release comes at 3.8 s, before the 4 s end.
  start(clicks(18, "left"), 4);
  controls.axis_source[0] = 1;
  visit(190, 92);
  EXPECT_TRUE(logged(154, 87, 72, " None")) << text_log();
  // An unknown source shows "?".
  start("", 0.3);
  // 40 is outside the table of names, so the label reads "?".
  controls.axis_source[2] = 40;
  visit(100, 100);
  EXPECT_TRUE(logged(154, 127, 72, " ?"));
}

// The dead zone cycles 4, 8, 16 and back to 4. Small, Normal and Large are drawn at (479, 37). A
// right click goes from 4 back to 16, and a value outside the cycle such as 0 steps to 16.
TEST_F(ControlsScreenTest, DeadZoneStepsAndWritesTheLiveSetting) {
  struct Case {
    int32_t from;
    const char* button;
    int32_t to;
    const char* name;
  } cases[] = {{8, "left", 16, "Large"}, {16, "left", 4, "Small"}, {4, "left", 8, "Normal"},
               {4, "right", 16, "Large"}, {0, "left", 16, "Large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(clicks(1, c.button), 0.8);
    joy_dead_zone = c.from;
    visit(530, 41);
    EXPECT_EQ(joy_dead_zone, c.to);
    EXPECT_TRUE(logged(479, 37, 72, c.name)) << text_log();
  }
  // Resets the live setting so the last case's value does not carry into later tests.
  joy_dead_zone = 0;
}

// The click at 0.3 s arms the row, and the K press at 0.8 s is captured as a key. Code 37 is the
// one that Binding_Name names "K" in the table test below.
TEST_F(ControlsScreenTest, ARowTakesTheNextKeyAndShowsItsName) {
  start("0.3 mouse left down\n0.4 mouse left up\n0.8 key K down\n0.9 key K up\n", 1.5);
  visit(100, 279);  // row 4, "Target": (55, 273)-(235, 285)
  EXPECT_EQ(controls.bindings[BIND_TARGET].source, SOURCE_KEY);
  EXPECT_EQ(controls.bindings[BIND_TARGET].code, 37);
  // The key's name is drawn at x 165 on the row's line, and the row label "4: Target" at x 55 in
  // colour 247.
  EXPECT_TRUE(logged(165, 273, 72, "K")) << text_log();
  EXPECT_TRUE(logged(55, 273, 247, "4: Target"));
}

// With no input, the tracker kind reads "none" and the Calibrate button is drawn in colour 0.
TEST_F(ControlsScreenTest, TheTrackerKindStepsAndRecentreNeedsAnActiveTracker) {
  start("", 0.3);
  visit(100, 100);
  EXPECT_TRUE(logged(532, 89, 72, "none"));
  EXPECT_TRUE(logged(420, 90, 247, "Head Tracking Device:"));
  EXPECT_TRUE(logged(533, 111, 0, "Calibrate"));
  // A click on the tracker steps to the next kind; the driver is not resident, so it stays off.
  start(clicks(1, "left"), 0.8);
  visit(550, 93);
  // One click steps the model from 0 to 1, and the label changes to match.
  EXPECT_EQ(tracker.model, 1);
  EXPECT_TRUE(logged(532, 89, 72, "Forte VFX1")) << text_log();
  // Restores the tracker globals so later tests start with no tracker.
  tracker.model = 0;
  tracker.enabled = 0;
}

// Key codes are named from the key table, mouse buttons from 0 to 2, and joystick buttons up to
// 13; anything past the end of a table gives an empty string. BIND_CENTER_HEAD follows its source,
// while the movement and head-move rows do not.
TEST(BindingName, NamesComeFromTheTableOfTheBindingsSource) {
  struct Case {
    int binding;
    uint8_t source;
    int32_t code;
    const char* name;
  } cases[] = {
      {BIND_TARGET, SOURCE_KEY, 1, "ESC"},
      {BIND_TARGET, SOURCE_KEY, 37, "K"},
      {BIND_TARGET, SOURCE_KEY, 59, "F1"},
      {BIND_PRIMARY_FIRE, SOURCE_MOUSE, 0, "Mouse B0"},
      {BIND_PRIMARY_FIRE, SOURCE_MOUSE, 2, "Mouse B2"},
      {BIND_PRIMARY_FIRE, SOURCE_MOUSE, 3, ""},  // no such mouse button
      {BIND_PRIMARY_FIRE, SOURCE_JOYSTICK, 13, "Joy B13"},
      {BIND_PRIMARY_FIRE, SOURCE_JOYSTICK, 14, ""},
      {BIND_PRIMARY_FIRE, SOURCE_PUCK, 2, "PUCK B2"},
      {BIND_PRIMARY_FIRE, SOURCE_KEY, 100, ""},  // a scan code without a key
      {BIND_PRIMARY_FIRE, SOURCE_KEY, -1, ""},
      // The movement and head rows name keys whatever their source says.
      {BIND_MOVE_FORWARD, SOURCE_MOUSE, 72, "UP"},
      {BIND_HEAD_UP, SOURCE_JOYSTICK, 78, "PAD +"},
      {BIND_CENTER_HEAD, SOURCE_MOUSE, 1, "Mouse B1"},
  };
  // The table below overwrites bindings in place, so a copy is kept and restored at the end.
  const Controls saved = controls;
  for (const Case& c : cases) {
    controls.bindings[c.binding].source = c.source;
    controls.bindings[c.binding].code = c.code;
    EXPECT_STREQ(Binding_Name(c.binding), c.name) << c.binding << " " << int(c.source) << " " << c.code;
  }
  // Binding indices outside 0..NUM_BINDINGS-1 also give an empty string.
  EXPECT_STREQ(Binding_Name(-1), "");
  EXPECT_STREQ(Binding_Name(NUM_BINDINGS), "");
  controls = saved;
}

// Each name table answers "?" past its last entry. Joystick models end at 5, axis sources run from
// 1 to 19, so 0 is also "?", and tracker models end at 2.
TEST(ControlNames, OnlyInsideTheirTables) {
  EXPECT_STREQ(Joystick_Model_Name(5), "SPACE ORB");
  EXPECT_STREQ(Joystick_Model_Name(6), "?");
  EXPECT_STREQ(Axis_Source_Name(18), "ORB 2 z");
  EXPECT_STREQ(Axis_Source_Name(19), "None");
  EXPECT_STREQ(Axis_Source_Name(0), "?");
  EXPECT_STREQ(Tracker_Model_Name(2), "I/O Glasses");
  EXPECT_STREQ(Tracker_Model_Name(3), "?");
}

}  // namespace
