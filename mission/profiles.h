// Computer-player profiles: each computer player of a network game takes its name, skill,
// preferred guns and launchers, and its chassis, reactor and shield per chassis class from a
// profile file "BOT\AI<n>.CPU" of the data folder, n its profile slot. This module hands out
// the slots, reads the files and answers what a computer player should fit or pick up.
#pragma once

#include <cstdint>
#include <cstdio>

class WeaponMount;

constexpr int PROFILE_SLOTS = 16;
constexpr int PROFILE_LIST_ENTRIES = 20;
constexpr int CHASSIS_CLASSES = 3;
// Pick_Profile_Slot's answer when every slot is in use.
constexpr int NO_PROFILE_SLOT = -1;
// The roster's name field holds this many characters and a terminator.
constexpr int PROFILE_NAME_CHARS = 17;

// 51 bytes. Reactor and shield hold item ids (103 + level, 100 + level).
struct AiProfile {
  uint8_t number = 0;
  uint8_t skill = 0;
  uint8_t primary[PROFILE_LIST_ENTRIES] = {};    // gun ids by preference, ended by 0
  uint8_t secondary[PROFILE_LIST_ENTRIES] = {};  // launcher ids by preference, ended by 0
  uint8_t chassis[CHASSIS_CLASSES] = {};
  uint8_t reactor[CHASSIS_CLASSES] = {};
  uint8_t shield[CHASSIS_CLASSES] = {};
};
static_assert(sizeof(AiProfile) == 51);

// The computer players' profiles by roster index minus the number of humans.
extern AiProfile* ai_profiles[PROFILE_SLOTS];
extern uint8_t profile_slot_used[PROFILE_SLOTS];
extern int32_t profile_count;
// The agreed chassis class of a network game: 0 light, 1 medium, 2 heavy (weapon_class is in
// mission.h).
extern int32_t chassis_class;

// A random free slot, or NO_PROFILE_SLOT when all are in use.
int Pick_Profile_Slot();
// Reads "<data folder 3>\BOT\AI<slot>.CPU" into the profile and the roster entry's name and
// chassis; marks the slot used. Null, with nothing changed, for a slot outside 0..15. A file that
// cannot be opened stops the program.
AiProfile* Load_AI_Profile(AiProfile* profile, int slot, int roster_index);
// The next decimal number of the file, as its low 8 bits; 0 when no number follows, which
// also clears `*found` when given.
uint8_t Read_Profile_Number(FILE* file, bool* found = nullptr);
// The next allowed weapon of the list after `after` (from the head when 0); 0 when none is left
// or `after` is not in the list.
uint8_t Next_Primary_Weapon(const AiProfile* profile, uint8_t after);
uint8_t Next_Secondary_Weapon(const AiProfile* profile, uint8_t after);
// 1 when the computer player should replace the gun in this mount with the item.
int Weapon_In_Profile_List(const AiProfile* profile, const WeaponMount& mount, int32_t item);
// The secondary mount 1..count that should receive the item, or 0.
int Choose_Profile_Mount(const AiProfile* profile, int count, const WeaponMount* mounts, int32_t item);
void Free_Profile_Slot(AiProfile* profile);

// The roster's computer players: the profile of one at `computer_index` (its roster index minus
// the humans) is read from its profile slot; freeing one gives its slot back and moves the
// profiles behind it down, as their roster entries move.
void Load_Computer_Profile(int slot, int computer_index, int roster_index);
void Free_Computer_Profile(int computer_index);

// Back to the start state (tests and benchmarks): no profiles, no slots in use, light classes.
void profiles_reset();
