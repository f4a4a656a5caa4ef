// The serial login screen (see frontend/seriallogin.h).
#include "frontend/seriallogin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/lobby.h"
#include "frontend/netsearch.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/serial.h"
#include "net/session.h"
#include "objects/bot.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

// The single instance of this screen, the object that the screen table runs for the serial login.
SerialLoginScreen serial_login_screen;

namespace {
constexpr uint8_t TEXT_COLOUR = 252;
constexpr uint8_t NAME_COLOUR = 47;
constexpr int32_t ROUNDS_AFTER_HEARING = 10;  // the own frame goes out this often after the peer's came
// The spare bytes on top of SERIAL_FRAME_BUFFER in the receive buffer; the whole buffer is zeroed
// before each round of reads.
constexpr int SCRATCH_BYTES = 50;
// The units send their state less often over the slow link.
constexpr int32_t SERIAL_STATE_SEND_PERIOD = 3;

// The login byte is the first node byte. Run sets the own one from the clock modulo 255, so it
// lies in 0..254. It is what both Take_Login_Frame and Order_Entries compare.
uint8_t login_byte(const RosterEntry& e) { return e.node[0]; }

}  // namespace

void SerialLoginScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  // caption_was_shown differs from caption_shown, so the first Restore_Cursor_Area redraws the
  // whole background, as it does when a caption goes.
  caption_was_shown = 1;
  done = 0;
  counter = 0;
  last_button = 1;
  Load_Screen_Picture("multplay");
  // Every button is reset before buttons 0 and 1 are set, so no place from an earlier layout
  // stays. Button 0 is the Abort box that Draw_Background outlines.
  for (Button& b : buttons) b = Button{};
  Set_Button(*this, 0, 213, 328, 256, 342, Button_Enabled());
  Set_Button(*this, 1, 356, 328, 396, 342, Button_Enabled());
}

// The peer's entry keeps PLAYER_SEARCHING and only the own entry moves to setup. Both last-heard
// clocks start at the moment of leaving.
void SerialLoginScreen::Leave() {
  human_count = roster_count;
  roster[0].state = PLAYER_SETUP;
  roster_last_heard[0] = roster_last_heard[1] = rtl_clock();
}

void SerialLoginScreen::Draw_Background() {
  Restore_Cursor_Area();
  draw_rect_outline(213, 328, 256, 342, NAME_COLOUR);
  draw_text_hi("Abort", 215, 330, NAME_COLOUR);
}

void SerialLoginScreen::Build_Login_Frame(uint8_t* frame) {
  // Zeroed first, so the byte after the name always goes out as 0.
  std::memset(frame, 0, LOGIN_FRAME_BYTES);
  frame[0] = LOGIN_FRAME_TYPE;
  frame[1] = login_byte(roster[0]);
  std::memcpy(frame + 2, roster[0].name, sizeof roster[0].name);
}

bool SerialLoginScreen::Take_Login_Frame(const uint8_t* frame, int length) {
  // A peer already on the setup screen sends coded messages: only a login frame counts, and
  // only the one peer a cable joins.
  if (length != LOGIN_FRAME_BYTES || frame[0] != LOGIN_FRAME_TYPE) return false;
  // A frame is taken only while the roster holds just the own entry. With roster_count 1 the peer
  // becomes entry 1; with 0, or with 2 and above, it is refused.
  if (roster_count < 1 || roster_count >= 2) return false;
  const uint8_t byte = frame[1];
  // The own entry is compared too, so a frame carrying the own login byte is dropped.
  for (int i = 0; i < roster_count; ++i)
    if (login_byte(roster[i]) == byte) return false;
  RosterEntry& e = roster[roster_count];
  e = RosterEntry{};
  // One byte fewer than the field is copied and the last byte is set to 0, so the name ends inside
  // the field whatever the frame held.
  std::memcpy(e.name, frame + 2, sizeof e.name - 1);
  e.name[sizeof e.name - 1] = 0;
  e.node[0] = byte;
  e.state = PLAYER_SEARCHING;
  ++roster_count;
  return true;
}

void SerialLoginScreen::Order_Entries() {
  // Both machines hold the same names and login bytes, so both end with the same order.
  auto before = [](const RosterEntry& a, const RosterEntry& b) {
    // The bytes are compared unsigned. For example, a name starting 'B' (66) sorts before one
    // starting 'A' (65), and equal first bytes fall back to the larger login byte.
    const auto first_a = static_cast<uint8_t>(a.name[0]), first_b = static_cast<uint8_t>(b.name[0]);
    if (first_a != first_b) return first_a > first_b;
    return login_byte(a) > login_byte(b);
  };
  const int n = std::min<int32_t>(roster_count, MAX_PLAYERS);
  // Each pair with j after i is swapped when j should come first, so after pass i entry i is the
  // first of all the entries from i on.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (before(roster[j], roster[i])) std::swap(roster[i], roster[j]);
}

void SerialLoginScreen::fail() {
  draw_text_hi("Serial initialization failed", 160, 350, TEXT_COLOUR);
  present_frame();
  wait_seconds(1);
  // Cleared so that the next Run calls serial_open again instead of taking the port as already
  // open.
  port_opened_by_login = 0;
  done = 1;
  play_mode = 0;
  current_screen = SCREEN_LOGIN;
}

void SerialLoginScreen::Run() {
  copy_full_frame(screen_background);
  present_frame();
  serial_baud = link_baud;
  modem_connect_rate = link_baud;
  serial_com_index = link_com_port;
  serial_custom_index = -1;
  // The login goes over the cable alone; no other link reads its frames meanwhile.
  ipx_link = 0;
  serial_link = 0;
  // The port is opened only once. A later Run that finds port_opened_by_login set skips
  // serial_open and goes by serial_port_open alone.
  if (!port_opened_by_login && serial_open() == 0) port_opened_by_login = 1;
  if (!serial_port_open) {
    fail();
    return;
  }

  roster_count = 0;
  copy_full_frame(screen_background);
  present_frame();
  for (int i = 0; i < MAX_PLAYERS; ++i) votes[i] = VoteRecord{};
  game_options = VoteRecord{};
  Remove_Computer_Players();
  profile_count = 0;
  transfer_joiner = NO_ROSTER_SLOT;
  coop_join_pending = 0;
  fresh_team_per_player = 1;
  for (RosterEntry& e : roster) e = RosterEntry{};

  RosterEntry& own = roster[0];
  std::snprintf(own.name, sizeof own.name, "%s", player_handle);
  // This byte is what tells the two machines apart: Take_Login_Frame drops a frame carrying it,
  // and Order_Entries uses it to break ties.
  own.node[0] = static_cast<uint8_t>(rtl_clock() % 255);
  own.state = PLAYER_SEARCHING;
  own.team = 0;
  own.host = 0;
  roster_count = 1;
  net_drain();

  uint8_t frame[LOGIN_FRAME_BYTES];
  uint8_t scratch[SCRATCH_BYTES + SERIAL_FRAME_BUFFER];
  // The loop ends once counter reaches ROUNDS_AFTER_HEARING. Abort, the other button and Esc set
  // counter past that limit, but the rest of the round still runs: the frame is sent and input is
  // read.
  while (counter < ROUNDS_AFTER_HEARING) {
    if (machine_quit_requested()) return;
    Draw_Background();
    Draw_Mouse_Cursor();
    const int32_t was_done = done;
    Front_End_Input(*this);
    // Esc leaves as the Abort button does.
    if (!was_done && done) counter = ROUNDS_AFTER_HEARING + 1;
    const bool down = Click_Down();
    if (down && !click_latch) {
      const int32_t b = Find_Button(*this, cursor_x, cursor_y);
      if (b == 0 || b == 1) {
        Play_Sound(SOUND_CLICK);
        current_screen = b == 0 ? SCREEN_LOGIN : SCREEN_NET_SETUP;
        counter = ROUNDS_AFTER_HEARING + 1;
        done = 1;
      }
    }
    click_latch = down ? 1 : 0;

    Build_Login_Frame(frame);
    serial_send_frame(frame, LOGIN_FRAME_BYTES, 0);
    std::memset(scratch, 0, sizeof scratch);
    // Reads at most 1000 frames a round and stops at the first 0, when nothing is waiting.
    for (int i = 0; i < 1000; ++i) {
      const int n = serial_receive_frame(scratch);
      if (n == 0) break;
      // The port went away (a dropped carrier): it never reports 0 again.
      if (n <= -2) {
        fail();
        return;
      }
      // A result of -1 is neither an end nor a frame, so it is skipped and reading goes on.
      if (n > 0) Take_Login_Frame(scratch, n);
    }
    draw_text_hi("WAITING FOR OTHER PLAYER TO LOGIN", 200, 160, TEXT_COLOUR);
    rtl_delay(10);
    // From the round in which the peer is heard, each round adds one to counter. That round and
    // nine more bring it to 10, and each of them sends the own frame before reading.
    if (roster_count > 1) {
      current_screen = SCREEN_NET_SETUP;
      ++counter;
      done = 1;
      roster_count = 2;
    }
    Chat_Tick();
    Screen::Idle();
    present_frame();
  }

  // The own byte is saved before sorting, because the own entry may leave index 0. Its new index
  // is then found by matching this byte.
  const uint8_t own_byte = login_byte(own);
  Order_Entries();
  copy_full_frame(screen_background);
  for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i) {
    RosterEntry& e = roster[i];
    draw_text_hi(e.name, 160, 120 + 12 * i, NAME_COLOUR);
    // The ids are positions after the shared ordering, so both machines give the same ids to the
    // same entries.
    e.id = static_cast<int16_t>(i);
    e.state = PLAYER_SETUP;
    if (login_byte(e) == own_byte) {
      own_index = i;
      own_id = static_cast<uint16_t>(i);
    }
  }
  last_player_id = 1;
  // With no peer heard the login screen follows, whichever button ended the loop, and this
  // overrides the current_screen set there. With a peer, the serial link is the only link left on.
  if (roster_count < 2) {
    current_screen = SCREEN_LOGIN;
  } else {
    serial_link = 1;
    ipx_link = 0;
    play_mode = 1;
    state_send_period = SERIAL_STATE_SEND_PERIOD;
    current_screen = SCREEN_NET_SETUP;
    roster_count = 2;
  }
  present_frame();
}
