// The mission vote screen: it stands between the arming bay (or the ship room) and the mission
// of a network game. The own vote goes to everybody every interval; once every human has
// voted, every machine counts the same votes and the mission starts.
#include "frontend/missionvote.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "mission/mission.h"
#include "frontend/netsetup.h"
#include "frontend/squad.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/factory.h"
#include "objects/weapons.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

// The one vote screen that the front end runs between arming and a network mission.
MissionVoteScreen mission_vote_screen;

namespace {
constexpr uint8_t BOX_COLOUR = 252, TEXT_COLOUR = 255;
// Loading a mission takes a while: the peers' silence during it must not count.
constexpr int32_t LOADING_GRACE = 300;
constexpr int32_t LAUNCH_PAUSE_SECONDS = 2;

// The count is clamped to 0..MAX_PLAYERS, so every loop over the roster stays inside the array
// even when roster_count is negative or too large. humans() is clamped to that, and the humans are
// the first rows.
int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, entries()); }
bool in_roster(int i) { return i >= 0 && i < entries(); }
bool anarchy() { return game_mode == 2; }

// In an anarchy game a player who is in the mission, has left it or is a computer counts as voted,
// so a running game never waits for them.
bool voted(uint8_t state) {
  if (state == PLAYER_VOTED) return true;
  return anarchy() && (state == PLAYER_IN_MISSION || state == PLAYER_EXITED || state == PLAYER_COMPUTER);
}

// The payload is the own id as two little-endian bytes.
void send_leave() {
  uint8_t id[2];
  le::store_u16(id, own_id);
  Send_Message_All(Build_Message(PKT_LEAVE, 1, static_cast<const void*>(id), 2));
}
}  // namespace

// Out-of-range values clamp to the nearest name: 7 gives "INSANE" and -1 gives "EASY".
const char* Difficulty_Name(int difficulty) {
  static constexpr const char* NAMES[4] = {"EASY", "NORMAL", "HARD", "INSANE"};
  return NAMES[std::clamp(difficulty, 0, 3)];
}

// Only the first humans() rows are checked, so computer rows never hold the vote up. With no
// humans the answer is true.
bool Every_Human_Voted() {
  for (int i = 0; i < humans(); ++i)
    if (!voted(roster[i].state)) return false;
  return true;
}

// The text lives in one static buffer, which each call overwrites.
const char* Count_Mission_Votes() {
  static char text[64];
  for (int i = 0; i < humans(); ++i)
    if (votes[i].mission == 0) {
      char message[40];
      std::snprintf(message, sizeof message, "votes[%d].mission==0", i);
      Show_Fatal_Error(message);
    }
  // A vote for a mission this world lacks is no vote: the launch is always of a mission here.
  const auto missions = static_cast<uint8_t>(std::clamp(World_Mission_Count(), 1, 255));
  // Votes above `missions` are skipped. Only a strictly higher count replaces the winner, so the
  // first value to reach the top count wins. Votes 3,5,5,3 give 5, and with no vote in range the
  // result stays 1.
  current_mission = Tally_Vote(&VoteRecord::mission, 1, false, missions);
  // n is the length written so far, so the difficulty is appended after "Launching mission 4 ".
  int n = std::snprintf(text, sizeof text, "%s %d ", "Launching mission", current_mission);
  // The start is 0, so with no humans the difficulty is 0.
  game_options.difficulty = Tally_Vote(&VoteRecord::difficulty, 0);
  if (!anarchy()) std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "(%s)", Difficulty_Name(game_options.difficulty));
  return text;
}

// Only button 0 (Abort) is set, and last_button 1 limits the search to it.
void MissionVoteScreen::Enter() {
  done = 0;
  for (Button& b : buttons) b = Button{};
  last_button = 1;
  Load_Screen_Picture("killscre");
  Set_Button(*this, 0, 213, 328, 256, 342, Button_Enabled());
}

// The outline matches the Abort button's rectangle that Enter sets.
void MissionVoteScreen::Draw_Background() {
  copy_full_frame(screen_background);
  draw_rect_outline(213, 328, 256, 342, BOX_COLOUR);
  draw_text_hi("Abort", 215, 330, BOX_COLOUR);
  draw_text_hi("Aborting at this screen will exit network game", 140, 50, TEXT_COLOUR);
}

// In play_mode 0 there is no network game, so no rows are drawn. Each row sits 12 units below the
// one before, starting at 93.
void MissionVoteScreen::Draw_Net_Status() {
  if (play_mode == 0) return;
  for (int i = 0; i < entries(); ++i) {
    const int32_t y = 93 + 12 * i;
    draw_text_hi(Format_Player_Label(i, 1), 160, y, TEXT_COLOUR);
    if (!voted(roster[i].state)) continue;
    // The filled box left of the name marks a player whose vote counts.
    fill_rect_hi(142, y - 1, 155, y + 9, BOX_COLOUR);
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%s %d ", "MISSION", votes[i].mission);
    if (!anarchy())
      std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "(%s)", Difficulty_Name(votes[i].difficulty));
    draw_text_hi(text, 10, y, TEXT_COLOUR);
  }
}

void MissionVoteScreen::Run() {
  // This is the mission that the own and computer rows vote for below.
  const int32_t m = current_mission;
  // A current bot outside 1..NUM_BOTS or without a chassis is replaced by the first squad bot that
  // has one. If there is none it stays as it was, and the clamp below keeps the index in range.
  if (current_bot < 1 || current_bot > NUM_BOTS || squad[current_bot].chassis == 0)
    for (int32_t b = 1; b <= NUM_BOTS; ++b)
      if (squad[b].chassis != 0) {
        current_bot = b;
        break;
      }
  for (int i = 0; i < entries(); ++i)
    if (i == own_index || roster[i].state == PLAYER_COMPUTER) votes[i].mission = static_cast<uint8_t>(m);
  invulnerable = 0;
  // Unlimited ammunition holds only in an anarchy game whose agreed options ask for it.
  unlimited_ammo = anarchy() && game_options.unlimited_ammo ? 1 : 0;
  current_screen = SCREEN_MISSION;
  // This flag also ends the loop once every human has voted.
  coop_mission_running = 0;
  if (in_roster(own_index)) {
    // The own entry is marked voted and carries the chosen bot's chassis and weapons.
    RosterEntry& own = roster[own_index];
    const BotLoadout& bot = squad[std::clamp(current_bot, 1, NUM_BOTS)];
    own.state = PLAYER_VOTED;
    own.chassis = bot.chassis;
    own.main_gun = static_cast<uint8_t>(bot.gun);
    for (int k = 0; k < 4; ++k) own.mounts[k] = static_cast<uint8_t>(bot.mount[k]);
    own.reactor = static_cast<uint8_t>(bot.reactor);
    own.shield = static_cast<uint8_t>(bot.shield);
    votes[own_index].difficulty = static_cast<uint8_t>(std::clamp(difficulty, 0, 3));
  }
  // The first vote goes out at once.
  last_vote_sent = rtl_clock() - send_interval - 1;

  while (!coop_mission_running && !done && !machine_quit_requested()) {
    const int32_t now = rtl_clock();
    if (now - last_vote_sent > send_interval) {
      Send_Mission_Vote(static_cast<uint8_t>(current_mission));
      last_vote_sent = now;
    }
    Draw_Background();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    // This is recomputed every frame from the roster states that the received votes update.
    coop_mission_running = Every_Human_Voted() ? 1 : 0;
    Chat_Tick();
    Idle();
    const bool down = Click_Down();
    // The latch makes only the press edge count, so one held click aborts once.
    if (down && !click_latch && Find_Button(*this, cursor_x, cursor_y) == 0) {
      Play_Sound(SOUND_CLICK);
      done = 1;
    }
    click_latch = down ? 1 : 0;
    // When the current mission is no longer available, another is picked. The votes sent from then
    // on carry the new number.
    if (Mission_State(current_mission) != MISSION_AVAILABLE) {
      Select_Next_Mission();
      Set_Launch_Label(1);
    }
    present_frame();
  }

  // On abort or quit the leave message is flushed before the screen returns to the login screen.
  if (done || machine_quit_requested()) {
    play_mode = 0;
    current_screen = SCREEN_LOGIN;
    send_leave();
    net_flush();
    return;
  }

  // Only players in the voted state go on to loading. Anarchy players already in the mission keep
  // their state.
  for (int i = 0; i < humans(); ++i) {
    player_comments[i][0] = 0;
    if (roster[i].state == PLAYER_VOTED) roster[i].state = PLAYER_LOADING;
  }
  const char* text = Count_Mission_Votes();
  draw_text_hi(text, 50, 300, TEXT_COLOUR);
  present_frame();
  // A joiner (play_mode 2) skips the pause and goes straight to the mission.
  if (play_mode != 2) Pause(LAUNCH_PAUSE_SECONDS);
  // A joiner plays the mission that is running, whatever its own count says.
  else if (game_options.mission != current_mission)
    current_mission = game_options.mission;
  // Each human's last-heard time is moved LOADING_GRACE clock units into the future.
  const int32_t later = rtl_clock() + LOADING_GRACE;
  for (int i = 0; i < humans(); ++i) roster_last_heard[i] = later;
}

// Only the vote timer is reset.
void missionvote_reset() { mission_vote_screen.last_vote_sent = 0; }
