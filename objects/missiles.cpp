/*
 * Implements rockets and guided missiles, plus the free helpers they share. A rocket flies
 * straight: each frame it traces its next step for ground or object contact before moving, and on
 * a hit it blasts and switches to Explosion_Animation. Guided missiles keep a speed that ramps
 * toward a top speed and fly along their forward axis, which Steer turns toward a target held only
 * by net id. Their contacts come from a ground-clearance test and a cell scan, after a short
 * arming delay. Homing missiles search a forward cone for a target, radar and nuke missiles take
 * the current fire target, and the nuke replaces the ordinary blast with a crater, a shock ring
 * and a screen flash.
 */
#include "objects/missiles.h"

#include <algorithm>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/bot.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/shockring.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

constexpr int32_t SHOT_LIGHT = 63;
constexpr int32_t FUSE_ARMED_STEP = 5;
// Guided missiles count as on the ground this close above it.
constexpr int32_t MISSILE_CLEARANCE = 256;
constexpr int32_t TOP_SPEED = 2048;
// The target direction's components within this (of 1024, about a degree) hold course.
constexpr int32_t STEER_DEADBAND = 16;
// Search reach of the infrared missile and the cosine of its cone (60 degrees).
constexpr int32_t SEARCH_RANGE = 65536;
constexpr int32_t SEARCH_COSINE = 512;
constexpr int32_t BUILDING_LOOK_AHEAD = 4;
constexpr int32_t NUKE_CRATER = 20;
constexpr int32_t NUKE_FLASH = 80;
constexpr int32_t RING_AMPLITUDE = 30, RING_SPEED = 1, RING_RADIUS = 100;

// The displacement over this frame's time_step.
FixVector step_of(FixVector velocity) { return vec_scale(velocity, time_step); }

void blast_at(const Projectile& shot, int32_t blast_radius) { Shot_Blast(shot, blast_radius, Blast_Damage_Class); }

// Smoke is raised by up above p and has no owner.
void smoke_at(FixVector p, int32_t up, int32_t size) {
  Spawn_Effect(EffectKind::Smoke, p.x, p.y, p.z + up, size, No_Effect_Owner);
}

}  // namespace

// The shot supplies its own damage, owner and spared id; the caller supplies blast_radius and the
// damage class.
void Shot_Blast(const Projectile& shot, int32_t blast_radius, int32_t damage_class) {
  Area_Damage(shot.position.x, shot.position.y, shot.position.z, blast_radius, shot.damage, shot.owner_id,
              damage_class, shot.spared_id);
}

// Traces from where the shot was one step ago to where it is now. If that line crosses terrain,
// the shot moves to the crossing; otherwise it stays where it is.
void Back_To_Ground(Projectile& shot) {
  const FixVector back = vec_sub(shot.position, step_of(shot.shot_velocity));
  FixVector g{};
  if (terrain_line_hit(back.x, back.y, back.z, shot.position.x, shot.position.y, shot.position.z, &g))
    shot.position = g;
}

// The low clock bit, used to alternate flame frames 3 and 4.
int32_t Clock_Parity() { return rtl_clock() & 1; }

// World_Exit_Test runs before the trace. hit_part and hit_point are cleared first so a value left
// by an earlier trace cannot pass the object test below.
void Trace_Rocket_Step(Projectile& shot, int32_t blast_radius, uint8_t ground_sound, uint8_t object_sound) {
  shot.World_Exit_Test();
  hit_part = nullptr;
  hit_point = zero_vector;
  GameObject* object = nullptr;
  FixVector g{};
  const FixVector& p = shot.position;
  const int r = Trace_Line(p, vec_add(p, step_of(shot.shot_velocity)), &object, &g, shot.owner_id);
  // The ground case blasts at the shot's current position, not at g. Bigger shots (body size 512)
  // make larger smoke that starts higher.
  if (r == TRACE_GROUND) {
    // The blast at the shot, the crater where the path met the ground.
    blast_at(shot, blast_radius);
    terrain_crater_large(g.x, g.y, g.z);
    if (shot.body.size == 512) smoke_at(p, 1000, 2000);
    else smoke_at(p, 512, 1200);
    Play_Sound_3D(ground_sound, p, HEAVY_SHOT_SOUND_BIAS, 50, 0);
    shot.dying_time = 1;
    shot.ground_hit = 1;
  } else if (r == TRACE_OBJECT && hit_part) {
    // In Rocket::Update this is reached only while dying_time is 0, so += 1 leaves it at 1.
    shot.dying_time += 1;
    shot.position = g;
    blast_at(shot, blast_radius);
    Play_Sound_3D(object_sound, p, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  }
}

void Explosion_Animation(Projectile& shot, int32_t step) {
  // f is read before dying_time advances, so the first call shows frame 0, or frame 24 after a
  // ground hit. Ground frames stop at 29 once f passes 5, and air frames run from 0 to 7. With a
  // full time_step the shot is removed on about the ninth call, the first where f exceeds 7.
  const int32_t f = shot.dying_time >> 10;
  shot.body.size = 2048;
  shot.dying_time = fixmath_detail::wrap_add(shot.dying_time, step);
  if (shot.ground_hit) {
    shot.body.frame = std::clamp(f + 24, 24, 29);
    shot.body.offset.z = 1700;
  } else {
    shot.body.frame = std::clamp(f, 0, 7);
  }
  shot.body.draw_kind = svga_mode ? 6 : 4;
  if (f > 7) shot.remove = 1;
}

// --- Rocket ---

Rocket::Rocket(int32_t variant_number) : variant(variant_number) {
  radius = SHOT_RADIUS;
  body.draw_kind = 0;
  // Variant 7 uses model 16 and has no trail in Update or Draw. Variant 0 is drawn at half size.
  body.model = variant == 7 ? 16 : 712;
  body.frame = 2;
  body.size = variant == 0 ? 256 : 512;
  body.offset = zero_vector;
  flame.draw_kind = 3;
  flame.frame = 3;
  flame.size = 256;
  flame.offset = {0, -1024, 0};
  flame.local_orientation = mat_identity;
}

void Rocket::Update() {
  // The trail point is added before the step, so it lags the drawn position by one frame.
  if (variant != 7) trail.Add_Point(position);
  if (dying_time != 0) {
    Impact_Step();
  } else {
    // The step is traced before it is taken. A hit sets dying_time, and the shot then stays where
    // the trace left it.
    Move_And_Collide();
    if (dying_time == 0) {
      position = vec_add(position, step_of(shot_velocity));
      step_count += 1;
    }
  }
  light_add(position.x, position.y, position.z, SHOT_LIGHT);
  flame.frame = 3 + Clock_Parity();
}

void Rocket::Move_And_Collide() { Trace_Rocket_Step(*this, blast_radius, ground_sound, object_sound); }

void Rocket::Impact_Step() { Explosion_Animation(*this, time_step); }

void Rocket::Draw() {
  if (variant != 7) trail.Draw();
  ModelPart* parts[] = {&body, &flame};
  // The flame is last in the array, so while the rocket is dying only the body is drawn.
  Draw_Shot_Parts(parts, dying_time == 0 ? 2 : 1);
}

// --- Guided missiles ---

GuidedMissile::GuidedMissile(int32_t model, int32_t body_size, int32_t flame_size, int32_t flame_back,
                             int32_t blast)
    : blast_radius(blast) {
  radius = SHOT_RADIUS;
  body.draw_kind = 0;
  body.model = model;
  body.size = body_size;
  body.offset = zero_vector;
  flame.draw_kind = 3;
  flame.frame = 3;
  flame.size = flame_size;
  flame.offset = {0, -flame_back, 0};
  flame.local_orientation = mat_identity;
}

// The target is held by net id and looked up on every call, so the missile keeps no pointer to an
// object that might be removed.
GameObject* GuidedMissile::Target() const { return target_id == NO_NET_ID ? nullptr : Find_Object_By_Id(target_id); }

void GuidedMissile::Set_Target(const GameObject* object) { target_id = object ? object->net_id : NO_NET_ID; }

// 8 per nominal frame at time_step 1024; the nuke overrides this to 16.
int32_t GuidedMissile::Speed_Up() const { return time_step >> 7; }

// Gives 0 or 128, so the flame blinks between hidden and size 128 instead of keeping its
// constructor size.
int32_t GuidedMissile::Flame_Flicker() const { return (rtl_rand() + 64) & 0x80; }

void GuidedMissile::Update() {
  // The first update takes the launch speed from the fast length of shot_velocity. Later updates
  // ignore shot_velocity's length.
  if (speed_set == 0) {
    speed = vec_length_fast(shot_velocity);
    speed_set = 1;
  }
  // Speed grows until it reaches 2048 and can overshoot by one increment.
  if (speed < TOP_SPEED) speed += Speed_Up();
  if (dying_time != 0) {
    Impact_Step();
  } else {
    Move_And_Collide();
    if (dying_time == 0) {
      // Velocity is rebuilt along the forward axis every frame, so Steer changes course only by
      // turning the orientation.
      shot_velocity = vec_scale(orientation.axis1, speed);
      position = vec_add(position, step_of(shot_velocity));
      step_count += 1;
    }
    // A target that left the world is not followed.
    GameObject* target = Target();
    if (target) {
      Steer(*target);
      // A dying target is steered at one more time and then dropped.
      if (target->dying_time != 0) target_id = NO_NET_ID;
    } else {
      target_id = NO_NET_ID;
    }
    // Acquire_Target is tried every frame while no target is held, including the frame the missile
    // blasted.
    if (target_id == NO_NET_ID) Acquire_Target();
  }
  light_add(position.x, position.y, position.z, SHOT_LIGHT);
  flame.frame = 3 + Clock_Parity();
  flame.size = Flame_Flicker();
  trail.Add_Point(position);
}

void GuidedMissile::Steer(const GameObject& target) {
  // The fast-normalised direction to the target's body is projected on the right and up axes. A
  // component within 16 leaves that axis alone; otherwise a fixed turn is applied, and yaw and
  // pitch can both turn in the same frame.
  const FixVector t = vec_normalize_fast(vec_sub(target.body.position, position));
  const int32_t right = vec_dot(t, orientation.axis0);
  const int32_t up = vec_dot(t, orientation.axis2);
  const int32_t a = time_step >> 5;
  // The negated step is what gets shifted, and the arithmetic shift rounds down: time_step 1000
  // gives a = 31 but minus_a = -32.
  const int32_t minus_a = (-time_step) >> 5;
  if (right > STEER_DEADBAND) orientation = mat_mul(orientation, mat_from_angles(minus_a, 0, 0));
  if (right < -STEER_DEADBAND) orientation = mat_mul(orientation, mat_from_angles(a, 0, 0));
  if (up > STEER_DEADBAND) orientation = mat_mul(orientation, mat_from_angles(0, a, 0));
  if (up < -STEER_DEADBAND) orientation = mat_mul(orientation, mat_from_angles(0, minus_a, 0));
}

void GuidedMissile::Ground_Blast() {
  blast_at(*this, blast_radius);
  terrain_crater_large(position.x, position.y, position.z);
  smoke_at(position, 512, 1200);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
}

void GuidedMissile::Contact_Blast() {
  blast_at(*this, blast_radius);
  Play_Sound_3D(SOUND_EXPLOSION, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
}

void GuidedMissile::Move_And_Collide() {
  if (step_count < FUSE_ARMED_STEP) return;
  // Nothing collides for the first five steps. The ground counts as hit within 256 below z, with
  // the sum widened to 64 bits so it cannot overflow. Back_To_Ground moves the missile onto the
  // crossing before the blast.
  if (int64_t{terrain_height(position.x, position.y)} + MISSILE_CLEARANCE > position.z) {
    Back_To_Ground(*this);
    Ground_Blast();
    ground_hit = 1;
  }
  World_Exit_Test(MAX_MISSILE_HEIGHT);
  Scan_Cell_Contacts(BUILDING_LOOK_AHEAD, false, 0);
}

// The contact distance is half of unit radius plus blast radius; for example, 1000 and 3000 give
// 2000. The second argument is unused.
int32_t GuidedMissile::Unit_Threshold(const Bot& unit, int32_t) const {
  return static_cast<int32_t>((int64_t{unit.radius} + blast_radius) >> 1);
}

void GuidedMissile::On_Unit_Contact(Bot&, FixVector) { Contact_Blast(); }

// The missile moves to the contact point first, so the blast centres there.
void GuidedMissile::On_Building_Contact(GameObject&, FixVector at) {
  position = at;
  Contact_Blast();
}

void GuidedMissile::Impact_Step() { Explosion_Animation(*this, time_step); }

void GuidedMissile::Draw() {
  trail.Draw();
  ModelPart* parts[] = {&body, &flame};
  Draw_Shot_Parts(parts, dying_time == 0 ? 2 : 1);
}

// Homing and radar missiles share model 712 and the ordinary shot blast radius.
HomingMissile::HomingMissile(int32_t variant_number) : GuidedMissile(712, 1024, 512, 1024, SHOT_BLAST_RADIUS),
                                                       variant(variant_number) {}

void HomingMissile::Draw() {
  // Variant 2 flies as a star flare with no trail and shows only its body while exploding.
  if (variant != 2) {
    GuidedMissile::Draw();
  } else if (dying_time == 0) {
    draw_star_flare(position, 64);
  } else {
    ModelPart* parts[] = {&body};
    Draw_Shot_Parts(parts, 1);
  }
}

// Searches every team list, from the highest team down, for the object most nearly ahead: within
// fast distance 65536 and with cosine above 512. The strict comparison keeps the first one found
// on a tie. No team is excluded; only the missile itself and objects marked for removal are
// skipped. If nothing is found, target_id stays unset and Update tries again next frame.
void HomingMissile::Acquire_Target() {
  int32_t best = SEARCH_COSINE;
  const GameObject* chosen = nullptr;
  for (int t = std::clamp<int32_t>(team_count, 0, MAX_TEAMS) - 1; t >= 0; --t) {
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      const GameObject* u = n->object;
      if (u == this) continue;
      const FixVector d = vec_sub(u->position, position);
      if (vec_length_fast(d) >= SEARCH_RANGE) continue;
      const int32_t cosine = vec_dot(vec_normalize_fast(d), orientation.axis1);
      if (cosine > best && u->remove == 0) {
        best = cosine;
        chosen = u;
      }
    }
  }
  if (chosen) Set_Target(chosen);
}

// Radar and nuke missiles take fire_target at construction instead of searching a cone.
RadarMissile::RadarMissile() : GuidedMissile(712, 1024, 512, 1024, SHOT_BLAST_RADIUS) { Set_Target(fire_target); }

// The nuke uses model 711, a body five times as large and its own blast radius.
NukeMissile::NukeMissile() : GuidedMissile(711, 5120, 1024, 2048, NUKE_BLAST_RADIUS) { Set_Target(fire_target); }

// Twice the ordinary speed-up. The nuke's flame blinks between 0 and 256.
int32_t NukeMissile::Speed_Up() const { return time_step >> 6; }

int32_t NukeMissile::Flame_Flicker() const { return (rtl_rand() + 128) & 0x100; }

// After the blast comes a non-positional sound, a crater of size 20 and a white fade of 80, all
// centred on the missile's final position.
void NukeMissile::Detonate() {
  // The ring lists itself among the effects; without that list it would belong to nobody.
  if (world_lists[LIST_EFFECTS])
    new ShockRing(RING_AMPLITUDE, RING_SPEED, RING_RADIUS, position.x, position.y, position.z);
  blast_at(*this, blast_radius);
  Play_Sound(SOUND_NUKE_BLAST);
  terrain_make_crater(position.x, position.y, position.z, NUKE_CRATER);
  palette_fade_white(NUKE_FLASH);
  dying_time = 1;
}

void NukeMissile::Ground_Blast() { Detonate(); }

void NukeMissile::Contact_Blast() { Detonate(); }

void NukeMissile::Impact_Step() {
  // The animation runs at half rate, so removal comes after about sixteen nominal frames instead
  // of eight. Each frame also scatters a ground fire of size 1000..5095 around the blast.
  Explosion_Animation(*this, time_step >> 1);
  const int32_t dx = rtl_rand() % 15000 - 7500;
  const int32_t dy = rtl_rand() % 15000 - 7500;
  const int32_t dz = rtl_rand() % 6000;
  const int32_t size = (rtl_rand() & 0xFFF) + 1000;
  Spawn_Effect(EffectKind::GroundFire, position.x + dx, position.y + dy, position.z + dz, size, No_Effect_Owner);
}
