// The virtual cockpit's panels, the shield flash and the waiting picture of a network game.
// The panels sit round the pilot's eye (x right, y ahead, z up); the player's bot places them.
#include "tools/models.h"

namespace datagen {

namespace {

using namespace colour;

// Model 330: the console below and ahead of the pilot, its top sloping up toward the front.
PolyModel lower_console() {
  Shape s;
  s.prism(Axis::X, {{-1200, -800}, {1200, -800}, {1200, 500}, {-1200, 100}}, -1800, 1800, flat(STEEL_DARK));
  s.paint({0, 0, 1}, flat(GREY_DARK));
  return s.finish();
}

// Model 331: a side console (left and right).
PolyModel side_console() {
  Shape s;
  s.prism(Axis::X, {{-1300, -700}, {1300, -700}, {1300, 300}, {-1300, 500}}, -600, 600, flat(STEEL_DARK));
  return s.finish();
}

// Model 332: the frame under the windscreen, far ahead.
PolyModel nose_frame() {
  Shape s;
  s.prism(Axis::X, {{-300, -300}, {300, -300}, {300, 100}, {-100, 300}}, -2400, 2400, flat(STEEL));
  return s.finish();
}

// Model 333: the instrument hood above the displays.
PolyModel instrument_hood() {
  Shape s;
  s.prism(Axis::X, {{-250, -150}, {250, -150}, {250, 150}, {-150, 150}}, -1700, 1700, flat(GREY_DARK));
  return s.finish();
}

// Model 334: a canopy strut, a bar along y (the bot turns it into pillars, roof rails and the
// cross bar over the pilot's head).
PolyModel canopy_strut() {
  Shape s;
  s.taper(Axis::Y, {-110, -110}, {110, 110}, -1300, {-80, -80}, {80, 80}, 1300, flat(STEEL));
  return s.finish();
}

// Model 335: a display bezel; its screen faces the pilot (-y), and the display is drawn on it.
PolyModel display_bezel() {
  Shape s;
  s.taper(Axis::Y, {-560, -480}, {560, 480}, -80, {-500, -420}, {500, 420}, 80, flat(STEEL_DARK));
  s.paint({0, -1, 0}, flat(72));
  return s.finish();
}

// Model 336: the shield flash, a shallow dish facing +y (the bot turns it toward the hit).
// Vertices 0..7 are the ring round the centre, 8..15 the middle ring and 16..23 the rim, so
// the flash lights centre and rim and leaves the middle ring darker. The dish has a face for
// each side, so it shows from the cockpit behind it too; exactly 24 vertices, all of them set
// by the flash.
PolyModel shield_flash() {
  Shape s;
  const double radius[3] = {450, 950, 1400};
  const double height[3] = {320, 170, 0};
  for (int r = 0; r < 3; ++r)
    for (Pt p : ring(8, radius[r], 0, 0, 1.0 / 16)) s.vertex({p.u, height[r], p.v});
  // The flash drawers draw it through the shade tables over what lies behind, as a glow.
  const Look look = {CYAN, FACE_GOURAUD_SHADED, 0};
  auto both = [&](std::vector<int> corners) {
    s.face(corners, look);
    s.face(std::vector<int>(corners.rbegin(), corners.rend()), look);
  };
  // Seen from +y, the rings run counter-clockwise in (x, z) with x to the left, so the
  // clockwise order is the reverse; the far side gets the mirror image.
  both({7, 6, 5, 4, 3, 2, 1, 0});
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 8; ++k) {
      int a = r * 8 + k, b = r * 8 + (k + 1) % 8;
      both({b, a, a + 8, b + 8});
    }
  return s.finish();
}

// Model 998: the waiting picture, a turning gem in blue, white and cyan.
PolyModel waiting_gem() {
  Shape s;
  s.lathe(Axis::Z, {0, 0}, 8, {{-450, 0}, {-150, 380}, {150, 380}, {450, 0}},
          {flat(BLUE), flat(GREY_LIGHT), flat(CYAN)}, flat(GREY));
  return s.finish();
}

}  // namespace

void add_cockpit_models(PolyLibrary& library) {
  library[330] = lower_console();
  library[331] = side_console();
  library[332] = nose_frame();
  library[333] = instrument_hood();
  library[334] = canopy_strut();
  library[335] = display_bezel();
  library[336] = shield_flash();
  library[998] = waiting_gem();
}

}  // namespace datagen
