/*
 * Builds and drives the heavy two-legged walker. The constructor hands the part layout to the
 * TwoLegged base, fills the body, second piece, torso, leg segments, guns, animation and sounds
 * from one of two variant rows, then calls Finish_Setup. Place_Parts hangs each leg's segments
 * from the hip down, and Animate maps animation records onto the same parts. Move tells the shared
 * walking code which legs are lost, and Acquire_Target engages an enemy unit, then an enemy
 * building. All of these index the parts through the shared constants below, so a change to one
 * part's index must reach each of these lists.
 */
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

// One row per variant: every model number, damage limit, gun item and offset, animation slot,
// drag, skill base and sound the constructor copies.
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
     {-250, 200, -400}, {250, 200, -400}, 15, 100, 5, SOUND_HEAVY_BIPED_0_VOICE, SOUND_HEAVY_BIPED_STEP},
    // The lighter-built kind stands on three segments: its lowest ones exist but never show.
    {902, 10240, 904, 10240, 903, 10240, {908, 909, 910}, {905, 906, 907}, 10240, {0, 0}, 10240, true, 57,
     {-250, 100, 0}, {250, 100, 0}, 16, 500, 3, SOUND_HEAVY_BIPED_1_VOICE, SOUND_HEAVY_BIPED_STEP},
};

constexpr int32_t RADIUS = 2048;
constexpr int32_t CLIMB_LIMIT = 700;
constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int TARGET_VOICE_BIAS = 4;
constexpr int PIECE = 0, TORSO = 1;
// The legs, hip first: a hidden segment hides those below it.
constexpr int FIRST_LEG[4] = {2, 4, 6, 8}, SECOND_LEG[4] = {3, 5, 7, 9};
// Destroyed while it lies dying.
constexpr int WRECKED[4] = {7, 6, 8, 2};

}  // namespace

HeavyBiped::HeavyBiped(int32_t variant_number) : TwoLegged(variant_number) {
  // Parts 0..7 take blasts and travel in network words 1..8; the lowest leg segments neither.
  Take_Layout({parts, HEAVY_BIPED_PARTS, TORSO, PIECE, FIRST_LEG, SECOND_LEG, 4, 8, WRECKED});
  sends_whole_fall_ = true;
  shows_guns_ = true;
  radius = RADIUS;
  climb_limit = CLIMB_LIMIT;
  armour_class = 0;
  // A variant outside 0..1 skips every per-variant call, but Finish_Setup still runs.
  if (variant >= 0 && variant <= 1) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[PIECE], 1, v.piece_model, v.piece_limit);
    Set_Parts(&parts[TORSO], 1, v.torso_model, v.torso_limit);
    // Only the first three segments of each leg come from the arrays; the lowest ones, 8 and 9,
    // take the toe row, which for variant 1 is model 0 and hidden.
    for (int i = 0; i < 3; ++i) {
      Set_Parts(&parts[FIRST_LEG[i]], 1, v.first_leg_models[i], v.leg_limit);
      Set_Parts(&parts[SECOND_LEG[i]], 1, v.second_leg_models[i], v.leg_limit);
    }
    Set_Parts(&parts[8], 1, v.toe_models[0], v.toe_limit);
    Set_Parts(&parts[9], 1, v.toe_models[1], v.toe_limit);
    parts[8].hidden = parts[9].hidden = v.toes_hidden ? 1 : 0;
    Set_Guns(v.item, v.left_at, v.item, v.right_at);
    animation = animation_sets[v.slot];
    drag = v.drag;
    // For example, difficulty 2 gives skill 7 for variant 0 and 5 for variant 1.
    skill = difficulty + v.level_base;
    voice_sound = v.voice;
    step_sound = v.step;
  }
  Finish_Setup();
}

void HeavyBiped::Draw_Parts() {
  // The body goes in first, then each part not hidden, so variant 1's lowest segments are never
  // queued.
  draw_list_insert(&body);
  for (ModelPart& part : parts)
    if (!part.hidden) draw_list_insert(&part);
  draw_list_flush_clipped();
}

// The upper thigh segments (4, 5) sit at the body but turn with the hip segments (2, 3).
void HeavyBiped::Place_Parts() {
  ModelPart* mounts[] = {&left_mount, &right_mount};
  // The torso and both gun mounts are placed by the shared walker code before the second piece and
  // the legs.
  Place_Walker_Parts(*this, &parts[TORSO], true, mounts, 2, nullptr, 0);
  Place_Part(parts[PIECE], body, body);
  struct Link {
    int part;
    const ModelPart* at;
    const ModelPart* turned;
  };
  // Each link names a part, the part it is positioned from, and the part whose turn it takes: part
  // 6 hangs at and turns with 4, while 4 sits at the body but turns with 2.
  const Link links[] = {{2, &body, &body},         {4, &body, &parts[2]},     {6, &parts[4], &parts[4]},
                        {8, &parts[6], &parts[6]}, {3, &body, &body},         {5, &body, &parts[3]},
                        {7, &parts[5], &parts[5]}, {9, &parts[7], &parts[7]}};
  // Within each leg a segment's parent comes earlier in the list, so every segment is placed from
  // a parent already placed in this call.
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
  // Record numbers 1 to 10 map onto parts: the second piece takes only its orientation, and only
  // while dying; the torso takes only its offset; every leg segment takes both.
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

// The best-facing enemy unit in sight, then the other side's buildings: a building in sight
// always wins.
void HeavyBiped::Acquire_Target() {
  // A path marker of 1 skips the whole search.
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, VOICE_LOUDNESS};
  if (GameObject* found = Find_Target(0, this)) Engage_Target(*this, found, &voice);
  // Starting at -1024 leaves the threshold to whatever Best_Facing does with it.
  int32_t best = -1024;
  if (GameObject* building = Best_Facing(*this, Enemy_Buildings(*this), TARGET_RANGE, best))
    Engage_Target(*this, building, &voice);
}

void HeavyBiped::Move() {
  // A leg counts as lost when any of its three upper segments has started exploding; its lowest
  // segment is not checked here but is passed on as a part.
  const auto lost = [this](const int* leg) {
    return parts[leg[0]].explode_time != 0 || parts[leg[1]].explode_time != 0 || parts[leg[2]].explode_time != 0;
  };
  Two_Legged_Move(*this, fall_rate, HEAVY_BIPED_SPEED_MAX,
                  {lost(FIRST_LEG), lost(SECOND_LEG), parts[FIRST_LEG[3]], parts[SECOND_LEG[3]]});
}
