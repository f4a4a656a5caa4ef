// All player input as the game reads it: four analog axes and 43 named bindings, filled by
// poll_controls from the keyboard, mouse, joystick and head tracker; the bindings and device
// settings file "player.cfg" (and the control presets in its layout); "stereo.cfg".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int NUM_BINDINGS = 43;
constexpr int NUM_AXES = 4;

enum Binding : int {
  BIND_PRIMARY_FIRE,
  BIND_SECONDARY_FIRE,
  BIND_INVERT_SECONDARIES,
  BIND_PITCH_TURRET,
  BIND_TARGET,
  BIND_WEAPONS_UP,
  BIND_WEAPONS_DOWN,
  BIND_SHIELDS_UP,
  BIND_SHIELDS_DOWN,
  BIND_REACTOR_UP,
  BIND_REACTOR_DOWN,
  BIND_NORMAL_VIEW,
  BIND_VIRTUAL_VIEW,
  BIND_EXTERNAL_VIEW,
  BIND_MAP_VIEW,
  BIND_OBJECTIVES,
  BIND_LEFT_MFD,
  BIND_MIDDLE_MFD,
  BIND_RIGHT_MFD,
  BIND_HEAD_CONTROL,
  BIND_NEXT_TARGET,
  BIND_AUTO_AIM,
  BIND_MOVE_RIGHT,
  BIND_MOVE_LEFT,
  BIND_MOVE_BACK,
  BIND_MOVE_FORWARD,
  BIND_HEAD_RIGHT,
  BIND_HEAD_LEFT,
  BIND_HEAD_DOWN,
  BIND_HEAD_UP,
  BIND_CENTER_HEAD,
  BIND_PAUSE,
  BIND_CALIBRATE,
  BIND_HELP,
  BIND_EXIT_MISSION,
  BIND_CAPTURE_SCREEN,
  BIND_CHANGE_VISUAL,
  BIND_PICKUP_PRIMARY,
  BIND_PICKUP_SECONDARY,
  BIND_TOGGLE_SEC_1,
  BIND_TOGGLE_SEC_2,
  BIND_TOGGLE_SEC_3,
  BIND_TOGGLE_SEC_4,
};

// What a binding reads. Any other value leaves its state as it is.
enum BindingSource : uint8_t {
  SOURCE_NONE = 0,      // unbound
  SOURCE_MOUSE = 1,     // code 0 left, 1 right, 2 middle
  SOURCE_JOYSTICK = 2,  // code 0..13
  SOURCE_KEY = 3,       // code = scan code 0..127
  SOURCE_PUCK = 4,      // head-tracker puck button 0..2
};

// What an axis reads (axis_source). 0 or any value above 18 leaves the axis as it is.
enum AxisSource : uint8_t {
  AXIS_NONE = 0,
  AXIS_JOY1_X = 1,
  AXIS_JOY1_Y = 2,
  AXIS_JOY2_X = 3,
  AXIS_JOY2_Y = 4,
  AXIS_MOUSE_X = 5,
  AXIS_MOUSE_Y = 6,
  AXIS_KEYBOARD_X1 = 7,
  AXIS_KEYBOARD_Y1 = 8,
  AXIS_KEYBOARD_X2 = 9,
  AXIS_KEYBOARD_Y2 = 10,
  AXIS_JOY_HAT_X = 11,
  AXIS_JOY_HAT_Y = 12,
  AXIS_VR_X = 13,
  AXIS_VR_Y = 14,
  AXIS_VR_X2 = 15,
  AXIS_VR_Y2 = 16,
  AXIS_ORB1_Z = 17,
  AXIS_ORB2_Z = 18,
};
constexpr int NUM_AXIS_SOURCES = 19;  // values 0..18

struct ControlBinding {
  uint8_t source = SOURCE_NONE;
  int32_t code = 0;
  int32_t state = 0;  // non-zero while the input is held
  int16_t ramp = 0;   // 0..128, the ramp of a movement key
};

struct Controls {
  // 0 right/left, 1 back/forward, 2 head right/left, 3 head down/up.
  int32_t axes[NUM_AXES] = {};
  int32_t arrows_now[4] = {};  // keys up, down, left, right at this poll
  int32_t arrows_before[4] = {};
  int32_t joystick_model = 0;  // copies taken at start-up
  int32_t mouse_buttons = 0;
  int32_t invert[NUM_AXES] = {};
  int32_t mode[NUM_AXES] = {};  // mouse sources: 1 position from this poll's motion, 0 accumulate
  int32_t hat_step = 12;
  ControlBinding bindings[NUM_BINDINGS];
  int32_t previous_state[NUM_BINDINGS] = {};
  uint8_t axis_source[NUM_AXES] = {};
};

extern Controls controls;

extern const char* const binding_names[NUM_BINDINGS];
extern const char* const axis_source_names[NUM_AXIS_SOURCES];  // entry 0 is ""
extern const char* const joystick_model_names[6];
extern const char* const tracker_model_names[3];
// What the controls screen and the key help call each input: keys by scan code (null for a
// code without a key), and the buttons of the mouse, the joystick and the tracker's puck.
extern const char* const key_names[128];
extern const char* const mouse_button_names[3];
extern const char* const joystick_button_names[14];
extern const char* const puck_button_names[3];

// "player.cfg": written in version 7002 (339 bytes); 6969, 7000 and 7001 are read too.
constexpr int32_t PLAYER_CONFIG_VERSION = 7002;
constexpr size_t PLAYER_CONFIG_BYTES = 339;
constexpr int32_t MOUSE_SENSITIVITY_MAX = 10;

// "stereo.cfg" (five int32 in this order).
extern int32_t sky_parallax;
extern int32_t shift_parallax;
extern int32_t cockpit_parallax;
extern int32_t terrain_parallax;
extern int32_t head_tracking;
// Called when the "Change Visual" binding comes on: steps to the next display visual. Set by
// the program, since the visuals belong to the mission layer above; until then it does nothing.
extern void (*next_visual_hook)();

// Start-up: the defaults, then whatever "player.cfg" holds over them; the game-port probe
// decides whether a port joystick is enabled, the file whether the six-axis controller is.
void init_controls(Controls* record);
void poll_controls(Controls* record);
// Whether a binding's input is down at this moment, read without a poll (the mouse's motion
// and the other bindings stay as they are).
bool binding_held_now(const Controls* record, int binding);
void close_controls(Controls* record);
void set_binding(ControlBinding* binding, uint8_t source, int32_t code);
void ramp_axis(Controls* record, int binding, int axis, int direction);
// 0 when a file of a known version was read; 1 when it is missing, of an unknown version or
// far larger than any settings file (over 64 KB: a console line says so), and then nothing is
// changed. A short file leaves the fields it does not reach. Codes out of range for their
// source read as unbound.
int load_player_config(Controls* record, const char* name);
// Written through a temporary file: false, with the old file kept, when it could not be written.
bool save_player_config(const Controls* record, const char* name);
// Whether loading the file (the layout of "player.cfg") would leave every axis and binding of
// the record as it is; the device settings are not compared, and nothing is changed.
bool player_config_binds_as(const Controls* record, const char* name);
bool capture_binding(Controls* record, int binding);
void wait_capture_binding(Controls* record, int binding);
void reset_axes(Controls* record);
bool keys_changed();
void clear_keys();
bool ctrl_x_held();
// A missing "stereo.cfg", or one over 64 KB, leaves the values as they are; what it holds is
// held to what the views can use (hold_stereo_values).
void load_stereo_config();
// Holds the stereo values wherever they come from: the eye shifts of the sky and the image in
// pixels to 0..160, half the 320-wide view (the image shift reads that far beside the frame);
// the eye offsets in world units to 0..1024, one map cell.
void hold_stereo_values();
void save_stereo_config();
