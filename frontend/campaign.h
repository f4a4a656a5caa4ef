// The campaign: each world's mission graph with its branch masks, states and rewards, mission
// selection and the launch caption, a mission's outcome, the mission descriptions and the
// campaign-state message that hosts send to the other players.
#pragma once

#include <cstdint>

#include "net/messages.h"
#include "frontend/campaign_state.h"

constexpr int MAX_MISSIONS = 32;  // records 1..31; record 0 is unused
constexpr int LAST_MISSION = MAX_MISSIONS - 1;
constexpr int DESCRIPTION_BYTES = 1000;
constexpr int DESCRIPTION_LINE = 200;  // a line of at most 199 characters and its terminator
constexpr int MAX_CHASSIS_ENTRIES = 28;
constexpr int NO_FINAL_MISSION = 50;

constexpr int32_t MISSION_CLOSED = 0;
constexpr int32_t MISSION_AVAILABLE = 1;
constexpr int32_t MISSION_COMPLETED = 2;

struct MissionRecord {
  int32_t x = 0, y = 0;
  int32_t state = MISSION_CLOSED;
  // Mission sets: bit n stands for mission n; bit 0 is never acted on.
  uint32_t open_on_win = 0, close_on_win = 0, open_on_loss = 0, close_on_loss = 0;
  char* description = nullptr;
  int32_t reward[4] = {};  // 1..199 an item, 200 + k a chassis of type k
};

extern MissionRecord mission_table[MAX_MISSIONS];
extern int32_t final_mission;
extern uint8_t mission_parent[MAX_MISSIONS];
extern const uint8_t* max_chassis_by_mission;  // 28 entries of the current world
extern uint8_t launch_ready;
extern char launch_caption[2][80];
extern int32_t team_score[2];
extern int32_t description_count;
extern int32_t mission_won;

// Mission n's record; a number outside 1..31 reads a closed record without description or
// rewards.
const MissionRecord& Mission_Record(int32_t n);
int32_t Mission_State(int32_t n);
// Mission n becomes available, whatever its state; numbers outside 1..mission_count do nothing.
void Open_Mission(int32_t n);
// The highest chassis type allowed at mission n; numbers above 27 take entry 27.
int32_t Max_Chassis(int32_t n);

void Add_Mission(int32_t n, int32_t x, int32_t y, int32_t open_a, int32_t open_b, int32_t close_a,
                 int32_t close_b, int32_t state, int32_t r1, int32_t r2, int32_t r3, int32_t r4);
void Add_Mission_Masks(int32_t n, int32_t x, int32_t y, uint32_t open_on_win, uint32_t close_on_win,
                       uint32_t open_on_loss, uint32_t close_on_loss, int32_t state, int32_t r1,
                       int32_t r2, int32_t r3, int32_t r4);
void Clear_Mission_Parents();

void Setup_World_1();  // world 6 instead when current_world is 6
void Setup_World_2();
void Setup_World_4();
void Setup_World_5();
void Setup_World_6();

void Start_Campaign();
void Select_Next_Mission();
void Set_Launch_Label(int32_t n);
void Apply_Mission_Outcome();

// "misdesc.txt" of the current directory, one line per mission from 1.
void Load_Mission_Descriptions();
void Free_Mission_Descriptions();
// Forgets the description pointers without freeing them.
void Clear_Mission_Descriptions();

constexpr int32_t ALL_PLAYERS = 16;
int32_t All_Players();
// Message 31 into the shared message buffer; returns its length, 146 + 2 * mission_count.
int Build_Mission_States();
void Send_Mission_States(int32_t player);
// Applies a received message 31 (without the sender id the message layer adds); false, with
// nothing changed, when its length, world or mission does not fit.
bool Receive_Mission_States(const uint8_t* message, int length);

// Back to the start state (tests and benchmarks): world 1's position with an empty graph.
void campaign_reset();
