// The arming bay: the squad's bots equipped from the stock by dragging items between four
// racks and the chassis's slots, with the per-chassis screen layout and the bot design files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/screen.h"
#include "frontend/squad.h"
#include "frontend/squad_rooms.h"

constexpr int RACK_PAGES = 4;  // guns, launchers, heavy weapons, shields and reactors
constexpr int DESIGN_NAME_BYTES = 20;
constexpr int DESIGN_NAME_LENGTH = 8;

extern ChassisLayout chassis_layouts[NUM_CHASSIS + 1];  // by chassis type; entry 0 unused
void Init_Chassis_Layouts();

// The catalogue entry of rack i (1..34): its item id, and the kind (the rack page it hangs on).
int32_t Rack_Item(int32_t rack);
uint8_t Catalogue_Kind(int32_t entry);
// The page an item id is shown on: its catalogue entry's kind (items without one: launchers).
int32_t Item_Page(int32_t item);
// The slot an item fits: 43 gun (1..49), 44 a mount (50..99), 41 shield (100..102),
// 48 reactor (103..105); 0 for none.
int32_t Item_Slot(int32_t item);

// The item id at the cursor.
extern int32_t held_item;
// The name of the bot design file the bay loads or saves, without ".chs".
extern char design_name[DESIGN_NAME_BYTES];

class ArmingBayScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // One frame of Run (tests drive it frame by frame).
  void Frame();
  void Select_Rack_Page(int32_t new_page);
  // The ".chs" file named in design_name, in the start directory. The name must be 1..8
  // letters, digits, '_' or '-'; otherwise "bad name" shows and no file is touched.
  void Save_Chassis();
  void Load_Chassis();
  // The message of the design files, shown for a second.
  void Show_Message(const char* text);
  // The bot's speed, in the game's units, and in km/h.
  static int32_t Bot_Speed(const BotLoadout& bot);
  static int32_t Speed_Kmh(const BotLoadout& bot);

  int32_t page = 0;
  int32_t carrying = 0;
  int32_t info_item = 0;
  int32_t has_bot = 0;
  int32_t speed = 0;
  uint8_t* display_picture = nullptr;
  uint8_t* arrow_pictures[2] = {};  // left, right
  uint8_t* rack_pictures[CATALOGUE_ENTRIES] = {};
  uint8_t* mounted_pictures[CATALOGUE_ENTRIES] = {};
  void free_pictures();

 private:
  // False when a custom mission's equipment could not be read (nothing changed).
  bool prepare_squad();
  void draw();
  void click(int32_t button);
  void drop(int32_t button);
  bool mount(int32_t slot);
  int32_t* slot_item(int32_t slot);
  void step_bot(int32_t direction);
  void name_entry(bool save);
};

extern ArmingBayScreen arming_bay_screen;

void Load_Chassis_Pictures(int32_t chassis);
void Free_Chassis_Pictures();

// World 6's squad and stock from "<data>\world_6\miss<mission>\equip.dat", in place of the
// campaign's (New_Game first); a missing file leaves a new game's. A damaged one (not exactly
// its size, a chassis that is none, or no bot at all) is named on the console and changes
// nothing: false.
bool Load_Equipment(int32_t mission);
// Whether the mission's "equip.dat" is there but damaged (then named on the console).
bool Equipment_Damaged(int32_t mission);
// Tells the player that the mission's "equip.dat" could not be read; the message stands for
// a second.
void Show_Equipment_Damaged(int32_t mission);
// The equipment of an "equip.dat" image: chassis outside 0..7 read 0; only low bytes count.
bool Apply_Equipment(const uint8_t* data, size_t size);
// A ".chs" image; false when it is short or an item lies outside its slot's range.
bool Parse_Design_File(const uint8_t* data, size_t size, BotLoadout& design);

// Back to the start state (tests and benchmarks).
void arming_reset();
