// Two copies of the real program with modems on their COM2 (the stand-in Hayes modems, over TCP
// on 127.0.0.1, in lockstep on the virtual clock), played as players would from the
// multi-player login: B answers, A types 555-0100 into the number box "Dial Modem" opens. The
// call that goes through logs both in and on to a mission; the calls that fail say why.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/net_game.h"
#include "tests/support/serial_ports.h"

namespace {

using programrun::frames_at;
using programrun::frames_of;
using programrun::LoggedText;

using netgame::anarchy_round;
using netgame::click_at;
using netgame::NetGameRun;
using netgame::Point;
using netgame::TO_LOGIN;

constexpr Point DIAL_MODEM{311, 182}, ANSWER_MODEM{311, 217};
constexpr int DIALLER = 0, ANSWERER = 1;
constexpr const char* DIALLED = "555-0100";

// The keys of a text typed one by one from `t`, each held a tenth of a second (the number box
// looks at the keys once a frame).
std::string keys(double t, const std::string& text) {
  std::string out;
  char line[80];
  for (char c : text) {
    std::snprintf(line, sizeof line, "%.2f key %c down\n%.2f key %c up\n", t, c, t + 0.1, c);
    out += line;
    t += 0.2;
  }
  return out;
}

// Where the dialogues' progress lines go: (240, 220), then 15 pixels down for each.
int progress_row(int line) { return 220 + 15 * line; }

class ModemCallRun : public NetGameRun {
 protected:
  // Both machines at the station; each modem takes calls on a port of its own, and A's phone
  // book names B's modem under 555-0100 (a case may change `book_` before the call).
  void SetUp() override {
    prepare(2, {DIALLER, ANSWERER}, "vd_modem_call");
    for (int& port : modem_port_) port = free_tcp_port();
    book_ = "5550100=" + local(modem_port_[ANSWERER]);
    // B answers first and waits for the ring; A types the number into the box "Dial Modem" opens.
    answerer_script_ = std::string(TO_LOGIN) + click_at(4, ANSWER_MODEM.x, ANSWER_MODEM.y);
    dialler_script_ = std::string(TO_LOGIN) + click_at(5, DIAL_MODEM.x, DIAL_MODEM.y) + keys(6, DIALLED) +
                      "8 key Return down\n8.1 key Return up\n";
  }
  // Starts both for their machine seconds, A with its modem's rate.
  void call(int dialler_seconds, int answerer_seconds, int dialler_rate = 14400) {
    run_->script(DIALLER, dialler_script_);
    run_->script(ANSWERER, answerer_script_);
    const int seconds[2] = {dialler_seconds, answerer_seconds};
    for (int slot : {DIALLER, ANSWERER}) {
      std::vector<std::string> env = {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(seconds[slot]),
                                      "VD_NET_SYNC=2", "VD_COM2=modem:" + local(modem_port_[slot])};
      if (slot == DIALLER) {
        env.push_back("VD_PHONEBOOK=" + book_);
        env.push_back("VD_MODEM_RATE=" + std::to_string(dialler_rate));
      }
      ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {}, env));
    }
    ASSERT_TRUE(run_->wait(240)) << run_->logs();
  }
  // The frame of a progress line, or 0.
  static int progress(const std::vector<LoggedText>& log, int line, const std::string& text) {
    const std::vector<int> frames = frames_at(log, 240, progress_row(line), 47, text);
    return frames.empty() ? 0 : frames[0];
  }

  int modem_port_[2] = {};
  std::string book_, dialler_script_, answerer_script_;
};

// The call goes through, both log in over it and play an anarchy mission; B's player quits the
// game in the middle of it (the program ends), which hangs B's modem up: A's modem loses the
// carrier, nothing more comes from B, and A's mission drops B as its time-out rule says.
TEST_F(ModemCallRun, ACallLogsBothInAndAPlayerWhoQuitsMidMissionIsTimedOut) {
  ini(DIALLER, "-timeout 10");
  dialler_script_ += anarchy_round("");
  answerer_script_ += anarchy_round("");
  constexpr int QUIT = 30;
  call(QUIT + 23, QUIT);
  const auto a = log(DIALLER), b = log(ANSWERER);
  // A: the modem verified, the number dialled, the wait; then the serial login.
  const int verified = progress(a, 0, "Please Wait, Verifying Modem"), dialled = progress(a, 1, "DIALING 555-0100"),
            waiting = progress(a, 2, "Waiting for Connection");
  ASSERT_GT(verified, 0) << run_->logs();
  ASSERT_GT(dialled, verified);
  ASSERT_GE(waiting, dialled);
  // B: verified, waiting for the ring, the call answered and connected.
  const int b_waiting = progress(b, 1, "Waiting for Ring"), answered = progress(b, 2, "Call Answered"),
            connected = progress(b, 4, "CONNECTED");
  ASSERT_GT(b_waiting, 0) << run_->logs();
  ASSERT_GT(answered, b_waiting);
  EXPECT_GE(progress(b, 3, "Waiting for Connection"), answered);
  ASSERT_GT(connected, answered);
  // Both log in, once connected, and reach the setup screen with the same two rows.
  const int connection[2] = {waiting, connected};
  for (int slot : {DIALLER, ANSWERER}) {
    const auto& l = slot == DIALLER ? a : b;
    const std::vector<int> login = frames_at(l, 200, 160, 252, "WAITING FOR OTHER PLAYER TO LOGIN");
    ASSERT_FALSE(login.empty()) << run_->logs();
    EXPECT_GT(login[0], connection[slot]);
    EXPECT_EQ(rows(l).size(), 2u) << run_->logs();
  }
  EXPECT_EQ(rows(a), rows(b));
  // A last heard B about when B's program ended: its status line, once B is silent for more than
  // 5 send intervals of 200 ticks, names that time; 10 intervals (-timeout 10) drop B.
  const std::string about = "PLAYER2 about to timeout (";
  int first_about = 0, last_heard = -1;
  for (const LoggedText& t : a) {
    if (t.text.rfind(about, 0) != 0) continue;
    if (first_about == 0) {
      first_about = t.frame;
      last_heard = std::stoi(t.text.substr(about.size()));
    }
  }
  ASSERT_GT(first_about, 0) << run_->logs();
  EXPECT_NEAR(last_heard, QUIT * 100, 50);
  const std::vector<int> dropped = frames_of(a, "PLAYER2 timed out");
  ASSERT_FALSE(dropped.empty()) << run_->logs();
  // From the first warning (1000 ticks of silence) to the drop (2000): ten seconds of 70 frames.
  EXPECT_NEAR(dropped[0] - first_about, 700, 3);
}

// Calls that do not go through: each shows why under "Waiting for Connection", closes the port
// and leaves the player on the login screen.
struct FailedCall {
  const char* name;
  std::string (*book)(int answerer_port);
  int dialler_rate;
  const char* shown;
};

class FailedCallRun : public ModemCallRun, public testing::WithParamInterface<FailedCall> {};

TEST_P(FailedCallRun, ShowsWhyAndStaysOnTheLogin) {
  const FailedCall& c = GetParam();
  book_ = c.book(modem_port_[ANSWERER]);
  call(14, 14, c.dialler_rate);
  const auto a = log(DIALLER);
  ASSERT_GT(progress(a, 2, "Waiting for Connection"), 0) << run_->logs();
  const int failed = progress(a, 3, c.shown);
  ASSERT_GT(failed, 0) << run_->logs();
  EXPECT_TRUE(frames_of(a, "WAITING FOR OTHER PLAYER TO LOGIN").empty());
  const std::vector<int> login = frames_of(a, "Login to Serial Game");
  EXPECT_GT(login.back(), failed) << "back on the login";
}

INSTANTIATE_TEST_SUITE_P(
    Modem, FailedCallRun,
    testing::Values(
        FailedCall{"Unlisted", [](int) { return "5550199=" + local(free_tcp_port()); }, 14400, "NO CARRIER"},
        FailedCall{"NobodyListens", [](int) { return "5550100=" + local(free_tcp_port()); }, 14400, "BUSY"},
        FailedCall{"RateBelowMinimum", [](int far) { return "5550100=" + local(far); }, 2400,
                   "Baud Rate Below Minimum"}),
    [](const testing::TestParamInfo<FailedCall>& info) { return std::string(info.param.name); });

}  // namespace
