/*
 * Holds the setup, engine sound and death shared by the unarmed ground vehicles. A derived
 * constructor hands over its parts with Take_Parts, then calls Finish_Setup. Run_Engine is called
 * each frame, and Dying_Step_Silenced stands in for the plain dying step.
 */
#include "units/unarmedground.h"

#include "media/sound.h"

namespace {

constexpr int ENGINE_BIAS = 4;
constexpr int32_t ENGINE_LOUDNESS = 40;
constexpr int32_t MASS = 102400;

}  // namespace

UnarmedGround::UnarmedGround() { Request_Sound(SOUND_VEHICLE_ENGINE); }

UnarmedGround::~UnarmedGround() {
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_VEHICLE_ENGINE);
}

void UnarmedGround::Take_Parts(ModelPart* parts, int count) {
  Hang_Parts(parts, count);
  Carry_Damage(parts, count);
  Take_Blasts(parts, count);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
}

void UnarmedGround::Finish_Setup(int32_t drag_value, int32_t climb) {
  // The box is half as tall as it is wide.
  box_min = {-2048, -2048, -1024};
  box_max = {2048, 2048, 1024};
  orientation = mat_identity;
  mass = MASS;
  drag = drag_value;
  climb_limit = climb;
  on_ground = 1;
  speed = thrust = 0;
  Fit_All();
  Reset_AI(AI_EVADE);
  wait_timer = 0;  // the evasion is over at once: the first AI step returns to mode 0
}

void UnarmedGround::Run_Engine() {
  if (dying_time == 0) Play_Loop_Sound_3D(SOUND_VEHICLE_ENGINE, position, &loop_sound, ENGINE_BIAS, ENGINE_LOUDNESS);
}

void UnarmedGround::Dying_Step_Silenced() {
  UnitShell<GroundBot>::Dying_Step();
  // Run_Engine stops restarting the loop once dying begins, and this line silences the loop that
  // is already playing.
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
}
