// The enemy units: walkers, vehicles, emplacements and aircraft. Every part is modelled round
// its own origin, the point its owner places it by:
// - leg segments hang from their joint at the origin down -z to the next joint, at
//   (0, 0, -length) (the lengths stand in tools/MODELS.md);
// - bodies, turrets and pods are centred on the origin; cabins and heads sit on it;
// - wings and stub wings reach out along -x from the root at the origin (the right-hand one
//   is the same model turned half round or a mirrored copy).
// Within a model, faces are drawn in order with no sorting, so lower and rearward solids come
// first and the solids seen from the usual view above and ahead come last.
#include "tools/bitmap_writer.h"
#include "tools/models.h"

namespace datagen {

namespace {

using namespace colour;

PolyModel mirrored(Shape s) { return s.mirror_x().finish(); }

// A leg segment from its joint at the origin down to (0, 0, -length).
Shape segment(double length, double w_top, double d_top, double w_bottom, double d_bottom, Look look) {
  Shape s;
  s.leg({0, 0, 0}, length, w_top, d_top, w_bottom, d_bottom, look);
  return s;
}

// A foot under the ankle at the origin: toes reach `front` ahead, the heel `back` behind.
Shape foot(double front, double back, double width, double height, Look look) {
  Shape s;
  s.prism(Axis::X,
          {{-back, -height}, {front, -height}, {front * 0.8, -height * 0.3}, {front * 0.2, 0}, {-back * 0.75, 0}},
          -width / 2, width / 2, look);
  return s;
}

// A lower leg ending in a pad: the segment down to the pad, then the pad (the joint below is
// the bottom of the pad, at (0, 0, -length)).
Shape shin_with_pad(double length, double w, double d, double pad, double pad_height, Look look, Look pad_look) {
  Shape s;
  s.lathe(Axis::Z, {0, 0}, 8,
          {{-length, pad * 0.4}, {-length + pad_height * 0.4, pad / 2}, {-length + pad_height, pad * 0.3}}, pad_look,
          pad_look);
  s.leg({0, 0, 0}, length - pad_height * 0.8, w, d, w * 0.7, d * 0.7, look);
  return s;
}

// ---- Light two-legged walker (spawn types 0..2) --------------------------------------------

struct Biped {
  double s;        // scale
  double torso_w;  // torso width (the guns hang at its sides)
  int32_t hull, trim, legs;
};

// Also model 0: flying debris and the default model of every part.
PolyModel biped_hip(const Biped& b) {
  Shape s;
  double k = b.s;
  s.taper(Axis::Z, {-180 * k, -120 * k}, {180 * k, 120 * k}, -150 * k, {-260 * k, -190 * k}, {260 * k, 190 * k},
          120 * k, flat(b.hull));
  s.paint({0, 0, 1}, flat(b.trim));
  return s.finish();
}

PolyModel biped_torso(const Biped& b) {
  Shape s;
  double k = b.s, w = b.torso_w / 2;
  s.prism(Axis::X, {{-300 * k, 0}, {220 * k, 0}, {380 * k, 180 * k}, {250 * k, 420 * k}, {-300 * k, 420 * k}}, -w, w,
          flat(b.hull));
  s.paint({0, 0.6, 0.8}, flat(BLUE_DARK));
  s.block({0, -120 * k, 480 * k}, {w, 200 * k, 120 * k}, flat(b.trim));
  return s.finish();
}

PolyModel biped_upper_leg(const Biped& b, double splay) {
  Shape s;
  double k = b.s;
  s.taper(Axis::Z, {-85 * k + splay, -100 * k}, {85 * k + splay, 100 * k}, -520 * k, {-110 * k, -130 * k},
          {110 * k, 130 * k}, 0, flat(b.legs));
  return s.finish();
}

PolyModel biped_lower_leg(const Biped& b) {
  Shape s = segment(560 * b.s, 170 * b.s, 200 * b.s, 120 * b.s, 150 * b.s, flat(b.legs));
  s.block({0, 110 * b.s, -60 * b.s}, {150 * b.s, 60 * b.s, 160 * b.s}, flat(b.trim));  // knee guard
  return s.finish();
}

PolyModel biped_foot(const Biped& b) { return foot(330 * b.s, 170 * b.s, 260 * b.s, 140 * b.s, flat(b.trim)).finish(); }

void add_bipeds(PolyLibrary& lib) {
  const Biped light{1.0, 440, TAN, TAN_DARK, GREY};
  const Biped medium{1.25, 700, GREEN_DARK, GREY_DARK, GREY};
  const Biped heavy{1.6, 560, PURPLE, GREY_DARK, STEEL_DARK};
  lib[0] = biped_hip(light);
  lib[1] = biped_torso(light);
  lib[2] = biped_upper_leg(light, 0);
  lib[3] = biped_lower_leg(light);
  lib[4] = biped_foot(light);
  lib[19] = biped_hip(medium);
  lib[20] = biped_torso(medium);
  lib[21] = biped_upper_leg(medium, 0);
  lib[22] = biped_lower_leg(medium);
  lib[23] = biped_foot(medium);
  lib[31] = biped_hip(heavy);
  lib[32] = biped_torso(heavy);
  lib[33] = biped_upper_leg(heavy, -60);  // the two thighs splay outward, left and right
  lib[36] = biped_upper_leg(heavy, 60);
  lib[34] = biped_lower_leg(heavy);
  lib[35] = biped_foot(heavy);
}

// ---- Four-legged walker (spawn types 3..5) and the worker (9..11) --------------------------

struct Quad {
  double s;
  int32_t hull, turret, legs;
};

PolyModel quad_body(const Quad& q) {
  Shape s;
  double k = q.s;
  s.taper(Axis::Z, {-450 * k, -600 * k}, {450 * k, 600 * k}, -200 * k, {-600 * k, -800 * k}, {600 * k, 800 * k},
          150 * k, flat(q.hull));
  s.paint({0, 0, 1}, flat(q.turret));
  return s.finish();
}

// The turret with two short gun housings ahead at the mounts' sides (x = +-250).
PolyModel quad_turret(const Quad& q) {
  Shape s;
  double k = q.s;
  s.lathe(Axis::Z, {0, 0}, 8, {{0, 420 * k}, {180 * k, 380 * k}, {300 * k, 0}}, flat(q.turret), flat(q.turret));
  s.beam({-250, 150 * k, 120 * k}, {-250, 650 * k, 120 * k}, 110 * k, 110 * k, flat(GREY_DARK));
  s.beam({250, 150 * k, 120 * k}, {250, 650 * k, 120 * k}, 110 * k, 110 * k, flat(GREY_DARK));
  return s.finish();
}

PolyModel quad_upper(const Quad& q, double splay) {
  Shape s;
  double k = q.s;
  s.taper(Axis::Z, {-90 * k + splay, -90 * k}, {90 * k + splay, 90 * k}, -600 * k, {-130 * k, -150 * k},
          {130 * k, 150 * k}, 0, flat(q.legs));
  return s.finish();
}

PolyModel quad_lower(const Quad& q, double length) {
  return shin_with_pad(length * q.s, 170 * q.s, 170 * q.s, 380 * q.s, 140 * q.s, flat(q.legs), flat(GREY_DARK))
      .finish();
}

void add_quadpeds(PolyLibrary& lib) {
  const Quad light{1.0, TAN, TAN_DARK, GREY};
  const Quad fire{1.4, GREY_DARK, RED_DARK, GREY};
  const Quad psycho{1.4, PURPLE, MAGENTA, STEEL_DARK};
  lib[5] = quad_body(light);
  lib[6] = quad_turret(light);
  lib[7] = quad_upper(light, 0);
  lib[8] = quad_lower(light, 700);
  lib[24] = quad_body(fire);
  lib[25] = quad_turret(fire);
  lib[26] = quad_upper(fire, 0);
  lib[27] = quad_lower(fire, 700);
  lib[37] = quad_body(psycho);
  lib[38] = quad_turret(psycho);
  // Four different legs: 1 and 2, and 3 and 4, splay to opposite sides; 3 and 4 are shorter.
  lib[39] = quad_upper(psycho, -70);
  lib[49] = quad_upper(psycho, 70);
  lib[41] = quad_upper(psycho, -40);
  lib[51] = quad_upper(psycho, 40);
  lib[40] = quad_lower(psycho, 720);
  lib[50] = quad_lower(psycho, 720);
  lib[42] = quad_lower(psycho, 640);
  lib[52] = quad_lower(psycho, 640);
}

// The worker: a load bed on four legs with a crane.
void add_worker(PolyLibrary& lib) {
  const double k = 1.5;
  {
    Shape s;  // 9: the load bed with its cargo
    s.box({-650 * k, -900 * k, -200 * k}, {650 * k, 900 * k, 100 * k}, flat(YELLOW));
    s.box({-500 * k, -700 * k, 100 * k}, {500 * k, 300 * k, 550 * k}, textured(TEX_WOOD));
    lib[9] = s.finish();
  }
  {
    Shape s;  // 10: the crane, a post with its boom reaching ahead
    s.box({-120 * k, -120 * k, 0}, {120 * k, 120 * k, 900 * k}, flat(YELLOW));
    s.beam({0, -200 * k, 950 * k}, {0, 1100 * k, 700 * k}, 140 * k, 160 * k, flat(GREY_DARK));
    lib[10] = s.finish();
  }
  lib[43] = segment(620 * k, 260 * k, 260 * k, 190 * k, 190 * k, flat(YELLOW)).finish();
  {
    Shape s;  // 44: a front shin ending in clawed toes
    s.prism(Axis::X, {{-120 * k, -720 * k}, {260 * k, -720 * k}, {200 * k, -640 * k}, {-80 * k, -600 * k}}, -150 * k,
            150 * k, flat(GREY_DARK));
    s.leg({0, 0, 0}, 600 * k, 180 * k, 180 * k, 140 * k, 140 * k, flat(GREY));
    lib[44] = s.finish();
  }
  lib[45] = shin_with_pad(720 * k, 180 * k, 180 * k, 420 * k, 150 * k, flat(GREY), flat(GREY_DARK)).finish();
}

// ---- Gun emplacement (15..17) and tripod gun (106..108) ------------------------------------

void add_gun_turret(PolyLibrary& lib) {
  {
    Shape s;  // 100: the pedestal
    s.lathe(Axis::Z, {0, 0}, 8, {{0, 700}, {500, 600}, {900, 420}}, flat(CONCRETE), flat(GREY_DARK));
    lib[100] = s.finish();
  }
  {
    Shape s;  // 101: a buttress leaning on the pedestal, reaching out along -y
    s.prism(Axis::X, {{-900, 0}, {0, 0}, {0, 800}, {-200, 800}}, -150, 150, flat(CONCRETE));
    lib[101] = s.finish();
  }
  {
    Shape s;  // 102: the gun housing, its sloped face ahead
    s.prism(Axis::X, {{-450, 0}, {300, 0}, {450, 200}, {300, 450}, {-450, 450}}, -350, 350, flat(OLIVE));
    s.paint({0, 1, 0.8}, flat(GREY_DARK));
    lib[102] = s.finish();
  }
  lib[103] = Shape().cylinder(Axis::Y, {0, 0}, 70, 0, 1100, 6, flat(GREY_DARK)).finish();  // the barrel
  {
    Shape s;  // 104 and 105: the cheek plates, left and right
    s.prism(Axis::X, {{-400, -50}, {350, -50}, {350, 380}, {-300, 500}}, -480, -380, flat(OLIVE));
    lib[105] = s.finish();
    lib[104] = mirrored(s);
  }
  lib[106] = Shape().lathe(Axis::Z, {0, 0}, 6, {{0, 150}, {90, 130}, {160, 0}}, flat(RED), flat(GREY_DARK)).finish();
  lib[107] = Shape().block({0, 0, 0}, {500, 300, 300}, flat(GREY_DARK)).finish();  // counterweight
  lib[108] = Shape().taper(Axis::Z, {-250, -250}, {250, 250}, 0, {-180, -180}, {180, 180}, 80, flat(OLIVE)).finish();
}

void add_tripod(PolyLibrary& lib) {
  lib[68] =
      Shape().lathe(Axis::Z, {0, 0}, 6, {{-200, 220}, {0, 330}, {180, 260}}, flat(STEEL), flat(GREY_DARK)).finish();
  {
    Shape s;  // 69: the head with its barrel
    s.block({0, 0, 150}, {420, 560, 300}, flat(STEEL));
    s.paint({0, 1, 0}, flat(GREY_DARK));
    s.beam({0, 280, 180}, {0, 900, 180}, 90, 90, flat(GREY_DARK));
    lib[69] = s.finish();
  }
  // The legs: struts from the foot on the ground (the leg's origin stands 391 above it) in
  // toward the hub, so each of the three has its own direction.
  const double feet[3][2] = {{0, 1519}, {947, -461}, {-972, -486}};
  const int models[3] = {70, 71, 72};
  for (int i = 0; i < 3; ++i) {
    Shape s;
    double dx = -feet[i][0] * 0.85, dy = -feet[i][1] * 0.85;
    s.lathe(Axis::Z, {0, 0}, 6, {{-391, 200}, {-320, 170}}, flat(GREY_DARK), flat(GREY_DARK));  // foot pad
    s.beam({0, 0, -330}, {dx, dy, 230}, 140, 160, 110, 120, flat(STEEL));
    lib[static_cast<size_t>(models[i])] = s.finish();
  }
}

// ---- Vehicles --------------------------------------------------------------------------------

void add_unarmed_vehicles(PolyLibrary& lib) {
  {
    Shape s;  // 77: the small vehicle's chassis on four wheels
    for (double x : {-600.0, 600.0})
      for (double y : {-700.0, 700.0}) s.cylinder(Axis::X, {y, -380}, 260, x - 110, x + 110, 8, flat(TYRE));
    s.box({-550, -1000, -360}, {550, 1000, 0}, flat(ORANGE));
    lib[77] = s.finish();
  }
  {
    Shape s;  // 78: the driver's cab, windscreen ahead
    s.taper(Axis::Y, {-450, -300}, {450, 350}, -400, {-420, -300}, {420, 200}, 350, flat(ORANGE));
    s.paint({0, 1, 0.3}, flat(BLUE_DARK));
    lib[78] = s.finish();
  }
  lib[79] = Shape().box({-480, -650, -350}, {480, 650, 450}, textured(TEX_METAL_RUST)).finish();  // container
  {
    Shape s;  // 80: the large vehicle's chassis on six wheels
    for (double x : {-700.0, 700.0})
      for (double y : {-1200.0, 0.0, 1200.0}) s.cylinder(Axis::X, {y, -160}, 330, x - 130, x + 130, 6, flat(TYRE));
    s.box({-650, -1700, -150}, {650, 1700, 200}, flat(GREY));
    lib[80] = s.finish();
  }
  // 81: the large vehicle's tank.
  lib[81] = Shape()
                .lathe(Axis::Y, {0, 0}, 8, {{-1250, 450}, {-1050, 650}, {1050, 650}, {1250, 450}}, flat(GREY_LIGHT),
                       flat(GREY))
                .finish();
}

void add_segmented_vehicles(PolyLibrary& lib) {
  {
    Shape s;  // 958: the tractor, cab raised at the front
    s.box({-650, -600, -350}, {650, 600, 150}, flat(YELLOW));
    s.taper(Axis::Z, {-550, 0}, {550, 500}, 150, {-500, 50}, {500, 420}, 650, flat(YELLOW));
    s.paint({0, 1, 0}, flat(BLUE_DARK));
    lib[958] = s.finish();
  }
  {
    Shape s;  // 959: the plough blade
    s.prism(Axis::X, {{-200, -350}, {250, -350}, {100, 300}, {-200, 300}}, -800, 800, flat(GREY_DARK));
    lib[959] = s.finish();
  }
  // The carts are short, so that the whole train stays within four cells of its tractor.
  lib[960] = Shape().box({-500, -170, -250}, {500, 170, 250}, textured(TEX_METAL_GREY)).finish();  // wagon
  lib[961] = Shape()
                 .lathe(Axis::Y, {0, 0}, 8, {{-170, 250}, {-120, 330}, {120, 330}, {170, 250}}, flat(RED),
                        flat(GREY_DARK))
                 .finish();  // tank wagon
  {
    Shape s;  // 962: the rear wagon with a rail
    s.box({-500, -170, -250}, {500, 170, 150}, flat(YELLOW));
    s.box({-450, -170, 150}, {450, -100, 350}, flat(GREY_DARK));
    lib[962] = s.finish();
  }
  {
    Shape s;  // 953: the carrier's main body
    s.taper(Axis::Y, {-800, -400}, {800, 400}, -1000, {-700, -350}, {700, 300}, 1000, textured(TEX_CAMO_DESERT));
    lib[953] = s.finish();
  }
  {
    Shape s;  // 954: the cab
    s.taper(Axis::Y, {-700, -400}, {700, 300}, -350, {-600, -400}, {600, 100}, 350, flat(TAN));
    s.paint({0, 1, 0.4}, flat(BLUE_DARK));
    lib[954] = s.finish();
  }
  // 955: a wheel, turning about x.
  lib[955] =
      Shape()
          .lathe(Axis::X, {0, 0}, 10, {{-220, 360}, {-150, 420}, {150, 420}, {220, 360}}, flat(TYRE), flat(GREY_DARK))
          .finish();
  lib[957] = Shape().box({-700, -800, -250}, {700, 800, 250}, textured(TEX_CAMO_DESERT)).finish();  // cargo module
  {
    Shape s;  // 963: the rear module with a hatch
    s.box({-700, -300, -400}, {700, 300, 300}, flat(TAN));
    s.box({-300, -200, 300}, {300, 200, 420}, flat(TAN_DARK));
    lib[963] = s.finish();
  }
  {
    Shape s;  // 964: the antenna mast
    s.box({-150, -150, 0}, {150, 150, 120}, flat(GREY_DARK));
    s.cone(Axis::Z, {0, 0}, 60, 120, 600, 4, flat(GREY_LIGHT));
    lib[964] = s.finish();
  }
}

void add_tanks(PolyLibrary& lib) {
  // Tracked tank (variant 0).
  {
    Shape s;  // 768: the hull, sloped glacis ahead
    s.prism(Axis::X, {{-1800, -350}, {1400, -350}, {1900, 0}, {1600, 350}, {-1800, 350}}, -1100, 1100,
            textured(TEX_CAMO_GREEN));
    lib[768] = s.finish();
  }
  {
    Shape s;  // 773: the turret and its gun
    s.lathe(Axis::Z, {0, -100}, 8, {{-250, 850}, {150, 800}, {350, 450}}, flat(GREEN_DARK), flat(GREEN_DARK));
    s.beam({0, 600, 0}, {0, 2400, 0}, 140, 140, 110, 110, flat(GREY_DARK));
    lib[773] = s.finish();
  }
  lib[769] = Shape().cylinder(Axis::X, {0, 0}, 330, -110, 110, 8, flat(TYRE)).finish();        // road wheel
  lib[770] = Shape().cylinder(Axis::X, {0, 0}, 290, -120, 120, 10, flat(GREY_DARK)).finish();  // sprocket
  lib[771] = Shape().block({0, 0, 0}, {260, 700, 160}, textured(TEX_GRATING)).finish();        // track run
  // Two-wheeled vehicle (variant 1).
  {
    Shape s;  // 800: the body
    s.prism(Axis::X, {{-700, -150}, {700, -150}, {900, 150}, {500, 350}, {-600, 300}}, -250, 250, flat(RED));
    lib[800] = s.finish();
  }
  lib[802] = Shape()
                 .lathe(Axis::X, {0, 0}, 10, {{-90, 250}, {-60, 300}, {60, 300}, {90, 250}}, flat(TYRE),
                        flat(GREY_DARK))
                 .finish();  // wheel
  {
    Shape s;  // 803: the gun turret over the rear wheel
    s.lathe(Axis::Z, {0, 0}, 6, {{0, 380}, {200, 330}, {320, 0}}, flat(RED_DARK), flat(RED_DARK));
    s.beam({256, 200, 120}, {256, 700, 120}, 80, 80, flat(GREY_DARK));
    lib[803] = s.finish();
  }
  {
    Shape s;  // 804 and 805: the front fork legs
    s.beam({0, -60, 80}, {0, 195, -106}, 70, 70, flat(STEEL));
    lib[804] = s.finish();
    lib[805] = mirrored(s);
  }
  {
    Shape s;  // 806 and 807: the side panels
    s.prism(Axis::X, {{-300, -120}, {250, -120}, {300, 100}, {-200, 150}}, -40, 40, flat(RED_DARK));
    lib[806] = s.finish();
    lib[807] = mirrored(s);
  }
  {
    Shape s;  // 808 and 809: the rear swing arms
    s.beam({0, 200, 100}, {0, -69, -107}, 80, 90, flat(STEEL));
    lib[808] = s.finish();
    lib[809] = mirrored(s);
  }
  // Hover tank (variant 2).
  {
    Shape s;  // 757: the hull, a flat wedge
    s.prism(Axis::X, {{-1300, -250}, {1500, -250}, {1700, -100}, {900, 250}, {-1300, 250}}, -900, 900, flat(STEEL));
    s.paint({0, 0.45, 0.9}, flat(BLUE_DARK));
    lib[757] = s.finish();
  }
  {
    Shape s;  // 758: the turret, low and long
    s.taper(Axis::Y, {-450, 0}, {450, 300}, -500, {-300, 0}, {300, 200}, 500, flat(STEEL_DARK));
    lib[758] = s.finish();
  }
  lib[759] =
      Shape().lathe(Axis::Y, {0, 0}, 8, {{-300, 250}, {200, 320}, {300, 280}}, flat(GREY_DARK), flat(ORANGE)).finish();
  lib[760] =
      Shape().prism(Axis::X, {{-200, 0}, {150, 0}, {50, 350}, {-250, 350}}, -500, 500, flat(STEEL)).finish();  // fin
  lib[762] =
      Shape().lathe(Axis::Z, {0, 0}, 6, {{0, 90}, {400, 60}, {480, 0}}, flat(GREY_LIGHT), flat(GREY)).finish();  // mast
  {
    Shape s;  // 763 and 765: the side thrusters, right and left
    s.cylinder(Axis::Y, {0, 0}, 170, -350, 350, 8, flat(GREY_DARK));
    s.paint({0, -1, 0}, flat(ORANGE));
    lib[763] = s.finish();
    lib[765] = mirrored(s);
  }
  lib[767] =
      Shape().prism(Axis::X, {{-250, 0}, {150, 0}, {0, 400}, {-250, 400}}, -40, 40, flat(STEEL)).finish();  // rear fin
}

void add_beacon(PolyLibrary& lib) {
  lib[119] = Shape().lathe(Axis::Z, {0, 0}, 8, {{0, 800}, {200, 700}, {350, 300}}, flat(CONCRETE), flat(GREY)).finish();
  lib[120] =
      Shape().lathe(Axis::Z, {0, 0}, 6, {{0, 160}, {2400, 70}, {2550, 0}}, flat(GREY_LIGHT), flat(GREY)).finish();
  {
    Shape s;  // 121: a lamp; vertex 2 is its tip, where the glow shows
    s.lathe(Axis::Z, {0, 0}, 4, {{0, 110}, {200, 110}, {380, 0}}, {flat(GREY_DARK), flat(YELLOW)}, flat(GREY_DARK));
    s.swap_vertices(2, 8);
    lib[121] = s.finish();
  }
}

// ---- The large walkers -------------------------------------------------------------------

struct Heavy {
  double s;  // heavy_biped_scale
  int32_t hull, trim, legs;
};

void add_heavy_biped(PolyLibrary& lib, const Heavy& h, int body, int piece, int torso, const int left[4],
                     const int right[4], bool four_segments) {
  double k = h.s;
  {
    Shape s;  // the hip
    s.taper(Axis::Z, {-300 * k, -200 * k}, {300 * k, 200 * k}, -200 * k, {-380 * k, -260 * k}, {380 * k, 260 * k},
            150 * k, flat(h.hull));
    lib[static_cast<size_t>(body)] = s.finish();
  }
  {
    Shape s;  // the back piece: a reactor pack behind the torso
    s.lathe(Axis::Z, {0, -250 * k}, 8, {{0, 220 * k}, {500 * k, 240 * k}, {620 * k, 150 * k}}, flat(h.trim),
            flat(ORANGE));
    lib[static_cast<size_t>(piece)] = s.finish();
  }
  {
    Shape s;  // the torso, guns at its sides
    s.prism(Axis::X, {{-350 * k, 0}, {250 * k, 0}, {420 * k, 250 * k}, {300 * k, 560 * k}, {-350 * k, 560 * k}},
            -330 * k, 330 * k, flat(h.hull));
    s.paint({0, 0.6, 0.8}, flat(BLUE_DARK));
    lib[static_cast<size_t>(torso)] = s.finish();
  }
  const double lengths[4] = {560, 600, 200, 150};
  for (int side = 0; side < 2; ++side) {
    const int* models = side ? right : left;
    for (int seg = 0; seg < (four_segments ? 4 : 3); ++seg) {
      Shape s;
      double len = lengths[seg] * k;
      if (seg == 3 || (!four_segments && seg == 2)) {
        s = foot(380 * k, 200 * k, 320 * k, len, flat(h.trim));
      } else {
        double w = (seg == 0 ? 260 : seg == 1 ? 210 : 170) * k;
        s.taper(Axis::Z, {-w * 0.4 + (side ? 30 : -30) * k, -w * 0.45}, {w * 0.4 + (side ? 30 : -30) * k, w * 0.45},
                -len, {-w / 2, -w * 0.55}, {w / 2, w * 0.55}, 0, flat(seg == 2 ? h.trim : h.legs));
      }
      lib[static_cast<size_t>(models[seg])] = s.finish();
    }
  }
}

void add_mantis(PolyLibrary& lib) {
  lib[911] = Shape()
                 .lathe(Axis::Y, {0, 0}, 8, {{-2200, 0}, {-1200, 500}, {1000, 600}, {2200, 350}}, flat(GREEN),
                        flat(GREEN_DARK))
                 .finish();  // thorax
  {
    Shape s;  // 913: the neck, rising ahead
    s.beam({0, -200, -100}, {0, 900, 1400}, 450, 400, 300, 280, flat(GREEN_DARK));
    lib[913] = s.finish();
  }
  {
    Shape s;  // 912: the head, a wedge with two eyes
    std::vector<Pt> back = {{-550, -200}, {550, -200}, {400, 250}, {-400, 250}};
    s.loft(Axis::Y, back, -300, scaled(back, 0.28), 700, flat(GREEN), flat(GREEN_DARK));
    s.block({-300, 250, 200}, {160, 160, 160}, flat(RED));
    s.block({300, 250, 200}, {160, 160, 160}, flat(RED));
    lib[912] = s.finish();
  }
  // Legs: the front pair (first, second) long and spiked, the rear pair (third, fourth)
  // shorter; left and right mirror each other.
  auto leg_set = [&](int upper, int lower, int foot_model, double len, bool left) {
    Shape u = segment(len, 320, 320, 220, 220, flat(GREEN));
    Shape l = segment(len * 1.1, 220, 220, 140, 140, flat(GREEN_DARK));
    Shape f;
    f.cone(Axis::Z, {0, 0}, 160, 0, -500, 6, flat(TAN_DARK));
    if (left) {
      lib[static_cast<size_t>(upper)] = u.finish();
      lib[static_cast<size_t>(lower)] = l.finish();
      lib[static_cast<size_t>(foot_model)] = f.finish();
    } else {
      lib[static_cast<size_t>(upper)] = mirrored(u);
      lib[static_cast<size_t>(lower)] = mirrored(l);
      lib[static_cast<size_t>(foot_model)] = mirrored(f);
    }
  };
  leg_set(914, 915, 916, 1900, true);
  leg_set(920, 921, 922, 1900, false);
  leg_set(917, 918, 919, 1600, true);
  leg_set(923, 924, 925, 1600, false);
}

void add_scorpion(PolyLibrary& lib) {
  lib[700] = Shape()
                 .lathe(Axis::Y, {0, 0}, 8, {{-900, 500}, {-300, 800}, {600, 750}, {1000, 400}}, flat(RED_DARK),
                        flat(RED_DARK))
                 .finish();  // front body
  lib[701] = Shape()
                 .lathe(Axis::Y, {0, 0}, 8, {{-1000, 300}, {-500, 600}, {500, 700}, {900, 500}}, flat(RED_DARK),
                        flat(RED_DARK))
                 .finish();  // rear segment
  {
    Shape s;  // 702: the head with its pincers
    s.beam({-450, 200, -100}, {-350, 1100, -150}, 180, 160, 60, 80, flat(TAN_DARK));
    s.beam({450, 200, -100}, {350, 1100, -150}, 180, 160, 60, 80, flat(TAN_DARK));
    std::vector<Pt> back = {{-500, -250}, {500, -250}, {350, 250}, {-350, 250}};
    s.loft(Axis::Y, back, -300, scaled(back, 0.6), 500, flat(RED), flat(RED));
    lib[702] = s.finish();
  }
  lib[703] = segment(1000, 220, 220, 170, 170, flat(RED)).finish();
  lib[704] = Shape().cone(Axis::Z, {0, 0}, 150, 0, -1300, 6, flat(TAN_DARK)).finish();
  lib[705] = segment(900, 200, 200, 160, 160, flat(RED)).finish();
  lib[706] = Shape().cone(Axis::Z, {0, 0}, 140, 0, -1150, 6, flat(TAN_DARK)).finish();
  // The tail rises from its joint at the origin; the tip carries the sting ahead.
  lib[708] =
      Shape().lathe(Axis::Z, {0, 0}, 6, {{0, 330}, {500, 380}, {900, 280}}, flat(RED_DARK), flat(RED_DARK)).finish();
  lib[709] =
      Shape().lathe(Axis::Z, {0, 0}, 6, {{0, 280}, {450, 320}, {800, 230}}, flat(RED_DARK), flat(RED_DARK)).finish();
  {
    Shape s;  // 710: the bulb and the sting
    s.lathe(Axis::Z, {0, 0}, 6, {{0, 230}, {250, 330}, {600, 0}}, flat(RED), flat(RED));
    s.cone(Axis::Y, {0, 250}, 110, 200, 1000, 5, flat(YELLOW));
    lib[710] = s.finish();
  }
}

void add_seeth(PolyLibrary& lib) {
  lib[122] = Shape()
                 .lathe(Axis::Z, {0, 0}, 8, {{-500, 1200}, {0, 1500}, {350, 1200}, {600, 0}}, flat(PURPLE),
                        flat(PURPLE))
                 .finish();  // the carapace
  {
    Shape s;  // 123: the turret with its two long guns (the mounts are not drawn)
    s.lathe(Axis::Z, {0, 0}, 8, {{0, 800}, {300, 700}, {500, 0}}, flat(MAGENTA), flat(MAGENTA));
    s.beam({-500, 400, 200}, {-500, 2100, 200}, 180, 180, 120, 120, flat(GREY_DARK));
    s.beam({500, 400, 200}, {500, 2100, 200}, 180, 180, 120, 120, flat(GREY_DARK));
    lib[123] = s.finish();
  }
  lib[125] = segment(1100, 380, 380, 280, 280, flat(PURPLE)).finish();
  {
    Shape s;  // 124: the lower leg ending in a spike
    s.cone(Axis::Z, {0, 0}, 200, -1000, -1400, 6, flat(MAGENTA));
    s.leg({0, 0, 0}, 1000, 280, 280, 200, 200, flat(PURPLE));
    lib[124] = s.finish();
  }
}

// ---- Aircraft ----------------------------------------------------------------------------

// A wing from its root at the origin out along -x: `span`, chord `root` at the root and
// `tip` at the tip, the tip swept back by `sweep`, `thick` through. `inboard` carries the root
// on along +x with the same edges, into a fuselage that lies farther in than the root.
Shape wing(double span, double root, double tip, double sweep, double thick, Look look, double inboard = 0) {
  Shape s;
  const double lead_in = root / 2 + sweep * inboard / span, trail_in = -root / 2 + (sweep + tip - root) * inboard / span;
  s.prism(Axis::Z,
          {{inboard, trail_in}, {inboard, lead_in}, {-span, root / 2 - sweep}, {-span, root / 2 - sweep - tip}},
          -thick / 2, thick / 2, look);
  return s;
}

void add_light_vtols(PolyLibrary& lib) {
  // Variant 0.
  lib[12] =
      Shape().lathe(Axis::Y, {0, 0}, 8, {{-500, 200}, {-200, 330}, {250, 300}}, flat(GREY), flat(GREY)).finish();
  lib[13] = Shape()
                .lathe(Axis::Y, {0, 0}, 8, {{-120, 280}, {150, 260}, {420, 0}}, {flat(GREY), flat(CYAN)},
                       flat(GREY))
                .finish();  // the nose with its canopy
  {
    Shape s;  // 14: a lift fan
    s.cylinder(Axis::Z, {0, 0}, 200, -120, 120, 8, flat(GREY_DARK));
    s.paint({0, 0, 1}, flat(TYRE));
    lib[14] = s.finish();
  }
  {
    Shape s;  // 15: a tail boom with its fin
    s.beam({0, 550, 0}, {0, -250, 0}, 90, 90, flat(GREY));
    s.prism(Axis::X, {{-320, 0}, {0, 0}, {-200, 350}, {-330, 350}}, -25, 25, flat(RED));
    lib[15] = s.finish();
  }
  // Variants 1 and 2.
  lib[115] = Shape().taper(Axis::Y, {-380, -220}, {380, 220}, -600, {-260, -160}, {260, 160}, 500, flat(BLUE)).finish();
  {
    Shape s;  // 116: the nose
    s.loft(Axis::Y, rect({-260, -160}, {260, 160}), -100, rect({-60, -60}, {60, 40}), 450, flat(BLUE), flat(BLUE));
    s.paint({0, 0.5, 0.9}, flat(CYAN));
    lib[116] = s.finish();
  }
  {
    Shape s;  // 113 and 114: the front engine pods, left and right
    s.lathe(Axis::Y, {0, 0}, 8, {{-350, 120}, {-250, 170}, {250, 170}, {350, 140}}, flat(GREY_DARK), flat(ORANGE));
    s.beam({120, 0, 0}, {360, 0, 80}, 60, 200, flat(BLUE));
    lib[114] = s.finish();
    s.mirror_x();
    lib[113] = s.finish();
  }
  {
    Shape s;  // 111 and 112: the rear fans, left and right
    s.cylinder(Axis::Z, {0, 0}, 230, -100, 100, 8, flat(GREY_DARK));
    s.paint({0, 0, 1}, flat(TYRE));
    s.beam({150, 0, 0}, {400, 0, -150}, 60, 180, flat(BLUE));
    lib[112] = s.finish();
    s.mirror_x();
    lib[111] = s.finish();
  }
}

void add_gunships(PolyLibrary& lib) {
  // Variant 0.
  lib[61] = Shape()
                .lathe(Axis::Y, {0, 0}, 8, {{-1300, 300}, {-600, 600}, {700, 600}, {1200, 350}}, flat(OLIVE),
                       flat(GREY_DARK))
                .finish();
  {
    Shape s;  // 62: the chin gun pod
    s.lathe(Axis::Y, {0, 0}, 8, {{-300, 220}, {150, 260}, {400, 120}}, flat(GREY_DARK), flat(GREY_DARK));
    s.beam({0, 350, -40}, {0, 900, -40}, 80, 80, flat(TYRE));
    lib[62] = s.finish();
  }
  {
    Shape s;  // 63 and 60: the engines, left and right
    s.lathe(Axis::Y, {0, 0}, 8, {{-700, 230}, {-500, 320}, {500, 320}, {700, 260}}, flat(GREY), flat(ORANGE));
    lib[63] = s.finish();
    lib[60] = mirrored(s);
  }
  {
    Shape s;  // 64 and 59: the landing struts with their skids, left and right
    s.box({-120, -500, -250}, {120, 500, -150}, flat(GREY_DARK));
    s.beam({0, 0, -170}, {80, 0, 300}, 90, 160, flat(GREY));
    lib[64] = s.finish();
    lib[59] = mirrored(s);
  }
  lib[58] = Shape().prism(Axis::X, {{-300, -300}, {350, -300}, {250, 350}, {-150, 350}}, -40, 40, flat(OLIVE)).finish();
  lib[57] =
      Shape().lathe(Axis::X, {0, 0}, 8, {{-120, 260}, {120, 260}}, flat(GREY_DARK), flat(TYRE)).finish();  // tail rotor
  // Variant 1: a disc hull with arms and spark emitters.
  lib[253] = Shape()
                 .lathe(Axis::Z, {0, 0}, 10, {{-350, 600}, {-100, 1200}, {150, 1100}, {400, 400}}, flat(PURPLE),
                        flat(PURPLE))
                 .finish();
  lib[254] = Shape()
                 .lathe(Axis::Y, {0, 0}, 8, {{-400, 0}, {-200, 350}, {250, 300}, {500, 0}}, flat(MAGENTA),
                        flat(MAGENTA))
                 .finish();  // the zap gun's bulb
  {
    Shape s;  // 258 and 262: the spark emitters at the arm tips, left and right
    s.lathe(Axis::Y, {0, 0}, 6, {{-300, 0}, {0, 220}, {500, 0}}, flat(CYAN), flat(CYAN));
    lib[258] = s.finish();
    lib[262] = mirrored(s);
  }
  {
    Shape s;  // 256 and 260: the outer orbs
    s.lathe(Axis::Z, {0, 0}, 8, {{-300, 0}, {-150, 260}, {150, 260}, {300, 0}}, flat(CYAN), flat(CYAN));
    lib[256] = s.finish();
    lib[260] = mirrored(s);
  }
  {
    Shape s;  // 257 and 261: the lower blades
    s.beam({300, -200, 100}, {-500, 400, -150}, 140, 260, 60, 120, flat(PURPLE));
    lib[257] = s.finish();
    lib[261] = mirrored(s);
  }
  {
    Shape s;  // 255 and 259: the upper blades
    s.beam({300, -200, -100}, {-450, 300, 200}, 140, 260, 60, 120, flat(MAGENTA));
    lib[255] = s.finish();
    lib[259] = mirrored(s);
  }
}

void add_missile_gunships(PolyLibrary& lib) {
  auto body = [](int32_t c) {
    Shape s;  // the fuselage, from the tail boom (the tail part sits at y -2255) to the nose
    s.lathe(Axis::Y, {0, 0}, 8, {{-2100, 120}, {-900, 420}, {300, 520}, {700, 400}, {950, 0}}, flat(c), flat(c));
    return s.finish();
  };
  auto tail = [](int32_t c) {
    Shape s;  // the tail fin on the end of the boom
    s.prism(Axis::X, {{-350, -150}, {350, -150}, {100, 750}, {-300, 750}}, -40, 40, flat(c));
    return s.finish();
  };
  lib[86] = body(GREY);
  lib[87] = tail(GREY);
  lib[90] = body(BLUE_DARK);
  lib[91] = tail(BLUE_DARK);
  {
    Shape s;  // 88: a stub wing with its engine; the same model turned half round on the right
    s.cylinder(Axis::Y, {-650, 0}, 200, -450, 450, 8, flat(GREY_DARK));
    s.prism(Axis::Z, {{0, -300}, {0, 300}, {-480, 200}, {-480, -200}}, -50, 50, flat(GREY));
    lib[88] = s.finish();
  }
  {
    Shape s;  // 92 and 95: the stub wings of the armed variants, left and right
    s.prism(Axis::Z, {{0, -350}, {0, 350}, {-600, 250}, {-600, -250}}, -60, 60, flat(BLUE_DARK));
    lib[92] = s.finish();
    lib[95] = mirrored(s);
  }
  Shape stabiliser;  // 89 and 93: a tail stabiliser, out along -x, alike from above and below
  stabiliser.prism(Axis::Z, {{0, -250}, {0, 250}, {-600, 100}, {-600, -200}}, -35, 35, flat(GREY));
  lib[89] = stabiliser.finish();
  lib[93] = stabiliser.finish();
  // 94: the rocket pod, alike from every side it is turned to.
  lib[94] =
      Shape()
          .lathe(Axis::Y, {0, 0}, 8, {{-600, 180}, {-450, 260}, {450, 260}, {600, 220}}, flat(GREY_DARK), flat(TYRE))
          .finish();
}

void add_jets(PolyLibrary& lib) {
  {
    Shape s;  // 65: the fighter's fuselage with its canopy
    s.lathe(Axis::Y, {0, 0}, 8, {{-1300, 200}, {-300, 330}, {700, 300}, {1500, 0}}, flat(GREY), flat(GREY_DARK));
    s.lathe(Axis::Y, {0, 280}, 6, {{300, 0}, {550, 150}, {950, 0}}, flat(CYAN), flat(CYAN));
    lib[65] = s.finish();
  }
  // The tail sits 602 above the fuselage's axis, whose top there is about 230 up: the fin's
  // foot reaches 420 down, into it.
  lib[66] = Shape().prism(Axis::X, {{-450, -420}, {300, -420}, {-150, 350}, {-450, 350}}, -35, 35, flat(GREY)).finish();
  // The wings hang about 650 out from the fuselage's axis, drooped 35 degrees: their roots
  // reach 600 on inward, into the fuselage.
  lib[67] = wing(1300, 1000, 300, 700, 80, flat(GREY), 600).finish();
  {
    Shape s;  // 74: the transport's fuselage (also its two spare side parts)
    s.lathe(Axis::Y, {0, 0}, 8, {{-2200, 150}, {-1200, 450}, {900, 500}, {1200, 420}}, flat(GREY_LIGHT), flat(GREY));
    s.prism(Axis::X, {{-2200, 100}, {-1500, 100}, {-1800, 1000}, {-2200, 1000}}, -40, 40, flat(RED));
    lib[74] = s.finish();
  }
  lib[75] = wing(1800, 800, 500, 200, 90, flat(GREY_LIGHT)).finish();
  // 76 hangs 2099 ahead of the fuselage's middle and 260 below it: its axis is raised to the
  // fuselage's and it reaches back to the fuselage's front end, so that the two meet.
  lib[76] = Shape()
                .lathe(Axis::Y, {0, 260}, 8, {{-900, 420}, {100, 420}, {400, 300}, {600, 0}},
                       {flat(GREY_LIGHT), flat(CYAN), flat(GREY_LIGHT)}, flat(GREY))
                .finish();
}

}  // namespace

// Kind 0 is sized so that it shows whole at the intelligence screen's place for it.
double heavy_biped_scale(int kind) { return kind == 0 ? 1.6 : 2.0; }

void add_unit_models(PolyLibrary& lib) {
  add_bipeds(lib);
  add_quadpeds(lib);
  add_worker(lib);
  add_gun_turret(lib);
  add_tripod(lib);
  add_unarmed_vehicles(lib);
  add_segmented_vehicles(lib);
  add_tanks(lib);
  add_beacon(lib);
  {
    const Heavy psycho{heavy_biped_scale(0), OLIVE, GREY_DARK, GREY};
    const int left[4] = {894, 895, 896, 900}, right[4] = {897, 898, 899, 901};
    add_heavy_biped(lib, psycho, 891, 893, 892, left, right, true);
    const Heavy mortar{heavy_biped_scale(1), TAN, TAN_DARK, GREY};
    const int left1[4] = {908, 909, 910, 0}, right1[4] = {905, 906, 907, 0};
    add_heavy_biped(lib, mortar, 902, 904, 903, left1, right1, false);
  }
  add_mantis(lib);
  add_scorpion(lib);
  add_seeth(lib);
  add_light_vtols(lib);
  add_gunships(lib);
  add_missile_gunships(lib);
  add_jets(lib);
}

}  // namespace datagen
