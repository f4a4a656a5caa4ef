/*
 * Sets up the light two-legged walker from one table row per variant and supplies its
 * part-specific overrides of TwoLegged: placing parts from their parents, mapping animation
 * records, drawing, choosing a target and moving with a lost leg. The part numbering is shared by
 * FIRST_LEG, SECOND_LEG, WRECKED, the links in Place_Parts and Animate, and the loss tests in
 * Move. Changing it means changing all of them.
 */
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

// The table is indexed by variant. After slot come radius, climb_limit, drag, level_base and
// armour, so variant 0 has radius 2048 and level_base 3. Variant 2 names a different upper-leg
// model for each side.
const VariantSpec VARIANTS[3] = {
    {0, 1024, 1, 3072, {2, 2}, 2048, 3, 2048, 4, 2048, 1, 1, {-250, 100, 0}, {250, 100, 0}, 0, 2048, 700, 450, 3, 1,
     SOUND_BIPED_0_VOICE, SOUND_BIPED_0_STEP},
    {19, 3072, 20, 4096, {21, 21}, 4096, 22, 4096, 23, 10240, 2, 2, {-400, 100, 0}, {400, 100, 0}, 1, 1024, 512, 260, 4,
     0, SOUND_BIPED_1_VOICE, SOUND_BIPED_STEP},
    {31, 6144, 32, 10240, {33, 36}, 8192, 34, 8192, 35, 5120, 0, 68, {-250, 100, 0}, {250, 100, 0}, 2, 3072, 512, 170,
     5, 0, SOUND_BIPED_2_VOICE, SOUND_BIPED_STEP},
};

constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int TARGET_VOICE_BIAS = 4;
// The legs, upper part first: a hidden part hides those below it.
constexpr int FIRST_LEG[3] = {1, 3, 5}, SECOND_LEG[3] = {2, 4, 6};
// Destroyed while it lies dying.
constexpr int WRECKED[3] = {4, 3, 5};

}  // namespace

Biped::Biped(int32_t variant_number) : TwoLegged(variant_number) {
  // The torso and the four leg parts take blasts and travel in network words 1..5; the feet
  // neither.
  Take_Layout({parts, BIPED_PARTS, 0, -1, FIRST_LEG, SECOND_LEG, 3, 5, WRECKED});
  // Take_Layout runs for every variant. A variant outside 0..2 gets no models or stats from the
  // table but still finishes setup.
  if (variant >= 0 && variant <= 2) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[0], 1, v.torso_model, v.torso_limit);
    Set_Parts(&parts[1], 1, v.upper_models[0], v.upper_limit);
    Set_Parts(&parts[2], 1, v.upper_models[1], v.upper_limit);
    // A count of 2 gives parts 3 and 4 the same lower-leg model. The next line does the same for
    // the feet, parts 5 and 6.
    Set_Parts(&parts[3], 2, v.lower_model, v.lower_limit);
    Set_Parts(&parts[5], 2, v.foot_model, v.foot_limit);
    Set_Guns(v.left_item, v.left_at, v.right_item, v.right_at);
    animation = animation_sets[v.slot];
    radius = v.radius;
    climb_limit = v.climb_limit;
    drag = v.drag;
    // At difficulty 1, variant 0 gets skill 4.
    skill = difficulty + v.level_base;
    armour_class = v.armour;
    voice_sound = v.voice;
    step_sound = v.step;
  }
  Finish_Setup();
}

void Biped::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Biped::Place_Parts() {
  ModelPart* mounts[] = {&left_mount, &right_mount};
  // Each link places a part from its parent: upper legs from the body, lower legs from the upper,
  // feet from the lower. Each parent comes before its children in the list.
  const PartLink others[] = {{&parts[1], &body},     {&parts[3], &parts[1]}, {&parts[5], &parts[3]},
                             {&parts[2], &body},     {&parts[4], &parts[2]}, {&parts[6], &parts[4]}};
  Place_Walker_Parts(*this, &parts[0], true, mounts, 2, others, 6);
}

void Biped::Animate(int32_t from, int32_t to, int32_t fraction) {
  // Record 1 drives the torso; records 2 to 4 drive the first leg from upper to foot, and 5 to 7
  // the second.
  const RecordLink links[] = {{1, &parts[0], RecordUse::orientation_while_dying},
                              {2, &parts[1], RecordUse::both},
                              {3, &parts[3], RecordUse::both},
                              {4, &parts[5], RecordUse::both},
                              {5, &parts[2], RecordUse::both},
                              {6, &parts[4], RecordUse::both},
                              {7, &parts[6], RecordUse::both}};
  Animate_Walker(*this, from, to, fraction, links, 7);
}

// The unit most ahead of the torso in sight, then the other side's buildings: a building in
// sight always wins.
void Biped::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, VOICE_LOUDNESS};
  int32_t best = -1024;
  if (GameObject* found = Best_Facing_Unit(*this, TARGET_RANGE, best)) Engage_Target(*this, found, &voice);
  // best is reset so a building need not beat the unit's score to be found.
  best = -1024;
  if (GameObject* building = Best_Facing(*this, Enemy_Buildings(*this), TARGET_RANGE, best))
    Engage_Target(*this, building, &voice);
}

void Biped::Move() {
  // A leg counts as lost once its upper or lower part has exploded. The feet are passed on but do
  // not count.
  const bool first_lost = parts[1].explode_time != 0 || parts[3].explode_time != 0;
  const bool second_lost = parts[2].explode_time != 0 || parts[4].explode_time != 0;
  Two_Legged_Move(*this, fall_rate, 2048, {first_lost, second_lost, parts[5], parts[6]});
}
