/*
 * Draws the game's 640x480 full-screen pictures (station screens, two logo pictures, the title,
 * the closing picture, the credits backdrop and five training pages) as bytes of the general
 * palette, and writes them out as PCX files with matching palette files. Each picture function
 * starts from a black Picture, lays down a background (tinted wall, starfield or gradient) and
 * then paints panels, windows, discs and lettering in order, so later calls cover earlier ones.
 * The PICTURES table pairs file stems with picture functions; make_frame_picture and
 * write_frame_pictures both walk it and treat the training pages "inst01".."inst05" separately.
 * The credits text is built as plain lines and then packed as lengths of alternating bit runs.
 */
#include "tools/frame_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "tools/datagen.h"
#include "tools/noise.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

// Every drawing call clips to this size, and pixels are stored row-major at y * W + x.
constexpr int W = 640, H = 480;
// Ramps of the general palette (tools/FORMATS.md).
constexpr int GREY = 72, RED = 104, ORANGE = 120, GREEN = 136, CYAN = 152, BLUE = 168, PURPLE = 184, YELLOW = 192,
              STEEL = 240;

// Maps t in 0..1 to one of `count` palette entries starting at `first`, rounding to the nearest
// step and clamping t outside the range; for example ramp(BLUE, 16, 0.5) gives int(7.5 + 0.5) = 8,
// entry 176.
uint8_t ramp(int first, int count, double t) {
  return uint8_t(first + std::clamp(int(t * (count - 1) + 0.5), 0, count - 1));
}
// The three ramps differ in length, so equal t can land on different steps: grey(0.5) is GREY +
// 16, while tone(GREY, 0.5) is GREY + 8.
uint8_t grey(double t) { return ramp(GREY, 32, t); }
uint8_t tone(int first, double t) { return ramp(first, 16, t); }
uint8_t metal(double t) { return ramp(STEEL, 7, t); }

// Capital letters, digits and a few signs, 5 x 7, one row a string.
const std::map<char, std::array<const char*, 7>>& glyphs() {
  // Built once on first use. Characters with no entry, such as space, lowercase letters, 'J', 'Z'
  // or '0', draw nothing but still advance the pen in text.
  static const std::map<char, std::array<const char*, 7>> g = {
      {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
      {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
      {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
      {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "}},
      {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
      {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
      {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
      {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
      {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
      {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
      {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
      {'W', {"#   #", "#   #", "#   #", "#   #", "# # #", "## ##", "#   #"}},
      {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
      {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
      {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
      {'4', {"#   #", "#   #", "#   #", "#####", "    #", "    #", "    #"}},
      {'5', {"#####", "#    ", "#    ", "#### ", "    #", "    #", "#### "}},
      {'/', {"    #", "   # ", "   # ", "  #  ", " #   ", " #   ", "#    "}},
  };
  return g;
}

// A black 640x480 canvas of palette indices with the drawing helpers the pictures share.
struct Picture {
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H, 0);
  void set(int x, int y, uint8_t c) {
    // Writes outside the canvas are dropped without error, so shapes may run off the edges.
    if (x >= 0 && x < W && y >= 0 && y < H) px[size_t(y) * W + x] = c;
  }
  template <class F>
  void area(int x0, int y0, int x1, int y1, F colour) {
    // Both corners are inclusive and the rectangle is clipped first; colour gets absolute
    // coordinates and may read px to keep what is already there, as disc and the title's planet
    // do.
    for (int y = std::max(0, y0); y <= std::min(H - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(W - 1, x1); ++x) px[size_t(y) * W + x] = colour(x, y);
  }
  void block(int x0, int y0, int x1, int y1, uint8_t c) {
    area(x0, y0, x1, y1, [c](int, int) { return c; });
  }
  // A panel raised from the wall: lit upper and left rims, shadowed lower and right ones.
  void panel(int x0, int y0, int x1, int y1, double face, int rim = 3) {
    // Rims are drawn one ring at a time from the outside in; because the left and right pass runs
    // after the top and bottom pass, each ring's top-right corner ends shadowed and its
    // bottom-left corner lit.
    block(x0, y0, x1, y1, metal(face));
    for (int k = 0; k < rim; ++k) {
      for (int x = x0 + k; x <= x1 - k; ++x) set(x, y0 + k, metal(0.95)), set(x, y1 - k, metal(0.05));
      for (int y = y0 + k; y <= y1 - k; ++y) set(x0 + k, y, metal(0.95)), set(x1 - k, y, metal(0.05));
    }
  }
  // A dark glass screen set into the wall, with a thin lit edge.
  void window(int x0, int y0, int x1, int y1, int edge_ramp) {
    // The rectangle itself is cleared to index 0, and the one-pixel edge sits two pixels outside
    // it, brighter along the top and left (0.6) than along the bottom and right (0.3).
    block(x0, y0, x1, y1, 0);
    for (int x = x0 - 2; x <= x1 + 2; ++x) set(x, y0 - 2, tone(edge_ramp, 0.6)), set(x, y1 + 2, tone(edge_ramp, 0.3));
    for (int y = y0 - 2; y <= y1 + 2; ++y) set(x0 - 2, y, tone(edge_ramp, 0.6)), set(x1 + 2, y, tone(edge_ramp, 0.3));
  }
  // Each set dot of a 5x7 glyph becomes a scale x scale block, and the pen moves 6 * scale per
  // character, leaving a one-dot gap; at scale 3 a glyph covers 15x21 pixels and the advance is
  // 18.
  void text(const std::string& s, int x, int y, int scale, uint8_t c) {
    for (char ch : s) {
      auto it = glyphs().find(ch);
      if (it != glyphs().end())
        for (int r = 0; r < 7; ++r)
          for (int k = 0; k < 5; ++k)
            if (it->second[size_t(r)][k] == '#') block(x + k * scale, y + r * scale, x + (k + 1) * scale - 1, y + (r + 1) * scale - 1, c);
      x += 6 * scale;
    }
  }
  // The width counts the gap after the last character too; "PRESENTS" at scale 3 measures 8 * 18 =
  // 144, giving x = (640 - 144) / 2 = 248.
  void centred(const std::string& s, int y, int scale, uint8_t c) { text(s, (W - int(s.size()) * 6 * scale) / 2, y, scale, c); }
  // Scans the bounding square and recolours only pixels within radius r of the centre, leaving the
  // corners unchanged.
  void disc(double cx, double cy, double r, uint8_t c) {
    area(int(cx - r), int(cy - r), int(cx + r), int(cy + r), [&](int x, int y) {
      return std::hypot(x - cx, y - cy) <= r ? c : px[size_t(y) * W + x];
    });
  }
  void segment(double x0, double y0, double x1, double y1, uint8_t c, int thick = 1) {
    // Takes one step per pixel along the longer axis and plots n + 1 rounded points. Each point is
    // a square from -thick/2 to +thick/2, so thick 5 gives 5 pixels, and thick 2 gives 3.
    const int n = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= n; ++i) {
      const int x = int(std::lround(x0 + (x1 - x0) * i / n)), y = int(std::lround(y0 + (y1 - y0) * i / n));
      block(x - thick / 2, y - thick / 2, x + thick / 2, y + thick / 2, c);
    }
  }
  // A pointer: a triangle towards +x (dir 1) or -x (dir -1).
  void pointer(int cx, int cy, int size, int dir, uint8_t c) {
    // Draws size + 1 one-pixel columns, starting at the base and moving towards the tip, each
    // (size - k) / 2 pixels above and below cy. For size 26, dir 1 and cx 608, the base column at
    // x 595 covers y 247..273 and the tip at x 621 is a single pixel.
    for (int k = 0; k <= size; ++k) block(cx - dir * size / 2 + dir * k, cy - (size - k) / 2, cx - dir * size / 2 + dir * k, cy + (size - k) / 2, c);
  }
  void starfield(uint32_t seed) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Only values above 0.996 become stars: those above 0.9992 are pure white, and the rest
        // are grey between 0.35 and 0.67 of the ramp, brighter for higher values.
        const double v = lattice_value(x, y, W, H, seed);
        if (v > 0.996) set(x, y, v > 0.9992 ? 255 : grey(0.35 + 100 * (v - 0.996)));
      }
  }
  void wall(int ramp_first, uint32_t seed) {
    area(0, 0, W - 1, H - 1, [&](int x, int y) {
      // Brightness stays near the dark end of the ramp, shifted by smooth noise; pixels on every
      // 64th column and every 48th row are darkened, which cuts the wall into 10 x 10 tiles.
      double t = 0.1 + 0.06 * value_noise(x / 24.0, y / 24.0, 27, 20, seed);
      if (x % 64 == 0 || y % 48 == 0) t -= 0.05;
      return tone(ramp_first, t);
    });
  }
};

// The screens' common frame: the exit column on the right, the launch column on the left and
// the console row below, at the rectangles the screens test.
void console_frame(Picture& p, bool with_launch) {
  // The exit column: a raised panel with a dark slot and a red pointer aimed at +x.
  p.panel(578, 33, 639, 391, 0.3);
  p.block(583, 165, 634, 192, grey(0.05));
  p.pointer(608, 260, 26, 1, tone(RED, 0.7));
  if (with_launch) {
    p.panel(1, 60, 61, 376, 0.3);
    p.block(6, 132, 56, 170, grey(0.05));
    // Ten bars stepping up the orange ramp, from t 0.25 to 0.88; the last one is step int(0.88 *
    // 15 + 0.5) = 13.
    for (int k = 0; k < 10; ++k) p.block(12, 190 + k * 18, 50, 198 + k * 18, tone(ORANGE, 0.25 + 0.07 * k));
  }
}

// The pair of arrow buttons under the screen: left at x 222..268 pointing to -x, right at x
// 402..449 pointing to +x.
void arrows(Picture& p) {
  p.panel(222, 401, 268, 420, 0.3, 2);
  p.pointer(245, 410, 14, -1, tone(GREEN, 0.45));
  p.panel(402, 401, 449, 426, 0.3, 2);
  p.pointer(425, 413, 16, 1, tone(GREEN, 0.45));
}

Picture briefing_picture() {
  Picture p;
  p.wall(BLUE, 71);
  // The map's screen: the 320x200 window 53..265 x 15..140.
  p.window(106, 36, 531, 337, CYAN);
  // Nine tick marks, from x 106 to 530 in steps of 53, starting on the window's lower edge line at
  // y 339.
  for (int x = 106; x <= 531; x += 53) p.segment(x, 339, x, 343, tone(CYAN, 0.5));
  console_frame(p, true);
  arrows(p);
  p.panel(39, 438, 205, 478, 0.25);
  p.block(50, 448, 194, 468, tone(GREEN, 0.1));
  p.panel(256, 425, 403, 472, 0.25);
  p.disc(329, 448, 16, tone(BLUE, 0.5));
  p.panel(459, 430, 614, 478, 0.25);
  p.block(470, 440, 603, 468, tone(ORANGE, 0.1));
  return p;
}

Picture debriefing_picture() {
  Picture p;
  p.wall(BLUE, 73);
  // The text runs from x 40 to its wrap at 590, the title from y 60 and the text from 85: its
  // glass spans that, and the two exit columns keep to the screen's edges either side of it.
  const ScreenArea g = DEBRIEF_GLASS;
  // Both columns take their size from DEBRIEF_GLASS: each ends or starts 5 pixels from the glass,
  // and the window's edge sits 2 pixels outside it, leaving a strip of wall between them.
  p.panel(0, 0, g.x1 - 5, 413, 0.3, 2);
  p.panel(g.x2 + 5, 4, 639, 413, 0.3, 2);
  // Each red pointer sits at the middle of its column, at half height.
  p.pointer((g.x1 - 5) / 2, 240, 14, -1, tone(RED, 0.6));
  p.pointer((g.x2 + 5 + 639) / 2, 240, 14, 1, tone(RED, 0.6));
  p.window(g.x1, g.y1, g.x2, g.y2, GREEN);
  p.panel(256, 425, 403, 472, 0.25);
  p.disc(329, 448, 16, tone(BLUE, 0.5));
  return p;
}

Picture intel_picture() {
  Picture p;
  p.wall(GREEN, 75);
  // The viewer (15..300 x 6..170 in 320x200) and its text pane (150..300 x 15..130).
  p.window(30, 15, 296, 407, GREEN);
  // Repaints the window's inside with a green grid on absolute multiples of 32, with black
  // between; the edge already drawn by window lies outside this rectangle and stays.
  p.area(30, 15, 296, 407, [](int x, int y) {
    return (x % 32 == 0 || y % 32 == 0) ? tone(GREEN, 0.12) : uint8_t(0);
  });
  p.window(300, 36, 570, 312, CYAN);
  // The frame is drawn after both windows, so its columns cover any part of them they overlap.
  console_frame(p, true);
  arrows(p);
  p.panel(39, 438, 205, 472, 0.25);
  p.panel(256, 425, 403, 472, 0.25);
  p.disc(329, 448, 16, tone(BLUE, 0.5));
  return p;
}

Picture publisher_picture() {
  Picture p;
  // A violet star of eight points over black.
  for (int k = 0; k < 8; ++k) {
    // Eight spokes, 45 degrees apart, each 120 pixels long and 5 pixels thick. The outer disc and
    // the black disc then turn the centre into a ring 16 pixels wide.
    const double a = k * 3.14159265 / 4;
    p.segment(320, 190, 320 + 120 * std::cos(a), 190 + 120 * std::sin(a), tone(PURPLE, 0.7), 5);
  }
  p.disc(320, 190, 46, tone(PURPLE, 1.0));
  p.disc(320, 190, 30, 0);
  p.text("Q", 305, 172, 6, tone(PURPLE, 1.0));
  // Eight letters at scale 6 measure 8 * 36 = 288 pixels, so the line starts at x 176.
  p.centred("QILLORAX", 350, 6, 255);
  p.centred("PRESENTS", 410, 3, tone(PURPLE, 0.8));
  return p;
}

Picture maker_picture() {
  Picture p;
  // A vertical gradient from step 0.05 to 0.35 of the blue ramp.
  p.area(0, 0, W - 1, H - 1, [](int, int y) { return tone(BLUE, 0.05 + 0.3 * y / H); });
  // An eye of light: rings around a bright pupil.
  for (int r = 110; r > 0; r -= 14) p.disc(320, 180, r, tone(YELLOW, 1.0 - r / 130.0));
  p.disc(320, 180, 18, 255);
  p.centred("LUMIVOX", 330, 7, 255);
  p.centred("A LUMIVOX PRODUCTION", 410, 2, tone(YELLOW, 0.9));
  return p;
}

Picture title_picture() {
  Picture p;
  p.starfield(81);
  // The planet's limb below the title.
  p.area(0, 280, W - 1, H - 1, [&p](int x, int y) {
    // Distance from a centre far below the screen. Pixels more than 810 away keep the stars;
    // nearer ones are orange, brightest at the rim (t 0.65). At the bottom centre, d is 621, which
    // clamps to the ramp's first step.
    const double d = std::hypot(x - 320.0, y - 1100.0);
    if (d > 810) return p.px[size_t(y) * W + x];
    return tone(ORANGE, 0.15 + 0.5 * (d - 700) / 110.0);
  });
  // The red copy 4 pixels lower is drawn first, so the yellow copy on top leaves a red shadow
  // beneath it.
  p.centred("VANDRAKE", 120, 11, tone(RED, 1.0));
  p.centred("VANDRAKE", 116, 11, tone(YELLOW, 1.0));
  p.centred("WALKING WAR MACHINES", 230, 3, grey(0.85));
  return p;
}

// Training page n (1..5): what each page teaches, a picture of it and the page's buttons.
Picture training_picture(int n) {
  Picture p;
  p.wall(BLUE, 90 + uint32_t(n));
  p.window(40, 30, 600, 390, CYAN);
  const char* titles[5] = {"MOVING", "AIMING", "WEAPONS", "THE MAP", "THE STATION"};
  p.text(std::string("TRAINING ") + char('0' + n) + "/5", 60, 46, 3, tone(CYAN, 0.9));
  p.text(titles[n - 1], 60, 80, 5, 255);
  switch (n) {
    case 1:  // the four movement keys
      // Four key caps at x 180, 250, 320 and 390. The pointers go on the first and fourth caps,
      // "S" on the second and "W" on the third.
      for (int k = 0; k < 4; ++k) p.panel(180 + k * 70, 240, 240 + k * 70, 300, 0.4);
      p.pointer(210, 270, 20, -1, 255);
      p.pointer(420, 270, 20, 1, 255);
      p.text("W", 332, 258, 4, 255);
      p.text("S", 262, 258, 4, 255);
      break;
    case 2:  // the sight
      p.disc(320, 250, 70, tone(GREEN, 0.2));
      p.disc(320, 250, 62, 0);
      p.segment(230, 250, 410, 250, tone(GREEN, 0.9), 2);
      p.segment(320, 160, 320, 340, tone(GREEN, 0.9), 2);
      break;
    case 3:  // a shot leaving the gun
      p.block(150, 240, 300, 270, metal(0.6));
      p.block(300, 248, 360, 262, metal(0.4));
      for (int k = 0; k < 5; ++k) p.disc(400 + k * 35, 255, 8 - k, tone(ORANGE, 1.0 - k * 0.15));
      break;
    case 4:  // the wireframe map
      for (int k = 0; k < 8; ++k) {
        p.segment(120 + k * 20, 340, 250 + k * 20, 180, tone(GREY, 0.5));
        // Eight slanted lines and eight horizontal ones, each horizontal 20 pixels higher and 12
        // pixels narrower than the one before, so the grid narrows towards the top.
        p.segment(120 + k * 6, 340 - k * 20, 520 - k * 6, 340 - k * 20, grey(0.5));
      }
      p.text("YOU", 300, 240, 2, tone(YELLOW, 1.0));
      break;
    default:  // the station's doors
      for (int k = 0; k < 3; ++k) p.panel(150 + k * 120, 180, 240 + k * 120, 340, 0.35);
      break;
  }
  // The page's previous and next buttons on the right and the BACK button on the left, the same on
  // every page.
  p.panel(490, 412, 550, 442, 0.3, 2);
  p.pointer(520, 427, 18, -1, tone(GREEN, 0.8));
  p.panel(554, 412, 615, 442, 0.3, 2);
  p.pointer(584, 427, 18, 1, tone(GREEN, 0.8));
  p.panel(24, 410, 88, 443, 0.3, 2);
  p.text("BACK", 33, 420, 2, 255);
  return p;
}

Picture closing_picture() {
  Picture p;
  p.starfield(97);
  // The ring station turning far away.
  for (double a = 0; a < 6.2832; a += 0.002)
    p.set(int(320 + 150 * std::cos(a)), int(200 + 45 * std::sin(a)), metal(0.6 + 0.3 * std::sin(a)));
  p.block(312, 150, 328, 250, metal(0.5));
  p.centred("THANK YOU FOR PLAYING", 330, 4, 255);
  p.centred("VANDRAKE", 390, 6, tone(YELLOW, 1.0));
  return p;
}

Picture credits_backdrop() {
  Picture p;
  p.starfield(101);
  // The text rolls up the whole height from x 250 to the right edge; the heading keeps to
  // the band on the left, out of its way.
  p.area(0, 0, 229, H - 1, [](int x, int y) {
    // Ordered dither between the ramp's steps, so that the band fades without stripes.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // level falls from 4.5 at x 0 to 0 at x 230. Its fraction, times 16, is compared with the
    // Bayer threshold. At x 115, level is 2.25: the four cells with thresholds 0..3 get step 3 and
    // the other twelve get step 2.
    const double level = 0.3 * (1 - x / 230.0) * 15;
    const int step = int(level) + ((level - int(level)) * 16 > bayer[y % 4][x % 4] ? 1 : 0);
    return uint8_t(BLUE + step);
  });
  // A two-pixel divider at x 230..231 whose brightness follows a sine of period about 955 pixels,
  // so it changes about half a cycle down the screen.
  p.area(230, 0, 231, H - 1, [](int, int y) { return tone(BLUE, 0.35 + 0.25 * std::sin(y / 152.0)); });
  // CREDITS_HEADING places the word at its top-left and a 3-row underline along its bottom edge.
  const ScreenArea h = CREDITS_HEADING;
  p.text("CREDITS", h.x1, h.y1, 3, grey(0.85));
  p.block(h.x1, h.y2 - 2, h.x2, h.y2, tone(BLUE, 0.7));
  return p;
}

// name is both the lookup key in make_frame_picture and the stem of the written file name.
struct Named {
  const char* name;
  Picture (*make)();
};
// The training pages are not listed here; both the lookup and the writer handle them by their
// inst0N names.
const Named PICTURES[] = {{"hbrief", briefing_picture},  {"debrief", debriefing_picture},  {"hintel", intel_picture},
                          {"qillorax", publisher_picture}, {"lumivox", maker_picture},     {"title", title_picture},
                          {"upsell", closing_picture},    {"credits", credits_backdrop}};

}  // namespace

// Output bytes are the lengths of alternating runs of bits, read most significant bit first, with
// the first run counting 0 bits. A first byte of 128 or more therefore starts with an empty run.
// For "A" (01000001) plus the closing zero byte, the runs are 1, 1, 5, 1, 8.
std::string encode_credits(const std::string& text) {
  std::string out;
  int bit = 0, run = 0;
  auto close_run = [&] {
    // A run longer than 255 is split by writing 255 and then an empty run of the other bit, so the
    // alternation still holds: a run of 256 becomes 255, 0, 1.
    while (run > 255) {
      out.push_back(char(255));
      out.push_back(char(0));  // an empty run of the other bit
      run -= 255;
    }
    out.push_back(char(run));
    run = 0;
    bit ^= 1;
  };
  std::string bytes = text;
  // The closing zero byte makes the data end with a run of at least eight 0 bits.
  bytes.push_back('\0');
  for (unsigned char c : bytes)
    for (int k = 7; k >= 0; --k) {
      const int b = (c >> k) & 1;
      if (b != bit) close_run();
      ++run;
    }
  if (run > 0) close_run();
  return out;
}

// The text opens with the title and maker lines followed by empty lines. Then each section is a
// heading, its crew lines indented by two spaces, and four empty lines, and the text ends with two
// closing lines.
std::string starter_credits_text() {
  // A heading in capitals with its crews indented below it, the sections four empty lines
  // apart: long enough to roll the whole way, the last line stopping near the screen's middle.
  struct Section {
    const char* heading;
    std::vector<const char*> crews;
  };
  static const Section sections[] = {
      {"GAME DESIGN", {"The Lumivox Design Deck", "Rules of the Walk Committee", "Balance Desk, Ring Level Four"}},
      {"PROGRAMMING",
       {"The Engine Room", "Night Shift, Core Systems", "The Fixed-Point Brigade", "Maintenance Crawler Unit Three"}},
      {"COCKPIT AND MISSIONS", {"The Bridge Crew", "Heads-Up Display Section", "Radar and Targeting Office"}},
      {"STATION SCREENS",
       {"The Concourse Section", "Arming Bay Fitters", "Cryochamber Attendants", "Holoprojector Technicians"}},
      {"NETWORK PLAY", {"The Signal Corps", "Relay Post Sixteen", "Serial Line Linesmen", "Modem Watch, Midnight Rota"}},
      {"WALKER MODELS", {"Drydock Seven", "Leg Joint Specialists", "Torso Plating Team"}},
      {"ENEMY MACHINES",
       {"The Foundry Line", "Tank and Turret Shop", "Hangar Nine, Aircraft", "Crawler and Scorpion Yard"}},
      {"BUILDINGS AND BASES", {"Fortification Works", "Power Plant Draughtsmen", "Bunker Assembly Crew"}},
      {"LANDSCAPES", {"The Survey Cartographers", "Height Map Surveyors", "Ground Colour Mixers"}},
      {"SKIES AND WEATHER", {"Orbital Meteorology", "Dusk and Night Watch", "Cloud Deck Painters"}},
      {"MISSION DESIGN", {"The War Room", "Planning Cell Alpha", "Planning Cell Bravo", "Convoy and Patrol Desk"}},
      {"CAMPAIGN AND STORY", {"The Chroniclers' Office", "Briefing Room Scribes", "Fleet Intelligence Archive"}},
      {"WEAPONS AND DAMAGE",
       {"The Proving Range", "Ballistics Table Keepers", "Missile Guidance Lab", "Shield and Reactor Bench"}},
      {"COMPUTER PILOTS", {"Drone Behaviour School", "Squad Tactics Instructors", "Target Selection Board"}},
      {"FLIGHT MODELS", {"Wind Tunnel Nine", "Rotor and Hover Desk", "Jet Intake Inspectors"}},
      {"CONTROLS AND DEVICES", {"The Switchboard", "Head Tracker Fitters", "Shutter Glasses Bench"}},
      {"RECORDS", {"Cryochamber Records Office", "Squad Roster Clerks", "Kill Board Tally Keepers"}},
      {"STATION SUPPORT", {"The Quartermasters", "Ration Hall Cooks", "Hull Cleaning Drones"}},
      {"SOUND EFFECTS", {"The Echo Chamber", "Footfall Recording Crew", "Blast and Rumble Desk"}},
      {"MUSIC", {"The Ring Band", "Hub Deck Rehearsal Hall"}},
      {"VOICES", {"Station Announcers", "Briefing Officers", "Mission Control Callers"}},
      {"FILMS", {"The Cutting Room", "Dropship Camera Team", "Entry Burn Effects"}},
      {"PICTURES AND LETTERING", {"The Signwrights", "Console Panel Painters", "Starfield Plotters"}},
      {"TRAINING PAGES", {"The Academy", "Flight Deck Instructors"}},
      {"TESTING",
       {"The Night Watch", "Proving Ground Pilots", "  KESTREL, MOTH, ANVIL", "  HALYARD, WREN, PIKE",
        "Crash Report Clerks"}},
      {"THE MACHINE BENEATH", {"The Old Iron Shop", "Disk and Drive Keepers", "Joystick Calibrators"}},
      {"BUILDER TOOLS", {"The Builders' Workshop", "Data Packing Office"}},
      {"PRODUCTION", {"Lumivox Producers", "Schedule Keepers", "Coffee Run Logistics"}},
      {"PUBLISHING", {"Qillorax", "Box and Manual Press", "Launch Day Dispatch"}},
      {"SPECIAL THANKS",
       {"The pilots of Ring Station Vandrake", "The ground crews of worlds one and two",
        "Everyone who walked a bot home", "on one leg"}},
  };
  std::string text = "VANDRAKE\nWalking War Machines\n\n\n\n\nA Lumivox Production\nfor Qillorax\n\n\n\n\n\n";
  for (const Section& s : sections) {
    text += std::string(s.heading) + "\n";
    for (const char* crew : s.crews) text += std::string("  ") + crew + "\n";
    // After the last section, these four newlines plus the leading newline of the closing part
    // give five empty lines before it.
    text += "\n\n\n\n";
  }
  return text + "\nNo walkers were harmed\nin the making of this game.\n\n\n\n\n\nThank you for playing.\n";
}

// Each call redraws the picture from scratch. Names that match neither the table nor
// inst01..inst05 give an empty vector.
std::vector<uint8_t> make_frame_picture(const std::string& name) {
  for (const Named& n : PICTURES)
    if (name == n.name) return n.make().px;
  // Exactly six characters: "inst0" followed by a digit from 1 to 5.
  if (name.size() == 6 && name.compare(0, 5, "inst0") == 0 && name[5] >= '1' && name[5] <= '5')
    return training_picture(name[5] - '0').px;
  return {};
}

bool write_frame_pictures(const std::string& screens_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A failure here is kept in error and not checked; the writes below decide the result.
  fs::create_directories(screens_folder, error);
  const fs::path dir(screens_folder);
  const Palette general = general_palette();
  // Because of the && chains, once one write fails every later write is skipped and the function
  // returns false.
  bool ok = true;
  for (const Named& n : PICTURES) {
    ok = ok && write_pcx((dir / (std::string(n.name) + ".pcx")).string(), W, H, n.make().px, general);
    // The publisher's picture comes with the intro's palette.
    const std::string pal = std::string(n.name) == "qillorax" ? "intro" : n.name;
    ok = ok && write_palette_file((dir / (pal + ".pal")).string(), general);
  }
  // The five training pages share the single "instruct.pal" palette file.
  for (int k = 1; k <= 5; ++k)
    ok = ok && write_pcx((dir / ("inst0" + std::to_string(k) + ".pcx")).string(), W, H, training_picture(k).px, general);
  ok = ok && write_palette_file((dir / "instruct.pal").string(), general);
  return ok;
}

// Packs the built credits text with encode_credits and writes the bytes to path, returning
// write_file's result.
bool write_credits(const std::string& path) { return write_file(path, encode_credits(starter_credits_text())); }

}  // namespace datagen
