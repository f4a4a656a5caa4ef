#include "tools/controls_writer.h"

#include <cstring>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

// Binding sources and the axis sources the presets use.
constexpr uint8_t MOUSE = 1, JOYSTICK = 2, KEY = 3;
constexpr uint8_t JOY1_X = 1, JOY1_Y = 2, JOY2_X = 3, JOY2_Y = 4, MOUSE_X = 5, MOUSE_Y = 6;
constexpr uint8_t KEYBOARD_X1 = 7, KEYBOARD_Y1 = 8, KEYBOARD_X2 = 9, KEYBOARD_Y2 = 10;
constexpr uint8_t HAT_X = 11, HAT_Y = 12;

// Binding numbers the presets change.
constexpr int PRIMARY_FIRE = 0, SECONDARY_FIRE = 1, INVERT_SECONDARIES = 2, PITCH_TURRET = 3, TARGET = 4;
constexpr int NEXT_TARGET = 20, AUTO_AIM = 21, PICKUP_PRIMARY = 37, PICKUP_SECONDARY = 38, TOGGLE_SEC_1 = 39;

// Joystick models.
constexpr int32_t GENERIC = 1, FLIGHTSTICK = 2, THRUST_WINGMAN = 3, FOUR_AXIS = 4;

void bind(PlayerConfigFile& f, int binding, uint8_t source, int32_t code) { f.bindings[binding] = {source, code}; }

void set_axes(PlayerConfigFile& f, uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3) {
  const uint8_t sources[4] = {a0, a1, a2, a3};
  for (int a = 0; a < 4; ++a) f.axes[a] = {sources[a], 0, 1};
}

// Fire and pickup on the same two inputs, as the game's own defaults have them.
void fire_on(PlayerConfigFile& f, uint8_t source, int32_t primary, int32_t secondary) {
  bind(f, PRIMARY_FIRE, source, primary);
  bind(f, SECONDARY_FIRE, source, secondary);
  bind(f, PICKUP_PRIMARY, source, primary);
  bind(f, PICKUP_SECONDARY, source, secondary);
}

// A joystick of the given model with a plausible calibration: counts from 50 to 950 with the
// centre at 500, and the hat limits of a hat whose up and centre counts are 50 and 950.
PlayerConfigFile joystick_config(int32_t model) {
  PlayerConfigFile f = default_player_config();
  f.joystick_enabled = 1;
  f.joystick_model = model;
  const float calibration[12] = {50, 950, 50, 950, 500, 500, 50, 950, 50, 950, 500, 500};
  std::memcpy(f.calibration, calibration, sizeof calibration);
  const int32_t hat[4] = {112, 337, 562, 787};
  std::memcpy(f.hat_limits, hat, sizeof hat);
  bind(f, TARGET, JOYSTICK, 2);
  bind(f, NEXT_TARGET, JOYSTICK, 3);
  return f;
}

PlayerConfigFile keyboard_config() {
  PlayerConfigFile f = default_player_config();
  set_axes(f, KEYBOARD_X1, KEYBOARD_Y1, KEYBOARD_X2, KEYBOARD_Y2);
  fire_on(f, KEY, 57, 29);  // Space, Ctrl
  // Their default keys went to the fire buttons.
  bind(f, INVERT_SECONDARIES, KEY, 47);  // V
  bind(f, PITCH_TURRET, KEY, 25);        // P
  return f;
}

// Mouse X turns, the mouse's forward and back motion raises and lowers the gun (accumulated),
// the arrow keys walk and the head keys look around.
PlayerConfigFile mouse_config() {
  PlayerConfigFile f = default_player_config();
  set_axes(f, MOUSE_X, KEYBOARD_Y1, KEYBOARD_X2, MOUSE_Y);
  f.axes[3].mode = 0;
  fire_on(f, MOUSE, 0, 1);
  bind(f, NEXT_TARGET, MOUSE, 2);
  return f;
}

}  // namespace

std::string encode_player_config(const PlayerConfigFile& f) {
  std::string out;
  le::put_i32(out, f.version);
  le::put_i32(out, f.joystick_enabled);
  le::put_i32(out, f.joystick_model);
  for (float v : f.calibration) le::put_f32(out, v);
  for (int32_t v : f.hat_limits) le::put_i32(out, v);
  le::put_i32(out, f.mouse_sensitivity);
  for (const PlayerConfigFile::Axis& a : f.axes) {
    out.push_back(static_cast<char>(a.source));
    le::put_i32(out, a.invert);
    le::put_i32(out, a.mode);
  }
  for (const PlayerConfigFile::Binding& b : f.bindings) {
    out.push_back(static_cast<char>(b.source));
    le::put_i32(out, b.code);
  }
  if (f.version == 7002) {
    le::put_i32(out, f.tracker_enabled);
    le::put_i32(out, f.tracker_model);
  }
  return out;
}

bool write_player_config(const std::string& path, const PlayerConfigFile& file) {
  return write_file(path, encode_player_config(file));
}

PlayerConfigFile default_player_config() {
  PlayerConfigFile f;
  const int32_t keys[43] = {-1, -1, 57, 29, 20, 82, 83, 71, 79, 73, 81, 59, 60, 61, 62, 63, 64, 65, 66, 56, 49, 36,
                            77, 75, 80, 72, 55, 32, 74, 78, 17, 15, 88, 87, 1,  68, 67, -1, -1, 2,  3,  4,  5};
  for (int i = 0; i < 43; ++i) f.bindings[i] = {KEY, keys[i]};
  fire_on(f, JOYSTICK, 0, 1);
  set_axes(f, JOY1_X, JOY1_Y, HAT_X, HAT_Y);
  return f;
}

std::vector<ControlPreset> control_presets() {
  std::vector<ControlPreset> presets;
  presets.push_back({"keyboard.cfg", keyboard_config()});
  presets.push_back({"mouse.cfg", mouse_config()});

  PlayerConfigFile joykey = joystick_config(GENERIC);  // stick to walk, keys for the head
  set_axes(joykey, JOY1_X, JOY1_Y, KEYBOARD_X2, KEYBOARD_Y2);
  presets.push_back({"joykey.cfg", joykey});

  PlayerConfigFile flightsk = joystick_config(FLIGHTSTICK);  // throttle wheel, hat for the head
  set_axes(flightsk, JOY1_X, JOY2_Y, HAT_X, HAT_Y);
  presets.push_back({"flightsk.cfg", flightsk});

  PlayerConfigFile thrustms = joystick_config(THRUST_WINGMAN);  // four buttons and a hat
  set_axes(thrustms, JOY1_X, JOY1_Y, HAT_X, HAT_Y);
  presets.push_back({"thrustms.cfg", thrustms});

  PlayerConfigFile wingmanx = joystick_config(THRUST_WINGMAN);  // hat and a throttle slider
  set_axes(wingmanx, JOY1_X, JOY2_X, HAT_X, HAT_Y);
  presets.push_back({"wingmanx.cfg", wingmanx});

  PlayerConfigFile firebird = joystick_config(FLIGHTSTICK);  // many buttons: the secondaries on the stick
  set_axes(firebird, JOY1_X, JOY2_Y, HAT_X, HAT_Y);
  for (int i = 0; i < 4; ++i) bind(firebird, TOGGLE_SEC_1 + i, JOYSTICK, 8 + i);
  bind(firebird, INVERT_SECONDARIES, JOYSTICK, 12);
  bind(firebird, AUTO_AIM, JOYSTICK, 13);
  presets.push_back({"firebird.cfg", firebird});

  PlayerConfigFile phoenix = joystick_config(FOUR_AXIS);  // two sliders steer the head
  set_axes(phoenix, JOY1_X, JOY1_Y, JOY2_X, JOY2_Y);
  presets.push_back({"phoenix.cfg", phoenix});

  PlayerConfigFile four_axis = joystick_config(FOUR_AXIS);  // throttle on the fourth axis
  set_axes(four_axis, JOY1_X, JOY2_Y, JOY2_X, KEYBOARD_Y2);
  presets.push_back({"4axis.cfg", four_axis});

  PlayerConfigFile flghtrud = joystick_config(FLIGHTSTICK);  // pedals steer, wheel throttles, stick aims
  set_axes(flghtrud, JOY2_X, JOY2_Y, JOY1_X, JOY1_Y);
  presets.push_back({"flghtrud.cfg", flghtrud});

  PlayerConfigFile thrstrud = joystick_config(THRUST_WINGMAN);  // pedals steer, stick throttles and twists
  set_axes(thrstrud, JOY2_X, JOY1_Y, JOY1_X, HAT_Y);
  presets.push_back({"thrstrud.cfg", thrstrud});
  return presets;
}

PlayerConfigFile starter_player_config() { return mouse_config(); }

bool write_control_files(const std::string& start_dir) {
  std::filesystem::path dir(start_dir);
  bool ok = write_player_config((dir / "player.cfg").string(), starter_player_config());
  for (const ControlPreset& p : control_presets()) ok = ok && write_player_config((dir / p.file_name).string(), p.config);
  return ok;
}

}  // namespace datagen
