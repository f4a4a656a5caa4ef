// Line of fire and damage: what a segment hits first, the hit-scan guns' instant shot, blasts
// that hit everything near a point, and the table that scales every kind of damage by the
// target's armour class.
#pragma once

#include <cstdint>

#include "objects/gameobject.h"
#include "platform/fixmath.h"

class Bot;
class GameObject;

// Owner id of blasts that credit nobody (dying units and buildings).
constexpr int32_t No_Damage_Owner = 0;
// Owner id of effects that belong to nobody.
constexpr int32_t No_Effect_Owner = 0;
// An owner id for sight tests: nobody is recorded as attacker.
constexpr int32_t NO_ATTACKER = -1;

// Damage classes (rows of damage_scale).
constexpr int32_t Direct_Damage_Class = 0;
constexpr int32_t Gun_Damage_Class = 1;
constexpr int32_t Blast_Damage_Class = 2;
constexpr int32_t Fire_Damage_Class = 3;

constexpr int DAMAGE_CLASSES = 4;
constexpr int ARMOUR_CLASSES = 14;
// Multipliers, 1024 = 1.0, by damage class and the target's armour class.
extern int32_t damage_scale[DAMAGE_CLASSES][ARMOUR_CLASSES];
// Set around a line-of-fire probe's Trace_Line: the segment tests it reaches only answer hit
// or miss, with no damage bookkeeping, reaction, sound or flash.
extern int32_t trace_probe;
// Flips on each ground hit of a hit-scan shot; every second one sounds.
extern uint8_t ground_hit_toggle;

// Once at start-up.
void Init_Damage_Table();
// Back to the start state (tests and benchmarks): the table empty until Init_Damage_Table,
// the ground-hit toggle clear.
void damage_reset();
// damage scaled by damage_scale[damage_class][armour] through a 64-bit product; an armour
// class outside the table counts as 0.
int32_t Scale_Damage(int32_t damage, int32_t damage_class, int32_t armour);

constexpr int TRACE_NOTHING = 0;
constexpr int TRACE_GROUND = 1;
constexpr int TRACE_OBJECT = 2;

// What the segment p0 -> p1 hits first: the ground, or the first object of the grid cells
// along it (up to one cell off the line) that lies before the ground. `hit` receives the
// ground point or the object's entry point; the unit hit records owner_id as its
// last_attacker (NO_ATTACKER: nothing recorded). hit_part, hit_point and hit_armour describe
// the part hit.
int Trace_Line(FixVector p0, FixVector p1, GameObject** object, FixVector* hit, int32_t owner_id);
// The first object of grid cell (cx, cy) that the segment hits: units first, then buildings,
// in list order.
GameObject* Cell_Hit_Test(int32_t cx, int32_t cy, FixVector p0, FixVector p1, FixVector* hit, int32_t owner_id);
// The segment p0 -> p1 against a box (not turned) round `centre`: true when the segment enters
// it, `hit` the entry point taken from the centre. The segment that enters is carried on to the
// box's far side (p1 moved) for the tests of what lies inside: the parts lie deep in the box,
// and at a high frame rate a shot's step ends short of them while its next step starts inside
// the box, which is no entry, so the shot would pass through.
bool Segment_Enters_Box(FixVector centre, FixVector box_min, FixVector box_max, FixVector p0, FixVector& p1,
                        FixVector* hit);
// The end of a segment test that met a unit: a line-of-fire probe only learns of the hit; a
// drone's hit stands for the part on the machine that owns it; the damage goes out at once and
// the unit's armour class is the hit's. Returns 1, the hit.
int Report_Hit(Bot& unit);
// A gun's instant shot along p0 -> p1: damage to the part hit (scaled by the gun row), or a
// small crater and dust on the ground. 1 when a part took damage.
int Hit_Scan_Shot(FixVector p0, FixVector p1, int32_t damage, int32_t impact_kind, int32_t owner_id);
// A blast at (x, y, z) that every object of that one grid cell tests against its own reach.
// The unit whose net id is spared_id (none when NO_NET_ID) is left out.
void Area_Damage(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t damage, int32_t owner_id,
                 int32_t damage_class, int32_t spared_id = NO_NET_ID);
