#include "mission/profiles.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/weapons.h"
#include "platform/startup.h"

AiProfile* ai_profiles[PROFILE_SLOTS] = {};
uint8_t profile_slot_used[PROFILE_SLOTS] = {};
int32_t profile_count = 0;
int32_t chassis_class = 0;

namespace {

// What a profile's line or number may take of a file before the reader gives up on it.
constexpr int MAX_NAME_LINE_BYTES = 4096;
constexpr int MAX_NUMBER_BYTES = 4096;

constexpr int PROFILE_DATA_DIR = 3;
constexpr uint8_t FIRST_REACTOR = 103, FIRST_SHIELD = 100;
constexpr int MAX_SKILL = 9, MAX_LEVEL = 2;

// Size classes 0 and 1 always, 2 from the medium class on, 3 only at heavy.
bool allowed(uint8_t item) {
  if (item >= NUM_ITEMS) return false;
  return static_cast<int32_t>(inventory[item].size_class) - 1 <= weapon_class;
}

uint8_t next_in_list(const uint8_t (&list)[PROFILE_LIST_ENTRIES], uint8_t after) {
  int i = 0;
  if (after != 0) {
    while (i < PROFILE_LIST_ENTRIES && list[i] != 0 && list[i] != after) ++i;
    if (i == PROFILE_LIST_ENTRIES || list[i] != after) return 0;  // not in the list
    ++i;
  }
  for (; i < PROFILE_LIST_ENTRIES && list[i] != 0; ++i)
    if (allowed(list[i])) return list[i];
  return 0;
}

// Position of the item in the list, or -1.
int rank_in(const uint8_t (&list)[PROFILE_LIST_ENTRIES], int32_t item) {
  for (int i = 0; i < PROFILE_LIST_ENTRIES && list[i] != 0; ++i)
    if (list[i] == item) return i;
  return -1;
}

bool empty_or_spent(const WeaponMount& m) { return m.weapon_type == 0 || (m.ammo == 0 && !m.recharges); }

// Up to and including the first 0, at most a full list.
void read_list(FILE* file, uint8_t (&list)[PROFILE_LIST_ENTRIES], bool* found) {
  std::fill(std::begin(list), std::end(list), uint8_t{0});
  for (uint8_t& entry : list) {
    entry = Read_Profile_Number(file, found);
    if (entry == 0) break;
  }
}

uint8_t held(uint8_t value, uint8_t low, uint8_t high) { return std::clamp(value, low, high); }

}  // namespace

int Pick_Profile_Slot() {
  if (profile_count == 0) std::fill(std::begin(profile_slot_used), std::end(profile_slot_used), uint8_t{0});
  const int s = rtl_rand() % PROFILE_SLOTS;
  int i = s;
  while (profile_slot_used[i]) {
    i = (i + 1) % PROFILE_SLOTS;
    if (i == s) return NO_PROFILE_SLOT;
  }
  return i;
}

uint8_t Read_Profile_Number(FILE* file, bool* found) {
  int c = std::fgetc(file);
  for (int n = 0; n < MAX_NUMBER_BYTES && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'); ++n)
    c = std::fgetc(file);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = std::fgetc(file);
  }
  if (c < '0' || c > '9') {
    if (c != EOF) std::ungetc(c, file);
    if (found) *found = false;
    return 0;
  }
  // Only the low 8 bits are kept, so the sum may wrap freely.
  uint32_t value = 0;
  for (int n = 0; n < MAX_NUMBER_BYTES && c >= '0' && c <= '9'; c = std::fgetc(file), ++n)
    value = value * 10 + static_cast<uint32_t>(c - '0');
  if (c != EOF) std::ungetc(c, file);
  return static_cast<uint8_t>(negative ? 0u - value : value);
}

AiProfile* Load_AI_Profile(AiProfile* profile, int slot, int roster_index) {
  if (!profile || slot < 0 || slot >= PROFILE_SLOTS) return nullptr;
  profile_slot_used[slot] = 1;
  *profile = AiProfile{};
  profile->number = static_cast<uint8_t>(slot);
  profile_count += 1;

  char path[300];
  std::snprintf(path, sizeof path, "%s\\BOT\\AI%d.CPU", data_dirs[PROFILE_DATA_DIR].c_str(), slot);
  FILE* file = dos_fopen(path, "r");
  if (!file) fatal_error("Could not open %s\n", path);

  // The first line up to a carriage return is the name; the roster keeps its first 17
  // characters. The numbers start on the next line.
  char name[PROFILE_NAME_CHARS + 1] = {};
  int length = 0;
  bool cut = false;
  // A name line without end (a device in the file's place) is cut off within reason.
  int c = std::fgetc(file);
  for (int read = 0; c != EOF && c != '\n' && read < MAX_NAME_LINE_BYTES; c = std::fgetc(file), ++read) {
    cut = cut || c == '\r';
    if (!cut && length < PROFILE_NAME_CHARS) name[length++] = static_cast<char>(c);
  }
  if (roster_index >= 0 && roster_index < MAX_PLAYERS) {
    static_assert(sizeof roster[0].name == PROFILE_NAME_CHARS + 1);
    std::memcpy(roster[roster_index].name, name, sizeof name);
  }

  // A number that is not there leaves its 0 (held to its range), and the file is named.
  bool whole = true;
  profile->skill = held(Read_Profile_Number(file, &whole), 0, MAX_SKILL);
  read_list(file, profile->primary, &whole);
  read_list(file, profile->secondary, &whole);
  for (uint8_t& c : profile->chassis) c = held(Read_Profile_Number(file, &whole), 1, 7);
  for (uint8_t& r : profile->reactor) r = FIRST_REACTOR + held(Read_Profile_Number(file, &whole), 0, MAX_LEVEL);
  for (uint8_t& s : profile->shield) s = FIRST_SHIELD + held(Read_Profile_Number(file, &whole), 0, MAX_LEVEL);
  std::fclose(file);
  if (!whole) con_printf("%s is damaged: a number is missing\n", path);

  if (roster_index >= 0 && roster_index < MAX_PLAYERS)
    roster[roster_index].chassis = profile->chassis[std::clamp(chassis_class, 0, CHASSIS_CLASSES - 1)];
  return profile;
}

uint8_t Next_Primary_Weapon(const AiProfile* profile, uint8_t after) {
  return profile ? next_in_list(profile->primary, after) : 0;
}

uint8_t Next_Secondary_Weapon(const AiProfile* profile, uint8_t after) {
  return profile ? next_in_list(profile->secondary, after) : 0;
}

int Weapon_In_Profile_List(const AiProfile* profile, const WeaponMount& mount, int32_t item) {
  if (empty_or_spent(mount)) return 1;
  if (!profile) return 0;
  const int offered = rank_in(profile->primary, item);
  if (offered < 0) return 0;
  const int fitted = rank_in(profile->primary, mount.weapon_type);
  return fitted > offered ? 1 : 0;
}

int Choose_Profile_Mount(const AiProfile* profile, int count, const WeaponMount* mounts, int32_t item) {
  count = std::clamp(count, 0, 4);
  for (int m = 0; m < count; ++m)
    if (empty_or_spent(mounts[m])) return m + 1;
  if (!profile) return 0;
  const int offered = rank_in(profile->secondary, item);
  if (offered < 0) return 0;
  // The mount holding the best-ranked weapon of those ranked below the item.
  for (int i = offered + 1; i < PROFILE_LIST_ENTRIES && profile->secondary[i] != 0; ++i)
    for (int m = 0; m < count; ++m)
      if (mounts[m].weapon_type == profile->secondary[i]) return m + 1;
  return 0;
}

void Free_Profile_Slot(AiProfile* profile) {
  if (!profile) return;
  profile_count -= 1;
  if (profile->number < PROFILE_SLOTS) profile_slot_used[profile->number] = 0;
}

namespace {
// The computer players' profiles live here, in the order of the roster's computer players.
AiProfile roster_profiles[PROFILE_SLOTS];
}  // namespace

void Load_Computer_Profile(int slot, int computer_index, int roster_index) {
  if (computer_index < 0 || computer_index >= PROFILE_SLOTS || slot < 0 || slot >= PROFILE_SLOTS) return;
  // A profile still held at the place (a roster taken over whole) gives its slot back first.
  if (ai_profiles[computer_index]) Free_Profile_Slot(ai_profiles[computer_index]);
  ai_profiles[computer_index] = Load_AI_Profile(&roster_profiles[computer_index], slot, roster_index);
}

void Free_Computer_Profile(int computer_index) {
  if (computer_index < 0 || computer_index >= PROFILE_SLOTS) return;
  Free_Profile_Slot(ai_profiles[computer_index]);
  for (int i = computer_index; i + 1 < PROFILE_SLOTS; ++i) {
    roster_profiles[i] = roster_profiles[i + 1];
    ai_profiles[i] = ai_profiles[i + 1] ? &roster_profiles[i] : nullptr;
  }
  // The respawn ids follow their computer players, as the profiles do.
  for (int i = computer_index; i + 1 < 16; ++i) ai_respawn_ids[i] = ai_respawn_ids[i + 1];
  ai_respawn_ids[15] = 0;
  roster_profiles[PROFILE_SLOTS - 1] = AiProfile{};
  ai_profiles[PROFILE_SLOTS - 1] = nullptr;
}

void profiles_reset() {
  std::fill(std::begin(ai_profiles), std::end(ai_profiles), nullptr);
  std::fill(std::begin(profile_slot_used), std::end(profile_slot_used), uint8_t{0});
  profile_count = 0;
  chassis_class = 0;
}
