// What the aircraft classes share besides the flight model: the gun placed under a part and
// turned onto a target, the attack's first steps, the taking of a target, the hit's report,
// the shadow and the engine loop, and the hovering craft's dying sequence. Where two classes
// do the same step with other numbers, the numbers are passed in.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/flight.h"

namespace aircraft {

// Engine loop loudness; the gun's reserve refilled every frame; the attack's steering demand
// and height.
constexpr int32_t LOOP_LOUDNESS = 40;
constexpr int32_t GUN_RESERVE = 6000;
constexpr int32_t ATTACK_SPEED = 512000;
constexpr int32_t ATTACK_HEIGHT = 6144;

// The gun's world placement from the part that carries it and the aim.
void Place_Gun(const Bot& unit, const ModelPart& carrier, WeaponMount& gun);

// How a class turns its gun: the target's radius over lead_divisor is aimed above its centre,
// a yaw error over fine_window (of 1024) turns it slowly, and its swing is held to the limits.
struct AimRule {
  int32_t lead_divisor;
  int32_t fine_window;
  int32_t pitch_min, pitch_max;
  int32_t yaw_limit;
};
constexpr AimRule HOVER_AIM = {4, 16, -512, 512, 1500};
// Turns the nose and the gun toward the target; the target seen from the gun, normalised.
FixVector Aim_Gun(Bot& unit, const WeaponMount& gun, const GameObject& target, const AimRule& rule);

// The hovering craft start on bot script 1, line 1, with no volleys and no engine loop.
void Start_Scripted(Bot& unit);

// Once more volleys than its skill have gone at the target it lets go; true when it did.
bool Bursts_Spent(Bot& unit);
// Drops a target that is gone or dying; true when the attack goes on.
bool Keep_Target(Bot& unit);
// Attacks the object, heading for `destination`, and tells the peers.
void Take_Target(Bot& unit, GameObject& object, FixVector destination);

// The segment reaches the box around the body.
bool Reaches_Box(const Bot& unit, FixVector p0, FixVector& p1, FixVector* hit);
// The body and the standing parts, so that the nearest hit wins; true when any is hit.
bool Hits_Parts(Bot& unit, ModelPart* parts, int count, FixVector p0, FixVector p1, FixVector* hit);
// A blast that reaches the craft makes it look for a target before it takes the damage.
int Blast_Looks_Round(FlyingUnit& unit, FixVector centre, int32_t blast_radius, int32_t amount);

// Lights the craft and queues its body, then its standing parts with the gun after the first.
void Queue_With_Gun(Bot& unit, ModelPart* parts, int count, WeaponMount& gun);
// Draws what is queued, clipped unless the craft is far.
void Flush(const Bot& unit);

// The shadow ahead and below along the craft's axes.
void Paint_Shadow(const AirBot& unit);
// The shadow, and the engine loop while alive.
void Shadow_And_Loop(AirBot& unit, int sound);

// Two parts go once the craft has been dying a while, so it rolls as it falls.
void Break_Parts(const AirBot& unit, ModelPart& first, ModelPart& second);
// The hovering craft's dying sequence up to the removal, which each class decides.
void Dying_Step(AirBot& unit, ModelPart& second, ModelPart& third);

}  // namespace aircraft
