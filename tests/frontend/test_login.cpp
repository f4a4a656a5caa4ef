// The multi-player login: the first callsign prompt and its Esc, the socket's wrap, the link
// options' colours, a failed dial, the exits with a fresh campaign and the quick start.
#include <cstring>

#include "frontend/login.h"
#include "net/net.h"
#include "net/serial.h"
#include "tests/frontend/settings_fixture.h"
#include "tests/support/serial_ports.h"

namespace {

class LoginTest : public SettingsScreensTest {
 protected:
  void visit(int x, int y) {
    current_screen = SCREEN_LOGIN;
    intro_done = 1;
    cursor_x = x;
    cursor_y = y;
    login_screen.Enter();
    login_screen.Run();
    login_screen.Leave();
  }
};

TEST_F(LoginTest, EscAtTheFirstPromptKeepsBlankAndThePromptReturns) {
  start("0.3 key Escape down\n0.4 key Escape up\n", 1);
  visit(300, 450);
  EXPECT_STREQ(player_handle, "BLANK");
  EXPECT_TRUE(logged(275, 186, 252, "Enter Callsign")) << text_log();
  // The next visit asks again; a typed name is taken after eight letters.
  start("0.3 key A down\n0.35 key A up\n0.4 key C down\n0.45 key C up\n0.5 key E down\n0.55 key E up\n"
        "0.6 key Return down\n0.65 key Return up\n",
        1.2);
  best_kill_streaks[2] = {"OLD", 5};
  visit(300, 450);
  EXPECT_TRUE(logged(275, 186, 252, "Enter Callsign"));
  EXPECT_STREQ(player_handle, "ace");
  EXPECT_EQ(best_kill_streaks[2].length, 0);
  EXPECT_STREQ(best_kill_streaks[2].name, "");
}

TEST_F(LoginTest, EscInTheCallsignEditKeepsTheOldName) {
  start("0.3 mouse left down\n0.4 mouse left up\n0.6 key X down\n0.7 key X up\n0.8 key Escape down\n"
        "0.9 key Escape up\n",
        1.5);
  std::strcpy(player_handle, "VIPER");
  visit(300, 287);  // "Change Callsign" (224, 279)-(398, 295)
  EXPECT_STREQ(player_handle, "VIPER");
  EXPECT_TRUE(logged(275, 186, 252, "Enter New Callsign")) << text_log();
}

TEST_F(LoginTest, EscWhileWaitingForTheRingGivesUpTheAnswer) {
  // "Answer Modem" on COM2's modem; nobody calls, and ESC ends the wait.
  com_[1] = "modem:127.0.0.1:" + std::to_string(free_tcp_port());
  start("0.3 mouse left down\n0.4 mouse left up\n3 key Escape down\n3.2 key Escape up\n", 5);
  com_[1].clear();
  std::strcpy(player_handle, "VIPER");
  visit(300, 217);  // "Answer Modem" (224, 209)-(398, 225)
  EXPECT_TRUE(logged(240, 220, 47, "Please Wait, Verifying Modem")) << text_log();
  EXPECT_TRUE(logged(240, 235, 47, "Waiting for Ring"));
  EXPECT_TRUE(logged(240, 250, 47, "Error returned while waiting for ring"));
  EXPECT_EQ(serial_port_open, 0);
}

TEST_F(LoginTest, PageTwoSocketWrapsAtBothEndsAndShowsTheChosenLink) {
  struct Case {
    int32_t from;
    int dx;
    int32_t to;
    const char* shown;
  } cases[] = {{0x6900, 102, 0x6999, "6999"}, {0x6999, 252, 0x6900, "6900"}, {0x6950, 252, 0x6951, "6951"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // "Options" at (300, 252), then "-" at (351, 152) or "+" at (426, 152).
    start("0.3 mouse left down\n0.4 mouse left up\n0.5 mouse move " + std::to_string(c.dx) +
              " -200\n0.7 mouse left down\n0.8 mouse left up\n",
          1.2);
    std::strcpy(player_handle, "VIPER");
    ipx_socket = c.from;
    visit(300, 252);
    EXPECT_EQ(login_screen.page, 2);
    EXPECT_EQ(ipx_socket, c.to);
    EXPECT_TRUE(logged(366, 146, 252, c.shown)) << text_log();
  }
  EXPECT_TRUE(logged(357, 128, 252, "Socket Number"));
  EXPECT_TRUE(logged(182, 236, 255, "19200"));  // the chosen rate
  EXPECT_TRUE(logged(185, 213, 47, "9600"));
  EXPECT_TRUE(logged(275, 346, 252, "Return To Login"));
}

TEST_F(LoginTest, AFailedDialStaysAndBothExitsGiveAFreshCampaign) {
  // "Dial Modem": the phone number prompt (Enter keeps an empty edit's text), then the dial on
  // COM2, where a null-modem cable with nothing at its other end never answers "AT".
  com_[1] = "listen:127.0.0.1:" + std::to_string(free_tcp_port());
  start("0.3 mouse left down\n0.4 mouse left up\n0.6 key 5 down\n0.65 key 5 up\n0.7 key Return down\n"
        "0.75 key Return up\n",
        9);
  std::strcpy(player_handle, "VIPER");
  visit(300, 182);  // "Dial Modem" (224, 174)-(398, 190)
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_STREQ(phone_number, "5");
  EXPECT_TRUE(logged(240, 220, 47, "Please Wait, Verifying Modem")) << text_log();
  EXPECT_TRUE(logged(240, 235, 47, "Unable to Verify Modem on COM 2, Error# 1")) << text_log();
  EXPECT_TRUE(logged(250, 186, 252, "Enter New Phone Number"));
  com_[1].clear();

  for (int x : {40, 600}) {
    SCOPED_TRACE(x);
    start("0.3 mouse left down\n0.4 mouse left up\n", 1);
    std::strcpy(player_handle, "VIPER");
    squad[3].chassis = 5;
    visit(x, 200);
    EXPECT_EQ(current_screen, SCREEN_STATION);
    EXPECT_EQ(squad[3].chassis, 0);  // a new campaign's squad
  }
}

TEST_F(LoginTest, BeforeTheIntroItGoesStraightToTheStation) {
  start("", 0.5);
  current_screen = SCREEN_LOGIN;
  intro_done = 0;
  login_screen.Enter();
  login_screen.Run();
  EXPECT_EQ(current_screen, SCREEN_STATION);
  EXPECT_EQ(frame_of("Login to Network Game"), 0);
}

TEST_F(LoginTest, QuickStartGoesToTheSearchOnce) {
  quick_net_start = 1;
  start("", 0.5);
  std::strcpy(player_handle, "VIPER");
  quick_net_start = 1;
  visit(300, 450);
  EXPECT_EQ(current_screen, SCREEN_NET_SEARCH);
  EXPECT_EQ(quick_net_start, 0);
}

}  // namespace
