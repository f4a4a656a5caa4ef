// Area damage: a blast that hits every object near a point, scaled for each one's armour.
#pragma once

#include <cstdint>

// Owner id of blasts that credit nobody (dying units and buildings).
constexpr int32_t No_Damage_Owner = 0;
// Owner id of effects that belong to nobody.
constexpr int32_t No_Effect_Owner = 0;
// Damage class of explosions and blasts.
constexpr int32_t Blast_Damage_Class = 2;

// Not built yet: blasts hurt nothing.
void Area_Damage(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t damage, int32_t owner_id,
                 int32_t damage_class);
