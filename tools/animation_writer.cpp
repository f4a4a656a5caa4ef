// The starter's walk cycles are made from leg lengths: a two-beat gait of four key frames with
// the thighs swinging to an amplitude and the swinging leg's knee bent, the ankle kept upright
// and the body raised so that the longer leg stands on the ground.
#include "tools/animation_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/datagen.h"
#include "tools/models.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t angle(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }
double rad(double degrees) { return degrees * PI / 180.0; }

// A walker's legs: hip joints at +-hip_x, segments thigh, shin, ankle and the foot's height.
struct Legs {
  double hip_x;
  double thigh, shin, ankle, foot;
  int pairs;  // 1 two legs, 2 four legs (front and rear pairs at +-pair_y)
  double pair_y;
};

// One leg's pose: thigh and knee angles in degrees; positive swings forward.
struct LegPose {
  double thigh, knee;
};

double leg_height(const Legs& l, LegPose p) {
  return l.thigh * std::cos(rad(p.thigh)) + l.shin * std::cos(rad(p.thigh + p.knee)) + l.ankle + l.foot;
}

// Records 2..5 (left, or the first pair) and 6..9 of one chain: thigh, shin, ankle, foot.
void put_leg(std::array<AniRecord, 16>& f, int first, const Legs& l, double x, double y, LegPose p) {
  f[first] = {angle(p.thigh), 0, 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
  f[first + 1] = {angle(p.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
  f[first + 2] = {angle(-(p.thigh + p.knee)), 0, 0, 0, 0, static_cast<int32_t>(-l.shin)};
  f[first + 3] = {0, 0, 0, 0, 0, static_cast<int32_t>(-l.ankle)};
}

// Frame with the two (or four) legs posed; the body stands on the longer one.
void pose(std::array<AniRecord, 16>& f, const Legs& l, LegPose left, LegPose right, double body_pitch, int32_t torso_z) {
  const double h = std::max(leg_height(l, left), leg_height(l, right));
  f[0] = {angle(body_pitch), 0, 0, 0, 0, static_cast<int32_t>(h)};
  f[1] = {0, 0, 0, 0, 0, torso_z};
  if (l.pairs == 1) {
    put_leg(f, 2, l, -l.hip_x, 0, left);
    put_leg(f, 6, l, l.hip_x, 0, right);
  } else {
    // Diagonal pairs move together; two segments each: front left and rear right, then the others.
    const LegPose a = left, b = right;
    f[2] = {angle(a.thigh), 0, 0, static_cast<int32_t>(-l.hip_x), static_cast<int32_t>(l.pair_y), 0};
    f[3] = {angle(a.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
    f[4] = {angle(b.thigh), 0, 0, static_cast<int32_t>(l.hip_x), static_cast<int32_t>(l.pair_y), 0};
    f[5] = {angle(b.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
    f[6] = {angle(b.thigh), 0, 0, static_cast<int32_t>(-l.hip_x), static_cast<int32_t>(-l.pair_y), 0};
    f[7] = {angle(b.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
    f[8] = {angle(a.thigh), 0, 0, static_cast<int32_t>(l.hip_x), static_cast<int32_t>(-l.pair_y), 0};
    f[9] = {angle(a.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
  }
}

// Four frames from `first`: legs apart, left passing, apart the other way, right passing.
void gait(AniSet& s, int first, const Legs& l, double swing, double bend, int32_t torso_z) {
  const LegPose forward{swing, -bend * 0.2}, back{-swing, 0}, stand{0, 0}, lifted{0, -bend};
  pose(s.frames[first], l, forward, back, 0, torso_z);
  pose(s.frames[first + 1], l, stand, lifted, 0, torso_z);
  pose(s.frames[first + 2], l, back, forward, 0, torso_z);
  pose(s.frames[first + 3], l, lifted, stand, 0, torso_z);
}

// Phase per unit of ground speed so that the standing foot keeps its place: the body passes
// 2 * reach * sin(swing) in the two frames (2046 of phase) that the foot stands.
int32_t step_length(const Legs& l, double swing) {
  const double reach = l.thigh + l.shin + l.ankle;
  return static_cast<int32_t>(1023.0 * 1024.0 / (reach * std::sin(rad(swing))));
}

AniSet walker(const Legs& l, int32_t torso_z) {
  AniSet s;
  const double swing = 25, bend = 40;
  for (auto& f : s.frames) pose(f, l, {0, 0}, {0, 0}, 0, torso_z);
  gait(s, 0, l, swing, bend, torso_z);
  s.step_length = step_length(l, swing);
  return s;
}

// The run factors of chassis 1..7, as the chassis table fixes them.
constexpr int32_t RUN_CORRECTION[8] = {0, 425, 425, 520, 232, 300, 350, 508};

// A leg of three segments (upper, lower, foot) in records r, r + 1, r + 2, hanging from the hip
// at (x, y): the foot kept level under the ankle.
void put_leg3(std::array<AniRecord, 16>& f, int r, const Legs& l, double x, double y, LegPose p, double yaw) {
  f[r] = {angle(p.thigh), angle(yaw), 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
  f[r + 1] = {angle(p.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
  f[r + 2] = {angle(-(p.thigh + p.knee)), 0, 0, 0, 0, static_cast<int32_t>(-l.shin)};
}

// A leg of two segments (upper, lower) in records r and r + 1.
void put_leg2(std::array<AniRecord, 16>& f, int r, const Legs& l, double x, double y, LegPose p, double yaw) {
  f[r] = {angle(p.thigh), angle(yaw), 0, static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
  f[r + 1] = {angle(p.knee), 0, 0, 0, 0, static_cast<int32_t>(-l.thigh)};
}

double leg_height2(const Legs& l, LegPose p) {
  return l.thigh * std::cos(rad(p.thigh)) + l.shin * std::cos(rad(p.thigh + p.knee));
}

// Keyframes of the walkers' sets: walk 0..3, turn 4..7, stand 8, fallen 9.
constexpr int TURN = 4, STAND = 8, FALLEN = 9;

// One biped keyframe: the first leg (left, records 2..4) and the second (right, 5..7); the
// body stands on the longer leg; the torso (record 1) on top, its own pitch used only while
// the unit dies.
void biped_pose(std::array<AniRecord, 16>& f, const Legs& l, double torso_z, LegPose first, LegPose second,
                double first_yaw = 0, double second_yaw = 0, double torso_pitch = 0) {
  const double h = std::max(leg_height(l, first), leg_height(l, second));
  f[0] = {0, 0, 0, 0, 0, static_cast<int32_t>(h)};
  f[1] = {angle(torso_pitch), 0, 0, 0, 0, static_cast<int32_t>(torso_z)};
  put_leg3(f, 2, l, -l.hip_x, 0, first, first_yaw);
  put_leg3(f, 5, l, l.hip_x, 0, second, second_yaw);
}

// One worker keyframe: legs 1 (front left) and 4 (rear right) move together, and 2 and 3.
void worker_pose(std::array<AniRecord, 16>& f, const Legs& l, LegPose a, LegPose b, double yaw_a = 0,
                 double yaw_b = 0, double crane_yaw = 0) {
  const double h = std::max(leg_height2(l, a), leg_height2(l, b));
  f[0] = {0, 0, 0, 0, 0, static_cast<int32_t>(h)};
  f[1] = {0, angle(crane_yaw), 0, 0, static_cast<int32_t>(l.pair_y * 0.8), 150};
  put_leg2(f, 2, l, -l.hip_x, l.pair_y, a, yaw_a);
  put_leg2(f, 4, l, l.hip_x, l.pair_y, b, yaw_b);
  put_leg2(f, 6, l, -l.hip_x, -l.pair_y, b, yaw_b);
  put_leg2(f, 8, l, l.hip_x, -l.pair_y, a, yaw_a);
}

}  // namespace

AniSet biped_animation(double scale) {
  const Legs l{300 * scale, 520 * scale, 560 * scale, 0, 140 * scale, 1, 0};
  const double torso_z = 120 * scale, swing = 25, bend = 40;
  const LegPose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend};
  AniSet s;
  for (auto& f : s.frames) biped_pose(f, l, torso_z, straight, straight);
  // Walking: apart, first leg passing, apart the other way, second leg passing. The foot-falls
  // sound as the blend leaves 0 and 2, the two frames with both feet down.
  biped_pose(s.frames[0], l, torso_z, forward, back);
  biped_pose(s.frames[1], l, torso_z, straight, lifted);
  biped_pose(s.frames[2], l, torso_z, back, forward);
  biped_pose(s.frames[3], l, torso_z, lifted, straight);
  // Turning on the spot: each leg in turn lifted and set down turned out a little.
  biped_pose(s.frames[TURN], l, torso_z, straight, straight);
  biped_pose(s.frames[TURN + 1], l, torso_z, lifted, straight, 8, 0);
  biped_pose(s.frames[TURN + 2], l, torso_z, straight, straight);
  biped_pose(s.frames[TURN + 3], l, torso_z, straight, lifted, 0, -8);
  // Standing at ease, knees a little bent.
  biped_pose(s.frames[STAND], l, torso_z, {6, -12}, {6, -12});
  // Fallen: down on folded legs, one foot still planted, the torso slumped forward (the torso
  // takes its keyframe turn only while the unit dies). The dying blend runs on past this pose.
  biped_pose(s.frames[FALLEN], l, torso_z, {60, -120}, {50, -100}, 0, 0, -20);
  s.step_length = step_length(l, swing);
  return s;
}

AniSet worker_animation() {
  const Legs l{900, 930, 1080, 0, 0, 2, 1100};
  const double swing = 18, bend = 30;
  const LegPose forward{swing, -bend * 0.2}, back{-swing, 0}, straight{0, 0}, lifted{0, -bend};
  AniSet s;
  for (auto& f : s.frames) worker_pose(f, l, straight, straight);
  worker_pose(s.frames[0], l, forward, back);
  worker_pose(s.frames[1], l, straight, lifted);
  worker_pose(s.frames[2], l, back, forward);
  worker_pose(s.frames[3], l, lifted, straight);
  // Turning: the two diagonal pairs step round in turn, the crane swinging with them.
  worker_pose(s.frames[TURN], l, straight, straight);
  worker_pose(s.frames[TURN + 1], l, lifted, straight, 6, 0, 10);
  worker_pose(s.frames[TURN + 2], l, straight, straight);
  worker_pose(s.frames[TURN + 3], l, straight, lifted, 0, -6, -10);
  worker_pose(s.frames[STAND], l, {4, -8}, {4, -8});
  // Fallen: the bed down on folded legs, the crane swung round.
  worker_pose(s.frames[FALLEN], l, {50, -100}, {50, -100}, 0, 0, 25);
  const double reach = l.thigh + l.shin;
  s.step_length = static_cast<int32_t>(1023.0 * 1024.0 / (reach * std::sin(rad(swing))));
  return s;
}

std::string encode_animation(const AniSet& set) {
  std::string out;
  for (const auto& frame : set.frames)
    for (const AniRecord& r : frame)
      for (int32_t v : {r.angle_x, r.angle_y, r.angle_z, r.x, r.y, r.z}) le::put_i32(out, v);
  le::put_i32(out, set.step_length);
  return out;
}

bool write_animation(const std::string& path, const AniSet& set) { return write_file(path, encode_animation(set)); }

AniSet player_animation(int chassis) {
  // The keyframes follow the chassis's model, part by part.
  const ChassisProportions& c = chassis_proportions(chassis);
  const double k = c.scale;
  const Legs l{(c.hip_w * 0.5 + c.leg_w * 0.2) * k, c.thigh * k, c.shin * k, c.ankle * k, c.foot * k, 1, 0};
  const int32_t torso_z = static_cast<int32_t>(110 * k);
  AniSet s = walker(l, torso_z);

  // Running: a longer swing, as far as the chassis's fixed run factor asks, up to 40 degrees.
  const double reach = l.thigh + l.shin + l.ankle;
  const double run_reach = 1023.0 * 1024.0 / RUN_CORRECTION[std::clamp(chassis, 1, 7)] / (2 * reach);
  const double run_swing = std::min(40.0, std::asin(std::min(1.0, run_reach)) * 180 / PI);
  gait(s, 9, l, run_swing, 70, torso_z);
  // The collapse: kneeling, the torso slumped forward.
  pose(s.frames[8], l, {70, -140}, {60, -120}, 0, torso_z);
  s.frames[8][1].angle_x = angle(-20);
  // Frame 15 places the secondary mounts on the torso's shoulders and top.
  const double x = (c.torso_w / 2 + 120) * k, z = (110 + c.torso_h * 0.75) * k;
  auto& mounts = s.frames[15];
  mounts[10] = {0, 0, 0, static_cast<int32_t>(-x), 0, static_cast<int32_t>(z)};
  mounts[11] = {0, 0, 0, 0, static_cast<int32_t>(-c.torso_w * 0.3 * k), static_cast<int32_t>(z + 120 * k)};
  mounts[12] = {0, 0, 0, static_cast<int32_t>(x), 0, static_cast<int32_t>(z)};
  mounts[13] = {0, 0, 0, static_cast<int32_t>(x), 0, static_cast<int32_t>(z - c.torso_h * 0.35 * k)};
  if (chassis == 5) {
    // The long-legged chassis carries its head and pods on the torso ring: records 10..12 of frame 0.
    const int32_t top = static_cast<int32_t>((110 + c.torso_h) * k);
    s.frames[0][10] = {0, 0, 0, 0, static_cast<int32_t>(130 * k), top};
    s.frames[0][11] = {0, 0, 0, static_cast<int32_t>(-x), 0, static_cast<int32_t>(z - 60 * k)};
    s.frames[0][12] = {0, 0, 0, static_cast<int32_t>(x), 0, static_cast<int32_t>(z - 60 * k)};
  }
  // Chassis 3 hangs its torso and launchers from a turret ring 300 ahead of and above the
  // hips: their records undo that, so that the torso sits on the frame.
  if (chassis == 3) {
    for (auto& f : s.frames) {
      f[1].y -= 300;
      f[1].z -= 300;
    }
    for (int m = 10; m < 14; ++m) {
      s.frames[15][m].y -= 300;
      s.frames[15][m].z -= 300;
    }
  }
  return s;
}

bool write_starter_animations(const std::string& data_folder) {
  const std::filesystem::path dir = std::filesystem::path(data_folder) / "animate";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  bool ok = true;
  for (int c = 1; c <= 8; ++c)
    ok = ok && write_animation((dir / ("player" + std::to_string(c - 1) + ".ani")).string(), player_animation(c));
  // The light two-legged walkers and the worker in their own part orders.
  const double biped_scales[3] = {1.0, 1.25, 1.6};
  for (int v = 0; v < 3; ++v)
    ok = ok && write_animation((dir / ("biped" + std::to_string(v) + ".ani")).string(), biped_animation(biped_scales[v]));
  ok = ok && write_animation((dir / "worker0.ani").string(), worker_animation());
  ok = ok && write_animation((dir / "seeth.ani").string(), seeth_animation());
  ok = ok && write_animation((dir / "mantis.ani").string(), mantis_animation());
  ok = ok && write_animation((dir / "scorpion.ani").string(), scorpion_animation());
  ok = ok && write_animation((dir / "biped3.ani").string(), heavy_biped_animation(0));
  ok = ok && write_animation((dir / "biped4.ani").string(), heavy_biped_animation(1));
  for (int v = 0; v < 3; ++v)
    ok = ok && write_animation((dir / ("quadped" + std::to_string(v) + ".ani")).string(), quadped_animation(v));
  return ok;
}

}  // namespace datagen
