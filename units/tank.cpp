/*
 * Builds and runs a ground unit in one of three variants, with the number clamped to 0..2: a
 * tracked tank with two gun mounts, a two-wheeled vehicle with fixed part placements, and a hover
 * tank. The constructor takes models, limits and weapons from the VARIANTS row, and part offsets
 * from fixed tables or a layout file. Place_Parts hangs the turret on the body by the aim angles
 * and the mounts on the turret, and turns the wheels by the distance travelled. Acquire_Target and
 * Attack pick a target and steer to a point short of it, and Aim_At turns the gun and fires.
 * Follow_Terrain adds slope thrust and push force, which Move uses and then clears.
 */
#include "units/tank.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "platform/fade.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"
#include "units/layout.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

// One row of construction data per variant, always read through spec_of so that the index stays in
// range.
struct VariantSpec {
  int32_t body_model, hit_points;
  int32_t turret_model, turret_limit;
  int32_t hull_models[2], hull_limit;
  // The constructor hides each gear part whose entry is 0 instead of giving it a model.
  int32_t gear_models[TANK_GEAR_PARTS];  // 0: hidden
  int32_t weapon;
  FixVector mount_offsets[2];
  // Only variants 1 and 2 read this; variant 0's two mounts keep the weapon's own ammunition.
  int32_t ammunition;  // 0: what the weapon gives
  int32_t drag, mass;  // mass 0: the ground base's
  int32_t level_base;  // level = this - difficulty
  int sound;
  const char* layout;
};

// Rows 0, 1 and 2 are the tracked tank, the two-wheeled vehicle (seven gear models) and the hover
// tank (five gear models).
const VariantSpec VARIANTS[3] = {
    {768, 6144, 773, 3072, {769, 770}, 2048, {771, 769, 769, 771, 770, 771, 771, 769, 769, 769}, 4,
     {{275, 49, -666}, {-325, 49, -666}}, 0, 600, 0, 9, SOUND_TANK_0_ENGINE, "bot\\tank.ebt"},
    {800, 3072, 803, 3072, {802, 802}, 3072, {804, 805, 806, 807, 807, 808, 809, 0, 0, 0}, 4,
     {{256, 461, -231}, {0, 0, 0}}, 1000, 600, 6144, 7, SOUND_TANK_1_ENGINE, nullptr},
    {757, 6144, 758, 3072, {759, 760}, 3072, {762, 763, 765, 767, 767, 0, 0, 0, 0, 0}, 8,
     {{256, 430, 360}, {0, 0, 0}}, 1000, 2200, 6144, 9, SOUND_TANK_2_ENGINE, nullptr},
};

// Only variant 0 sets this box; the other variants keep whatever box they already had.
constexpr int32_t TRACKED_BOX_HALF = 2048;
constexpr int32_t GEAR_LIMIT = 3072;
constexpr int32_t RADIUS = 3072;
constexpr int32_t CLIMB_LIMIT = 700;
constexpr int32_t ARMOUR = 7;
constexpr int32_t LOOP_LOUDNESS = 40;
constexpr int32_t LOOP_PRIORITY_BIAS = 0;
// Each of the two volleys a frame may take is counted when the first mount fires; more than
// this many per skill level and the tank gives the target up.
constexpr int32_t VOLLEYS_PER_LEVEL = 4;
constexpr int32_t YAW_LIMIT = 1024, PITCH_MIN = -128, PITCH_MAX = 256;
constexpr int32_t ATTACK_SPEED = 512000;
// Move raises the bike's speed to MIN_BIKE_SPEED and then clamps it to ±MAX_SPEED, so variant 1
// always runs at exactly 512, or at 0 near its destination.
constexpr int32_t MAX_SPEED = 512, MIN_BIKE_SPEED = 512, MAX_SPEED_STEP = 256;
// Within this distance of the destination, Move sets speed to 0.
constexpr int32_t STOP_DISTANCE = 2048;
// The distance ahead, behind and to each side at which Follow_Terrain samples the ground height.
constexpr int32_t SLOPE_SAMPLE = 2048;
// MAX_TILT caps pitch and roll. A slope difference beyond MAX_DROP against the direction of travel
// reverses the speed.
constexpr int32_t MAX_TILT = 512, MAX_DROP = 4096;

// Fixed placements of the two-wheeled vehicle.
constexpr FixVector BIKE_BODY = {0, 758, 303}, BIKE_TURRET = {0, -817, 26};
constexpr FixVector BIKE_HULL[2] = {{0, 886, -260}, {0, -810, -260}};
constexpr FixVector BIKE_GEAR[7] = {{-153, 691, -154}, {153, 691, -154}, {179, 359, -77}, {-179, 359, -77},
                                    {-179, 359, -77},  {-179, -741, -153}, {179, -741, -153}};
// The hover tank's, until its layout file replaces them.
constexpr FixVector HOVER_BODY = {0, 0, 179}, HOVER_TURRET = {0, 537, 204};
constexpr FixVector HOVER_HULL[2] = {{0, -589, 230}, {0, -614, 307}};
constexpr FixVector HOVER_GEAR[5] = {{-256, -357, 562}, {588, -716, 282}, {-538, -768, 307}, {461, -1279, 333},
                                     {-409, -1279, 333}};
// The constructor subtracts this from the first five gear offsets after the layout load, so it
// lowers loaded offsets as well as the fixed ones.
constexpr int32_t HOVER_GEAR_DROP = 179;

// Places the part in its parent's frame: the offset is rotated by the parent's orientation, and
// the part's local orientation is combined with it.
void place_on(const ModelPart& parent, ModelPart& part) {
  part.position = vec_add(parent.position, mat_mul_vec(parent.orientation, part.offset));
  part.orientation = mat_mul_local(parent.orientation, part.local_orientation);
}

// Multiplies a pitch-slot rotation onto the part's already placed orientation, so it must run
// after the part is placed each frame.
void turn_about_x(ModelPart& part, int32_t angle) {
  part.orientation = mat_mul(part.orientation, mat_from_angles(0, angle, 0));
}

const VariantSpec& spec_of(int32_t variant) { return VARIANTS[std::clamp(variant, 0, 2)]; }

}  // namespace

// The variant is clamped here too, so every later variant test sees 0, 1 or 2.
Tank::Tank(int32_t variant_number) : variant(std::clamp(variant_number, 0, 2)) {
  const VariantSpec& v = spec_of(variant);
  climb_limit = CLIMB_LIMIT;
  on_ground = 1;
  for (ModelPart& part : gear) {
    part.hidden = 0;
    part.draw_kind = 0;
    part.model = 0;
    part.offset = zero_vector;
    part.local_orientation = mat_identity;
    part.damage = 0;
    part.damage_limit = GEAR_LIMIT;
  }
  Hang_Parts(&turret, 1);
  Hang_Parts(hull, 2);
  Carry_Damage(&turret, 1);
  Carry_Damage(hull, 2);
  Take_Blasts(&turret, 1);
  Take_Blasts(hull + 1, 1);
  Take_Blasts(hull, 1);
  reacts_to_fire_ = true;
  blast_at_body_ = true;
  // The tank's own dying limit, set here for the dying logic in its base.
  dying_limit_ = 10240;

  if (variant == 0) {
    box_min = {-TRACKED_BOX_HALF, -TRACKED_BOX_HALF, -TRACKED_BOX_HALF};
    box_max = {TRACKED_BOX_HALF, TRACKED_BOX_HALF, TRACKED_BOX_HALF};
  }
  Set_Body(v.body_model, v.hit_points);
  Set_Parts(&turret, 1, v.turret_model, v.turret_limit);
  for (int i = 0; i < 2; ++i) Set_Parts(hull + i, 1, v.hull_models[i], v.hull_limit);
  for (int i = 0; i < TANK_GEAR_PARTS; ++i) {
    if (v.gear_models[i] != 0) gear[i].model = v.gear_models[i];
    else gear[i].hidden = 1;
  }
  mounts[0].Set_Type(v.weapon);
  mounts[0].offset = v.mount_offsets[0];
  // Variant 0 puts the same weapon in both mounts. The others get one mount with the row's
  // ammunition and a hidden second mount.
  if (variant == 0) {
    mounts[1].Set_Type(v.weapon);
    mounts[1].offset = v.mount_offsets[1];
  } else {
    mounts[0].max_ammo = v.ammunition;
    mounts[0].Set_Ammo(v.ammunition);
    mounts[1].hidden = 1;
  }
  // Fixed offsets for the bike and the hover tank. The hover tank's are overwritten when its
  // layout file opens, and kept if Load_Layout cannot open it.
  if (variant == 1) {
    body.offset = BIKE_BODY;
    turret.offset = BIKE_TURRET;
    for (int i = 0; i < 2; ++i) hull[i].offset = BIKE_HULL[i];
    for (int i = 0; i < 7; ++i) gear[i].offset = BIKE_GEAR[i];
  } else if (variant == 2) {
    body.offset = HOVER_BODY;
    turret.offset = HOVER_TURRET;
    for (int i = 0; i < 2; ++i) hull[i].offset = HOVER_HULL[i];
    for (int i = 0; i < 5; ++i) gear[i].offset = HOVER_GEAR[i];
  }
  if (variant != 1) Load_Layout(variant == 0 ? "bot\\tank.ebt" : "bot\\hover.ebt");
  // The drop runs after the layout load on purpose, so loaded gear offsets are lowered too.
  if (variant == 2)
    for (int i = 0; i < 5; ++i) gear[i].offset.z -= HOVER_GEAR_DROP;
  // Only variant 0 keeps its speed.
  if (variant != 0) speed = 0;
  radius = RADIUS;
  drag = v.drag;
  if (v.mass != 0) mass = v.mass;
  armour_class = ARMOUR;
  // For example, the bike's base is 7: difficulty 3 gives skill 4, and difficulty 9 gives 0
  // instead of -2.
  skill = std::max(0, v.level_base - difficulty);
  Fit_All();
  for (ModelPart& part : gear) part.Fit_Bounds();
  Reset_AI(AI_DEFAULT);
  aim_yaw = aim_pitch = 0;
  turn_rate = 0;
  net_id = 0;
  // The period times 1024 plus 0..4095 at random, so tanks made together do not all send at the
  // same moment.
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  step_sound = static_cast<uint8_t>(v.sound);
  Request_Sound(step_sound);
}

// The engine loop is stopped only if it is still playing.
Tank::~Tank() {
  mounts[0].Release_Sounds();
  mounts[1].Release_Sounds();
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(step_sound);
}

// Records are read in file order, pivot first. Variant 0 reads both hull parts, all ten gear
// parts, then the turret. The hover tank reads the turret, both hull parts, then five gear parts.
// If the file does not open, every offset stays as it was.
void Tank::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  file.Read_Pivot(body);
  if (variant == 0) {
    file.Read_Part(hull[0]);
    file.Read_Part(hull[1]);
    for (ModelPart& part : gear) file.Read_Part(part);
    file.Read_Part(turret);
  } else {
    file.Read_Part(turret);
    file.Read_Part(hull[0]);
    file.Read_Part(hull[1]);
    for (int i = 0; i < 5; ++i) file.Read_Part(gear[i]);
  }
}

void Tank::Update() {
  GroundBot::Update();
  // Losing the turret or either hull part takes the whole tank.
  if (turret.explode_time != 0 || hull[1].explode_time != 0 || hull[0].explode_time != 0)
    body.damage = body.damage_limit + 1;
  // Hull parts update only while they still show.
  for (ModelPart& part : hull)
    if (!part.hidden) part.Update();
  if (!turret.hidden) {
    turret.Update();
    for (WeaponMount& mount : mounts) {
      mount.Update();
      mount.reserve = 6000;  // the guns never run dry
    }
  }
  on_screen = 0;  // the renderer sets it again when it lists the tank
  // The engine loop plays only while alive.
  if (dying_time == 0) Play_Loop_Sound_3D(step_sound, position, &loop_sound, LOOP_PRIORITY_BIAS, LOOP_LOUDNESS);
}

void Tank::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul_local(orientation, body.local_orientation);
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  turret.position = vec_add(body.position, mat_mul_vec(body.orientation, turret.offset));
  // While alive, the turret follows the aim angles. When dying, it uses its own local orientation,
  // so aiming no longer moves it.
  if (dying_time == 0) mat_mul_fast(&body.orientation, &aim_orientation, &turret.orientation);
  else mat_mul_fast(&body.orientation, &turret.local_orientation, &turret.orientation);
  for (WeaponMount& mount : mounts) {
    mount.position = vec_add(turret.position, mat_mul_vec(turret.orientation, mount.offset));
    mount.orientation = turret.orientation;
  }
  // A tank no view listed last frame keeps its hull parts unturned.
  for (ModelPart& part : hull) {
    if (on_screen) place_on(body, part);
    else part.position = vec_add(body.position, part.offset);
  }
  for (ModelPart& part : gear) place_on(body, part);

  // The multiply is done in unsigned arithmetic so that a large product wraps instead of
  // overflowing. For example, speed 512 and time_step 1024 give 524288 >> 10 = 512. The remainder
  // keeps the angle strictly between -ANGLE_STEPS and ANGLE_STEPS; it can be negative.
  const int32_t travelled = static_cast<int32_t>(static_cast<uint32_t>(speed) * static_cast<uint32_t>(time_step)) >> 10;
  wheel_angle = wrap_sub(wheel_angle, travelled) % ANGLE_STEPS;
  if (variant == 0) {
    // Variant 0's rolling parts: hull[0] and gear 1, 2 and 9 turn one way, and gear 7 and 8 turn
    // the other.
    for (ModelPart* part : {&hull[0], &gear[1], &gear[2], &gear[9]}) turn_about_x(*part, wheel_angle);
    turn_about_x(gear[7], -wheel_angle);
    turn_about_x(gear[8], -wheel_angle);
  } else if (variant == 1) {
    // On the bike, the two hull parts are the wheels.
    turn_about_x(hull[0], wheel_angle);
    turn_about_x(hull[1], wheel_angle);
  }
}

// The order is gear, body, turret and mounts, then hull. Far views flush without clipping.
void Tank::Draw() {
  light_level_at(position.x, position.y, position.z);
  for (ModelPart& part : gear)
    if (!part.hidden) draw_list_insert(&part);
  if (!body.hidden) draw_list_insert(&body);
  if (!turret.hidden) {
    draw_list_insert(&turret);
    // The hover tank's gun sits inside its turret: it fires but is never shown.
    if (variant != 2)
      for (WeaponMount& mount : mounts)
        if (!mount.hidden) mount.Draw();
  }
  for (ModelPart& part : hull)
    if (!part.hidden) draw_list_insert(&part);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void Tank::Draw_Parts() {
  if (!body.hidden) draw_list_insert(&body);
  if (!turret.hidden) draw_list_insert(&turret);
  for (ModelPart& part : hull)
    if (!part.hidden) draw_list_insert(&part);
  for (ModelPart& part : gear)
    if (!part.hidden) draw_list_insert(&part);
  draw_list_flush_clipped();
}

// The other side's buildings first, the one most ahead of the gun that the ground does not
// hide; else the units' search. The tank then heads for a point short of its target.
void Tank::Acquire_Target() {
  if (path_marker == 1) return;
  GameObject* found = nullptr;
  // Team 0 searches the enemy buildings; every other team searches the player's buildings.
  const int list = team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS;
  // Only a strictly greater facing replaces the best, so ties keep the earlier building. A
  // building dead behind, at facing -1024, is never chosen.
  int32_t best = -1024;
  // The list's first node is a head and is skipped.
  for (ObjectListNode* n = world_lists[list] ? world_lists[list]->next : nullptr; n; n = n->next) {
    GameObject* b = n->object;
    if (!b || b->remove) continue;
    const FixVector d = vec_sub(b->position, position);
    if (vec_length_fast(d) >= TARGET_RANGE) continue;
    const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
    // The sight test runs only for a building that would beat the current best.
    if (facing <= best || Sight_Blocked(position, b->position)) continue;
    found = b;
    best = facing;
  }
  if (!found) found = Find_Target(0, this);
  if (!found) return;
  target = found;
  ai_mode = AI_ATTACK;
  net_state.target_id = found->net_id;
  net_state.ai_mode = AI_ATTACK;
  // The destination lies TANK_STAND_OFF short of the target, on the line from the tank to it.
  destination = vec_sub(found->position, vec_scale(vec_normalize_fast(vec_sub(found->position, position)), TANK_STAND_OFF));
  send_now = 1;
}

void Tank::Attack() {
  // For example, with skill 7 the tank gives up once the counter passes 28, and the counter
  // restarts at 0.
  if (burst_count > VOLLEYS_PER_LEVEL * skill) {
    target = nullptr;
    ai_mode = AI_DEFAULT;
    net_state.target_id = NO_NET_ID;
    net_state.ai_mode = AI_DEFAULT;
    send_now = 1;
    burst_count = 0;
    return;
  }
  // Without a target the mode falls back to default, but the volley count is kept.
  if (!target) {
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = AI_DEFAULT;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
    return;
  }
  // A dying target is only dropped here; the next call takes the branch above and ends the attack.
  if (target->dying_time > 0) {
    target = nullptr;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
    return;
  }
  Aim_At(target->position);
  const FixVector toward = vec_normalize_fast(vec_sub(target->position, position));
  destination = vec_sub(target->position, vec_scale(toward, TANK_STAND_OFF));
  net_state.destination = destination;
  Steer_To(ATTACK_SPEED);
  // Stopped, it turns its hull toward the target.
  if (speed > -256 && speed < 256) turn_rate = -(vec_dot(orientation.axis0, toward) >> 5);
}

// Reads target->radius, so it needs a target. The point is taken in the gun's axes: x sideways, y
// ahead, z up. Pitch changes only while the point lies ahead.
void Tank::Aim_At(FixVector point) {
  WeaponMount& gun = mounts[0];
  FixVector d = in_axes(gun.orientation, vec_sub(point, gun.position));
  d.z += target->radius / 2;
  const FixVector n = vec_normalize_fast(d);
  const int32_t yaw_step = time_step >> 6, pitch_step = time_step >> 7;
  if (n.x > 16) aim_yaw -= yaw_step;
  else if (n.x < -16) aim_yaw += yaw_step;
  if (n.y > 0) {
    if (n.z > 8) aim_pitch += pitch_step;
    else if (n.z < -8) aim_pitch -= pitch_step;
  }
  aim_pitch = std::clamp(aim_pitch, PITCH_MIN, PITCH_MAX);
  aim_yaw = std::clamp(aim_yaw, -YAW_LIMIT, YAW_LIMIT);
  // It fires only when the normalised direction is within 128 of straight ahead on both axes, and
  // only on the owning machine.
  if (!(n.x > -128 && n.x < 128 && n.z > -128 && n.z < 128) || remote_owned) return;
  // Radar and nuclear missiles fly at what the tank has locked.
  fire_target = target;
  // Only the first mount's shots count toward the volley limit.
  if (Fire_As(*this, mounts[0])) burst_count += 1;
  Fire_As(*this, mounts[1]);
  fire_target = nullptr;
}

void Tank::Move() {
  // Drag works against thrust in proportion to the current speed.
  thrust = wrap_sub(thrust, fix_mul(speed, drag));
  // Speed can change by at most 256 a call.
  speed += std::clamp(fix_mul(thrust, time_step), -MAX_SPEED_STEP, MAX_SPEED_STEP);
  if (variant == 1) {
    speed = std::max(speed, MIN_BIKE_SPEED);
    if (on_ground) {
      // It leans into the turn and its heading follows at a quarter of the rate.
      const FixVector d = in_axes(orientation, vec_sub(destination, position));
      // The turn rate follows the destination's sideways offset, shifted down by 5 and capped at
      // ±64. Roll takes the full rate, and the heading takes a quarter of it.
      turn_rate = std::clamp(-(d.x >> 5), -64, 64);
      roll = wrap_add(roll, fix_mul(turn_rate, time_step));
      turn_rate >>= 2;
    } else {
      // In the air the bike pitches down a little each call, to no less than -512.
      pitch = std::max(pitch - (time_step >> 7), -512);
    }
  }
  if (vec_length_fast(vec_sub(destination, position)) < STOP_DISTANCE) speed = 0;
  else speed = std::clamp(speed, -MAX_SPEED, MAX_SPEED);

  // Heading changes only on the ground. In the air, push_force.z falls by time_step each call.
  if (on_ground) heading = wrap_add(heading, fix_mul(turn_rate, time_step));
  else push_force.z = wrap_sub(push_force.z, time_step);
  const int32_t ground = terrain_height(position.x, position.y);
  // Touching or below the ground counts as landing: pitch resets only on the call that lands, and
  // the vertical push is cleared.
  if (ground >= position.z) {
    if (!on_ground) pitch = 0;
    on_ground = 1;
    push_force.z = 0;
  }
  velocity = vec_scale(orientation.axis1, speed);
  // The push force is divided by mass into velocity; with mass 0 it is skipped.
  if (mass != 0) velocity = vec_add(velocity, vec_div(push_force, mass));
  orientation = mat_from_angles(heading, pitch, roll);
  position = vec_add(position, vec_scale(velocity, time_step));
  // On the ground the push lasts one call only; in the air it keeps building up.
  if (on_ground) push_force = zero_vector;
  const int32_t below = terrain_height(position.x, position.y);
  // The new position is never left below the terrain.
  if (below > position.z) position.z = below;
  // Thrust is cleared after use, so Follow_Terrain's slope thrust applies to one Move only.
  thrust = 0;
}

// Any nonzero result from the base becomes 1.
int Tank::Avoid_Collisions() { return GroundBot::Avoid_Collisions() != 0 ? 1 : 0; }

// Waiting also stops the tank at once.
void Tank::Wait() {
  GroundBot::Wait();
  speed = 0;
}

// Only the bike can leave the ground; the other variants are pinned to the terrain height every
// call.
void Tank::Follow_Terrain() {
  const int32_t ground = terrain_height(position.x, position.y);
  const int32_t was_on_ground = on_ground;
  if (variant == 1) on_ground = ground >= position.z ? 1 : 0;
  else on_ground = 1;
  if (on_ground) {
    if (!was_on_ground) pitch = 0;
    position.z = ground;
  } else {
    blocked = 0;
    return;
  }
  const FixVector ahead = vec_scale(orientation.axis1, SLOPE_SAMPLE);
  const FixVector side = vec_scale(orientation.axis0, SLOPE_SAMPLE);
  const FixVector front = vec_add(position, ahead), back = vec_sub(position, ahead);
  const FixVector right = vec_add(position, side), left = vec_sub(position, side);
  // Height behind minus height ahead, divided by 4. For example, ahead 1000 and behind 1400 give
  // dp 100, so pitch is -100.
  const int32_t dp = (terrain_height(back.x, back.y) - terrain_height(front.x, front.y)) >> 2;
  const int32_t dr = (terrain_height(left.x, left.y) - terrain_height(right.x, right.y)) >> 2;

  FixVector slide = vec_add(vec_scale(orientation.axis1, dp), vec_scale(orientation.axis0, dr));
  slide.z = 0;
  // The sideways slope push grows with mass times gravity, and is then multiplied by 16 into
  // push_force.
  slide = vec_scale(slide, fix_mul(mass, gravity));
  // A downhill slope (positive dp) adds forward thrust, which Move uses on its next call.
  thrust = wrap_add(thrust, dp >> 4);
  push_force = vec_add(push_force, vec_scale(slide, 16));

  pitch = std::clamp(-dp, -MAX_TILT, MAX_TILT);
  roll = std::clamp((-dr) >> 2, -MAX_TILT, MAX_TILT);

  // For example, with climb_limit 700, dp -800 blocks the tank while moving forward, and dp 800
  // blocks it while reversing.
  blocked = ((-dp > climb_limit && speed > 0) || (dp > climb_limit && speed < 0)) ? 1 : 0;
  // A drop steeper than MAX_DROP in the direction of travel turns the tank back. dp above 4096
  // means the ground behind stands more than 16384 higher than ahead.
  if ((dp < -MAX_DROP && speed < 0) || (dp > MAX_DROP && speed > 0)) speed = -speed;
}
