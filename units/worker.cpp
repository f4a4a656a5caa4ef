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
// Upper and lower segment of each leg, in the order the legs are counted.
constexpr int LEGS[4][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};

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
  anim_from = anim_to = walk_phase = 0;
  aim_orientation = mat_identity;
  aim_yaw = aim_pitch = 0;
  turn_rate = 0;
  Reset_AI(AI_DEFAULT);
  Request_Sound(WORKER_STEP_SOUND);
}

Worker::~Worker() { Unrequest_Sound(WORKER_STEP_SOUND); }

int Worker::Standing_Segments() const {
  int count = 0;
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    ++count;
    if (!parts[leg[1]].hidden) ++count;
  }
  return count;
}

void Worker::Update() {
  GroundBot::Update();
  if (!parts[0].hidden) parts[0].Update();
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    parts[leg[0]].Update();
    if (!parts[leg[1]].hidden) parts[leg[1]].Update();
  }
  if (Standing_Segments() < WORKER_MIN_SEGMENTS) body.damage = body.damage_limit + 1;
  on_screen = 0;
}

void Worker::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[0].hidden) draw_list_insert(&parts[0]);
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    draw_list_insert(&parts[leg[0]]);
    if (!parts[leg[1]].hidden) draw_list_insert(&parts[leg[1]]);
  }
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void Worker::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Worker::Place_Parts() {
  const PartLink others[] = {{&parts[1], &body}, {&parts[3], &parts[1]}, {&parts[2], &body}, {&parts[4], &parts[2]},
                             {&parts[5], &body}, {&parts[7], &parts[5]}, {&parts[6], &body}, {&parts[8], &parts[6]}};
  Place_Walker_Parts(*this, &parts[0], false, nullptr, 0, others, 8);
}

void Worker::Animate(int32_t from, int32_t to, int32_t fraction) {
  const RecordLink links[] = {{1, &parts[0], RecordUse::both}, {2, &parts[1], RecordUse::both},
                              {3, &parts[3], RecordUse::both}, {4, &parts[2], RecordUse::both},
                              {5, &parts[4], RecordUse::both}, {6, &parts[5], RecordUse::both},
                              {7, &parts[7], RecordUse::both}, {8, &parts[6], RecordUse::both},
                              {9, &parts[8], RecordUse::both}};
  Animate_Walker(*this, from, to, fraction, links, 9);
}

int Worker::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[0].hidden && parts[0].Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    if (parts[leg[0]].Hit_Segment(p0, p1, hit, false)) any = true;
    if (!parts[leg[1]].hidden && parts[leg[1]].Hit_Segment(p0, p1, hit, false)) any = true;
  }
  if (!any) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  return Walker_Struck(*this, -1);
}

int Worker::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  if (!remote_owned) {
    body.damage = wrap_add(body.damage, amount);
    for (ModelPart& part : parts) part.damage = wrap_add(part.damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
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

int Worker::Avoid_Collisions() { return GroundBot::Avoid_Collisions() != 0 ? 1 : 0; }

void Worker::Wait() {
  GroundBot::Wait();
  speed = 0;
}

void Worker::Dying_Step() {
  const int32_t n = dying_time >> 10;
  if (n < 1) walk_phase = 0;
  if (death_blasts_enabled) {
    const int64_t damage = int64_t{body.damage_limit} * (time_step >> 4) >> 10;
    Area_Damage(position.x, position.y, position.z, wrap_add(radius, radius), static_cast<int32_t>(damage),
                No_Damage_Owner, Blast_Damage_Class);
  }
  if (death_event_1) {
    run_event_hook(position.x, position.y, death_event_1);
    death_event_1 = 0;
  }
  if (death_event_2) {
    run_event_hook(position.x, position.y, death_event_2);
    death_event_2 = 0;
  }
  if (n > 1)
    for (int i : {0, 1, 4, 3, 6, 7}) parts[i].damage = PART_LIMIT + 1;
  // Removed once the body's own explosion has played.
  if (body.hidden) remove = 1;
  if (n < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
  Dying_Blend(*this, n, DYING_RATE);
  terrain_paint_shadow(position.x >> 10, position.y >> 10, n + 5);
}
