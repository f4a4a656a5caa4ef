/*
 * Shared code of the four-legged walkers. The constructor hangs and carries all nine parts and
 * sets a fixed box; Set_Legs fills the eight leg parts; drawing, placing, animating and hit tests
 * hand the parts to the walker helpers. Dying_Step runs each dying frame, driven by the count
 * Begin_Dying_Step returns.
 */
#include "units/fourlegged.h"

#include "machine/machine.h"
#include "net/net.h"
#include "platform/fade.h"

namespace {

constexpr int32_t BOX_HALF = 2048;
constexpr int32_t DYING_RATE = 50;
constexpr int WRECKED_COUNT = 6;

}  // namespace

FourLegged::FourLegged(int32_t variant_number, const int* wrecked) : variant(variant_number), wrecked_(wrecked) {
  Hang_Parts(parts, FOUR_LEGGED_PARTS);
  Carry_Damage(parts, FOUR_LEGGED_PARTS);
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
}

void FourLegged::Set_Legs(int32_t upper_model, int32_t front_lower_model, int32_t back_lower_model,
                          int32_t damage_limit) {
  for (int leg = 0; leg < 4; ++leg) {
    Set_Parts(&parts[FOUR_LEGS[leg][0]], 1, upper_model, damage_limit);
    // Legs 0 and 1 take the front lower model and legs 2 and 3 the back one; every leg shares the
    // upper model.
    Set_Parts(&parts[FOUR_LEGS[leg][1]], 1, leg < 2 ? front_lower_model : back_lower_model, damage_limit);
  }
}

void FourLegged::Draw() { Draw_Four_Legged(*this, parts); }

void FourLegged::Place_Parts() { Place_Four_Legged(*this, parts, first_mount_, second_mount_); }

void FourLegged::Animate(int32_t from, int32_t to, int32_t fraction) {
  Animate_Four_Legged(*this, parts, first_mount_ != nullptr, from, to, fraction);
}

int FourLegged::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  if (!Hit_Four_Legged(*this, parts, p0, p1, hit)) return 0;
  // Walker_Struck gets a skill-based search shift only when answers_hits_ is set, otherwise -1.
  return Walker_Struck(*this, answers_hits_ ? Skill_Search_Shift(skill) : -1);
}

void FourLegged::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(parts, wrecked_, WRECKED_COUNT);
  // With the default INT32_MAX this never fires; otherwise the body is pushed just past its limit
  // once, after which the damage test fails.
  if (n > body_last_frame_ && body.damage <= body.damage_limit) body.damage = body.damage_limit + 1;
  if (body.hidden) remove = 1;
  if (n < 4) Scorch(*this, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = fixmath_detail::wrap_add(dying_time, time_step);
  Dying_Blend(*this, n, DYING_RATE);
  // The scorch grows a cell a nominal frame until the unit is removed.
  Scorch(*this, n + 5);
}
