// The network setup screen: the lobby of a network game. The left panel holds the vote
// buttons, the right side the roster rows and the agreed options; the host tallies the humans'
// votes every interval and sends the result, and once every human is ready a five-second
// countdown under "FINAL" applies the options and starts the game.
#include "frontend/netsetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/globe.h"
#include "frontend/lobby.h"
#include "frontend/netsearch.h"
#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"

NetSetupScreen net_setup_screen;

namespace {
// There are 42 buttons: the roster rows, the agreed row, then 17..41.
constexpr int32_t LAST_BUTTON = 41;
constexpr int32_t COUNTDOWN_SECONDS = 4;  // the countdown ends once more than this many whole seconds passed
constexpr int32_t PANEL_WIDTH = 210, PANEL_HEIGHT = 480;
// This is the upper bound of the anarchy mission vote that button 40 raises.
constexpr int32_t MAX_MISSION = 20;
constexpr uint8_t OWN_COLOUR = 252, TEXT_COLOUR = 255, MARK_COLOUR = 248;
// The names are indexed by the map vote 0..3 (buttons 24..27) and by the class votes 0..2 (buttons
// 30..32 and 33..35). Panels are loaded in this order into panels_.
constexpr const char* MAP_NAMES[4] = {"FULL", "NOMAP", "HALF", "NONE"};
constexpr const char* CLASS_NAMES[3] = {"Light", "Medium", "Heavy"};
constexpr const char* PANEL_FILES[3] = {"computer.pcx", "coop.pcx", "coopteam.pcx"};

struct Rect {
  int32_t x1, y1, x2, y2;
};
// Buttons 16..41; the roster rows 0..15 follow a rule.
constexpr Rect BUTTONS[] = {
    {222, 434, 630, 470}, {500, 17, 600, 37},   {253, 17, 353, 37},   {33, 62, 101, 79},    {127, 62, 195, 79},
    {57, 448, 157, 468},  {33, 96, 101, 113},   {127, 170, 195, 187}, {31, 253, 73, 269},   {31, 275, 73, 291},
    {31, 297, 73, 313},   {31, 320, 73, 335},   {182, 343, 196, 363}, {164, 343, 178, 363}, {92, 254, 134, 270},
    {92, 276, 134, 292},  {92, 298, 134, 314},  {154, 254, 196, 270}, {154, 277, 196, 292}, {154, 299, 196, 314},
    {33, 170, 100, 186},  {66, 200, 156, 218},  {169, 121, 189, 134}, {169, 139, 189, 152}, {182, 374, 196, 397},
    {164, 374, 178, 397}};
// Roster row b spans y 85+19b to 95+19b, so row 2 spans 123..133. Button numbers from AGREED_ROW
// up index BUTTONS from its start, so callers must pass at most LAST_BUTTON.
Rect button_rect(int32_t b) {
  if (b < AGREED_ROW) return {219, 85 + 19 * b, 620, 95 + 19 * b};
  return BUTTONS[b - AGREED_ROW];
}
int32_t row_y(int i) { return 85 + 19 * i; }

// A row holds one line: a text drawn in it stops at the row's right edge rather than wrapping
// onto the row below.
int32_t draw_in_row(const char* text, int32_t x, int32_t y, uint8_t colour) {
  // 620 is the rows' right edge, the same as in button_rect.
  return Draw_Text_Fitted(text, x, y, colour, 620);
}

int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, entries()); }
bool in_roster(int i) { return i >= 0 && i < entries(); }
// A computer row (at or past the humans) whose host field is this machine's index.
bool hosted_here(int i) { return in_roster(i) && i >= humans() && roster[i].host == own_index; }
// Gives 0 when own_index lies outside the roster.
uint8_t own_state() { return in_roster(own_index) ? roster[own_index].state : 0; }

// Whether another human is on a setup screen, voting or ready: the only screen that reads
// message 30 (a mission counts it as a bad packet, so a joiner of a running game does not
// repeat it to the players).
bool another_at_setup() {
  for (int i = 0; i < humans(); ++i)
    if (i != own_index && (roster[i].state == PLAYER_SETUP || roster[i].state == PLAYER_READY)) return true;
  return false;
}

// The clamp keeps the reference inside votes even when own_index is out of range.
VoteRecord& own_vote() { return votes[std::clamp<int32_t>(own_index, 0, MAX_PLAYERS - 1)]; }

// The payload is the row's id as 16-bit little-endian followed by its team byte.
void send_team(int row) {
  uint8_t bytes[3];
  le::store_u16(bytes, static_cast<uint16_t>(roster[row].id));
  bytes[2] = roster[row].team;
  Send_Message_All(Build_Message(PKT_TEAM, 1, static_cast<const void*>(bytes), 3));
}

void send_vote() {
  // The buffer is two bytes longer than the record and zero-filled. The length sent is PKT_VOTE's
  // minimum length from MESSAGE_KINDS, not what Build_Message returns.
  uint8_t bytes[VOTE_RECORD_BYTES + 2] = {};
  Encode_Vote_Record(own_vote(), bytes);
  Build_Message(PKT_VOTE, 1, static_cast<const void*>(bytes), static_cast<int>(sizeof bytes));
  Send_Message_All(MESSAGE_KINDS[PKT_VOTE].min_length);
}

void send_options() {
  uint8_t bytes[VOTE_RECORD_BYTES];
  Encode_Vote_Record(game_options, bytes);
  Send_Message_All(Build_Message(PKT_OPTIONS, 1, static_cast<const void*>(bytes), VOTE_RECORD_BYTES));
}

void send_comment() { Send_Comment(PKT_COMMENT, in_roster(own_index) ? player_comments[own_index] : ""); }

// Gives 0 for an empty roster.
uint8_t highest_team() {
  uint8_t top = 0;
  for (int i = 0; i < entries(); ++i) top = std::max(top, roster[i].team);
  return top;
}

// The directory is switched to the screens folder for the load and back to data_dirs[0]
// afterwards. Enter and Free_Panels release the picture with std::free.
uint8_t* load_panel(const char* file) {
  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
  uint8_t* picture = load_pcx_of_size(file, PANEL_WIDTH, PANEL_HEIGHT);
  change_directory(data_dirs[0]);
  return picture;
}

void outline(int32_t b, uint8_t colour = MARK_COLOUR) {
  const Rect r = button_rect(b);
  draw_rect_outline(r.x1, r.y1, r.x2, r.y2, colour);
}
}  // namespace

// One counter exists per byte value. With `some`, every nonzero value counts as 1, so the result
// tells whether most humans want any at all. For votes 2,0,2,0 the first 2 takes the lead and the
// later ties do not replace it, so the result is 2. With no humans the result is `start`.
uint8_t Tally_Vote(uint8_t VoteRecord::*field, uint8_t start, bool some, uint8_t highest) {
  int count[256] = {};
  uint8_t winner = start;
  int top = 0;
  for (int i = 0; i < humans(); ++i) {
    uint8_t value = votes[i].*field;
    if (value > highest) continue;
    if (some) value = value != 0;
    if (++count[value] > top) {
      top = count[value];
      winner = value;
    }
  }
  return winner;
}

void Tally_Options(int32_t* selected) {
  game_options.coop = Tally_Vote(&VoteRecord::coop);
  game_options.teams = Tally_Vote(&VoteRecord::teams);
  game_options.no_regeneration = Tally_Vote(&VoteRecord::no_regeneration);
  game_options.map = Tally_Vote(&VoteRecord::map);
  game_options.mission = Tally_Vote(&VoteRecord::mission);
  game_options.item_class = Tally_Vote(&VoteRecord::item_class);
  game_options.chassis_class = Tally_Vote(&VoteRecord::chassis_class);
  game_options.free_reserve = Tally_Vote(&VoteRecord::free_reserve);
  game_options.unlimited_ammo = Tally_Vote(&VoteRecord::unlimited_ammo);
  game_options.world = Tally_Vote(&VoteRecord::world);
  // The world and mission are never 0 once agreed.
  if (game_options.world == 0) game_options.world = 1;
  if (game_options.mission == 0) game_options.mission = 1;

  int wanted = 0;
  // Computer players come only when most humans want some and the game is not cooperative. The
  // number is then the average of the nonzero wishes: wishes 3,0,4 give a sum of 7 over 2, which
  // is 3.
  if (Tally_Vote(&VoteRecord::computer_players, 0, true) && !game_options.coop) {
    int sum = 0, wanting = 0;
    for (int i = 0; i < humans(); ++i) {
      sum += votes[i].computer_players;
      wanting += votes[i].computer_players != 0;
    }
    wanted = std::min(sum / std::max(wanting, 1), MAX_PLAYERS);
  }
  game_options.computer_players = static_cast<uint8_t>(wanted);

  // Humans who joined after the wishes were cast may leave less room than was wished for.
  while (entries() - humans() < wanted && entries() < MAX_PLAYERS) {
    const int profile = Pick_Profile_Slot();
    if (profile == NO_PROFILE_SLOT) break;
    RosterEntry record;
    last_player_id += 1;
    record.id = static_cast<int16_t>(last_player_id);
    record.state = PLAYER_COMPUTER;
    record.host = static_cast<uint8_t>(profile);
    uint8_t bytes[1 + ROSTER_RECORD_BYTES];
    bytes[0] = static_cast<uint8_t>(entries());
    Encode_Roster_Entry(record, bytes + 1);
    Send_Message_All(Build_Message(PKT_PLAYER_ADDED, 1, static_cast<const void*>(bytes), 1 + ROSTER_RECORD_BYTES));
    Add_Player(record);
  }
  // Rows are dropped from the end, where the computer rows lie. The message is sent while the
  // row's id can still be read.
  while (entries() - humans() > wanted) {
    const int last = entries() - 1;
    send_id_message(PKT_DROPPED, roster[last].id);
    Remove_Player(last);
  }
  // Share_Computer_Players returns the row to keep selected, or it is given the agreed row when
  // the caller has none.
  if (selected) *selected = Share_Computer_Players(*selected);
  else Share_Computer_Players(AGREED_ROW);
}

// Enter loads the panels, the mission descriptions and a full set of enabled buttons, and Leave
// releases them.
void NetSetupScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  done = 0;
  local_team = 0;
  game_mode = 0;
  line_done = 0;
  view = 0;
  pressed = NO_BUTTON;
  right_latch = 0;
  state_remembered_ = false;
  Load_Screen_Picture("atnet1", "netscrns");
  // Any panels from an earlier entry are freed before they are loaded again.
  for (int i = 0; i < 3; ++i) {
    std::free(panels_[i]);
    panels_[i] = load_panel(PANEL_FILES[i]);
  }
  for (Button& b : buttons) b = Button{};
  last_button = LAST_BUTTON;
  for (int32_t b = 0; b <= LAST_BUTTON; ++b) {
    const Rect r = button_rect(b);
    Set_Button(*this, b, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  // The mission descriptions come from the world_4 folder of the disk that data_dirs[15] names,
  // after waiting for that disk.
  const std::string world = data_dirs[15];
  cd_wait_for_disk(world.c_str());
  change_directory((world + "\\world_4").c_str());
  Clear_Mission_Descriptions();
  Load_Mission_Descriptions();
  change_directory(data_dirs[0]);
  // The selection starts on the own row, clamped to 0..AGREED_ROW.
  selected = Share_Computer_Players(std::clamp<int32_t>(own_index, 0, AGREED_ROW));
}

void NetSetupScreen::Leave() {
  team_score[0] = team_score[1] = 0;
  Free_Panels();
  Free_Mission_Descriptions();
}

// Buttons 19..41 are every vote button.
void NetSetupScreen::enable_vote_set(bool on) {
  for (int32_t b = 19; b <= LAST_BUTTON; ++b) buttons[b].enabled = on ? 1 : 0;
}

// The coop-relevant buttons are switched on and the map buttons 24..27 off. All other buttons keep
// their state.
void NetSetupScreen::enable_coop_set() {
  for (int32_t b : {19, 20, 22, 38, 39, 40, 41}) buttons[b].enabled = 1;
  for (int32_t b = 24; b <= 27; ++b) buttons[b].enabled = 0;
}

// Only the agreed row, a human row or a computer row hosted here can be selected; any other row is
// ignored. Selecting another row turns the vote buttons off. While voting, it keeps Ready (21) on,
// plus the team buttons for a hosted computer row.
void NetSetupScreen::select_row(int32_t row) {
  const bool valid = row == AGREED_ROW || (in_roster(row) && (row < humans() || hosted_here(row)));
  if (!valid) return;
  selected = row;
  const bool voting = !final_countdown && own_state() == PLAYER_SETUP;
  if (row != own_index) {
    enable_vote_set(false);
    if (hosted_here(row) && voting) buttons[38].enabled = buttons[39].enabled = 1;
    if (voting) buttons[21].enabled = 1;
  } else if (voting) {
    if (own_vote().coop) enable_coop_set();
    else enable_vote_set(true);
  }
}

void NetSetupScreen::Press(int32_t b) {
  VoteRecord& v = own_vote();
  const bool in_setup = own_state() == PLAYER_SETUP;
  if (b >= 0 && b <= AGREED_ROW) {
    select_row(b);
    return;
  }
  switch (b) {
    // 17 shows the rows' options and 18 their comments.
    case 17: view = 1; break;
    case 18: view = 0; break;
    case 19:
      v.coop = 0;
      if (in_setup)
        for (int32_t k = 22; k <= LAST_BUTTON; ++k) buttons[k].enabled = 1;
      break;
    case 20:
      v.coop = 1;
      // Coop turns buttons 22..41 off, and then turns the coop set back on while the player is
      // still voting.
      for (int32_t k = 22; k <= LAST_BUTTON; ++k) buttons[k].enabled = 0;
      if (in_setup) enable_coop_set();
      break;
    case 21:
      if (in_roster(own_index)) roster[own_index].state = PLAYER_READY;
      enable_vote_set(false);
      send_own_id_message(PKT_READY);
      // This zeroes the own last-heard time that frame's keep-alive check compares against.
      if (in_roster(own_index)) roster_last_heard[own_index] = 0;
      break;
    case 22:
      v.teams = !v.teams;
      if (v.coop && in_setup) {
        buttons[40].enabled = buttons[41].enabled = 1;
        for (int32_t k = 24; k <= 27; ++k) buttons[k].enabled = 0;
      }
      break;
    case 23: v.no_regeneration = !v.no_regeneration; break;
    case 24: case 25: case 26: case 27: v.map = static_cast<uint8_t>(b - 24); break;
    case 28:
      // The wish only grows while it plus the humans is under MAX_PLAYERS.
      if (v.computer_players + humans() < MAX_PLAYERS) ++v.computer_players;
      break;
    case 29:
      if (v.computer_players > 0) --v.computer_players;
      break;
    case 30: case 31: case 32: v.item_class = static_cast<uint8_t>(b - 30); break;
    case 33: case 34: case 35: v.chassis_class = static_cast<uint8_t>(b - 33); break;
    case 36: v.free_reserve = !v.free_reserve; break;
    case 37: v.unlimited_ammo = !v.unlimited_ammo; break;
    case 38:
    case 39:
      if (!in_roster(selected)) break;
      // Teams stay within 0..15. The team is sent even when it did not change.
      if (b == 38 && roster[selected].team < 15) ++roster[selected].team;
      if (b == 39 && roster[selected].team > 0) --roster[selected].team;
      send_team(selected);
      break;
    case 40:
      // In a coop game the world steps 1 to 5 to 6, with 6 only when world6_available. Button 41
      // goes from 6 to 5 and from anything else to 1. In anarchy the mission stays within
      // 1..MAX_MISSION.
      if (v.coop) {
        if (v.world == 1) v.world = 5;
        else if (v.world == 5 && world6_available) v.world = 6;
      } else if (v.mission < MAX_MISSION) {
        ++v.mission;
      }
      break;
    case 41:
      if (v.coop) v.world = v.world == 6 ? 5 : 1;
      else if (v.mission > 1) --v.mission;
      break;
    default: break;
  }
}

// These keep the selection on the same player as rows above it come and go. A removed selected row
// passes the selection to the row before it, or to row 0.
void NetSetupScreen::row_removed(int index) {
  if (selected < AGREED_ROW && selected >= index) selected = std::max(selected - 1, 0);
}

void NetSetupScreen::row_added(int index) {
  if (selected < AGREED_ROW && selected >= index) selected = std::min(selected + 1, AGREED_ROW);
}

// This ends the screen. Net input still queued is drained so the next screen does not read it.
void NetSetupScreen::finish() {
  final_countdown = 0;
  done = 1;
  net_drain();
}

namespace {

NetSetupScreen& screen_of(const Received& m) { return *static_cast<NetSetupScreen*>(m.phase); }

// An own comment coming back means another machine speaks with this one's id: the screen ends.
bool comment(const Received& m) {
  if (m.sender == own_index) {
    screen_of(m).finish();
    return true;
  }
  return Take_Comment_Message(m);
}

// Short records and records outside the allowed ranges are dropped. A valid one replaces the
// sender's vote.
bool vote(const Received& m) {
  if (m.length < 1 + VOTE_RECORD_BYTES) return true;
  const VoteRecord vote = Decode_Vote_Record(net_message + 1);
  if (Vote_In_Range(vote)) votes[m.sender] = vote;
  return true;
}

bool options(const Received& m) {
  if (m.length < 1 + VOTE_RECORD_BYTES) return true;
  const VoteRecord options = Decode_Vote_Record(net_message + 1);
  if (Vote_In_Range(options)) game_options = options;
  return true;
}

bool join_request(const Received& m) {
  // Only the host on an IPX link answers. The countdown state goes to Handle_Join_Request, and the
  // row it added, or NO_ROSTER_SLOT, comes back.
  if (own_index == 0 && ipx_link) screen_of(m).joined(Handle_Join_Request(m.length, screen_of(m).final_countdown));
  return true;
}

bool removal(const Received& m) {
  if (m.length < 3) return true;
  // PKT_LEAVE names its sender. PKT_DROPPED names a player by the 16-bit id at byte 1 and needs
  // Removal_Allowed. Both need at least three bytes.
  const int named = m.type == PKT_LEAVE ? m.sender : Find_Player_Index(le::get_i16(net_message + 1));
  if (!in_roster(named)) return true;
  if (m.type == PKT_DROPPED && !Removal_Allowed(named, m.sender, m.length)) return true;
  screen_of(m).removed(named);
  return true;
}

bool player_added(const Received& m) {
  screen_of(m).added(Add_Player_From_Message(m.length));
  return true;
}

bool join_answer(const Received& m) {
  // A host's join answer arriving here ends the screen.
  screen_of(m).finish();
  return true;
}

bool ready(const Received& m) {
  roster[m.sender].state = PLAYER_READY;
  return true;
}

constexpr MessageTable setup_messages() {
  MessageTable t;
  t.rows[PKT_COMMENT] = t.rows[PKT_LOBBY_COMMENT] = {COMMENT_ROW.from, comment};
  t.rows[PKT_VOTE] = {From::Roster, vote};
  t.rows[PKT_OPTIONS] = {From::Host, options};
  t.rows[PKT_JOIN_REQUEST] = {From::Anyone, join_request};
  t.rows[PKT_DROPPED] = t.rows[PKT_LEAVE] = {From::Anyone, removal};
  t.rows[PKT_PLAYER_ADDED] = {From::Anyone, player_added};
  t.rows[PKT_TEAM] = TEAM_ROW;
  for (uint8_t type : {PKT_JOIN_SETUP, PKT_JOIN_ARMING, PKT_JOIN_IN_PROGRESS}) t.rows[type] = {From::Host, join_answer};
  // Answered as in every phase: a player's ping with a keep-alive to all, a stranger's to it
  // alone and at most once a send interval.
  t.rows[PKT_PING] = {Roster_Message_From(PKT_PING), Take_Roster_Message};
  t.rows[PKT_READY] = {From::Roster, ready};
  t.rows[PKT_IN_MISSION] = IN_MISSION_ROW;
  return t;
}
constexpr MessageTable SETUP_MESSAGES = setup_messages();

}  // namespace

void NetSetupScreen::joined(int added) {
  if (added == NO_ROSTER_SLOT) return;
  row_added(added);
  selected = Share_Computer_Players(selected);
}

void NetSetupScreen::added(int index) {
  if (index == NO_ROSTER_SLOT) return;
  selected = Share_Computer_Players(selected);
  row_added(index);
  // A new human who is still voting cancels a running countdown.
  if (roster[index].state == PLAYER_SETUP) final_countdown = 0;
}

void NetSetupScreen::removed(int named) {
  // When this machine's own removal is reported, the screen ends with the roster untouched.
  if (named == own_index) {
    finish();
    return;
  }
  row_removed(named);
  Remove_Player(named);
  selected = Share_Computer_Players(selected);
}

void NetSetupScreen::Take_Message(int length) { Take_Received(SETUP_MESSAGES, length, this); }

void NetSetupScreen::Pump_Messages() {
  // The callback lets the receive loop stop as soon as a handler sets done.
  Receive_Messages(SETUP_MESSAGES, this, [](void* screen) { return !static_cast<NetSetupScreen*>(screen)->done; });
}

void NetSetupScreen::frame() {
  Draw_Background();
  team_game = game_options.teams;
  Front_End_Input(*this);
  // The typed line, at most COMMENT_CHARS characters of it, becomes the own comment every frame.
  if (in_roster(own_index))
    std::snprintf(player_comments[own_index], COMMENT_BYTES, "%.*s", COMMENT_CHARS, typed_line);
  enter_count = 0;
  pressed = NO_BUTTON;

  const bool down = Click_Down();
  if (down && !click_latch) {
    pressed = Find_Button(*this, cursor_x, cursor_y);
    if (pressed != NO_BUTTON) {
      Play_Sound(SOUND_CLICK);
      Press(pressed);
    }
  }
  click_latch = down ? 1 : 0;

  const bool right = mouse.present && mouse.right;
  // A right press on the own row or a hosted computer row moves its team up, wrapping from 15 to
  // 0. The bounds are strict, so a click on an edge misses.
  if (right && !right_latch) {
    for (int i = 0; i < entries(); ++i) {
      const Rect r = button_rect(i);
      if (!(r.x1 < cursor_x && cursor_x < r.x2 && r.y1 < cursor_y && cursor_y < r.y2)) continue;
      if (i == own_index || hosted_here(i)) {
        Play_Sound(SOUND_CLICK);
        roster[i].team = static_cast<uint8_t>((roster[i].team + 1) & 15);
        send_team(i);
      }
    }
  }
  right_latch = right ? 1 : 0;

  Pump_Messages();

  if (!done) {
    // The watch runs only while the screen goes on, and returns the row it dropped.
    const int dropped = Net_Watch();
    if (dropped != NO_ROSTER_SLOT) {
      row_removed(dropped);
      selected = Share_Computer_Players(selected);
    }
  }

  const int32_t now = rtl_clock();
  // Once every send interval, this machine sends its comment and, outside the countdown, its vote.
  // The host also tallies and sends the options.
  if (in_roster(own_index) && clock_since(now, roster_last_heard[own_index]) > send_interval) {
    if (!final_countdown) send_vote();
    roster_last_heard[own_index] = now;
    send_comment();
    // Readiness goes with every keep-alive while it holds: the others start their countdowns
    // on it, and one lost message 30 would leave them waiting while this machine counts down.
    if (own_state() == PLAYER_READY && another_at_setup()) send_own_id_message(PKT_READY);
    if (own_index == 0 && !final_countdown) {
      Tally_Options(&selected);
      send_options();
    }
  }
  net_flush();

  if (!final_countdown && !done) {
    bool anyone_voting = false;
    for (int i = 0; i < humans(); ++i) anyone_voting |= roster[i].state == PLAYER_SETUP;
    // With no human left voting the countdown starts, and with no humans at all it starts at once.
    if (!anyone_voting) {
      final_countdown = 1;
      countdown_start = now;
      enable_vote_set(false);
      selected = AGREED_ROW;
      // The last ready came with its player's last vote, after the last tally: the host counts
      // it before the options are fixed.
      if (own_index == 0) {
        Tally_Options(&selected);
        send_options();
      }
    }
  }
  // A serial link left with under two entries ends the screen. final_countdown is cleared, so
  // apply_options gets false and returns to the login screen.
  if (serial_link && entries() < 2) {
    final_countdown = 0;
    done = 1;
  }
  Draw_Mouse_Cursor();
  present_frame();
}

void NetSetupScreen::apply_options(bool countdown_completed) {
  weapon_class = game_options.item_class;
  chassis_class = game_options.chassis_class;
  // A free reserve turns both the energy drain and the network shields off.
  net_energy_drain = network_shields = !game_options.free_reserve;
  team_game = game_options.teams;
  net_map_mode = game_options.map;
  no_regeneration = game_options.no_regeneration;
  own_vote().mission = game_options.mission;
  current_mission = game_options.mission;
  // Coop always has 2 teams and no regeneration, with each team reduced to its low bit, or 0
  // without teams. Anarchy teams take the highest plus one, at least 2, so teams 0,3,1 give 4.
  // Otherwise each row gets its own team, or the highest plus one, at least 1.
  if (game_options.coop) {
    team_count = 2;
    no_regeneration = 1;
    for (int i = 0; i < entries(); ++i) roster[i].team = team_game ? (roster[i].team & 1) : 0;
  } else if (team_game) {
    team_count = std::max(2, highest_team() + 1);
  } else if (fresh_team_per_player) {
    team_count = entries();
    for (int i = 0; i < entries(); ++i) roster[i].team = static_cast<uint8_t>(i);
  } else {
    team_count = std::max(1, highest_team() + 1);
  }
  // This is cleared only for this game; later setups give fresh teams again.
  fresh_team_per_player = 1;
  local_team = in_roster(own_index) ? roster[own_index].team : 0;
  New_Game();

  // A completed countdown goes to the ship room with world 1 or 5 and mission 1 in coop, or to the
  // arming bay with world 4 in anarchy. It restores the state that Run set aside for a team
  // choice.
  if (countdown_completed) {
    local_team = in_roster(own_index) ? roster[own_index].team : 0;
    if (game_options.coop) {
      if (!team_game) local_team = 0;
      net_map_mode = 0;
      game_mode = 1;
      current_screen = SCREEN_SHIP_ROOM;
      New_Game();
      current_world = game_options.world == 0 ? 1 : game_options.world;
      current_mission = 1;
      net_energy_drain = network_shields = 1;
      if (current_world == 5) Setup_World_5();
      else Setup_World_1();
      if (coop_join_pending && own_index != 0 && entries() > 0) {
        // A coop joiner asks the host, roster row 0, for the mission states with a one-byte
        // message.
        net_message[0] = PKT_REQUEST_MISSION_STATES;
        net_send_to(net_message, 1, roster[0].send_address, 0);
      }
    } else {
      if (state_remembered_ && in_roster(own_index)) roster[own_index].state = remembered_state_;
      game_mode = 2;
      current_screen = SCREEN_ARMING_BAY;
      current_world = 4;
      Setup_World_4();
    }
    if (in_roster(own_index)) roster_last_heard[own_index] = rtl_clock();
    return;
  }
  // Without a completed countdown the player leaves the game and goes back to the login screen in
  // world 1.
  play_mode = 0;
  current_screen = SCREEN_LOGIN;
  game_mode = 1;
  send_own_id_message(PKT_LEAVE);
  net_flush();
  New_Game();
  Setup_World_1();
}

void NetSetupScreen::Run() {
  world6_available = 0;
  {
    char path[300];
    std::snprintf(path, sizeof path, "%s\\WORLD_6\\planet.pcx", data_dirs[17].c_str());
    // World 6 counts as present when its planet picture exists.
    world6_available = dos_exists(path) ? 1 : 0;
  }
  selected = std::clamp<int32_t>(own_index, 0, AGREED_ROW);
  if (in_roster(own_index)) player_comments[own_index][0] = 0;
  std::snprintf(typed_line, sizeof typed_line, "%s", "_");
  typed_length = 0;
  send_interval = 100;
  final_countdown = 0;

  const int32_t now = rtl_clock();
  // The other humans count as heard now, so none times out at the start.
  for (int i = 0; i < humans(); ++i)
    if (i != own_index) roster_last_heard[i] = now;
  if (in_roster(own_index)) {
    // An own last-heard time in the future, as the search sets it, is kept; an older one becomes
    // now. In a solo game it is 0.
    if (clock_since(roster_last_heard[own_index], now) <= 0) roster_last_heard[own_index] = now;
    if (solo_game) roster_last_heard[own_index] = 0;
  }

  // A player arriving when not voting either picks a team or goes straight into the countdown. For
  // team choice only Ready and the team buttons stay on, and the state is set to setup until the
  // launch restores it. The countdown is timed from the own last-heard time.
  if (own_state() != PLAYER_SETUP) {
    if (game_options.teams) {
      for (int32_t b = 0; b <= LAST_BUTTON; ++b) buttons[b].enabled = 0;
      buttons[21].enabled = buttons[38].enabled = buttons[39].enabled = 1;
      selected = std::clamp<int32_t>(own_index, 0, AGREED_ROW);
      remembered_state_ = own_state();
      state_remembered_ = true;
      roster[own_index].state = PLAYER_SETUP;
    } else {
      final_countdown = 1;
      countdown_start = in_roster(own_index) ? roster_last_heard[own_index] : now;
      selected = AGREED_ROW;
      enable_vote_set(false);
    }
  }
  current_screen = SCREEN_LOGIN;

  // The countdown ends once more than 4 whole seconds have passed: at 4.9 seconds the division
  // gives 4 and the loop goes on; at 5.0 it gives 5 and the loop stops.
  while (!done && !machine_quit_requested() &&
         (!final_countdown || clock_since(rtl_clock(), countdown_start) / CLOCKS_PER_SECOND <= COUNTDOWN_SECONDS))
    frame();
  // The game launches only when the countdown ran out without abort or quit.
  apply_options(final_countdown && !done && !machine_quit_requested());
}

// Out-of-range map and class values show the last name. Coop shows its world and no map.
void NetSetupScreen::draw_options(const VoteRecord& v, int32_t y) {
  char text[40];
  draw_text_hi(v.teams ? "Yes" : "No", 310, y, TEXT_COLOUR);
  draw_text_hi(v.coop ? "COOP" : "ANARCHY", 333, y, TEXT_COLOUR);
  draw_text_hi(v.no_regeneration ? "No" : "Yes", 401, y, TEXT_COLOUR);
  if (!v.coop) draw_text_hi(MAP_NAMES[std::min<int>(v.map, 3)], 494, y, TEXT_COLOUR);
  if (v.coop) std::snprintf(text, sizeof text, "%s %d", "World", v.world);
  else std::snprintf(text, sizeof text, "%d", v.mission);
  draw_text_hi(text, 588, y, TEXT_COLOUR);
  std::snprintf(text, sizeof text, "%d", v.computer_players);
  draw_text_hi(text, 567, y, TEXT_COLOUR);
  draw_text_hi(CLASS_NAMES[std::min<int>(v.item_class, 2)], 459, y, TEXT_COLOUR);
  draw_text_hi(CLASS_NAMES[std::min<int>(v.chassis_class, 2)], 526, y, TEXT_COLOUR);
  draw_text_hi(v.free_reserve ? "No" : "Yes", 377, y, TEXT_COLOUR);
  draw_text_hi(v.unlimited_ammo ? "Yes" : "No", 435, y, TEXT_COLOUR);
}

void NetSetupScreen::draw_row(int i) {
  const RosterEntry& e = roster[i];
  const int32_t y = row_y(i);
  const uint8_t colour = (i == own_index || hosted_here(i)) ? OWN_COLOUR : TEXT_COLOUR;
  char label[60];
  // strnlen keeps the name within its field even without a terminator.
  const int name_length = static_cast<int>(strnlen(e.name, sizeof e.name));
  if (game_options.coop && team_game)
    std::snprintf(label, sizeof label, "%.*s (%s) ", name_length, e.name, (e.team & 1) ? "Evil" : "Good");
  else if (team_game)
    std::snprintf(label, sizeof label, "%.*s (%d) ", name_length, e.name, e.team);
  else
    std::snprintf(label, sizeof label, "%.*s ", name_length, e.name);
  const int32_t end = draw_in_row(label, 219, y, colour);
  if (view == 0) {
    // The comment starts at its column, or after a name too long for it.
    const int32_t x = std::max(278, end);
    // A human other than this machine who has not been heard from for longer than stall_time is
    // flagged.
    const bool silent = i < humans() && i != own_index &&
                        clock_since(rtl_clock(), roster_last_heard[i]) > stall_time();
    if (silent) draw_in_row("ABOUT TO TIMEOUT", x, y, colour);
    else if (hosted_here(i)) draw_in_row("RIGHT CLICK TO CHANGE THIS PLAYER'S TEAM", x, y, colour);
    else draw_in_row(player_comments[i], x, y, colour);
  } else if (e.state != PLAYER_COMPUTER) {
    draw_options(votes[i], y);
  }
  if (i == selected) draw_rect_outline(217, y - 2, 621, y + 11, MARK_COLOUR);
  // The square to the left marks any row that is no longer voting.
  if (e.state != PLAYER_SETUP) fill_rect_hi(210, y, 217, y + 10, MARK_COLOUR);
}

void NetSetupScreen::draw_panel_marks() {
  // The marks show the agreed options on the agreed row and the selected row's vote otherwise.
  const VoteRecord& v = selected == AGREED_ROW ? game_options : votes[std::clamp<int32_t>(selected, 0, MAX_PLAYERS - 1)];
  char text[40];
  if (selected == AGREED_ROW) outline(AGREED_ROW);
  outline(view ? 17 : 18);
  if (panel != PANEL_COMPUTER) {
    outline(v.coop ? 20 : 19);
    if (v.teams) outline(22);
  }
  if (panel == PANEL_ANARCHY) {
    outline(24 + std::min<int>(v.map, 3));
    if (!v.no_regeneration) outline(23);
    if (!v.free_reserve) outline(36);
    if (v.unlimited_ammo) outline(37);
    outline(30 + std::min<int>(v.item_class, 2));
    outline(33 + std::min<int>(v.chassis_class, 2));
    if (pressed == 28 || pressed == 29) outline(pressed);
    std::snprintf(text, sizeof text, "%d", v.computer_players);
    draw_text_hi(text, 130, 352, TEXT_COLOUR);
  }
  if (panel != PANEL_COMPUTER) {
    if (pressed == 40 || pressed == 41) outline(pressed);
    std::snprintf(text, sizeof text, "%d", panel == PANEL_COOP ? v.world : v.mission);
    draw_text_hi(text, 130, 385, TEXT_COLOUR);
    if (panel == PANEL_ANARCHY) {
      const char* name = Mission_Record(v.mission).description;
      if (name) {
        const ClipWindow saved = clip_window;
        clip_window = {15, 98, 80, 180};  // three lines, above the ready button
        draw_text_hi(name, 36, 406, TEXT_COLOUR);
        clip_window = saved;
      }
    }
  }
  if ((selected == own_index || hosted_here(selected)) && (pressed == 38 || pressed == 39)) outline(pressed);
  if (in_roster(selected)) {
    std::snprintf(text, sizeof text, "%d %s", roster[selected].team, (roster[selected].team & 1) ? "Evil" : "Good");
    draw_text_hi(text, 109, 132, TEXT_COLOUR);
  }
  // The Ready button stays outlined once this machine is no longer voting.
  if (own_state() != PLAYER_SETUP) outline(21);
}

void NetSetupScreen::Draw_Background() {
  const uint8_t coop = selected == AGREED_ROW ? game_options.coop : votes[std::clamp<int32_t>(selected, 0, MAX_PLAYERS - 1)].coop;
  // A computer row shows the computer panel, a coop vote shows the coop panel, and anarchy keeps
  // the background's own panel.
  panel = (in_roster(selected) && roster[selected].state == PLAYER_COMPUTER) ? PANEL_COMPUTER
          : coop                                                          ? PANEL_COOP
                                                                          : PANEL_ANARCHY;
  copy_full_frame(screen_background);
  const uint8_t* picture = panel == PANEL_COMPUTER ? panels_[0] : panel == PANEL_COOP ? panels_[2] : nullptr;
  // Each panel row is 210 bytes copied to the left edge of the frame buffer.
  if (picture)
    for (int32_t y = 0; y < PANEL_HEIGHT; ++y)
      std::memcpy(frame_buffer + y * SCREEN_WIDTH, picture + y * PANEL_WIDTH, PANEL_WIDTH);
  for (int i = 0; i < entries(); ++i) draw_row(i);
  if (final_countdown) {
    draw_text_hi("FINAL", 231, 432, TEXT_COLOUR);
  } else if (play_mode == 2 || coop_join_pending) {
    draw_text_hi("FINAL", 231, 432, TEXT_COLOUR);
    draw_text_hi("PLEASE SELECT YOUR TEAM", 365, 20, TEXT_COLOUR);
  } else {
    draw_text_hi("CURRENT", 231, 432, TEXT_COLOUR);
  }
  draw_options(game_options, 445);
  draw_panel_marks();
}

// The pointers are set to null, so a later free or reload does not release them twice.
void NetSetupScreen::Free_Panels() {
  for (uint8_t*& p : panels_) {
    std::free(p);
    p = nullptr;
  }
}

void netsetup_reset() {
  net_setup_screen.Free_Panels();
  net_setup_screen.selected = 0;
  net_setup_screen.final_countdown = 0;
  net_setup_screen.view = 0;
}
