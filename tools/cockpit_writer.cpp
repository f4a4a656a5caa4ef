#include "tools/cockpit_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "frontend/squad.h"
#include "mission/cockpit.h"
#include "tools/noise.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

// The shape of each chassis' canopy frame, in 320x200 units: the roof's depth at the sides and
// in the middle, the side pillars' width at the roof and where they meet the dashboard, the
// row the pillars start at, the top of a centre cowl (0: none) and hazard stripes.
struct Frame {
  double roof_edge, roof_mid;
  double pillar_top, pillar_bottom;
  double pillar_start;
  double cowl_top;
  bool roof_corners;
  bool hazard;
};
constexpr Frame FRAMES[NUM_CHASSIS] = {
    {14, 6, 34, 8, 0, 150, true, false},  {20, 8, 44, 10, 0, 148, true, true},
    {10, 4, 30, 6, 0, 0, true, false},    {24, 12, 50, 14, 0, 0, true, true},
    {8, 0, 26, 6, 0, 0, true, false},     {18, 10, 40, 12, 0, 0, true, true},
    {16, 10, 22, 6, 66, 0, false, false},
};

// Rows from here down are the dashboard's strip, drawn opaque by the game.
constexpr double STRIP_TOP = 160;

constexpr uint8_t METAL_DARK = 76, METAL_LIGHT = 92, SEAM = 78, RIVET = 94;
constexpr uint8_t FRAME_OUTER = 241, FRAME_MID = 244, FRAME_INNER = 246, SCREW = 90;
constexpr uint8_t HAZARD_YELLOW = 197, HAZARD_DARK = 75;

struct Point {
  double x, y;
};

bool inside(const std::vector<Point>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// A rectangle with its top corners cut off at 45 degrees.
std::vector<Point> chamfered(double x0, double y0, double x1, double y1, double cut) {
  return {{x0, y1}, {x0, y0 + cut}, {x0 + cut, y0}, {x1 - cut, y0}, {x1, y0 + cut}, {x1, y1}};
}

// The opaque parts of the cockpit in 320x200 units, apart from the panels' frames.
std::vector<std::vector<Point>> structure(int chassis) {
  const Frame& f = FRAMES[chassis - 1];
  std::vector<std::vector<Point>> shapes;
  if (f.roof_corners) {
    shapes.push_back({{0, 0}, {320, 0}, {320, f.roof_edge}, {240, f.roof_mid}, {80, f.roof_mid}, {0, f.roof_edge}});
  } else {
    shapes.push_back({{70, 0}, {250, 0}, {250, f.roof_edge}, {220, f.roof_mid}, {100, f.roof_mid}, {70, f.roof_edge}});
  }
  const double start = f.pillar_start;
  shapes.push_back({{0, start}, {f.pillar_top, start}, {f.pillar_bottom, STRIP_TOP}, {0, STRIP_TOP}});
  shapes.push_back({{320, start}, {320 - f.pillar_top, start}, {320 - f.pillar_bottom, STRIP_TOP}, {320, STRIP_TOP}});
  shapes.push_back({{0, STRIP_TOP}, {320, STRIP_TOP}, {320, 200}, {0, 200}});
  if (f.cowl_top > 0) shapes.push_back({{104, STRIP_TOP}, {126, f.cowl_top}, {194, f.cowl_top}, {216, STRIP_TOP}});
  // Opaque screens sit in a console rising from the dashboard.
  for (const MfdPlace& p : mfd_places[chassis]) {
    const MfdBox box = Mfd_Box(p.x, p.y, false);
    if (!p.darkened && box.y1 > STRIP_TOP - 60) shapes.push_back(chamfered(box.x0 - 9, box.y0 - 9, box.x1 + 9, STRIP_TOP + 1, 6));
  }
  return shapes;
}

// The box in the picture's pixels, its edges inclusive: the frame stands just outside it.
struct PanelBox {
  int x0, x1, y0, y1;
};

void paint_panel(std::vector<uint8_t>& px, int width, int height, const MfdPlace& panel) {
  const MfdBox mfd = Mfd_Box(panel.x, panel.y, width == 640);
  const PanelBox box{mfd.x0, mfd.x1 - 1, mfd.y0, mfd.y1 - 1};
  const int t = width == 640 ? 5 : 3;
  const int strip = int(STRIP_TOP * height / 200);
  for (int y = box.y0 - t; y <= box.y1 + t; ++y) {
    if (y < 0 || y >= height) continue;
    for (int x = box.x0 - t; x <= box.x1 + t; ++x) {
      if (x < 0 || x >= width) continue;
      uint8_t& c = px[size_t(y) * width + x];
      const bool in_box = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
      if (in_box) {
        c = panel.darkened && y < strip ? 0 : PANEL_SCREEN_COLOUR;
        continue;
      }
      // 1 next to the box, t on the frame's outer edge.
      const int depth = std::max({box.x0 - x, x - box.x1, box.y0 - y, y - box.y1});
      c = depth >= t ? FRAME_OUTER : depth == 1 ? FRAME_INNER : FRAME_MID;
    }
  }
  // A screw in each corner of the frame.
  const int s = (t - 1) / 2;
  for (int cy : {box.y0 - t + s, box.y1 + t - s})
    for (int cx : {box.x0 - t + s, box.x1 + t - s})
      if (cx >= 0 && cx < width && cy >= 0 && cy < height) px[size_t(cy) * width + cx] = SCREW;
}

}  // namespace

std::vector<uint8_t> make_cockpit_picture(int chassis, int width, int height) {
  chassis = std::clamp(chassis, 1, NUM_CHASSIS);
  const Frame& f = FRAMES[chassis - 1];
  const auto shapes = structure(chassis);
  std::vector<uint8_t> solid(size_t(width) * height, 0);
  const double sx = 320.0 / width, sy = 200.0 / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double fx = (x + 0.5) * sx, fy = (y + 0.5) * sy;
      for (const auto& s : shapes)
        if (inside(s, fx, fy)) {
          solid[size_t(y) * width + x] = 1;
          break;
        }
    }

  std::vector<uint8_t> px(size_t(width) * height, 0);
  const int bevel = width == 640 ? 2 : 1;
  auto open = [&](int x, int y) { return x < 0 || y < 0 || x >= width || y >= height ? false : !solid[size_t(y) * width + x]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!solid[size_t(y) * width + x]) continue;
      const double fx = (x + 0.5) * sx, fy = (y + 0.5) * sy;
      // Brushed plates: streaks along the rows, a little darker above the dashboard.
      const double grain = value_noise(fx / 24.0, fy / 1.5, 14, 134, uint32_t(chassis) * 7 + 1);
      uint8_t c = uint8_t((fy < STRIP_TOP ? 80 : 82) + int(grain * 4));
      bool lit = false, shaded = false;
      for (int d = 1; d <= bevel; ++d) {
        lit = lit || open(x, y - d) || open(x - d, y);
        shaded = shaded || open(x, y + d) || open(x + d, y);
      }
      if (lit) c = METAL_LIGHT;
      else if (shaded) c = METAL_DARK;
      if (fy >= STRIP_TOP) {
        if (f.hazard && fy < STRIP_TOP + 4) c = int(std::floor((fx + fy) / 6)) % 2 ? HAZARD_YELLOW : HAZARD_DARK;
        if (std::fabs(fy - 174) < sy * 0.5 || std::fabs(fy - 188) < sy * 0.5) c = SEAM;
        if (std::fabs(fy - 167) < sy * 0.5 + 0.01 && std::fmod(fx + 10, 40) < sx + 0.5) c = RIVET;
      }
      px[size_t(y) * width + x] = c;
    }
  for (const MfdPlace& p : mfd_places[chassis]) paint_panel(px, width, height, p);
  return px;
}

std::vector<uint8_t> make_tactical_picture(int width, int height) {
  const double sx = 320.0 / width, sy = 200.0 / height;
  struct Screen {
    double x0, y0, x1, y1;
  };
  // Round the map view's clip window (23, 16)-(220, 186), with room for the objectives' texts
  // that run past it; the participant list; a small emblem screen.
  const Screen screens[3] = {{20, 11, 229, 194}, {238, 6, 316, 124}, {238, 132, 316, 194}};
  const double frame = 3;
  std::vector<uint8_t> px(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double fx = (x + 0.5) * sx, fy = (y + 0.5) * sy;
      const double grain = value_noise(fx / 30.0, fy / 1.5, 11, 134, 99);
      uint8_t c = uint8_t(240 + int(grain * 2.5));  // dark steel console
      for (int i = 0; i < 3; ++i) {
        const Screen& s = screens[i];
        const double out = std::max({s.x0 - fx, fx - s.x1, s.y0 - fy, fy - s.y1});
        if (out > frame) continue;
        if (out > 0) {
          c = out > frame - 1 ? 241 : out < 1 ? 246 : 244;
          continue;
        }
        c = PANEL_SCREEN_COLOUR;
        if (i == 0) {
          // A faint grid every 20 units, aligned on the window's corner.
          const double gx = std::fmod(fx - s.x0, 20), gy = std::fmod(fy - s.y0, 20);
          if (gx < sx || gy < sy) c = 76;
        } else if (i == 2) {
          // Range rings round the emblem screen's centre.
          const double dx = fx - (s.x0 + s.x1) / 2, dy = (fy - (s.y0 + s.y1) / 2) * 1.2;
          const double r = std::sqrt(dx * dx + dy * dy);
          if (std::fabs(r - 10) < 0.6 || std::fabs(r - 20) < 0.6 || (r < 26 && (std::fabs(dx) < sx * 0.6 || std::fabs(dy) < sy * 0.6)))
            c = 170;
        }
      }
      px[size_t(y) * width + x] = c;
    }
  return px;
}

bool write_cockpit_pictures(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const Palette palette = general_palette();
  bool ok = true;
  char name[32];
  for (int chassis = 1; chassis <= NUM_CHASSIS; ++chassis) {
    std::snprintf(name, sizeof name, "cock320%d.pcx", chassis);
    ok = ok && write_pcx((std::filesystem::path(folder) / name).string(), 320, 200, make_cockpit_picture(chassis, 320, 200), palette);
    std::snprintf(name, sizeof name, "cock640%d.pcx", chassis);
    ok = ok && write_pcx((std::filesystem::path(folder) / name).string(), 640, 480, make_cockpit_picture(chassis, 640, 480), palette);
  }
  ok = ok && write_pcx((std::filesystem::path(folder) / "tacVGA.pcx").string(), 320, 200, make_tactical_picture(320, 200), palette);
  ok = ok && write_pcx((std::filesystem::path(folder) / "tacSVGA.pcx").string(), 640, 480, make_tactical_picture(640, 480), palette);
  return ok;
}

}  // namespace datagen
