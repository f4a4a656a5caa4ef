// The large two-legged walkers' keyframes. Records: 1 the back piece, 2..5 the first leg's
// segments from the hip down, 6..9 the second's, 10 the torso's offset. The second segment
// hangs from the body, not from the first, so its offset is the first segment's lower end
// worked out in the body's frame.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/animation_writer.h"
#include "tools/models.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t deg(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }
double rad(double degrees) { return degrees * PI / 180.0; }
int32_t whole(double v) { return static_cast<int32_t>(std::lround(v)); }

// As the models are built, at the kind's scale: segments 560, 600, 200 and 150 long (the
// lighter kind stands on the first three, its third a foot); the hips under the hip block's
// sides, whose top carries the torso and the back piece.
struct Frame {
  double k;
  bool four;
  double len(int seg) const {
    constexpr double L[4] = {560, 600, 200, 150};
    return L[seg] * k;
  }
  double hip_x() const { return 420 * k; }
  double hip_z() const { return -100 * k; }
  double top() const { return 150 * k; }
  double below_knee() const { return len(2) + (four ? len(3) : 0); }
};

struct Pose {
  double thigh, knee;  // degrees, positive forward
};

double height(const Frame& fr, Pose p) {
  return fr.len(0) * std::cos(rad(p.thigh)) + fr.len(1) * std::cos(rad(p.thigh + p.knee)) + fr.below_knee();
}

void leg(std::array<AniRecord, 16>& f, int r, const Frame& fr, double x, Pose p, double yaw) {
  f[r] = {deg(p.thigh), deg(yaw), 0, whole(x), 0, whole(fr.hip_z())};
  // The knee: the first segment's lower end, turned by the hip's pitch (yaw left out: a few
  // degrees of turn on the spot moves the knee by little).
  f[r + 1] = {deg(p.knee), 0, 0, whole(x), whole(fr.len(0) * std::sin(rad(p.thigh))),
              whole(fr.hip_z() - fr.len(0) * std::cos(rad(p.thigh)))};
  // Below the knee the ankle stands upright again.
  f[r + 2] = {deg(-(p.thigh + p.knee)), 0, 0, 0, 0, whole(-fr.len(1))};
  f[r + 3] = {0, 0, 0, 0, 0, whole(-fr.len(2))};
}

void heavy_pose(std::array<AniRecord, 16>& f, const Frame& fr, Pose first, Pose second, double yaw_first = 0,
                double yaw_second = 0, double slump = 0) {
  f[0] = {0, 0, 0, 0, 0, whole(std::max(height(fr, first), height(fr, second)) - fr.hip_z())};
  f[1] = {deg(slump), 0, 0, 0, 0, whole(fr.top())};
  leg(f, 2, fr, -fr.hip_x(), first, yaw_first);
  leg(f, 6, fr, fr.hip_x(), second, yaw_second);
  f[10] = {0, 0, 0, 0, 0, whole(fr.top())};
}

}  // namespace

AniSet heavy_biped_animation(int variant) {
  constexpr int TURN = 4, STAND = 8, FALLEN = 9;
  const Frame fr{heavy_biped_scale(variant), variant == 0};
  const double swing = 22, bend = 36;
  const Pose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend};
  AniSet s;
  for (auto& f : s.frames) heavy_pose(f, fr, straight, straight);
  heavy_pose(s.frames[0], fr, forward, back);
  heavy_pose(s.frames[1], fr, straight, lifted);
  heavy_pose(s.frames[2], fr, back, forward);
  heavy_pose(s.frames[3], fr, lifted, straight);
  heavy_pose(s.frames[TURN], fr, straight, straight);
  heavy_pose(s.frames[TURN + 1], fr, lifted, straight, 8, 0);
  heavy_pose(s.frames[TURN + 2], fr, straight, straight);
  heavy_pose(s.frames[TURN + 3], fr, straight, lifted, 0, -8);
  heavy_pose(s.frames[STAND], fr, {5, -10}, {5, -10});
  // Fallen: down on folded legs, the back piece tipped over (it turns only while dying).
  heavy_pose(s.frames[FALLEN], fr, {60, -120}, {50, -100}, 0, 0, -25);
  // The standing foot keeps its place: the body passes 2 * reach * sin(swing) in two frames.
  const double reach = fr.len(0) + fr.len(1);
  s.step_length = static_cast<int32_t>(1023.0 * 1024.0 / (reach * std::sin(rad(swing))));
  return s;
}

}  // namespace datagen
