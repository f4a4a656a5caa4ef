/*
 * Implements placed and thrown mines and the rolling mine. Each frame Update either drops a thrown
 * mine under gravity or, once it has landed, runs the ground step (a no-op for plain mines, slope
 * rolling for RollingMine), checks its grid cell for a moving unit that is not a mine, and turns a
 * set-off body into one blast followed by Dying_Step's scorch marks and removal. Settle runs after
 * every branch to land the mine and hold it to the ground, and Place_Parts comes last so the drawn
 * body uses this frame's position and roll. Stats come from a three-entry table chosen by a
 * clamped variant.
 */
#include "objects/mine.h"

#include <algorithm>
#include <cstdlib>

#include "mission/state.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

// Per-variant stats. A rolling_model of 0 gives a rolling mine of that variant model 0.
struct MineVariant {
  int32_t blast_radius, blast_damage, trigger_radius, model, rolling_model;
};
constexpr MineVariant VARIANTS[3] = {
    {10240, 2048, 8192, 135, 134},
    {15360, 4096, 13312, 135, 0},
    {15360, 6144, 13312, 135, 0},
};

// Out-of-range variants clamp to the nearest entry: -1 gives variant 0 and 5 gives variant 2.
const MineVariant& variant_of(int32_t variant) { return VARIANTS[std::clamp(variant, 0, 2)]; }

constexpr int32_t MINE_BOX = 2048;
constexpr int32_t MINE_DAMAGE_LIMIT = 1024;
constexpr int32_t MINE_SKILL = 9;
constexpr int32_t MINE_RADIUS = 10;
constexpr int32_t MINE_LOUDNESS = 50;
// Scorch marks grow from 5 to 8 cells over the first four nominal frames of dying; the mine
// goes after eight.
constexpr int32_t SCORCH_FRAMES = 4;
constexpr int32_t SCORCH_BASE_RADIUS = 5;
constexpr int32_t DYING_FRAMES = 7;

constexpr int32_t ROLLING_MASS = 10240;
constexpr int32_t ROLLING_DRAG = 64;
constexpr int32_t SLOPE_SAMPLE = 2048;
constexpr int32_t MAX_TILT = 512;
constexpr int32_t MAX_ACCELERATION = 1024;
constexpr int32_t MAX_ROLL_STEP = 3072;
constexpr int32_t MIN_TURN_STEP = 32;
constexpr int32_t MIN_ROLL_STEP = 16;

}  // namespace

// Only mines built through this constructor get radius 10. The rolling mine calls the two-argument
// constructor directly and skips this step.
Mine::Mine(int32_t variant) : Mine(variant, variant_of(variant).model) {
  radius = MINE_RADIUS;
}

// Requests the blast sound for as long as the mine exists, and the destructor releases it, so each
// mine holds exactly one request.
Mine::Mine(int32_t variant, int32_t model) {
  const MineVariant& v = variant_of(variant);
  remote_owned = 0;
  armour_class = 0;
  net_id = 0;
  team = MINE_TEAM;
  owner_id = 0;
  blast_radius = v.blast_radius;
  blast_damage = v.blast_damage;
  trigger_radius = v.trigger_radius;
  box_min = {-MINE_BOX, -MINE_BOX, -MINE_BOX};
  box_max = {MINE_BOX, MINE_BOX, MINE_BOX};
  body.model = model;
  body.draw_kind = 0;
  // Check_Trigger sets the mine off by raising damage above this limit.
  body.damage_limit = MINE_DAMAGE_LIMIT;
  body.damage = 0;
  body.offset = zero_vector;
  body.Fit_Bounds();
  skill = MINE_SKILL;
  landed = 1;
  velocity = zero_vector;
  aim_yaw = aim_pitch = 0;
  turn_rate = 0;
  ai_mode = AI_ATTACK;
  dying_time = 0;
  Request_Sound(SOUND_MINE_BLAST);
}

Mine::~Mine() { Unrequest_Sound(SOUND_MINE_BLAST); }

void Mine::Update() {
  if (!body.hidden) body.Update();
  // Only a landed mine can blast or trigger. Ground_Step runs first, so a rolling mine has already
  // moved when the trigger check runs.
  if (landed) {
    Ground_Step();
    if (dying_time != 0) {
      Dying_Step();
    } else {
      // The blast is dealt once, because dying_time becomes nonzero here and later frames take the
      // Dying_Step branch. Attack still runs on this frame.
      if (body.explode_time != 0) {
        dying_time = 1;
        Area_Damage(position.x, position.y, position.z, blast_radius, blast_damage, owner_id, Blast_Damage_Class);
        Play_Sound_3D(SOUND_MINE_BLAST, position, 0, MINE_LOUDNESS, 0);
      }
      Attack();
    }
  } else {
    // Thrown: gravity of 16 per nominal frame. Shot down in the air it dies without a blast.
    velocity.z = wrap_add(velocity.z, (-time_step) >> 6);
    // Velocity changes before the move, so this frame's fall already uses the new speed. The
    // arithmetic shift rounds a short step's pull downward, so the pull is never zero.
    position = vec_add(position, vec_scale(velocity, time_step));
    if (dying_time != 0) Dying_Step();
    else if (body.explode_time != 0) dying_time = 1;
  }
  // Settle follows every branch, so a thrown mine that reaches the ground lands on this frame.
  // Place_Parts comes last so the parts use the settled position.
  Settle();
  Place_Parts();
}

// Landing is one-way: nothing here clears landed, and from then on z follows the terrain height
// every frame.
void Mine::Settle() {
  const int32_t ground = terrain_height(position.x, position.y);
  if (ground >= position.z) landed = 1;
  if (landed) position.z = ground;
}

void Mine::Attack() { Check_Trigger(); }

void Mine::Check_Trigger() {
  if (!landed) return;
  // Wraps rather than clamps: a mine off the map watches a cell on its other side.
  const int cx = (position.x >> GRID_CELL_SHIFT) & (GRID_SIDE - 1);
  const int cy = (position.y >> GRID_CELL_SHIFT) & (GRID_SIDE - 1);
  // The cell array is x-major. Only the mine's own cell is searched, so a unit inside
  // trigger_radius but in a neighbouring cell is not seen.
  const ObjectListNode* cell = sector_grid[cx * GRID_SIDE + cy];
  // The walk starts at the node after the cell's own node. target ends as the last unit visited,
  // whether or not that unit set the mine off.
  for (const ObjectListNode* n = cell ? cell->next : nullptr; n; n = n->next) {
    GameObject* unit = n->object;
    target = unit;
    // All three conditions must hold: fast distance below trigger_radius, a team other than 16,
    // and fast speed above 50. The mine is set off by raising its damage past damage_limit, not by
    // blasting here.
    if (vec_length_fast(vec_sub(position, unit->position)) < trigger_radius && unit->team != MINE_TEAM &&
        vec_length_fast(unit->velocity) > MINE_TRIGGER_SPEED)
      body.damage = body.damage_limit + 1;
  }
}

// dying_time starts at 1 and gains time_step on each call, so t counts nominal frames. The scorch
// radius is 5, 6, 7 and 8 for t from 0 to 3, and removal comes once t reaches 8. Fire_Death_Events
// runs on every dying step, not just once.
void Mine::Dying_Step() {
  const int32_t t = dying_time >> 10;
  Fire_Death_Events(*this, position.x, position.y);
  if (body.hidden || t > DYING_FRAMES) remove = 1;
  if (t < SCORCH_FRAMES) terrain_paint_shadow(position.x >> 10, position.y >> 10, t + SCORCH_BASE_RADIUS);
  // With a network link, the state is sent at once on each dying frame.
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
}

void Mine::Draw_Parts() {
  draw_list_insert(&body);
  draw_list_flush_clipped();
}

int Mine::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // The box is only translated, not rotated, so it stays axis-aligned whatever the mine's
  // orientation. It is a quick reject before the exact body test.
  const FixVector q0 = vec_sub(p0, position), q1 = vec_sub(p1, position);
  if (!segment_box_entry(q0, q1, box_min, box_max, hit) || body.hidden) return 0;
  if (!body.Hit_Segment(p0, p1, hit, false)) return 0;
  hit_armour = armour_class;
  return 1;
}

int Mine::Blast_Hit(FixVector centre, int32_t reach, int32_t amount) {
  // The sum is widened to 64 bits so a large reach cannot overflow. A blast centre exactly at
  // reach + radius misses, and a hit adds its full amount to body damage.
  if (vec_length_fast(vec_sub(centre, position)) >= int64_t{reach} + radius) return 0;
  body.damage = wrap_add(body.damage, amount);
  return 1;
}

// Both overrides skip any ground-unit handling and go straight to Bot's versions.
void Mine::Merge_Net_Damage(const BotNetState& record) { Bot::Merge_Net_Damage(record); }
void Mine::Export_Net_Damage() { Bot::Export_Net_Damage(); }

// --- Rolling mine ---

RollingMine::RollingMine(int32_t variant) : Mine(variant, variant_of(variant).rolling_model) {
  mass = ROLLING_MASS;
  drag = ROLLING_DRAG;
  roll_angle = 0;
  bob_height = 512;
  roll_radius = 512;
}

// Follow_Terrain must run first: it adds the slope push that Move then turns into acceleration and
// clears.
void RollingMine::Ground_Step() {
  Follow_Terrain();
  Move();
}

// Does not pin z, because Follow_Terrain already sets it on each ground step and the lift is drawn
// through bob_height.
void RollingMine::Settle() {
  if (terrain_height(position.x, position.y) >= position.z) landed = 1;
}

// Samples the terrain 2048 ahead, behind, left and right along the mine's own axes. Each slope is
// the quartered height drop toward the front or the right. For example, back 1000 and front 600
// give slope_f 100 and pitch -100, which is inside the ±512 tilt clamp. The side tilt is quartered
// a second time.
void RollingMine::Follow_Terrain() {
  const FixVector ahead = vec_scale(orientation.axis1, SLOPE_SAMPLE);
  const FixVector side = vec_scale(orientation.axis0, SLOPE_SAMPLE);
  const FixVector front = vec_add(position, ahead), back = vec_sub(position, ahead);
  const FixVector right = vec_add(position, side), left = vec_sub(position, side);
  const int32_t slope_f = (terrain_height(back.x, back.y) - terrain_height(front.x, front.y)) >> 2;
  const int32_t slope_s = (terrain_height(left.x, left.y) - terrain_height(right.x, right.y)) >> 2;

  FixVector slide = vec_add(vec_scale(orientation.axis1, slope_f), vec_scale(orientation.axis0, slope_s));
  // Only the horizontal push is kept; z comes from the terrain below.
  slide.z = 0;
  // A ball rolls off a slope sixteen times as readily as a walker slides.
  slide = vec_scale(vec_scale(slide, fix_mul(mass, gravity)), 256);
  push_force = vec_add(push_force, slide);

  pitch = std::clamp(-slope_f, -MAX_TILT, MAX_TILT);
  roll = std::clamp((-slope_s) >> 2, -MAX_TILT, MAX_TILT);
  position.z = terrain_height(position.x, position.y);
}

void RollingMine::Move() {
  // Drag acts as a force before the mass divide. The resulting acceleration is capped at length
  // 1024 and added to velocity once per call, without scaling by time_step.
  push_force = vec_sub(push_force, vec_scale(velocity, drag));
  FixVector a = vec_div(push_force, mass);
  if (vec_length_fast(a) > MAX_ACCELERATION) a = vec_scale(vec_normalize(a), MAX_ACCELERATION);
  // The heading uses the previous call's turn_rate, so turning toward the travel direction lags
  // one step.
  heading = wrap_add(heading, fix_mul(turn_rate, time_step));
  orientation = mat_from_angles(heading, pitch, roll);
  velocity = vec_add(velocity, a);

  // Position moves by roll_step (velocity times 64, capped at length 3072), not by velocity.
  roll_step = vec_scale(velocity, 64);
  if (vec_length_fast(roll_step) > MAX_ROLL_STEP) roll_step = vec_scale(vec_normalize(roll_step), MAX_ROLL_STEP);

  // Steer the forward axis into the direction of travel.
  const FixMatrix& m = orientation;
  // The rows are the orientation's axes, which makes this the transpose. The transpose undoes a
  // rotation and brings roll_step into the mine's own frame.
  const FixMatrix inverse =
      mat_from_rows(m.axis0.x, m.axis0.y, m.axis0.z, m.axis1.x, m.axis1.y, m.axis1.z, m.axis2.x, m.axis2.y, m.axis2.z);
  const FixVector l = mat_mul_vec(inverse, roll_step);
  // Sideways travel turns the mine toward it by half the normalised sideways share. Straight-ahead
  // travel has x near 0 and gives little turn, and steps of length 32 or less stop turning
  // altogether.
  turn_rate = vec_length_fast(l) > MIN_TURN_STEP ? (-vec_normalize_fast(l).x) >> 1 : 0;

  position = vec_add(position, vec_scale(roll_step, time_step));
  // Forces last one step: clearing them here keeps Follow_Terrain's push from building up across
  // frames.
  push_force = zero_vector;
  thrust = 0;

  // The angle a ball of roll_radius turns through rolling v units, in single precision.
  const int32_t v = vec_length(roll_step);
  int32_t w = 0;
  if (v >= MIN_ROLL_STEP) {
    const float turn = static_cast<float>((-static_cast<double>(v) * 4096.0) / (roll_radius * 6.28));
    w = static_cast<int32_t>(turn);
  }
  // The mask keeps roll_angle in 0..16383, and the table index quarters it into 0..4095.
  roll_angle = wrap_add(roll_angle, fix_mul(w, time_step)) & 0x3FFF;
  // The body bobs between roll_radius and roll_radius plus 2v scaled by the absolute cosine.
  bob_height = wrap_add(roll_radius, fix_mul(std::abs(cos_table[(roll_angle >> 2) & 4095]), 2 * v));
}

void RollingMine::Place_Parts() {
  // The roll angle is applied as pitch, turning the body about its side axis while bob_height
  // lifts it.
  body.local_orientation = mat_from_angles(0, roll_angle, 0);
  body.offset = {0, 0, bob_height};
  Mine::Place_Parts();
}
