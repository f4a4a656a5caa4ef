/*
 * Reads a mission's layout file and its data tables into the mission's state. Load_Mission_Layout
 * reads the layout only as far as its header counts allow and refuses bad counts or lengths. It
 * then fills the start slots, places the players by play mode, and spawns bots, buildings and
 * debris, reading pickup points, waypoints and trigger zones in file order. Positions are held to
 * the map's cells and turned to world units by a shift of 10. Load_Mission_Data loads the event,
 * bot script, objective and timed tables, records the first file refused, and sums the layout's
 * bytes into mission_checksum; layout_reset clears all of it.
 */
#include "mission/layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "render/terrain.h"
#include "units/build.h"
#include "units/factory.h"

// Start slots are held in cells, already clamped to the map.
int32_t start_slot_x[MAX_START_SLOTS] = {};
int32_t start_slot_y[MAX_START_SLOTS] = {};
int32_t start_slot_heading[MAX_START_SLOTS] = {};
int32_t fog_mode = 0;
uint32_t mission_checksum = 0;

const int32_t ANARCHY_PICKUP_LENGTHS[3] = {9, 12, 12};
// Rows shorter than 12 are zero-filled; Anarchy_Pickup_Kind reads only the first entries of a row,
// as many as its length.
const int32_t ANARCHY_PICKUPS[3][12] = {
    {1, 4, 51, 66, 50, 2, 61, 57, 4},
    {61, 4, 8, 50, 66, 2, 63, 5, 67, 3, 54, 52},
    {6, 50, 55, 56, 63, 5, 58, 3, 53, 64, 54, 10},
};

namespace {

constexpr const char* LAYOUT_FILE = "miss.mis";
// Team 0 takes slots from 0 and team 1 from 8.
constexpr int32_t TEAM_1_FIRST_SLOT = 8;
constexpr int32_t PLACE_HEIGHT = 16384;  // the factories stand things on the ground
// Objects below 200 are skipped; 200 to 299 are debris that also mark pickup points; 300 and above
// are debris only.
constexpr int32_t FIRST_DEBRIS_TYPE = 200;
constexpr int32_t FIRST_FIRE_TYPE = 300;

// Little-endian: bytes 00 04 00 00 read as 1024.
int32_t read_i32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                              uint32_t(bytes[at + 3]) << 24);
}

constexpr int32_t LAST_CELL = TERRAIN_SIZE - 1;
// More records of one kind than network ids could tell apart is no layout of ours.
constexpr int32_t MAX_RECORDS = 65535;

// A position read from the file, held to the map's cells.
int32_t cell(int32_t cells) { return std::clamp(cells, 0, LAST_CELL); }
// Cells to world units.
int32_t world(int32_t cells) { return cell(cells) << 10; }

int32_t count_at(const std::vector<uint8_t>& bytes, int index) { return read_i32(bytes, size_t(index) * 4); }

// The layout's length by its header's counts; 0 when a count is negative or too large.
uint64_t layout_length(const std::vector<uint8_t>& header) {
  const int32_t bots = count_at(header, 0), buildings = count_at(header, 1), objects = count_at(header, 2);
  const int32_t waypoint_count = count_at(header, 3), zones = count_at(header, 4);
  for (int32_t n : {bots, buildings, objects})
    if (n < 0 || n > MAX_RECORDS) return 0;
  if (waypoint_count < 0 || waypoint_count > MAX_WAYPOINTS || zones < 0 || zones > MAX_TRIGGER_ZONES) return 0;
  return uint64_t(LAYOUT_HEADER_BYTES) + MAX_START_SLOTS * START_SLOT_BYTES + uint64_t(bots) * LAYOUT_BOT_BYTES +
         uint64_t(buildings) * LAYOUT_BUILDING_BYTES + uint64_t(objects) * LAYOUT_OBJECT_BYTES +
         uint64_t(waypoint_count) * LAYOUT_WAYPOINT_BYTES + uint64_t(zones) * LAYOUT_ZONE_BYTES;
}

// The layout, read no further than its counts allow (header and start slots when they are absurd),
// so that an endless device or a huge file in its place costs no more than a real layout.
bool read_layout(const char* name, std::vector<uint8_t>* bytes) {
  FILE* file = dos_fopen(name, "rb");
  // Returns true once the file opens, even when the header is short; then bytes holds only what
  // was read.
  if (!file) return false;
  bytes->assign(LAYOUT_HEADER_BYTES, 0);
  bytes->resize(std::fread(bytes->data(), 1, LAYOUT_HEADER_BYTES, file));
  if (bytes->size() == size_t(LAYOUT_HEADER_BYTES)) {
    // When the counts are absurd their length is 0, and the header plus the start slots are read
    // anyway.
    const uint64_t length =
        std::max<uint64_t>(layout_length(*bytes), LAYOUT_HEADER_BYTES + MAX_START_SLOTS * START_SLOT_BYTES);
    std::vector<uint8_t> rest;
    read_bounded(file, size_t(length - LAYOUT_HEADER_BYTES), rest);
    // Whatever lies past the counts' length is not the layout's.
    rest.resize(std::min(rest.size(), size_t(length - LAYOUT_HEADER_BYTES)));
    bytes->insert(bytes->end(), rest.begin(), rest.end());
  }
  std::fclose(file);
  return true;
}

// The first file of the mission refused is the one the results screen names.
void note_refused(const char* name) {
  if (refused_mission_file[0]) return;
  std::snprintf(refused_mission_file, sizeof refused_mission_file, "%s", name);
  refused_file_missing = dos_exists(name) ? 0 : 1;
}

// Always false, so a caller can return refuse(...) directly.
bool refuse(const char* why) {
  con_printf("%s %s\n", LAYOUT_FILE, why);
  note_refused(LAYOUT_FILE);
  return false;
}

// Offset of a bot record's script slot.
constexpr size_t BOT_SCRIPT_AT = 12;

// The script slots the mission's units carry: its layout's bots (when the layout holds what its
// counts say) and the bots its event rows can spawn.
std::array<bool, NUM_BOT_SCRIPTS> scripts_used(const std::vector<uint8_t>& layout) {
  std::array<bool, NUM_BOT_SCRIPTS> used{};
  const auto use = [&](int32_t slot) {
    if (slot >= 0 && slot < NUM_BOT_SCRIPTS) used[size_t(slot)] = true;
  };
  for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row)
    if (event_rows[row].type == EVENT_SPAWN_BOT && event_rows[row].limit > 0) use(event_rows[row].b);
  const uint64_t length = layout.size() >= size_t(LAYOUT_HEADER_BYTES) ? layout_length(layout) : 0;
  if (length == 0 || layout.size() < length) return used;
  const size_t first = LAYOUT_HEADER_BYTES + MAX_START_SLOTS * START_SLOT_BYTES;
  for (int32_t i = 0; i < count_at(layout, 0); ++i)
    use(read_i32(layout, first + size_t(i) * LAYOUT_BOT_BYTES + BOT_SCRIPT_AT));
  return used;
}

}  // namespace

// A slot out of range uses slot 0. The net id for id 2 is 10300, and the mounts' owner is id +
// 100. Returns null when allocation fails.
Player* Place_Player(int32_t code, int32_t slot, uint8_t team, int32_t id) {
  auto* p = new (std::nothrow) Player(code);
  if (!p) return nullptr;
  const int32_t s = slot >= 0 && slot < MAX_START_SLOTS ? slot : 0;
  p->position = {world(start_slot_x[s]), world(start_slot_y[s]), 1024};
  p->heading = start_slot_heading[s];
  // A team beyond the team lists joins the first.
  p->team = team < MAX_TEAMS ? team : 0;
  Team_List_Add(p, &world_lists[p->team]);
  p->net_id = id * 100 + 10100;
  for (WeaponMount& m : p->primary_mounts) m.owner_id = id + 100;
  for (WeaponMount& m : p->secondary_mounts) m.owner_id = id + 100;
  return p;
}

// Outside a cooperative team game, entry i takes slot i. With teams 0, 0, 1 the slots are 0, 1, 8;
// once team 0 has used 0 to 7 it continues into team 1's slots, and team 1 continues into team 0's
// once it reaches MAX_START_SLOTS.
std::vector<int32_t> Choose_Start_Slots() {
  std::vector<int32_t> slots;
  const bool cooperative_teams = game_mode == 1 && team_game;
  int32_t next_team_0 = 0, next_team_1 = TEAM_1_FIRST_SLOT;
  for (int32_t i = 0; i < roster_count && i < MAX_PLAYERS; ++i) {
    if (!cooperative_teams) {
      slots.push_back(i);
      continue;
    }
    int32_t slot;
    if (roster[i].team == 0) {
      slot = next_team_0 >= TEAM_1_FIRST_SLOT ? next_team_1++ : next_team_0++;
    } else {
      slot = next_team_1 >= MAX_START_SLOTS ? next_team_0++ : next_team_1++;
    }
    slots.push_back(slot);
  }
  return slots;
}

int32_t Anarchy_Pickup_Kind(int32_t index) {
  // The weapon class is held to 0 to 2, and the index wraps to a non-negative position: -1 in a
  // row of 9 gives entry 8.
  const int32_t row = weapon_class < 0 ? 0 : weapon_class > 2 ? 2 : weapon_class;
  const int32_t length = ANARCHY_PICKUP_LENGTHS[row];
  return ANARCHY_PICKUPS[row][((index % length) + length) % length];
}

bool Load_Mission_Layout() {
  const bool joining = play_mode == 2;
  // A joining machine keeps its object id counter.
  if (!joining) object_id_counter = 1;

  std::vector<uint8_t> bytes;
  if (!read_layout(LAYOUT_FILE, &bytes)) return refuse(dos_exists(LAYOUT_FILE) ? "could not be read" : "is missing");
  if (bytes.size() < size_t(LAYOUT_HEADER_BYTES + MAX_START_SLOTS * START_SLOT_BYTES))
    return refuse("is shorter than its header and start slots");
  const int32_t bots = read_i32(bytes, 0), buildings = read_i32(bytes, 4), objects = read_i32(bytes, 8);
  const int32_t waypoint_count = read_i32(bytes, 12), zones = read_i32(bytes, 16);
  if (bots < 0 || buildings < 0 || objects < 0 || waypoint_count < 0 || zones < 0)
    return refuse("has a negative count");
  if (waypoint_count > MAX_WAYPOINTS) return refuse("has more than 50 waypoints");
  if (zones > MAX_TRIGGER_ZONES) return refuse("has more than 50 trigger zones");
  if (bots > MAX_RECORDS || buildings > MAX_RECORDS || objects > MAX_RECORDS)
    return refuse("has more than 65535 records of a kind");
  if (bytes.size() < layout_length(bytes)) return refuse("is shorter than its counts");
  // Zeros throughout give no start slot and nothing to do: a mission that could never end.
  if (std::all_of(bytes.begin(), bytes.begin() + LAYOUT_HEADER_BYTES + MAX_START_SLOTS * START_SLOT_BYTES,
                  [](uint8_t b) { return b == 0; }))
    return refuse("holds only zeros: no start slot and nothing placed");

  trigger_zone_count = zones;
  fog_mode = read_i32(bytes, 20);
  Set_Fog_Tables(REAR_CLIPPING_PLANE, fog_mode);

  size_t at = LAYOUT_HEADER_BYTES;
  for (int i = 0; i < MAX_START_SLOTS; ++i, at += START_SLOT_BYTES) {
    start_slot_x[i] = cell(read_i32(bytes, at));
    start_slot_y[i] = cell(read_i32(bytes, at + 4));
    start_slot_heading[i] = read_i32(bytes, at + 8);
  }

  // In a network game, every roster entry is placed in its chosen slot. The local one takes
  // local_team and own_id and is updated and its parts placed; a failed allocation skips the
  // entry.
  if (play_mode == 1) {
    const std::vector<int32_t> slots = Choose_Start_Slots();
    for (int32_t i = 0; i < static_cast<int32_t>(slots.size()); ++i) {
      const bool own = i == own_index;
      Player* p = Place_Player(i, slots[static_cast<size_t>(i)], own ? static_cast<uint8_t>(local_team) : roster[i].team,
                               own ? own_id : roster[i].id);
      if (!p) continue;
      if (own) {
        local_player = p;
        p->Update();
        p->Place_Parts();
      } else {
        // Its state comes from its machine.
        p->remote_owned = 1;
      }
    }
  } else if (play_mode == 0) {
    Player* p = Place_Player(0, 0, static_cast<uint8_t>(local_team), own_id);
    if (p) {
      local_player = p;
      p->player_id = static_cast<int16_t>(own_id);
      p->roster_index = static_cast<uint8_t>(own_index);
      p->Update();
      p->Place_Parts();
    }
  }

  // A joining machine spawns nothing but still steps through each record, so the later sections
  // are read from their places.
  for (int32_t i = 0; i < bots; ++i, at += LAYOUT_BOT_BYTES) {
    if (joining) continue;
    Spawn_Bot(read_i32(bytes, at), world(read_i32(bytes, at + 4)), world(read_i32(bytes, at + 8)), PLACE_HEIGHT,
              read_i32(bytes, at + 12), read_i32(bytes, at + 16), read_i32(bytes, at + 20), read_i32(bytes, at + 24),
              object_id_counter);
    // Each bot takes five object ids.
    object_id_counter += 5;
  }
  for (int32_t i = 0; i < buildings; ++i, at += LAYOUT_BUILDING_BYTES) {
    if (joining) continue;
    Spawn_Building(read_i32(bytes, at), world(read_i32(bytes, at + 4)), world(read_i32(bytes, at + 8)),
                   PLACE_HEIGHT, read_i32(bytes, at + 12), read_i32(bytes, at + 16), read_i32(bytes, at + 20));
  }
  pickup_point_count = 0;
  for (int32_t i = 0; i < objects; ++i, at += LAYOUT_OBJECT_BYTES) {
    const int32_t type = read_i32(bytes, at);
    const int32_t x = world(read_i32(bytes, at + 4)), y = world(read_i32(bytes, at + 8));
    if (type < FIRST_DEBRIS_TYPE) continue;
    if (!joining) Spawn_Debris(type, x, y, PLACE_HEIGHT);
    // At most MAX_PICKUP_POINTS are kept; later ones are still placed as debris.
    if (type < FIRST_FIRE_TYPE && pickup_point_count < MAX_PICKUP_POINTS) {
      pickup_point_x[pickup_point_count] = x;
      pickup_point_y[pickup_point_count] = y;
      ++pickup_point_count;
    }
  }
  // An anarchy host tops the pickups up to one per player.
  if (game_mode == 2 && play_mode == 1 && own_index == 0) {
    // Random points are in whole cells from 0 to 511, turned into world units.
    for (int32_t i = pickup_point_count; i < roster_count && i < MAX_PLAYERS; ++i) {
      const int32_t x = (rtl_rand() % 512) * 1024;
      const int32_t y = (rtl_rand() % 512) * 1024;
      Net_Spawn_Pickup(Anarchy_Pickup_Kind(i), x, y, 0, -1);
    }
  }
  for (int32_t i = 0; i < waypoint_count; ++i, at += LAYOUT_WAYPOINT_BYTES) {
    Waypoint& w = waypoints[i];
    w.x = world(read_i32(bytes, at));
    w.y = world(read_i32(bytes, at + 4));
    // A waypoint's height is the terrain's height at its point.
    w.z = terrain_height(w.x, w.y);
  }
  for (int32_t i = 0; i < zones; ++i, at += LAYOUT_ZONE_BYTES) {
    TriggerZone& z = trigger_zones[i];
    z.row = read_i32(bytes, at);
    z.x = cell(read_i32(bytes, at + 4));
    z.y = cell(read_i32(bytes, at + 8));
    // The half size is clamped as a cell value.
    z.half_size = cell(read_i32(bytes, at + 12));
  }
  if (play_mode != 0) Assign_Drones(0, own_index);
  return true;
}

bool Load_Mission_Data() {
  // The refusal record is cleared so that note_refused names the first file refused in this
  // mission.
  std::memset(mission_counters, 0, sizeof mission_counters);
  // Each mission says again which building files its buildings go without.
  Forget_Missing_Building_Files();
  refused_mission_file[0] = 0;
  refused_file_missing = 0;
  bool read = true;
  // Every file is still tried after a failure, and the result is true only when all of them were
  // read.
  auto take = [&](bool table_read, const char* name) {
    if (!table_read) note_refused(name);
    read = table_read && read;
  };
  take(Load_Events("trig.dat"), "trig.dat");
  std::vector<uint8_t> bytes;
  const bool layout_read = read_layout(LAYOUT_FILE, &bytes);
  // A slot without its file keeps its lines; the mission plays on, but not without a word when
  // its units follow that slot.
  const std::array<bool, NUM_BOT_SCRIPTS> used = scripts_used(bytes);
  for (int32_t slot = 0; slot < NUM_BOT_SCRIPTS; ++slot) {
    char name[24];  // room for any int the format could print
    std::snprintf(name, sizeof name, "%dbot.dat", slot);
    // The notice comes only for a slot that the layout or event rows use.
    if (used[size_t(slot)] && !dos_exists(name))
      con_printf("%s not found; its units keep the script last read into slot %d\n", name, slot);
    take(Load_Bot_Script(name, slot), name);
  }
  take(Load_Objectives("winc.dat"), "winc.dat");
  take(Load_Timed_Events("time.dat"), "time.dat");
  // A plain byte sum that wraps in 32 bits; it stays 0 when the layout could not be read.
  mission_checksum = 0;
  if (layout_read)
    for (uint8_t b : bytes) mission_checksum += b;
  return read;
}

// Clears the layout's state, including both refusal names and the missing flag.
void layout_reset() {
  std::memset(start_slot_x, 0, sizeof start_slot_x);
  std::memset(start_slot_y, 0, sizeof start_slot_y);
  std::memset(start_slot_heading, 0, sizeof start_slot_heading);
  for (Waypoint& w : waypoints) w = Waypoint{};
  for (TriggerZone& z : trigger_zones) z = TriggerZone{};
  trigger_zone_count = 0;
  pickup_point_count = 0;
  fog_mode = 0;
  mission_checksum = 0;
  refused_mission_folder[0] = 0;
  refused_mission_file[0] = 0;
  refused_file_missing = 0;
}
