// A mission folder's layout "miss.mis" (start slots, units, buildings, objects, waypoints and
// trigger zones) and the loading of the folder's tables in their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAX_START_SLOTS = 16;
constexpr int LAYOUT_HEADER_BYTES = 24;
constexpr int START_SLOT_BYTES = 12;
constexpr int LAYOUT_BOT_BYTES = 28;
constexpr int LAYOUT_BUILDING_BYTES = 24;
constexpr int LAYOUT_OBJECT_BYTES = 12;
constexpr int LAYOUT_WAYPOINT_BYTES = 8;
constexpr int LAYOUT_ZONE_BYTES = 16;

extern int32_t start_slot_x[MAX_START_SLOTS];  // cells
extern int32_t start_slot_y[MAX_START_SLOTS];
extern int32_t start_slot_heading[MAX_START_SLOTS];
extern int32_t fog_mode;
extern uint32_t mission_checksum;

// Pickup kinds an anarchy host adds, by weapon class.
extern const int32_t ANARCHY_PICKUP_LENGTHS[3];
extern const int32_t ANARCHY_PICKUPS[3][12];

// The start slot of every roster entry: in a cooperative team game team 0 fills 0, 1, 2, ...
// and team 1 8, 9, 10, ..., each overflowing into the other's next slot; otherwise the index.
std::vector<int32_t> Choose_Start_Slots();

// The weapon id of the anarchy host's extra pickup number `index`.
int32_t Anarchy_Pickup_Kind(int32_t index);

class Player;
// A player's bot for roster entry (or code) `code` at a start slot (0..15, else 0), in the list
// of its team (0 for one beyond the team lists), with the network id and its mounts' owner id
// from the participant's id; null without memory.
Player* Place_Player(int32_t code, int32_t slot, uint8_t team, int32_t id);

// Reads "miss.mis" of the current directory and fills the world. A missing file, a negative
// count, more than 50 waypoints or zones, or a file shorter than its counts is refused before
// anything is placed: false, with a console line naming the file (and `refused_mission_file`
// naming it when no file was refused before).
bool Load_Mission_Layout();

// The counters, events, bot scripts, objectives, timed events and the checksum of "miss.mis",
// in that order. False when a table could not be read or the objectives are missing: the
// mission cannot be played as it was made. `refused_mission_file` names the first table refused
// (empty when none was). A missing script that a unit of the layout or of an event row follows
// is said on the console; the mission plays on.
bool Load_Mission_Data();

// Back to the start state (tests and benchmarks).
void layout_reset();
