#include "units/heavybiped.h"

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
  int32_t piece_model, piece_limit;
  int32_t torso_model, torso_limit;
  int32_t first_leg_models[3], second_leg_models[3], leg_limit;
  int32_t toe_models[2], toe_limit;
  bool toes_hidden;
  int32_t item;
  FixVector left_at, right_at;
  int slot;
  int32_t drag, level_base;
  uint8_t voice, step;
};

const VariantSpec VARIANTS[2] = {
    {891, 6144, 893, 6144, 892, 7168, {894, 895, 896}, {897, 898, 899}, 5120, {900, 901}, 8192, false, 68,
     {-250, 200, -400}, {250, 200, -400}, 15, 100, 5, 47, 48},
    // The lighter-built kind stands on three segments: its lowest ones exist but never show.
    {902, 10240, 904, 10240, 903, 10240, {908, 909, 910}, {905, 906, 907}, 10240, {0, 0}, 10240, true, 57,
     {-250, 100, 0}, {250, 100, 0}, 16, 500, 3, 49, 48},
};

constexpr int32_t BOX_HALF = 2048;
constexpr int32_t RADIUS = 2048;
constexpr int32_t CLIMB_LIMIT = 700;
constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int TARGET_VOICE_BIAS = 4;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
constexpr int PIECE = 0, TORSO = 1;
// The legs, hip first: a hidden segment hides those below it.
constexpr int FIRST_LEG[4] = {2, 4, 6, 8}, SECOND_LEG[4] = {3, 5, 7, 9};
// Destroyed while it lies dying.
constexpr int WRECKED[4] = {7, 6, 8, 2};

}  // namespace

HeavyBiped::HeavyBiped(int32_t variant_number) : variant(variant_number) {
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  radius = RADIUS;
  climb_limit = CLIMB_LIMIT;
  armour_class = 0;
  Hang_Parts(parts, HEAVY_BIPED_PARTS);
  // Network words 1..8: parts 0..7; the lowest leg segments are not exchanged.
  Carry_Damage(parts, 8);
  hit_box_at_body_ = true;
  if (variant >= 0 && variant <= 1) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[PIECE], 1, v.piece_model, v.piece_limit);
    Set_Parts(&parts[TORSO], 1, v.torso_model, v.torso_limit);
    for (int i = 0; i < 3; ++i) {
      Set_Parts(&parts[FIRST_LEG[i]], 1, v.first_leg_models[i], v.leg_limit);
      Set_Parts(&parts[SECOND_LEG[i]], 1, v.second_leg_models[i], v.leg_limit);
    }
    Set_Parts(&parts[8], 1, v.toe_models[0], v.toe_limit);
    Set_Parts(&parts[9], 1, v.toe_models[1], v.toe_limit);
    parts[8].hidden = parts[9].hidden = v.toes_hidden ? 1 : 0;
    left_mount.Set_Type(v.item);
    right_mount.Set_Type(v.item);
    left_mount.offset = v.left_at;
    right_mount.offset = v.right_at;
    animation = animation_sets[v.slot];
    drag = v.drag;
    skill = difficulty + v.level_base;
    voice_sound = v.voice;
    step_sound = v.step;
  }
  Fit_All();
  body.size *= 2;
  parts[PIECE].size *= 2;
  left_mount.local_orientation = mat_identity;
  right_mount.local_orientation = mat_identity;
  Reset_Walk_State(*this);
  fall_rate = 0;
  Reset_AI(AI_DEFAULT);
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

HeavyBiped::~HeavyBiped() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  right_mount.Release_Sounds();
  left_mount.Release_Sounds();
}

void HeavyBiped::Update() {
  GroundBot::Update();
  if (!parts[PIECE].hidden) parts[PIECE].Update();
  Update_Chain(parts, FIRST_LEG, 4);
  Update_Chain(parts, SECOND_LEG, 4);
  Update_Aimed_Guns(parts[TORSO], left_mount, right_mount);
  on_screen = 0;
  Chatter(*this);
}

void HeavyBiped::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[PIECE].hidden) draw_list_insert(&parts[PIECE]);
  if (!parts[TORSO].hidden) {
    draw_list_insert(&parts[TORSO]);
    right_mount.Draw();
    left_mount.Draw();
  }
  Draw_Chain(parts, FIRST_LEG, 4);
  Draw_Chain(parts, SECOND_LEG, 4);
  Flush_Walker(*this);
}

void HeavyBiped::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts)
    if (!part.hidden) draw_list_insert(&part);
  draw_list_flush_clipped();
}

// The upper thigh segments (4, 5) sit at the body but turn with the hip segments (2, 3).
void HeavyBiped::Place_Parts() {
  ModelPart* mounts[] = {&left_mount, &right_mount};
  Place_Walker_Parts(*this, &parts[TORSO], true, mounts, 2, nullptr, 0);
  Place_Part(parts[PIECE], body, body);
  struct Link {
    int part;
    const ModelPart* at;
    const ModelPart* turned;
  };
  const Link links[] = {{2, &body, &body},         {4, &body, &parts[2]},     {6, &parts[4], &parts[4]},
                        {8, &parts[6], &parts[6]}, {3, &body, &body},         {5, &body, &parts[3]},
                        {7, &parts[5], &parts[5]}, {9, &parts[7], &parts[7]}};
  for (const Link& l : links) {
    ModelPart& part = parts[l.part];
    if (on_screen) {
      Place_Part(part, *l.at, *l.turned);
    } else if (l.part >= 4) {
      // Unseen, the lower segments only follow along, unturned; the hips stay where they were.
      part.position = vec_add(l.at->position, part.offset);
    }
  }
}

void HeavyBiped::Animate(int32_t from, int32_t to, int32_t fraction) {
  const RecordLink links[] = {{1, &parts[PIECE], RecordUse::orientation_while_dying},
                              {2, &parts[2], RecordUse::both},
                              {3, &parts[4], RecordUse::both},
                              {4, &parts[6], RecordUse::both},
                              {5, &parts[8], RecordUse::both},
                              {6, &parts[3], RecordUse::both},
                              {7, &parts[5], RecordUse::both},
                              {8, &parts[7], RecordUse::both},
                              {9, &parts[9], RecordUse::both},
                              {10, &parts[TORSO], RecordUse::offset_only}};
  Animate_Walker(*this, from, to, fraction, links, 10);
}

int HeavyBiped::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[PIECE].hidden && parts[PIECE].Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[TORSO].hidden && parts[TORSO].Hit_Segment(p0, p1, hit, false)) {
    any = true;
    Knock_Torso(*this);
  }
  if (Hit_Chain(parts, FIRST_LEG, 4, p0, p1, hit)) any = true;
  if (Hit_Chain(parts, SECOND_LEG, 4, p0, p1, hit)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int HeavyBiped::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  // Parts 0..7; the lowest leg segments take nothing.
  Take_Blast_Damage(*this, parts, 8, amount);
  return 1;
}

// The best-facing enemy unit in sight, then the other side's buildings: a building in sight
// always wins.
void HeavyBiped::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, VOICE_LOUDNESS};
  if (GameObject* found = Find_Target(0, this)) Engage_Target(*this, found, &voice);
  int32_t best = -1024;
  if (GameObject* building = Best_Facing(*this, Enemy_Buildings(*this), TARGET_RANGE, best))
    Engage_Target(*this, building, &voice);
}

void HeavyBiped::Attack() { Attack_With_Twin_Guns(*this, parts[TORSO], left_mount, right_mount, 32, false); }

void HeavyBiped::Move() {
  const auto lost = [this](const int* leg) {
    return parts[leg[0]].explode_time != 0 || parts[leg[1]].explode_time != 0 || parts[leg[2]].explode_time != 0;
  };
  Two_Legged_Move(*this, fall_rate, HEAVY_BIPED_SPEED_MAX,
                  {lost(FIRST_LEG), lost(SECOND_LEG), parts[FIRST_LEG[3]], parts[SECOND_LEG[3]]});
}

void HeavyBiped::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(parts, WRECKED, 4);
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  if (n < 2) Scorch(*this, 4 * n + 5);
  // Over the network the whole fall is sent, frame by frame.
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
}
