/*
 * Turns the running campaign into a save image and back, and keeps the six slot files and the
 * shared names file on disk. Save_Game_Bytes writes the current bot, the squad designs, the stock
 * records, the world, the mission states, the current mission, the parents, types_seen and the
 * team scores, low byte first. Load_Game_Bytes checks everything before writing any global, always
 * applies the squad and stock, and applies the campaign part only in single play or for roster
 * index 0. A file that stops at one of the tail's field boundaries is accepted, and its missing
 * fields are cleared. Writing a slot pairs the game file with the names file through temporaries,
 * and reading the names first settles any pair left half done.
 */
#include "frontend/savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/campaign.h"
#include "machine/dosfs.h"
#include "net/item_ids.h"
#include "net/net.h"
#include "net/roster.h"
#include "platform/bytes.h"
#include "platform/savefile.h"
#include "platform/startup.h"
#include "units/factory.h"

const char* const EMPTY_SLOT_NAME = "EMPTY";
const char* const UNNAMED_SLOT_NAME = "Unnamed game";

namespace {
// Accepted as a current mission although it lies outside 1..LAST_MISSION.
constexpr int32_t FINAL_MISSION_NUMBER = 50;

// Writes the value low byte first: 0x01020304 becomes 04 03 02 01, and -1 becomes FF FF FF FF
// through the unsigned cast.
void put_at(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Both bounds are inclusive.
bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The campaign as it stands, kept while a world 6 graph is built to learn its mission count.
struct GraphSnapshot {
  MissionRecord table[MAX_MISSIONS];
  int32_t count, final;
  uint8_t parents[MAX_MISSIONS];
  const uint8_t* max_chassis;
  int32_t world;
  // Whole arrays are copied, so put_back restores every entry that Setup_World_6 may overwrite.
  void take() {
    std::copy(std::begin(mission_table), std::end(mission_table), table);
    count = mission_count;
    final = final_mission;
    std::copy(std::begin(mission_parent), std::end(mission_parent), parents);
    max_chassis = max_chassis_by_mission;
    world = current_world;
  }
  void put_back() const {
    std::copy(std::begin(table), std::end(table), mission_table);
    mission_count = count;
    final_mission = final;
    std::copy(std::begin(parents), std::end(parents), mission_parent);
    max_chassis_by_mission = max_chassis;
    current_world = world;
  }
};

// The number of mission states a save of this world holds: the count of the graph that loading
// it puts in force.
int32_t states_of_world(int32_t world) {
  // Worlds 1 and 2 have fixed counts; worlds 3..5 use whatever graph is in force now.
  if (world == 1) return 24;
  if (world == 2) return 27;
  if (world == 6) {
    GraphSnapshot before;
    before.take();
    current_world = 6;
    // The graph is built only to read its count, then the snapshot puts the old campaign back.
    Setup_World_6();
    const int32_t n = mission_count;
    before.put_back();
    return std::clamp(n, 0, LAST_MISSION);
  }
  return std::clamp(mission_count, 0, LAST_MISSION);
}

// True in single play or for roster index 0; other network players load only the squad and stock.
bool campaign_part_taken() { return play_mode == 0 || own_index == 0; }

}  // namespace

// Layout: gun at 0, mounts at 4, 8, 12 and 16, shield at 20, reactor at 24, then the chassis as
// one byte at 28, 29 bytes in all.
void Write_Design(uint8_t* out, const BotLoadout& design) {
  put_at(out, design.gun);
  for (int i = 0; i < 4; ++i) put_at(out + 4 + 4 * i, design.mount[i]);
  put_at(out + 20, design.shield);
  put_at(out + 24, design.reactor);
  out[28] = design.chassis;
}

void Read_Design(const uint8_t* in, BotLoadout& design) {
  design.gun = le::get_i32(in);
  for (int i = 0; i < 4; ++i) design.mount[i] = le::get_i32(in + 4 + 4 * i);
  design.shield = le::get_i32(in + 20);
  design.reactor = le::get_i32(in + 24);
  // Only one byte is read for the chassis, matching Write_Design.
  design.chassis = in[28];
}

bool Design_Valid(const BotLoadout& d) {
  // A chassis above NUM_CHASSIS fails; each item slot is tested with its own item predicate
  // through Empty_Or.
  if (d.chassis > NUM_CHASSIS) return false;
  if (!Empty_Or(d.gun, Is_Gun_Item) || !Empty_Or(d.shield, Is_Shield_Item) || !Empty_Or(d.reactor, Is_Reactor_Item))
    return false;
  for (int32_t m : d.mount)
    if (!Empty_Or(m, Is_Launcher_Item)) return false;
  return true;
}

// k 0..9 gives ids 1..10, k 10 gives 50 and k 65 gives 105.
int32_t Stock_Item_Id(int k) { return k < 10 ? k + 1 : k - 10 + 50; }

std::vector<uint8_t> Save_Game_Bytes() {
  // The image length is 574 + 4n: 24 states give 670, and the clamp at 31 gives 698.
  const int32_t n = std::clamp(mission_count, 0, LAST_MISSION);
  std::vector<uint8_t> out(static_cast<size_t>(SAVE_HEAD_BYTES + 4 * n + SAVE_TAIL_BYTES));
  uint8_t* p = out.data();
  put_at(p, current_bot);
  p += 4;
  for (int b = 1; b <= NUM_BOTS; ++b, p += DESIGN_BYTES) Write_Design(p, squad[b]);
  for (int k = 0; k < STOCK_IDS; ++k, p += STOCK_RECORD_BYTES) {
    const InventoryItem& item = inventory[Stock_Item_Id(k)];
    // Only the low three bytes of the weight are stored and the count is cut to one byte.
    const uint32_t weight = static_cast<uint32_t>(item.weight);
    p[0] = item.count;
    p[1] = static_cast<uint8_t>(weight);
    p[2] = static_cast<uint8_t>(weight >> 8);
    p[3] = static_cast<uint8_t>(weight >> 16);
  }
  put_at(p, current_world);
  p += 4;
  // Mission m's state comes from mission_table[m], starting at 1.
  for (int32_t m = 1; m <= n; ++m, p += 4) put_at(p, mission_table[m].state);
  put_at(p, current_mission);
  p += 4;
  // Fixed counts: 32 bytes of parents and 142 of types_seen, read back at the same offsets.
  std::memcpy(p, mission_parent, 32);
  p += 32;
  std::memcpy(p, types_seen, 142);
  p += 142;
  put_at(p, team_score[0]);
  put_at(p + 4, team_score[1]);
  return out;
}

LoadOutcome Load_Game_Bytes(const uint8_t* data, size_t size) {
  // Anything below the head (388 bytes) or above 698 is refused before a byte is read.
  if (!data || size < static_cast<size_t>(SAVE_HEAD_BYTES) || size > static_cast<size_t>(SAVE_MAX_BYTES))
    return LoadOutcome::Damaged;
  // Everything is checked first, so that a damaged file changes nothing.
  const int32_t bot = le::get_i32(data);
  if (!in(bot, 0, NUM_BOTS)) return LoadOutcome::Damaged;
  BotLoadout designs[NUM_BOTS + 1];
  for (int b = 1; b <= NUM_BOTS; ++b) {
    // Each design starts as a copy of the current squad member, so any field the 29 bytes don't
    // cover keeps its value.
    designs[b] = squad[b];
    Read_Design(data + 4 + (b - 1) * DESIGN_BYTES, designs[b]);
    if (!Design_Valid(designs[b])) return LoadOutcome::Damaged;
  }
  const uint8_t* stock = data + 4 + NUM_BOTS * DESIGN_BYTES;
  const uint8_t* campaign = stock + STOCK_IDS * STOCK_RECORD_BYTES;
  const int32_t world = le::get_i32(campaign);
  if (!in(world, 1, 6)) return LoadOutcome::Damaged;
  // The expected length depends on the world, so a world 6 file is measured against the graph
  // Setup_World_6 would build.
  const int32_t n = states_of_world(world);
  const size_t after_mission = static_cast<size_t>(SAVE_HEAD_BYTES + 4 * n + 4);
  const size_t after_parents = after_mission + 32, after_types = after_parents + 142;
  const size_t whole = after_types + 8;
  // Example for world 1 with 24 states: accepted lengths are 488, 520, 662 and 670.
  if (size != after_mission && size != after_parents && size != after_types && size != whole)
    return LoadOutcome::Damaged;
  const uint8_t* states = campaign + 4;
  for (int32_t m = 0; m < n; ++m)
    if (!in(le::get_i32(states + 4 * m), MISSION_CLOSED, MISSION_COMPLETED)) return LoadOutcome::Damaged;
  const int32_t mission = le::get_i32(states + 4 * n);
  if (!in(mission, 1, LAST_MISSION) && mission != FINAL_MISSION_NUMBER) return LoadOutcome::Damaged;
  const uint8_t* parents = states + 4 * n + 4;
  // Parents are checked only when the file holds them.
  if (size >= after_parents)
    for (int i = 0; i < 32; ++i)
      if (parents[i] > LAST_MISSION) return LoadOutcome::Damaged;

  current_bot = bot;
  for (int b = 1; b <= NUM_BOTS; ++b) squad[b] = designs[b];
  for (int k = 0; k < STOCK_IDS; ++k) {
    const uint8_t* r = stock + k * STOCK_RECORD_BYTES;
    InventoryItem& item = inventory[Stock_Item_Id(k)];
    item.count = r[0];
    // The weight keeps its current top byte and takes its low three from the file.
    const uint32_t high = static_cast<uint32_t>(item.weight) & 0xFF000000u;
    item.weight = static_cast<int32_t>(high | r[1] | uint32_t(r[2]) << 8 | uint32_t(r[3]) << 16);
  }
  if (campaign_part_taken()) {
    current_world = world;
    // Worlds 1, 2 and 6 rebuild their graph before the states are written into it; worlds 3..5
    // keep the graph in force.
    if (world == 1) Setup_World_1();
    else if (world == 2) Setup_World_2();
    else if (world == 6) Setup_World_6();
    // File state m-1 goes to mission m.
    for (int32_t m = 1; m <= n; ++m) mission_table[m].state = le::get_i32(states + 4 * (m - 1));
    current_mission = mission;
    if (size >= after_parents) std::memcpy(mission_parent, parents, 32);
    else Clear_Mission_Parents();
    if (size >= after_types) std::memcpy(types_seen, parents + 32, 142);
    else std::fill(std::begin(types_seen), std::end(types_seen), uint8_t{0});
    if (size >= whole) {
      team_score[0] = le::get_i32(parents + 32 + 142);
      team_score[1] = le::get_i32(parents + 32 + 142 + 4);
    } else {
      team_score[0] = team_score[1] = 0;
    }
  }
  return LoadOutcome::Loaded;
}

void Save_File_Name(int32_t slot, char* out, size_t out_size) {
  // DOS-style path in the start directory; the slot is not range-checked here.
  std::snprintf(out, out_size, "%s\\sav%d.sav", data_dirs[0].c_str(), slot);
}

namespace {

// A save writes the slot's game and the names as a pair, the game first: once the game is in
// place the names follow it, now or, after a stop, when they are next read. The names'
// temporary is the slot's own, so that what a stopped save left tells which game it belongs to.
void pair_temp_names(int32_t slot, char* game, char* names, size_t size) {
  std::snprintf(game, size, "%s\\sav%d.new", data_dirs[0].c_str(), slot);
  std::snprintf(names, size, "%s\\names%d.new", data_dirs[0].c_str(), slot);
}

void names_file(char* out, size_t size) { std::snprintf(out, size, "%s\\filename.sav", data_dirs[0].c_str()); }

constexpr size_t NAMES_FILE_BYTES = MAX_SAVE_SLOTS * SAVE_NAME_BYTES;

// Each record is 40 bytes, zero-filled, with at most 39 characters copied, so every record keeps a
// trailing zero.
std::vector<uint8_t> names_bytes(const char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]) {
  std::vector<uint8_t> bytes(NAMES_FILE_BYTES, 0);
  for (int i = 0; i < MAX_SAVE_SLOTS; ++i) {
    const size_t length = strnlen(names[i], SAVE_NAME_BYTES - 1);
    std::memcpy(bytes.data() + i * SAVE_NAME_BYTES, names[i], length);
  }
  return bytes;
}

// Finishes or undoes a save that stopped part-way, so that every chamber's name and game agree.
void settle_saves() {
  // Each slot's temporaries are settled against that slot's game file and the shared names file.
  char file[300];
  names_file(file, sizeof file);
  for (int32_t slot = 0; slot < MAX_SAVE_SLOTS; ++slot) {
    char game[300], names[300];
    pair_temp_names(slot, game, names, sizeof game);
    settle_file_pair(game, file, names);
  }
}

}  // namespace

bool Write_Saved_Game(int32_t slot, const char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES], bool* names_placed) {
  // Cleared first, so it reads false on every early return.
  if (names_placed) *names_placed = false;
  if (slot < 0 || slot >= MAX_SAVE_SLOTS) return false;
  char game_temp[300], names_temp[300], game[300], names_target[300];
  pair_temp_names(slot, game_temp, names_temp, sizeof game_temp);
  Save_File_Name(slot, game, sizeof game);
  names_file(names_target, sizeof names_target);
  // Both images are built before anything touches the disk.
  const std::vector<uint8_t> game_bytes = Save_Game_Bytes();
  const std::vector<uint8_t> name_bytes = names_bytes(names);
  return write_file_pair({game, game_temp, game_bytes.data(), game_bytes.size()},
                         {names_target, names_temp, name_bytes.data(), name_bytes.size()}, names_placed);
}

bool Read_Small_File(const char* dos_name, size_t limit, std::vector<uint8_t>& bytes) {
  FILE* f = dos_fopen(dos_name, "rb");
  if (!f) return false;
  // Reading limit + 1 bytes tells a longer file by got exceeding limit; bytes keep what was read
  // even when false is returned.
  bytes.assign(limit + 1, 0);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(got);
  return got <= limit;
}

LoadOutcome Read_Save_File(int32_t slot) {
  char name[300];
  Save_File_Name(slot, name, sizeof name);
  std::vector<uint8_t> bytes;
  // A missing file sets the comment; an oversize or damaged one returns without changing it.
  if (!dos_exists(name)) {
    Set_Own_Comment("Error loading game");
    return LoadOutcome::Missing;
  }
  if (!Read_Small_File(name, SAVE_MAX_BYTES, bytes)) return LoadOutcome::Damaged;
  const LoadOutcome outcome = Load_Game_Bytes(bytes.data(), bytes.size());
  if (outcome != LoadOutcome::Loaded) return outcome;
  if (play_mode != 0) {
    if (own_index == 0) {
      // After a load in network play, the roster's index 0 sends the new mission states to every
      // player.
      Send_Mission_States(All_Players());
      Set_Own_Comment("Loading game, changing your active missions");
    } else {
      Set_Own_Comment("Loading game");
    }
  }
  return outcome;
}

void Parse_Save_Names(const uint8_t* data, size_t size, char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]) {
  for (int i = 0; i < MAX_SAVE_SLOTS; ++i) {
    const size_t at = static_cast<size_t>(i) * SAVE_NAME_BYTES;
    // held is how many bytes of record i the image has, at most 40; a record past the end has 0
    // and reads EMPTY.
    const size_t held = data && size > at ? std::min(size - at, static_cast<size_t>(SAVE_NAME_BYTES)) : 0;
    const uint8_t* record = held ? data + at : nullptr;
    // A whole record's text ends at its 39th character at the latest; a cut one must hold its end.
    size_t length = 0;
    while (length < held && length < SAVE_NAME_BYTES - 1u && record[length] != 0) ++length;
    // A record with no text is no name: a chamber must not show a blank one.
    bool named = length > 0 && length < held && (record[length] == 0 || held == static_cast<size_t>(SAVE_NAME_BYTES));
    // Only what the name box can type is a name; other bytes are a damaged record.
    for (size_t k = 0; named && k < length; ++k) named = record[k] >= ' ' && record[k] <= '~';
    if (!named) {
      std::snprintf(names[i], SAVE_NAME_BYTES, "%s", EMPTY_SLOT_NAME);
      continue;
    }
    std::memcpy(names[i], record, length);
    names[i][length] = 0;
  }
}

void Read_Save_Names(char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]) {
  // Works in the start directory, where the names and slot files live.
  change_directory(data_dirs[0]);
  settle_saves();
  char file[300];
  names_file(file, sizeof file);
  const bool missing = !dos_exists(file);
  std::vector<uint8_t> bytes;
  // A failed or oversize read still parses whatever bytes were read.
  if (!missing) Read_Small_File(file, NAMES_FILE_BYTES, bytes);
  Parse_Save_Names(bytes.data(), bytes.size(), names);
  // A chamber that holds a game is never offered as empty, whatever became of its name: the
  // next save rewrites every name, and would otherwise write this one off for good.
  for (int32_t slot = 0; slot < MAX_SAVE_SLOTS; ++slot) {
    char game[300];
    Save_File_Name(slot, game, sizeof game);
    if (std::strcmp(names[slot], EMPTY_SLOT_NAME) == 0 && dos_exists(game))
      std::snprintf(names[slot], SAVE_NAME_BYTES, "%s", UNNAMED_SLOT_NAME);
  }
  // A missing names file is created with the names just found, unnamed slots included.
  if (missing) Write_Save_Names(names);
}

bool Write_Save_Names(const char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]) {
  char file[300];
  names_file(file, sizeof file);
  const std::vector<uint8_t> bytes = names_bytes(names);
  // write_file_replacing swaps in the whole image; the slot files are not touched.
  return write_file_replacing(file, bytes.data(), bytes.size());
}
