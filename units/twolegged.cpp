/*
 * Holds the parts, update, drawing, hit tests, attack and death shared by the two-legged walkers.
 * A derived constructor calls Take_Layout, then Set_Guns, then Finish_Setup. The Layout gives the
 * parts array and indexes into it for the torso, the optional piece and two leg chains of equal
 * length. Every later method walks those indexes, so they must stay valid for the unit's life.
 * Dying counts frames and decides when the unit is removed and which of its frames are sent over
 * the network.
 */
#include "units/twolegged.h"

#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"

namespace {

using fixmath_detail::wrap_add;

constexpr int32_t BOX_HALF = 2048;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
// Without the whole fall, these first and last frames of it are sent.
constexpr int32_t FALL_SENT_UNTIL = 2, FALL_SENT_AFTER = 18;
// The guns fire while the target lies within this of the aim.
constexpr int32_t FIRE_WINDOW = 32;

}  // namespace

void TwoLegged::Take_Layout(const Layout& layout) {
  // The struct is copied, but the parts array is kept only through its pointer.
  layout_ = layout;
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  Hang_Parts(layout.parts, layout.count);
  Carry_Damage(layout.parts, layout.carried);
  hit_box_at_body_ = true;
}

void TwoLegged::Finish_Setup() {
  Fit_All();
  body.size *= 2;
  // A piece index of -1 means there is no piece, so nothing beyond the body is doubled.
  if (layout_.piece >= 0) layout_.parts[layout_.piece].size *= 2;
  left_mount.local_orientation = mat_identity;
  right_mount.local_orientation = mat_identity;
  Reset_Walk_State(*this);
  fall_rate = 0;
  Reset_AI(AI_DEFAULT);
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

void TwoLegged::Set_Guns(int32_t left_item, FixVector left_at, int32_t right_item, FixVector right_at) {
  left_mount.Set_Type(left_item);
  right_mount.Set_Type(right_item);
  left_mount.offset = left_at;
  right_mount.offset = right_at;
}

TwoLegged::~TwoLegged() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  right_mount.Release_Sounds();
  left_mount.Release_Sounds();
}

void TwoLegged::Update() {
  ModelPart* parts = layout_.parts;
  GroundBot::Update();
  if (layout_.piece >= 0 && !parts[layout_.piece].hidden) parts[layout_.piece].Update();
  Update_Chain(parts, layout_.first_leg, layout_.leg_length);
  Update_Chain(parts, layout_.second_leg, layout_.leg_length);
  // The guns are aimed from the torso after both legs have been updated.
  Update_Aimed_Guns(parts[layout_.torso], left_mount, right_mount);
  on_screen = 0;
  Chatter(*this);
}

void TwoLegged::Draw() {
  ModelPart* parts = layout_.parts;
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (layout_.piece >= 0 && !parts[layout_.piece].hidden) draw_list_insert(&parts[layout_.piece]);
  if (!parts[layout_.torso].hidden) {
    draw_list_insert(&parts[layout_.torso]);
    if (shows_guns_) {
      right_mount.Draw();
      left_mount.Draw();
    }
  }
  Draw_Chain(parts, layout_.first_leg, layout_.leg_length);
  Draw_Chain(parts, layout_.second_leg, layout_.leg_length);
  Flush_Walker(*this);
}

int TwoLegged::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  ModelPart* parts = layout_.parts;
  // The bounding box is tested first, so a miss skips every part test. After a box hit, every
  // visible part is still tested, and only a torso hit knocks the torso.
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (layout_.piece >= 0 && !parts[layout_.piece].hidden && parts[layout_.piece].Hit_Segment(p0, p1, hit, false))
    any = true;
  ModelPart& torso = parts[layout_.torso];
  if (!torso.hidden && torso.Hit_Segment(p0, p1, hit, false)) {
    any = true;
    Knock_Torso(*this);
  }
  if (Hit_Chain(parts, layout_.first_leg, layout_.leg_length, p0, p1, hit)) any = true;
  if (Hit_Chain(parts, layout_.second_leg, layout_.leg_length, p0, p1, hit)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int TwoLegged::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // A blast reaches the walker only when it lies closer than the two radii together, measured from
  // the body. With radius 1024 and blast 512, 1535 hits and 1536 does not. The sum is taken in 64
  // bits so that it cannot overflow.
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  Take_Blast_Damage(*this, layout_.parts, layout_.carried, amount);
  return 1;
}

void TwoLegged::Attack() {
  Attack_With_Twin_Guns(*this, layout_.parts[layout_.torso], left_mount, right_mount, FIRE_WINDOW, false);
}

void TwoLegged::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(layout_.parts, layout_.wrecked, layout_.leg_length);
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  // Only frames 0 and 1 scorch, with sizes 5 and 9.
  if (n < 2) Scorch(*this, 4 * n + 5);
  // Without the whole fall, frames 0, 1 and 19 onward are sent. Frame 10, for example, is sent
  // only when sends_whole_fall_ is set.
  if (ipx_link && (sends_whole_fall_ || n < FALL_SENT_UNTIL || n > FALL_SENT_AFTER)) send_now = 1;
  // wrap_add advances dying_time without signed overflow.
  dying_time = wrap_add(dying_time, time_step);
}
