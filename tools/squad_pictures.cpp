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
constexpr int GREY = 72, GREEN = 136, CYAN = 152, BLUE = 168, STEEL = 240, ORANGE = 120;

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

}  // namespace datagen
