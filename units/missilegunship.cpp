/*
 * Builds the missile gunship from one of two variant tables and keeps its five parts, two rocket
 * pods and nose gun placed and updated each frame. The constructor fills the parts and pods from
 * the table, and Update refreshes them and refills the gun. Place_Parts places the gun, then turns
 * each pod by the target's distance. Attack fires the gun and the pods through windows measured in
 * their own frames. Acquire_Target picks a target and Take_Target aims at a point short of it.
 * Once the body is burnt out, Dying_Step leaves one rising object and marks the unit for removal.
 */
#include "units/missilegunship.h"

#include <new>

#include "machine/machine.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/rising.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "units/aircraft.h"

namespace {

struct PartSpec {
  int32_t model, damage_limit;
  FixVector offset;
  int32_t yaw, roll;
};

struct PodSpec {
  int32_t weapon;
  PartSpec part;
};

struct VariantSpec {
  int32_t body_model, hit_points;
  PartSpec parts[MISSILE_GUNSHIP_PARTS];
  PodSpec pods[2];  // left, right
  int32_t weapon;
  int32_t armour;
};

// In variant 0 both pods have weapon 0, so those mounts stay empty. Its pod parts repeat the specs
// of parts 3 and 4.
const VariantSpec VARIANTS[2] = {
    {86,
     3072,
     {{87, 3072, {0, -2255, 478}, 0, 0},
      {88, 512, {-537, 15, -217}, 0, 0},
      {88, 512, {537, 15, -217}, 2048, 0},
      {89, 3072, {-379, -1827, 422}, 160, 0},
      {89, 3072, {371, -1743, 450}, 3956, 2048}},
     {{0, {89, 3072, {-379, -1827, 422}, 160, 0}}, {0, {89, 3072, {371, -1743, 450}, 3956, 2048}}},
     2,
     0},
    {90,
     5120,
     {{91, 5120, {0, -2255, 478}, 0, 0},
      {92, 1024, {-970, 107, -50}, 0, 0},
      {95, 1024, {970, 107, -50}, 0, 0},
      {93, 3072, {-380, -1827, 422}, 160, 0},
      {93, 3072, {371, -1743, 450}, 3956, 2048}},
     {{52, {94, 3072, {-1456, 0, -538}, 0, 2048}}, {52, {94, 3072, {1456, 0, -538}, 0, 0}}},
     4,
     3},
};

// The weapon type of variant 1's pods. Place_Parts turns the pods only while the right pod carries
// it.
constexpr int32_t ROCKET_PODS = 52;
constexpr int32_t RADIUS = 3072;
constexpr FixVector GUN_OFFSET = {0, 2500, -1050};
constexpr int32_t LEVEL = 5;
// A target nearer than this (and in sight) may be chosen.
constexpr int32_t SEARCH_RANGE = 65536;
// It heads for a point this many target radii (x 1024) short of its target.
constexpr int32_t STAND_OFF_RADII = 5120;

// Copies one spec into a part and clears its damage, so each part starts whole. The orientation is
// built from yaw and roll with no pitch.
void set_part(ModelPart& part, const PartSpec& p) {
  part.draw_kind = 0;
  part.model = p.model;
  part.damage_limit = p.damage_limit;
  part.damage = 0;
  part.offset = p.offset;
  part.local_orientation = mat_from_angles(p.yaw, 0, p.roll);
}

}  // namespace

MissileGunship::MissileGunship(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, MISSILE_GUNSHIP_PARTS);
  Carry_Damage(parts, MISSILE_GUNSHIP_PARTS);
  Take_Blasts(parts, MISSILE_GUNSHIP_PARTS);
  Take_Blasts(&left_pod, 1);
  Take_Blasts(&right_pod, 1);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  engines = Engine_Parts(FLIGHT_MISSILE_GUNSHIP, parts);  // its side parts

  // Every variant but 0 is the armed one.
  const VariantSpec& v = VARIANTS[variant == 0 ? 0 : 1];
  Set_Frame(RADIUS);
  body.offset = zero_vector;
  Set_Body(v.body_model, v.hit_points);
  for (int i = 0; i < MISSILE_GUNSHIP_PARTS; ++i) set_part(parts[i], v.parts[i]);
  WeaponMount* pods[2] = {&left_pod, &right_pod};
  // The pods take the same spec fields as parts but are set field by field, and Fit_Bounds runs on
  // each once its model and offset are in.
  for (int i = 0; i < 2; ++i) {
    WeaponMount& pod = *pods[i];
    pod.Set_Type(v.pods[i].weapon);  // an empty mount is hidden
    pod.model = v.pods[i].part.model;
    pod.damage_limit = v.pods[i].part.damage_limit;
    pod.damage = 0;
    pod.offset = v.pods[i].part.offset;
    pod.local_orientation = mat_from_angles(v.pods[i].part.yaw, 0, v.pods[i].part.roll);
    pod.Fit_Bounds();
  }
  gun.Set_Type(v.weapon);
  gun.offset = GUN_OFFSET;
  gun.local_orientation = mat_identity;
  Set_Flight(FLIGHT_MISSILE_GUNSHIP, variant);  // mass, drag and cruise height
  skill = LEVEL;
  armour_class = v.armour;
  Start_At_Rest();
  aircraft::Start_Scripted(*this);
  Request_Sound(SOUND_AIRCRAFT_ENGINE);
}

MissileGunship::~MissileGunship() {
  gun.Release_Sounds();
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_AIRCRAFT_ENGINE);
}

void MissileGunship::Update() {
  AirBot::Update();
  for (ModelPart& part : parts) part.Update();
  left_pod.Update();
  right_pod.Update();
  gun.Update();
  gun.reserve = aircraft::GUN_RESERVE;  // the pods keep their own 64 rockets
  aircraft::Shadow_And_Loop(*this, SOUND_AIRCRAFT_ENGINE);
}

void MissileGunship::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  aircraft::Place_Gun(*this, parts[0], gun);
  // The nearer the target, the more the pods turn in; beyond the range they turn out.
  int32_t turn = 0;
  // Turn is (POD_TURN_RANGE - distance) / 1000, with the distance measured from the gun. At 15536
  // it is 50. At 80000 it is -14, after truncation, which turns the pods outward. Without rocket
  // pods or a target it stays 0.
  if (right_pod.weapon_type == ROCKET_PODS && target) {
    const FixVector d = in_axes(orientation, vec_sub(target->position, gun.position));
    turn = static_cast<int32_t>((int64_t{POD_TURN_RANGE} - vec_length_fast(d)) / 1000);
  }
  // The left pod takes the negated angle, so a positive turn yaws the two pods toward each other.
  const int32_t sides[2] = {-turn, turn};
  WeaponMount* pods[2] = {&left_pod, &right_pod};
  for (int i = 0; i < 2; ++i) {
    // aim_orientation is borrowed as scratch for each pod's yaw and pitch. The pod's position
    // follows the body's orientation, while its orientation is the gunship's orientation times
    // that scratch.
    aim_orientation = mat_from_angles(sides[i], aim_pitch, 0);
    pods[i]->position = vec_add(body.position, mat_mul_vec(body.orientation, pods[i]->offset));
    mat_mul_fast(&orientation, &aim_orientation, &pods[i]->orientation);
  }
  // Restores the gun's own yaw and pitch after the pods borrowed aim_orientation.
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
}

void MissileGunship::Draw() {
  aircraft::Queue_With_Gun(*this, parts, MISSILE_GUNSHIP_PARTS, gun);
  if (!left_pod.hidden) draw_list_insert(&left_pod);
  if (!right_pod.hidden) draw_list_insert(&right_pod);
  aircraft::Flush(*this);
}

void MissileGunship::Draw_Parts() {
  // Unlike Draw, this queues no gun.
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& part : parts)
    if (!part.hidden) draw_list_insert(&part);
  if (!left_pod.hidden) draw_list_insert(&left_pod);
  if (!right_pod.hidden) draw_list_insert(&right_pod);
  draw_list_flush_clipped();
}

int MissileGunship::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // The box test comes first. Only a segment that reaches the box wakes the gunship or is tested
  // against parts.
  if (!aircraft::Reaches_Box(*this, p0, p1, hit)) return 0;
  // Anything that reaches the box makes it look round; a line-of-fire probe is no shot.
  if (!trace_probe && !remote_owned) Acquire_Target();
  bool any = aircraft::Hits_Parts(*this, parts, MISSILE_GUNSHIP_PARTS, p0, p1, hit);
  // Pods use the base ModelPart test. Hidden pods, including empty ones, are skipped.
  for (WeaponMount* pod : {&left_pod, &right_pod})
    if (!pod->hidden && pod->ModelPart::Hit_Segment(p0, p1, hit, false)) any = true;
  // A segment that meets the box but no part or pod counts as a miss.
  if (!any) return 0;
  return Report_Hit(*this);
}

int MissileGunship::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  return aircraft::Blast_Looks_Round(*this, centre, blast_radius, amount);
}

void MissileGunship::Dying_Step() {
  // Passes side part 2 from the right and side part 3 from the left.
  aircraft::Dying_Step(*this, parts[2], parts[3]);
  // Continues only on the step where the body is hidden and removal is not yet set. Setting remove
  // below means only one rising object is made.
  if (!body.hidden || remove) return;
  // Burnt out: it leaves one rising object where it was. Without memory for it, nothing is
  // listed and the unit still goes.
  if (auto* rising = new (std::nothrow) RisingObject()) {
    rising->position = position;
    if (world_lists[LIST_EFFECTS]) List_Push(rising, world_lists[LIST_EFFECTS]);
    else delete rising;
  }
  remove = 1;
}

void MissileGunship::Take_Target(GameObject* object) {
  const FixVector toward = vec_normalize_fast(vec_sub(object->position, position));
  // The aim point lies on the line from the gunship to the object, set back from the object's
  // centre by STAND_OFF_RADII scaled by its radius. The gunship therefore closes in and stops
  // short instead of flying onto it.
  aircraft::Take_Target(*this, *object,
                        vec_sub(object->position, vec_scale(vec_scale(toward, object->radius), STAND_OFF_RADII)));
}

// A unit in sight first; then the other side's building most ahead of the aim, in range and
// in sight, takes its place.
void MissileGunship::Acquire_Target() {
  if (air_path_marker == 1) return;
  GameObject* chosen = Find_Target(0, this);
  if (chosen) Take_Target(chosen);
  // Team 0 searches the enemy buildings, and any other team searches the player's.
  const int list = team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS;
  int32_t best = -1024;
  // Starts at the node after the list head. A missing list is skipped.
  for (ObjectListNode* n = world_lists[list] ? world_lists[list]->next : nullptr; n; n = n->next) {
    GameObject* b = n->object;
    if (!b) continue;
    const FixVector d = vec_sub(b->position, position);
    if (vec_length_fast(d) >= SEARCH_RANGE) continue;
    const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
    // Each building must face the aim better than the best so far, which starts at -1024. A
    // removed or out-of-sight building is passed over even when it faces better. One at
    // SEARCH_RANGE or farther never reaches this test.
    if (!(facing > best) || b->remove || Sight_Blocked(position, b->position)) continue;
    chosen = b;
    best = facing;
  }
  // With no building chosen, this takes the unit found earlier a second time.
  if (chosen) Take_Target(chosen);
}

void MissileGunship::Attack() {
  hover_height = aircraft::ATTACK_HEIGHT;
  landing = 0;
  // Height and landing are set before this test, so they stay in force even when Keep_Target ends
  // the attack for the frame.
  if (!aircraft::Keep_Target(*this)) return;
  const FixVector m = aircraft::Aim_Gun(*this, gun, *target, aircraft::HOVER_AIM);
  // The gun fires only while both the x and z of Aim_Gun's result lie within ±256. A copy owned
  // remotely never fires.
  if (m.x > -256 && m.x < 256 && m.z > -256 && m.z < 256 && !remote_owned) Fire_As(*this, gun);
  // Both pods fire when the target's body lies in the left pod's narrow window.
  const FixVector q = vec_normalize_fast(in_axes(left_pod.orientation, vec_sub(target->body.position, left_pod.position)));
  // The window is narrower in height (±64) than across (±128). Each pod fires only while it shows.
  if (q.x > -128 && q.x < 128 && q.z > -64 && q.z < 64 && !remote_owned) {
    if (!left_pod.hidden) Fire_As(*this, left_pod);
    if (!right_pod.hidden) Fire_As(*this, right_pod);
  }
  // Steering runs whether or not anything fired.
  Steer_To(aircraft::ATTACK_SPEED);
}
