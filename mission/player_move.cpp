// The player's bot on the ground: slope and height from the terrain, speed and heading from
// throttle and turning with the walk cycle, and contact with units and buildings.
#include <algorithm>
#include <cstdlib>

#include "media/sound.h"
#include "mission/player.h"
#include "objects/animation.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/fade.h"
#include "render/terrain.h"

namespace {

// Slopes whose magnitude, after the divide by 5, is below this are treated as flat.
constexpr int32_t SLOPE_DEAD_BAND = 150;
// A height change 4096 ahead larger than this reverses the bot's speed.
constexpr int32_t WALL = 4096;

int32_t height_at(FixVector p) { return terrain_height(p.x, p.y); }
FixVector along(FixVector axis, int32_t length) { return vec_scale(axis, length); }

}  // namespace

// Heights are sampled 2048 ahead, behind, right and left. s is positive when the front is lower.
// For example, back 1000 and front 0 give s = 200, so throttle rises by 3 and pitch becomes -50.
void Player::Follow_Terrain() {
  const FixVector& fwd = orientation.axis1;
  const FixVector& right = orientation.axis0;
  const int32_t front = height_at(vec_add(position, along(fwd, 2048)));
  const int32_t back = height_at(vec_sub(position, along(fwd, 2048)));
  const int32_t r = height_at(vec_add(position, along(right, 2048)));
  const int32_t l = height_at(vec_sub(position, along(right, 2048)));
  int32_t s = (back - front) / 5, q = (l - r) / 5;
  if (std::abs(s) < SLOPE_DEAD_BAND) s = 0;
  if (std::abs(q) < SLOPE_DEAD_BAND) q = 0;
  throttle += s >> 6;

  // The horizontal downhill push is scaled by mass times gravity, then by 16 for chassis 6 and up
  // or 32 otherwise. It is added to push_force, which Move consumes and clears.
  FixVector slide = vec_add(vec_scale(fwd, s), vec_scale(right, q));
  slide.z = 0;
  slide = vec_scale(slide, static_cast<int32_t>((int64_t{mass} * PLAYER_GRAVITY) >> 10));
  slide = vec_scale(slide, chassis >= 6 ? 16 : 32);
  push_force = vec_add(push_force, slide);

  pitch = std::clamp(-s >> 2, -256, 256);
  roll = 0;
  position.z = terrain_height(position.x, position.y);

  // d is the height 4096 ahead minus the bot's own height. blocked is set when the drop exceeds
  // climb_limit while moving forward, or the rise exceeds it while reversing.
  const int32_t d = height_at(vec_add(position, along(fwd, 4096))) - position.z;
  blocked = 0;
  if ((-d > climb_limit && speed > 0) || (d > climb_limit && speed < 0)) blocked = 1;
  if (d < -WALL && speed < 0) speed = -speed;
  if (d > WALL && speed > 0) speed = -speed;
}

// Speed feeds back against throttle through damping. A zero mass counts as 1. For example,
// throttle 512 and mass 1024 give thrust 512, and with time_step 1024 the change of 512 is clamped
// to 256.
void Player::Move() {
  throttle -= static_cast<int32_t>((int64_t{speed} * damping) >> 10);
  thrust = static_cast<int32_t>(int64_t{throttle} * 1024 / (mass ? mass : 1));
  const int32_t dv = std::clamp(static_cast<int32_t>((int64_t{thrust} * time_step) >> 10), -256, 256);
  speed = std::clamp(speed + dv, -2048, 2048);

  // Turning on the spot: the legs step while the throttle is centred.
  if (std::abs(turn_rate * 4) > std::abs(speed) && controls.axes[1] >= -15 && controls.axes[1] <= 15)
    speed = speed <= 0 ? -4 * std::abs(turn_rate) : 4 * std::abs(turn_rate);

  // Velocity is speed along the facing plus the frame's push_force divided by mass.
  velocity = vec_add(vec_scale(orientation.axis1, speed), vec_div(push_force, mass ? mass : 1));
  heading += turn_rate * time_step >> 10;

  // For each side that has lost a lower leg segment, the body takes time_step/32 damage per frame.
  if (parts[8].hidden || parts[10].hidden) body.damage += time_step >> 5;
  if (parts[7].hidden || parts[9].hidden) body.damage += time_step >> 5;

  // The forces are zeroed after use, so Follow_Terrain and the controls must add them again before
  // the next Move.
  orientation = mat_from_angles(heading, pitch, roll);
  push_force = zero_vector;
  throttle = 0;
  thrust = 0;

  // f is the ground speed, made negative when velocity points against the facing.
  int32_t f = vec_length_fast(velocity);
  if (vec_dot(velocity, orientation.axis1) < 0) f = -f;
  int32_t& frame = walk_frame();
  int32_t& previous = walk_previous();
  int32_t& phase = walk_blend();
  bool exploding = false;
  // While any of parts 5 to 10 is exploding, the walk cycle freezes and the body takes time_step/2
  // damage per frame.
  for (int i = 5; i <= 10; ++i) exploding = exploding || parts[i].explode_time != 0;
  const int32_t turn = std::abs(turn_rate);
  if (exploding) {
    body.damage += time_step >> 1;
  } else if (std::abs(f) > 6) {
    const bool running = std::abs(f) > threshold;
    const int32_t factor = running ? run_correction : (animation ? animation->step_length : 0);
    const int32_t lo = running ? 9 : 0, hi = running ? 12 : 3;
    auto wrap = [&](int32_t v) {
      if (running && v >= 0 && v <= 3) v += 9;
      if (!running && v >= 9 && v <= 12) v -= 9;
      if (v > hi) v = lo;
      if (v < lo) v = hi;
      return v;
    };
    // The turn rate is added in the direction of motion, so turning while moving speeds up the
    // stride.
    const int64_t ground = f > 0 ? int64_t{turn} + f : int64_t{f} - turn;
    phase += static_cast<int32_t>((ground * time_step * factor) >> 20);
    auto footstep = [&] {
      const bool step = running ? (frame == 10 || frame == 12) : (frame == 1 || frame == 3);
      if (step) Play_Sound_3D(footstep_sound, position, 4, running ? 50 : 30, 0);
    };
    // Each 1023 of phase steps one frame forward. A negative phase steps back, and the frame takes
    // the previous frame's value.
    while (phase > 1023) {
      phase -= 1023;
      previous = frame;
      frame = wrap(frame + 1);
      footstep();
    }
    while (phase < 0) {
      phase += 1023;
      frame = previous;
      previous = wrap(previous - 1);
      footstep();
    }
  }
  // The pose blends from previous to frame by the leftover phase.
  Animate(previous, frame, std::abs(phase));
}

int Player::Avoid_Collisions() {
  // The cell comes from bits 15 to 18 of x and y.
  const int cx = (position.x >> 15) & 15, cy = (position.y >> 15) & 15;
  const int cell = cx * GRID_SIDE + cy;
  int touched = 0;
  FixVector last_d = zero_vector;
  // A unit touches when its fast length is below the two radii, and a fast length is never below
  // the largest component: the units further than the largest radius and the player's in x or y
  // never do, and the cell's search may leave them out.
  auto touches = [&](const GameObject* u) {
    // Units on team 16 or higher, and units at least 60<<10 into dying, never touch.
    if (u->team >= 16) return false;
    const FixVector d = vec_sub(u->position, position);
    const int32_t r = u->radius + radius;
    return vec_length_fast(d) < r && (u->dying_time >> 10) < 60;
  };
  // On contact the speed reverses if it heads toward the unit. push_force is replaced, not added
  // to, by a shove of 512 away from the unit.
  Visit_Cell_Units(cell, position, int64_t{Unit_Index_Max_Radius()} + radius, this, touches, [&](const GameObject* u) {
    const FixVector d = vec_sub(u->position, position);
    const int32_t facing = vec_dot(orientation.axis1, d);
    if ((speed > 0 && facing > 0) || (speed < 0 && facing < 0)) speed = -speed;
    Play_Sound_3D(SOUND_BUMP, position, 7, 50, 0);
    push_force = vec_scale(vec_normalize_fast(d), -512);
    touched = 1;
    last_d = d;
    return false;
  });
  // Buildings are tested only when no unit touched. Those at four times the combined radius or
  // more are skipped.
  if (!touched) {
    building_contact = 0;
    const int slot = GRID_LAYER + cell;
    for (ObjectListNode* n = sector_grid[slot] ? sector_grid[slot]->next : nullptr; n; n = n->next) {
      GameObject* b = n->object;
      const FixVector d = vec_sub(b->position, position);
      const int32_t r = b->radius + radius;
      if (vec_length_fast(d) >= int64_t{4} * r) continue;
      // Five probe segments run through the body along the velocity: shifted right and left by
      // 2048, up by 1024, down by 2048, and through the centre. The first hit ends the probing.
      const FixVector reach = vec_add(vec_scale(velocity, 4096), vec_scale(vec_normalize_fast(velocity), 4096));
      const FixVector offsets[5] = {along(orientation.axis0, 2048), vec_negate(along(orientation.axis0, 2048)),
                                    along(orientation.axis2, 1024), vec_negate(along(orientation.axis2, 2048)),
                                    zero_vector};
      bool hit = false;
      for (int k = 0; k < 5 && !hit; ++k) {
        const FixVector e = vec_add(reach, offsets[k]);
        FixVector start = vec_sub(body.position, e);
        if (k == 0) start = vec_add(start, orientation.axis0);
        if (k == 1) start = vec_sub(start, orientation.axis0);
        FixVector point;
        hit = b->Hit_Segment(start, vec_add(body.position, e), &point) != 0;
      }
      if (!hit) continue;
      Play_Sound_3D(SOUND_BUMP, position, 7, 50, 0);
      // The speed reverses at most once per call, however many buildings are hit.
      if (building_contact == 0) {
        const int32_t facing = vec_dot(orientation.axis1, d);
        if ((speed > 0 && facing > 0) || (speed < 0 && facing < 0)) speed = -speed;
        building_contact = 1;
      }
      touched = 1;
      last_d = d;
      const int32_t length = vec_length_fast(d);
      // The bot is pushed back along d by k = r*16/length. For example, r 1000 and length 2000
      // give k = 8; a zero length uses r*16.
      const int32_t k = length ? r * 16 / length : r * 16;
      position = vec_sub(position, vec_scale(d, k));
    }
  }
  // A bot without a human controller that touched something picks a point 3072 away from the
  // obstacle along its facing, waits 30720 and evades. In AI_MODE_TWO it also drops its target.
  if (controller != CONTROLLER_HUMAN && touched) {
    destination = vec_dot(orientation.axis1, last_d) <= 0 ? vec_add(position, along(orientation.axis1, 3072))
                                                          : vec_sub(position, along(orientation.axis1, 3072));
    wait_timer = 30720;
    if (ai_mode == AI_MODE_TWO) target = nullptr;
    ai_mode = AI_EVADE;
    destination_set = 0;
  }
  return touched;
}
