/*
 * Holds the shared projectile steps and three shot kinds: laser bolts that trace a line, plasma
 * bolts that check the ground and scan their cell, and cannon tracers that vanish near anything.
 * While dying_time is 0 a shot moves and tests for contact; after contact, Impact_Step grows
 * dying_time until remove is set. Scan_Cell_Contacts walks the units and buildings of the shot's
 * grid cell and hands each contact to the virtual On_Unit_Contact and On_Building_Contact. Damage
 * goes to the shared hit_part, which the hit tests fill. SmokeTrail keeps the last 15 points of a
 * path.
 */
#include "objects/projectile.h"

#include <algorithm>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/bot.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

// Light added at the bolt on every update, including while it dies.
constexpr int32_t BOLT_LIGHT = 63;
constexpr int32_t LASER_GROUND_LOUDNESS = 30;
// Plasma and tracers count as on the ground this close above it.
constexpr int32_t GROUND_CLEARANCE = 256;
// Plasma tests buildings, and by default units, along four steps ahead.
constexpr int32_t PLASMA_LOOK_AHEAD = 4;
// Core colours of the rapid-fire lasers, whose sparks are sprites 0..2 (others 31..33).
constexpr int32_t RAPID_CORE_A = 120, RAPID_CORE_B = 130;
constexpr int32_t LASER_SPARKS = 31;
constexpr int32_t DUST_FIRST = 24, DUST_LAST = 29;
constexpr int32_t PLASMA_NOSE = 2048;
constexpr int32_t TRACER_COLOUR = 254;
constexpr int32_t TRAIL_WIDTH = 128, TRAIL_NARROWING = 8;

FixVector to_camera(FixVector world) { return mat_mul_vec(camera.view, vec_sub(world, camera.position)); }

// Fast distance divided by 1024, clamped into the fog table: 5000 units give entry 4.
int32_t fog_distance(FixVector p) {
  return std::clamp(vec_length_fast(vec_sub(p, camera.position)) >> 10, 0, FOG_TABLE_SIZE - 1);
}

void draw_sprite(int32_t slot, FixVector camera_point, int32_t half_size) {
  // Out-of-range slots and empty bitmaps draw nothing.
  if (slot < 0 || slot >= NUM_SPRITE_SLOTS || !sprite_bitmaps[slot]) return;
  if (svga_mode) draw_sprite_128(sprite_bitmaps[slot], camera_point, half_size);
  else draw_sprite_64(sprite_bitmaps[slot], camera_point, half_size);
}

FixVector step_of(FixVector velocity) { return vec_scale(velocity, time_step); }

// Lasers and plasma bolts: the contact test in the frame they are fired, moving from their
// second update on.
void fly_bolt(Projectile& shot) {
  // Once dying, a bolt only runs its impact steps.
  if (shot.dying_time != 0) {
    shot.Impact_Step();
  } else {
    shot.Move_And_Collide();
    // A contact this update leaves the bolt at the contact; otherwise it moves, but only from its
    // second update, so the first test starts at the muzzle.
    if (shot.dying_time == 0) {
      shot.step_count += 1;
      if (shot.step_count > 1) shot.position = vec_add(shot.position, step_of(shot.shot_velocity));
    }
  }
  light_add(shot.position.x, shot.position.y, shot.position.z, BOLT_LIGHT);
}

void add_damage(ModelPart* part, int32_t amount) { part->damage = fixmath_detail::wrap_add(part->damage, amount); }

bool ground_near(FixVector next) {
  // Summed in 64 bits; true when the point is within 256 above the ground or below it.
  return int64_t{terrain_height(next.x, next.y)} + GROUND_CLEARANCE > next.z;
}

bool ground_on(FixVector from, FixVector to, FixVector* at) {
  return terrain_line_hit(from.x, from.y, from.z, to.x, to.y, to.z, at) != 0;
}

// The shot's own cell, wrapped onto the grid.
int shot_cell(FixVector p) { return ((p.x >> GRID_CELL_SHIFT) & 15) * GRID_SIDE + ((p.y >> GRID_CELL_SHIFT) & 15); }

// Visits every object after the head node of one grid slot; an empty slot visits nothing.
template <typename F>
void each_in(int slot, F visit) {
  const ObjectListNode* head = sector_grid[slot];
  if (!head) return;
  for (const ObjectListNode* n = head->next; n; n = n->next) visit(n->object);
}

}  // namespace

Projectile::Projectile() {
  remove = 0;
  net_id = 0;
}

void Projectile::World_Exit_Test(int32_t ceiling) {
  // There is no floor test here; the ground is handled by each shot's own contact test.
  if (position.x < 0 || position.x > WORLD_EDGE || position.y < 0 || position.y > WORLD_EDGE || position.z > ceiling)
    remove = 1;
}

// Twice the fast length of the velocity, added with wraparound.
int32_t Projectile::Reach() const { return fixmath_detail::wrap_add(vec_length_fast(shot_velocity), vec_length_fast(shot_velocity)); }

int32_t Projectile::Unit_Threshold(const Bot& unit, int32_t reach) const {
  // Radius 1000 and reach 500 give 3000, capped at INT32_MAX.
  return static_cast<int32_t>(std::min<int64_t>(2 * (int64_t{unit.radius} + reach), INT32_MAX));
}

void Projectile::On_Unit_Contact(Bot&, FixVector) {}
void Projectile::On_Building_Contact(GameObject&, FixVector) {}

void Projectile::Scan_Cell_Contacts(int32_t look_ahead, bool reset_hit_point, int32_t unit_look_ahead) {
  if (unit_look_ahead < 0) unit_look_ahead = look_ahead;
  const int32_t reach = Reach();
  const int slot = shot_cell(position);
  // Cleared so that this scan finds its own nearest hit.
  hit_part = nullptr;
  if (reset_hit_point) hit_point = zero_vector;
  auto contact = [&](GameObject& o, FixVector* at, int32_t frames) {
    // With zero frames the contact is taken at the shot's position, without a hit test.
    if (frames == 0) {
      *at = position;
      return true;
    }
    return o.Hit_Segment(position, vec_add(position, vec_scale(shot_velocity, frames * time_step)), at) != 0;
  };
  each_in(slot, [&](GameObject* o) {
    Bot& unit = *static_cast<Bot*>(o);
    const FixVector d = vec_sub(unit.body.position, position);
    // Units out of range, or with d·v ≤ 0 (behind or beside the shot), are skipped.
    if (vec_length_fast(d) >= Unit_Threshold(unit, reach) || vec_dot(d, shot_velocity) <= 0) return;
    FixVector at{};
    if (contact(unit, &at, unit_look_ahead)) On_Unit_Contact(unit, at);
  });
  // The building layer sits GRID_LAYER slots above the unit slots.
  each_in(GRID_LAYER + slot, [&](GameObject* b) {
    const FixVector d = vec_sub(b->position, position);
    if (int64_t{vec_length_fast(d)} >= 2 * (int64_t{b->radius} + radius) || vec_dot(d, shot_velocity) <= 0) return;
    FixVector at{};
    if (contact(*b, &at, look_ahead)) On_Building_Contact(*b, at);
  });
}

void Projectile::Draw_Shot_Parts(ModelPart* const* parts, int count) {
  for (int i = 0; i < count; ++i) {
    ModelPart* part = parts[i];
    part->position = vec_add(position, mat_mul_vec(orientation, part->offset));
    part->orientation = mat_mul(orientation, part->local_orientation);
  }
  // One fog level, from the shot's distance, lights every part.
  light_level = terrain_fog_table[fog_distance(position)];
  for (int i = 0; i < count; ++i) draw_list_insert(parts[i]);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

// --- Smoke trail ---

void SmokeTrail::Add_Point(FixVector point) {
  // At 15 points the oldest is shifted out.
  if (count < 15) count = static_cast<uint8_t>(count + 1);
  for (int i = 14; i >= 1; --i) points[i] = points[i - 1];
  points[0] = point;
}

void SmokeTrail::Draw() const {
  for (int i = 0; i + 1 < count; ++i) {
    // Widths narrow from 128 by 8 per segment, so the fourteenth segment is 56 wide.
    const int32_t w = TRAIL_WIDTH - TRAIL_NARROWING * i;
    if (style == TRAIL_BOLTS) {
      draw_bolt_segment(points[i], points[i + 1], w, 255);
    } else if (style == TRAIL_LIGHTNING) {
      draw_lightning(points[i], points[i + 1], w);
      draw_lightning(points[i], points[i + 1], w);
    }
  }
}

// --- Laser bolt ---

LaserBolt::LaserBolt() { radius = LASER_RADIUS; }

void LaserBolt::Update() { fly_bolt(*this); }

void LaserBolt::Move_And_Collide() {
  World_Exit_Test();
  hit_part = nullptr;
  hit_point = zero_vector;
  GameObject* object = nullptr;
  FixVector g{};
  // One step of the line, with the owner excluded.
  const int r = Trace_Line(position, vec_add(position, step_of(shot_velocity)), &object, &g, owner_id);
  if (r == TRACE_GROUND) {
    const FixVector d = vec_sub(g, position);
    // shot_velocity becomes the tail of the impact drawing: the offset to the ground point, or a
    // reversed short vector when that offset points against the flight.
    shot_velocity = vec_dot(shot_velocity, d) > 0 ? d : vec_negate(vec_normalize_fast(d));
    position = g;
    terrain_crater_small(g.x, g.y, g.z);
    Play_Sound_3D(ground_sound, position, SHOT_SOUND_BIAS, LASER_GROUND_LOUDNESS, 0);
    dying_time += 1;
    remove = 1;
    ground_hit = 1;
  } else if (r == TRACE_OBJECT) {
    dying_time += 1;
    // Damage needs the hit_part that the hit tests along the trace set; it is scaled by the armour
    // of the object hit.
    if (hit_part) {
      damage = Scale_Damage(damage, Direct_Damage_Class, hit_armour);
      add_damage(hit_part, damage);
      shot_velocity = vec_sub(hit_point, position);
      position = hit_point;
      ground_hit = 0;
      Play_Sound_3D(object_sound, position, SHOT_SOUND_BIAS, 50, 0);
    }
  }
}

void LaserBolt::Impact_Step() {
  // Read before the growth: with time_step 1024, dying_time runs 1, 513, 1025, 1537, 2049, and the
  // fifth call removes the bolt.
  const int32_t f = dying_time >> 10;
  dying_time = fixmath_detail::wrap_add(dying_time, time_step / 2);
  if (f > 1) remove = 1;
}

void LaserBolt::Draw() {
  if (dying_time == 0) {
    draw_beam(position, vec_add(position, step_of(shot_velocity)), width, static_cast<uint8_t>(edge_colour),
              static_cast<uint8_t>(core_colour));
    return;
  }
  if (!ground_hit) {
    const bool rapid = core_colour == RAPID_CORE_A || core_colour == RAPID_CORE_B;
    // Rapid-fire colours use sparks 0..2; other lasers use 31..33.
    const int32_t n = rapid ? rtl_rand() % 3 : LASER_SPARKS + rtl_rand() % 3;
    draw_sprite(n, to_camera(position), width * 8);
  }
  draw_beam(vec_sub(position, shot_velocity), position, width, static_cast<uint8_t>(edge_colour),
            static_cast<uint8_t>(core_colour));
  // Zeroed once drawn, so later impact frames draw a beam of no length.
  shot_velocity = zero_vector;
}

// --- Plasma bolt ---

PlasmaBolt::PlasmaBolt() { radius = PLASMA_RADIUS; }

void PlasmaBolt::Update() { fly_bolt(*this); }

void PlasmaBolt::On_Unit_Contact(Bot& unit, FixVector) {
  dying_time += 1;
  // The firer is recorded as the unit's last attacker.
  unit.last_attacker = owner_id;
}

void PlasmaBolt::On_Building_Contact(GameObject&, FixVector) { dying_time += 1; }

void PlasmaBolt::Move_And_Collide() {
  const FixVector step = step_of(shot_velocity);
  const FixVector next = vec_add(position, step);
  if (ground_near(next)) {
    FixVector g{};
    // The trace runs from one step back to the next point, so ground passed between updates is
    // found too. The bolt dies even if the trace misses.
    if (ground_on(vec_sub(position, step), next, &g)) {
      shot_velocity = vec_sub(g, position);
      terrain_crater_small(position.x, position.y, position.z);
      Play_Sound_3D(SOUND_PLASMA_GROUND_HIT, position, SHOT_SOUND_BIAS, 50, 0);
    }
    dying_time += 1;
    ground_hit = 1;
  }
  World_Exit_Test();
  Scan_Cell_Contacts(PLASMA_LOOK_AHEAD, true);
  // hit_part was set by the scan's hit tests; the velocity becomes the offset to the hit, which
  // Draw reads.
  if (hit_part) {
    damage = Scale_Damage(damage, Direct_Damage_Class, hit_armour);
    add_damage(hit_part, damage);
    shot_velocity = vec_sub(hit_point, position);
    ground_hit = 0;
    Play_Sound_3D(SOUND_PLASMA_HIT, position, SHOT_SOUND_BIAS, 50, 0);
  }
}

void PlasmaBolt::Impact_Step() {
  const int32_t f = dying_time >> 10;
  // Two time steps per update: with 1024, dying_time goes 1 to 2049 and the second call removes
  // the bolt.
  dying_time = fixmath_detail::wrap_add(dying_time, 2 * time_step);
  if (f > 1) remove = 1;
}

void PlasmaBolt::Draw() {
  const FixVector nose = vec_add(position, vec_scale(orientation.axis1, PLASMA_NOSE));
  if (dying_time != 0) {
    if (ground_hit) {
      FixVector cp = to_camera(vec_add(position, shot_velocity));
      cp.z += 172;
      // Dust frames 24..29 follow dying_time/1024, at the ground point raised 172.
      draw_sprite(std::min((dying_time >> 10) + DUST_FIRST, DUST_LAST), cp, width * 4);
    } else {
      draw_star_glow(nose, 128 + rtl_rand() % 256);
    }
  }
  // The bolt itself shows while moving and for a short time after contact.
  if (dying_time < time_step + 500) {
    draw_bolt_segment(position, nose, width >> 1, 255);
    draw_star_glow(nose, 64 + (rtl_rand() & 0x7F));
  }
}

// --- Cannon tracer ---

CannonTracer::CannonTracer() { radius = TRACER_RADIUS; }

void CannonTracer::Update() {
  step_count += 1;
  // The step was scaled by the firing frame's time step.
  if (step_count > 1) position = vec_add(position, shot_velocity);
  Move_And_Collide();
  // Runs every update, so a tracer lives three updates (dying_time 1, 2, 3) whether or not it
  // meets anything.
  Impact_Step();
}

void CannonTracer::Impact_Step() {
  dying_time += 1;
  if (dying_time > 2) remove = 1;
}

void CannonTracer::Move_And_Collide() {
  const FixVector step = step_of(shot_velocity);
  const FixVector next = vec_add(position, step);
  FixVector g{};
  // The same one-step-back ground trace as the plasma.
  if (ground_near(next) && ground_on(vec_sub(position, step), next, &g)) {
    shot_velocity = vec_sub(g, position);
    remove = 1;
  }
  World_Exit_Test();
  const int32_t reach = Reach();
  const int slot = shot_cell(position);
  each_in(slot, [&](GameObject* o) {
    const Bot& unit = *static_cast<Bot*>(o);
    // Any unit in range removes the tracer, with no direction test and no damage.
    if (vec_length_fast(vec_sub(unit.body.position, position)) < Unit_Threshold(unit, reach)) remove = 1;
  });
  each_in(GRID_LAYER + slot, [&](GameObject* b) {
    if (int64_t{vec_length_fast(vec_sub(b->position, position))} < 2 * (int64_t{b->radius} + radius)) remove = 1;
  });
}

void CannonTracer::Draw() {
  // The fog entry is clamped to the last shade table.
  const int32_t table = std::min<int32_t>(object_fog_table[fog_distance(position)], NUM_SHADE_TABLES - 1);
  draw_tracer(position, vec_add(position, shot_velocity), shade_block[table * 256 + TRACER_COLOUR]);
}
