// The saved games of the six cryochambers ("sav<n>.sav" and the names in "filename.sav") and the
// byte layouts of a design and of a stock record that the saves and the design files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/squad.h"

constexpr int MAX_SAVE_SLOTS = 6;
constexpr int SAVE_NAME_BYTES = 40;
constexpr int SAVE_NAME_LENGTH = 25;  // the longest name the player can type
constexpr int DESIGN_BYTES = 29;
constexpr int STOCK_RECORD_BYTES = 4;
constexpr int STOCK_IDS = 66;  // 1..10 and 50..105
// current_bot, four designs, the stock, current_world: the part before the mission states.
constexpr int SAVE_HEAD_BYTES = 4 + NUM_BOTS * DESIGN_BYTES + STOCK_IDS * STOCK_RECORD_BYTES + 4;
// The whole file for a graph of n missions: 574 + 4n.
constexpr int SAVE_TAIL_BYTES = 4 + 32 + 142 + 8;
constexpr int SAVE_MAX_BYTES = SAVE_HEAD_BYTES + 4 * 31 + SAVE_TAIL_BYTES;  // 698
extern const char* const EMPTY_SLOT_NAME;  // "EMPTY"
// The name shown for a chamber whose game is there but whose name "filename.sav" no longer gives.
extern const char* const UNNAMED_SLOT_NAME;

// A design as files hold it, 29 bytes: gun, mounts 0..3, shield, reactor (int32 each), chassis.
void Write_Design(uint8_t* out, const BotLoadout& design);
void Read_Design(const uint8_t* in, BotLoadout& design);
// Whether every item sits in its slot's range (0 or gun 1..10, mounts 50..75, shield 100..102,
// reactor 103..105) and the chassis is 0..7.
bool Design_Valid(const BotLoadout& design);
// The item id of stock record k (0..65): 1..10, then 50..105.
int32_t Stock_Item_Id(int k);

// The save of the running game, `mission_count` states long.
std::vector<uint8_t> Save_Game_Bytes();
enum class LoadOutcome { Missing, Damaged, Loaded };
// Checks the whole file before anything changes; a file that fails any check is Damaged and
// nothing is touched. In a network game only the host takes the campaign part.
LoadOutcome Load_Game_Bytes(const uint8_t* data, size_t size);

// "<start directory>\sav<slot>.sav".
void Save_File_Name(int32_t slot, char* out, size_t out_size);
// Saves the running game in the slot together with the six names, as one step: after a stop
// at any point, once the names are read again the slot holds either the old game under its old
// name or the new game under the new one. False, with neither changed, when it could not be
// written. `names_placed`, when given, tells whether "filename.sav" took the names: when it
// cannot be replaced (no file there, or one that will not be renamed over) the game is saved
// and its names wait beside it.
bool Write_Saved_Game(int32_t slot, const char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES], bool* names_placed = nullptr);
// Reads and applies the slot's file.
LoadOutcome Read_Save_File(int32_t slot);

// The six names from "filename.sav" in the start directory, after finishing or undoing a save
// that stopped part-way (Parse_Save_Names). A chamber whose game is there but whose record gives
// no name, or "EMPTY", is named UNNAMED_SLOT_NAME, however the file was damaged. A missing file
// is created with these names.
void Read_Save_Names(char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]);
// Rewrites "filename.sav" whole; false when it could not be written (the old file stays).
bool Write_Save_Names(const char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]);
// The names of a "filename.sav" image: each cut at 39 characters; a record the image lacks, cut
// before its name ends, holding no text or what the name box cannot type, reads "EMPTY".
void Parse_Save_Names(const uint8_t* data, size_t size, char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES]);

// Reads a whole file of at most `limit` bytes; false when it does not open or is longer.
bool Read_Small_File(const char* dos_name, size_t limit, std::vector<uint8_t>& bytes);
