// The four-legged walkers' keyframes, posed for their models (tools/models_units.cpp): the
// turret on the hull's top, legs 1 and 2 at the front (left, right), 3 and 4 at the rear, each
// a thigh and a shin. The diagonal pairs 1 and 4, 2 and 3 step together. Keyframes 10..13 lean
// the hull away from a blast ahead, behind, to the right and to the left.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/animation_writer.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t angle(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }
double rad(double degrees) { return degrees * PI / 180.0; }

struct QuadLegs {
  double scale;
  double hip_x, hip_y;
  double thigh;
  double shin[4];  // legs 1..4
};

// As the models are built: thighs 600 long, shins 700 (the third kind's rear shins 640).
QuadLegs quad_legs(int variant) {
  switch (variant) {
    case 1: return {1.4, 630, 840, 840, {980, 980, 980, 980}};
    case 2: return {1.4, 700, 950, 840, {1008, 1008, 896, 896}};
    default: return {1.0, 450, 600, 600, {700, 700, 700, 700}};
  }
}

struct LegPose {
  double thigh, knee;  // degrees; positive swings forward
};

struct Lean {
  double pitch = 0, roll = 0;
};

// Records: 0 hull, 1 turret, then upper and lower of legs 1 (2, 3), 2 (4, 5), 3 (6, 7), 4 (8, 9).
// A shorter leg hangs from a lower hip, so that every foot of a level pose meets the ground;
// the hull stands on the longest reach.
void quad_pose(std::array<AniRecord, 16>& f, const QuadLegs& l, LegPose a, LegPose b, double yaw_a = 0,
               double yaw_b = 0, Lean lean = {}) {
  const double longest = *std::max_element(std::begin(l.shin), std::end(l.shin));
  const LegPose poses[4] = {a, b, b, a};
  const double yaws[4] = {yaw_a, yaw_b, yaw_b, yaw_a};
  const double sx[4] = {-1, 1, -1, 1}, sy[4] = {1, 1, -1, -1};
  double height = 0;
  for (int leg = 0; leg < 4; ++leg) {
    const double hip_z = l.shin[leg] - longest;
    const LegPose p = poses[leg];
    const double reach = l.thigh * std::cos(rad(p.thigh)) + l.shin[leg] * std::cos(rad(p.thigh + p.knee));
    height = std::max(height, reach - hip_z);
    f[2 + 2 * leg] = {angle(p.thigh), angle(yaws[leg]),         0, static_cast<int32_t>(sx[leg] * l.hip_x),
                      static_cast<int32_t>(sy[leg] * l.hip_y), static_cast<int32_t>(hip_z)};
    f[3 + 2 * leg] = {angle(p.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
  }
  f[0] = {angle(lean.pitch), 0, angle(lean.roll), 0, 0, static_cast<int32_t>(std::lround(height))};
  f[1] = {angle(lean.pitch), 0, 0, 0, 0, static_cast<int32_t>(150 * l.scale)};
}

constexpr int TURN = 4, STAND = 8, FALLEN = 9, FLINCH = 10;

}  // namespace

AniSet quadped_animation(int variant) {
  const QuadLegs l = quad_legs(variant);
  const double swing = 20, bend = 35;
  const LegPose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend}, ease{4, -8};
  AniSet s;
  for (auto& f : s.frames) quad_pose(f, l, straight, straight);
  // Walking: apart, the pair 2-3 passing, apart the other way, the pair 1-4 passing.
  quad_pose(s.frames[0], l, forward, back);
  quad_pose(s.frames[1], l, straight, lifted);
  quad_pose(s.frames[2], l, back, forward);
  quad_pose(s.frames[3], l, lifted, straight);
  // Turning: each diagonal pair in turn lifted and set down turned a little.
  quad_pose(s.frames[TURN], l, straight, straight);
  quad_pose(s.frames[TURN + 1], l, lifted, straight, 6, 0);
  quad_pose(s.frames[TURN + 2], l, straight, straight);
  quad_pose(s.frames[TURN + 3], l, straight, lifted, 0, -6);
  quad_pose(s.frames[STAND], l, ease, ease);
  // Fallen: the hull down on folded legs, the turret slumped (it takes its turn only while dying).
  quad_pose(s.frames[FALLEN], l, {50, -100}, {50, -100});
  s.frames[FALLEN][1].angle_x = angle(-15);
  // Flinching: the hull leans away from the blast.
  quad_pose(s.frames[FLINCH], l, ease, ease, 0, 0, {10, 0});
  quad_pose(s.frames[FLINCH + 1], l, ease, ease, 0, 0, {-10, 0});
  quad_pose(s.frames[FLINCH + 2], l, ease, ease, 0, 0, {0, 10});
  quad_pose(s.frames[FLINCH + 3], l, ease, ease, 0, 0, {0, -10});
  const double reach = l.thigh + l.shin[0];
  s.step_length = static_cast<int32_t>(1023.0 * 1024.0 / (reach * std::sin(rad(swing))));
  return s;
}

}  // namespace datagen
