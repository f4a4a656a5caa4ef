#include "units/biped.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "units/walker.h"

namespace {

using fixmath_detail::wrap_add;

struct VariantSpec {
  int32_t body_model, hit_points;
  int32_t torso_model, torso_limit;
  int32_t upper_models[2], upper_limit;
  int32_t lower_model, lower_limit;
  int32_t foot_model, foot_limit;
  int32_t left_item, right_item;
  FixVector left_at, right_at;
  int slot;
  int32_t radius, climb_limit, drag, level_base, armour;
  uint8_t voice, step;
};

const VariantSpec VARIANTS[3] = {
    {0, 1024, 1, 3072, {2, 2}, 2048, 3, 2048, 4, 2048, 1, 1, {-250, 100, 0}, {250, 100, 0}, 0, 2048, 700, 450, 3, 1,
     50, 57},
    {19, 3072, 20, 4096, {21, 21}, 4096, 22, 4096, 23, 10240, 2, 2, {-400, 100, 0}, {400, 100, 0}, 1, 1024, 512, 260, 4,
     0, 44, 45},
    {31, 6144, 32, 10240, {33, 36}, 8192, 34, 8192, 35, 5120, 0, 68, {-250, 100, 0}, {250, 100, 0}, 2, 3072, 512, 170,
     5, 0, 46, 45},
};

constexpr int32_t BOX_HALF = 2048;
constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int TARGET_VOICE_BIAS = 4;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
// The legs, upper part first: a hidden part hides those below it.
constexpr int FIRST_LEG[3] = {1, 3, 5}, SECOND_LEG[3] = {2, 4, 6};
// Destroyed while it lies dying.
constexpr int WRECKED[3] = {4, 3, 5};

}  // namespace

Biped::Biped(int32_t variant_number) : variant(variant_number) {
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  Hang_Parts(parts, BIPED_PARTS);
  // Network words 1..5: the torso and the four leg parts; the feet are not exchanged.
  Carry_Damage(parts, 5);
  hit_box_at_body_ = true;
  if (variant >= 0 && variant <= 2) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[0], 1, v.torso_model, v.torso_limit);
    Set_Parts(&parts[1], 1, v.upper_models[0], v.upper_limit);
    Set_Parts(&parts[2], 1, v.upper_models[1], v.upper_limit);
    Set_Parts(&parts[3], 2, v.lower_model, v.lower_limit);
    Set_Parts(&parts[5], 2, v.foot_model, v.foot_limit);
    left_mount.Set_Type(v.left_item);
    right_mount.Set_Type(v.right_item);
    left_mount.offset = v.left_at;
    right_mount.offset = v.right_at;
    animation = animation_sets[v.slot];
    radius = v.radius;
    climb_limit = v.climb_limit;
    drag = v.drag;
    skill = difficulty + v.level_base;
    armour_class = v.armour;
    voice_sound = v.voice;
    step_sound = v.step;
  }
  Fit_All();
  body.size *= 2;
  left_mount.local_orientation = mat_identity;
  right_mount.local_orientation = mat_identity;
  Reset_Walk_State(*this);
  fall_rate = 0;
  Reset_AI(AI_DEFAULT);
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

Biped::~Biped() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  right_mount.Release_Sounds();
  left_mount.Release_Sounds();
}

void Biped::Update() {
  GroundBot::Update();
  Update_Chain(parts, FIRST_LEG, 3);
  Update_Chain(parts, SECOND_LEG, 3);
  Update_Aimed_Guns(parts[0], left_mount, right_mount);
  on_screen = 0;
  Chatter(*this);
}

void Biped::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[0].hidden) draw_list_insert(&parts[0]);
  Draw_Chain(parts, FIRST_LEG, 3);
  Draw_Chain(parts, SECOND_LEG, 3);
  Flush_Walker(*this);
}

void Biped::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Biped::Place_Parts() {
  ModelPart* mounts[] = {&left_mount, &right_mount};
  const PartLink others[] = {{&parts[1], &body},     {&parts[3], &parts[1]}, {&parts[5], &parts[3]},
                             {&parts[2], &body},     {&parts[4], &parts[2]}, {&parts[6], &parts[4]}};
  Place_Walker_Parts(*this, &parts[0], true, mounts, 2, others, 6);
}

void Biped::Animate(int32_t from, int32_t to, int32_t fraction) {
  const RecordLink links[] = {{1, &parts[0], RecordUse::orientation_while_dying},
                              {2, &parts[1], RecordUse::both},
                              {3, &parts[3], RecordUse::both},
                              {4, &parts[5], RecordUse::both},
                              {5, &parts[2], RecordUse::both},
                              {6, &parts[4], RecordUse::both},
                              {7, &parts[6], RecordUse::both}};
  Animate_Walker(*this, from, to, fraction, links, 7);
}

int Biped::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[0].hidden && parts[0].Hit_Segment(p0, p1, hit, false)) {
    any = true;
    Knock_Torso(*this);
  }
  if (Hit_Chain(parts, FIRST_LEG, 3, p0, p1, hit)) any = true;
  if (Hit_Chain(parts, SECOND_LEG, 3, p0, p1, hit)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int Biped::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  // The torso and the four leg parts; the feet take nothing.
  Take_Blast_Damage(*this, parts, 5, amount);
  return 1;
}

// The unit most ahead of the torso in sight, then the other side's buildings: a building in
// sight always wins.
void Biped::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, VOICE_LOUDNESS};
  int32_t best = -1024;
  if (GameObject* found = Best_Facing_Unit(*this, TARGET_RANGE, best)) Engage_Target(*this, found, &voice);
  best = -1024;
  if (GameObject* building = Best_Facing(*this, Enemy_Buildings(*this), TARGET_RANGE, best))
    Engage_Target(*this, building, &voice);
}

void Biped::Attack() { Attack_With_Twin_Guns(*this, parts[0], left_mount, right_mount, 32, false); }

void Biped::Move() {
  const bool first_lost = parts[1].explode_time != 0 || parts[3].explode_time != 0;
  const bool second_lost = parts[2].explode_time != 0 || parts[4].explode_time != 0;
  Two_Legged_Move(*this, fall_rate, 2048, {first_lost, second_lost, parts[5], parts[6]});
}

void Biped::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(parts, WRECKED, 3);
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  if (n < 2) Scorch(*this, 4 * n + 5);
  if (ipx_link && (n < 2 || n > 18)) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
}
