/*
 * Sets up the worker's body, parts and legs, updates them each frame, and destroys the worker once
 * too few leg segments stand. Blasts within reach damage it. Its AI always returns to the default
 * mode, and Move ends with the walk cycle at the slow standing rate.
 */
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
// Destroyed while it lies dying.
constexpr int WRECKED[6] = {0, 1, 4, 3, 6, 7};

}  // namespace

Worker::Worker(int32_t variant_number) : FourLegged(variant_number, WRECKED) {
  Set_Body(9, HIT_POINTS);
  Set_Parts(&parts[0], 1, 10, PART_LIMIT);
  Set_Legs(43, 44, 45, PART_LIMIT);
  animation = animation_sets[9];
  radius = 3072;
  drag = 1000;
  climb_limit = 512;
  armour_class = 0;
  Fit_All();
  // The random low bits spread the first state sends of workers built in the same frame.
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  destination_set = 0;
  Reset_Walk_State(*this);
  Reset_AI(AI_DEFAULT);
  Request_Sound(SOUND_HEAVY_BIPED_STEP);
}

Worker::~Worker() { Unrequest_Sound(SOUND_HEAVY_BIPED_STEP); }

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
  // Damage one above the limit destroys the body. For example, legs showing 2, 2, 1 and 0 segments
  // give 5, which is below 6.
  if (standing < WORKER_MIN_SEGMENTS) body.damage = wrap_add(body.damage_limit, 1);
  on_screen = 0;
}

void Worker::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

int Worker::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // With radius 3072 and a blast radius of 1024, a centre 4096 or more away misses.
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
  Walk_Cycle(*this, STAND_RATE_SLOW, {SOUND_HEAVY_BIPED_STEP, 2, 70});
}
