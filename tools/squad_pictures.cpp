#include "tools/squad_pictures.h"

#include <cmath>
#include <filesystem>
#include <span>

#include "frontend/squad_rooms.h"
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

using Rect = SlotRect;
// Chamber c's hot areas.
std::span<const Rect> chamber_areas(int c) {
  return std::span(cryo_hot_areas).subspan(cryo_first_hot_area[c], cryo_first_hot_area[c + 1] - cryo_first_hot_area[c]);
}

bool inside(std::span<const Rect> areas, int x, int y, int margin) {
  for (const Rect& r : areas)
    if (x >= r.x1 + margin && x <= r.x2 - margin && y >= r.y1 + margin && y <= r.y2 - margin) return true;
  return false;
}

void cryo_button(Picture& p, const CryoButton& b, bool pressed, int dx, int dy) {
  const Rect& r = b.area;
  const char* label = b.label;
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
  const int hatch = cryo_exit.y2;
  p.paint(0, 0, W - 1, hatch, [](int x, int y) {
    double t = 0.35 + 0.1 * std::sin(x / 6.0) * (y < 60);
    return steel(t);
  });
  p.fill(0, hatch - 4, W - 1, hatch, ramp16(ORANGE, 0.7));
  for (int x = 0; x < W; x += 40) p.fill(x, hatch - 4, x + 19, hatch, grey(0.1));
  p.text("EXIT", 304, 24, ramp16(ORANGE, 0.9), 2);
  // The pods: a steel hull over each chamber's areas, frosted glass within.
  for (int c = 0; c < 6; ++c) {
    const std::span<const Rect> areas = chamber_areas(c);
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
  for (const CryoButton& b : cryo_buttons) cryo_button(p, b, false, 0, 0);
  return p.px;
}

std::vector<uint8_t> make_cryo_chamber_sprite(int chamber) {
  Picture p(64, 64);
  const int c = std::clamp(chamber, 1, 6) - 1;
  const int ox = cryo_chamber_places[c][0], oy = cryo_chamber_places[c][1];
  // A sleeper's glow through the frost and the pod's green light, only over the glass.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!inside(chamber_areas(c), ox + x, oy + y, 6)) continue;
      const double d = std::hypot(x - 32, (y - 28) * 1.4) / 26.0;
      if (d < 1.0) p.put(x, y, ramp16(CYAN, 0.95 - 0.5 * d));
    }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::hypot(x - 32, y - 28) < 5 && inside(chamber_areas(c), ox + x, oy + y, 6)) p.put(x, y, 255);
  p.disc(10, 54, 4, [](int, int) { return ramp16(GREEN, 1.0); });
  return p.px;
}

std::vector<uint8_t> make_cryo_button_sprite(int button) {
  Picture p(128, 128);
  const int b = std::clamp(button, 0, 2);
  cryo_button(p, cryo_buttons[b], true, cryo_buttons[b].pressed_x, cryo_buttons[b].pressed_y);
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
  for (int b = 0; b < 3; ++b)
    ok = ok && write_pcx((dir / cryo_buttons[b].pressed_file).string(), 128, 128, make_cryo_button_sprite(b), general);
  return ok;
}

// --- The arming bay ---

namespace {
// An item drawn in a box: guns as barrels, launchers as pods with tubes, heavy weapons as
// cannons, shields as emitter discs and reactors as cores. `level` grows it.
void item_icon(Picture& p, int x0, int y0, int x1, int y1, int entry) {
  const int kind = catalogue[entry].kind, item = catalogue[entry].item;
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
  const Rect& door = arming_exit;
  p.fill(door.x1, door.y1, door.x2, door.y2, ramp16(ORANGE, 0.45));
  p.bevel(door.x1, door.y1, door.x2, door.y2, 2, ramp16(YELLOW, 0.8), ramp16(ORANGE, 0.1));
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
    const Rect& r = rack_page_buttons[k];
    p.fill(r.x1, r.y1, r.x2, r.y2, steel(0.35));
    p.bevel(r.x1, r.y1, r.x2, r.y2, 2, steel(0.8), steel(0.0));
    const std::string label = PAGE_LABELS[k];
    // The read-out panel covers the guns' button up to x 326.
    const int left = k == 0 ? 326 : r.x1;
    p.text(label, (left + r.x2 + 1 - p.text_width(label)) / 2, (r.y1 + r.y2 - 7) / 2, ramp16(CYAN + 1, 0.9));
  }
  for (int side = 0; side < 2; ++side) {
    const Rect& r = bot_arrow_buttons[side];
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
  const int width = Rack_Picture_Width(e), rows = rack_places[e].rows;
  Picture p(width, rows);
  // The item fills the rack button's area, seen from the picture's place.
  const Rect& a = rack_buttons[e];
  const RackPlace& at = rack_places[e];
  item_icon(p, std::max(0, a.x1 - at.x + 2), std::max(0, a.y1 - at.y + 2), std::min(width - 1, a.x2 - at.x - 2),
            std::min(rows - 1, a.y2 - at.y - 2), e);
  return p.px;
}

std::vector<uint8_t> make_mounted_picture(int entry) {
  Picture p(64, 64);
  const int e = std::clamp(entry, 1, 34);
  // Mounted things sit at a slot's top-left corner: the mounts are 43x23, the reactor and
  // shield slots about 40x40.
  if (catalogue[e].kind == 3) item_icon(p, 2, 2, 38, 38, e);
  else if (catalogue[e].kind == 0) item_icon(p, 2, 0, 40, 30, e);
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
  // The button's place in the picture drawn over it.
  const Rect& b = bot_arrow_buttons[right];
  const int x = bot_arrow_places[right][0], y = bot_arrow_places[right][1];
  const Rect r{b.x1 - x, b.y1 - y, b.x2 - x, b.y2 - y};
  p.fill(r.x1, r.y1, std::min(63, r.x2), std::min(63, r.y2), ramp16(GREEN, 0.35));
  p.bevel(r.x1, r.y1, std::min(63, r.x2), std::min(63, r.y2), 2, steel(0.1), ramp16(GREEN, 0.9));
  const double cx = (r.x1 + r.x2) / 2.0 + 1, cy = (r.y1 + r.y2) / 2.0 + 1, d = right ? 1 : -1;
  for (int i = 0; i < 14; ++i)
    for (int j = -i / 2; j <= i / 2; ++j) p.put(int(cx - d * 7 + d * (14 - i)), int(cy + j), 255);
  return p.px;
}

int chassis_picture_rows(int chassis) { return chassis_rows[std::clamp(chassis, 1, 7)]; }

namespace {

// The hull around every slot of the chassis, in screen places.
Rect hull_of(const ChassisLayout& plan) {
  Rect hull{640, 480, 0, 0};
  auto grow = [&](const Rect& r) {
    hull.x1 = std::min(hull.x1, r.x1), hull.y1 = std::min(hull.y1, r.y1);
    hull.x2 = std::max(hull.x2, r.x2), hull.y2 = std::max(hull.y2, r.y2);
  };
  for (int m = 0; m < plan.mount_count; ++m) grow(plan.mounts[m]);
  grow(plan.reactor);
  grow(plan.shield);
  grow(plan.gun);
  return hull;
}

// The hull's plating over `plate` (screen places, its rims lit above and left, dark right and,
// with `foot`, below) with the dark recesses of the mounts, reactor and shield, painted into a
// picture that the game draws at (at_x, at_y). The grain follows the chassis picture's own
// places, so that two pictures meet without a seam.
void paint_hull(Picture& p, const ChassisLayout& plan, int at_x, int at_y, const Rect& plate, bool foot, int c) {
  const uint8_t dark = steel(0.1), light = steel(0.9);
  Picture hull(640, 480);
  hull.paint(plate.x1, plate.y1, plate.x2, plate.y2, [&](int x, int y) {
    return steel(0.45 + 0.1 * value_noise((x - plan.chassis_x) / 6.0, (y - plan.chassis_y) / 6.0, 43, 64, 700 + c));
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
  for (int m = 0; m < plan.mount_count; ++m) recess(plan.mounts[m]);
  recess(plan.reactor);
  recess(plan.shield);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (hull.at(x + at_x, y + at_y)) p.put(x, y, hull.at(x + at_x, y + at_y));
}

// The whole hull's plate: every slot with a margin.
Rect hull_plate(const ChassisLayout& plan) {
  const Rect h = hull_of(plan);
  return {h.x1 - 8, h.y1 - 8, h.x2 + 8, h.y2 + 6};
}

}  // namespace

std::vector<uint8_t> make_chassis_picture(int chassis) {
  const int c = std::clamp(chassis, 1, 7);
  const ChassisLayout& plan = chassis_plans[c];
  Picture p(256, chassis_rows[c]);
  const Rect screen_hull = hull_of(plan);
  const Rect hull{screen_hull.x1 - plan.chassis_x, screen_hull.y1 - plan.chassis_y, screen_hull.x2 - plan.chassis_x,
                  screen_hull.y2 - plan.chassis_y};
  const uint8_t dark = steel(0.1), light = steel(0.9);
  // Legs from the hull down to the picture's foot.
  const int foot = chassis_rows[c] - 8;
  for (int side = 0; side < 2; ++side) {
    const int x = side ? hull.x2 - 22 : hull.x1 + 6;
    p.fill(x, hull.y2, x + 16, foot - 10, steel(0.4));
    p.bevel(x, hull.y2, x + 16, foot - 10, 1, light, dark);
    p.fill(x - 6, foot - 10, x + 22, foot, steel(0.3));
    p.bevel(x - 6, foot - 10, x + 22, foot, 1, light, dark);
  }
  paint_hull(p, plan, plan.chassis_x, plan.chassis_y, hull_plate(plan), true, c);
  // The chassis number on the hull's corner, kept inside the picture where the hull runs past
  // its top.
  p.text(std::to_string(c), std::max(1, hull.x1 - 4), std::max(1, hull.y1 - 6), ramp16(YELLOW, 0.9));
  return p.px;
}

int gun_picture_width(int chassis) { return Gun_Picture_Width(chassis); }

std::vector<uint8_t> make_gun_picture(int chassis, int gun) {
  const int c = std::clamp(chassis, 1, 7);
  const ChassisLayout& plan = chassis_plans[c];
  const int width = gun_picture_width(c);
  Picture p(width, plan.gun_rows);
  const Rect slot{plan.gun.x1 - plan.gun_x, plan.gun.y1 - plan.gun_y, plan.gun.x2 - plan.gun_x, plan.gun.y2 - plan.gun_y};
  const int x1 = std::max(0, slot.x1), y1 = std::max(0, slot.y1), x2 = std::min(width - 1, slot.x2),
            y2 = std::min(plan.gun_rows - 1, slot.y2);
  // Where the mounts stand higher than the chassis picture begins, a raised cabin goes on up
  // in this picture, which the game draws higher: the mounts sit on the bot, not above it.
  const Rect whole = hull_plate(plan);
  const Rect cabin{std::max(whole.x1, plan.gun_x), std::max(whole.y1, plan.gun_y),
                   std::min(whole.x2, plan.gun_x + width - 3), plan.chassis_y + 2};
  if (cabin.y1 < plan.chassis_y && cabin.x1 < cabin.x2) paint_hull(p, plan, plan.gun_x, plan.gun_y, cabin, false, c);
  // The gun arm's cradle, and the gun lying in it.
  p.fill(x1, y1, x2, y2, steel(0.3));
  p.bevel(x1, y1, x2, y2, 1, steel(0.9), steel(0.05));
  if (Is_Gun_Item(gun)) {
    const int entry = gun <= 8 ? gun : gun + 18;
    const int barrel = 10 + gun * 3;
    const int cy = (y1 + y2) / 2;
    p.fill(x1 + 4, cy - 6, x1 + (x2 - x1) / 2, cy + 6, steel(0.6));
    p.fill(x1 + (x2 - x1) / 2, cy - 2, std::min(x2 - 2, x1 + (x2 - x1) / 2 + barrel), cy + 2, steel(0.8));
    p.fill(x1 + 8, cy - 3, x1 + 14, cy + 3, catalogue[entry].kind == 0 && gun <= 3 ? ramp16(104, 0.9) : ramp16(GREEN, 0.8));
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
    ok = ok && write_pcx((dir / catalogue[e].rack).string(), Rack_Picture_Width(e), rack_places[e].rows,
                         make_rack_picture(e), pal);
    ok = ok && write_pcx((dir / catalogue[e].mounted).string(), 64, 64, make_mounted_picture(e), pal);
  }
  ok = ok && write_pcx((dir / "display.pcx").string(), 256, 100, make_display_picture(), pal);
  ok = ok && write_pcx((dir / "leftbutt.pcx").string(), 64, 64, make_arrow_sprite(false), pal);
  ok = ok && write_pcx((dir / "rightbut.pcx").string(), 64, 64, make_arrow_sprite(true), pal);
  for (int c = 1; c <= 7; ++c) {
    ok = ok && write_pcx((dir / ("b" + std::to_string(c) + "chas.pcx")).string(), 256, chassis_rows[c],
                         make_chassis_picture(c), pal);
    for (int g = 0; g <= 10; ++g)
      ok = ok && write_pcx((dir / ("b" + std::to_string(c) + "pit" + std::to_string(g) + ".pcx")).string(),
                           gun_picture_width(c), chassis_plans[c].gun_rows, make_gun_picture(c, g), pal);
  }
  return ok;
}

}  // namespace datagen
