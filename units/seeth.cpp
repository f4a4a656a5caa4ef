#include "units/seeth.h"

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

constexpr int32_t HIT_POINTS = 40960;
constexpr int32_t TURRET_LIMIT = 40960;
constexpr int32_t LEG_LIMIT = 10240;
constexpr int32_t RADIUS = 4096;
constexpr int32_t GUN_ITEM = 68;
constexpr int32_t ANIMATION_SLOT = 13;
constexpr int32_t LOUDNESS = 80;
constexpr int TARGET_VOICE_BIAS = 5;
// The guns fire while the target lies within this of straight ahead (normalised, 1024 = 1).
constexpr int32_t FIRE_CONE = 256;
// Without death blasts nothing else destroys the body of a unit felled by its legs: after this
// many nominal frames of dying its body goes, and with it the unit.
constexpr int32_t BODY_LAST_FRAME = 20;
// Destroyed while it lies dying: every leg part but the second and third uppers.
constexpr int WRECKED[6] = {1, 4, 3, 6, 8, 7};

}  // namespace

Seeth::Seeth(int32_t variant_number) : FourLegged(variant_number, WRECKED) {
  answers_hits_ = true;
  body_last_frame_ = BODY_LAST_FRAME;
  first_mount_ = &mount0;
  second_mount_ = &mount1;
  hit_box_at_body_ = true;
  radius = RADIUS;
  Set_Body(122, HIT_POINTS);
  Set_Parts(&parts[0], 1, 123, TURRET_LIMIT);
  Set_Legs(125, 124, 124, LEG_LIMIT);
  mount0.Set_Type(GUN_ITEM);
  mount1.Set_Type(GUN_ITEM);
  mount0.offset = {-500, 2048, 0};
  mount1.offset = {500, 2048, 0};
  mount0.local_orientation = mat_identity;
  mount1.local_orientation = mat_identity;
  Fit_All();
  mount0.Fit_Bounds();
  mount1.Fit_Bounds();
  animation = animation_sets[ANIMATION_SLOT];
  drag = 500;
  climb_limit = 512;
  skill = difficulty + 7;
  armour_class = 8;
  Reset_Walk_State(*this);
  Reset_AI(AI_DEFAULT);
  voice_sound = SOUND_SEETH_VOICE;
  step_sound = SOUND_ALIEN_STEP;
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

Seeth::~Seeth() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  mount1.Release_Sounds();
  mount0.Release_Sounds();
}

void Seeth::Update() {
  GroundBot::Update();
  if (dying_time == 0) {
    int lost = 0;
    for (int i = 1; i < SEETH_PARTS; ++i) lost += parts[i].hidden ? 1 : 0;
    // Two leg parts gone, of one leg or two: it goes down, dying from the next frame.
    if (lost > 1) dying_time = wrap_add(dying_time, 1);
  }
  for (const auto& leg : FOUR_LEGS) Update_Chain(parts, leg, 2);
  if (!parts[0].hidden) {
    parts[0].Update();
    mount0.Update();
    mount1.Update();
    // The guns never run dry.
    mount0.ammo = mount0.max_ammo;
    mount1.ammo = mount1.max_ammo;
  }
  on_screen = 0;
}

void Seeth::Draw_Parts() {
  draw_list_insert(&body);
  draw_list_insert(&parts[0]);
  for (const auto& leg : FOUR_LEGS) {
    draw_list_insert(&parts[leg[0]]);
    draw_list_insert(&parts[leg[1]]);
  }
  draw_list_flush_clipped();
}

int Seeth::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + RADIUS) return 0;
  // On the owning machine a blast always makes it look for whoever fired.
  if (!remote_owned) Acquire_Target();
  Take_Blast_Damage(*this, parts, SEETH_PARTS, amount);
  return 1;
}

// The other side's buildings first; only when none is in sight, the unit most ahead.
void Seeth::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, LOUDNESS};
  Acquire_Buildings_First(*this, TARGET_RANGE, nullptr, &voice);
}

void Seeth::Attack() { Attack_With_Twin_Guns(*this, parts[0], mount0, mount1, FIRE_CONE, false); }

void Seeth::Move() {
  GroundBot::Move();
  if (parts[0].hidden) {
    // Turret gone: it stands jerking between random keyframes until it dies.
    Twitch(*this);
    Animate(anim_from, anim_to, std::abs(walk_phase));
    return;
  }
  Walk_Cycle(*this, STAND_RATE_SLOW, {step_sound, 0, LOUDNESS});
}
