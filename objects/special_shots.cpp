/*
 * Implements four projectile kinds on top of Projectile. Each Update either plays the impact
 * animation once dying_time is nonzero, or tests for ground, world exit and contacts and advances,
 * then adds a light at the shot. A ground hit or an On_*_Contact callback sets dying_time, which
 * switches later updates to Impact_Step. The flame and psycho shots share burn_step, which steps
 * the explosion frames and then removes the shot. The zap draws a bolt from its first position to
 * position plus shot_velocity, which its hits retarget to the struck point.
 */
#include "objects/special_shots.h"

#include <algorithm>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/bot.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/missiles.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

constexpr int32_t LOOK_AHEAD = 4;
constexpr int32_t ZAP_UNIT_LOOK_AHEAD = 8;
constexpr int32_t FLAME_CLEARANCE = 1024;
constexpr int32_t PSYCHO_CLEARANCE = 512;
constexpr int32_t ZAP_CLEARANCE = 1024;
constexpr int32_t SHOT_LIGHT = 63;
// A flame that burns a unit leaves its fire this far below the hit point.
constexpr int32_t FIRE_BELOW_UNIT = 512;
constexpr int32_t ZAP_JITTER = 100;
// Sprite slots: the flash for a non-ground hit and the dust for a ground hit, each run first to
// last as dying_time grows by 1024.
constexpr int32_t ZAP_FLASH_FIRST = 16, ZAP_FLASH_LAST = 18;
constexpr int32_t ZAP_DUST_FIRST = 19, ZAP_DUST_LAST = 21;

FixVector step_of(FixVector velocity) { return vec_scale(velocity, time_step); }

void light_at(FixVector p) { light_add(p.x, p.y, p.z, SHOT_LIGHT); }

uint8_t explosion_draw_kind() { return svga_mode ? 6 : 4; }

// Burning and psycho explosions: frames 8..15 over five nominal updates.
void burn_step(Projectile& shot) {
  // a is dying_time before it advances. Starting at 1 with time_step 1024, updates see a = 1,
  // 2049, 4097, 6145, 8193, giving frames 8, 10, 12, 14, 15; the fifth also sets remove.
  const int32_t a = shot.dying_time;
  shot.dying_time = fixmath_detail::wrap_add(shot.dying_time, 2 * time_step);
  shot.body.frame = std::clamp((a >> 10) + 8, 8, 15);
  shot.body.draw_kind = explosion_draw_kind();
  if (a > 8191) shot.remove = 1;
}

}  // namespace

// --- Flame ---

FlameBurst::FlameBurst() {
  radius = SHOT_RADIUS;
  // The three flames share look and size and stand 1024 apart along the offset's y axis; Draw
  // shows all three only while flying.
  ModelPart* flames[] = {&body, &second_flame, &third_flame};
  for (int i = 0; i < 3; ++i) {
    flames[i]->draw_kind = 3;
    flames[i]->frame = 3;
    flames[i]->size = 900;
    flames[i]->local_orientation = mat_from_angles(2048, 0, 0);
    flames[i]->offset = {0, 1024 * i, 0};
  }
}

void FlameBurst::Update() {
  if (dying_time != 0) {
    Impact_Step();
  } else {
    // The flame moves before testing and skips the tests on its first update, so the first test is
    // one step out from where it was placed.
    position = vec_add(position, step_of(shot_velocity));
    if (step_count != 0) Move_And_Collide();
    step_count += 1;
  }
  light_at(position);
}

void FlameBurst::Move_And_Collide() {
  // The sum is taken in 64 bits so terrain height plus clearance cannot wrap; a shot less than
  // FLAME_CLEARANCE above the ground counts as landed.
  if (int64_t{terrain_height(position.x, position.y)} + FLAME_CLEARANCE > position.z) {
    Back_To_Ground(*this);
    Shot_Blast(*this, blast_radius, Fire_Damage_Class);
    terrain_crater_large(position.x, position.y, position.z);
    Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
    // A nonzero dying_time makes later updates call Impact_Step instead of moving.
    dying_time = 1;
    ground_hit = 1;
    // The fire credits the firer with what it burns.
    Spawn_Effect(EffectKind::GroundFire, position.x, position.y, position.z, body.size, owner_id);
  }
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, false);
}

void FlameBurst::On_Unit_Contact(Bot&, FixVector at) {
  // A unit hit burns at the contact point, leaving no crater and not setting ground_hit.
  position = at;
  Shot_Blast(*this, blast_radius, Fire_Damage_Class);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
  Spawn_Effect(EffectKind::GroundFire, at.x, at.y, at.z - FIRE_BELOW_UNIT, body.size, owner_id);
}

void FlameBurst::On_Building_Contact(GameObject&, FixVector at) {
  // Buildings take the blast row: fire does not burn them.
  position = at;
  Shot_Blast(*this, blast_radius, Blast_Damage_Class);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
  Spawn_Effect(EffectKind::GroundFire, position.x, position.y, position.z, body.size, owner_id);
}

void FlameBurst::Impact_Step() { burn_step(*this); }

void FlameBurst::Draw() {
  ModelPart* parts[] = {&body, &second_flame, &third_flame};
  Draw_Shot_Parts(parts, dying_time == 0 ? 3 : 1);
}

// --- Psycho ---

PsychoShot::PsychoShot() {
  radius = SHOT_RADIUS;
  body.draw_kind = 3;
  body.frame = 3;
  body.size = 600;
  body.offset = zero_vector;
}

void PsychoShot::Update() {
  if (dying_time != 0) {
    Impact_Step();
  } else {
    // The psycho shot tests first and moves afterwards, and only while the test left it flying, so
    // it never moves on the update it hits.
    Move_And_Collide();
    if (dying_time == 0) {
      if (step_count != 0) position = vec_add(position, step_of(shot_velocity));
      step_count += 1;
      anim_clock = fixmath_detail::wrap_add(anim_clock, time_step);
      // Alternates frames 3 and 4 every 1024 of clock: anim_clock 1500 gives 1500 >> 10 = 1, frame
      // 4.
      body.frame = 3 + ((anim_clock >> 10) & 1);
    }
  }
  light_at(position);
}

void PsychoShot::Move_And_Collide() {
  if (int64_t{terrain_height(position.x, position.y)} + PSYCHO_CLEARANCE > position.z) {
    Back_To_Ground(*this);
    Shot_Blast(*this, blast_radius, Blast_Damage_Class);
    terrain_crater_large(position.x, position.y, position.z);
    Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
    dying_time = 1;
    ground_hit = 1;
  }
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, false);
}

void PsychoShot::Hit(FixVector at) {
  position = at;
  Shot_Blast(*this, blast_radius, Blast_Damage_Class);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
}

void PsychoShot::On_Unit_Contact(Bot&, FixVector at) { Hit(at); }
void PsychoShot::On_Building_Contact(GameObject&, FixVector at) { Hit(at); }

void PsychoShot::Impact_Step() {
  // The body is grown and raised on each impact update before burn_step picks the explosion frame.
  body.size = 4096;
  body.offset.z = 3500;  // the explosion stands high over the point
  burn_step(*this);
}

void PsychoShot::Draw() {
  ModelPart* parts[] = {&body};
  Draw_Shot_Parts(parts, 1);
}

// --- Zap ---

ZapShot::ZapShot() { radius = SHOT_RADIUS; }

void ZapShot::Update() {
  // A start_point still at zero_vector is taken to mean no update has run, so the current position
  // becomes the bolt's fixed start.
  if (start_point.x == 0 && start_point.y == 0 && start_point.z == 0) start_point = position;
  if (dying_time != 0) {
    Impact_Step();
  } else {
    Move_And_Collide();
    if (dying_time == 0) {
      step_count += 1;
      if (step_count > 1) position = vec_add(position, step_of(shot_velocity));
    }
  }
  light_at(position);
}

void ZapShot::Move_And_Collide() {
  const FixVector step = step_of(shot_velocity);
  const FixVector next = vec_add(position, step);
  // Tests the point one step ahead; on a hit it traces the segment from one step behind to that
  // point to find the ground crossing g.
  if (int64_t{terrain_height(next.x, next.y)} + ZAP_CLEARANCE > next.z) {
    const FixVector back = vec_sub(position, step);
    FixVector g{};
    if (terrain_line_hit(back.x, back.y, back.z, next.x, next.y, next.z, &g)) {
      // From here shot_velocity holds the offset from position to the ground point, which Draw
      // adds to position to find where the bolt ends.
      shot_velocity = vec_sub(g, position);
      terrain_crater_large(position.x, position.y, position.z);
      Play_Sound_3D(SOUND_ZAP, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
    }
    // Increments rather than sets, so a contact in the same update adds to it; if the trace finds
    // nothing, the shot still dies but leaves no crater or sound.
    dying_time += 1;
    ground_hit = 1;
  }
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, true, ZAP_UNIT_LOOK_AHEAD);
  if (hit_part) {
    // Lightning ignores armour: the part takes the damage whole.
    hit_part->damage = fixmath_detail::wrap_add(hit_part->damage, damage);
    // The bolt's end moves to the struck part, and ground_hit is cleared so Draw shows the flash
    // sprites instead of dust.
    shot_velocity = vec_sub(hit_point, position);
    ground_hit = 0;
    Play_Sound_3D(SOUND_ZAP, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  }
}

void ZapShot::On_Unit_Contact(Bot& unit, FixVector) {
  dying_time += 1;
  unit.last_attacker = owner_id;
}

void ZapShot::On_Building_Contact(GameObject&, FixVector) { dying_time += 1; }

void ZapShot::Impact_Step() {
  // f comes from dying_time before it advances. Starting at 1 with time_step 1024, the first
  // impact update sees 0 and leaves 2049; the second sees 2 and removes the shot.
  const int32_t f = dying_time >> 10;
  dying_time = fixmath_detail::wrap_add(dying_time, 2 * time_step);
  if (f != 0) remove = 1;
}

void ZapShot::Draw() {
  const FixVector struck = vec_add(position, shot_velocity);
  if (dying_time != 0) {
    FixVector cp = mat_mul_vec(camera.view, vec_sub(struck, camera.position));
    int32_t n = 0, half_size = 0;
    if (ground_hit) {
      cp.z += 384;
      // Worked: dying_time 2049 gives 2 + 19 = 21, the last dust slot, and later values stay
      // there.
      n = std::min((dying_time >> 10) + ZAP_DUST_FIRST, ZAP_DUST_LAST);
      half_size = 512;
    } else {
      n = std::min((dying_time >> 10) + ZAP_FLASH_FIRST, ZAP_FLASH_LAST);
      half_size = 1024;
    }
    // Nothing is drawn when the slot is out of range or holds no bitmap.
    if (n >= 0 && n < NUM_SPRITE_SLOTS && sprite_bitmaps[n]) {
      if (svga_mode) draw_sprite_128(sprite_bitmaps[n], cp, half_size);
      else draw_sprite_64(sprite_bitmaps[n], cp, half_size);
    }
  }
  // The bolt stays joined to the muzzle until the frame after the hit.
  if (dying_time < 2) draw_lightning(start_point, struck, ZAP_JITTER);
}

// --- Alien shots ---

AlienShot::AlienShot(int32_t variant_number) : variant(variant_number) {
  radius = SHOT_RADIUS;
  trail.style = TRAIL_LIGHTNING;
  body.draw_kind = 0;
  body.model = 423 + variant;
  body.frame = 2;
  body.size = 512;
  body.offset = zero_vector;
  glow.draw_kind = 3;
  glow.frame = 16;
  glow.size = 256;
  glow.offset = {0, -1024, 0};
  glow.local_orientation = mat_identity;
}

void AlienShot::Update() {
  // The trail gets a point on every update, including while the explosion plays.
  trail.Add_Point(position);
  if (dying_time != 0) {
    Impact_Step();
  } else {
    Move_And_Collide();
    if (dying_time == 0) {
      if (step_count != 0) position = vec_add(position, step_of(shot_velocity));
      step_count += 1;
    }
  }
  light_at(position);
  glow.frame = 3 + Clock_Parity();
}

// Uses the rockets' step routine, passing the plasma hit sound for both of its sound arguments.
void AlienShot::Move_And_Collide() { Trace_Rocket_Step(*this, blast_radius, SOUND_PLASMA_HIT, SOUND_PLASMA_HIT); }

void AlienShot::Impact_Step() { Explosion_Animation(*this, time_step); }

void AlienShot::Draw() {
  trail.Draw();
  ModelPart* parts[] = {&body, &glow};
  // The glow is dropped once the shot is dying, leaving only the body for the explosion.
  Draw_Shot_Parts(parts, dying_time == 0 ? 2 : 1);
}
