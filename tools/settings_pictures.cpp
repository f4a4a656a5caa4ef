#include "tools/settings_pictures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tools/font_writer.h"
#include "tools/noise.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

constexpr int W = 640, H = 480;
constexpr int GREY = 72, STEEL = 240;

uint8_t grey(double t) { return uint8_t(GREY + std::clamp(int(t * 31 + 0.5), 0, 31)); }

struct Box {
  int x1, y1, x2, y2;
};

struct Panel {
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H, 0);

  void put(int x, int y, uint8_t c) {
    if (x >= 0 && x < W && y >= 0 && y < H) px[size_t(y) * W + x] = c;
  }
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(y0, 0); y <= std::min(y1, H - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, W - 1); ++x) put(x, y, c);
  }
  // Brushed metal with a light from above.
  void metal(int x0, int y0, int x1, int y1, double base, uint32_t seed) {
    for (int y = std::max(y0, 0); y <= std::min(y1, H - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, W - 1); ++x) {
        const double grain = 0.04 * value_noise(x / 23.0, y / 2.0, 28, 240, seed);
        put(x, y, grey(base + grain - 0.05 * double(y - y0) / std::max(1, y1 - y0)));
      }
  }
  void bevel(const Box& b, uint8_t light, uint8_t dark) {
    for (int x = b.x1; x <= b.x2; ++x) {
      put(x, b.y1, light);
      put(x, b.y2, dark);
    }
    for (int y = b.y1; y <= b.y2; ++y) {
      put(b.x1, y, light);
      put(b.x2, y, dark);
    }
  }
  // A button: a dark recess inside a raised rim, just inside the game's rectangle.
  void button(const Box& b, uint8_t face = grey(0.18)) {
    fill(b.x1, b.y1, b.x2, b.y2, face);
    bevel(b, grey(0.7), grey(0.05));
  }
  int text_width(const std::string& text) const {
    int w = 0;
    for (unsigned char ch : text) {
      const std::vector<uint8_t> cell = lettering_cell(16, ch, 1);
      int right = -1;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (cell[size_t(y) * 16 + x]) right = std::max(right, x);
      w += ch == ' ' ? 8 : right + 2;
    }
    return w;
  }
  void text(const std::string& text, int x, int y, uint8_t ink) {
    for (unsigned char ch : text) {
      const std::vector<uint8_t> cell = lettering_cell(16, ch, 1);
      int right = -1;
      for (int cy = 0; cy < 16; ++cy)
        for (int cx = 0; cx < 16; ++cx)
          if (cell[size_t(cy) * 16 + cx]) {
            put(x + cx, y + cy, ink);
            right = std::max(right, cx);
          }
      x += ch == ' ' ? 8 : right + 2;
    }
  }
  // Text in the game's own 640x480 font (widths as the game takes them: rightmost ink + 2),
  // for labels that share a row with the values the game draws.
  int caption_width(const std::string& text) const {
    int w = 0;
    for (unsigned char ch : text) w += cell_width(font_cell(16, ch, 1), ch);
    return w;
  }
  void caption(const std::string& text, int x, int y, uint8_t ink) {
    for (unsigned char ch : text) {
      const std::vector<uint8_t> cell = font_cell(16, ch, 1);
      for (int cy = 0; cy < 16; ++cy)
        for (int cx = 0; cx < 16; ++cx)
          if (cell[size_t(cy) * 16 + cx]) put(x + cx, y + cy, ink);
      x += cell_width(cell, ch);
    }
  }
  static int cell_width(const std::vector<uint8_t>& cell, unsigned char ch) {
    int right = -1;
    for (int cy = 0; cy < 16; ++cy)
      for (int cx = 0; cx < 16; ++cx)
        if (cell[size_t(cy) * 16 + cx]) right = std::max(right, cx);
    return ch == ' ' ? 3 : right + 2;
  }
  // Text in the small 8x8 font, for the captions of narrow buttons.
  void small(const std::string& text, int x, int y, uint8_t ink) {
    for (size_t i = 0; i < text.size(); ++i) {
      const std::vector<uint8_t> cell = font_cell(8, static_cast<unsigned char>(text[i]), 1);
      for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
          if (cell[size_t(cy) * 8 + cx]) put(x + int(i) * 8 + cx, y + cy, ink);
    }
  }
  void small_label(const Box& b, const std::string& t, uint8_t ink) {
    small(t, (b.x1 + b.x2 + 1) / 2 - int(t.size()) * 4, (b.y1 + b.y2 + 1) / 2 - 4, ink);
  }
  // A label centred in a button's area.
  void label(const Box& b, const std::string& t, uint8_t ink) {
    text(t, (b.x1 + b.x2) / 2 - text_width(t) / 2, (b.y1 + b.y2) / 2 - 6, ink);
  }
  // An exit area: a darker doorway with an arrow pointing out.
  void exit_area(const Box& b, bool left) {
    metal(b.x1, b.y1, b.x2, b.y2, 0.22, 77);
    bevel(b, grey(0.45), grey(0.08));
    const int cy = (b.y1 + b.y2) / 2, cx = (b.x1 + b.x2) / 2;
    for (int k = 0; k < 14; ++k)
      for (int y = cy - k; y <= cy + k; ++y) put(left ? cx - 10 + k : cx + 10 - k, y, uint8_t(STEEL + 5));
  }
};

Palette with_readable(std::initializer_list<std::pair<int, std::array<uint8_t, 3>>> colours) {
  Palette p = general_palette();
  for (const auto& [index, rgb] : colours)
    for (int k = 0; k < 3; ++k) p[size_t(index) * 3 + k] = rgb[size_t(k)];
  return p;
}

}  // namespace

std::vector<uint8_t> make_options_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.32, 311);
  const uint8_t ink = 247, head = 253;
  p.exit_area({1, 1, 86, 478}, true);
  p.exit_area({560, 0, 639, 479}, false);
  p.exit_area({109, 302, 150, 431}, true);
  p.text("OPTIONS", 290, 20, head);
  // Sound switches: the game draws the values inside the boxes.
  p.text("Reverse Stereo", 100, 68, ink);
  p.button({296, 68, 311, 80});
  p.text("Pitch Shift", 100, 87, ink);
  p.button({286, 87, 311, 99});
  p.text("Sample Bits", 100, 105, ink);
  p.button({243, 105, 311, 117});
  p.label({243, 105, 311, 117}, "16/8", ink);
  p.text("Voice Cues", 330, 68, ink);
  p.button({445, 68, 470, 80});
  p.text("Briefings", 330, 87, ink);
  p.button({445, 87, 470, 99});
  // Volumes: the bars fill the troughs from the left.
  p.text("Effects", 170, 181, ink);
  p.text("Music", 170, 201, ink);
  for (int y : {183, 203}) {
    p.button({267, y, 281, y + 10});
    p.label({267, y, 281, y + 10}, "-", ink);
    p.button({292, y, 392, y + 10}, 72);
    p.button({402, y, 416, y + 10});
    p.label({402, y, 416, y + 10}, "+", ink);
  }
  p.button({455, 193, 479, 204});
  p.text("Test", 484, 194, ink);
  // Presets.
  p.text("Control Presets", 250, 265, head);
  const struct {
    Box b;
    const char* name;
  } presets[] = {{{162, 285, 266, 300}, "Keyboard"},   {{162, 303, 266, 318}, "Mouse"},
                 {{162, 321, 266, 336}, "Joy + Keys"}, {{271, 285, 375, 300}, "Flightstick"},
                 {{271, 303, 375, 318}, "Throttle"},   {{271, 321, 375, 336}, "Wingman"},
                 {{381, 285, 485, 300}, "Firebird"},   {{381, 303, 485, 318}, "Phoenix"},
                 {{381, 321, 485, 336}, "4 Axis"},     {{162, 340, 321, 354}, "Stick+Rudder"},
                 {{326, 340, 485, 354}, "Throttle+Rudder"}};
  for (const auto& preset : presets) {
    p.button(preset.b);
    p.label(preset.b, preset.name, ink);
  }
  p.button({253, 361, 389, 378});
  p.label({253, 361, 389, 378}, "Controls", ink);
  p.button({259, 383, 387, 400});
  p.label({259, 383, 387, 400}, "Calibrate", ink);
  return p.px;
}

Palette options_palette() { return general_palette(); }

std::vector<uint8_t> make_graphics_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.26, 417);
  const uint8_t ink = 247, head = 253;
  p.metal(76, 72, 528, 421, 0.34, 419);
  p.bevel({76, 72, 528, 421}, grey(0.6), grey(0.1));
  p.text("GRAPHICS & REALISM", 240, 30, head);
  p.exit_area({0, 1, 75, 478}, true);
  p.exit_area({529, 73, 639, 479}, false);
  // Sliders with their arrows.
  p.text("Textures", 90, 100, ink);
  p.text("View Distance", 90, 115, ink);
  for (int y : {102, 117}) {
    p.button({230, y, 242, y + 11});
    p.label({230, y, 242, y + 11}, "<", ink);
    p.button({248, y + 1, 370, y + 10}, 72);
    p.button({377, y, 390, y + 11});
    p.label({377, y, 390, y + 11}, ">", ink);
  }
  // The on/off switches: "Y" on the left, "N" on the right.
  const struct {
    const char* name;
    Box on, off;
  } pairs[] = {{"Shadows", {234, 136, 249, 144}, {257, 134, 274, 144}},
               {"Detail", {234, 151, 249, 159}, {257, 149, 274, 159}},
               {"Terrain", {234, 167, 257, 179}, {265, 167, 284, 177}},
               {"Sky", {234, 184, 249, 192}, {257, 182, 274, 192}},
               {"3D shield", {234, 199, 249, 207}, {257, 197, 274, 207}},
               {"640x480", {234, 211, 277, 222}, {285, 212, 328, 222}},
               {"Invincible", {205, 275, 220, 283}, {228, 273, 245, 283}},
               {"Full ammo", {205, 294, 220, 302}, {228, 292, 245, 302}},
               {"Auto aim", {205, 312, 220, 320}, {228, 310, 245, 320}},
               {"Blasts", {205, 330, 220, 338}, {228, 328, 245, 338}},
               {"Torso twist", {205, 347, 220, 356}, {228, 346, 245, 356}}};
  for (const auto& pair : pairs) {
    p.text(pair.name, 84, pair.off.y1, ink);
    p.button(pair.on);
    p.label(pair.on, "Y", ink);
    p.button(pair.off);
    p.label(pair.off, "N", ink);
  }
  p.text("Display", 90, 226, ink);
  const struct {
    Box b;
    const char* name;
  } labelled[] = {{{232, 224, 263, 237}, "Off"}, {{269, 224, 317, 237}, "1"}, {{318, 224, 369, 237}, "2"},
                  {{377, 224, 426, 237}, "LCD"},  {{343, 148, 378, 161}, "0"},    {{389, 148, 408, 161}, "1"},
                  {{415, 148, 438, 161}, "2"},    {{445, 148, 468, 162}, "3"},    {{475, 148, 514, 162}, "4"},
                  {{332, 178, 373, 189}, "-4"},   {{380, 178, 405, 189}, "-2"},   {{412, 178, 451, 189}, "0"},
                  {{459, 178, 484, 190}, "+4"},   {{491, 178, 532, 190}, "+8"},   {{354, 294, 379, 304}, "1"},
                  {{385, 292, 423, 302}, "2"},    {{433, 292, 457, 302}, "3"},    {{467, 292, 502, 302}, "4"},
                  {{374, 246, 482, 258}, "Done"}};
  for (const auto& l : labelled) {
    p.button(l.b);
    p.label(l.b, l.name, ink);
  }
  p.text("Detail presets", 343, 132, ink);
  p.text("Brightness", 380, 164, ink);
  p.text("Difficulty", 360, 274, ink);
  return p.px;
}

// The choices' outline (29) a clear yellow.
Palette graphics_palette() { return with_readable({{29, {63, 58, 10}}}); }

std::vector<uint8_t> make_controls_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.3, 523);
  const uint8_t ink = 247, head = 253;
  p.text("CONTROLS", 290, 1, head);
  p.text("Joystick", 20, 21, ink);
  p.button({107, 21, 219, 34});
  p.button({68, 36, 213, 49});
  const std::string calibrate = "Calibrate Joystick";
  p.caption(calibrate, 141 - p.caption_width(calibrate) / 2, 36, ink);
  // The labels of the mouse's row end before the game's button count (x 284) and the bar (291).
  p.caption("Mouse", 278 - p.caption_width("Mouse"), 23, ink);
  p.caption("Speed", 285 - p.caption_width("Speed"), 36, ink);
  p.button({291, 38, 392, 47});
  p.button({475, 19, 587, 32}, grey(0.3));
  p.label({475, 19, 587, 32}, "Dead Zone", ink);
  p.button({475, 35, 587, 47});
  // The column heads, each over the values the game draws below it: the sources from x 154,
  // the narrow invert column ending at 312, the modes from 322.
  p.caption("Source", 154, 68, head);
  p.caption("Invert", 313 - p.caption_width("Invert"), 68, head);
  p.caption("Mode", 322, 68, head);
  const char* axes[4] = {"Turn", "Throttle", "Head X", "Head Y"};
  for (int i = 0; i < 4; ++i) {
    const int y1 = 85 + 20 * i, y2 = 99 + 20 * i;
    p.text(axes[i], 40, y1 + 2, ink);
    p.button({151, y1, 237, y2});
    p.button({294, y1, 312, y2});
    p.button({318, y1, 403, y2});
  }
  p.button({530, 86, 585, 100});
  // The recentre button is light: the game writes "Calibrate" on it in black.
  p.fill(530, 108, 585, 124, grey(0.85));
  // The binding rows: three columns of up to 16.
  p.metal(45, 198, 600, 478, 0.2, 529);
  p.bevel({45, 198, 600, 478}, grey(0.5), grey(0.05));
  p.text("ESC: back to Options", 420, 150, ink);
  return p.px;
}

// The values' colour (72) a warm amber on the black fields.
Palette controls_palette() { return with_readable({{72, {63, 46, 8}}}); }

std::vector<uint8_t> make_login_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.22, 631);
  p.metal(107, 38, 531, 378, 0.3, 633);
  p.bevel({107, 38, 531, 378}, grey(0.6), grey(0.08));
  p.text("MULTI-PLAYER", 262, 60, 253);
  p.exit_area({2, 52, 83, 372}, true);
  p.exit_area({566, 61, 639, 364}, false);
  p.fill(468, 435, 601, 468, grey(0.15));
  p.bevel({468, 435, 601, 468}, grey(0.5), grey(0.05));
  return p.px;
}

namespace {

// The network setup screen's texts: 248 the marks, 252 the own rows, 255 the rest.
constexpr uint8_t NET_INK = 247, NET_HEAD = 253;

// Components are 6-bit (0..63) like every palette here.
Palette net_palette() {
  return with_readable({{247, {50, 52, 55}}, {248, {63, 44, 10}}, {252, {27, 63, 30}},
                        {253, {37, 50, 63}}, {255, {63, 63, 63}}});
}

// What every panel of the setup screen's left strip holds: its frame, its title, the ready
// button and, unless it is a computer player's, the anarchy and cooperative buttons.
void net_panel_frame(Panel& p, const std::string& title) {
  p.metal(0, 0, 209, H - 1, 0.2, 517);
  p.bevel({0, 0, 209, H - 1}, grey(0.55), grey(0.05));
  p.text(title, 105 - p.text_width(title) / 2, 24, NET_HEAD);
  p.button({57, 448, 157, 468});
  p.label({57, 448, 157, 468}, "READY", NET_INK);
}

void net_team_buttons(Panel& p) {
  p.text("Team", 36, 128, NET_INK);
  p.button({169, 121, 189, 134});
  p.small_label({169, 121, 189, 134}, "+", NET_INK);
  p.button({169, 139, 189, 152});
  p.small_label({169, 139, 189, 152}, "-", NET_INK);
}

void net_mode_buttons(Panel& p, bool teams) {
  p.button({33, 62, 101, 79});
  p.small_label({33, 62, 101, 79}, "ANARCHY", NET_INK);
  p.button({127, 62, 195, 79});
  p.small_label({127, 62, 195, 79}, "COOP", NET_INK);
  if (!teams) return;
  p.button({33, 96, 101, 113});
  p.small_label({33, 96, 101, 113}, "TEAMS", NET_INK);
  net_team_buttons(p);
}

// A "+" and "-" pair with its caption; the game draws the number at (130, y + 9).
void net_stepper(Panel& p, const std::string& caption, int y1, int y2) {
  p.text(caption, 36, y1 + 4, NET_INK);
  p.fill(122, y1 + 4, 158, y2 - 2, grey(0.08));
  p.button({164, y1, 178, y2});
  p.small_label({164, y1, 178, y2}, "-", NET_INK);
  p.button({182, y1, 196, y2});
  p.small_label({182, y1, 196, y2}, "+", NET_INK);
}

// The option columns of a row, as the game draws them (x of each, small captions above).
void net_option_captions(Panel& p, int y) {
  const std::pair<int, const char*> columns[] = {{310, "TM"},  {333, "MODE"}, {377, "SH"},  {401, "RG"},
                                                 {435, "AM"},  {459, "WPN"},  {494, "MAP"}, {526, "BOT"},
                                                 {567, "CP"},  {588, "MIS"}};
  for (const auto& [x, caption] : columns) p.small(caption, x, y, NET_HEAD);
}

std::vector<uint8_t> panel_of(const Panel& p) {
  std::vector<uint8_t> out(size_t(210) * H);
  for (int y = 0; y < H; ++y)
    std::copy(p.px.begin() + y * W, p.px.begin() + y * W + 210, out.begin() + size_t(y) * 210);
  return out;
}

}  // namespace

std::vector<uint8_t> make_net_setup_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.24, 419);
  // The anarchy panel on the left: every vote button.
  net_panel_frame(p, "VOTE");
  net_mode_buttons(p, true);
  p.button({33, 170, 100, 186});
  p.small_label({33, 170, 100, 186}, "SHIELDS", NET_INK);
  p.button({127, 170, 195, 187});
  p.small_label({127, 170, 195, 187}, "REGEN", NET_INK);
  p.button({66, 200, 156, 218});
  p.small_label({66, 200, 156, 218}, "UNLIM AMMO", NET_INK);
  p.small("MAP", 40, 240, NET_HEAD);
  p.small("WEAPON", 89, 240, NET_HEAD);
  p.small("BOTS", 159, 240, NET_HEAD);
  const char* maps[4] = {"FULL", "NOMAP", "HALF", "NONE"};
  const Box map_boxes[4] = {{31, 253, 73, 269}, {31, 275, 73, 291}, {31, 297, 73, 313}, {31, 320, 73, 335}};
  for (int k = 0; k < 4; ++k) {
    p.button(map_boxes[k]);
    p.small_label(map_boxes[k], maps[k], NET_INK);
  }
  const char* classes[3] = {"LT", "MED", "HVY"};
  const Box items[3] = {{92, 254, 134, 270}, {92, 276, 134, 292}, {92, 298, 134, 314}};
  const Box chassis[3] = {{154, 254, 196, 270}, {154, 277, 196, 292}, {154, 299, 196, 314}};
  for (int k = 0; k < 3; ++k) {
    p.button(items[k]);
    p.small_label(items[k], classes[k], NET_INK);
    p.button(chassis[k]);
    p.small_label(chassis[k], classes[k], NET_INK);
  }
  net_stepper(p, "CPUs", 343, 363);
  net_stepper(p, "Mission", 374, 397);
  // The roster on the right, the two views above it and the agreed options below.
  p.text("PLAYERS", 380, 44, NET_HEAD);
  p.button({253, 17, 353, 37});
  p.label({253, 17, 353, 37}, "COMMENTS", NET_INK);
  p.button({500, 17, 600, 37});
  p.label({500, 17, 600, 37}, "OPTIONS", NET_INK);
  p.fill(212, 78, 627, 384, grey(0.06));
  p.bevel({211, 77, 628, 385}, grey(0.04), grey(0.5));
  net_option_captions(p, 66);
  p.fill(222, 426, 630, 470, grey(0.08));
  p.bevel({221, 425, 631, 471}, grey(0.04), grey(0.5));
  net_option_captions(p, 400);
  p.small("AGREED", 231, 408, NET_HEAD);
  return p.px;
}

std::vector<uint8_t> make_net_panel(int kind) {
  Panel p;
  if (kind == 1) {
    net_panel_frame(p, "COMPUTER");
    net_team_buttons(p);
    p.small("RIGHT CLICK ITS ROW", 29, 200, NET_INK);
    p.small("TO CHANGE ITS TEAM", 33, 214, NET_INK);
  } else {
    net_panel_frame(p, "COOPERATIVE");
    net_mode_buttons(p, kind == 3);
    net_stepper(p, "World", 374, 397);
  }
  return panel_of(p);
}

namespace {

// A dark display glass in the blue ramp, faintly lit from its top edge, with scan lines.
void glass(Panel& p, const Box& b) {
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x) p.put(x, y, uint8_t((y - b.y1) < 3 || (y % 3) == 0 ? 169 : 168));
  p.bevel(b, grey(0.05), grey(0.55));
}

}  // namespace

std::vector<uint8_t> make_kill_score_picture() {
  Panel p;
  p.metal(0, 0, W - 1, H - 1, 0.2, 811);
  // One display glass over all but the foot, so that the vote screen's lines (which run where
  // the kill screen has its table and its lists) cross no frame. Faint rules lay out the kill
  // table: a column for each player from x 76 (30 apart), the score and team columns at 556 and
  // 586, the heads above y 27 and the deaths row below 219; below it the players' lines, who has
  // finished and the best runs.
  glass(p, {2, 2, 637, 413});
  const uint8_t rule = 171;
  for (int j = 0; j <= 16; ++j)
    for (int y = 4; y <= 233; ++y) p.put(72 + 30 * j, y, rule);
  for (int y = 4; y <= 233; ++y) p.put(581, y, rule);
  for (int x = 4; x <= 635; ++x) p.put(x, 27, rule), p.put(x, 219, rule), p.put(x, 236, rule);
  for (int y = 238; y <= 411; ++y) p.put(316, y, rule), p.put(534, y, rule);
  for (int x = 536; x <= 635; ++x) p.put(x, 276, rule), p.put(x, 376, rule);
  // The foot: a grille of ridges, where a click leaves the kill scores.
  for (int y = 420; y <= 474; y += 6)
    for (int x = 8; x <= 631; ++x) p.put(x, y, grey(0.42)), p.put(x, y + 1, grey(0.08));
  return p.px;
}

// 252 the vote marks (green), 254 the streak heads (amber), 255 the figures (white).
Palette kill_score_palette() {
  return with_readable({{252, {27, 63, 30}}, {254, {63, 44, 10}}, {255, {63, 63, 63}}});
}

bool write_graphix_cfg(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (int32_t v : {0xFC00, 1, 1, 63, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 1, 368, 368})
    for (int k = 0; k < 4; ++k) out.put(static_cast<char>((uint32_t(v) >> (8 * k)) & 0xFF));
  return bool(out);
}

bool write_settings_pictures(const std::string& screens_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(screens_folder, error);
  const fs::path dir(screens_folder);
  bool ok = write_pcx((dir / "optonbo2.pcx").string(), W, H, make_options_picture(), options_palette());
  ok = ok && write_palette_file((dir / "optgui.pal").string(), options_palette());
  ok = ok && write_pcx((dir / "graphix.pcx").string(), W, H, make_graphics_picture(), graphics_palette());
  ok = ok && write_palette_file((dir / "graphgui.pal").string(), graphics_palette());
  ok = ok && write_pcx((dir / "contgui1.pcx").string(), W, H, make_controls_picture(), controls_palette());
  ok = ok && write_palette_file((dir / "contgui.pal").string(), controls_palette());
  ok = ok && write_pcx((dir / "multplay.pcx").string(), W, H, make_login_picture(), general_palette());
  ok = ok && write_palette_file((dir / "multplay.pal").string(), general_palette());
  ok = ok && write_pcx((dir / "atnet1.pcx").string(), W, H, make_net_setup_picture(), net_palette());
  ok = ok && write_palette_file((dir / "netscrns.pal").string(), net_palette());
  ok = ok && write_pcx((dir / "killscre.pcx").string(), W, H, make_kill_score_picture(), kill_score_palette());
  ok = ok && write_palette_file((dir / "killscre.pal").string(), kill_score_palette());
  const std::pair<int, const char*> panels[] = {{1, "computer.pcx"}, {2, "coop.pcx"}, {3, "coopteam.pcx"}};
  for (const auto& [kind, file] : panels)
    ok = ok && write_pcx((dir / file).string(), 210, H, make_net_panel(kind), net_palette());
  return ok;
}

}  // namespace datagen
