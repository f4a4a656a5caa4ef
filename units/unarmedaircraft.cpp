#include "units/unarmedaircraft.h"

#include <climits>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/damage.h"
#include "platform/fade.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "units/aircraft.h"

namespace {

constexpr int32_t BODY_MODEL = 74, WING_MODEL = 75, NOSE_MODEL = 76;
constexpr int32_t HIT_POINTS = 3072, WING_LIMIT = 1024;
constexpr FixVector BODY_OFFSET = {0, 0, 750};
struct PartSpec {
  int32_t model, limit;
  FixVector offset;
  int32_t roll;
  uint8_t hidden;
};
constexpr PartSpec PARTS[UNARMED_AIRCRAFT_PARTS] = {
    {WING_MODEL, WING_LIMIT, {-750, 78, -76}, 300, 0},
    {WING_MODEL, WING_LIMIT, {750, 78, -76}, -2348, 0},
    {BODY_MODEL, HIT_POINTS, {-1000, -900, 150}, 0, 1},
    {BODY_MODEL, HIT_POINTS, {2000, -1800, 300}, 0, 1},
    {NOSE_MODEL, HIT_POINTS, {0, 2099, -260}, 0, 0},
};
constexpr int NOSE = 4;
constexpr int32_t RADIUS = 2048;
// Touchdown and take-off play at full loudness, above other sounds.
constexpr int CONTACT_BIAS = 4, CONTACT_LOUDNESS = 100;

}  // namespace

UnarmedAircraft::UnarmedAircraft(int32_t variant_number) : variant(variant_number) {
  Request_Sound(SOUND_AIRCRAFT_ENGINE);
  Request_Sound(SOUND_TOUCHDOWN);
  Request_Sound(SOUND_TAKE_OFF);
  Set_Body(BODY_MODEL, HIT_POINTS);
  body.offset = BODY_OFFSET;
  for (int i = 0; i < UNARMED_AIRCRAFT_PARTS; ++i) {
    Set_Parts(&part[i], 1, PARTS[i].model, PARTS[i].limit);
    part[i].offset = PARTS[i].offset;
    part[i].local_orientation = mat_from_angles(0, 0, PARTS[i].roll);
    part[i].hidden = PARTS[i].hidden;
  }
  Hang_Parts(part, UNARMED_AIRCRAFT_PARTS);
  // Its engines are the four side parts, tested in part order: 0 and 2 left, 1 and 3 right.
  for (int i = 0; i < 4; ++i) Add_Engine(&part[i], i % 2 == 0 ? 1 : -1);
  Carry_Damage(part, UNARMED_AIRCRAFT_PARTS);
  Take_Blasts(part, UNARMED_AIRCRAFT_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  // It is removed when its body's explosion has ended, however long that takes.
  dying_limit_ = INT32_MAX;
  Set_Frame(RADIUS);
  Set_Flight(FLIGHT_UNARMED_AIRCRAFT, 0);  // mass, drag and cruise height
  armour_class = 0;
  Start_At_Rest();
}

UnarmedAircraft::~UnarmedAircraft() {
  Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_AIRCRAFT_ENGINE);
  Unrequest_Sound(SOUND_TOUCHDOWN);
  Unrequest_Sound(SOUND_TAKE_OFF);
}

void UnarmedAircraft::Update() {
  // The state is filled and its timer run here and again in the base's update, so this craft
  // sends about twice as often as other units.
  if (play_mode != 0) {
    Fill_Net_State();
    if (!remote_owned) Net_Sync_Timer();
  }
  FlyingUnit::Update();
  for (ModelPart& p : part)
    if (!p.hidden) p.Update();
  if (part[NOSE].explode_time != 0) body.damage = body.damage_limit + 1;
  aircraft::Paint_Shadow(*this);
  // Silent while it stands on the ground.
  if (dying_time == 0 && !touchdown)
    Play_Loop_Sound_3D(SOUND_AIRCRAFT_ENGINE, position, &loop_sound, 0, aircraft::LOOP_LOUDNESS);
}

// Landing and lifting off are heard once each.
void UnarmedAircraft::Follow_Terrain() {
  if (Flight_Follow_Terrain(*this, flight_class, engines) == TOUCH_RESTED) {
    turn_rate = 0;
    if (!touchdown) {
      Play_Sound_3D(SOUND_TOUCHDOWN, position, CONTACT_BIAS, CONTACT_LOUDNESS, 0);
      Stop_Loop_Sound(&loop_sound);
      touchdown = 1;
    }
  } else if (!landing && touchdown) {
    touchdown = 0;
    Play_Sound_3D(SOUND_TAKE_OFF, position, CONTACT_BIAS, CONTACT_LOUDNESS, 0);
  }
}

// The left wing and the right hidden part go first, so the dying craft rolls down.
void UnarmedAircraft::Dying_Step() {
  aircraft::Break_Parts(*this, part[0], part[3]);
  FlyingUnit::Dying_Step();
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
}

void UnarmedAircraft::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
}

// It never attacks: a script line that sets the attack mode is undone here.
void UnarmedAircraft::Attack() { ai_mode = AI_DEFAULT; }
