/*
 * Maps keyboard, mouse, game-port joystick and head-tracker input onto the game's numbered
 * bindings and axes, and keeps their settings in player.cfg and stereo.cfg. init_controls puts the
 * defaults in, overlays whatever player.cfg holds, probes the joystick axes and starts the
 * devices. Each poll_controls call reads the devices, samples every binding, derives the axes from
 * their sources plus the ramping move and head keys, clamps them, and fires the edge-triggered
 * actions. close_controls writes the set back. The device records joystick, mouse and tracker are
 * shared globals that the settings file reads and writes alongside the Controls record.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "mission/state.h"
#include "platform/bytes.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/savefile.h"
#include "platform/startup.h"
#include "platform/tracker.h"

Controls controls;

// These starting values stand until stereo.cfg is read, and any value a short file does not hold
// keeps them.
int32_t sky_parallax = 1;
int32_t shift_parallax = 5;
int32_t cockpit_parallax = 10;
int32_t terrain_parallax = 120;
int32_t head_tracking = 1;
// A no-op by default, so poll_controls can call it on a Change Visual press without a null check.
void (*next_visual_hook)() = [] {};

// Display names by binding number, in the same order as DEFAULT_BINDINGS.
const char* const binding_names[NUM_BINDINGS] = {
    "Primary Fire",   "Secondary Fire", "Invert Secondaries", "Pitch Turret",   "Target",
    "Weapons +10%",   "Weapons -10%",   "Shields +10%",       "Shields -10%",   "Reactor +10%",
    "Reactor -10%",   "Normal View",    "Virtual View",       "External View",  "Map View",
    "Objectives",     "Left MFD",       "Middle MFD",         "Right MFD",      "Head Control",
    "Next Target",    "Auto Aim",       "Move Right",         "Move Left",      "Move Back",
    "Move Forward",   "Head Right",     "Head Left",          "Head Down",      "Head Up",
    "Center Head",    "Pause",          "Calibrate",          "Help",           "Exit Mission",
    "Capture Screen", "Change Visual",  "Pickup Primary",     "Pickup Secondary", "Toggle Sec 1",
    "Toggle Sec 2",   "Toggle Sec 3",   "Toggle Sec 4",
};

// Names by axis source number; entry 0 is empty.
const char* const axis_source_names[NUM_AXIS_SOURCES] = {
    "",           "Joy 1 X",    "Joy 1 Y",   "Joy 2 X",   "Joy 2 Y",   "Mouse X", "Mouse Y",
    "Keyboard X1", "Keyboard Y1", "Keyboard X2", "Keyboard Y2", "Joy hat X", "Joy hat Y", "VR X",
    "VR Y",       "VR X2",      "VR Y2",     "ORB 1 Z",   "ORB 2 z",
};

// Names by model number; load_player_config resets an out-of-range joystick or tracker model to 0.
const char* const joystick_model_names[6] = {"None",          "Generic",       "Flightstick Pro",
                                             "Thrust/Wingman", "Gravis 4 axis", "SPACE ORB"};
const char* const tracker_model_names[3] = {"none", "Forte VFX1", "I/O Glasses"};

// Names by key code; null entries have no name, and every entry past the listed ones is null too.
const char* const key_names[128] = {
    nullptr,  "ESC",     "1",       "2",      "3",      "4",     "5",     "6",     "7",      "8",
    "9",      "0",       "-",       "=",      "BKSP",   "TAB",   "Q",     "W",     "E",      "R",
    "T",      "Y",       "U",       "I",      "O",      "P",     "[",     "]",     "ENTER",  "CTRL",
    "A",      "S",       "D",       "F",      "G",      "H",     "J",     "K",     "L",      ";",
    "'",      "`",       "LSHIFT",  "\\",     "Z",      "X",     "C",     "V",     "B",      "N",
    "M",      ",",       ".",       "/",      "RSHIFT", "PAD *", "ALT",   "SPACE", "CAPS",   "F1",
    "F2",     "F3",      "F4",      "F5",     "F6",     "F7",    "F8",    "F9",    "F10",    "NUMLOCK",
    "SCROLL", "HOME",    "UP",      "PGUP",   "PAD -",  "LEFT",  "PAD 5", "RIGHT", "PAD +",  "END",
    "DOWN",   "PGDN",    "INS",     "DEL",    nullptr,  nullptr, "<>",    "F11",   "F12",
};
const char* const mouse_button_names[3] = {"Mouse B0", "Mouse B1", "Mouse B2"};
const char* const joystick_button_names[14] = {"Joy B0", "Joy B1", "Joy B2",  "Joy B3",  "Joy B4",
                                               "Joy B5", "Joy B6", "Joy B7",  "Joy B8",  "Joy B9",
                                               "Joy B10", "Joy B11", "Joy B12", "Joy B13"};
const char* const puck_button_names[3] = {"PUCK B0", "PUCK B1", "PUCK B2"};

namespace {

// Older file versions load_player_config accepts besides PLAYER_CONFIG_VERSION; save_player_config
// always writes the latter.
constexpr int32_t VERSION_6969 = 6969;
constexpr int32_t VERSION_7000 = 7000;
constexpr int32_t VERSION_7001 = 7001;
constexpr int MOUSE_CODES = 3;
// Every axis is clamped to plus or minus this, except a head axis driven by the mouse, which gets
// the two wider limits below.
constexpr int AXIS_LIMIT = 128;
constexpr int HEAD_MOUSE_X_LIMIT = 400;
constexpr int HEAD_MOUSE_Y_LIMIT = 256;
// A held move or head key adds 32 more each poll until it adds 128, from the fourth poll on.
constexpr int RAMP_STEP = 32;
constexpr int RAMP_MAX = 128;
// Model numbers compared against joystick.model.
constexpr int THRUST_WINGMAN = 3;
constexpr int FLIGHTSTICK_PRO = 2;
constexpr int SIX_AXIS = 5;
constexpr int32_t DRIVER_SENSITIVITY = 4;  // what the mouse driver's reset sets
// The order of arrows_now and arrows_before.
constexpr int32_t ARROW_KEYS[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};

struct DefaultBinding {
  uint8_t source;
  int32_t code;
};
// Default source and code by binding number; the two pickup bindings share the fire bindings'
// joystick buttons 0 and 1.
constexpr DefaultBinding DEFAULT_BINDINGS[NUM_BINDINGS] = {
    {SOURCE_JOYSTICK, 0}, {SOURCE_JOYSTICK, 1}, {SOURCE_KEY, 57}, {SOURCE_KEY, 29}, {SOURCE_KEY, 20},
    {SOURCE_KEY, 82},     {SOURCE_KEY, 83},     {SOURCE_KEY, 71}, {SOURCE_KEY, 79}, {SOURCE_KEY, 73},
    {SOURCE_KEY, 81},     {SOURCE_KEY, 59},     {SOURCE_KEY, 60}, {SOURCE_KEY, 61}, {SOURCE_KEY, 62},
    {SOURCE_KEY, 63},     {SOURCE_KEY, 64},     {SOURCE_KEY, 65}, {SOURCE_KEY, 66}, {SOURCE_KEY, 56},
    {SOURCE_KEY, 49},     {SOURCE_KEY, 36},     {SOURCE_KEY, 77}, {SOURCE_KEY, 75}, {SOURCE_KEY, 80},
    {SOURCE_KEY, 72},     {SOURCE_KEY, 55},     {SOURCE_KEY, 32}, {SOURCE_KEY, 74}, {SOURCE_KEY, 78},
    {SOURCE_KEY, 17},     {SOURCE_KEY, 15},     {SOURCE_KEY, 88}, {SOURCE_KEY, 87}, {SOURCE_KEY, 1},
    {SOURCE_KEY, 68},     {SOURCE_KEY, 67},     {SOURCE_JOYSTICK, 0}, {SOURCE_JOYSTICK, 1}, {SOURCE_KEY, 2},
    {SOURCE_KEY, 3},      {SOURCE_KEY, 4},      {SOURCE_KEY, 5},
};
// The stick drives axes 0 and 1 and the hat axes 2 and 3; set_defaults also puts every axis in
// mode 1.
constexpr uint8_t DEFAULT_AXIS_SOURCES[NUM_AXES] = {AXIS_JOY1_X, AXIS_JOY1_Y, AXIS_JOY_HAT_X, AXIS_JOY_HAT_Y};

// The largest code each source has; sources without codes accept none.
int32_t code_limit(uint8_t source) {
  switch (source) {
    case SOURCE_MOUSE:
      return MOUSE_CODES - 1;
    case SOURCE_JOYSTICK:
      return JOYSTICK_BUTTONS - 1;
    case SOURCE_KEY:
      return KEY_CODES - 1;
    case SOURCE_PUCK:
      return TRACKER_BUTTONS - 1;
    default:
      return -1;
  }
}

// A source with no codes has limit -1, so no code passes; load_player_config relies on this to
// reset such a binding to SOURCE_NONE, code 0.
bool binding_valid(uint8_t source, int32_t code) { return code >= 0 && code <= code_limit(source); }

// set_binding clears each state; every axis gets inversion off, mode 1 and value 0.
void set_defaults(Controls* c) {
  for (int i = 0; i < NUM_BINDINGS; ++i) set_binding(&c->bindings[i], DEFAULT_BINDINGS[i].source, DEFAULT_BINDINGS[i].code);
  for (int a = 0; a < NUM_AXES; ++a) {
    c->axis_source[a] = DEFAULT_AXIS_SOURCES[a];
    c->invert[a] = 0;
    c->mode[a] = 1;
    c->axes[a] = 0;
  }
}

// The game-port one-shot of this axis ends within the count that means "no answer".
bool axis_answers(int32_t bit) {
  int32_t count = joy_read_axis(bit);
  return count > 0 && count < JOY_AXIS_NO_ANSWER;
}

// Settings files are a few hundred bytes; one far larger than that (or one that never ends) is
// not read.
constexpr size_t SETTINGS_FILE_MAX = 65536;

// The bytes of a settings file, or false (with a console line) when it cannot be read whole.
bool read_settings_file(const char* name, std::vector<uint8_t>& bytes) {
  // A missing file returns false with no console line; only an oversized one is reported.
  FILE* f = dos_fopen(name, "rb");
  if (!f) return false;
  const bool whole = read_bounded(f, SETTINGS_FILE_MAX, bytes);
  std::fclose(f);
  if (!whole) con_printf("%s is too large for a settings file; not read\n", name);
  return whole;
}

// Little-endian fields, one at a time; a field the file does not hold in full is left alone,
// and so is every field after it.
struct FieldReader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;

  // at never passes bytes.size(), so the subtraction cannot wrap; a short read moves at to the
  // end, which makes every later take fail too.
  bool take(uint8_t* out, size_t n) {
    if (bytes.size() - at < n) {
      at = bytes.size();
      return false;
    }
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  // The result is ignored: on a short read the field keeps its value.
  void u8(uint8_t& v) { take(&v, 1); }
  bool i32(int32_t& v) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    v = le::get_i32(b);
    return true;
  }
  // The four bytes are the float's bit pattern, copied rather than converted.
  void f32(float& v) {
    int32_t bits;
    if (i32(bits)) std::memcpy(&v, &bits, 4);
  }
};

// The device words in file order, as references into the records that own them.
struct DeviceWords {
  float* calibration[12];
  int32_t* hat_limits[4];
};
// Load and save walk these same arrays, so both use one field order for the device words.
DeviceWords device_words() {
  JoystickState& j = joystick;
  return {{&j.x_low, &j.x_high, &j.y_low, &j.y_high, &j.x_centre, &j.y_centre, &j.axis3_low, &j.axis3_high,
           &j.axis4_low, &j.axis4_high, &j.axis3_centre, &j.axis4_centre},
          // The file lists the limits at 1/8, 3/8, 5/8, 7/8; the record keeps 1/8, 7/8, 5/8, 3/8.
          {&j.hat_limits[0], &j.hat_limits[3], &j.hat_limits[2], &j.hat_limits[1]}};
}

std::string dos_path(const char* name) { return data_dirs[0] + "\\" + name; }

// Through a temporary file, so that a full disk or a refused write keeps the old settings.
bool save_settings_file(const char* name, const std::string& bytes) {
  if (write_file_replacing(name, bytes.data(), bytes.size())) return true;
  con_printf("%s could not be written; the settings were not saved\n", name);
  return false;
}

int32_t clamp_axis(int32_t v, int32_t limit) { return std::clamp(v, -limit, limit); }

// True only on the poll where the binding went from off to on: poll_controls copies previous_state
// before any binding is sampled.
bool newly_on(const Controls* c, int b) { return c->bindings[b].state != 0 && c->previous_state[b] == 0; }

bool types_character(int32_t code) { return code >= 0 && code < KEY_CHAR_CODES && key_chars[code] != nullptr; }

// An out-of-range joystick or puck code, or a mouse code other than 0 to 2, reads as off; an
// unknown source leaves state as it was.
void poll_binding(ControlBinding& b) {
  switch (b.source) {
    case SOURCE_MOUSE:
      b.state = b.code == 0 ? mouse.left : b.code == 1 ? mouse.right : b.code == 2 ? mouse.middle : 0;
      break;
    case SOURCE_JOYSTICK:
      b.state = b.code >= 0 && b.code < JOYSTICK_BUTTONS ? joystick.buttons[b.code] : 0;
      break;
    case SOURCE_KEY:
      // Letters typed into an open console line are not commands.
      if (mission_running && enter_count != 0 && types_character(b.code)) break;
      // When the check above skips the key, it keeps the state of its last poll rather than
      // reading off.
      b.state = key_down(b.code);
      break;
    case SOURCE_PUCK:
      b.state = b.code >= 0 && b.code < TRACKER_BUTTONS ? tracker.buttons[b.code] : 0;
      break;
    default:
      break;
  }
}

// The hat steps its axis while one of its two buttons is held; `down` moves it toward -128.
void step_hat(Controls* c, int a, bool down, bool up) {
  // Mode is set to 1 on every call, whatever the file held; with both buttons off the axis snaps
  // to 0.
  c->mode[a] = 1;
  if (!down && !up) {
    c->axes[a] = 0;
    return;
  }
  // Inversion swaps the buttons rather than negating the value.
  if (c->invert[a]) std::swap(down, up);
  // The limit is tested before the step: with hat_step 12 the axis runs 0, -12, ..., -120, -132,
  // up to one step past the limit; poll_controls clamps it afterwards.
  if (down && c->axes[a] > -AXIS_LIMIT) c->axes[a] -= c->hat_step;
  if (up && c->axes[a] < AXIS_LIMIT) c->axes[a] += c->hat_step;
}

void poll_axis(Controls* c, int a, int32_t sensitivity) {
  // Shift counts that scale mouse motion. At sensitivity 4, s1 is 0, so an absolute axis takes dx
  // as it is; an accumulating axis adds dx >> 4 on axes 0 and 1 (dx 40 adds 2) and dx >> 2 on the
  // others (40 adds 10). Higher sensitivity shrinks the motion.
  int32_t s1 = std::max(sensitivity - 4, 0);
  int32_t s2 = a < 2 ? sensitivity : std::max(sensitivity - 2, 0);
  bool inverted = c->invert[a] != 0;
  int32_t& axis = c->axes[a];
  auto signed_value = [inverted](int32_t v) { return inverted ? -v : v; };
  switch (c->axis_source[a]) {
    case AXIS_JOY1_X:
      axis = signed_value(joystick.x);
      break;
    case AXIS_JOY1_Y:
      axis = signed_value(joystick.y);
      break;
    case AXIS_JOY2_X:
      axis = signed_value(joystick.axis3);
      break;
    case AXIS_JOY2_Y:
      axis = signed_value(joystick.axis4);
      break;
    case AXIS_MOUSE_X:
    case AXIS_MOUSE_Y: {
      int32_t d = c->axis_source[a] == AXIS_MOUSE_X ? mouse.dx : mouse.dy;
      // Mode non-zero: the axis is this poll's motion alone; mode 0 adds each poll's motion to
      // what the axis holds, so it stays put when the mouse stops.
      if (c->mode[a]) {
        axis = signed_value(d) >> s1;
      } else if (inverted) {
        axis -= d >> s2;
      } else {
        axis += d >> s2;
      }
      break;
    }
    case AXIS_KEYBOARD_X1:
    case AXIS_KEYBOARD_Y1:
    case AXIS_KEYBOARD_X2:
    case AXIS_KEYBOARD_Y2:
      // Zeroed here; ramp_axis in poll_controls builds the value up again from the move and head
      // bindings.
      axis = 0;
      break;
    case AXIS_JOY_HAT_X:
      // X steps on joystick buttons 6 (down) and 7, Y on 4 (down) and 5; on a Thrust/Wingman,
      // poll_controls sets these from the hat count.
      step_hat(c, a, joystick.buttons[6] != 0, joystick.buttons[7] != 0);
      break;
    case AXIS_JOY_HAT_Y:
      step_hat(c, a, joystick.buttons[4] != 0, joystick.buttons[5] != 0);
      break;
    case AXIS_VR_X:
      // Tracker values are taken as they are: inversion does not apply.
      axis = tracker.yaw;
      break;
    case AXIS_VR_Y:
      axis = tracker.pitch;
      break;
    case AXIS_VR_X2:
      axis = tracker.puck_x;
      break;
    case AXIS_VR_Y2:
      axis = tracker.puck_y;
      break;
    case AXIS_ORB1_Z:
      axis = signed_value(joystick.orb_z1);
      break;
    case AXIS_ORB2_Z:
      axis = signed_value(joystick.orb_z2);
      break;
    default:
      // Any other source leaves the axis with its last value.
      break;
  }
}

}  // namespace

// State is cleared along with the new source so that no reading from the old one carries over;
// ramp is left as it is.
void set_binding(ControlBinding* binding, uint8_t source, int32_t code) {
  binding->source = source;
  binding->code = code;
  binding->state = 0;
}

// While the binding is held, ramp grows by 32 each call up to 128, and that amount is added each
// call; release resets it. Not inverted, direction -1 adds and +1 subtracts: Move Right held on a
// keyboard axis 0 gives 32, 64, 96, then 128 on every later poll.
void ramp_axis(Controls* c, int b, int axis, int direction) {
  if (b < 0 || b >= NUM_BINDINGS || axis < 0 || axis >= NUM_AXES) return;
  ControlBinding& binding = c->bindings[b];
  if (!binding.state) {
    binding.ramp = 0;
    return;
  }
  binding.ramp = static_cast<int16_t>(std::min(binding.ramp + RAMP_STEP, RAMP_MAX));
  c->axes[axis] += c->invert[axis] ? direction * binding.ramp : -direction * binding.ramp;
}

// Returns 0 for any accepted version, however short the rest of the file, and 1 for a missing,
// oversized or unknown-version file, which changes nothing.
int load_player_config(Controls* c, const char* name) {
  std::vector<uint8_t> bytes;
  if (!read_settings_file(name, bytes)) return 1;
  FieldReader f{bytes};
  int32_t version = 0;
  if (!f.i32(version) || (version != VERSION_6969 && version != VERSION_7000 && version != VERSION_7001 &&
                          version != PLAYER_CONFIG_VERSION)) {
    return 1;
  }
  // Cleared first because only the current version holds the tracker words: an older file leaves
  // the tracker off.
  tracker.enabled = 0;
  tracker.model = 0;
  DeviceWords words = device_words();
  f.i32(joystick.enabled);
  f.i32(joystick.model);
  for (float* v : words.calibration) f.f32(*v);
  for (int32_t* v : words.hat_limits) f.i32(*v);
  f.i32(mouse.sensitivity);
  for (int a = 0; a < NUM_AXES; ++a) {
    f.u8(c->axis_source[a]);
    f.i32(c->invert[a]);
    f.i32(c->mode[a]);
  }
  for (ControlBinding& b : c->bindings) {
    f.u8(b.source);
    f.i32(b.code);
  }
  // A 6969 file: every binding from Pause to the end goes back to its default, and then the two
  // pickup bindings take the fire bindings' source and code.
  if (version == VERSION_6969) {
    for (int i = BIND_PAUSE; i < NUM_BINDINGS; ++i) {
      set_binding(&c->bindings[i], DEFAULT_BINDINGS[i].source, DEFAULT_BINDINGS[i].code);
    }
    set_binding(&c->bindings[BIND_PICKUP_PRIMARY], c->bindings[BIND_PRIMARY_FIRE].source,
                c->bindings[BIND_PRIMARY_FIRE].code);
    set_binding(&c->bindings[BIND_PICKUP_SECONDARY], c->bindings[BIND_SECONDARY_FIRE].source,
                c->bindings[BIND_SECONDARY_FIRE].code);
  }
  if (version == PLAYER_CONFIG_VERSION) {
    f.i32(tracker.enabled);
    f.i32(tracker.model);
  }

  // Everything that later indexes a table or sizes a shift is checked here, once.
  for (ControlBinding& b : c->bindings) {
    // A SOURCE_NONE binding also lands here and is rewritten as SOURCE_NONE, code 0.
    if (!binding_valid(b.source, b.code)) set_binding(&b, SOURCE_NONE, 0);
  }
  if (joystick.model < 0 || joystick.model >= JOYSTICK_MODELS) joystick.model = 0;
  if (tracker.model < 0 || tracker.model >= TRACKER_MODELS) tracker.model = 0;
  // The sensitivity becomes shift counts in poll_axis, so it is bounded here.
  mouse.sensitivity = std::clamp(mouse.sensitivity, 0, MOUSE_SENSITIVITY_MAX);
  return 0;
}

// True when the named file loads and its axis and binding settings match c's; device words are not
// compared. Fields a short file lacks start as c's own and so compare equal.
bool player_config_binds_as(const Controls* c, const char* name) {
  // Read by the one reader into copies; the device records it also sets are put back.
  Controls read = *c;
  // load_player_config writes the device globals as it reads, so they are kept and put back: the
  // check changes nothing outside.
  const JoystickState joystick_kept = joystick;
  const MouseState mouse_kept = mouse;
  const TrackerState tracker_kept = tracker;
  const bool loaded = load_player_config(&read, name) == 0;
  joystick = joystick_kept;
  mouse = mouse_kept;
  tracker = tracker_kept;
  if (!loaded) return false;
  for (int a = 0; a < NUM_AXES; ++a)
    if (read.axis_source[a] != c->axis_source[a] || read.invert[a] != c->invert[a] || read.mode[a] != c->mode[a])
      return false;
  for (int i = 0; i < NUM_BINDINGS; ++i)
    if (read.bindings[i].source != c->bindings[i].source || read.bindings[i].code != c->bindings[i].code) return false;
  return true;
}

// Fields in the order load_player_config reads them, always under PLAYER_CONFIG_VERSION and with
// the tracker words; returns whether the write succeeded.
bool save_player_config(const Controls* c, const char* name) {
  std::string out;
  DeviceWords words = device_words();
  le::put_i32(out, PLAYER_CONFIG_VERSION);
  le::put_i32(out, joystick.enabled);
  le::put_i32(out, joystick.model);
  for (float* v : words.calibration) le::put_f32(out, *v);
  for (int32_t* v : words.hat_limits) le::put_i32(out, *v);
  le::put_i32(out, mouse.sensitivity);
  for (int a = 0; a < NUM_AXES; ++a) {
    le::put_u8(out, c->axis_source[a]);
    le::put_i32(out, c->invert[a]);
    le::put_i32(out, c->mode[a]);
  }
  for (const ControlBinding& b : c->bindings) {
    le::put_u8(out, b.source);
    le::put_i32(out, b.code);
  }
  le::put_i32(out, tracker.enabled);
  le::put_i32(out, tracker.model);
  return save_settings_file(name, out);
}

void init_controls(Controls* c) {
  // The hat's step per poll, used by step_hat; the settings file does not hold it.
  c->hat_step = 12;
  std::fill(std::begin(joy_axis_absent), std::end(joy_axis_absent), 0);
  // The defaults go in first: a file that ends early overrides only the fields it holds, and
  // shut-down saves a whole set rather than blanks.
  set_defaults(c);
  // Set before the load, so with no file the joystick stays off even if a stick answers.
  joystick.enabled = 0;
  mouse.sensitivity = DRIVER_SENSITIVITY;
  bool loaded = load_player_config(c, "player.cfg") == 0;
  // The six-axis controller has its own driver, not the game port: the file's word stands.
  if (loaded) {
    // For the other models, the file's word is replaced by whether axis bit 1 answers now.
    const bool on = joystick.model == JOY_MODEL_SIX_AXIS ? joystick.enabled != 0 : axis_answers(1);
    joystick.enabled = on ? 1 : 0;
  }
  const int32_t axis_bits[4] = {1, 2, 4, 8};
  bool answers[4];
  // Each axis bit is probed once; joy_axis_absent[i] becomes 1 for an axis with no count in range.
  for (int i = 0; i < 4; ++i) answers[i] = axis_answers(axis_bits[i]);
  for (int i = 0; i < 4; ++i) joy_axis_absent[i] = answers[i] ? 0 : 1;
  key_init();
  // Both cleared, so the first poll compares against all-off.
  for (int i = 0; i < NUM_BINDINGS; ++i) {
    c->bindings[i].state = 0;
    c->previous_state[i] = 0;
  }
  // The driver reset puts the sensitivity back to 4; the player's saved setting wins.
  int32_t sensitivity = mouse.sensitivity;
  mouse_init(&mouse);
  if (loaded) mouse.sensitivity = sensitivity;
  // The tracker starts only when the file enabled it.
  if (tracker.enabled) tracker_init(&tracker);
  c->joystick_model = joystick.model;
  c->mouse_buttons = mouse.button_count;
}

// Saves on every shut-down, changed or not; a failed write keeps the old file and prints a console
// line.
void close_controls(Controls* c) {
  key_close();
  save_player_config(c, "PLAYER.CFG");
  if (tracker.open) tracker_close(&tracker);
}

// Samples one binding now, on a copy: the stored state and previous_state are untouched, so the
// next poll's newly_on is unaffected. Mouse buttons are read afresh; joystick and tracker give
// their last polled values.
bool binding_held_now(const Controls* c, int binding) {
  if (binding < 0 || binding >= NUM_BINDINGS) return false;
  ControlBinding b = c->bindings[binding];
  if (b.source == SOURCE_MOUSE && mouse.present) mouse_read_buttons(&mouse);
  poll_binding(b);
  return b.state != 0;
}

void poll_controls(Controls* c) {
  // Taken before any device is read, so newly_on compares this poll with the last.
  for (int i = 0; i < NUM_BINDINGS; ++i) c->previous_state[i] = c->bindings[i].state;
  // Each device is read once per poll; poll_binding and poll_axis then use these records.
  if (mouse.present) mouse_read(&mouse);
  if (joystick.enabled) joy_poll(&joystick);
  if (tracker.enabled) tracker_read(&tracker);

  // The hat's raw count only means something while the joystick is read.
  if (joystick.model == THRUST_WINGMAN && joystick.enabled) {
    int32_t v = joystick.axis4;
    const int32_t* limit = joystick.hat_limits;  // 1/8, 7/8, 5/8, 3/8
    // With the limits in record order, a count at or below the 1/8 limit is button 4, up to 3/8
    // button 7, up to 5/8 button 5, up to 7/8 button 6, and above that none. The loop replaces
    // what joy_poll left in buttons 4 to 7.
    int pressed = v <= limit[0] ? 4 : v <= limit[3] ? 7 : v <= limit[2] ? 5 : v <= limit[1] ? 6 : -1;
    for (int b = 4; b <= 7; ++b) joystick.buttons[b] = b == pressed ? 1 : 0;
  }

  for (int i = 0; i < 4; ++i) {
    // The previous and current arrow states let callers see a key go down or up between two polls.
    c->arrows_before[i] = c->arrows_now[i];
    c->arrows_now[i] = key_down(ARROW_KEYS[i]);
  }

  for (ControlBinding& b : c->bindings) poll_binding(b);

  // Clamped again so poll_axis's shift counts stay in range even if the sensitivity changed since
  // the load.
  int32_t sensitivity = std::clamp(mouse.sensitivity, 0, MOUSE_SENSITIVITY_MAX);
  for (int a = 0; a < NUM_AXES; ++a) poll_axis(c, a, sensitivity);

  // Ramps add on top of each axis's own reading, and each pair is clamped afterwards, so a stick
  // and a held key add up but never pass the limit.
  ramp_axis(c, BIND_MOVE_RIGHT, 0, -1);
  ramp_axis(c, BIND_MOVE_LEFT, 0, +1);
  c->axes[0] = clamp_axis(c->axes[0], AXIS_LIMIT);
  ramp_axis(c, BIND_MOVE_BACK, 1, -1);
  ramp_axis(c, BIND_MOVE_FORWARD, 1, +1);
  c->axes[1] = clamp_axis(c->axes[1], AXIS_LIMIT);
  ramp_axis(c, BIND_HEAD_RIGHT, 2, -1);
  ramp_axis(c, BIND_HEAD_LEFT, 2, +1);
  // A mouse-driven head axis ranges to 400 on X and 256 on Y; every other axis stays within 128.
  c->axes[2] = clamp_axis(c->axes[2], c->axis_source[2] == AXIS_MOUSE_X ? HEAD_MOUSE_X_LIMIT : AXIS_LIMIT);
  ramp_axis(c, BIND_HEAD_DOWN, 3, -1);
  ramp_axis(c, BIND_HEAD_UP, 3, +1);

  // Edge-triggered: each action fires once per press, on the poll where it goes down; calibration
  // also needs calibrate_allowed.
  if (newly_on(c, BIND_CALIBRATE) && calibrate_allowed) joy_calibrate(&joystick);
  c->axes[3] = clamp_axis(c->axes[3], c->axis_source[3] == AXIS_MOUSE_Y ? HEAD_MOUSE_Y_LIMIT : AXIS_LIMIT);
  if (newly_on(c, BIND_CAPTURE_SCREEN)) save_screenshot();
  if (newly_on(c, BIND_CHANGE_VISUAL)) next_visual_hook();
}

// Later finds overwrite earlier ones, so with several inputs held the last in scan order wins: the
// highest key code, then mouse, joystick and tracker buttons, with the tracker over all. Enter is
// never taken. Returns false, leaving the binding alone, when nothing is held.
bool capture_binding(Controls* c, int n) {
  if (n < 0 || n >= NUM_BINDINGS) return false;
  int source = -1;
  int32_t code = 0;
  auto found = [&](int s, int32_t k) {
    source = s;
    code = k;
  };
  for (int k = 0; k < 256; ++k) {
    if (k != KEY_ENTER && key_state[k]) found(SOURCE_KEY, k);
  }
  if (mouse.left) found(SOURCE_MOUSE, 0);
  if (mouse.right) found(SOURCE_MOUSE, 1);
  if (mouse.middle) found(SOURCE_MOUSE, 2);
  for (int b = 0; b < 4; ++b) {
    if (joystick.buttons[b]) found(SOURCE_JOYSTICK, b);
  }
  // Joystick buttons from 4 up count only for the Flightstick Pro model, and 8 and 9 only for the
  // six-axis model.
  if (joystick.model == FLIGHTSTICK_PRO) {
    for (int b = 4; b < JOYSTICK_BUTTONS; ++b) {
      if (joystick.buttons[b]) found(SOURCE_JOYSTICK, b);
    }
  }
  if (joystick.model == SIX_AXIS) {
    for (int b : {8, 9}) {
      if (joystick.buttons[b]) found(SOURCE_JOYSTICK, b);
    }
  }
  for (int b = 0; b < TRACKER_BUTTONS; ++b) {
    if (tracker.buttons[b]) found(SOURCE_PUCK, b);
  }
  if (source < 0) return false;
  set_binding(&c->bindings[n], static_cast<uint8_t>(source), code);
  return true;
}

void wait_capture_binding(Controls* c, int n) {
  key_clear();
  // Each round lets a millisecond of machine time pass, so input arrives; closing the window
  // ends the wait.
  if (mouse.present) {
    // A left button already held when the wait starts is not taken: the loop waits for its release
    // first.
    do {
      mouse_read(&mouse);
      rtl_delay(1);
    } while (mouse.left && !machine_quit_requested());
  }
  // No timeout: only a captured input or a quit request ends the wait; on quit the binding is
  // unchanged.
  while (!machine_quit_requested()) {
    if (joystick.enabled) joy_poll(&joystick);
    if (mouse.present) mouse_read(&mouse);
    if (tracker.enabled) tracker_read(&tracker);
    if (capture_binding(c, n)) return;
    rtl_delay(1);
  }
}

// Mouse position and motion are zeroed with the axes, so an accumulating mouse axis restarts from
// 0.
void reset_axes(Controls* c) {
  mouse.x = mouse.y = 0;
  mouse.dx = mouse.dy = 0;
  for (int32_t& a : c->axes) a = 0;
  joystick.x = joystick.y = 0;
}

// Reports one change per call: it stops at the first key that differs from the saved copy and
// updates only that one, so two changed keys take two calls to report. The copy starts all zero.
bool keys_changed() {
  static uint8_t saved[KEY_CODES];
  for (int k = 0; k < KEY_CODES; ++k) {
    if (saved[k] != key_state[k]) {
      saved[k] = key_state[k];
      return true;
    }
  }
  return false;
}

void clear_keys() { key_clear(); }

bool ctrl_x_held() { return key_state[KEY_CTRL] && key_state[KEY_X]; }

// A missing or oversized file keeps the current values and skips the bounding; a short file sets
// only the leading words it holds.
void load_stereo_config() {
  std::vector<uint8_t> bytes;
  if (!read_settings_file(dos_path("stereo.cfg").c_str(), bytes)) return;
  FieldReader f{bytes};
  for (int32_t* v : {&sky_parallax, &shift_parallax, &cockpit_parallax, &terrain_parallax, &head_tracking}) f.i32(*v);
  hold_stereo_values();
}

// head_tracking is left as read.
void hold_stereo_values() {
  sky_parallax = std::clamp(sky_parallax, 0, 160);
  shift_parallax = std::clamp(shift_parallax, 0, 160);
  cockpit_parallax = std::clamp(cockpit_parallax, 0, 1024);
  terrain_parallax = std::clamp(terrain_parallax, 0, 1024);
}

// Same order as load_stereo_config reads; a failed write keeps the old file and prints a console
// line.
void save_stereo_config() {
  std::string out;
  for (int32_t v : {sky_parallax, shift_parallax, cockpit_parallax, terrain_parallax, head_tracking})
    le::put_i32(out, v);
  save_settings_file(dos_path("stereo.cfg").c_str(), out);
}
