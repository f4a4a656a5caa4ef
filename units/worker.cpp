#include "units/worker.h"

#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "units/walker.h"

namespace {

using fixmath_detail::wrap_add;

constexpr int32_t HIT_POINTS = 30720;
constexpr int32_t PART_LIMIT = 30720;
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t DYING_RATE = 50;
// Destroyed while it lies dying.
constexpr int WRECKED[6] = {0, 1, 4, 3, 6, 7};

}  // namespace

Worker::Worker(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, WORKER_PARTS);
  Carry_Damage(parts, WORKER_PARTS);
  Set_Body(9, HIT_POINTS);
  Set_Parts(&parts[0], 1, 10, PART_LIMIT);
  for (int i : {1, 2, 5, 6}) Set_Parts(&parts[i], 1, 43, PART_LIMIT);
  Set_Parts(&parts[3], 2, 44, PART_LIMIT);
  Set_Parts(&parts[7], 2, 45, PART_LIMIT);
  animation = animation_sets[9];
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  radius = 3072;
  drag = 1000;
  climb_limit = 512;
  armour_class = 0;
  Fit_All();
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  destination_set = 0;
  Reset_Walk_State(*this);
  Reset_AI(AI_DEFAULT);
  Request_Sound(WORKER_STEP_SOUND);
}

Worker::~Worker() { Unrequest_Sound(WORKER_STEP_SOUND); }

int Worker::Standing_Segments() const {
  int count = 0;
  for (const auto& leg : FOUR_LEGS)
    for (int i = 0; i < 2 && !parts[leg[i]].hidden; ++i) ++count;
  return count;
}

void Worker::Update() {
  GroundBot::Update();
  if (!parts[0].hidden) parts[0].Update();
  int standing = 0;
  for (const auto& leg : FOUR_LEGS) standing += Update_Chain(parts, leg, 2);
  if (standing < WORKER_MIN_SEGMENTS) body.damage = wrap_add(body.damage_limit, 1);
  on_screen = 0;
}

void Worker::Draw() { Draw_Four_Legged(*this, parts); }

void Worker::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Worker::Place_Parts() { Place_Four_Legged(*this, parts, nullptr, nullptr); }

void Worker::Animate(int32_t from, int32_t to, int32_t fraction) {
  Animate_Four_Legged(*this, parts, false, from, to, fraction);
}

int Worker::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[0].hidden && parts[0].Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : FOUR_LEGS)
    if (Hit_Chain(parts, leg, 2, p0, p1, hit)) any = true;
  if (!any) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  return Walker_Struck(*this, -1);
}

int Worker::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  Take_Blast_Damage(*this, parts, WORKER_PARTS, amount);
  return 1;
}

void Worker::Run_AI() {
  // Whatever set another mode (a contact, a script), the worker goes back to its work.
  ai_mode = AI_DEFAULT;
  GroundBot::Run_AI();
}

void Worker::Move() {
  GroundBot::Move();
  Walk_Cycle(*this, STAND_RATE_SLOW, {WORKER_STEP_SOUND, 2, 70});
}

void Worker::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(parts, WRECKED, 6);
  // Removed once the body's own explosion has played.
  if (body.hidden) remove = 1;
  if (n < 4) Scorch(*this, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
  Dying_Blend(*this, n, DYING_RATE);
  // The scorch grows a cell a nominal frame until the unit is removed.
  Scorch(*this, n + 5);
}
