// The scorpion walker's keyframes, posed for its models (tools/models_units.cpp). Records: 0 the
// front body, 1 the rear segment behind it, 2 the head ahead; the first and second legs (3, 4
// and 5, 6: upper, lower) hang from the body on the left and right, the third and fourth (7, 8
// and 9, 10) from the rear segment; 13, 14 and 15 place the tail's base on the rear segment's
// back and each further segment on the top of the one before (the unit bends the tail itself).
// The legs splay out sideways; the diagonal pairs first and fourth, second and third step
// together. Each pose stands its lowest foot on the ground, worked out through the same turns
// the unit applies.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools/animation_writer.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t angle(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }

struct V3 {
  double x, y, z;
};
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The unit's turn from a record's angles (yaw, pitch, roll in 4096ths), applied to v.
V3 turn(int32_t yaw, int32_t pitch, int32_t roll, V3 v) {
  const auto rad = [](int32_t a) { return a * 2 * PI / 4096.0; };
  const double sa = std::sin(rad(yaw)), ca = std::cos(rad(yaw));
  const double sb = std::sin(rad(pitch)), cb = std::cos(rad(pitch));
  const double sc = std::sin(rad(roll)), cc = std::cos(rad(roll));
  const V3 a0 = {ca * cc + sa * sb * sc, sa * cc - ca * sb * sc, cb * sc};
  const V3 a1 = {-sa * cb, ca * cb, sb};
  const V3 a2 = {cc * sa * sb - ca * sc, -sa * sc - cc * ca * sb, cb * cc};
  return {a0.x * v.x + a1.x * v.y + a2.x * v.z, a0.y * v.x + a1.y * v.y + a2.y * v.z,
          a0.z * v.x + a1.z * v.y + a2.z * v.z};
}
V3 turn(const AniRecord& r, V3 v) { return turn(r.angle_y, r.angle_x, r.angle_z, v); }

// Segment lengths as the models are built (tools/MODELS.md): upper and lower (a spike) of the
// front and the rear legs, and the rise of each tail segment.
constexpr double FRONT_UPPER = 1000, FRONT_LOWER = 1300, REAR_UPPER = 900, REAR_LOWER = 1150;
constexpr double TAIL_BASE = 900, TAIL_MIDDLE = 800;
// The rear segment joins the body's back, the head its front; the hips sit low on the sides.
constexpr V3 REAR_AT = {0, -1750, 0}, HEAD_AT = {0, 1150, 0};
constexpr double FRONT_HIP_X = 650, FRONT_HIP_Y = 350, HIP_Z = -250;
constexpr double REAR_HIP_X = 550, REAR_HIP_Y = 150;
constexpr V3 TAIL_AT = {0, -900, 250};
// The upper legs splay out by this roll, the lower ones turn back down by as much.
constexpr double SPLAY = 35;

struct LegPose {
  double swing, knee;  // degrees; positive swings forward
};

struct Leg {
  int upper_record;
  double side;  // -1 left, +1 right
  bool front;
};
constexpr Leg LEGS[4] = {{3, -1, true}, {5, 1, true}, {7, -1, false}, {9, 1, false}};

// The rear hips hang lower by the difference in the straight legs' reach, so that all four feet
// of a level pose stand.
double reach(bool front) {
  const double s = std::cos(SPLAY * PI / 180);
  return front ? FRONT_UPPER * s + FRONT_LOWER : REAR_UPPER * s + REAR_LOWER;
}

struct Body {
  double pitch = 0;  // degrees: the hull's lean
  double lift = 0;   // above the standing height
};

// `a` poses the first and fourth legs, `b` the second and third; yaws turn the pairs.
void scorpion_pose(std::array<AniRecord, 16>& f, LegPose a, LegPose b, double yaw_a = 0, double yaw_b = 0) {
  const double rear_hip_z = HIP_Z - (reach(true) - reach(false));
  const LegPose poses[4] = {a, b, b, a};
  const double yaws[4] = {yaw_a, yaw_b, yaw_b, yaw_a};
  f[1] = {0, 0, 0, static_cast<int32_t>(REAR_AT.x), static_cast<int32_t>(REAR_AT.y), static_cast<int32_t>(REAR_AT.z)};
  f[2] = {0, 0, 0, static_cast<int32_t>(HEAD_AT.x), static_cast<int32_t>(HEAD_AT.y), static_cast<int32_t>(HEAD_AT.z)};
  double lowest = 0;
  for (int i = 0; i < 4; ++i) {
    const Leg& leg = LEGS[i];
    const LegPose p = poses[i];
    const V3 hip = leg.front ? V3{leg.side * FRONT_HIP_X, FRONT_HIP_Y, HIP_Z}
                             : V3{leg.side * REAR_HIP_X, REAR_HIP_Y, rear_hip_z};
    const double upper = leg.front ? FRONT_UPPER : REAR_UPPER, lower = leg.front ? FRONT_LOWER : REAR_LOWER;
    // A left leg splays to -x by a negative roll.
    AniRecord& u = f[leg.upper_record];
    AniRecord& l = f[leg.upper_record + 1];
    u = {angle(p.swing), angle(yaws[i]), angle(leg.side * SPLAY), static_cast<int32_t>(hip.x),
         static_cast<int32_t>(hip.y), static_cast<int32_t>(hip.z)};
    l = {angle(p.knee), 0, angle(-leg.side * SPLAY), 0, 0, static_cast<int32_t>(-upper)};
    // The foot in the body's frame (the rear segment stands unturned on the body).
    const V3 knee_to_foot = turn(l, {0, 0, -lower});
    V3 foot = add({static_cast<double>(u.x), static_cast<double>(u.y), static_cast<double>(u.z)},
                  turn(u, add({0, 0, -upper}, knee_to_foot)));
    if (!leg.front) foot = add(foot, REAR_AT);
    lowest = std::min(lowest, foot.z);
  }
  f[0] = {0, 0, 0, 0, 0, static_cast<int32_t>(std::lround(-lowest))};
  f[13] = {0, 0, 0, static_cast<int32_t>(TAIL_AT.x), static_cast<int32_t>(TAIL_AT.y), static_cast<int32_t>(TAIL_AT.z)};
  f[14] = {0, 0, 0, 0, 0, static_cast<int32_t>(TAIL_BASE)};
  f[15] = {0, 0, 0, 0, 0, static_cast<int32_t>(TAIL_MIDDLE)};
}

constexpr int TURN = 4, STAND = 8, FALLEN = 9;

}  // namespace

AniSet scorpion_animation() {
  const double swing = 18, bend = 35;
  const LegPose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend}, ease{4, -8};
  AniSet s;
  for (auto& f : s.frames) scorpion_pose(f, straight, straight);
  // Walking: apart, the pair second-third passing, apart the other way, the pair first-fourth passing.
  scorpion_pose(s.frames[0], forward, back);
  scorpion_pose(s.frames[1], straight, lifted);
  scorpion_pose(s.frames[2], back, forward);
  scorpion_pose(s.frames[3], lifted, straight);
  // Turning: each diagonal pair in turn lifted and set down turned a little.
  scorpion_pose(s.frames[TURN], straight, straight);
  scorpion_pose(s.frames[TURN + 1], lifted, straight, 6, 0);
  scorpion_pose(s.frames[TURN + 2], straight, straight);
  scorpion_pose(s.frames[TURN + 3], straight, lifted, 0, -6);
  scorpion_pose(s.frames[STAND], ease, ease);
  // Fallen: the legs splay out flat and the body sinks onto the ground (it is 800 round), the
  // head bowed (it takes its turn only while dying).
  scorpion_pose(s.frames[FALLEN], {10, 0}, {10, 0});
  for (const Leg& leg : LEGS) {
    s.frames[FALLEN][leg.upper_record].angle_z = angle(leg.side * 70);
    s.frames[FALLEN][leg.upper_record + 1].angle_z = angle(leg.side * 20);
  }
  s.frames[FALLEN][0].z = 800;
  s.frames[FALLEN][2].angle_x = angle(-20);
  // The standing pair's feet keep their place: the body passes the feet's swing from ahead to
  // behind while the phase runs two keyframes.
  const V3 ahead = turn(0, angle(swing), 0, {0, 0, -reach(true)});
  const V3 behind = turn(0, angle(-swing), 0, {0, 0, -reach(true)});
  s.step_length = static_cast<int32_t>(2 * 1023.0 * 1024.0 / std::abs(ahead.y - behind.y));
  return s;
}

}  // namespace datagen
