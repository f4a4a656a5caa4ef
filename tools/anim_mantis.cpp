// The giant walker's keyframes, posed for its models (tools/models_units.cpp): a thorax with a
// neck rising ahead to the head, and four legs of upper part, lower part and spiked foot. The
// upper parts rise outward from the hips like a spider's, the lower parts reach down to the
// feet. The long first and second legs sit at the front (left, right), the shorter third and
// fourth at the rear; the diagonal pairs 1 and 4, 2 and 3 step together. Every foot that is
// down meets the ground: each pose finds the knee angle that puts the spike's tip there.
// Keyframe 10 leans the body back (a blast ahead) and holds the mounts' places on the head.
#include <array>
#include <cmath>

#include "tools/animation_writer.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;
int32_t angle(double degrees) { return static_cast<int32_t>(std::lround(degrees * 4096.0 / 360.0)); }
double rad_of(int32_t units) { return units * 2 * PI / 4096.0; }

struct V3 {
  double x, y, z;
};
struct M3 {
  V3 a0, a1, a2;  // the columns: the frame's x, y and z axes
};

// The game's turn from keyframe angles: yaw about z, then pitch about x, then roll about y.
M3 turn(int32_t yaw, int32_t pitch, int32_t roll) {
  const double sa = std::sin(rad_of(yaw)), ca = std::cos(rad_of(yaw));
  const double sb = std::sin(rad_of(pitch)), cb = std::cos(rad_of(pitch));
  const double sc = std::sin(rad_of(roll)), cc = std::cos(rad_of(roll));
  return {{ca * cc + sa * sb * sc, sa * cc - ca * sb * sc, cb * sc},
          {-sa * cb, ca * cb, sb},
          {cc * sa * sb - ca * sc, -sa * sc - cc * ca * sb, cb * cc}};
}
V3 apply(const M3& m, V3 v) {
  return {m.a0.x * v.x + m.a1.x * v.y + m.a2.x * v.z, m.a0.y * v.x + m.a1.y * v.y + m.a2.y * v.z,
          m.a0.z * v.x + m.a1.z * v.y + m.a2.z * v.z};
}
M3 compose(const M3& a, const M3& b) { return {apply(a, b.a0), apply(a, b.a1), apply(a, b.a2)}; }
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Lengths as the models are built (tools/MODELS.md).
struct LegSize {
  double upper, lower;
};
constexpr LegSize FRONT{1900, 2090}, REAR{1600, 1760};
constexpr double SPIKE = 500;

// Records: 0 body, 1 neck, 2 head, then upper, lower and foot of legs 1 (3..5), 2 (6..8),
// 3 (9..11) and 4 (12..14).
constexpr int LEG_RECORD[4] = {3, 6, 9, 12};
// Hips on the thorax's sides; the rear hips lower, as the rear legs are shorter.
constexpr double HIP_X[4] = {-600, 600, -450, 450};
constexpr double HIP_Y[4] = {1000, 1000, -1000, -1000};
constexpr double HIP_Z[4] = {0, 0, -220, -220};
const LegSize* const SIZES[4] = {&FRONT, &FRONT, &REAR, &REAR};
// The front legs reach forward, the rear legs back.
constexpr double RAKE[4] = {15, 15, -15, -15};
// The upper parts rise 20 degrees above level.
constexpr double UPPER_ROLL = 110;

// The body stands this high on level feet.
constexpr double STAND_HEIGHT = 1600;
constexpr double FALLEN_HEIGHT = 900;

constexpr AniRecord NECK{0, 0, 0, 0, 1500, 250};
constexpr AniRecord HEAD{0, 0, 0, 0, 900, 1450};

struct LegPose {
  double swing = 0;  // degrees added to the rake; positive forward
  double lift = 0;   // how far the foot is raised
  double yaw = 0;
};

// One leg's three records, its foot `lift` above the level `drop` below the body's origin.
void pose_leg(std::array<AniRecord, 16>& f, int leg, LegPose p, double height) {
  const double side = HIP_X[leg] < 0 ? -1 : 1;  // a positive roll swings a hanging part to +x
  const LegSize& size = *SIZES[leg];
  const int32_t yaw = angle(p.yaw), pitch = angle(RAKE[leg] + p.swing);
  const int32_t upper_roll = angle(side * UPPER_ROLL);
  const V3 hip{HIP_X[leg], HIP_Y[leg], HIP_Z[leg]};
  const M3 upper = turn(yaw, pitch, upper_roll);
  const double target = -height + p.lift;
  // The knee's bend (the lower part's roll against the upper's) that sets the spike's tip at
  // the target height: the tip comes lower as the lower part turns toward hanging straight.
  const auto tip_z = [&](int32_t bend) {
    const M3 lower = compose(upper, turn(0, 0, bend));
    const M3 foot = compose(lower, turn(0, 0, -upper_roll - bend));
    const V3 knee = add(hip, apply(upper, {0, 0, -size.upper}));
    const V3 ankle = add(knee, apply(lower, {0, 0, -size.lower}));
    return add(ankle, apply(foot, {0, 0, -SPIKE})).z;
  };
  // From folded against the upper part to the lower part hanging straight down.
  int32_t folded = 0, straight = -upper_roll;
  for (int i = 0; i < 20 && std::abs(straight - folded) > 1; ++i) {
    const int32_t mid = (folded + straight) / 2;
    if (tip_z(mid) > target) folded = mid;
    else straight = mid;
  }
  const int32_t bend = std::abs(tip_z(folded) - target) < std::abs(tip_z(straight) - target) ? folded : straight;
  const int r = LEG_RECORD[leg];
  f[r] = {pitch, yaw, upper_roll, static_cast<int32_t>(hip.x), static_cast<int32_t>(hip.y), static_cast<int32_t>(hip.z)};
  f[r + 1] = {0, 0, bend, 0, 0, static_cast<int32_t>(-size.upper)};
  // The spike hangs upright under the knee's turn.
  f[r + 2] = {0, 0, -upper_roll - bend, 0, 0, static_cast<int32_t>(-size.lower)};
}

struct Lean {
  double pitch = 0, roll = 0;
};

// A whole pose: legs 1 and 4 take `a`, legs 2 and 3 `b`.
void pose(std::array<AniRecord, 16>& f, LegPose a, LegPose b, double height = STAND_HEIGHT, Lean lean = {}) {
  f[0] = {angle(lean.pitch), 0, angle(lean.roll), 0, 0, static_cast<int32_t>(height)};
  f[1] = NECK;
  f[2] = HEAD;
  const LegPose legs[4] = {a, b, b, a};
  for (int leg = 0; leg < 4; ++leg) pose_leg(f, leg, legs[leg], height);
}

// The mounts on the head (its frame: the snout ahead at +y, the crown up): the plasma gun on
// the snout, the others round the wedge.
constexpr std::array<AniRecord, 10> MOUNTS = {{
    {0, 0, 0, 0, 720, 0},       // plasma gun
    {0, 0, 0, -500, 0, -150},   // first alien gun
    {0, 0, 0, -300, 200, 250},  // psycho guns
    {0, 0, 0, 300, 200, 250},
    {0, 0, 0, 500, 0, -150},    // second and third alien guns
    {0, 0, 0, 0, 400, -200},
    {0, 0, 0, -550, -250, 50},  // torpedo
    {0, 0, 0, 0, -250, 300},    // missiles
    {0, 0, 0, 0, 550, 120},     // nova
    {0, 0, 0, 550, -250, 50},   // torpedo
}};

constexpr int TURN = 4, STAND = 8, FALLEN = 9, FLINCH = 10;

}  // namespace

AniSet mantis_animation() {
  const double swing = 12, lift = 450;
  const LegPose forward{swing, 0}, back{-swing, 0}, planted{0, 0}, lifted{0, lift};
  AniSet s;
  for (auto& f : s.frames) pose(f, planted, planted);
  // Walking: apart, the pair 2-3 passing, apart the other way, the pair 1-4 passing.
  pose(s.frames[0], forward, back);
  pose(s.frames[1], planted, lifted);
  pose(s.frames[2], back, forward);
  pose(s.frames[3], lifted, planted);
  // Turning: each diagonal pair in turn lifted and set down turned a little.
  pose(s.frames[TURN], planted, planted);
  pose(s.frames[TURN + 1], {0, lift, 6}, planted);
  pose(s.frames[TURN + 2], planted, planted);
  pose(s.frames[TURN + 3], planted, {0, lift, -6});
  pose(s.frames[STAND], planted, planted);
  // Fallen: the thorax down between spread legs, the neck and head slumped (the head takes its
  // keyframe turn only while dying).
  pose(s.frames[FALLEN], planted, planted, FALLEN_HEIGHT);
  s.frames[FALLEN][1].angle_x = angle(-25);
  s.frames[FALLEN][2].angle_x = angle(-30);
  // Flinching away from a blast behind, to the right and to the left; the head recoils with it.
  pose(s.frames[FLINCH + 1], planted, planted, STAND_HEIGHT, {-8, 0});
  pose(s.frames[FLINCH + 2], planted, planted, STAND_HEIGHT, {0, 8});
  pose(s.frames[FLINCH + 3], planted, planted, STAND_HEIGHT, {0, -8});
  // A blast ahead moves the body alone: it leans back. The keyframe's other records are the
  // mounts' places; the legs' last records keep the standing pose.
  pose(s.frames[FLINCH], planted, planted, STAND_HEIGHT, {8, 0});
  for (int m = 0; m < 10; ++m) s.frames[FLINCH][1 + m] = MOUNTS[static_cast<size_t>(m)];
  // A planted foot travels back by the swing's arc over two keyframes.
  std::array<AniRecord, 16> ahead{}, behind{};
  pose(ahead, forward, forward);
  pose(behind, back, back);
  const auto foot_y = [](const std::array<AniRecord, 16>& f) {
    const AniRecord& u = f[LEG_RECORD[0]];
    const AniRecord& l = f[LEG_RECORD[0] + 1];
    const AniRecord& t = f[LEG_RECORD[0] + 2];
    const M3 upper = turn(u.angle_y, u.angle_x, u.angle_z);
    const M3 lower = compose(upper, turn(l.angle_y, l.angle_x, l.angle_z));
    const M3 foot = compose(lower, turn(t.angle_y, t.angle_x, t.angle_z));
    const V3 knee = apply(upper, {0, 0, -FRONT.upper});
    const V3 ankle = add(knee, apply(lower, {0, 0, -FRONT.lower}));
    return add(ankle, apply(foot, {0, 0, -SPIKE})).y;
  };
  const double stride = (foot_y(ahead) - foot_y(behind)) / 2;
  s.step_length = static_cast<int32_t>(1023.0 * 1024.0 / stride);
  return s;
}

}  // namespace datagen
