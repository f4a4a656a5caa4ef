#include "tools/squad_pictures.h"

#include <cmath>
#include <filesystem>

#include "tools/canvas.h"
#include "tools/noise.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

constexpr int W = 640, H = 480;
// Ramps of the general palette, dark to bright.
constexpr int GREY = 72, GREEN = 136, CYAN = 152, BLUE = 168, STEEL = 240, ORANGE = 120, YELLOW = 192;

uint8_t shade(int first, int count, double t) {
  return uint8_t(first + std::clamp(int(t * (count - 1) + 0.5), 0, count - 1));
}
uint8_t grey(double t) { return shade(GREY, 32, t); }
uint8_t steel(double t) { return shade(STEEL, 7, t); }
uint8_t ramp16(int first, double t) { return shade(first, 16, t); }

struct Rect {
  int x1, y1, x2, y2;
};
// The chambers' areas, the pods lying in perspective along them.
const std::vector<Rect> CHAMBER_AREAS[6] = {
    {{0, 86, 62, 301}, {62, 151, 96, 360}, {96, 205, 128, 424}, {128, 280, 175, 449}, {175, 327, 211, 424}},
    {{91, 117, 144, 150}, {117, 153, 164, 196}, {148, 199, 190, 245}, {175, 248, 219, 296}, {206, 300, 253, 339}},
    {{160, 126, 195, 173}, {183, 177, 222, 207}, {202, 209, 239, 236}, {222, 241, 260, 269}, {245, 272, 281, 298}},
    {{460, 141, 492, 175}, {441, 181, 473, 214}, {419, 217, 450, 247}, {401, 249, 430, 277}, {380, 278, 405, 304}},
    {{520, 119, 574, 173}, {476, 181, 539, 237}, {449, 243, 503, 287}, {414, 288, 465, 343}},
    {{475, 329, 622, 447}, {527, 250, 638, 312}, {564, 187, 639, 235}, {607, 105, 639, 191}}};
constexpr int CHAMBER_PLACES[6][2] = {{156, 316}, {214, 287}, {235, 255}, {373, 257}, {403, 279}, {468, 316}};
constexpr Rect CRYO_BUTTONS[3] = {{184, 431, 260, 456}, {296, 430, 372, 458}, {404, 429, 484, 459}};
constexpr const char* CRYO_LABELS[3] = {"LOAD", "NEW", "SAVE"};
constexpr int CRYO_BUTTON_PLACES[3][2] = {{160, 349}, {280, 349}, {400, 349}};

bool inside(const std::vector<Rect>& areas, int x, int y, int margin) {
  for (const Rect& r : areas)
    if (x >= r.x1 + margin && x <= r.x2 - margin && y >= r.y1 + margin && y <= r.y2 - margin) return true;
  return false;
}

void cryo_button(Picture& p, const Rect& r, const char* label, bool pressed, int dx, int dy) {
  const int x1 = r.x1 - dx, y1 = r.y1 - dy, x2 = r.x2 - dx, y2 = r.y2 - dy;
  p.fill(x1, y1, x2, y2, pressed ? ramp16(CYAN, 0.55) : steel(0.35));
  if (pressed) p.bevel(x1, y1, x2, y2, 2, steel(0.1), ramp16(CYAN, 0.9));
  else p.bevel(x1, y1, x2, y2, 2, steel(0.8), steel(0.0));
  const int tw = p.text_width(label);
  p.text(label, (x1 + x2 + 1 - tw) / 2 + (pressed ? 1 : 0), (y1 + y2 - 7) / 2 + (pressed ? 1 : 0),
         pressed ? uint8_t(255) : ramp16(CYAN, 0.8));
}

}  // namespace

std::vector<uint8_t> make_cryo_room_picture() {
  Picture p(W, H);
  // Cold hull plates, darker toward the floor.
  p.paint(0, 0, W - 1, H - 1, [](int x, int y) {
    double t = 0.22 + 0.05 * value_noise(x / 9.0, y / 9.0, 72, 54, 311) - 0.08 * y / H;
    if (x % 64 == 0 || y % 48 == 0) t -= 0.06;
    return shade(BLUE, 16, t);
  });
  // The hatch along the top, the way out.
  p.paint(0, 0, W - 1, 70, [](int x, int y) {
    double t = 0.35 + 0.1 * std::sin(x / 6.0) * (y < 60);
    return steel(t);
  });
  p.fill(0, 66, W - 1, 70, ramp16(ORANGE, 0.7));
  for (int x = 0; x < W; x += 40) p.fill(x, 66, x + 19, 70, grey(0.1));
  p.text("EXIT", 304, 24, ramp16(ORANGE, 0.9), 2);
  // The pods: a steel hull over each chamber's areas, frosted glass within.
  for (int c = 0; c < 6; ++c) {
    const std::vector<Rect>& areas = CHAMBER_AREAS[c];
    for (const Rect& r : areas)
      p.paint(r.x1, r.y1, r.x2, r.y2, [&](int x, int y) {
        if (inside(areas, x, y, 6)) {
          const double frost = value_noise(x / 5.0, y / 5.0, 128, 96, 400 + c);
          return ramp16(CYAN, 0.15 + 0.3 * frost);
        }
        return steel(0.3 + 0.4 * value_noise(x / 3.0, y / 3.0, 214, 160, 500 + c));
      });
    for (const Rect& r : areas) {
      for (int x = r.x1; x <= r.x2; ++x)
        for (int y : {r.y1, r.y2})
          if (!inside(areas, x, y + (y == r.y1 ? -1 : 1), 0)) p.put(x, y, steel(1.0));
      for (int y = r.y1; y <= r.y2; ++y)
        for (int x : {r.x1, r.x2})
          if (!inside(areas, x + (x == r.x1 ? -1 : 1), y, 0)) p.put(x, y, steel(1.0));
    }
    p.text(std::to_string(c + 1), areas.front().x1 + 10, areas.front().y1 + 8, ramp16(ORANGE, 0.9));
  }
  // The console with its three buttons, and the panel where the messages show.
  p.fill(255, 346, 472, 420, grey(0.08));
  p.bevel(255, 346, 472, 420, 2, steel(0.6), steel(0.0));
  p.fill(176, 424, 492, 466, steel(0.15));
  p.bevel(176, 424, 492, 466, 1, steel(0.5), steel(0.0));
  for (int b = 0; b < 3; ++b) cryo_button(p, CRYO_BUTTONS[b], CRYO_LABELS[b], false, 0, 0);
  return p.px;
}

std::vector<uint8_t> make_cryo_chamber_sprite(int chamber) {
  Picture p(64, 64);
  const int c = std::clamp(chamber, 1, 6) - 1;
  const int ox = CHAMBER_PLACES[c][0], oy = CHAMBER_PLACES[c][1];
  // A sleeper's glow through the frost and the pod's green light, only over the glass.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!inside(CHAMBER_AREAS[c], ox + x, oy + y, 6)) continue;
      const double d = std::hypot(x - 32, (y - 28) * 1.4) / 26.0;
      if (d < 1.0) p.put(x, y, ramp16(CYAN, 0.95 - 0.5 * d));
    }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::hypot(x - 32, y - 28) < 5 && inside(CHAMBER_AREAS[c], ox + x, oy + y, 6)) p.put(x, y, 255);
  p.disc(10, 54, 4, [](int, int) { return ramp16(GREEN, 1.0); });
  return p.px;
}

std::vector<uint8_t> make_cryo_button_sprite(int button) {
  Picture p(128, 128);
  const int b = std::clamp(button, 0, 2);
  cryo_button(p, CRYO_BUTTONS[b], CRYO_LABELS[b], true, CRYO_BUTTON_PLACES[b][0], CRYO_BUTTON_PLACES[b][1]);
  return p.px;
}

bool write_cryo_pictures(const std::string& screens_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(screens_folder, error);
  const fs::path dir(screens_folder);
  const Palette general = general_palette();
  bool ok = write_pcx((dir / "cryoroom.pcx").string(), W, H, make_cryo_room_picture(), general);
  ok = ok && write_palette_file((dir / "cryoroom.pal").string(), general);
  for (int c = 1; c <= 6; ++c)
    ok = ok && write_pcx((dir / ("cryo" + std::to_string(c) + ".pcx")).string(), 64, 64, make_cryo_chamber_sprite(c),
                         general);
  const char* names[3] = {"crload.pcx", "crnew.pcx", "crsave.pcx"};
  for (int b = 0; b < 3; ++b)
    ok = ok && write_pcx((dir / names[b]).string(), 128, 128, make_cryo_button_sprite(b), general);
  return ok;
}

// --- The arming bay ---

namespace {
struct BayPlace {
  int x, y, rows;
};
constexpr BayPlace RACK_PLACES[35] = {
    {0, 0, 0},       {371, 173, 90},  {418, 174, 90},  {463, 170, 96},  {344, 278, 90},  {391, 270, 110},
    {453, 273, 115}, {508, 279, 100}, {511, 176, 85},  {328, 260, 64},  {327, 328, 64},  {370, 202, 64},
    {496, 326, 64},  {466, 186, 64},  {565, 186, 64},  {446, 260, 120}, {506, 240, 142}, {507, 249, 150},
    {371, 176, 80},  {406, 166, 100}, {524, 182, 85},  {340, 266, 110}, {465, 168, 100}, {511, 170, 90},
    {561, 167, 95},  {392, 256, 125}, {455, 259, 135}, {566, 274, 125}, {560, 171, 100}, {329, 283, 100},
    {418, 288, 100}, {496, 290, 100}, {356, 196, 70},  {436, 195, 70},  {512, 204, 64}};
constexpr Rect RACK_AREAS[35] = {
    {0, 0, 0, 0},         {384, 174, 416, 260}, {424, 174, 462, 263}, {470, 170, 518, 266},
    {356, 278, 388, 370}, {405, 271, 445, 380}, {456, 273, 502, 387}, {511, 277, 560, 380},
    {519, 177, 558, 257}, {363, 266, 428, 318}, {362, 334, 432, 382}, {374, 203, 465, 255},
    {524, 327, 616, 386}, {468, 187, 517, 249}, {567, 186, 617, 249}, {446, 260, 509, 377},
    {506, 240, 564, 382}, {552, 251, 633, 400}, {380, 178, 407, 254}, {425, 167, 462, 260},
    {524, 182, 560, 259}, {340, 266, 403, 375}, {471, 170, 511, 264}, {521, 172, 558, 254},
    {567, 167, 618, 260}, {407, 257, 444, 377}, {457, 259, 508, 391}, {567, 270, 631, 398},
    {561, 172, 614, 266}, {365, 291, 430, 372}, {438, 293, 517, 375}, {518, 295, 618, 378},
    {377, 198, 454, 260}, {456, 198, 534, 262}, {534, 208, 616, 263}};
// Entry: the item's kind (0 guns, 1 launchers, 2 heavy weapons, 3 shields and reactors).
constexpr int RACK_KIND[35] = {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 0, 0, 3, 3, 3, 3, 3, 3};
constexpr const char* RACK_FILES[35][2] = {
    {"", ""},
    {"llaser.pcx", "mtdllasr.pcx"},   {"mlaser.pcx", "mtdmlasr.pcx"},   {"hlaser.pcx", "mtdhlasr.pcx"},
    {"lgatgun.pcx", "mtd30mm.pcx"},   {"mgatgun.pcx", "mtd50mm.pcx"},   {"hgatgun.pcx", "mtd70mm.pcx"},
    {"railgun.pcx", "mtdrail.pcx"},   {"plasma.pcx", "mtdplasm.pcx"},   {"8pack.pcx", "mtd8pack.pcx"},
    {"18pack.pcx", "mtd18pk.pcx"},    {"64pack.pcx", "mtd64pk.pcx"},    {"18packl.pcx", "mtd18pkl.pcx"},
    {"irmiss.pcx", "mtdirmis.pcx"},   {"romiss.pcx", "mtdromis.pcx"},   {"nuke.pcx", "mtdnukes.pcx"},
    {"mortar.pcx", "mtdmortr.pcx"},   {"famortar.pcx", "mtdfamtr.pcx"}, {"nova.pcx", "mtdnova.pcx"},
    {"suprnova.pcx", "mtdsnova.pcx"}, {"mine.pcx", "mtdmine.pcx"},      {"rollmine.pcx", "mtdrolmi.pcx"},
    {"flamer.pcx", "mtdflame.pcx"},   {"120how.pcx", "mtd120h.pcx"},    {"210how.pcx", "mtd210h.pcx"},
    {"lrapidl.pcx", "mtdlrpdl.pcx"},  {"hrapidl.pcx", "mtdhrpdl.pcx"},  {"hrailgun.pcx", "mtdhrail.pcx"},
    {"hplasma.pcx", "mtdhplsm.pcx"},  {"shield1.pcx", "mtdshld1.pcx"},  {"shield2.pcx", "mtdshld2.pcx"},
    {"shield3.pcx", "mtdshld3.pcx"},  {"reactor1.pcx", "mtdreac1.pcx"}, {"reactor2.pcx", "mtdreac2.pcx"},
    {"reactor3.pcx", "mtdreac3.pcx"}};
constexpr int RACK_ITEM[35] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  50, 51, 52,  53,  54,  55,  56,  57, 58,
                               59, 60, 61, 62, 63, 64, 65, 66, 67, 9,  10, 100, 101, 102, 103, 104, 105};

struct ChassisPlan {
  int gun_x, gun_y, gun_rows, mounts;
  Rect mount[4], gun;
  int x, y;
  Rect reactor, shield;
};
constexpr ChassisPlan CHASSIS[8] = {
    {},
    {129, 193, 80, 1, {{191, 147, 234, 170}, {}, {}, {}}, {133, 238, 223, 270}, 71, 144, {167, 179, 205, 232}, {211, 179, 250, 232}},
    {120, 180, 100, 2, {{160, 148, 203, 171}, {215, 148, 258, 171}, {}, {}}, {126, 234, 235, 276}, 84, 147, {158, 171, 206, 235}, {217, 171, 264, 235}},
    {70, 140, 90, 2, {{148, 123, 191, 146}, {207, 123, 250, 146}, {}, {}}, {123, 196, 232, 235}, 69, 151, {158, 180, 200, 245}, {222, 180, 264, 245}},
    {70, 140, 90, 3, {{120, 119, 163, 142}, {175, 119, 218, 142}, {230, 119, 273, 142}, {}}, {114, 190, 242, 229}, 79, 140, {148, 223, 193, 260}, {204, 223, 249, 260}},
    {140, 120, 90, 3, {{138, 119, 181, 142}, {200, 101, 243, 124}, {259, 118, 302, 141}, {}}, {131, 166, 246, 197}, 66, 147, {151, 211, 198, 249}, {208, 211, 256, 249}},
    {120, 130, 80, 4, {{103, 84, 146, 103}, {103, 176, 146, 195}, {292, 81, 335, 100}, {291, 172, 334, 191}}, {128, 181, 220, 215}, 90, 101, {143, 127, 186, 165}, {226, 127, 273, 165}},
    {120, 50, 70, 4, {{30, 42, 73, 61}, {296, 42, 339, 61}, {25, 178, 68, 197}, {291, 172, 334, 191}}, {127, 44, 228, 121}, 51, 37, {140, 150, 184, 201}, {193, 150, 237, 201}},
};
constexpr int CHASSIS_ROWS[8] = {0, 256, 256, 256, 256, 256, 300, 370};

bool rack_wide(int entry) {
  const int item = RACK_ITEM[entry];
  return (item >= 50 && item <= 53) || item == 58 || RACK_KIND[entry] == 3;
}

// An item drawn in a box: guns as barrels, launchers as pods with tubes, heavy weapons as
// cannons, shields as emitter discs and reactors as cores. `level` grows it.
void item_icon(Picture& p, int x0, int y0, int x1, int y1, int entry) {
  const int kind = RACK_KIND[entry], item = RACK_ITEM[entry];
  const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
  const int w = x1 - x0, h = y1 - y0;
  const uint8_t body = steel(0.55), dark = steel(0.15), light = steel(0.95);
  switch (kind) {
    case 0: {  // a gun: a housing and its barrel, pointing up
      const int barrels = item == 4 || item == 5 || item == 6 ? 3 : 1;
      const uint8_t glow = item <= 3 ? ramp16(104, 0.9) : item == 8 || item == 10 ? ramp16(GREEN, 0.9) : light;
      p.fill(x0 + w / 4, y0 + h / 2, x1 - w / 4, y1 - 2, body);
      p.bevel(x0 + w / 4, y0 + h / 2, x1 - w / 4, y1 - 2, 1, light, dark);
      for (int b = 0; b < barrels; ++b) {
        const int bx = int(cx) - (barrels - 1) * 3 + b * 6;
        p.fill(bx - 2, y0 + 2, bx + 2, y0 + h / 2, steel(0.7));
        p.fill(bx - 1, y0 + 2, bx + 1, y0 + 4, glow);
      }
      break;
    }
    case 1: {  // a launcher pod: tubes in rows
      p.fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, ramp16(GREEN, 0.3));
      p.bevel(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 1, light, dark);
      const int step = item == 52 ? 6 : item == 56 ? 14 : 9;
      for (int y = y0 + 6; y + 4 < y1 - 2; y += step)
        for (int x = x0 + 6; x + 4 < x1 - 2; x += step)
          p.disc(x + 2, y + 2, step / 3.0, [&](int, int) { return item == 56 ? ramp16(YELLOW, 0.9) : dark; });
      break;
    }
    case 2: {  // a heavy weapon: a squat breech and a wide muzzle
      p.fill(x0 + 3, y0 + h / 3, x1 - 3, y1 - 2, ramp16(ORANGE, 0.35));
      p.bevel(x0 + 3, y0 + h / 3, x1 - 3, y1 - 2, 1, light, dark);
      p.fill(int(cx) - w / 6, y0 + 2, int(cx) + w / 6, y0 + h / 3, steel(0.6));
      p.fill(int(cx) - w / 8, y0 + 2, int(cx) + w / 8, y0 + 5, dark);
      break;
    }
    default: {  // shields: discs; reactors: cores
      const int level = item >= 103 ? item - 102 : item - 99;
      const int ramp = item >= 103 ? ORANGE : CYAN + 1;
      p.disc(cx, cy, std::min(w, h) / 2.0 - 2, [&](int x, int y) {
        return ramp16(ramp, 0.4 + 0.5 * (1.0 - std::hypot(x - cx, y - cy) / (std::min(w, h) / 2.0)));
      });
      for (int k = 0; k < level; ++k) p.disc(cx - (level - 1) * 5 + k * 10, cy, 3, [](int, int) { return uint8_t(255); });
      break;
    }
  }
}

Palette arm_palette() {
  Palette p = general_palette();
  // The overweight warning.
  p[3 * 152] = 63, p[3 * 152 + 1] = 12, p[3 * 152 + 2] = 8;
  return p;
}

constexpr Rect PAGE_BUTTONS[4] = {{266, 393, 410, 428}, {422, 441, 581, 479}, {261, 434, 410, 476}, {421, 385, 574, 434}};
constexpr const char* PAGE_LABELS[4] = {"GUNS", "LAUNCHERS", "HEAVY WEAPONS", "SHIELD/REACTOR"};
}  // namespace

std::vector<uint8_t> make_arming_picture() {
  Picture p(W, H);
  p.paint(0, 0, W - 1, H - 1, [](int x, int y) {
    double t = 0.25 + 0.05 * value_noise(x / 8.0, y / 8.0, 80, 60, 613);
    if (x % 80 == 0 || y % 60 == 0) t -= 0.06;
    return grey(t);
  });
  // The launch door at the top.
  p.fill(276, 0, 350, 27, ramp16(ORANGE, 0.45));
  p.bevel(276, 0, 350, 27, 2, ramp16(YELLOW, 0.8), ramp16(ORANGE, 0.1));
  p.text("EXIT", 297, 10, 255);
  // The stage the chassis stands on, and the rack wall.
  p.paint(20, 34, 345, 410, [](int x, int y) { return grey(0.12 + 0.04 * ((x / 16 + y / 16) % 2)); });
  p.bevel(20, 34, 345, 410, 2, steel(0.6), steel(0.0));
  p.paint(322, 160, 636, 402, [](int x, int y) {
    double t = 0.18 + 0.04 * value_noise(x / 4.0, y / 4.0, 160, 60, 617);
    if (y % 24 == 0) t += 0.08;
    return grey(t);
  });
  p.bevel(322, 160, 636, 402, 2, steel(0.7), steel(0.0));
  // The information panel.
  p.fill(398, 12, 636, 140, grey(0.06));
  p.bevel(398, 12, 636, 140, 2, steel(0.6), steel(0.0));
  // The rack pages and the bot arrows.
  for (int k = 0; k < 4; ++k) {
    const Rect& r = PAGE_BUTTONS[k];
    p.fill(r.x1, r.y1, r.x2, r.y2, steel(0.35));
    p.bevel(r.x1, r.y1, r.x2, r.y2, 2, steel(0.8), steel(0.0));
    const std::string label = PAGE_LABELS[k];
    // The read-out panel covers the guns' button up to x 326.
    const int left = k == 0 ? 326 : r.x1;
    p.text(label, (left + r.x2 + 1 - p.text_width(label)) / 2, (r.y1 + r.y2 - 7) / 2, ramp16(CYAN + 1, 0.9));
  }
  for (int side = 0; side < 2; ++side) {
    const Rect r = side ? Rect{135, 439, 196, 474} : Rect{66, 438, 126, 471};
    p.fill(r.x1, r.y1, r.x2, r.y2, steel(0.35));
    p.bevel(r.x1, r.y1, r.x2, r.y2, 2, steel(0.8), steel(0.0));
    const double cx = (r.x1 + r.x2) / 2.0, cy = (r.y1 + r.y2) / 2.0, d = side ? 1 : -1;
    for (int i = 0; i < 14; ++i)
      for (int j = -i / 2; j <= i / 2; ++j) p.put(int(cx - d * 7 + d * (14 - i)), int(cy + j), ramp16(GREEN, 0.9));
  }
  return p.px;
}

std::vector<uint8_t> make_rack_picture(int entry) {
  const int e = std::clamp(entry, 1, 34);
  const int width = rack_wide(e) ? 128 : 64, rows = RACK_PLACES[e].rows;
  Picture p(width, rows);
  // The item fills the rack button's area, seen from the picture's place.
  const Rect& a = RACK_AREAS[e];
  const BayPlace& at = RACK_PLACES[e];
  item_icon(p, std::max(0, a.x1 - at.x + 2), std::max(0, a.y1 - at.y + 2), std::min(width - 1, a.x2 - at.x - 2),
            std::min(rows - 1, a.y2 - at.y - 2), e);
  return p.px;
}

std::vector<uint8_t> make_mounted_picture(int entry) {
  Picture p(64, 64);
  const int e = std::clamp(entry, 1, 34);
  // Mounted things sit at a slot's top-left corner: the mounts are 43x23, the reactor and
  // shield slots about 40x40.
  if (RACK_KIND[e] == 3) item_icon(p, 2, 2, 38, 38, e);
  else if (RACK_KIND[e] == 0) item_icon(p, 2, 0, 40, 30, e);
  else item_icon(p, 0, 0, 43, 23, e);
  return p.px;
}

std::vector<uint8_t> make_display_picture() {
  Picture p(256, 100);
  p.fill(0, 0, 255, 99, grey(0.05));
  p.bevel(0, 0, 255, 99, 2, steel(0.7), steel(0.0));
  for (int y = 6; y < 96; y += 3) p.fill(4, y, 251, y, grey(0.09));
  return p.px;
}

std::vector<uint8_t> make_arrow_sprite(bool right) {
  Picture p(64, 64);
  const Rect r = right ? Rect{135 - 133, 439 - 415, 196 - 133, 474 - 415} : Rect{66 - 63, 438 - 415, 126 - 63, 471 - 415};
  p.fill(r.x1, r.y1, std::min(63, r.x2), std::min(63, r.y2), ramp16(GREEN, 0.35));
  p.bevel(r.x1, r.y1, std::min(63, r.x2), std::min(63, r.y2), 2, steel(0.1), ramp16(GREEN, 0.9));
  const double cx = (r.x1 + r.x2) / 2.0 + 1, cy = (r.y1 + r.y2) / 2.0 + 1, d = right ? 1 : -1;
  for (int i = 0; i < 14; ++i)
    for (int j = -i / 2; j <= i / 2; ++j) p.put(int(cx - d * 7 + d * (14 - i)), int(cy + j), 255);
  return p.px;
}

int chassis_picture_rows(int chassis) { return CHASSIS_ROWS[std::clamp(chassis, 1, 7)]; }

namespace {

// The hull around every slot of the chassis, in screen places.
Rect hull_of(const ChassisPlan& plan) {
  Rect hull{640, 480, 0, 0};
  auto grow = [&](const Rect& r) {
    hull.x1 = std::min(hull.x1, r.x1), hull.y1 = std::min(hull.y1, r.y1);
    hull.x2 = std::max(hull.x2, r.x2), hull.y2 = std::max(hull.y2, r.y2);
  };
  for (int m = 0; m < plan.mounts; ++m) grow(plan.mount[m]);
  grow(plan.reactor);
  grow(plan.shield);
  grow(plan.gun);
  return hull;
}

// The hull's plating over `plate` (screen places, its rims lit above and left, dark right and,
// with `foot`, below) with the dark recesses of the mounts, reactor and shield, painted into a
// picture that the game draws at (at_x, at_y). The grain follows the chassis picture's own
// places, so that two pictures meet without a seam.
void paint_hull(Picture& p, const ChassisPlan& plan, int at_x, int at_y, const Rect& plate, bool foot, int c) {
  const uint8_t dark = steel(0.1), light = steel(0.9);
  Picture hull(640, 480);
  hull.paint(plate.x1, plate.y1, plate.x2, plate.y2, [&](int x, int y) {
    return steel(0.45 + 0.1 * value_noise((x - plan.x) / 6.0, (y - plan.y) / 6.0, 43, 64, 700 + c));
  });
  for (int k = 0; k < 2; ++k) {
    for (int x = plate.x1 + k; x <= plate.x2 - k; ++x) {
      hull.put(x, plate.y1 + k, light);
      if (foot) hull.put(x, plate.y2 - k, dark);
    }
    for (int y = plate.y1 + k; y <= plate.y2 - (foot ? k : 0); ++y) hull.put(plate.x1 + k, y, light), hull.put(plate.x2 - k, y, dark);
  }
  auto recess = [&](const Rect& r) {
    const Rect in{std::max(r.x1, plate.x1), std::max(r.y1, plate.y1), std::min(r.x2, plate.x2), std::min(r.y2, plate.y2)};
    if (in.x1 > in.x2 || in.y1 > in.y2) return;
    hull.fill(in.x1, in.y1, in.x2, in.y2, grey(0.1));
    hull.bevel(in.x1, in.y1, in.x2, in.y2, 1, dark, light);
  };
  for (int m = 0; m < plan.mounts; ++m) recess(plan.mount[m]);
  recess(plan.reactor);
  recess(plan.shield);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (hull.at(x + at_x, y + at_y)) p.put(x, y, hull.at(x + at_x, y + at_y));
}

// The whole hull's plate: every slot with a margin.
Rect hull_plate(const ChassisPlan& plan) {
  const Rect h = hull_of(plan);
  return {h.x1 - 8, h.y1 - 8, h.x2 + 8, h.y2 + 6};
}

}  // namespace

std::vector<uint8_t> make_chassis_picture(int chassis) {
  const int c = std::clamp(chassis, 1, 7);
  const ChassisPlan& plan = CHASSIS[c];
  Picture p(256, CHASSIS_ROWS[c]);
  const Rect screen_hull = hull_of(plan);
  const Rect hull{screen_hull.x1 - plan.x, screen_hull.y1 - plan.y, screen_hull.x2 - plan.x, screen_hull.y2 - plan.y};
  const uint8_t dark = steel(0.1), light = steel(0.9);
  // Legs from the hull down to the picture's foot.
  const int foot = CHASSIS_ROWS[c] - 8;
  for (int side = 0; side < 2; ++side) {
    const int x = side ? hull.x2 - 22 : hull.x1 + 6;
    p.fill(x, hull.y2, x + 16, foot - 10, steel(0.4));
    p.bevel(x, hull.y2, x + 16, foot - 10, 1, light, dark);
    p.fill(x - 6, foot - 10, x + 22, foot, steel(0.3));
    p.bevel(x - 6, foot - 10, x + 22, foot, 1, light, dark);
  }
  paint_hull(p, plan, plan.x, plan.y, hull_plate(plan), true, c);
  // The chassis number on the hull's corner, kept inside the picture where the hull runs past
  // its top.
  p.text(std::to_string(c), std::max(1, hull.x1 - 4), std::max(1, hull.y1 - 6), ramp16(YELLOW, 0.9));
  return p.px;
}

int gun_picture_width(int chassis) { return chassis == 3 || chassis == 4 ? 256 : 128; }

std::vector<uint8_t> make_gun_picture(int chassis, int gun) {
  const int c = std::clamp(chassis, 1, 7);
  const ChassisPlan& plan = CHASSIS[c];
  const int width = gun_picture_width(c);
  Picture p(width, plan.gun_rows);
  const Rect slot{plan.gun.x1 - plan.gun_x, plan.gun.y1 - plan.gun_y, plan.gun.x2 - plan.gun_x, plan.gun.y2 - plan.gun_y};
  const int x1 = std::max(0, slot.x1), y1 = std::max(0, slot.y1), x2 = std::min(width - 1, slot.x2),
            y2 = std::min(plan.gun_rows - 1, slot.y2);
  // Where the mounts stand higher than the chassis picture begins, a raised cabin goes on up
  // in this picture, which the game draws higher: the mounts sit on the bot, not above it.
  const Rect whole = hull_plate(plan);
  const Rect cabin{std::max(whole.x1, plan.gun_x), std::max(whole.y1, plan.gun_y),
                   std::min(whole.x2, plan.gun_x + width - 3), plan.y + 2};
  if (cabin.y1 < plan.y && cabin.x1 < cabin.x2) paint_hull(p, plan, plan.gun_x, plan.gun_y, cabin, false, c);
  // The gun arm's cradle, and the gun lying in it.
  p.fill(x1, y1, x2, y2, steel(0.3));
  p.bevel(x1, y1, x2, y2, 1, steel(0.9), steel(0.05));
  if (gun >= 1 && gun <= 10) {
    const int entry = gun <= 8 ? gun : gun + 18;
    const int barrel = 10 + gun * 3;
    const int cy = (y1 + y2) / 2;
    p.fill(x1 + 4, cy - 6, x1 + (x2 - x1) / 2, cy + 6, steel(0.6));
    p.fill(x1 + (x2 - x1) / 2, cy - 2, std::min(x2 - 2, x1 + (x2 - x1) / 2 + barrel), cy + 2, steel(0.8));
    p.fill(x1 + 8, cy - 3, x1 + 14, cy + 3, RACK_KIND[entry] == 0 && gun <= 3 ? ramp16(104, 0.9) : ramp16(GREEN, 0.8));
  } else {
    p.text("EMPTY", x1 + 4, (y1 + y2) / 2 - 3, steel(0.8));
  }
  return p.px;
}

bool write_arming_pictures(const std::string& screens_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(screens_folder, error);
  const fs::path dir(screens_folder);
  const Palette pal = arm_palette();
  bool ok = write_pcx((dir / "arming.pcx").string(), W, H, make_arming_picture(), pal);
  ok = ok && write_palette_file((dir / "arm.pal").string(), pal);
  for (int e = 1; e <= 34; ++e) {
    ok = ok && write_pcx((dir / RACK_FILES[e][0]).string(), rack_wide(e) ? 128 : 64, RACK_PLACES[e].rows,
                         make_rack_picture(e), pal);
    ok = ok && write_pcx((dir / RACK_FILES[e][1]).string(), 64, 64, make_mounted_picture(e), pal);
  }
  ok = ok && write_pcx((dir / "display.pcx").string(), 256, 100, make_display_picture(), pal);
  ok = ok && write_pcx((dir / "leftbutt.pcx").string(), 64, 64, make_arrow_sprite(false), pal);
  ok = ok && write_pcx((dir / "rightbut.pcx").string(), 64, 64, make_arrow_sprite(true), pal);
  for (int c = 1; c <= 7; ++c) {
    ok = ok && write_pcx((dir / ("b" + std::to_string(c) + "chas.pcx")).string(), 256, CHASSIS_ROWS[c],
                         make_chassis_picture(c), pal);
    for (int g = 0; g <= 10; ++g)
      ok = ok && write_pcx((dir / ("b" + std::to_string(c) + "pit" + std::to_string(g) + ".pcx")).string(),
                           gun_picture_width(c), CHASSIS[c].gun_rows, make_gun_picture(c, g), pal);
  }
  return ok;
}

}  // namespace datagen
