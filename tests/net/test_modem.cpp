// The modem dialogues against the stand-in modems: COM2 is the login screen's port; COM1's
// modem, driven through the serial kit, is the other end of the call.
#include "net/modem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "net/net.h"
#include "net/serial.h"
#include "tests/support/serial_ports.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ModemResult, ReplyLinesDecideTheWait) {
  struct Case {
    const char* line;
    int result;
    int32_t rate;
    const char* shown;
  };
  const Case cases[] = {
      {"CONNECT 14400", 1, 14400, nullptr},
      {"CONNECT 9600/ARQ", 1, 9600, nullptr},
      {"CONNECT 2400", -1, 0, "Baud Rate Below Minimum"},
      {"CONNECT", -1, 0, "Baud Rate Below Minimum"},
      {"NO DIAL TONE", -2, 0, "NO DIAL TONE"},
      {"BUSY", -2, 0, "BUSY"},
      {"NO ANSWER", -2, 0, "NO ANSWER"},
      {"NO CARRIER", -2, 0, "NO CARRIER"},
      {"VOICE", -2, 0, "VOICE"},
      {"OK", 0, 0, nullptr},
      {"RING", 0, 0, nullptr},
      {"", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    int32_t rate = 0;
    const char* shown = nullptr;
    EXPECT_EQ(modem_result_of_line(c.line, &rate, &shown), c.result) << c.line;
    EXPECT_EQ(rate, c.rate) << c.line;
    EXPECT_STREQ(shown, c.shown) << c.line;
  }
}

class ModemDialogue : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_modem");
    start(14400);
  }
  void TearDown() override {
    net_reset();
    machine_shutdown();
  }
  void start(int rate) {
    const int other = free_tcp_port();
    const int nobody = free_tcp_port();
    const int own = free_tcp_port();
    MachineSettings s = headless_machine();
    s.text_log = (dir / "texts.log").string();
    s.com[0] = "modem:" + local(other);
    s.com[1] = "modem:" + local(own);
    s.phonebook = "5550100=" + local(other) + ",5550111=" + local(nobody) + ",5550200=" + local(own);
    s.modem_rate = rate;
    machine_init(s);
    net_reset();
    link_settings_reset();  // COM2 at 19200, "ATZ" and "555-0100"
    other_end = open_kit_port(0, 9600);
    ASSERT_EQ(other_end->status, COMKIT_OK);
  }
  // The progress lines drawn so far, with their rows.
  Lines progress() const {
    machine_flush_text_log();
    std::ifstream in(dir / "texts.log");
    Lines out;
    for (std::string line; std::getline(in, line);) {
      // "<frame> <x> <y> <colour> <text>"
      size_t at[4] = {};
      at[0] = line.find(' ');
      for (int i = 1; i < 4 && at[i - 1] != std::string::npos; ++i) at[i] = line.find(' ', at[i - 1] + 1);
      if (at[3] == std::string::npos) continue;
      const std::string x = line.substr(at[0] + 1, at[1] - at[0] - 1), y = line.substr(at[1] + 1, at[2] - at[1] - 1),
                        colour = line.substr(at[2] + 1, at[3] - at[2] - 1);
      if (x == "240" && colour == "47") out.push_back(y + " " + line.substr(at[3] + 1));
    }
    return out;
  }
  // The other modem hears the command line at once (it is sent before the dialogue starts).
  void other(const char* command) {
    hayes_send(other_end, command, '\r');
    wait_machine([] { return false; }, 100);
    char line[100];
    while (hayes_read_line(other_end, line, sizeof line, 50) > 0) {
    }
  }
  std::filesystem::path dir;
  ComKitPort* other_end = nullptr;
};

TEST_F(ModemDialogue, DiallingANumberThatAnswersConnects) {
  other("ATS0=1");  // answers on the first ring
  EXPECT_EQ(modem_dial(), 1);
  EXPECT_EQ(serial_port_open, 1);
  EXPECT_EQ(modem_connect_rate, 14400);
  EXPECT_EQ(carrier_seen, 1);
  EXPECT_EQ(progress(), (Lines{"220 Please Wait, Verifying Modem", "235 DIALING 555-0100", "250 Waiting for Connection"}));
  // The call carries frames.
  wait_machine([] { return false; }, 100);
  drain_text(other_end);  // the other modem's own "RING" and "CONNECT"
  const uint8_t hello[] = {1, 2, 3};
  serial_send_frame(hello, 3, 0);
  std::string got;
  ASSERT_TRUE(wait_machine([&] { return (got += drain_text(other_end)).size() >= 8; }, 1000));
  EXPECT_EQ(got.substr(0, 3), "\x01\x02\x03");
  // The other side hangs up: the wait for a result ends with the carrier lost.
  comkit_close(other_end);
  int result = 0;
  ASSERT_TRUE(wait_machine([&] { return (result = modem_read_result()) != 0; }, 2000));
  EXPECT_EQ(result, -3);
  EXPECT_EQ(carrier_seen, 0);
}

// The far end starts sending as soon as the call is up: its first frame arrives whole, nothing
// of the connection report in front of it.
TEST_F(ModemDialogue, TheFirstFrameOfTheCallArrivesWhole) {
  other("ATS0=1");
  ASSERT_EQ(modem_dial(), 1);
  drain_text(other_end);  // the other modem's own "RING" and "CONNECT"
  // Payload 01 02 03, sequence 1; over 01 02 03 01 the sums run s1 1, 3, 6, 7 and s2 1, 4, 10,
  // 17: checksum 0711h, low byte first; then the end marker.
  for (uint8_t b : {0x01, 0x02, 0x03, 0x01, 0x11, 0x07, 0xAA, 0x00}) comkit_write(other_end, b);
  uint8_t frame[SERIAL_FRAME_BUFFER];
  int got = 0;
  ASSERT_TRUE(wait_machine([&] { return (got = serial_receive_frame(frame)) != 0; }, 1000));
  ASSERT_EQ(got, 3);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1], 2);
  EXPECT_EQ(frame[2], 3);
}

TEST_F(ModemDialogue, FailedCallsShowTheirReasonAndCloseThePort) {
  struct Case {
    const char* number;
    int rate;
    const char* auto_answer;
    const char* reason;
  };
  const Case cases[] = {
      {"555-0199", 14400, "ATS0=0", "265 NO CARRIER"},  // not in the phone book
      {"555-0111", 14400, "ATS0=0", "265 BUSY"},        // nobody takes calls there
      {"555-0100", 14400, "ATS0=0", "265 NO ANSWER"},   // nobody answers
      {"555-0100", 2400, "ATS0=1", "265 Baud Rate Below Minimum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TearDown();
    start(c.rate);
    other(c.auto_answer);
    std::snprintf(phone_number, sizeof phone_number, "%s", c.number);
    EXPECT_EQ(modem_dial(), 0);
    EXPECT_EQ(serial_port_open, 0);
    const Lines lines = progress();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], std::string("235 DIALING ") + c.number);
    EXPECT_EQ(lines[3], c.reason);
  }
}

TEST_F(ModemDialogue, AnEmptyNumberClosesThePortToo) {
  std::snprintf(phone_number, sizeof phone_number, "%-13s", "");
  EXPECT_EQ(modem_dial(), 0);
  EXPECT_EQ(serial_port_open, 0);
  EXPECT_EQ(progress(), (Lines{"220 Please Wait, Verifying Modem", "235 Invalid Phone Number"}));
}

TEST_F(ModemDialogue, APortWithoutAModemIsNotVerified) {
  TearDown();
  MachineSettings s = headless_machine();
  s.text_log = (dir / "texts.log").string();
  s.com[1] = "listen:" + local(free_tcp_port());  // a cable with nobody at its end
  machine_init(s);
  net_reset();
  link_settings_reset();
  EXPECT_EQ(modem_dial(), 0);
  EXPECT_EQ(serial_port_open, 0);
  EXPECT_EQ(progress(), (Lines{"220 Please Wait, Verifying Modem", "235 Unable to Verify Modem on COM 2, Error# 1"}));
  // No UART at all: the port does not open and nothing is shown.
  link_com_port = 2;
  EXPECT_FALSE(modem_answer());
  EXPECT_EQ(progress().size(), 2u);
}

TEST_F(ModemDialogue, AnsweringACallConnectsAndTheCallersHangUpDropsTheCarrier) {
  // The other modem dials at 50 baud: its command takes a fifth of a second a character, so
  // the call comes while this side is already waiting for it.
  comkit_close(other_end);
  other_end = open_kit_port(0, 50);
  hayes_send(other_end, "ATDT5550200", '\r');
  EXPECT_TRUE(modem_answer());
  EXPECT_EQ(serial_port_open, 1);
  EXPECT_EQ(modem_connect_rate, 14400);
  EXPECT_EQ(progress(), (Lines{"220 Please Wait, Verifying Modem", "235 Waiting for Ring", "250 Call Answered",
                               "265 Waiting for Connection", "280 CONNECTED"}));
  uint8_t frame[SERIAL_FRAME_BUFFER];
  EXPECT_EQ(serial_receive_frame(frame), 0);
  // The caller hangs up: the carrier goes and the link closes its port.
  comkit_close(other_end);
  int got = 0;
  ASSERT_TRUE(wait_machine([&] { return (got = serial_receive_frame(frame)) != 0; }, 2000));
  EXPECT_EQ(got, -2);
  EXPECT_EQ(serial_port_open, 0);
}

}  // namespace
