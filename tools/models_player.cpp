// The player's bot: the parts of the seven chassis. One parametric family draws them all; each
// chassis differs in scale, proportions, torso style and colours. Leg segments hang from their
// joint at the origin down -z (thigh, shin, ankle; the foot sits under the ankle joint);
// frames, torsos, heads and pods are centred on their origin or stand on it.
#include <algorithm>

#include "tools/bitmap_writer.h"
#include "tools/models.h"

namespace datagen {

namespace {

using namespace colour;

// The proportions, chassis by chassis. The legs are sized so that each chassis, stood at the
// intelligence screen's place for it, shows whole in its viewer.
constexpr ChassisProportions PROPORTIONS[8] = {
    {},
    {1.0, 420, 360, 360, 420, 260, 450, 450, 200, 150, 180},
    {1.3, 440, 380, 420, 460, 300, 500, 500, 220, 150, 190},
    {1.8, 500, 420, 560, 560, 340, 450, 450, 200, 140, 220},
    {2.0, 520, 460, 600, 600, 360, 450, 450, 220, 150, 240},
    {2.0, 440, 420, 520, 520, 320, 550, 550, 0, 175, 220},
    {2.6, 520, 460, 620, 620, 380, 430, 430, 200, 130, 240},
    {2.6, 560, 480, 680, 640, 400, 280, 280, 140, 95, 260},
};

struct Chassis {
  double s;                 // overall scale
  double hip_w, hip_d;      // frame footprint (before scale)
  double torso_w, torso_d;  // torso footprint
  double torso_h;
  int style;            // 0 wedge cabin, 1 slab with a visor, 2 rounded hull
  double pod_w, pod_d;  // weapon pod sizes
  double legs[4];       // thigh, shin, ankle, foot height (before scale)
  double leg_w;         // thigh width (before scale)
  int32_t hull, trim, legs_colour;
  int32_t page;  // texture of the torso's sides
};

// A chassis's look: its proportions with its torso style, pods, colours and texture.
Chassis chassis_look(int n, int style, double pod_w, double pod_d, int32_t hull, int32_t trim, int32_t legs_colour,
                     int32_t page) {
  const ChassisProportions& p = PROPORTIONS[n];
  return {p.scale, p.hip_w, p.hip_d, p.torso_w, p.torso_d, p.torso_h, style, pod_w, pod_d,
          {p.thigh, p.shin, p.ankle, p.foot}, p.leg_w, hull, trim, legs_colour, page};
}

PolyModel frame(const Chassis& c) {
  Shape s;
  double k = c.s;
  s.taper(Axis::Z, {-c.hip_w * 0.35 * k, -c.hip_d * 0.35 * k}, {c.hip_w * 0.35 * k, c.hip_d * 0.35 * k}, -130 * k,
          {-c.hip_w / 2 * k, -c.hip_d / 2 * k}, {c.hip_w / 2 * k, c.hip_d / 2 * k}, 110 * k, flat(c.legs_colour));
  s.paint({0, 0, 1}, flat(c.trim));
  return s.finish();
}

PolyModel torso(const Chassis& c) {
  Shape s;
  double k = c.s, w = c.torso_w / 2 * k, d = c.torso_d / 2 * k, h = c.torso_h * k;
  switch (c.style) {
    case 0:  // a cabin with a sloped nose and a glazed brow
      s.prism(Axis::X, {{-d, 0}, {d * 0.7, 0}, {d, h * 0.4}, {d * 0.6, h}, {-d, h}}, -w, w, textured(c.page),
              flat(c.hull));
      s.paint({0, 0.75, 0.65}, flat(BLUE_DARK));
      break;
    case 1:  // a slab that narrows upward, a dark visor slot ahead
      s.taper(Axis::Z, {-w, -d}, {w, d}, 0, {-w * 0.85, -d * 0.8}, {w * 0.85, d * 0.8}, h, textured(c.page));
      s.paint({0, 0, 1}, flat(c.hull));
      s.block({0, d * 0.8, h * 0.7}, {w * 1.2, 60 * k, h * 0.18}, flat(BLUE_DARK));
      break;
    default:  // a rounded hull
      s.lathe(Axis::Y, {0, h / 2}, 8, {{-d, h * 0.35}, {-d * 0.4, h * 0.55}, {d * 0.5, h * 0.55}, {d, h * 0.3}},
              flat(c.hull), flat(c.trim));
      break;
  }
  return s.finish();
}

// The cockpit pod on top of the bot.
PolyModel head(const Chassis& c, double r) {
  Shape s;
  double k = c.s;
  s.lathe(Axis::Z, {0, 0}, 8, {{0, r * k}, {r * 0.5 * k, r * 0.9 * k}, {r * 0.9 * k, 0}}, {flat(c.hull), flat(CYAN)},
          flat(c.hull));
  return s.finish();
}

// A weapon pod; its muzzle face looks ahead.
void add_pod(Shape& s, const Chassis& c, double skew) {
  double k = c.s, w = c.pod_w / 2 * k, d = c.pod_d / 2 * k;
  s.taper(Axis::Y, {-w, -w * 0.8}, {w, w * 0.8}, -d, {-w * 0.8 + skew * k, -w * 0.6}, {w * 0.8 + skew * k, w * 0.6}, d,
          flat(c.trim));
  s.paint({0, 1, 0}, flat(TYRE));
}

PolyModel pod(const Chassis& c, double skew) {
  Shape s;
  add_pod(s, c, skew);
  return s.finish();
}

PolyModel thigh(const Chassis& c, double splay) {
  Shape s;
  double k = c.s, w = c.leg_w * k, len = c.legs[0] * k;
  s.taper(Axis::Z, {-w * 0.35 + splay * k, -w * 0.4}, {w * 0.35 + splay * k, w * 0.4}, -len, {-w / 2, -w * 0.55},
          {w / 2, w * 0.55}, 0, flat(c.legs_colour));
  return s.finish();
}

PolyModel shin(const Chassis& c) {
  Shape s;
  double k = c.s, w = c.leg_w * 0.75 * k, len = c.legs[1] * k;
  s.leg({0, 0, 0}, len, w, w * 1.1, w * 0.7, w * 0.8, flat(c.legs_colour));
  s.block({0, w * 0.6, -len * 0.12}, {w * 0.9, w * 0.3, len * 0.3}, flat(c.trim));  // knee plate
  return s.finish();
}

PolyModel ankle(const Chassis& c) {
  Shape s;
  double k = c.s, w = c.leg_w * 0.55 * k;
  s.leg({0, 0, 0}, c.legs[2] * k, w, w, w * 0.9, w * 0.9, flat(c.trim));
  return s.finish();
}

PolyModel foot_model(const Chassis& c, double turn) {
  Shape s;
  double k = c.s, h = c.legs[3] * k, w = c.leg_w * 1.0 * k, front = c.leg_w * 1.6 * k, back = c.leg_w * 0.8 * k;
  s.prism(Axis::X, {{-back, -h}, {front, -h}, {front * 0.8, -h * 0.3}, {front * 0.2, 0}, {-back * 0.75, 0}},
          -w / 2 + turn * k, w / 2 + turn * k, flat(c.legs_colour));
  return s.finish();
}

// Model 309: a missile tube, open end ahead.
PolyModel missile_tube() {
  Shape s;
  s.lathe(Axis::Y, {0, 0}, 6, {{-150, 45}, {150, 45}}, flat(GREY_LIGHT), flat(GREY_DARK));
  s.paint({0, 1, 0}, flat(RED));
  return s.finish();
}

// Model 302: the turret ring the torso turns on.
PolyModel turret_ring(double r) {
  return Shape().lathe(Axis::Z, {0, 0}, 10, {{-40, r}, {40, r * 0.9}}, flat(GREY_DARK), flat(STEEL_DARK)).finish();
}

// A launcher housing with a tube cluster face ahead (the big chassis carry their missiles
// inside such housings).
void add_launcher_box(Shape& s, double w, double d, double h, int32_t colour_) {
  s.taper(Axis::Y, {-w / 2, -h / 2}, {w / 2, h / 2}, -d / 2, {-w * 0.45, -h * 0.45}, {w * 0.45, h * 0.45}, d / 2,
          flat(colour_));
  s.paint({0, 1, 0}, textured(TEX_GRATING));
}

PolyModel launcher_box(double w, double d, double h, int32_t colour_) {
  Shape s;
  add_launcher_box(s, w, d, h, colour_);
  return s.finish();
}

// An armour plate standing on its lower edge, outer face toward -x.
PolyModel plate(double w, double d, double h, int32_t colour_) {
  Shape s;
  s.prism(Axis::Y, {{-w, 0}, {0, 0}, {0, h}, {-w * 0.4, h}}, -d / 2, d / 2, flat(colour_));
  return s.finish();
}

void add_chassis(PolyLibrary& lib, const Chassis& c, int body, int torso_model, int head_model, double head_r,
                 int left_pod, int right_pod, const int left_leg[4], const int right_leg[4]) {
  lib[static_cast<size_t>(body)] = frame(c);
  lib[static_cast<size_t>(torso_model)] = torso(c);
  if (head_model) lib[static_cast<size_t>(head_model)] = head(c, head_r);
  lib[static_cast<size_t>(left_pod)] = pod(c, -20);
  if (right_pod != left_pod) lib[static_cast<size_t>(right_pod)] = pod(c, 20);
  for (int side = 0; side < 2; ++side) {
    const int* leg = side ? right_leg : left_leg;
    double splay = side ? 25 : -25;
    if (leg[0]) lib[static_cast<size_t>(leg[0])] = thigh(c, splay);
    if (leg[1]) lib[static_cast<size_t>(leg[1])] = shin(c);
    if (leg[2]) lib[static_cast<size_t>(leg[2])] = ankle(c);
    // A foot model shared by both legs stays straight; left and right feet turn outward.
    if (leg[3]) lib[static_cast<size_t>(leg[3])] = foot_model(c, left_leg[3] == right_leg[3] ? 0 : splay);
  }
}

}  // namespace

const ChassisProportions& chassis_proportions(int chassis) { return PROPORTIONS[std::clamp(chassis, 1, 7)]; }

void add_player_models(PolyLibrary& lib) {
  // Chassis 1: small and quick, a wedge cabin with a canopy and missile tubes.
  {
    const Chassis c = chassis_look(1, 0, 120, 380, STEEL, YELLOW, GREY, TEX_METAL_STEEL);
    const int legs[4] = {305, 306, 307, 308};
    add_chassis(lib, c, 300, 304, 301, 170, 303, 303, legs, legs);
  }
  lib[302] = turret_ring(300);
  lib[309] = missile_tube();
  // Chassis 2: a taller two-legged bot with a front armour plate.
  {
    const Chassis c = chassis_look(2, 1, 150, 420, GREY, ORANGE, GREY_DARK, TEX_METAL_GREY);
    const int legs[4] = {323, 324, 325, 326};
    add_chassis(lib, c, 319, 322, 320, 150, 321, 321, legs, legs);
  }
  lib[327] = Shape().prism(Axis::X, {{-60, -250}, {60, -250}, {90, 250}, {-60, 300}}, -260, 260, flat(ORANGE)).finish();
  lib[328] = plate(120, 500, 600, GREY);
  // Chassis 3: a broad turret walker.
  {
    const Chassis c = chassis_look(3, 2, 180, 500, BLUE, GREY_LIGHT, STEEL_DARK, TEX_METAL_STEEL);
    const int legs[4] = {446, 447, 448, 449};
    add_chassis(lib, c, 440, 445, 441, 130, 444, 442, legs, legs);
  }
  lib[411] = launcher_box(500, 700, 400, BLUE);
  // Chassis 4: a heavy walker with broad feet, left and right.
  {
    const Chassis c = chassis_look(4, 1, 200, 560, TAN, TAN_DARK, GREY, TEX_ARMOUR_TAN);
    const int left[4] = {608, 609, 610, 611}, right[4] = {608, 609, 610, 612};
    add_chassis(lib, c, 605, 606, 0, 0, 607, 607, left, right);
  }
  // Chassis 5: long legs of three segments, side pods on arms.
  {
    const Chassis c = chassis_look(5, 0, 220, 520, GREEN_DARK, GREEN, GREY_DARK, TEX_CAMO_GREEN);
    const int left[4] = {616, 617, 0, 618}, right[4] = {619, 620, 0, 618};
    add_chassis(lib, c, 613, 615, 614, 140, 621, 622, left, right);
  }
  // Chassis 6: a big armoured walker; launchers in housings at its shoulders.
  {
    const Chassis c = chassis_look(6, 2, 200, 560, STEEL_DARK, RED, GREY_DARK, TEX_METAL_GREY);
    const int left[4] = {628, 629, 630, 631}, right[4] = {632, 633, 634, 631};
    add_chassis(lib, c, 624, 627, 623, 150, 626, 625, left, right);
  }
  {
    // The guns hang a little clear of the round hull: each rides on a stub reaching 300 into it
    // from the axis, between the hull's widest and its top.
    const Chassis c = chassis_look(6, 2, 200, 560, STEEL_DARK, RED, GREY_DARK, TEX_METAL_GREY);
    Shape left;  // 626 hangs 833 left of the axis
    left.box({0, -250, -100}, {533, 250, 100}, flat(GREY_DARK));
    add_pod(left, c, -20);
    lib[626] = left.finish();
    Shape right;  // 625 hangs 786 right
    right.box({-486, -250, -100}, {0, 250, 100}, flat(GREY_DARK));
    add_pod(right, c, 20);
    lib[625] = right.finish();
  }
  lib[635] =
      Shape().lathe(Axis::Y, {0, 0}, 6, {{-200, 120}, {200, 120}, {320, 0}}, flat(GREY_DARK), flat(RED)).finish();
  // The housings hang out beside the shoulders, above the guns: each rides on a bracket, a bar
  // inward over its gun and a post down into the hull's top (the hull is 543 round its axis,
  // 780 above the hips).
  {
    Shape s;  // 636 hangs 1637 right of the axis and 1387 up; the post stands 40..260 right
    s.box({-1597, -200, -227}, {-1377, 200, -57}, flat(GREY_DARK));
    s.box({-1597, -250, -67}, {-250, 250, 53}, flat(GREY_DARK));
    add_launcher_box(s, 600, 900, 500, STEEL_DARK);
    lib[636] = s.finish();
  }
  {
    Shape s;  // 637 hangs 1707 left
    s.box({1447, -200, -227}, {1667, 200, -57}, flat(GREY_DARK));
    s.box({250, -250, -67}, {1667, 250, 53}, flat(GREY_DARK));
    add_launcher_box(s, 600, 900, 500, STEEL_DARK);
    lib[637] = s.finish();
  }
  // Chassis 7: the heaviest, four main guns, shoulder launchers and side armour.
  {
    const Chassis c = chassis_look(7, 1, 220, 620, GREY_DARK, CYAN, STEEL_DARK, TEX_NUMBER_PANEL);
    const int left[4] = {934, 935, 936, 937}, right[4] = {938, 939, 940, 937};
    add_chassis(lib, c, 929, 933, 930, 140, 931, 932, left, right);
  }
  lib[927] = launcher_box(700, 1000, 600, GREY_DARK);
  lib[941] = launcher_box(700, 1000, 600, GREY_DARK);
  // The side armour stands about 500 clear of the slab torso, the launchers resting on it: a
  // bracket reaches in from each plate, under the guns, into the torso's side.
  {
    Shape s;  // 928 stands 1296 left of the axis, its foot 1022 up
    s.box({0, -250, 60}, {600, 250, 180}, flat(GREY_DARK));
    s.prism(Axis::Y, {{-200, 0}, {0, 0}, {0, 880}, {-80, 880}}, -450, 450, flat(STEEL_DARK));
    lib[928] = s.finish();
  }
  {
    Shape s;  // 942 stands 1266 right, its foot 1040 up: made as the left one, then mirrored
    s.box({0, -250, 42}, {570, 250, 162}, flat(GREY_DARK));
    s.prism(Axis::Y, {{-200, 0}, {0, 0}, {0, 880}, {-80, 880}}, -450, 450, flat(STEEL_DARK));
    lib[942] = s.mirror_x().finish();
  }
}

}  // namespace datagen
