// Firing: every discharge of a weapon becomes world objects here. Shots are made by weapon
// id; the continuous-fire guns hit at once along a ray and add a tracer for show.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

class GameObject;

// The target of the unit that is firing, set around its WeaponMount::Fire calls; the radar
// and nuclear missiles take it.
extern GameObject* fire_target;
// The net id of the unit firing now (NO_NET_ID otherwise), set by Fire_As: its own flames do
// not burn it.
extern int32_t firing_unit_id;
// Back to the start state (tests and benchmarks): no firing target.
void fire_reset();

// Makes what the weapon id fires from `origin` along fire_orientation.axis1, credited to
// owner_id. Ids without a shot (0 and below, 11..49, above 75) make nothing.
void Fire_Projectile(int32_t weapon_type, FixVector origin, FixMatrix fire_orientation, int32_t owner_id);
// In a network game announces the discharge (message 1) first, then fires it here.
void Fire_Projectile_Net(int32_t weapon_type, FixVector origin, FixMatrix fire_orientation, int32_t owner_id);
// A received message 1: the other machine's discharge, flown here as its own copy.
void Apply_Fire_Message(const uint8_t* message, int length);

// Length of a gun's ray (64 map cells).
constexpr int32_t GUN_RAY_LENGTH = 65536;
