/*
 * Shared behaviour for unit classes built on GroundBot or AirBot. A class registers its parts in
 * its constructor through three fixed lists. The hung parts are placed from the body, drawn and
 * hit-tested in registration order. The blast parts take a blast's damage along with the body. The
 * damage-word parts carry their damage to other machines in network words 1 onward, with the body
 * in word 0. Place_Parts must place the body before the parts, since each part hangs from it.
 * Dying_Step advances the shared dying counter that decides removal, and death_blasts_enabled, a
 * global flag, decides whether dying units damage their surroundings.
 */
#include "units/unit.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/occlusion.h"
#include "render/marks.h"

// Starts on; units_reset puts it back on.
int32_t death_blasts_enabled = 1;

void units_reset() { death_blasts_enabled = 1; }

namespace {

// A part's world position is the parent's position plus the part's offset turned by the parent's
// orientation; its orientation is its local turn applied in the parent's frame.
void place_from(const ModelPart& parent, ModelPart& part) {
  part.position = vec_add(parent.position, mat_mul_vec(parent.orientation, part.offset));
  part.orientation = mat_mul_local(parent.orientation, part.local_orientation);
}

// Damage only rises from a record: a part at 300 keeps 300 against a word of 200, and goes to 400
// against a word of 400.
void raise_to(ModelPart& part, uint16_t word) {
  if (int32_t{word} > part.damage) part.damage = word;
}

}  // namespace

template <class Base>
UnitShell<Base>::~UnitShell() {
  // The loop sound is stopped only when it is active.
  if (this->loop_sound.active) Stop_Loop_Sound(&this->loop_sound);
}

template <class Base>
void UnitShell<Base>::Hang_Parts(ModelPart* first, int count) {
  // Parts beyond MAX_UNIT_PARTS are dropped without notice, and calls append in order, so the
  // order of calls fixes the order of drawing and hit testing.
  for (int i = 0; i < count && part_total_ < MAX_UNIT_PARTS; ++i) parts_[part_total_++] = first + i;
}

template <class Base>
void UnitShell<Base>::Carry_Damage(ModelPart* first, int count) {
  // Capped one below BOT_DAMAGE_WORDS because word 0 always holds the body.
  for (int i = 0; i < count && damage_word_count_ < BOT_DAMAGE_WORDS - 1; ++i)
    damage_words_[damage_word_count_++] = first + i;
}

template <class Base>
void UnitShell<Base>::Take_Blasts(ModelPart* first, int count) {
  for (int i = 0; i < count && blast_part_total_ < MAX_UNIT_PARTS; ++i) blast_parts_[blast_part_total_++] = first + i;
}

template <class Base>
void UnitShell<Base>::Set_Body(int32_t model, int32_t hit_points) {
  this->body.model = model;
  // Damage starts at zero whatever the part held before.
  this->body.damage_limit = hit_points;
  this->body.damage = 0;
  this->body.draw_kind = 0;
}

template <class Base>
void UnitShell<Base>::Set_Parts(ModelPart* first, int count, int32_t model, int32_t damage_limit) {
  for (int i = 0; i < count; ++i) {
    first[i].draw_kind = 0;
    first[i].model = model;
    first[i].damage_limit = damage_limit;
    first[i].damage = 0;
  }
}

template <class Base>
void UnitShell<Base>::Fit_All() {
  this->body.Fit_Bounds();
  for (int i = 0; i < part_total_; ++i) parts_[i]->Fit_Bounds();
}

template <class Base>
void UnitShell<Base>::Reset_AI(uint8_t mode) {
  this->ai_mode = mode;
  this->dying_time = 0;
  this->target = nullptr;
}

template <class Base>
void UnitShell<Base>::Place_Parts() {
  // The body goes first: place_from reads its fresh position and orientation for every hung part.
  ModelPart& body = this->body;
  body.position = vec_add(this->position, mat_mul_vec(this->orientation, body.offset));
  body.orientation = mat_mul_local(this->orientation, body.local_orientation);
  for (int i = 0; i < part_total_; ++i) place_from(body, *parts_[i]);
}

template <class Base>
void UnitShell<Base>::Draw() {
  light_level_at(this->position.x, this->position.y, this->position.z);
  // This Draw paints the body and the parts alone, so the scene's occlusion plan may weigh them
  // (a class that paints more has a Draw of its own, which never comes here).
  this->drawn_parts = parts_;
  this->drawn_part_count = part_total_;
  if (occlusion_drawn(*this)) return;
  // Parts painted over are listed all the same: the order of the others stays as it was.
  const uint64_t covered = occlusion_covered_parts(*this);
  // The body takes bit 63 of the covered mask and parts take bits 0 to 62, so part 63 and beyond
  // are never skipped.
  if (!this->body.hidden) draw_list_insert(&this->body)->skip = covered >> 63;
  for (int i = 0; i < part_total_; ++i)
    if (!parts_[i]->hidden) draw_list_insert(parts_[i])->skip = i < 63 && (covered >> i & 1);
  // Units drawn far are flushed without clipping; the rest are clipped.
  if (this->draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

template <class Base>
void UnitShell<Base>::Draw_Parts() {
  if (!this->body.hidden) draw_list_insert(&this->body);
  for (int i = 0; i < part_total_; ++i)
    if (!parts_[i]->hidden) draw_list_insert(parts_[i]);
  draw_list_flush_clipped();
}

template <class Base>
int UnitShell<Base>::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // A segment that misses the box around the chosen centre tests no parts at all.
  const FixVector centre = hit_box_at_body_ ? this->body.position : this->position;
  if (!Segment_Enters_Box(centre, this->box_min, this->box_max, p0, p1, hit)) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  if (trace_probe) {
    // The probe answers 1 without Report_Hit and without any search for a target.
    bool any = !this->body.hidden && this->body.Hit_Segment(p0, p1, hit, false);
    for (int i = 0; i < part_total_; ++i)
      if ((hits_hidden_parts_ || !parts_[i]->hidden) && parts_[i]->Hit_Segment(p0, p1, hit, false)) any = true;
    return any ? 1 : 0;
  }
  if (reacts_to_fire_ && !this->remote_owned) {
    // With skill 9 the shift is 0, so at time_step 64 the chance is 64 in 1024; with skill 0 the
    // shift is 9 and 64 >> 9 is 0, so the search never happens.
    if ((rtl_rand() & 1023) < (time_step >> Skill_Search_Shift(this->skill))) this->Acquire_Target();
  }
  bool any = false;
  if (!this->body.hidden && this->body.Hit_Segment(p0, p1, hit, false)) any = true;
  for (int i = 0; i < part_total_; ++i)
    if ((hits_hidden_parts_ || !parts_[i]->hidden) && parts_[i]->Hit_Segment(p0, p1, hit, false)) any = true;
  if (!any) return 0;
  // Only a real hit on the body or a part reaches Report_Hit.
  return Report_Hit(*this);
}

template <class Base>
int UnitShell<Base>::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  const FixVector from = blast_at_body_ ? this->body.position : this->position;
  const int64_t distance = vec_length_fast(vec_sub(centre, from));
  // A blast of radius 1000 on a unit of radius 500 reaches it at any distance below 1500.
  if (distance >= int64_t{blast_radius} + this->radius) return 0;
  // A unit owned by another machine adds no damage here, yet the blast still counts as a hit; its
  // damage arrives through Merge_Net_Damage.
  if (!this->remote_owned) {
    this->body.damage = fixmath_detail::wrap_add(this->body.damage, amount);
    for (int i = 0; i < blast_part_total_; ++i)
      blast_parts_[i]->damage = fixmath_detail::wrap_add(blast_parts_[i]->damage, amount);
    this->Export_Net_Damage();
    this->send_now = 2;
  }
  return 1;
}

template <class Base>
void UnitShell<Base>::Dying_Step() {
  const FixVector at = this->position;
  if (death_blasts_enabled) {
    // Damage per step scales with the body's limit: a limit of 6144 at time_step 64 gives 6144 * 4
    // >> 10 = 24.
    const int64_t damage = (int64_t{this->body.damage_limit} * (time_step >> 4)) >> 10;
    // The blast covers twice the unit's radius.
    Area_Damage(at.x, at.y, at.z, fixmath_detail::wrap_add(this->radius, this->radius), static_cast<int32_t>(damage),
                No_Damage_Owner, Blast_Damage_Class);
  }
  Fire_Death_Events(*this, at.x, at.y);
  // Removal is flagged while this step still fires events and paints.
  if (this->body.hidden || this->dying_time >= dying_limit_) this->remove = 1;
  // A scorch that grows from 5 to 8 cells over the first four thousand time units.
  if (this->dying_time < 4096) terrain_paint_shadow(at.x >> 10, at.y >> 10, (this->dying_time >> 10) + 5);
  if (ipx_link) this->send_now = 1;
  // The counter advances last, so the first dying step sees dying_time as it entered.
  this->dying_time = fixmath_detail::wrap_add(this->dying_time, time_step);
}

template <class Base>
void UnitShell<Base>::Export_Net_Damage() {
  // A word holds 0..65535; more damage than that stays at the top, not wrapped to little.
  const auto word = [](int32_t damage) { return static_cast<uint16_t>(std::clamp<int32_t>(damage, 0, 0xFFFF)); };
  this->net_state.part_damage[0] = word(this->body.damage);
  // Words follow the order of Carry_Damage calls, one past the body.
  for (int i = 0; i < damage_word_count_; ++i) this->net_state.part_damage[i + 1] = word(damage_words_[i]->damage);
}

template <class Base>
void UnitShell<Base>::Merge_Net_Damage(const BotNetState& record) {
  raise_to(this->body, record.part_damage[0]);
  // The record is read in the same word order Export_Net_Damage writes.
  for (int i = 0; i < damage_word_count_; ++i) raise_to(*damage_words_[i], record.part_damage[i + 1]);
}

template class UnitShell<GroundBot>;
template class UnitShell<AirBot>;
