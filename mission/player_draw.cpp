// The player's bot's walk pose, the world placement of its parts and its drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/animation.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"

namespace {

// Segment indices into parts for each leg, hip end first: Place_Parts hangs the first segment on
// the body and each later one on the one before it, and Draw stops a chain at its first hidden
// segment.
constexpr int LEFT_LEG[4] = {5, 7, 9, 11};
constexpr int RIGHT_LEG[4] = {6, 8, 10, 12};
// Palette colours for the name label: the first is used for a bot on local_team, the second for
// any other team.
constexpr uint8_t OWN_TEAM_LABEL = 248, OTHER_TEAM_LABEL = 254;
// Angle units per radian; it turns atan2 results into the angle units that mat_from_angles takes.
constexpr double ANGLE_PER_RADIAN = 651.8986;

// The parent must already be placed: the child's world position is the parent's position plus the
// child's offset turned by the parent's orientation, and its world orientation is the parent's
// orientation times its local one.
void place(ModelPart& part, const ModelPart& parent) {
  part.position = vec_add(parent.position, mat_mul_vec(parent.orientation, part.offset));
  mat_mul_fast(&parent.orientation, &part.local_orientation, &part.orientation);
}

// Screen point of a camera-space point at depth y > 1024.
void project(FixVector v, int32_t* sx, int32_t* sy) {
  *sx = 160 + static_cast<int32_t>((int64_t{v.x} * 1024 / v.y * 240) >> 10);
  *sy = 85 - static_cast<int32_t>((int64_t{v.z} * 1024 / v.y * 200) >> 10);
}

}  // namespace

// Bots that are off screen or have no animation keep their last pose. a and b are masked into the
// frame range, and each part's record is blended between those two frames by f.
void Player::Animate(int32_t a, int32_t b, int32_t f) {
  if (!on_screen || !animation) return;
  a &= ANIMATION_FRAMES - 1;
  b &= ANIMATION_FRAMES - 1;
  auto pose = [&](ModelPart& part, int k, bool orient) {
    const BlendedRecord r = Blend_Record(*animation, a, b, f, k);
    if (orient) part.local_orientation = mat_from_angles(r.yaw, r.pitch, r.roll);
    part.offset = r.offset;
  };
  pose(body, 0, true);
  // The torso's offset is always animated, but its local orientation is animated only while
  // dying_time is nonzero.
  pose(parts[0], 1, dying_time != 0);
  // Records 2 to 5 pose the left leg and 6 to 9 the right, in the same hip-first order as the
  // chains.
  for (int k = 0; k < 4; ++k) {
    pose(parts[LEFT_LEG[k]], 2 + k, true);
    pose(parts[RIGHT_LEG[k]], 6 + k, true);
  }
  // On chassis 5, parts 1 to 3 take a fixed pose from records 10 to 12 of frame 0, with no
  // blending.
  if (chassis == 5)
    for (int k = 0; k < 3; ++k) {
      const AnimationRecord& r = animation->frames[0][10 + k];
      parts[1 + k].offset = r.offset;
      parts[1 + k].local_orientation = Animation_Orientation(r);
    }
}

// The order matters here: body, ring, frame, torso, then the mounts, legs and remaining parts.
// Each child reads a parent that has already been placed in this call.
void Player::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  mat_mul_fast(&orientation, &body.local_orientation, &body.orientation);
  place(shield_generator, body);

  // This keeps aim_pitch + pitch within ±256. For example, with pitch 100 and aim_pitch 200,
  // aim_pitch becomes 156.
  aim_pitch = std::clamp(aim_pitch, -256, 256);
  if (aim_pitch + pitch > 256) aim_pitch = 256 - pitch;
  if (aim_pitch + pitch < -256) aim_pitch = -256 - pitch;

  ModelPart& ring = parts[4];
  ring.position = vec_add(body.position, mat_mul_vec(body.orientation, ring.offset));
  const ModelPart* frame;
  // With a turret, yaw turns the ring and the torso rides the ring, so aim_orientation holds only
  // pitch. Without one, aim_orientation carries both angles and the torso rides the body. The ring
  // then reads parts[0].orientation before the torso is placed below, so it uses the value left by
  // the previous call.
  if (has_turret) {
    aim_orientation = mat_from_angles(0, aim_pitch, 0);
    const FixMatrix twist = mat_from_angles(aim_yaw, 0, 0);
    mat_mul_fast(&body.orientation, &twist, &ring.orientation);
    frame = &ring;
  } else {
    aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
    mat_mul_fast(&parts[0].orientation, &ring.local_orientation, &ring.orientation);
    frame = &body;
  }
  const FixMatrix look = mat_from_angles(head_yaw + aim_yaw, head_pitch + aim_pitch, 0);
  mat_mul_fast(&body.orientation, &look, &view_orientation);

  ModelPart& torso = parts[0];
  torso.position = vec_add(frame->position, mat_mul_vec(frame->orientation, torso.offset));
  mat_mul_fast(&frame->orientation, &aim_orientation, &torso.orientation);
  // Primary mounts ride the torso and pitch with it. Secondary mounts ride the frame, so they
  // follow the ring's yaw but not the torso's pitch.
  for (int m = 0; m < primary_count; ++m) place(primary_mounts[m], torso);
  for (int m = 0; m < secondary_count; ++m) place(secondary_mounts[m], *frame);

  // The turn is multiplied onto the orientation that place has just rebuilt, so it does not build
  // up across frames. The yaw angles each mount inward by its sideways offset over the distance d,
  // so all mounts converge on the target. For example, a mount with offset.x 0 gets no yaw. The
  // pitch comes from the mount's height relative to the torso over the same d.
  if (local_human() && aim_target) {
    const int32_t d = vec_length_fast(vec_sub(aim_target->position, torso.position));
    for (int m = 0; m < secondary_count; ++m) {
      WeaponMount& mount = secondary_mounts[m];
      const int32_t yaw = static_cast<int32_t>(std::atan2(double(mount.offset.x), double(d)) * ANGLE_PER_RADIAN);
      const int32_t rise = -(mount.position.z - torso.position.z);
      const int32_t pitch_to = static_cast<int32_t>(std::atan2(double(rise), double(d)) * ANGLE_PER_RADIAN);
      const FixMatrix turn = mat_from_angles(yaw, pitch_to, 0);
      const FixMatrix was = mount.orientation;
      mat_mul_fast(&was, &turn, &mount.orientation);
    }
  }

  for (const int* chain : {LEFT_LEG, RIGHT_LEG}) {
    place(parts[chain[0]], body);
    for (int k = 1; k < 4; ++k) place(parts[chain[k]], parts[chain[k - 1]]);
  }
  // The cockpit, the pods and parts 13 to 18 ride the frame, which is the ring or the body.
  for (int i : {1, 2, 3, 13, 14, 15, 16, 17, 18}) place(parts[i], *frame);

  // The cockpit's sway point trails the torso on a damped spring.
  if (sway_countdown != 0) {
    // While sway_countdown is nonzero, the sway point sits on the torso with no lag.
    sway_point = torso.position;
  } else {
    const FixVector lag = vec_sub(torso.position, sway_point);
    // The velocity is pulled toward the torso by the lag scaled by time_step/8, then damped by
    // time_step/4 of itself.
    sway_velocity = vec_sub(sway_velocity, vec_scale(lag, time_step >> 3));
    sway_velocity = vec_sub(sway_velocity, vec_scale(sway_velocity, time_step >> 2));
    FixVector l = vec_add(lag, sway_velocity);
    l = {std::clamp(l.x, -256, 256), std::clamp(l.y, -256, 256), std::clamp(l.z, -256, 256)};
    const FixMatrix& o = torso.orientation;
    // In torso axes the sideways component is halved, the forward one is dropped and the vertical
    // one is quartered. The vertical part also nudges head_pitch.
    FixVector local = {vec_dot(o.axis0, l) >> 1, 0, vec_dot(o.axis2, l) >> 2};
    head_pitch += local.z >> 5;
    sway_point = vec_sub(torso.position, mat_mul_vec(o, local));
  }
  if (sway_countdown > 0) --sway_countdown;
}

// A human-controlled bot that is not remote_owned is drawn only in view_mode 2; every other bot is
// always drawn.
void Player::Draw() {
  if (!(view_mode == 2 || remote_owned || controller != CONTROLLER_HUMAN)) return;
  light_level_at(position.x, position.y, position.z);
  // A hidden body also hides the cockpit, the ring, the pods and parts 13 to 18.
  if (!body.hidden) {
    draw_list_insert(&body);
    for (int i : {1, 4, 3, 2, 13, 14, 15, 16, 17, 18})
      if (!parts[i].hidden) draw_list_insert(&parts[i]);
  }
  if (!parts[0].hidden) {
    draw_list_insert(&parts[0]);
    for (int m = 0; m < primary_count; ++m) primary_mounts[m].Draw();
    // The heaviest two chassis carry their launchers inside the hull.
    if (chassis <= 5)
      for (int m = 0; m < secondary_count; ++m) secondary_mounts[m].Draw();
  }
  // A leg chain stops at its first hidden segment, so the segments below a lost one are not drawn.
  for (const int* chain : {LEFT_LEG, RIGHT_LEG})
    for (int k = 0; k < 4 && !parts[chain[k]].hidden; ++k) draw_list_insert(&parts[chain[k]]);

  if (!shield_generator.hidden && shield_flash > 0)
    if (Polyhedron* model = poly_list[SHIELD_MODEL]) {
      // Only the vertices the model has: a smaller model of the user's is not written past.
      for (int32_t v = 0; v < model->vertex_count && v < 24; ++v) {
        int32_t level = 31;
        // Vertices 8 to 15 stay at 31. The rest flicker at no less than 31: for example, with
        // shield_flash 6 they get 90 minus a random 0 to 31, giving 59 to 90.
        if (v < 8 || v >= 16) level = std::max(31, 8 * shield_flash + 42 - (rtl_rand() & 31));
        model->intensities[v] = level;
      }
      // Every face is set to Gouraud shading and lit is cleared each time, and the shield is
      // flushed by itself before the other parts.
      for (int32_t f = 0; f < model->face_count; ++f) model->faces[f].face_type = FACE_GOURAUD_SHADED;
      model->lit = 0;
      draw_list_insert(&shield_generator);
      draw_list_flush_clipped();
    }
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
  // shield_flash counts down once per Draw call, so Hit_Segment's value lasts that many draws.
  if (shield_flash > 0) --shield_flash;

  // Names are shown only in network play and only for bots not run by the computer. The label
  // point is raised 1024 above the bot, and it must be deeper than 1024 as project requires and
  // fall within 320 by 150.
  if (controller != CONTROLLER_COMPUTER && play_mode != 0 && roster_index < MAX_PLAYERS) {
    FixVector v = mat_mul_vec(camera.view, vec_sub(position, camera.position));
    v.z += 1024;
    if (v.y > 1024) {
      int32_t x, y;
      project(v, &x, &y);
      if (x > 0 && x < 320 && y > 0 && y < 150) {
        // The buffer is one byte larger and zero-filled, and %.* copies at most the field's size,
        // so a name that fills the field still ends.
        char name[sizeof roster[0].name + 1] = {};
        std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof roster[0].name), roster[roster_index].name);
        draw_text(name, x, y, team == local_team ? OWN_TEAM_LABEL : OTHER_TEAM_LABEL);
      }
    }
  }

  // A dot marks the target's body if it lies inside the clip window. Four corner brackets sit 10
  // out, each with two arms of 5 pointing inward; for example, the corner at (x+10, y+10) draws to
  // (x+5, y+10) and (x+10, y+5).
  if (local_human() && target) {
    const FixVector v = mat_mul_vec(camera.view, vec_sub(target->body.position, camera.position));
    if (v.y > 1024) {
      int32_t x, y;
      project(v, &x, &y);
      if (x >= clip_window.x0 && x <= clip_window.x1 && y >= clip_window.y0 && y <= clip_window.y1)
        draw_hline(x, x, y, static_cast<uint8_t>(target_colour));
      const uint8_t c = static_cast<uint8_t>(target_colour);
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
          const int32_t cx = x + 10 * sx, cy = y + 10 * sy;
          draw_line(cx, cy, cx - 5 * sx, cy, c);
          draw_line(cx, cy, cx, cy - 5 * sy, c);
        }
    }
  }
}

// Every part that is not hidden is inserted on its own, with no view check and no chain stop on
// the legs; mounts and the shield are left out.
void Player::Draw_Parts() {
  if (!body.hidden) draw_list_insert(&body);
  for (int i : {1, 4, 3, 2, 0, 5, 7, 9, 11, 6, 8, 10, 12, 13, 14, 15, 16, 17, 18})
    if (!parts[i].hidden) draw_list_insert(&parts[i]);
  draw_list_flush_clipped();
}
