// The seeth's keyframes: a four-legged walker on two-segment legs (records 2..9, legs first to
// fourth, upper then lower) with its turret on the carapace (record 1). Diagonal pairs step
// together: the first and fourth legs, then the second and third.
#include <algorithm>
#include <cmath>

#include "tools/animation_writer.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t deg(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }
double rad(double degrees) { return degrees * PI / 180.0; }

// As the models are built: the upper leg (125) 1100 long, the lower one (124) 1000 and its
// spike 400 more; the hips under the carapace's rim; the turret's foot on the carapace.
constexpr double THIGH = 1100, SHIN = 1400, HIP_X = 900, HIP_Y = 900, TURRET_Z = 400;

struct Pose {
  double thigh, knee;  // degrees, positive forward
};

double height(Pose p) { return THIGH * std::cos(rad(p.thigh)) + SHIN * std::cos(rad(p.thigh + p.knee)); }

void leg(std::array<AniRecord, 16>& f, int r, double x, double y, Pose p, double yaw) {
  f[r] = {deg(p.thigh), deg(yaw), 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
  f[r + 1] = {deg(p.knee), 0, 0, 0, 0, static_cast<int32_t>(-THIGH)};
}

// The body stands on the longer pair; `a` poses the first and fourth legs, `b` the others.
void seeth_pose(std::array<AniRecord, 16>& f, Pose a, Pose b, double yaw_a = 0, double yaw_b = 0) {
  f[0] = {0, 0, 0, 0, 0, static_cast<int32_t>(std::max(height(a), height(b)))};
  f[1] = {0, 0, 0, 0, 0, static_cast<int32_t>(TURRET_Z)};
  leg(f, 2, -HIP_X, HIP_Y, a, yaw_a);
  leg(f, 4, HIP_X, HIP_Y, b, yaw_b);
  leg(f, 6, -HIP_X, -HIP_Y, b, yaw_b);
  leg(f, 8, HIP_X, -HIP_Y, a, yaw_a);
}

}  // namespace

AniSet seeth_animation() {
  constexpr int TURN = 4, STAND = 8, FALLEN = 9;
  const double swing = 18, bend = 30;
  const Pose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend};
  AniSet s;
  for (auto& f : s.frames) seeth_pose(f, straight, straight);
  seeth_pose(s.frames[0], forward, back);
  seeth_pose(s.frames[1], straight, lifted);
  seeth_pose(s.frames[2], back, forward);
  seeth_pose(s.frames[3], lifted, straight);
  // Turning: each diagonal pair in turn lifted and set down turned out a little.
  seeth_pose(s.frames[TURN], straight, straight);
  seeth_pose(s.frames[TURN + 1], lifted, straight, 6, 0);
  seeth_pose(s.frames[TURN + 2], straight, straight);
  seeth_pose(s.frames[TURN + 3], straight, lifted, 0, -6);
  seeth_pose(s.frames[STAND], {4, -8}, {4, -8});
  // Fallen: the carapace down on folded legs.
  seeth_pose(s.frames[FALLEN], {70, -140}, {70, -140});
  // The standing pair's feet keep their place: the body passes 2 * reach * sin(swing) while
  // the phase runs two keyframes.
  s.step_length = static_cast<int32_t>(1023.0 * 1024.0 / ((THIGH + SHIN) * std::sin(rad(swing))));
  return s;
}

}  // namespace datagen
