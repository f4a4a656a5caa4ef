// The serial login over a null-modem cable: COM1 is the login's port, COM2 the cable's other
// end, played by the test as the far machine (a device acting every machine millisecond, so it
// answers while the screen runs: every 5 machine ms).
#include "frontend/seriallogin.h"

#include <cstring>
#include <string>
#include <vector>

#include "machine/comkit.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/serial.h"
#include "net/session.h"
#include "objects/bot.h"
#include "tests/frontend/settings_fixture.h"
#include "tests/support/serial_ports.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A login frame as a peer sends it: type 9, its login byte, its name in 18 bytes, one unfilled.
Bytes login_frame(uint8_t login, const std::string& name) {
  Bytes f(21, 0);
  f[0] = 9;
  f[1] = login;
  std::memcpy(f.data() + 2, name.data(), std::min<size_t>(name.size(), 18));
  return f;
}

class SerialLoginTest : public SettingsScreensTest {
 protected:
  void TearDown() override {
    far_on_ = false;
    serial_reset();
    net_reset();
    SettingsScreensTest::TearDown();
  }
  // A cable from COM1 to COM2 and the far machine on COM2 at 38400 baud; the screen's link
  // settings name COM1 at the same rate.
  void cable(const std::string& script, double quit_after) {
    const int port = free_tcp_port();
    com_[0] = "listen:" + local(port);
    com_[1] = "connect:" + local(port);
    start(script, quit_after);
    com_[0].clear();
    com_[1].clear();
    link_com_port = 0;
    link_baud = 38400;
    far_ = open_kit_port(1, 38400);
    ASSERT_EQ(far_->status, COMKIT_OK);
    ASSERT_TRUE(wait_machine([&] { return comkit_carrier(far_) == 1; }, 3000));
    far_on_ = true;
    next_us_ = machine_time_us();
    machine_add_timer([this] { return far_on_ ? next_us_ : int64_t(-1); }, [this] { far_tick(); });
  }
  // The far machine sends `payload` as a fresh frame every 20 machine ms; `echo` sends instead
  // a login with the login byte of the first frame it heard.
  void far_sends(Bytes payload) { payload_ = std::move(payload); }

  void visit(int x = 100, int y = 100) {
    current_screen = SCREEN_SERIAL_LOGIN;
    cursor_x = x;
    cursor_y = y;
    serial_login_screen.Enter();
    serial_login_screen.Run();
    serial_login_screen.Leave();
    far_on_ = false;
  }

  void far_tick() {
    next_us_ += 5000;
    for (int b = comkit_read(far_); b >= 0; b = comkit_read(far_)) take_byte(uint8_t(b));
    if (++ticks_ % 4 == 0 && (!payload_.empty() || (echo_ && !heard_.empty()))) {
      const Bytes p = echo_ ? login_frame(heard_[0][1], "ECHO") : payload_;
      Bytes body = p;
      body.push_back(sequence_++);
      const uint16_t k = serial_checksum(body.data(), int(body.size()));
      body.push_back(uint8_t(k));
      body.push_back(uint8_t(k >> 8));
      for (uint8_t b : body) {
        out_.push_back(b);
        if (b == 0xAA) out_.push_back(b);
      }
      out_.push_back(0xAA);
      out_.push_back(0x00);
    }
    size_t sent = 0;
    while (sent < out_.size() && comkit_write(far_, out_[sent]) == COMKIT_OK) ++sent;
    out_.erase(out_.begin(), out_.begin() + long(sent));
  }
  // The frames the screen sent, unescaped, without their sequence and checksum.
  void take_byte(uint8_t b) {
    if (escape_) {
      escape_ = false;
      if (b == 0xAA) {
        frame_.push_back(b);
      } else {
        if (frame_.size() > 3) heard_.emplace_back(frame_.begin(), frame_.end() - 3);
        frame_.clear();
      }
    } else if (b == 0xAA) {
      escape_ = true;
    } else {
      frame_.push_back(b);
    }
  }

  ComKitPort* far_ = nullptr;
  bool far_on_ = false, echo_ = false, escape_ = false;
  int64_t next_us_ = 0;
  int ticks_ = 0;
  uint8_t sequence_ = 0;
  Bytes payload_, out_, frame_;
  std::vector<Bytes> heard_;
};

TEST_F(SerialLoginTest, BothMachinesPutTheZNameFirstWhoeverLoggedInFirst) {
  struct Case {
    const char* own;
    const char* peer;
    int32_t own_index;
  } cases[] = {{"ALPHA", "ZULU", 1}, {"ZULU", "ALPHA", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    cable("", 20);
    std::strcpy(player_handle, c.own);
    state_send_period = 9;
    far_sends(login_frame(200, c.peer));
    visit();
    ASSERT_EQ(current_screen, SCREEN_NET_SETUP) << text_log();
    EXPECT_EQ(roster_count, 2);
    EXPECT_EQ(human_count, 2);
    EXPECT_STREQ(roster[0].name, "ZULU");
    EXPECT_STREQ(roster[1].name, "ALPHA");
    EXPECT_EQ(roster[0].id, 0);
    EXPECT_EQ(roster[1].id, 1);
    EXPECT_EQ(own_index, c.own_index);
    EXPECT_EQ(own_id, c.own_index);
    EXPECT_EQ(roster[1 - c.own_index].node[0], 200);
    EXPECT_EQ(roster[0].state, PLAYER_SETUP);
    EXPECT_EQ(roster[1].state, PLAYER_SETUP);
    EXPECT_EQ(last_player_id, 1);
    EXPECT_EQ(serial_link, 1);
    EXPECT_EQ(ipx_link, 0);
    EXPECT_EQ(play_mode, 1);
    EXPECT_EQ(state_send_period, 3);
    EXPECT_EQ(port_opened_by_login, 1);
    EXPECT_EQ(serial_port_open, 1);
    EXPECT_TRUE(logged(200, 160, 252, "WAITING FOR OTHER PLAYER TO LOGIN"));
    EXPECT_TRUE(logged(160, 120, 47, "ZULU"));
    EXPECT_TRUE(logged(160, 132, 47, "ALPHA"));
    // What this machine sent: its 21-byte login with its name, and at least ten more of them
    // after it heard the peer, so the peer hears it too.
    ASSERT_GE(heard_.size(), 11u);
    const Bytes& f = heard_.back();
    ASSERT_EQ(f.size(), 21u);
    EXPECT_EQ(f[0], 9);
    EXPECT_EQ(f[1], roster[c.own_index].node[0]);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + 2), c.own);
  }
}

TEST_F(SerialLoginTest, NamesThatBeginAlikeAreOrderedByTheLoginBytes) {
  // The larger login byte goes first on both machines, so they never both take index 0.
  struct Case {
    uint8_t peer_byte;
    bool peer_first;
  } cases[] = {{254, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.peer_byte));
    cable("", 20);
    std::strcpy(player_handle, "ACE");
    far_sends(login_frame(c.peer_byte, "ABE"));
    visit();
    ASSERT_EQ(current_screen, SCREEN_NET_SETUP) << text_log();
    const uint8_t own_byte = roster[own_index].node[0];
    ASSERT_TRUE(own_byte != 0 && own_byte != 254) << int(own_byte);
    EXPECT_EQ(own_index, c.peer_first ? 1 : 0);
    EXPECT_STREQ(roster[own_index].name, "ACE");
    EXPECT_STREQ(roster[1 - own_index].name, "ABE");
  }
}

TEST_F(SerialLoginTest, WithoutALoginFromAnotherMachineAButtonGoesBackToTheLogin) {
  // Button 1 (356, 328)-(396, 342) or Abort (213, 328)-(256, 342), clicked at 0.8 s.
  const std::string click = "0.8 mouse left down\n0.9 mouse left up\n";
  struct Case {
    const char* what;
    int x;
    bool echo;  // the peer chose the same login byte
    Bytes payload;
  } cases[] = {
      {"same login byte", 370, true, {}},
      {"coded messages of a peer on the setup screen", 370, false, Bytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"a 21-byte frame of another type", 230, false, login_frame(77, "ZED")},
  };
  cases[2].payload[0] = 31;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cable(click, 20);
    std::strcpy(player_handle, "ACE");
    echo_ = c.echo;
    far_sends(c.payload);
    visit(c.x, 335);
    EXPECT_EQ(current_screen, SCREEN_LOGIN);
    EXPECT_EQ(roster_count, 1);
    EXPECT_EQ(serial_link, 0);
    EXPECT_FALSE(machine_quit_requested());
    EXPECT_GT(heard_.size(), 10u);  // it kept sending while it waited
    echo_ = false;
  }
}

TEST_F(SerialLoginTest, OnlyOneLoginFrameOfOneMoreMachineAddsAnEntry) {
  start("");
  roster[0] = RosterEntry{};
  std::strcpy(roster[0].name, "ACE");
  roster[0].node[0] = 40;
  roster_count = 1;
  Bytes f = login_frame(41, "");
  std::memset(f.data() + 2, 'N', 18);
  struct Case {
    Bytes frame;
    bool added;
  } cases[] = {
      {login_frame(40, "TWIN"), false},                    // the own login byte
      {Bytes(f.begin(), f.end() - 1), false},              // 20 bytes
      {[&] { Bytes g = f; g.push_back(0); return g; }(), false},  // 22 bytes
      {[&] { Bytes g = f; g[0] = 8; return g; }(), false},  // another type
      {f, true},
      {f, false},                        // heard again
      {login_frame(42, "THIRD"), false},  // a cable joins two machines
  };
  for (const Case& c : cases)
    EXPECT_EQ(serial_login_screen.Take_Login_Frame(c.frame.data(), int(c.frame.size())), c.added) << c.frame.size();
  EXPECT_EQ(roster_count, 2);
  EXPECT_EQ(std::string(roster[1].name), std::string(17, 'N'));  // 17 characters and the terminator
  EXPECT_EQ(roster[1].node[0], 41);
}

TEST_F(SerialLoginTest, APortThatDoesNotOpenOrGoesAwayEndsTheLogin) {
  // COM1 has no UART; then a modem line whose carrier is gone while the login reads frames.
  for (bool uart : {false, true}) {
    SCOPED_TRACE(uart);
    if (uart) com_[0] = "listen:" + local(free_tcp_port());
    start("", 20);
    com_[0].clear();
    link_com_port = 0;
    link_baud = 19200;
    play_mode = 1;
    carrier_seen = 1;
    visit();
    EXPECT_TRUE(logged(160, 350, 252, "Serial initialization failed")) << text_log();
    EXPECT_EQ(current_screen, SCREEN_LOGIN);
    EXPECT_EQ(play_mode, 0);
    EXPECT_EQ(serial_port_open, 0);
    EXPECT_EQ(port_opened_by_login, 0);
    EXPECT_FALSE(machine_quit_requested());
    EXPECT_LT(rtl_clock(), 5 * CLOCKS_PER_SECOND);
  }
}

}  // namespace
