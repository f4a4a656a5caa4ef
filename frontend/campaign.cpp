// The mission graphs of the worlds and the campaign's moves through them.
#include "frontend/campaign.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/weapons.h"
#include "platform/startup.h"
#include "units/factory.h"

// Indexed by mission number 1..31; store can also write slot 0, but Mission_Record never returns
// it.
MissionRecord mission_table[MAX_MISSIONS];
int32_t final_mission = NO_FINAL_MISSION;
// The mission that was current when a mission was opened by apply_masks or the world 2 rule; 0
// after Clear_Mission_Parents. It travels with the mission-states message.
uint8_t mission_parent[MAX_MISSIONS] = {};
// Starts at 1 to match the "Launch Mission" caption; Set_Launch_Label keeps the flag and caption
// in step.
uint8_t launch_ready = 1;
char launch_caption[2][80] = {"Launch", "Mission"};
int32_t team_score[2] = {};
int32_t description_count = 0;
int32_t mission_won = 0;

namespace {
// One entry per mission number 0..27, read only through Max_Chassis, which clamps its index into
// this range.
constexpr uint8_t WORLD1_MAX_CHASSIS[MAX_CHASSIS_ENTRIES] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                                                             3, 3, 3, 3, 3, 3, 1, 2, 1, 2, 3, 0, 0, 0};
constexpr uint8_t WORLD2_MAX_CHASSIS[MAX_CHASSIS_ENTRIES] = {0, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5,
                                                             5, 5, 5, 5, 5, 5, 5, 6, 6, 7, 7, 7, 7, 7};
constexpr uint8_t WORLD5_MAX_CHASSIS[MAX_CHASSIS_ENTRIES] = {0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                                             7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0};
constexpr uint8_t WORLD6_MAX_CHASSIS[MAX_CHASSIS_ENTRIES] = {0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                                             7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

// Value-initialized: closed, no description and four zero rewards, which Apply_Mission_Outcome
// skips.
const MissionRecord CLOSED_RECORD{};

bool has_record(int32_t n) { return n >= 1 && n <= LAST_MISSION; }

// Bit n of a mission set; numbers outside 0..31 have no bit.
uint32_t bit(int32_t n) { return n >= 0 && n < MAX_MISSIONS ? 1u << n : 0u; }

// The missions of the current graph, held to the records that exist.
int32_t graph_count() { return std::clamp(mission_count, 0, LAST_MISSION); }

// Sets every field except description, so rebuilding a world keeps loaded descriptions.
void store(int32_t n, int32_t x, int32_t y, uint32_t ow, uint32_t cw, uint32_t ol, uint32_t cl, int32_t state,
           int32_t r1, int32_t r2, int32_t r3, int32_t r4) {
  // Only 0..31 fit the table; 32 or a negative number stops the program before any write.
  if (n >= MAX_MISSIONS || n < 0) fatal_error("Too many missions, limit is MAX_MISSIONS\n");
  MissionRecord& m = mission_table[n];
  m.x = x;
  m.y = y;
  m.open_on_win = ow;
  m.close_on_win = cw;
  m.open_on_loss = ol;
  m.close_on_loss = cl;
  m.state = state;
  m.reward[0] = r1;
  m.reward[1] = r2;
  m.reward[2] = r3;
  m.reward[3] = r4;
}

// Example: set_of({15, 17, 18}) is 0x8000 | 0x20000 | 0x40000 = 0x68000; numbers outside 0..31 add
// nothing.
uint32_t set_of(std::initializer_list<int32_t> missions) {
  uint32_t s = 0;
  for (int32_t m : missions) s |= bit(m);
  return s;
}

// Opens the closed missions of `opens` (recording the parent), then closes the available
// ones of `closes`.
void apply_masks(uint32_t opens, uint32_t closes) {
  // Opens run before closes, so a closed mission named in both sets ends closed. Only closed
  // missions open and only available ones close, so completed missions never change.
  for (int32_t m = 1; m <= LAST_MISSION; ++m)
    if ((opens & bit(m)) && mission_table[m].state == MISSION_CLOSED) {
      // current_mission is still the mission just played, because Apply_Mission_Outcome does not
      // move it.
      mission_parent[m] = static_cast<uint8_t>(current_mission);
      mission_table[m].state = MISSION_AVAILABLE;
    }
  for (int32_t m = 1; m <= LAST_MISSION; ++m)
    if ((closes & bit(m)) && mission_table[m].state == MISSION_AVAILABLE) mission_table[m].state = MISSION_CLOSED;
}

// Chassis k goes to the first bot slot without one. When every slot has one, the lowest chassis is
// replaced (the first such slot on ties), but only if it is below k. Example: bots with 2, 1 and 3
// and k = 3 re-equip the second bot.
void give_chassis(int32_t k) {
  types_seen[130 + k] = 1;
  // The gun and mounts are reset to 0, so nothing of the old loadout survives.
  auto equip = [k](BotLoadout& bot) {
    bot.chassis = static_cast<uint8_t>(k);
    bot.gun = 0;
    std::fill(std::begin(bot.mount), std::end(bot.mount), 0);
    bot.shield = 100;
    bot.reactor = 103;
  };
  for (int b = 1; b <= NUM_BOTS; ++b)
    if (squad[b].chassis == 0) {
      equip(squad[b]);
      return;
    }
  int lowest = 1;
  for (int b = 2; b <= NUM_BOTS; ++b)
    if (squad[b].chassis < squad[lowest].chassis) lowest = b;
  if (squad[lowest].chassis >= k) return;
  // The replaced bot passes through Adjust_Item_Stock with +1 before equip overwrites it.
  Adjust_Item_Stock(squad[lowest], +1);
  equip(squad[lowest]);
}

bool any_chassis() {
  for (int b = 1; b <= NUM_BOTS; ++b)
    if (squad[b].chassis != 0) return true;
  return false;
}
}  // namespace

// Numbers outside 1..31, final_mission 50 included, get the shared closed record, so callers need
// no range check.
const MissionRecord& Mission_Record(int32_t n) { return has_record(n) ? mission_table[n] : CLOSED_RECORD; }
int32_t Mission_State(int32_t n) { return Mission_Record(n).state; }

void Open_Mission(int32_t n) {
  // Also bounded by mission_count, so a number beyond the current graph opens nothing.
  if (n >= 1 && n <= mission_count && n < MAX_MISSIONS) mission_table[n].state = MISSION_AVAILABLE;
}

int32_t Max_Chassis(int32_t n) {
  // A null table gives 0.
  if (!max_chassis_by_mission) return 0;
  return max_chassis_by_mission[std::clamp(n, 0, MAX_CHASSIS_ENTRIES - 1)];
}

const uint8_t* max_chassis_by_mission = WORLD1_MAX_CHASSIS;

void Add_Mission(int32_t n, int32_t x, int32_t y, int32_t open_a, int32_t open_b, int32_t close_a,
                 int32_t close_b, int32_t state, int32_t r1, int32_t r2, int32_t r3, int32_t r4) {
  // The two open and two close numbers become win masks; the loss masks stay empty. Example: world
  // 1's mission 9 opens 10 and 23 and closes 11 on a win.
  store(n, x, y, bit(open_a) | bit(open_b), bit(close_a) | bit(close_b), 0, 0, state, r1, r2, r3, r4);
}

void Add_Mission_Masks(int32_t n, int32_t x, int32_t y, uint32_t open_on_win, uint32_t close_on_win,
                       uint32_t open_on_loss, uint32_t close_on_loss, int32_t state, int32_t r1,
                       int32_t r2, int32_t r3, int32_t r4) {
  store(n, x, y, open_on_win, close_on_win, open_on_loss, close_on_loss, state, r1, r2, r3, r4);
}

void Clear_Mission_Parents() { std::fill(std::begin(mission_parent), std::end(mission_parent), uint8_t{0}); }

void Setup_World_1() {
  // World 6 shares this entry point. Start_Campaign sets current_world to 1 first, so the campaign
  // takes the world-1 path.
  if (current_world == 6) {
    Setup_World_6();
    return;
  }
  Clear_Mission_Parents();
  // Only mission 1 starts available (state argument 1); the rest open through win masks.
  Add_Mission(1, 100, 100, 22, 0, 0, 0, 1, 51, 0, 0, 0);
  Add_Mission(22, 165, 64, 2, 0, 0, 0, 0, 0, 0, 0, 0);
  Add_Mission(2, 200, 100, 3, 0, 0, 0, 0, 4, 0, 0, 0);
  Add_Mission(3, 175, 128, 4, 20, 0, 0, 0, 50, 1, 0, 0);
  // On a win, mission 4 opens 21 and closes 20. On a loss it opens 5 and closes 20 and itself,
  // because a lost mission otherwise stays available.
  Add_Mission_Masks(4, 135, 185, set_of({21}), set_of({20}), set_of({5}), set_of({4, 20}), 0, 1, 51, 66, 0);
  Add_Mission(20, 210, 185, 0, 0, 0, 0, 0, 202, 0, 0, 0);
  Add_Mission(5, 105, 192, 6, 0, 0, 0, 0, 4, 0, 0, 0);
  Add_Mission(6, 80, 210, 21, 0, 0, 0, 0, 51, 66, 0, 0);
  Add_Mission(21, 200, 200, 7, 0, 0, 0, 0, 51, 50, 202, 0);
  Add_Mission(7, 270, 187, 8, 0, 0, 0, 0, 61, 0, 0, 0);
  Add_Mission(8, 270, 187, 9, 11, 0, 0, 0, 2, 0, 0, 0);
  Add_Mission(9, 380, 192, 10, 23, 11, 0, 0, 50, 0, 0, 0);
  Add_Mission(10, 400, 205, 24, 0, 23, 0, 0, 203, 5, 57, 63);
  Add_Mission(11, 370, 110, 12, 0, 9, 0, 0, 50, 61, 0, 0);
  Add_Mission(23, 370, 110, 12, 0, 10, 0, 0, 50, 61, 64, 0);
  Add_Mission(24, 370, 110, 12, 0, 0, 0, 0, 50, 61, 64, 0);
  Add_Mission(12, 330, 64, 13, 0, 0, 0, 0, 54, 0, 0, 0);
  Add_Mission(13, 340, 10, 14, 15, 0, 0, 0, 66, 0, 0, 0);
  Add_Mission(14, 410, 20, 16, 0, 0, 0, 0, 202, 66, 5, 0);
  // Winning 16 closes 15, 17 and 18 if they are still available, and opens 19, this world's
  // final_mission.
  Add_Mission_Masks(16, 490, 70, set_of({19}), set_of({15, 17, 18}), 0, 0, 0, 50, 3, 57, 0);
  Add_Mission(15, 390, 67, 17, 0, 0, 0, 0, 203, 5, 50, 0);
  Add_Mission(17, 400, 124, 18, 0, 0, 0, 0, 63, 2, 0, 0);
  Add_Mission(18, 412, 140, 0, 0, 14, 16, 0, 50, 3, 54, 0);
  Add_Mission(19, 500, 130, 0, 0, 0, 0, 0, 101, 104, 54, 203);
  mission_count = 24;
  final_mission = 19;
  max_chassis_by_mission = WORLD1_MAX_CHASSIS;
}

void Setup_World_2() {
  Clear_Mission_Parents();
  Add_Mission(1, 100, 100, 2, 0, 0, 0, 1, 8, 50, 0, 0);
  Add_Mission(2, 170, 90, 3, 0, 0, 0, 0, 61, 204, 0, 0);
  Add_Mission(3, 240, 105, 4, 5, 0, 0, 0, 52, 5, 0, 0);
  Add_Mission(4, 200, 135, 6, 7, 0, 0, 0, 3, 0, 0, 0);
  Add_Mission(5, 265, 137, 8, 0, 0, 0, 0, 57, 0, 0, 0);
  // Missions 6, 7 and 8 each open 9 on a win and close the others listed, as long as those are
  // still available.
  Add_Mission_Masks(6, 160, 150, set_of({9}), set_of({5, 7, 8}), 0, 0, 0, 52, 0, 0, 0);
  Add_Mission_Masks(7, 190, 170, set_of({9}), set_of({5, 6, 8}), 0, 0, 0, 52, 50, 0, 0);
  Add_Mission_Masks(8, 260, 165, set_of({9}), set_of({4, 6, 7}), 0, 0, 0, 52, 8, 0, 0);
  Add_Mission(9, 210, 230, 10, 0, 0, 0, 0, 10, 204, 0, 0);
  Add_Mission(10, 150, 192, 11, 0, 0, 0, 0, 52, 0, 0, 0);
  Add_Mission(11, 80, 185, 12, 13, 0, 0, 0, 62, 0, 0, 0);
  Add_Mission(12, 210, 230, 14, 15, 13, 0, 0, 6, 0, 0, 0);
  Add_Mission(13, 60, 246, 0, 0, 0, 0, 0, 205, 53, 56, 67);
  Add_Mission(14, 300, 200, 16, 0, 15, 0, 0, 67, 0, 0, 0);
  Add_Mission(15, 370, 246, 17, 0, 14, 0, 0, 10, 0, 0, 0);
  Add_Mission(16, 360, 180, 18, 0, 0, 0, 0, 205, 0, 0, 0);
  Add_Mission(17, 400, 185, 18, 0, 0, 0, 0, 205, 55, 0, 0);
  Add_Mission(18, 405, 140, 19, 20, 0, 0, 0, 53, 58, 102, 0);
  Add_Mission(19, 410, 100, 21, 0, 20, 0, 0, 67, 206, 0, 0);
  Add_Mission(20, 365, 90, 22, 0, 19, 0, 0, 206, 65, 55, 0);
  // 21 and 22 both open 23, 24 and 25. No mask opens 26; Apply_Mission_Outcome opens it once all
  // three are completed.
  Add_Mission_Masks(21, 407, 64, set_of({23, 24, 25}), 0, 0, 0, 0, 53, 56, 56, 0);
  Add_Mission_Masks(22, 384, 70, set_of({23, 24, 25}), 0, 0, 0, 0, 53, 56, 56, 105);
  Add_Mission(23, 350, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  Add_Mission(24, 330, 57, 0, 0, 0, 0, 0, 207, 0, 0, 0);
  Add_Mission(25, 340, 52, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  Add_Mission(26, 342, 80, 27, 0, 0, 0, 0, 0, 0, 0, 0);
  Add_Mission(27, 342, 85, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  mission_count = 27;
  final_mission = 27;
  max_chassis_by_mission = WORLD2_MAX_CHASSIS;
}

void Setup_World_4() {
  Clear_Mission_Parents();
  // Positions of missions 1..WORLD4_MISSIONS in order; the static_assert keeps the table size
  // equal to the count.
  static constexpr int32_t XY[][2] = {{200, 192}, {300, 192}, {400, 192}, {50, 128}, {150, 128}};
  static_assert(std::size(XY) == WORLD4_MISSIONS);
  for (int32_t n = 1; n <= WORLD4_MISSIONS; ++n) Add_Mission(n, XY[n - 1][0], XY[n - 1][1], 0, 0, 0, 0, 1, 0, 0, 0, 0);
  // The previous world's missions above these five must not stay available.
  for (int32_t n = WORLD4_MISSIONS + 1; n <= LAST_MISSION; ++n) mission_table[n].state = MISSION_CLOSED;
  // The marker lies outside 1..31, so Mission_Record reads it as closed.
  final_mission = NO_FINAL_MISSION;
}

void Setup_World_5() {
  Clear_Mission_Parents();
  static constexpr int32_t REWARDS[20][4] = {
      {202, 104, 2, 64}, {203, 101, 5, 63}, {204, 105, 8, 58}, {205, 102, 10, 56}, {204, 104, 4, 54},
      {202, 101, 3, 52}, {202, 104, 5, 59}, {203, 101, 4, 55}, {204, 105, 8, 65},  {205, 102, 5, 67},
      {206, 104, 2, 57}, {207, 102, 3, 61}, {202, 105, 10, 62}, {203, 101, 6, 53}, {204, 104, 4, 66},
      {207, 101, 3, 54}, {205, 104, 2, 67}, {202, 102, 5, 52}, {206, 105, 6, 55},  {203, 101, 8, 57}};
  // Example: n = 7 gives XS[2] = 350 and YS[1] = 128. Missions 1..5 take x = 250, 350, 450, 50 and
  // 150 in the first row.
  static constexpr int32_t XS[5] = {150, 250, 350, 450, 50};  // by n mod 5
  static constexpr int32_t YS[4] = {96, 128, 160, 192};
  for (int32_t n = 1; n <= 20; ++n) {
    const int32_t* r = REWARDS[n - 1];
    Add_Mission(n, XS[n % 5], YS[(n - 1) / 5], 0, 0, 0, 0, 1, r[0], r[1], r[2], r[3]);
  }
  mission_count = 20;
  final_mission = NO_FINAL_MISSION;
  max_chassis_by_mission = WORLD5_MAX_CHASSIS;
}

void Setup_World_6() {
  Clear_Mission_Parents();
  const std::string& dir = data_dirs[17];
  // Each slot gets x = 11 * n and starts closed. It becomes available only if its miss.mis opens.
  for (int32_t n = 1; n <= LAST_MISSION; ++n) {
    Add_Mission(n, 11 * n, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    char path[300];
    std::snprintf(path, sizeof path, "%s\\WORLD_6\\MISS%d\\miss.mis", dir.c_str(), n);
    if (FILE* f = dos_fopen(path, "rb")) {
      std::fclose(f);
      mission_table[n].state = MISSION_AVAILABLE;
    }
  }
  final_mission = NO_FINAL_MISSION;
  mission_count = LAST_MISSION;
  max_chassis_by_mission = WORLD6_MAX_CHASSIS;

  char path[300];
  std::snprintf(path, sizeof path, "%s\\WORLD_6\\branch.dat", dir.c_str());
  FILE* f = dos_fopen(path, "rb");
  // branch.dat is optional; without it, the states from the mission files stand.
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[512];
  size_t got;
  // A branch file holds at most 4 + 31 records of 40 bytes; anything longer is not read.
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= 4 + 31 * 40)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  // Reads a little-endian 32-bit value whatever the host's byte order; the size checks below come
  // before any call.
  auto i32 = [&bytes](size_t at) {
    return static_cast<int32_t>(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                uint32_t(bytes[at + 3]) << 24);
  };
  if (bytes.size() < 4) {
    con_printf("branch.dat is too short, ignored\n");
    return;
  }
  // The header is the mission count. Then come count records of ten int32 values: x, y, two opens,
  // two closes and four rewards.
  const int32_t count = i32(0);
  // Every rejection returns before anything is changed, keeping the file-based states.
  if (count < 1 || count > LAST_MISSION) {
    con_printf("branch.dat holds %d missions, ignored\n", count);
    return;
  }
  if (bytes.size() < 4 + static_cast<size_t>(count) * 40) {
    con_printf("branch.dat is shorter than its %d missions, ignored\n", count);
    return;
  }
  // Records 1..count are rewritten with only mission 1 available, which replaces their file-based
  // states. Numbers above count keep theirs.
  mission_count = count;
  for (int32_t i = 1; i <= count; ++i) {
    int32_t v[10];
    for (int k = 0; k < 10; ++k) v[k] = i32(4 + static_cast<size_t>(i - 1) * 40 + 4 * static_cast<size_t>(k));
    Add_Mission(i, v[0], v[1], v[2], v[3], v[4], v[5], i == 1 ? 1 : 0, v[6], v[7], v[8], v[9]);
  }
}

void Start_Campaign() {
  New_Game();
  current_world = 1;
  Setup_World_1();
  current_mission = 1;
}

void Select_Next_Mission() {
  // Example: with count 24, current 23 and only mission 2 available, the search goes 24, 1, 2.
  // With none available it returns to start and final_mission is chosen.
  const int32_t count = graph_count();
  if (count < 1) {
    current_mission = final_mission;
  } else {
    if (current_mission < 1 || current_mission > count) current_mission = 1;
    const int32_t start = current_mission;
    while (Mission_State(current_mission) != MISSION_AVAILABLE) {
      current_mission = current_mission >= count ? 1 : current_mission + 1;
      if (current_mission == start) break;
    }
    if (Mission_State(current_mission) != MISSION_AVAILABLE) current_mission = final_mission;
  }
  // Passing -2 makes Set_Launch_Label count the available missions even when the selected one is
  // available.
  Set_Launch_Label(-2);
}

// n >= 0 sets the flag directly. A negative n gives "not ready" only when two or more missions are
// available and either n is -2 or the current mission is unavailable. Example: with three
// available after a selection, the captions read "Please Select" and "A Mission".
void Set_Launch_Label(int32_t n) {
  if (n >= 0) {
    launch_ready = static_cast<uint8_t>(n);
  } else {
    launch_ready = 1;
    if (!(Mission_State(current_mission) == MISSION_AVAILABLE && n != -2)) {
      int available = 0;
      for (int32_t m = 1; m <= graph_count(); ++m)
        if (mission_table[m].state == MISSION_AVAILABLE) ++available;
      if (available >= 2) launch_ready = 0;
    }
  }
  std::snprintf(launch_caption[0], sizeof launch_caption[0], "%s", launch_ready ? "Launch" : "Please Select");
  std::snprintf(launch_caption[1], sizeof launch_caption[1], "%s", launch_ready ? "Mission" : "A Mission");
}

void Apply_Mission_Outcome() {
  const int32_t outcome = Check_Mission_Outcome();
  // In network play the raw outcome becomes a result for the local side, with the sign flipped for
  // team 1. Example: outcome 1 with local_team 1 gives -1.
  if (play_mode != 0 && outcome != 0) {
    const bool evil = local_team == 1;
    mission_result = (outcome > 0) == !evil ? 1 : -1;
  }
  // Cheat modes and worlds 5 and 6 leave the graph unchanged; rewards below are still handed out.
  const bool moves = !unlimited_ammo && !invulnerable && current_world != 5 && current_world != 6;
  const bool team_net = play_mode != 0 && team_game;
  if (moves) {
    const MissionRecord& here = Mission_Record(current_mission);
    // In team network games a loss also completes the mission and scores for team index 1.
    if (mission_result > 0 || (team_net && mission_result < 0)) {
      if (team_net) ++team_score[mission_result > 0 ? 0 : 1];
      // Guarded because current_mission may be final_mission (50), which has no record.
      if (has_record(current_mission)) mission_table[current_mission].state = MISSION_COMPLETED;
      apply_masks(here.open_on_win, here.close_on_win);
      // World 2's mission 26 needs all of 23, 24 and 25 completed, which a single mask cannot
      // express.
      if (current_world == 2 && mission_table[23].state == MISSION_COMPLETED &&
          mission_table[24].state == MISSION_COMPLETED && mission_table[25].state == MISSION_COMPLETED &&
          mission_table[26].state != MISSION_COMPLETED) {
        mission_parent[26] = static_cast<uint8_t>(current_mission);
        mission_table[26].state = MISSION_AVAILABLE;
      }
    } else if (mission_result < 0) {
      apply_masks(here.open_on_loss, here.close_on_loss);
    }
  }
  // Rewards follow the raw outcome, not mission_result, whether or not the graph moved.
  if (outcome > 0) {
    const MissionRecord& here = Mission_Record(current_mission);
    for (int32_t r : here.reward) {
      // Items are 1..NUM_ITEMS - 1 and chassis are 201..200 + NUM_CHASSIS; 0, 200 and other values
      // are ignored. Example: 203 calls give_chassis(3).
      if (r >= 1 && r < NUM_ITEMS) ++inventory[r].count;
      else if (r > 200 && r <= 200 + NUM_CHASSIS) give_chassis(r - 200);
    }
  }
  if (bot_lost && !any_chassis() && play_mode != 0) {
    Init_Bot_Loadout(1);
    Init_Bot_Loadout(2);
  }
}

namespace {
// Skips to just past the next newline, at most this many bytes; false when none came.
constexpr int LONGEST_SKIPPED_LINE = 65536;
// Returns true only when a newline was consumed. End of file, or 65536 bytes without a newline,
// returns false.
bool skip_rest_of_line(FILE* f) {
  for (int i = 0; i < LONGEST_SKIPPED_LINE; ++i) {
    const int c = std::fgetc(f);
    if (c == '\n') return true;
    if (c == EOF) return false;
  }
  return false;
}
}  // namespace

void Load_Mission_Descriptions() {
  // Earlier descriptions are freed first, so a reload replaces the texts instead of adding to
  // them.
  Free_Mission_Descriptions();
  FILE* f = dos_fopen("misdesc.txt", "r");
  if (!f) return;
  for (int32_t n = 1; n <= LAST_MISSION; ++n) {
    // The buffer is zero-filled and larger than the 199 bytes read, so each text ends with a
    // terminator.
    char* text = new char[DESCRIPTION_BYTES]();
    int length = 0;
    // The newline is kept in the text. Example: a 250-character line stores 199 characters, then
    // the remaining 51 and the newline are skipped.
    for (int c; length < DESCRIPTION_LINE - 1 && (c = std::fgetc(f)) != EOF;) {
      text[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    // A read that yields nothing ends the list; description_count stays at the last mission
    // filled.
    if (length == 0) {
      delete[] text;
      break;
    }
    mission_table[n].description = text;
    description_count = n;
    // A line longer than a description is cut, and its rest is not the next mission's. A
    // "line" that never ends (an endless device) ends the reading.
    if (length == DESCRIPTION_LINE - 1 && text[length - 1] != '\n' && !skip_rest_of_line(f)) break;
  }
  std::fclose(f);
}

void Free_Mission_Descriptions() {
  // delete[] on nullptr does nothing, so slots without a description need no check.
  for (MissionRecord& m : mission_table) {
    delete[] m.description;
    m.description = nullptr;
  }
  description_count = 0;
}

void Clear_Mission_Descriptions() {
  // After this, Free_Mission_Descriptions frees nothing for these slots.
  for (MissionRecord& m : mission_table) m.description = nullptr;
}

int32_t All_Players() { return ALL_PLAYERS; }

int Build_Mission_States() {
  const int32_t n = graph_count();
  uint8_t head[2] = {static_cast<uint8_t>(current_world), static_cast<uint8_t>(current_mission)};
  uint8_t states[LAST_MISSION];
  for (int32_t m = 1; m <= n; ++m) states[m - 1] = static_cast<uint8_t>(mission_table[m].state);
  // After the type byte come world, mission, n states, n + 1 parent bytes (entry 0 included) and
  // types_seen. Receive_Mission_States reads the same offsets.
  return Build_Message(PKT_MISSION_STATES, 4, head, 2, states, n, mission_parent, n + 1, types_seen,
                       static_cast<int>(NUM_SPAWN_TYPES));
}

void Send_Mission_States(int32_t player) {
  const int length = Build_Mission_States();
  // ALL_PLAYERS (16) broadcasts. Other numbers outside 0..MAX_PLAYERS - 1 send nothing.
  if (player == ALL_PLAYERS)
    Send_Message_All(length);
  else if (player >= 0 && player < MAX_PLAYERS)
    net_send_to(net_message, length, roster[player].send_address, 0);
}

bool Receive_Mission_States(const uint8_t* message, int length) {
  // message[0] is skipped; world and mission follow at offsets 1 and 2.
  if (!message || length < 3) return false;
  const int32_t world = message[1];
  const int32_t mission = message[2];
  if (world < 1 || world > 6 || mission < 1 || mission > LAST_MISSION) return false;
  // The count the graph will have once the world is rebuilt.
  const int32_t n = world == 1 ? 24 : world == 2 ? 27 : graph_count();
  // Example with n = 24: the states are at 3..26, the parents at 27..51 and types_seen starts at
  // 52, all inside the checked length.
  if (length != 146 + 2 * n) return false;
  // Nothing changes before this point, so a rejected message leaves the campaign untouched.
  current_world = world;
  if (world == 1) Setup_World_1();
  else if (world == 2) Setup_World_2();
  current_mission = mission;
  for (int32_t m = 1; m <= n; ++m) mission_table[m].state = message[2 + m];
  std::memcpy(mission_parent, message + 3 + n, static_cast<size_t>(n) + 1);
  std::memcpy(types_seen, message + 4 + 2 * n, NUM_SPAWN_TYPES);
  // If the received mission is not available, the search moves current_mission; the caption is
  // then forced to ready.
  Select_Next_Mission();
  Set_Launch_Label(1);
  return true;
}

void campaign_reset() {
  // Descriptions must be freed before the fill below drops their pointers.
  Free_Mission_Descriptions();
  // This also resets every state to closed and every mask and reward to 0.
  std::fill(std::begin(mission_table), std::end(mission_table), MissionRecord{});
  mission_count = 0;
  final_mission = NO_FINAL_MISSION;
  Clear_Mission_Parents();
  max_chassis_by_mission = WORLD1_MAX_CHASSIS;
  launch_ready = 1;
  std::snprintf(launch_caption[0], sizeof launch_caption[0], "Launch");
  std::snprintf(launch_caption[1], sizeof launch_caption[1], "Mission");
  team_score[0] = team_score[1] = 0;
  mission_won = 0;
}
