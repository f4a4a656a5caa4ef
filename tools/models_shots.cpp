// Shots in flight, the launchers that fire them, mines and the arrival effect.
// Shots fly along +y; their exhaust and glow parts sit behind them at -y.
#include "tools/models.h"

namespace datagen {

namespace {

using namespace colour;

// A rocket along y: body of radius r from `tail` to `shoulder` and a nose to `tip`, on a
// cross of tail fins (one flat solid behind the body, so the body covers it from the front).
PolyModel rocket(double tail, double shoulder, double tip, double r, Look body, Look nose, Look fins) {
  Shape s;
  s.lathe(Axis::Y, {0, 0}, 4, {{tail - r * 0.5, r * 2.6}, {tail + r * 3, r * 0.4}}, fins, fins);
  s.lathe(Axis::Y, {0, 0}, 8,
          {{tail, r * 0.8}, {tail + r, r}, {shoulder, r}, {shoulder + (tip - shoulder) * 0.6, r * 0.6}, {tip, 0}},
          {body, body, nose, nose}, flat(GREY_DARK));
  return s.finish();
}

// Model 712: the small missile of rockets, homing and radar missiles.
PolyModel missile() { return rocket(-420, 220, 460, 55, flat(GREY_LIGHT), flat(RED), flat(GREY_DARK)); }

// Model 711: the nuclear missile (and the look of its launcher): long, white with a yellow
// warhead and a wide tail skirt.
PolyModel nuke() { return rocket(-900, 420, 960, 130, flat(GREY_LIGHT), flat(YELLOW), flat(RED_DARK)); }

// Model 16: the howitzer shell, brass with a pointed steel nose.
PolyModel howitzer_shell() {
  Shape s;
  s.lathe(Axis::Y, {0, 0}, 8, {{-260, 80}, {120, 85}, {240, 55}, {320, 0}}, {flat(TAN), flat(STEEL), flat(STEEL)},
          flat(TAN_DARK));
  return s.finish();
}

// Model 137: the mortar bomb, a dark teardrop with a tail tube.
PolyModel mortar_shell() {
  Shape s;
  s.cylinder(Axis::Y, {0, 0}, 40, -430, -240, 4, flat(GREY_DARK));
  s.lathe(Axis::Y, {0, 0}, 8, {{-250, 50}, {-150, 110}, {100, 120}, {220, 70}, {280, 0}},
          {flat(GREEN_DARK), flat(GREEN_DARK), flat(GREEN_DARK), flat(RED)}, flat(GREY_DARK));
  return s.finish();
}

// Model 138: the fuel-air shell, a fat orange canister with a blunt nose.
PolyModel fuel_air_shell() {
  Shape s;
  s.cylinder(Axis::Y, {0, 0}, 50, -460, -300, 4, flat(GREY_DARK));
  s.lathe(Axis::Y, {0, 0}, 8, {{-320, 120}, {180, 140}, {300, 90}, {340, 0}},
          {flat(ORANGE), flat(YELLOW), flat(YELLOW)}, flat(GREY_DARK));
  return s.finish();
}

// Launchers: one solid each, the tube openings as a dark front face.
// Model 337: the small missile rack (18-pack, infrared and radar missiles, torpedoes).
PolyModel small_rack() {
  Shape s;
  s.taper(Axis::Y, {-180, -140}, {180, 140}, -360, {-160, -120}, {160, 120}, 320, flat(STEEL));
  s.paint({0, 1, 0}, flat(GREY_DARK)).paint({0, 0, 1}, flat(GREEN_DARK));
  return s.finish();
}

// Model 338: the 8-pack of large rockets, an eight-sided drum.
PolyModel large_rack() {
  Shape s;
  s.lathe(Axis::Y, {0, 0}, 8, {{-420, 200}, {300, 240}, {380, 220}}, {flat(STEEL), flat(RED_DARK)}, flat(GREY_DARK));
  return s.finish();
}

// Model 339: the 64-pack and the large 18-pack, a wide flat box with a slanted face.
PolyModel wide_rack() {
  Shape s;
  s.prism(Axis::X, {{-380, -160}, {300, -160}, {380, 60}, {300, 160}, {-380, 160}}, -320, 320, flat(TAN));
  s.paint({0, 1, 0.3}, flat(GREY_DARK));
  return s.finish();
}

// Models 423..427: the five alien shots, glowing organic shapes.
PolyModel alien_shot(int variant) {
  Shape s;
  switch (variant) {
    case 0:  // a spiked double cone
      s.lathe(Axis::Y, {0, 0}, 6, {{-300, 0}, {0, 160}, {300, 0}}, flat(MAGENTA));
      break;
    case 1:  // a long spindle
      s.lathe(Axis::Y, {0, 0}, 5, {{-380, 0}, {-100, 90}, {150, 90}, {380, 0}}, flat(GREEN));
      break;
    case 2:  // a fat seed
      s.lathe(Axis::Y, {0, 0}, 7, {{-200, 0}, {-120, 150}, {60, 170}, {260, 0}}, flat(PURPLE));
      break;
    case 3:  // a square crystal
      s.lathe(Axis::Y, {0, 0}, 4, {{-320, 0}, {-80, 140}, {80, 140}, {320, 0}}, flat(CYAN));
      break;
    default:  // a flat disc
      s.lathe(Axis::Z, {0, 0}, 8, {{-60, 120}, {0, 220}, {60, 120}}, flat(YELLOW));
      break;
  }
  return s.finish();
}

// Model 134: the rolling mine, a ball with a red band.
PolyModel rolling_mine() {
  Shape s;
  s.lathe(Axis::X, {0, 0}, 8, {{-450, 0}, {-330, 320}, {-90, 450}, {90, 450}, {330, 320}, {450, 0}},
          {flat(GREY_DARK), flat(GREY_DARK), flat(RED), flat(GREY_DARK), flat(GREY_DARK)}, flat(GREY_DARK));
  return s.finish();
}

// Model 135: the contact mine, a low domed disc with a red trigger on top.
PolyModel mine() {
  Shape s;
  s.lathe(Axis::Z, {0, 0}, 8, {{0, 500}, {110, 500}, {210, 300}, {250, 0}},
          {flat(GREEN_DARK), flat(GREEN_DARK), flat(GREEN_DARK)}, flat(GREY_DARK));
  s.cylinder(Axis::Z, {0, 0}, 70, 240, 320, 6, flat(RED));
  return s.finish();
}

// Model 56: the arrival gate. Its first solid is the shimmering field, vertices 0, 1, 5 and 4
// its back outline, round which the lightning runs; emitter bars above and below.
PolyModel arrival_gate() {
  Shape s;
  s.box({-800, -60, -1000}, {800, 60, 1000}, glassy(44));
  s.box({-900, -150, -1200}, {900, 150, -1000}, flat(STEEL));
  s.box({-900, -150, 1000}, {900, 150, 1200}, flat(STEEL));
  return s.finish();
}

}  // namespace

void add_shot_models(PolyLibrary& library) {
  library[16] = howitzer_shell();
  library[56] = arrival_gate();
  library[134] = rolling_mine();
  library[135] = mine();
  library[137] = mortar_shell();
  library[138] = fuel_air_shell();
  library[337] = small_rack();
  library[338] = large_rack();
  library[339] = wide_rack();
  for (int v = 0; v < 5; ++v) library[static_cast<size_t>(423 + v)] = alien_shot(v);
  library[711] = nuke();
  library[712] = missile();
}

}  // namespace datagen
