// The in-mission console: a typed line is a word with up to two numbers. Tuning and display
// words work in every game; words that change the world or the bot only in single player.
#include "mission/console.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/visual.h"
#include "net/net.h"
#include "net/roster.h"
#include "objects/animation.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/factory.h"

int32_t real_chat = 0;
int32_t pending_binding = NO_PENDING_BINDING;
int32_t debug_values[DEBUG_VALUE_COUNT] = {};
uint8_t extra_sounds_requested = 0;
void (*open_mission_hook)(int32_t) = [](int32_t) {};

namespace {

constexpr uint8_t LINE_COLOUR = 255;
constexpr int32_t SHORT_MESSAGE_FRAMES = 40;
constexpr int32_t MEMORY_MESSAGE_FRAMES = 150;
constexpr int32_t LAST_CLIPPING_PLANE = 119;
constexpr int32_t PLAY_PRIORITY_BIAS = 10;
constexpr int32_t FUEL_AIR_SHELL = 58;
constexpr int32_t NO_OWNER = 0;
// World units per map cell: the barrage's grid and WOBBLIFY's coordinates are in cells, and
// FIDDLOCK's offset is one cell.
constexpr int32_t CELL = 1024;
constexpr int32_t PICKUP_FULL_LOAD = -1;
constexpr uint8_t WALK_SLOTS[7] = {17, 18, 19, 6, 7, 8, 10};
// TRG: the event line starts at the ninth character, after the word and blanks.
constexpr int TRG_EVENT_COLUMN = 8;

// Null when there is no local object or it is not a Player, which is why every word that touches
// the bot checks the pointer first.
Player* bot() { return dynamic_cast<Player*>(local_player); }

// A number of map cells in world units; a typed number far off the map wraps rather than
// overflows (the terrain wraps too).
int32_t cells(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>(CELL)); }

// One number as "%d" reads it: blanks, a sign and digits. False when there is none; a number
// beyond int32 is held at its limit.
bool read_number(const char*& at, int32_t* value) {
  // For "  -12X" the blanks and sign are passed, v becomes 12 then -12, and at is left on the X;
  // at moves only on success, so a failed read leaves the caller's position unchanged.
  const char* p = at;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  int64_t v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  *value = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  at = p;
  return true;
}

// The line as "%s %d%d": the first blank-separated word, then n and m (0 when absent).
void read_line(const char* line, std::string* word, int32_t* n, int32_t* m) {
  const char* p = line;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  word->assign(start, p);
  *n = *m = 0;
  // m is read only when n was, so "SKY 3" gives SKY, 3 and 0, and "SKY X 3" gives 0 and 0.
  if (read_number(p, n)) read_number(p, m);
}

// A line that says nothing is not sent, nor shown as the own comment.
void send_comment() {
  if (Comment_Blank(typed_line)) return;
  // The own comment slot is written only for an index inside the table, but the comment goes to
  // the network either way.
  if (own_index >= 0 && own_index < MAX_PLAYERS) {
    std::snprintf(player_comments[own_index], COMMENT_BYTES, "%s", typed_line);
    comment_time[own_index] = rtl_clock();
  }
  Send_Comment(PKT_COMMENT, typed_line);
}

void show_short(const char* text) { Show_Message(text, SHORT_MESSAGE_FRAMES, 1); }

void fire_console_row(const char* line, int32_t x, int32_t y, int times = 1) {
  // The line is parsed once into the console's event row, then that same row runs times times at
  // (x, y).
  Parse_Event_Line(line, CONSOLE_EVENT_ROW);
  for (int i = 0; i < times; ++i) Run_Event(x, y, CONSOLE_EVENT_ROW);
}

void fire_spawn(const char* pattern, int32_t n, int32_t x, int32_t y, int times = 1) {
  char line[64];
  // The pattern takes n once; a result longer than 63 characters is cut short by snprintf.
  std::snprintf(line, sizeof line, pattern, n);
  fire_console_row(line, x, y, times);
}

void drop_item(Player* p, int32_t item) { Drop_Weapon_Pickup(item, p->position, PICKUP_FULL_LOAD); }

void fuel_air_barrage() {
  Request_Sound(SOUND_FUEL_AIR_BLAST);
  Request_Sound(SOUND_WHISTLE);
  extra_sounds_requested = 1;
  // A grid of 12 by 12 points (cells 1, 45, ... 485), 144 shells in all, each launched 4096 units
  // above the terrain there with a small random tilt.
  for (int32_t x = 1; x < 511; x += 44) {
    for (int32_t y = 1; y < 511; y += 44) {
      const FixVector origin{x * CELL, y * CELL, terrain_height(x * CELL, y * CELL) + 4096};
      const int32_t roll = rtl_rand() % 10 - 5;
      const int32_t pitch = rtl_rand() % 10 - 5;
      const int32_t yaw = rtl_rand() % 10 - 5;
      // Nobody is credited with what the barrage kills.
      Fire_Projectile(FUEL_AIR_SHELL, origin, mat_from_angles(yaw, pitch, roll), NO_OWNER);
    }
  }
}

void shuffle_texture_pages() {
  // Capped at the array's size; each page i swaps with one of the pages after it, and zero or one
  // page leaves the array as it is.
  const int32_t count = texture_page_count < MAX_TEXTURE_PAGES ? texture_page_count : MAX_TEXTURE_PAGES;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const int32_t j = i + 1 + rtl_rand() % (count - i - 1);
    std::swap(texture_pages[i], texture_pages[j]);
  }
}

// Words accepted in every game; false when the word is none of them.
bool every_game_word(const std::string& w, int32_t n, int32_t m) {
  Player* p = bot();
  // A matched branch returns true even when its checks make it do nothing, so a matched word is
  // never tried as a single-player word.
  if (w == "PLAYCD") {
    cd_play(n);
  } else if (w == "EJECT") {
    // Only a bot not already dying ejects: damage past the limit makes it die, and send_now tells
    // the others at once.
    if (p && p->dying_time == 0) {
      p->dying_time = 1;
      p->body.damage = p->body.damage_limit + 1;
      p->send_now = 1;
    }
  } else if (w == "CURVIS") {
    char text[40];
    std::snprintf(text, sizeof text, "Current Visual: %d", current_visual);
    show_short(text);
  } else if (w == "SKY") {
    // The sky changes only when its files are there; otherwise the old sky stays and the missing
    // number is shown.
    if (Sky_Files_Present(n)) {
      sky_number = n;
    } else {
      char text[40];
      std::snprintf(text, sizeof text, "No sky %d", n);
      show_short(text);
    }
  } else if (w == "SKYPARALLAX" || w == "SKY_PARALLAX") {
    sky_parallax = n;
    hold_stereo_values();
  } else if (w == "SHIFTPARALLAX" || w == "SHIFT_PARALLAX") {
    shift_parallax = n;
    hold_stereo_values();
  } else if (w == "TERRAINPARALLAX" || w == "TERRAIN_PARALLAX") {
    terrain_parallax = n;
    hold_stereo_values();
  } else if (w == "COCKPITPARALLAX" || w == "COCKPIT_PARALLAX") {
    cockpit_parallax = n;
    hold_stereo_values();
  } else if (w == "HEADTRACKING") {
    head_tracking = n;
  } else if (w == "DEFAULT_PARALLAX" || w == "DEFAULTPARALLAX") {
    sky_parallax = 1;
    shift_parallax = 5;
    cockpit_parallax = 10;
    terrain_parallax = 120;
    head_tracking = 1;
  } else if (w == "MEM") {
    probe_free_heap();
    char text[MESSAGE_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Heap available: %d (used %d)", free_heap,
                  static_cast<int32_t>(static_cast<uint32_t>(free_heap_at_start) - static_cast<uint32_t>(free_heap)));
    Show_Message(text, MEMORY_MESSAGE_FRAMES, 1);
  } else if (w == "PLAY") {
    // Only the sound numbers there are.
    if (p && n >= 0 && n < NUM_SOUNDS) {
      // The CD position is saved before the sound is loaded and restored afterwards, and the sound
      // is unrequested right after the play call, so PLAY holds no sound between lines.
      cd_save_position();
      Request_Sound(n);
      Play_Sound_3D(n, p->position, PLAY_PRIORITY_BIAS, m, 0);
      Unrequest_Sound(n);
      cd_done_play(1);
    }
  } else if (w == "FPS") {
    fps_display = 1;
    Restart_Fps_Count();
  } else if (w == "MEMGRAPH") {
    memory_graph = !memory_graph;
  } else if (w == "REALCHAT") {
    real_chat = !real_chat;
  } else if (w == "HELP") {
    key_help = !key_help;
  } else if (w == "COMMAND") {
    // Out of range the word is ignored; otherwise the frame loop binds the next input to binding
    // n.
    if (n >= 0 && n < NUM_BINDINGS) {
      char text[80];
      std::snprintf(text, sizeof text, "PUSH NEW KEY FOR %s", binding_names[n]);
      show_short(text);
      pending_binding = n;
    }
  } else if (w == "DEBUG") {
    if (n >= 0 && n < DEBUG_VALUE_COUNT) debug_values[n] = m;
  } else if (w == "DROP") {
    // n counts mounts from 1 and must name a mount that exists both on the bot and in the array;
    // an empty mount drops nothing, and after a drop the mount is emptied and the weights
    // recomputed.
    if (p && n >= 1 && n <= p->secondary_count && n <= PLAYER_MOUNTS) {
      WeaponMount& mount = p->secondary_mounts[n - 1];
      if (mount.weapon_type != 0) {
        Drop_Weapon_Pickup(mount.weapon_type, p->position, static_cast<int16_t>(mount.ammo));
        Set_Secondary_Weapon(p, n - 1, 0, -1);
        Set_Weights(p);
      }
    }
  } else {
    return false;
  }
  return true;
}

// Words of single player that tune the world and the bot's handling.
bool single_player_word(const std::string& w, int32_t n, Player* p) {
  if (w == "TRG") {
    // "TRG", blanks to the eighth character, then the event line.
    if (p && std::strlen(typed_line) > TRG_EVENT_COLUMN) {
      for (int i = 3; i < TRG_EVENT_COLUMN; ++i)
        if (typed_line[i] != ' ') return true;
      fire_console_row(typed_line + TRG_EVENT_COLUMN, p->position.x, p->position.y);
    }
  } else if (w == "TRIGX") {
    // n is used directly as the event row to run at the bot's position.
    if (p) Run_Event(p->position.x, p->position.y, n);
  } else if (w == "SUN") {
    sun_level = n;
  } else if (w == "POLY_CLIPPING_PLANE") {
    // Values outside 1..119 are ignored and the old plane stays.
    if (n >= 1 && n <= LAST_CLIPPING_PLANE) POLY_CLIPPING_PLANE = n;
  } else if (w == "REAR_CLIPPING_PLANE") {
    if (n >= 1 && n <= LAST_CLIPPING_PLANE) REAR_CLIPPING_PLANE = n;
  } else if (w == "DAMPING") {
    if (p) p->damping = n;
  } else if (w == "RUNCORRECT") {
    if (p) p->run_correction = n;
  } else if (w == "THRESH") {
    if (p) p->threshold = n;
  } else {
    return false;
  }
  return true;
}

struct ItemWord {
  const char* word;
  int32_t item;
};
// Hidden words that each drop one pickup of the paired item at the bot with a full load; they are
// checked before the other hidden words.
constexpr ItemWord ITEM_WORDS[] = {
    {"QUEBT", 65},    {"ZANTOMIGURFEX", 66}, {"MOBLUGER", 2},   {"PELOXIVARDUNT", 62}, {"XJW", 50},
    {"KPZ", 51},      {"ROVT", 53},          {"TAMPOLUSKIV", 3}, {"FRELBIXO", 55},     {"CRUMPOLAV", 54},
    {"LORTIVEX", 67}, {"QUIBBLESPROCKETVAN", 58}, {"GROWLBINDER", 57}, {"DROSPAVILE", 59}, {"MERVU", 64},
    {"PLOTSHIMMER", 5}, {"VEXILLUM", 4},     {"TRUNDLE", 6},    {"WAMBA", 61},         {"VAPORTUBE", 56},
};

// The hidden words of single player; every one of them needs the bot.
void hidden_word(const std::string& w, int32_t n, int32_t m, Player* p) {
  if (!p) return;
  const int32_t x = p->position.x, y = p->position.y;
  for (const ItemWord& item : ITEM_WORDS) {
    if (w == item.word) {
      drop_item(p, item.item);
      return;
    }
  }
  if (w == "QUIVAR") {
    // Only a target with a nonzero net id moves, from its own team list to list 0; its team field
    // keeps the old team.
    if (p->aim_target && p->aim_target->net_id != 0)
      Move_Object_To_Team(p->aim_target->net_id, p->aim_target->team, 0);
  } else if (w == "ZIMPO") {
    // Skipped when already on team 2; afterwards local_team follows the bot into list 2.
    if (local_team != 2) {
      // Team list 2 is in use from here on, so the bot may move into it.
      team_count = 3;
      Move_Object_To_Team(p->net_id, local_team, 2);
      local_team = 2;
    }
  } else if (w == "PLANKFUR" || w == "MODRAVEN") {
    for (uint8_t& seen : types_seen) seen = 1;
  } else if (w == "GLEMRUST") {
    // Spawns only when m equals CONSOLE_GUARD; n becomes the type in the event line.
    if (m == CONSOLE_GUARD) fire_spawn("spawn_bot,%d,0,0,0,0,1,x=0,y=0;", n, x, y);
  } else if (w == "ZOQ") {
    fire_spawn("spawn_building,%d,0,0,0,0,1,x=0,y=0;", n, x, y);
  } else if (w == "FOLTEX") {
    if (m == CONSOLE_GUARD) fire_spawn("spawn_debris,%d,0,0,0,0,1,x=0,y=0;", n, x, y);
  } else if (w == "BRAQU") {
    Spawn_Effect(EffectKind::Lightning, x, y, p->position.z, n, NO_OWNER);
  } else if (w == "WIXA") {
    Spawn_Effect(EffectKind::TeleportIn, x, y, p->position.z, n, NO_OWNER);
  } else if (w == "TRAPHELM") {
    p->damping = 50;
  } else if (w == "DUSKWEED") {
    p->parts[0].damage = p->parts[0].damage_limit + 1;
  } else if (w == "VORLA") {
    if (p->aim_target) p->aim_target->body.damage = p->aim_target->body.damage_limit + 1;
  } else if (w == "MULREX") {
    // MULREX, FIDDLOCK and KARBUNZ run their spawn row 5, 1 and 2 times; FIDDLOCK's spot is one
    // cell further in y, added unsigned so it wraps rather than overflows.
    fire_spawn("spawn_bot,%d,0,0,0,0,5,x=0,y=0;", 131, x, y, 5);
  } else if (w == "FIDDLOCK") {
    fire_spawn("spawn_bot,%d,0,0,0,0,5,x=0,y=0;", 137, x, static_cast<int32_t>(static_cast<uint32_t>(y) + CELL));
  } else if (w == "KARBUNZ") {
    fire_spawn("spawn_bot,%d,0,0,0,0,5,x=0,y=0;", 118, x, y, 2);
  } else if (w == "TROMBA") {
    p->animation = animation_sets[Random_Player_Animation()];
  } else if (w == "SKALPIRO") {
    open_mission_hook(n);
  } else if (w == "WAFFLETRONIX") {
    drop_item(p, 10);
    drop_item(p, 52);
    drop_item(p, 52);
  } else if (w == "GLIMMOX") {
    fuel_air_barrage();
  } else if (w == "SPRUNGFADER") {
    // Only mounts holding a weapon are refilled, each to its own max_ammo; the loops stop at the
    // array size as well as at the counts.
    for (int i = 0; i < p->primary_count && i < PLAYER_MOUNTS; ++i)
      if (p->primary_mounts[i].weapon_type != 0) p->primary_mounts[i].Set_Ammo(p->primary_mounts[i].max_ammo);
    for (int i = 0; i < p->secondary_count && i < PLAYER_MOUNTS; ++i)
      if (p->secondary_mounts[i].weapon_type != 0) p->secondary_mounts[i].Set_Ammo(p->secondary_mounts[i].max_ammo);
  } else if (w == "BYEBYEGLOMP") {
    fire_console_row("WIN,i love to cheat;", x, y);
  } else if (w == "PARSNIPTOWER") {
    shuffle_texture_pages();
  } else if (w == "WOBBLIFY") {
    // In cells: WOBBLIFY 3 5 puts the bot at x 3072, y 5120; its height stays.
    p->position.x = cells(n);
    p->position.y = cells(m);
  }
}

}  // namespace

void Update_Console() {
  // Opened to the full 320x200 screen for the line and put back afterwards, so the caller's
  // clipping is untouched.
  const ClipWindow saved = clip_window;
  clip_window = {0, 319, 0, 199};
  // A nonzero enter_count means a line is open: it is drawn, and under REALCHAT each keystroke
  // sends it.
  if (enter_count != 0) {
    draw_text(typed_line, 10, 5, LINE_COLOUR);
    if (real_chat && key_typed) {
      key_typed = 0;
      send_comment();
    }
  }
  if (line_done) {
    // In a network game the finished line goes out as a comment before it runs, since running it
    // empties typed_line.
    if (play_mode != 0) send_comment();
    Execute_Console_Command();
    line_done = 0;
  }
  clip_window = saved;
}

void Execute_Console_Command() {
  Upcase_Line(typed_line);
  std::string word;
  int32_t n, m;
  read_line(typed_line, &word, &n, &m);
  // Single-player and hidden words are tried only when play_mode is 0, so in a network game any
  // other word does nothing.
  if (!every_game_word(word, n, m) && play_mode == 0) {
    Player* p = bot();
    if (!single_player_word(word, n, p)) hidden_word(word, n, m, p);
  }
  // Emptied whatever the word was, matched or not.
  typed_line[0] = 0;
  typed_length = 0;
}

void Upcase_Line(char* line) {
  // Only ASCII a..z change; other bytes stay, whatever the locale.
  for (; *line != 0; ++line)
    if (*line >= 'a' && *line <= 'z') *line = static_cast<char>(*line - 'a' + 'A');
}

void Move_Object_To_Team(int32_t net_id, int32_t from_team, int32_t to_team) {
  // Only team lists: higher lists hold buildings, shots and effects, and beyond them is nothing.
  const int32_t teams = team_count < MAX_TEAMS ? team_count : MAX_TEAMS;
  if (from_team < 0 || from_team >= teams || to_team < 0 || to_team >= teams) return;
  // previous trails node so the match can be unlinked from the singly linked list; the node is
  // deleted but the object is re-added to the target list, and no match changes nothing.
  ObjectListNode* previous = nullptr;
  for (ObjectListNode* node = world_lists[from_team]; node; previous = node, node = node->next) {
    if (!node->object || node->object->net_id != net_id) continue;
    Bot* object = static_cast<Bot*>(node->object);
    // Unlinked first, so that a move within one list leaves it listed once.
    if (previous)
      previous->next = node->next;
    else
      world_lists[from_team] = node->next;
    delete node;
    Team_List_Add(object, &world_lists[to_team]);
    return;
  }
}

int32_t Random_Player_Animation() { return WALK_SLOTS[rtl_rand() % 7]; }

void console_reset() {
  // open_mission_hook is not reset; it keeps whatever the program set.
  real_chat = 0;
  pending_binding = NO_PENDING_BINDING;
  for (int32_t& v : debug_values) v = 0;
  extra_sounds_requested = 0;
}
