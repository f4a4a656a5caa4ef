/*
 * Runs the arming bay, where the player moves items between stock and the current bot's gun,
 * shield, reactor and mount slots, and loads the squad and stock a mission starts with. Enter
 * builds the squad from the net game's classes, from a custom mission's equip.dat, or from the
 * campaign as it stands. It then loads the screen's pictures and lays out its buttons. Run calls
 * Frame until done is set, and each frame draws the bay and turns a fresh press into click and a
 * release into drop. Each move keeps the inventory counts in step with what the slots hold, and
 * Leave and arming_reset free what Enter and Load_Chassis_Pictures loaded.
 */
#include "frontend/arming.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "frontend/savegame.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "platform/bytes.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/savefile.h"
#include "platform/startup.h"
#include "platform/video.h"

// Indexed by chassis number 0..NUM_CHASSIS, hence the extra entry; Init_Chassis_Layouts copies
// chassis_plans into it.
ChassisLayout chassis_layouts[NUM_CHASSIS + 1];
// The item id the cursor carries; 0 means none.
int32_t held_item = 0;
// The typed name of a design file, edited in place by name_entry and zeroed by arming_reset.
char design_name[DESIGN_NAME_BYTES] = {};
ArmingBayScreen arming_bay_screen;

namespace {
constexpr uint8_t BAY_COLOUR = 101;
constexpr uint8_t OVERWEIGHT_COLOUR = 152;
constexpr uint8_t WHITE = 255;
constexpr int32_t LAST_BUTTON = 52;
constexpr uint8_t PLAYER_JOINING = 4;  // the roster state of a player in the arming bay
constexpr int32_t BUTTON_LEAVE = 0, BUTTON_NEXT_BOT = 35, BUTTON_PREVIOUS_BOT = 36, BUTTON_SHIELD = 41,
                  BUTTON_GUN = 43, BUTTON_MOUNT0 = 44, BUTTON_REACTOR = 48, BUTTON_LOAD = 50, BUTTON_SAVE = 51;
constexpr int32_t PAGE_BUTTONS[RACK_PAGES] = {37, 39, 40, 42};  // guns, launchers, heavy weapons, shields
// Entry 7's mounted picture stands in for the ids without an entry.
constexpr int32_t STAND_IN_ENTRY = 7;

// Mount slot rectangles used only by Enter; draw replaces the mounts the chassis has with its
// layout's rectangles.
constexpr SlotRect ENTER_MOUNTS[4] = {{82, 101, 145, 164}, {151, 101, 214, 164}, {218, 99, 281, 162}, {288, 99, 351, 162}};
// Indexed by chassis; Speed_Kmh sends any chassis above NUM_CHASSIS to entry 0, whose divisor of 1
// keeps the division defined.
constexpr int32_t SPEED_DIVISORS[NUM_CHASSIS + 1] = {1, 150, 175, 190, 210, 100, 200, 250};
constexpr int32_t GUN_PICTURES = 11;  // guns 0 (none) to 10

// Owned here and released by Free_Chassis_Pictures; pictures_chassis is 0 whenever none are
// loaded.
uint8_t* chassis_picture = nullptr;
uint8_t* gun_pictures[GUN_PICTURES] = {};
int32_t pictures_chassis = 0;  // the chassis whose pictures are loaded

bool anarchy_net_game() { return play_mode != 0 && game_mode == 2; }

// A picture of the screens folder `width` wide and at least `rows` rows high; a smaller one
// stops the program with its name.
uint8_t* load_picture(const char* file, int32_t width, int32_t rows) {
  // The directory goes to the screens folder and back to data_dirs[0] before the height check, so
  // even the fatal path leaves it at data_dirs[0], with the short picture already freed.
  char path[300];
  std::snprintf(path, sizeof path, "%s\\screens", data_dirs[7].c_str());
  change_directory(path);
  int32_t height = 0;
  uint8_t* picture = load_pcx_of_size(file, width, 0, &height);
  change_directory(data_dirs[0]);
  if (height < rows) {
    std::free(picture);
    fatal_error("Picture %s has %d rows, fewer than the %d drawn\n", file, height, rows);
  }
  return picture;
}

// Linear search of entries 1 onward for the first with this item; 0 stands for no entry, both for
// ids outside 1..NUM_ITEMS-1 and for ids not catalogued.
int32_t catalogue_entry(int32_t item) {
  if (item <= 0 || item >= NUM_ITEMS) return 0;
  for (int32_t e = 1; e < CATALOGUE_ENTRIES; ++e)
    if (catalogue[e].item == item) return e;
  return 0;
}

// squad is indexed 1..NUM_BOTS, so current_bot 0 (no bot) or anything out of range gives nullptr.
BotLoadout* current_design() {
  return current_bot >= 1 && current_bot <= NUM_BOTS ? &squad[current_bot] : nullptr;
}

// Only 1..DESIGN_NAME_LENGTH letters, digits, '_' and '-', so the name can hold no dot or path
// separator when design_file builds a path from it: "scout_2" passes, "a.b" fails.
bool valid_design_name(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 1 || length > DESIGN_NAME_LENGTH) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

void design_file(char* out, size_t size) { std::snprintf(out, size, "%s\\%s.chs", data_dirs[0].c_str(), design_name); }
}  // namespace

void Init_Chassis_Layouts() { std::copy(std::begin(chassis_plans), std::end(chassis_plans), chassis_layouts); }

int32_t Rack_Item(int32_t rack) { return rack >= 1 && rack < CATALOGUE_ENTRIES ? catalogue[rack].item : 0; }
uint8_t Catalogue_Kind(int32_t entry) { return entry >= 0 && entry < CATALOGUE_ENTRIES ? catalogue[entry].kind : KIND_NONE; }

// The catalogue kind doubles as the rack page; an item with no entry goes to page 1.
int32_t Item_Page(int32_t item) {
  const int32_t entry = catalogue_entry(item);
  return entry ? catalogue[entry].kind : 1;
}

// Ids 1..49 go in the gun slot and 50..99 in any mount, with BUTTON_MOUNT0 standing for all four;
// 0 fits nowhere. Item 60 gives 44.
int32_t Item_Slot(int32_t item) {
  if (item >= 1 && item <= 49) return BUTTON_GUN;
  if (item >= 50 && item <= 99) return BUTTON_MOUNT0;
  if (Is_Shield_Item(item)) return BUTTON_SHIELD;
  if (Is_Reactor_Item(item)) return BUTTON_REACTOR;
  return 0;
}

// The old pictures go first, so a chassis outside 1..NUM_CHASSIS leaves none loaded. Chassis 3
// reads "b3chas.pcx" and "b3pit0.pcx" to "b3pit10.pcx", and any of them with too few rows stops
// the program.
void Load_Chassis_Pictures(int32_t chassis) {
  Free_Chassis_Pictures();
  if (chassis < 1 || chassis > NUM_CHASSIS) return;
  char file[32];
  std::snprintf(file, sizeof file, "b%dchas.pcx", chassis);
  chassis_picture = load_picture(file, 256, chassis_rows[chassis]);
  for (int32_t gun = 0; gun < GUN_PICTURES; ++gun) {
    std::snprintf(file, sizeof file, "b%dpit%d.pcx", chassis, gun);
    gun_pictures[gun] = load_picture(file, Gun_Picture_Width(chassis), chassis_layouts[chassis].gun_rows);
  }
  pictures_chassis = chassis;
}

void Free_Chassis_Pictures() {
  std::free(chassis_picture);
  chassis_picture = nullptr;
  for (uint8_t*& p : gun_pictures) {
    std::free(p);
    p = nullptr;
  }
  pictures_chassis = 0;
}

// Four bytes per bot, of which the first is its chassis, then four per item id, of which the first
// is its count; the other bytes are not read. Each bot is reset before its chassis is set, and a
// chassis above NUM_CHASSIS becomes 0. Short data changes nothing.
bool Apply_Equipment(const uint8_t* data, size_t size) {
  constexpr size_t BYTES = 4 * NUM_BOTS + 4 * NUM_ITEMS;
  if (!data || size < BYTES) return false;
  for (int b = 1; b <= NUM_BOTS; ++b) {
    Init_Bot_Loadout(b);
    const uint8_t chassis = data[4 * (b - 1)];
    squad[b].chassis = chassis <= NUM_CHASSIS ? chassis : 0;
  }
  for (int id = 0; id < NUM_ITEMS; ++id) inventory[id].count = data[4 * NUM_BOTS + 4 * id];
  return true;
}

namespace {

enum class EquipmentFile { Missing, Damaged, Whole };

void equipment_path(int32_t mission, char* path, size_t size) {
  // Mission 3 reads data_dirs[17]\world_6\miss3\equip.dat.
  std::snprintf(path, size, "%s\\world_6\\miss%d\\equip.dat", data_dirs[17].c_str(), mission);
}

// The mission's "equip.dat" into `bytes`. Anything but the exact file of a squad with at least
// one bot is damaged, and named on the console.
EquipmentFile read_equipment(int32_t mission, std::vector<uint8_t>& bytes) {
  constexpr size_t BYTES = 4 * NUM_BOTS + 4 * NUM_ITEMS;
  char path[300];
  equipment_path(mission, path, sizeof path);
  bytes.clear();
  // A missing file is not damaged: Load_Equipment then starts a plain new game.
  if (!dos_exists(path)) return EquipmentFile::Missing;
  // What is there but does not open (dos_fopen names what is no file) is damaged too.
  if (!Read_Small_File(path, BYTES, bytes) && bytes.empty()) return EquipmentFile::Damaged;
  // A read that returned false with bytes kept comes here and is judged by its size.
  if (bytes.size() > BYTES) {
    con_printf("%s is longer than %zu bytes\n", path, BYTES);
    return EquipmentFile::Damaged;
  }
  if (bytes.size() != BYTES) {
    con_printf("%s holds %zu bytes, not %zu\n", path, bytes.size(), BYTES);
    return EquipmentFile::Damaged;
  }
  // Every bot is checked, not stopping at the first bad one, so each bad chassis is named; only
  // chassis 1..NUM_CHASSIS count as bots.
  bool whole = true;
  int bots = 0;
  for (int b = 0; b < NUM_BOTS; ++b) {
    if (bytes[4 * b] > NUM_CHASSIS) {
      con_printf("%s gives bot %d chassis %d\n", path, b + 1, bytes[4 * b]);
      whole = false;
    }
    if (bytes[4 * b] >= 1 && bytes[4 * b] <= NUM_CHASSIS) ++bots;
  }
  if (bots == 0) {
    con_printf("%s gives the squad no bot\n", path);
    whole = false;
  }
  return whole ? EquipmentFile::Whole : EquipmentFile::Damaged;
}

}  // namespace

// A damaged file returns false with nothing changed; a missing one gives New_Game alone, and a
// whole one New_Game and then its stock and chassis.
bool Load_Equipment(int32_t mission) {
  std::vector<uint8_t> bytes;
  const EquipmentFile file = read_equipment(mission, bytes);
  if (file == EquipmentFile::Damaged) return false;
  New_Game();
  if (file == EquipmentFile::Whole) Apply_Equipment(bytes.data(), bytes.size());
  return true;
}

// Reads the file again without changing any state.
bool Equipment_Damaged(int32_t mission) {
  std::vector<uint8_t> bytes;
  return read_equipment(mission, bytes) == EquipmentFile::Damaged;
}

void Show_Equipment_Damaged(int32_t mission) {
  char path[300], text[320];
  equipment_path(mission, path, sizeof path);
  std::snprintf(text, sizeof text, "Could not read %s", path);
  // The box is sized from the right edge of the fitted text, then the screen waits one second.
  const int32_t right = Draw_Text_Fitted(text, 60, 250, WHITE, 600);
  draw_rect_outline(40, 224, right + 20, 273, WHITE);
  present_frame();
  wait_seconds(1);
}

// Byte 0 is the chassis, the four mounts are little-endian 32-bit values at 1, 5, 9 and 13, then
// gun at 17, reactor at 21 and shield at 25. Fields outside the file keep design's values, bytes
// past DESIGN_BYTES are ignored, and design changes only if Design_Valid accepts the copy.
bool Parse_Design_File(const uint8_t* data, size_t size, BotLoadout& design) {
  if (!data || size < static_cast<size_t>(DESIGN_BYTES)) return false;
  BotLoadout d = design;
  d.chassis = data[0];
  for (int i = 0; i < 4; ++i) d.mount[i] = le::get_i32(data + 1 + 4 * i);
  d.gun = le::get_i32(data + 17);
  d.reactor = le::get_i32(data + 21);
  d.shield = le::get_i32(data + 25);
  if (!Design_Valid(d)) return false;
  design = d;
  return true;
}

// --- The screen ---

int32_t ArmingBayScreen::Bot_Speed(const BotLoadout& bot) {
  int32_t power = 0;
  // Reactors 103, 104 and 105 give 4000, 8000 and 16000; any other gives speed 0.
  if (bot.reactor == 103) power = 4000;
  else if (bot.reactor == 104) power = 8000;
  else if (bot.reactor == 105) power = 16000;
  if (!power || bot.weight + bot.max_weight <= 0) return 0;
  // Worked in 64 bits: weight 3000, max 5000, reactor 104 gives (10000 + 8000) * 1024 / 8000 / 2 =
  // 1152.
  return static_cast<int32_t>((int64_t(2) * bot.max_weight + power) * 1024 / (bot.weight + bot.max_weight) / 2);
}

int32_t ArmingBayScreen::Speed_Kmh(const BotLoadout& bot) {
  const int32_t divisor = SPEED_DIVISORS[bot.chassis <= NUM_CHASSIS ? bot.chassis : 0];
  // With chassis 1 (divisor 150), a speed of 1152 gives 1152 * 10000 / 150 / 1024 = 75 km/h.
  return static_cast<int32_t>(int64_t(Bot_Speed(bot)) * 10000 / divisor / 1024);
}

void ArmingBayScreen::Select_Rack_Page(int32_t new_page) {
  page = new_page;
  // Only this page's rack buttons are enabled; carrying is cleared but held_item is left as it is.
  for (int32_t i = 1; i < CATALOGUE_ENTRIES; ++i) buttons[i].enabled = catalogue[i].kind == page ? 1 : 0;
  carrying = 0;
}

// Returns false only when a custom mission's equipment is damaged; has_bot stays 0 only for a
// single-player squad with no chassis.
bool ArmingBayScreen::prepare_squad() {
  if (anarchy_net_game()) {
    current_bot = 1;
    for (int b = 1; b <= NUM_BOTS; ++b) Init_Bot_Loadout(b);
    // One row per chassis class, one chassis per bot; class 0's last bot gets none. A class
    // outside 0..2 is taken as 0.
    static constexpr uint8_t CLASS_CHASSIS[3][NUM_BOTS] = {{1, 2, 3, 0}, {2, 3, 4, 5}, {4, 5, 6, 7}};
    const int32_t chassis = chassis_class >= 0 && chassis_class <= 2 ? chassis_class : 0;
    for (int b = 1; b <= NUM_BOTS; ++b) squad[b].chassis = CLASS_CHASSIS[chassis][b - 1];
    const int32_t level = weapon_class >= 0 && weapon_class <= 2 ? weapon_class : 0;
    for (int id = 1; id <= LAST_REACTOR_ITEM; ++id) {
      const int32_t s = inventory[id].size_class;
      inventory[id].count = 0;
      // An item of size class s gets level + 2 - s when s <= level + 1: at level 2, size 1 gets 3,
      // size 3 gets 1 and size 4 none. Play mode 2 stocks none of these.
      if (play_mode != 2 && s >= 1 && s <= level + 1) inventory[id].count = static_cast<uint8_t>(level + 2 - s);
    }
    if (play_mode == 2) {
      // Play mode 2 gets instead one of each of the first level + 1 shields and reactors.
      for (int id = 0; id <= level; ++id) {
        inventory[FIRST_SHIELD_ITEM + id].count = 1;
        inventory[FIRST_REACTOR_ITEM + id].count = 1;
      }
    }
  } else {
    // A custom mission's squad comes from its file; one that cannot be read leaves the
    // campaign's squad and stock as they are.
    if (current_world == 6 && !Load_Equipment(current_mission)) return false;
    // A current bot that is out of range or has no chassis gives way to the lowest-numbered bot
    // with one.
    if (!current_design() || squad[current_bot].chassis == 0) {
      current_bot = 0;
      for (int b = 1; b <= NUM_BOTS && !current_bot; ++b)
        if (squad[b].chassis) current_bot = b;
    }
    if (!current_bot) {
      // Net play falls back to fresh bots 1 and 2; single play returns with has_bot 0, which Enter
      // sends to the defeat film.
      if (play_mode != 0) {
        Init_Bot_Loadout(1);
        Init_Bot_Loadout(2);
        current_bot = 1;
      } else {
        return true;
      }
    }
  }
  has_bot = 1;
  return true;
}

void ArmingBayScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  old_cursor_x = old_cursor_y = 0;
  done = 0;
  has_bot = 0;
  // The roster is marked only for an own_index inside it.
  if (play_mode != 0 && own_index >= 0 && own_index < MAX_PLAYERS) roster[own_index].state = PLAYER_JOINING;
  if (!prepare_squad()) {
    // The player is told, and goes back the way the bay leaves; nothing is launched or lost.
    Show_Equipment_Damaged(current_mission);
    current_screen = SCREEN_SHIP_ROOM;
    done = 1;
    return;
  }
  if (!has_bot) {
    bot_lost = 1;
    current_screen = SCREEN_DEFEAT_FILM;
    done = 1;
    return;
  }
  page = 0;
  last_button = LAST_BUTTON;
  click_latch = 0;
  carrying = 0;
  info_item = 0;
  held_item = 0;
  // The background goes with the bay's own palette, "arm.pal".
  char folder[300];
  std::snprintf(folder, sizeof folder, "%s\\screens", data_dirs[7].c_str());
  change_directory(folder);
  load_pcx_into(screen_background, sizeof screen_background, "arming.pcx");
  // Loaded while still in the screens folder; the palette is kept in screen_palette before the
  // directory goes back.
  load_palette("arm.pal");
  std::copy(std::begin(palette), std::end(palette), screen_palette);
  change_directory(data_dirs[0]);
  // Any pictures from an earlier visit are freed before this one loads its own.
  free_pictures();
  for (int32_t e = 1; e < CATALOGUE_ENTRIES; ++e) {
    rack_pictures[e] = load_picture(catalogue[e].rack, Rack_Picture_Width(e), rack_places[e].rows);
    mounted_pictures[e] = load_picture(catalogue[e].mounted, 64, 64);
  }
  display_picture = load_picture("display.pcx", 256, 100);
  arrow_pictures[0] = load_picture("leftbutt.pcx", 64, 64);
  arrow_pictures[1] = load_picture("rightbut.pcx", 64, 64);

  // Every button is reset first, so indices not set below stay empty.
  std::fill(std::begin(buttons), std::end(buttons), Button{});
  auto set = [&](int32_t i, const SlotRect& r) { Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled()); };
  set(BUTTON_LEAVE, arming_exit);
  for (int32_t i = 1; i < CATALOGUE_ENTRIES; ++i) set(i, rack_buttons[i]);
  set(BUTTON_NEXT_BOT, bot_arrow_buttons[1]);
  set(BUTTON_PREVIOUS_BOT, bot_arrow_buttons[0]);
  for (int32_t k = 0; k < RACK_PAGES; ++k) set(PAGE_BUTTONS[k], rack_page_buttons[k]);
  for (int m = 0; m < 4; ++m) {
    const SlotRect& r = ENTER_MOUNTS[m];
    Set_Button(*this, BUTTON_MOUNT0 + m, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  // Slots come from the current bot's chassis; draw sets them again each frame, since step_bot can
  // change the chassis.
  const ChassisLayout& l = chassis_layouts[squad[current_bot].chassis];
  Set_Button(*this, BUTTON_SHIELD, l.shield.x1, l.shield.y1, l.shield.x2, l.shield.y2, Button_Enabled());
  Set_Button(*this, BUTTON_GUN, l.gun.x1, l.gun.y1, l.gun.x2, l.gun.y2, Button_Enabled());
  Set_Button(*this, BUTTON_REACTOR, l.reactor.x1, l.reactor.y1, l.reactor.x2, l.reactor.y2, Button_Enabled());
  // Design load and save work only in net anarchy games.
  const int32_t design_files = anarchy_net_game() ? Button_Enabled() : 0;
  Set_Button(*this, BUTTON_LOAD, 387, 174, 418, 187, design_files);
  Set_Button(*this, BUTTON_SAVE, 568, 174, 602, 187, design_files);
  Load_Chassis_Pictures(squad[current_bot].chassis);
  // A black frame goes out before the palette changes, so the old image is not shown in the new
  // colours.
  fill_screen(Colour_Black());
  present_frame();
  set_palette(screen_palette);
  // The second call sets every rack button again, so the bay opens on page 0.
  Select_Rack_Page(2);
  Select_Rack_Page(0);
}

void ArmingBayScreen::Draw_Background() {
  Restore_Status_Area();
  copy_full_frame(screen_background);
  const BotLoadout* bot = current_design();
  if (!bot || !chassis_picture) return;
  const ChassisLayout& l = chassis_layouts[bot->chassis];
  // Chassis 1..5 draw the whole 256-wide picture; higher ones only chassis_rows rows.
  if (bot->chassis <= 5) blit_sprite256(chassis_picture, l.chassis_x, l.chassis_y);
  else blit_sprite256_rows(chassis_picture, l.chassis_x, l.chassis_y, chassis_rows[bot->chassis]);
}

// A pointer into the current design's field for a slot button; nullptr for any other button or
// when there is no design.
int32_t* ArmingBayScreen::slot_item(int32_t slot) {
  BotLoadout* bot = current_design();
  if (!bot) return nullptr;
  if (slot == BUTTON_GUN) return &bot->gun;
  if (slot == BUTTON_SHIELD) return &bot->shield;
  if (slot == BUTTON_REACTOR) return &bot->reactor;
  if (slot >= BUTTON_MOUNT0 && slot < BUTTON_MOUNT0 + 4) return &bot->mount[slot - BUTTON_MOUNT0];
  return nullptr;
}

namespace {
// Gun slot on page 0, mounts on pages 1 and 2, everything else on page 3.
bool slot_page_matches(int32_t slot, int32_t page) {
  if (slot == BUTTON_GUN) return page == 0;
  if (slot >= BUTTON_MOUNT0 && slot < BUTTON_MOUNT0 + 4) return page == 1 || page == 2;
  return page == 3;
}
bool fits(int32_t slot, int32_t item) {
  const int32_t wanted = Item_Slot(item);
  return wanted && (wanted == slot || (wanted == BUTTON_MOUNT0 && slot >= BUTTON_MOUNT0 && slot < BUTTON_MOUNT0 + 4));
}
// 0 passes, so an empty slot can take an item; the returned "item" is then counted in
// inventory[0].
bool in_range(int32_t item) { return item >= 0 && item < NUM_ITEMS; }
}  // namespace

// Mounts the held item; false when it does not fit, the page does not match, none is in
// stock, or the stock of the item it replaces is full.
bool ArmingBayScreen::mount(int32_t slot) {
  int32_t* place = slot_item(slot);
  if (!place || !fits(slot, held_item) || !slot_page_matches(slot, page)) return false;
  if (!in_range(held_item) || inventory[held_item].count == 0) return false;
  // A count of 255 is the byte's top, so an old item whose stock is full cannot be handed back.
  if (!in_range(*place) || inventory[*place].count == 255) return false;
  Play_Sound(SOUND_ITEM_DROP);
  // The old item goes back to stock before the held one is taken out.
  inventory[*place].count++;
  *place = held_item;
  inventory[held_item].count--;
  carrying = 0;
  held_item = 0;
  return true;
}

void ArmingBayScreen::step_bot(int32_t direction) {
  Play_Sound(SOUND_CLICK);
  Free_Chassis_Pictures();
  int32_t bot = current_bot;
  // Steps round 1..NUM_BOTS, wrapping both ways, for at most NUM_BOTS tries: from bot 1 going back
  // it tries NUM_BOTS first. If no bot has a chassis, current_bot stays.
  for (int tries = 0; tries < NUM_BOTS; ++tries) {
    bot += direction;
    if (bot > NUM_BOTS) bot = 1;
    if (bot < 1) bot = NUM_BOTS;
    if (squad[bot].chassis) break;
  }
  if (squad[bot].chassis) current_bot = bot;
  carrying = 0;
  Load_Chassis_Pictures(squad[current_bot].chassis);
}

// Blocks for one second after showing the text.
void ArmingBayScreen::Show_Message(const char* text) {
  draw_text_hi(text, 389, 95, BAY_COLOUR);
  present_frame();
  wait_seconds(1);
}

void ArmingBayScreen::Save_Chassis() {
  BotLoadout* bot = current_design();
  if (!bot) return;
  if (!valid_design_name(design_name)) {
    Show_Message("bad name");
    return;
  }
  uint8_t bytes[DESIGN_BYTES];
  bytes[0] = bot->chassis;
  // Low byte first, the order Parse_Design_File reads.
  auto put = [&](int at, int32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
  };
  for (int i = 0; i < 4; ++i) put(1 + 4 * i, bot->mount[i]);
  put(17, bot->gun);
  put(21, bot->reactor);
  put(25, bot->shield);
  char file[300];
  design_file(file, sizeof file);
  // Success shows nothing; only a failed write is reported.
  if (!write_file_replacing(file, bytes, sizeof bytes)) Show_Message("save failed");
}

void ArmingBayScreen::Load_Chassis() {
  BotLoadout* bot = current_design();
  if (!bot) return;
  if (!valid_design_name(design_name)) {
    Show_Message("bad name");
    return;
  }
  char file[300];
  design_file(file, sizeof file);
  std::vector<uint8_t> bytes;
  const bool whole = Read_Small_File(file, DESIGN_BYTES, bytes);
  // A file of another size counts as not found; one that is there is named on the console.
  if (!whole || bytes.size() < static_cast<size_t>(DESIGN_BYTES)) {
    if (!whole && !bytes.empty()) con_printf("%s is longer than a design\n", file);
    else if (dos_exists(file)) con_printf("%s is shorter than a design\n", file);
    Show_Message("file not found");
    return;
  }
  // Parsed into a copy, so a damaged file leaves the bot untouched.
  BotLoadout design = *bot;
  if (!Parse_Design_File(bytes.data(), bytes.size(), design)) {
    con_printf("%s holds no design\n", file);
    Show_Message("file damaged");
    return;
  }
  if (design.chassis != bot->chassis) {
    Show_Message("Wrong Chassis");
    return;
  }
  // The old items go back to stock while the new ones are counted, and return if they can't.
  Adjust_Item_Stock(*bot, 1);
  // The new design is checked against stock with the old items already back; on failure they are
  // taken out again, leaving stock as it was.
  if (!Items_In_Stock(design, -1)) {
    Adjust_Item_Stock(*bot, -1);
    Show_Message("insufficient resources for bot");
    return;
  }
  Adjust_Item_Stock(design, -1);
  *bot = design;
  Load_Chassis_Pictures(bot->chassis);
}

void ArmingBayScreen::name_entry(bool save) {
  Play_Sound(SOUND_CLICK);
  draw_text_hi("Enter Chassis Name", 389, 130, BAY_COLOUR);
  present_frame();
  // Edits design_name in place, up to DESIGN_NAME_LENGTH characters.
  Edit_Text_Field(*this, design_name, sizeof design_name, 389, 150, 450, 160, BAY_COLOUR, DESIGN_NAME_LENGTH,
                  screen_background);
  if (save) Save_Chassis();
  else Load_Chassis();
}

void ArmingBayScreen::click(int32_t button) {
  BotLoadout* bot = current_design();
  if (!bot) return;
  switch (button) {
    case BUTTON_LEAVE: {
      Play_Sound(SOUND_CLICK);
      // Leaving needs a weight within the chassis limit and a mounted reactor; otherwise a message
      // stays for one second and the bay stays.
      const bool light_enough = Update_Bot_Weight();
      if (light_enough && bot->reactor != 0) {
        current_screen = anarchy_net_game() ? SCREEN_MISSION_VOTE : SCREEN_SHIP_ROOM;
        done = 1;
        return;
      }
      if (page == 2) draw_rect_outline(163, 177, 248, 222, BAY_COLOUR);
      if (!light_enough) draw_text("Current weight exceeds chassis capabilities", 80, 100, WHITE);
      else draw_text("Chassis needs reactor mounted before proceeding", 75, 100, WHITE);
      present_frame();
      wait_seconds(1);
      return;
    }
    case BUTTON_NEXT_BOT:
    case BUTTON_PREVIOUS_BOT:
      step_bot(button == BUTTON_NEXT_BOT ? 1 : -1);
      return;
    case 37:
    case 39:
    case 40:
    case 42:
      Play_Sound(SOUND_CLICK);
      // 37, 39, 40 and 42 give pages 0 to 3, the order of PAGE_BUTTONS.
      Select_Rack_Page(button == 37 ? 0 : button == 39 ? 1 : button == 40 ? 2 : 3);
      return;
    case BUTTON_LOAD:
    case BUTTON_SAVE:
      name_entry(button == BUTTON_SAVE);
      return;
    default:
      break;
  }
  if (button >= 1 && button < CATALOGUE_ENTRIES) {
    const int32_t item = catalogue[button].item;
    // An item is taken from a rack only when it is in stock and on the shown page; stock changes
    // only when it is mounted.
    if (inventory[item].count != 0 && catalogue[button].kind == page) {
      Play_Sound(SOUND_CLICK);
      info_item = held_item = item;
      carrying = 1;
    }
    return;
  }
  int32_t* place = slot_item(button);
  if (!place) return;
  // A held item that fits is mounted; otherwise the click may pick up what the slot holds.
  if (mount(button)) return;
  // With nothing held, the slot's item returns to stock and goes to the cursor, and the rack
  // switches to its page: a mounted item of kind 2 shows page 2.
  if (!held_item && *place != 0 && in_range(*place) && inventory[*place].count != 255) {
    Select_Rack_Page(button == BUTTON_GUN ? 0 : button == BUTTON_SHIELD || button == BUTTON_REACTOR ? 3 : Item_Page(*place));
    Play_Sound(SOUND_PICKUP);
    inventory[*place].count++;
    held_item = info_item = *place;
    *place = 0;
    carrying = 1;
    return;
  }
  // Otherwise the gun, shield and reactor slots only switch the page and show their item's
  // details.
  if (button == BUTTON_GUN || button == BUTTON_SHIELD || button == BUTTON_REACTOR) {
    Select_Rack_Page(button == BUTTON_GUN ? 0 : 3);
    info_item = *place;
    if (button == BUTTON_REACTOR) Play_Sound(SOUND_CLICK);
  }
}

// Called on release while carrying. Any button that is not a slot lets go of the item.
void ArmingBayScreen::drop(int32_t button) {
  if (slot_item(button)) {
    if (mount(button)) return;
    // A shield or reactor slot lets go of what does not fit; the gun slot and the mounts keep
    // it at the cursor.
    if (button != BUTTON_SHIELD && button != BUTTON_REACTOR) return;
  }
  carrying = 0;
  held_item = 0;
  info_item = 0;
}

void ArmingBayScreen::draw() {
  BotLoadout* bot = current_design();
  if (!bot) return;
  const ChassisLayout& l = chassis_layouts[bot->chassis];
  for (int32_t e = 1; e < CATALOGUE_ENTRIES; ++e) {
    // Only this page's entries that are in stock and have a picture are drawn.
    if (catalogue[e].kind != page || inventory[catalogue[e].item].count == 0 || !rack_pictures[e]) continue;
    const RackPlace& p = rack_places[e];
    if (Rack_Picture_Width(e) == 128) blit_sprite128_rows(rack_pictures[e], p.x, p.y, p.rows);
    else blit_sprite64_rows(rack_pictures[e], p.x, p.y, p.rows);
  }
  // A gun id outside the loaded pictures shows picture 0.
  const int32_t gun = bot->gun >= 0 && bot->gun < GUN_PICTURES ? bot->gun : 0;
  if (gun_pictures[gun]) {
    if (bot->chassis == 3 || bot->chassis == 4) blit_sprite256_rows(gun_pictures[gun], l.gun_x, l.gun_y, l.gun_rows);
    else blit_sprite128_rows(gun_pictures[gun], l.gun_x, l.gun_y, l.gun_rows);
  }
  // Empty slots (0 or below) show nothing; ids without an entry show entry 7's picture.
  auto mounted = [&](int32_t item) -> uint8_t* {
    if (item <= 0) return nullptr;
    const int32_t entry = catalogue_entry(item);
    return mounted_pictures[entry ? entry : STAND_IN_ENTRY];
  };
  for (int m = 0; m < l.mount_count; ++m)
    if (uint8_t* picture = mounted(bot->mount[m])) blit_sprite64(picture, l.mounts[m].x1, l.mounts[m].y1);
  // The reactor and shield are drawn only on page 3.
  if (page == 3) {
    if (uint8_t* picture = mounted(bot->reactor)) blit_sprite64(picture, l.reactor.x1, l.reactor.y1);
    if (uint8_t* picture = mounted(bot->shield)) blit_sprite64(picture, l.shield.x1, l.shield.y1);
  }
  // The slots from the layout; each page's frames enable their buttons.
  buttons[BUTTON_SHIELD] = Button{l.shield.x1, l.shield.y1, l.shield.x2, l.shield.y2, buttons[BUTTON_SHIELD].enabled};
  buttons[BUTTON_GUN] = Button{l.gun.x1, l.gun.y1, l.gun.x2, l.gun.y2, buttons[BUTTON_GUN].enabled};
  buttons[BUTTON_REACTOR] = Button{l.reactor.x1, l.reactor.y1, l.reactor.x2, l.reactor.y2, buttons[BUTTON_REACTOR].enabled};
  for (int m = 0; m < l.mount_count; ++m) {
    const SlotRect& r = l.mounts[m];
    // Mount buttons reach 5 pixels past the picture on each side; mounts beyond mount_count keep
    // their Enter rectangles.
    buttons[BUTTON_MOUNT0 + m] = Button{r.x1 - 5, r.y1 - 5, r.x2 + 5, r.y2 + 5, buttons[BUTTON_MOUNT0 + m].enabled};
  }
  if (page == 0) {
    draw_rect_outline(l.gun.x1, l.gun.y1, l.gun.x2, l.gun.y2, BAY_COLOUR);
    buttons[BUTTON_GUN].enabled = Button_Enabled();
  } else if (page == 1 || page == 2) {
    for (int m = 0; m < 4; ++m) {
      const bool exists = m < l.mount_count;
      // On the mount pages a mount the chassis lacks is disabled.
      buttons[BUTTON_MOUNT0 + m].enabled = exists ? Button_Enabled() : 0;
      if (exists) {
        const SlotRect& r = l.mounts[m];
        draw_rect_outline(r.x1 - 5, r.y1 - 5, r.x2 + 5, r.y2 + 5, BAY_COLOUR);
      }
    }
  } else if (page == 3) {
    draw_rect_outline(l.reactor.x1, l.reactor.y1, l.reactor.x2, l.reactor.y2, BAY_COLOUR);
    draw_text_hi("R", l.reactor.x1 + 5, l.reactor.y1 + 5, BAY_COLOUR);
    draw_rect_outline(l.shield.x1, l.shield.y1, l.shield.x2, l.shield.y2, BAY_COLOUR);
    draw_text_hi("S", l.shield.x1 + 5, l.shield.y1 + 5, BAY_COLOUR);
    buttons[BUTTON_SHIELD].enabled = buttons[BUTTON_REACTOR].enabled = Button_Enabled();
  }
  if (display_picture) blit_sprite256_rows(display_picture, 70, 334, 100);
  // Refreshes the weights before they are printed; the result picks the weight line's colour.
  const bool light_enough = Update_Bot_Weight();
  speed = Bot_Speed(*bot);
  char line[100];
  std::snprintf(line, sizeof line, "%s : %d km/hr", "Max Speed", Speed_Kmh(*bot));
  draw_text_hi(line, 81, 396, BAY_COLOUR);
  std::snprintf(line, sizeof line, "%s : %d kg", "Weight", bot->weight);
  draw_text_hi(line, 81, 381, light_enough ? BAY_COLOUR : OVERWEIGHT_COLOUR);
  std::snprintf(line, sizeof line, "%s : %d kg", "Max Weight", bot->max_weight);
  draw_text_hi(line, 81, 366, BAY_COLOUR);
  std::snprintf(line, sizeof line, "%s : %d", "Bot Number", current_bot);
  draw_text_hi(line, 81, 351, BAY_COLOUR);
  // Item details only for ids 1..NUM_ITEMS-1; an item without a long name shows "Not Used".
  if (info_item > 0 && info_item < NUM_ITEMS) {
    const char* name = item_long_names[static_cast<size_t>(info_item)];
    draw_text_hi(name ? name : "Not Used", 405, 20, BAY_COLOUR);
    std::snprintf(line, sizeof line, "- %s: %d kg", "Weight", Item_Weight(info_item));
    draw_text_hi(line, 405, 65, BAY_COLOUR);
    std::snprintf(line, sizeof line, "- %s: %d", "quantity", inventory[info_item].count);
    draw_text_hi(line, 405, 110, BAY_COLOUR);
  }
  if (anarchy_net_game()) {
    draw_text_hi("load", 387, 174, WHITE);
    draw_text_hi("save", 568, 174, WHITE);
  }
}

void ArmingBayScreen::Frame() {
  // Custom missions recompute item weights every frame.
  if (current_world == 6) Init_Item_Weights();
  Draw_Background();
  draw();
  Chat_Tick();
  Idle();
  // A carried item is drawn 16 pixels up and left of the cursor in place of the pointer.
  if (carrying && in_range(held_item) && held_item > 0) {
    const int32_t entry = catalogue_entry(held_item);
    if (uint8_t* picture = mounted_pictures[entry ? entry : STAND_IN_ENTRY]) blit_sprite64(picture, cursor_x - 16, cursor_y - 16);
  } else {
    Draw_Mouse_Cursor();
  }
  if (cursor_x > arming_exit.x1 && cursor_x < arming_exit.x2 && cursor_y > arming_exit.y1 && cursor_y < arming_exit.y2) {
    if (anarchy_net_game()) {
      draw_text_hi("Launch", 285, 35, WHITE);
      draw_text_hi("Mission", 285, 45, WHITE);
    } else {
      draw_text_hi("Return to", 285, 35, WHITE);
      draw_text_hi("Flight Deck", 285, 50, WHITE);
    }
  }
  Front_End_Input(*this);
  if (carrying) {
    // While carrying, the cursor stays in 40..619 across and 40..449 down.
    cursor_x = std::clamp(cursor_x, 40, 619);
    cursor_y = std::clamp(cursor_y, 40, 449);
  }
  hovered_button = Find_Button(*this, cursor_x, cursor_y);
  const bool down = Click_Down();
  // Once done is set, no more input is taken this frame.
  if (!done) {
    if (down && (hovered_button == BUTTON_NEXT_BOT || hovered_button == BUTTON_PREVIOUS_BOT) && arrow_pictures[0]) {
      const int side = hovered_button == BUTTON_NEXT_BOT ? 1 : 0;
      blit_sprite64(arrow_pictures[side], bot_arrow_places[side][0], bot_arrow_places[side][1]);
    }
    // The latch keeps last frame's press: a drop fires on the release, a click on the first frame
    // of a press, so holding the button acts once.
    if (carrying && !down && click_latch) drop(hovered_button);
    else if (!carrying && down && !click_latch) click(hovered_button);
  }
  click_latch = down ? 1 : 0;
  present_frame();
}

// Also stops when the game or the machine asks to quit.
void ArmingBayScreen::Run() {
  while (!done && !quit_game && !machine_quit_requested()) Frame();
}

void ArmingBayScreen::free_pictures() {
  std::free(display_picture);
  display_picture = nullptr;
  for (uint8_t*& p : arrow_pictures) {
    std::free(p);
    p = nullptr;
  }
  for (uint8_t*& p : rack_pictures) {
    std::free(p);
    p = nullptr;
  }
  for (uint8_t*& p : mounted_pictures) {
    std::free(p);
    p = nullptr;
  }
}

// Frees both picture sets; Enter loads them again.
void ArmingBayScreen::Leave() {
  Free_Chassis_Pictures();
  free_pictures();
}

// Clears the bay's state and the design name but leaves the squad and stock alone.
void arming_reset() {
  arming_bay_screen.free_pictures();
  Free_Chassis_Pictures();
  arming_bay_screen.page = arming_bay_screen.carrying = arming_bay_screen.info_item = 0;
  arming_bay_screen.has_bot = arming_bay_screen.speed = 0;
  held_item = 0;
  std::memset(design_name, 0, sizeof design_name);
}
