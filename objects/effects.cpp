/*
 * Runs the short-lived world effects: explosions, smoke, impact flashes, ground fires, lightning,
 * teleport arrivals and debris. Each constructor builds a body, either a sprite of a frame and
 * size or a model, and copies its box for hit tests and blasts. Update moves or ages the body and
 * sets remove once the effect has run its course; Draw queues the body and flushes the draw list.
 * Several kinds use dying_time as a plain counter, started at -1 to mark the first update. Effects
 * take blast damage only while takes_damage_ is set, and a ground fire deals fire damage to its
 * cell on every update.
 */
#include "objects/effects.h"

#include <algorithm>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

// Sprite draw kinds: the 128-texel explosion sprite in 640x480, the 64-texel one in 320x200.
uint8_t sprite_kind() { return svga_mode ? 6 : 4; }

constexpr int32_t EFFECT_DAMAGE_LIMIT = 10240;
constexpr int32_t MAX_EXPLOSION_SIZE = 12288;
constexpr int32_t MAX_SPRITE_SIZE = 8192;
constexpr int32_t MAX_FIRE_SIZE = 6144;
// An aging effect is done once its age reaches 7 nominal frames.
constexpr int32_t AGE_LIMIT_FRAMES = 6;
// A blown-apart effect goes once its dying count passes this.
constexpr int32_t DYING_UPDATES = 6;
constexpr int32_t SOUND_LOUDNESS = 50;
constexpr int32_t LOOP_LOUDNESS = 40;

constexpr int32_t FLASH_FIRST_FRAME = 34;
constexpr int32_t FLASH_UPDATES = 2;
constexpr int32_t FIRE_FIRST_FRAME = 16;
constexpr int32_t FIRE_LAST_SIZE = 512;

constexpr int32_t STRIKE_INTERVAL = 50;  // a strike every 51 updates
constexpr int32_t STRIKE_SHOWN = 15;
constexpr int32_t BOLT_TOP = 30720;
constexpr int32_t BOLT_JITTER = 100;

constexpr int TELEPORT_PRIORITY = 9;
constexpr int TELEPORT_LOUDNESS = 100;
constexpr int32_t TELEPORT_LIFT = 2048;
constexpr int32_t TELEPORT_CLEARANCE = 1024;
constexpr int32_t TELEPORT_JITTER = 80;
// The four corners the bolts ring, in order; the model must reach the highest.
constexpr int TELEPORT_CORNERS[4] = {0, 1, 5, 4};
constexpr int32_t TELEPORT_MIN_VERTICES = 6;

}  // namespace

// --- Common ---

WorldEffect::WorldEffect() {
  // The body starts undamaged, visible, unturned and without offset, with a damage limit of 10240.
  position = zero_vector;
  orientation = mat_identity;
  body.orientation = mat_identity;
  net_id = 0;
  remove = 0;
  body.damage = 0;
  body.damage_limit = EFFECT_DAMAGE_LIMIT;
  body.hidden = 0;
  body.explode_time = 0;
  body.offset = zero_vector;
  dying_time = 0;
}

void WorldEffect::Make_Sprite(int32_t frame, int32_t size) {
  // The effect's box is copied only after Fit_Bounds has sized the body for the new frame and
  // size.
  body.frame = frame;
  body.size = size;
  body.draw_kind = sprite_kind();
  body.Fit_Bounds();
  box_min = body.box_min;
  box_max = body.box_max;
}

void WorldEffect::Take_Box(int radius_shift) {
  box_min = body.box_min;
  box_max = body.box_max;
  // The reach is the box diagonal's length shifted down: shift 1 gives half the diagonal, shift 3
  // an eighth.
  radius = vec_length_fast(vec_sub(box_max, box_min)) >> radius_shift;
}

int WorldEffect::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // A cheap box test relative to the body comes first; only a segment that enters the box goes on
  // to the body's own test.
  const FixVector q0 = vec_sub(p0, body.position), q1 = vec_sub(p1, body.position);
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return 0;
  return body.Hit_Segment(p0, p1, hit, false);
}

int WorldEffect::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // A blast reaches the effect when the centre distance is below the blast radius plus its own
  // radius, summed in 64 bits. With radius 2000 and own radius 500, that means a distance under
  // 2500.
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  // Without takes_damage_ the effect still answers 1 (reached) but adds no damage.
  if (takes_damage_) body.damage = wrap_add(body.damage, amount);
  return 1;
}

void WorldEffect::Draw_Body() {
  if (!body.hidden) draw_list_insert(&body);
  // draw_far selects the unclipped flush; otherwise the list is flushed with clipping.
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

// --- Explosions, smoke clouds, smoke ---

void AgingEffect::Update() {
  // While explode_time is set, the count gains one here and one in this class's Dying_Step. From
  // 0, the dying sound plays on the first such update and remove is set on the fourth, at count 8.
  if (body.explode_time != 0) ++dying_time;
  if (dying_time != 0) Dying_Step();
  body.Update();
  age = wrap_add(age, Age_Step());
  if ((age >> 10) > AGE_LIMIT_FRAMES) remove = 1;
  // The frame advances one per whole frame of age from First_Frame and is held at Last_Frame.
  body.frame = std::min(First_Frame() + (age >> 10), Last_Frame());
  // The height is placed before the offset is added, so the body follows the new height in the
  // same update.
  Place_Height();
  body.position = vec_add(position, body.offset);
}

void AgingEffect::Draw() {
  // Kinds without keeps_draw_kind_ take the sprite kind for the current video mode at every draw.
  if (!keeps_draw_kind_) body.draw_kind = sprite_kind();
  Draw_Body();
}

void AgingEffect::Dying_Step() {
  if (dying_time == 1 && Dying_Sound() >= 0)
    Play_Sound_3D(Dying_Sound(), position, Dying_Priority(), SOUND_LOUDNESS, 0);
  ++dying_time;
  if (dying_time > DYING_UPDATES) remove = 1;
}

Explosion::Explosion(int32_t size) {
  // The size is doubled and capped at 12288: 4000 becomes 8000, and 7000 becomes 12288.
  Make_Sprite(8, std::min(wrap_add(size, size), MAX_EXPLOSION_SIZE));
  // The blast reach is only an eighth of the box diagonal here, against half for the smoke kinds.
  Take_Box(3);
  body.offset.z = fix_mul(body.size, 800);
  keeps_draw_kind_ = true;
}

// Aging at a third of time_step, an explosion lasts three times as many updates as a smoke cloud
// at the same step.
int32_t Explosion::Age_Step() const { return time_step / 3; }
void Explosion::Place_Height() { position.z = terrain_height(position.x, position.y); }

SmokeCloud::SmokeCloud(int32_t size) {
  Make_Sprite(24, std::min(size, MAX_SPRITE_SIZE));
  Take_Box(1);
  // Offsetting by -box_min.z puts the bottom of the sprite's box at the effect's position.
  body.offset.z = -body.box_min.z;
}

int32_t SmokeCloud::Age_Step() const { return time_step; }
// The cloud sits half its size above the ground under it.
void SmokeCloud::Place_Height() { position.z = wrap_add(terrain_height(position.x, position.y), body.size / 2); }

Smoke::Smoke(int32_t size) {
  Make_Sprite(0, std::min(size, MAX_SPRITE_SIZE));
  Take_Box(1);
}

int32_t Smoke::Age_Step() const { return time_step; }

// --- Impact flash ---

ImpactFlash::ImpactFlash(int32_t size) {
  Make_Sprite(0, std::min(size, MAX_SPRITE_SIZE));
  // The blast reach is fixed at 20480 instead of coming from the box.
  radius = 20480;
  body.offset.z = -body.box_min.z;
}

void ImpactFlash::Update() {
  // The flash counts its own updates and is removed once the count passes 2, on its third update.
  ++dying_time;
  body.Update();
  if (dying_time > FLASH_UPDATES) remove = 1;
  // Each update picks one of three frames from 34, so the flash flickers.
  body.frame = FLASH_FIRST_FRAME + rtl_rand() % 3;
  body.position = vec_add(position, body.offset);
}

void ImpactFlash::Draw() {
  body.draw_kind = sprite_kind();
  Draw_Body();
}

void ImpactFlash::Dying_Step() {
  ++dying_time;
  if (dying_time > DYING_UPDATES) remove = 1;
}

// --- Ground fire ---

GroundFire::GroundFire(int32_t size, int32_t owner) : owner_id(owner) {
  Make_Sprite(FIRE_FIRST_FRAME, std::min(size, MAX_FIRE_SIZE));
  Take_Box(1);
  body.offset.z = -body.box_min.z;
  // Fires made together do not flicker in step.
  age = rtl_rand() % 8192;
}

void GroundFire::Update() {
  position.z = terrain_height(position.x, position.y);
  body.Update();
  age = wrap_add(age, time_step >> 1);
  // Age grows by half a time step, so the frame changes every second nominal frame and cycles
  // through 8 frames from FIRE_FIRST_FRAME; the random start sets the phase.
  body.frame = FIRE_FIRST_FRAME + ((age >> 10) & 7);
  // About 1/256 of the size per nominal frame.
  body.size = wrap_sub(body.size, fix_mul(body.size >> 6, time_step >> 2));
  // The box, reach and offset are refitted after the shrink, so the fire stays on the ground and
  // its blast reach shrinks with it.
  body.Fit_Bounds();
  Take_Box(1);
  body.offset.z = -body.box_min.z;
  body.position = vec_add(position, body.offset);
  // Fire damage is applied every update with radius equal to the size. At time_step 1024 and size
  // 6144, the amount is 6144 * 16 / 1024 = 96.
  Area_Damage(position.x, position.y, position.z, body.size, fix_mul(body.size, time_step >> 6), owner_id,
              Fire_Damage_Class);
  // Shrinking by about 1/256 per nominal frame, a fire of 6144 falls below 512 after roughly 640
  // nominal frames.
  if (body.size < FIRE_LAST_SIZE) remove = 1;
  // nearest_fire_distance is shared by all fires. A fire closer than it moves the fire_loop sound
  // to itself and lowers the distance, so the loop follows the nearest fire checked.
  if (dying_time == 0) {
    const int32_t d = vec_length_fast(vec_sub(position, camera.position));
    if (d < nearest_fire_distance) {
      Play_Loop_Sound_3D(SOUND_FIRE_LOOP, position, &fire_loop, 0, LOOP_LOUDNESS);
      nearest_fire_distance = d;
    }
  }
}

void GroundFire::Draw() {
  body.draw_kind = sprite_kind();
  Draw_Body();
}

void GroundFire::Dying_Step() {
  ++dying_time;
  if (dying_time > DYING_UPDATES) remove = 1;
}

// --- Lightning ---

Lightning::Lightning(int32_t strike_range) : range(strike_range) {
  // Lightning takes no blast damage; model 0 only gives the body a box.
  takes_damage_ = false;
  body.model = 0;
  body.draw_kind = 0;
  body.Fit_Bounds();
  Take_Box(1);
  // dying_time is the strike clock, -1 before the first update.
  dying_time = -1;
}

void Lightning::Update() {
  FixVector& strike = body.position;
  // The first strike is at the effect's own point and height, not on the ground.
  if (dying_time < 0) strike = position;
  ++dying_time;
  // After 50 the clock restarts at 0 and a new strike point is chosen on the ground.
  if (dying_time > STRIKE_INTERVAL) {
    dying_time = 0;
    strike = position;
    strike.z = terrain_height(position.x, position.y);
    // Without a square to spread over (an event or console size of 0) it strikes its own point.
    if (range >= 1) {
      // With range 10 the span is 10240 and half is 5120, so for a non-negative draw the offset
      // lies in -5120..5119. The additions are done unsigned so the sum wraps.
      const int64_t span = int64_t{range} * FIX_ONE;
      const int64_t half = int64_t{range / 2} * FIX_ONE;
      strike.x = static_cast<int32_t>(static_cast<uint32_t>(strike.x) +
                                      static_cast<uint32_t>(rtl_rand() % span - half));
      strike.y = static_cast<int32_t>(static_cast<uint32_t>(strike.y) +
                                      static_cast<uint32_t>(rtl_rand() % span - half));
    }
  }
  // For clock values 0..14 of each strike, the ground at the strike's cell coordinates is darkened
  // by a random amount.
  if (dying_time < STRIKE_SHOWN) terrain_paint_shadow(strike.x >> 10, strike.y >> 10, 10 + rtl_rand() % 15);
}

void Lightning::Draw() {
  // The bolt is drawn in the same 15 updates as the ground darkening.
  if (dying_time > STRIKE_SHOWN - 1) return;
  const FixVector& strike = body.position;
  // The bolt runs from the strike point up to a point one unit across, at height BOLT_TOP.
  draw_lightning(strike, {wrap_add(strike.x, FIX_ONE), strike.y, BOLT_TOP}, BOLT_JITTER);
}

// Any dying ends the lightning at once.
void Lightning::Dying_Step() { remove = 1; }

// --- Teleport ---

TeleportIn::TeleportIn(FixVector at, int32_t duration) {
  takes_damage_ = false;
  position = at;
  body.draw_kind = 0;
  body.model = TELEPORT_MODEL;
  body.Fit_Bounds();
  Take_Box(1);
  body.offset.z = -body.box_min.z;
  // -1 marks the first update, which plays the arrival sound.
  dying_time = -1;
  // The duration in nominal frames becomes time units by a shift done unsigned, so a large value
  // wraps.
  time_left = static_cast<int32_t>(static_cast<uint32_t>(duration) << 10);
}

void TeleportIn::Update() {
  if (dying_time == -1) {
    Play_Sound_3D(SOUND_DOOR_OPEN, position, TELEPORT_PRIORITY, TELEPORT_LOUDNESS, 0);
    dying_time = 0;
  }
  // The body is raised 2048 above the position but is never less than 1024 above the ground there.
  body.position = vec_add(position, {0, 0, TELEPORT_LIFT});
  const int32_t floor = wrap_add(terrain_height(position.x, position.y), TELEPORT_CLEARANCE);
  if (body.position.z < floor) body.position.z = floor;
  body.orientation = orientation;
  time_left = wrap_sub(time_left, time_step);
  // Once time_left drops below 0, Dying_Step plays the wipe sound and removes the effect.
  if (time_left < 0) Dying_Step();
}

void TeleportIn::Draw() {
  Draw_Body();
  // A frame from a user's library may be smaller than the starter's; it is not read past its end.
  const Polyhedron* frame = poly_list[body.model];
  // Vertex 5 is read, so at least 6 vertices are needed; a missing model draws nothing beyond the
  // body.
  if (!frame || frame->vertex_count < TELEPORT_MIN_VERTICES) return;
  FixVector corner[4];
  for (int i = 0; i < 4; ++i) {
    // 32-bit products, as the turned corners have always been drawn.
    const FixVector v = frame->vertices[TELEPORT_CORNERS[i]];
    const FixMatrix& m = body.orientation;
    auto mul = [](int32_t a, int32_t b) {
      return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> 10;
    };
    FixVector turned;
    turned.x = wrap_add(wrap_add(mul(m.axis0.x, v.x), mul(m.axis1.x, v.y)), mul(m.axis2.x, v.z));
    turned.y = wrap_add(wrap_add(mul(m.axis0.y, v.x), mul(m.axis1.y, v.y)), mul(m.axis2.y, v.z));
    turned.z = wrap_add(wrap_add(mul(m.axis0.z, v.x), mul(m.axis1.z, v.y)), mul(m.axis2.z, v.z));
    corner[i] = vec_add(turned, body.position);
  }
  // The bolts join corners 0-1, 1-5, 5-4 and 4-0 round the ring.
  for (int i = 0; i < 4; ++i) draw_lightning(corner[i], corner[(i + 1) % 4], TELEPORT_JITTER);
}

void TeleportIn::Dying_Step() {
  Play_Sound_3D(SOUND_SCREEN_WIPE, position, TELEPORT_PRIORITY, TELEPORT_LOUDNESS, 0);
  remove = 1;
}

// --- Debris ---

Debris::Debris(FixVector velocity) : fall_velocity(velocity) {
  takes_damage_ = false;
  body.model = 0;
  body.draw_kind = 0;
  body.Fit_Bounds();
  Take_Box(1);
  body.offset.z = -body.box_min.z;
  dying_time = -1;
}

void Debris::Update() {
  if (dying_time == -1) {
    // On the first update only, the body starts one time step along fall_velocity with a random
    // roll and pitch.
    dying_time = 0;
    body.position = vec_add(position, vec_scale(fall_velocity, time_step));
    const int32_t roll = rtl_rand() % 50 - 100;
    const int32_t pitch = rtl_rand() % 50 - 100;
    body.orientation = mat_mul(orientation, mat_from_angles(0, pitch, roll));
  }
  // Debris falls only while above the ground: each update the z velocity drops by time_step >> 6
  // and the body moves. Once it reaches the ground it stays, and only Dying_Step removes it.
  if (terrain_height(body.position.x, body.position.y) < body.position.z) {
    fall_velocity.z = wrap_sub(fall_velocity.z, time_step >> 6);
    body.position = vec_add(body.position, vec_scale(fall_velocity, time_step));
  }
}

void Debris::Draw() {
  // Hidden debris is not drawn, and visible debris is always flushed with clipping.
  if (body.hidden) return;
  draw_list_insert(&body);
  draw_list_flush_clipped();
}

void Debris::Dying_Step() { remove = 1; }
