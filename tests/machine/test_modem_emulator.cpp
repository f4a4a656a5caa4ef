// The stand-in modem on a COM port: its command reader and answers, and calls between two
// modems (and a far end speaking the modem records) over TCP on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/comkit.h"
#include "machine/comwire.h"
#include "machine/hayes.h"
#include "machine/machine.h"
#include "tests/support/serial_ports.h"

namespace {

// Only the text after the last AT counts, in either case; dial digits keep only the numbers,
// spaces, dashes and brackets dropped; Z sets reset; an S register without a value, H1, J, a bare
// D, a letter among the dial digits or S0=256 gives Error; text without AT gives Nothing.
TEST(HayesCommandReader, ReadsTheCommandAfterTheLastAt) {
  struct Case {
    const char* line;
    HayesCommand::Kind kind;
    const char* digits;
    bool reset;
  };
  const Case cases[] = {
      {"AT", HayesCommand::Ok, "", false},
      {"at z", HayesCommand::Ok, "", true},
      {"ATE0 V1 X4 &C1 &D2 S0=0 S7?", HayesCommand::Ok, "", false},
      {"ATJ", HayesCommand::Error, "", false},
      {"ATS0", HayesCommand::Error, "", false},
      {"AT&", HayesCommand::Error, "", false},
      {"ATD", HayesCommand::Error, "", false},
      {"ATDT55x0100", HayesCommand::Error, "", false},
      {"hello", HayesCommand::Nothing, "", false},
      {"", HayesCommand::Nothing, "", false},
      {"ATJ ATZ", HayesCommand::Ok, "", true},           // the last "AT" counts
      {"ATATDT 555-0100", HayesCommand::Dial, "5550100", false},
      {"ATDP(555) 0100", HayesCommand::Dial, "5550100", false},
      {"ATD5550100", HayesCommand::Dial, "5550100", false},
      {"ATA", HayesCommand::Answer, "", false},
      {"ATH0", HayesCommand::Hangup, "", false},
      {"ATH1", HayesCommand::Error, "", false},
      {"ATS0=256", HayesCommand::Error, "", false},
  };
  for (const Case& c : cases) {
    const HayesCommand got = hayes_read_command(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.digits, c.digits) << c.line;
    EXPECT_EQ(got.reset, c.reset) << c.line;
  }
  // Only S0 sets auto_answer; another S register leaves it at -1.
  EXPECT_EQ(hayes_read_command("ATS0=2").auto_answer, 2);
  EXPECT_EQ(hayes_read_command("ATS7=2").auto_answer, -1);
}

class Modems : public testing::Test {
 protected:
  // COM1's modem is given a free port of its own and COM2's takes calls at callee; the phone book
  // sends 555-0100 to callee and 5550111 to nobody, a port no modem listens on.
  void SetUp() override {
    callee = free_tcp_port();
    nobody = free_tcp_port();
    MachineSettings s = headless_machine();
    s.com[0] = "modem:" + local(free_tcp_port());
    s.com[1] = "modem:" + std::to_string(callee);
    s.phonebook = "555-0100=" + local(callee) + ", 5550111=" + local(nobody);
    machine_init(s);
    a = open_kit_port(0, 38400);
    b = open_kit_port(1, 38400);
    ASSERT_EQ(a->status, COMKIT_OK);
    ASSERT_EQ(b->status, COMKIT_OK);
  }
  void TearDown() override { machine_shutdown(); }

  // The reply lines of a port over the next `ms` milliseconds.
  static std::vector<std::string> lines(ComKitPort* port, int ms) {
    std::vector<std::string> out;
    const int64_t end = machine_time_us() + int64_t(ms) * 1000;
    char line[100];
    while (machine_time_us() < end) {
      if (hayes_read_line(port, line, sizeof line, 10) > 0) out.push_back(line);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return out;
  }
  // Ends the text with a carriage return so the modem reads it as a command; hayes_send with -1
  // sends raw bytes instead.
  static void send(ComKitPort* port, const char* text) { hayes_send(port, text, '\r'); }

  int callee = 0, nobody = 0;
  ComKitPort* a = nullptr;
  ComKitPort* b = nullptr;
};

using Lines = std::vector<std::string>;

// Each reply holds only result words, no echo; a number outside the phone book gives NO CARRIER
// and one with no listener gives BUSY, while b hears nothing.
TEST_F(Modems, AnswerCommandsInWordsWithoutEcho) {
  struct Case {
    const char* command;
    Lines answer;
  };
  const Case cases[] = {
      {"AT", {"OK"}},
      {"ATZ", {"OK"}},
      {"AT E0 V1 &C1 S0=0", {"OK"}},
      {"ATJ", {"ERROR"}},
      {"good morning", {}},
      {"ATDT555-0199", {"NO CARRIER"}},  // not in the phone book
      {"ATDT5550111", {"BUSY"}},         // nobody takes calls there
  };
  for (const Case& c : cases) {
    send(a, c.command);
    EXPECT_EQ(lines(a, 1000), c.answer) << c.command;
  }
  EXPECT_EQ(lines(b, 10), Lines{});
}

// Two RINGs in 3000 ms fit ringing at once and then two seconds later; the carrier stays off until
// ATA, after which both sides read CONNECT 14400 and bytes pass as data; a close on b gives a NO
// CARRIER and back to commands.
TEST_F(Modems, TheCalleeRingsEveryTwoSecondsUntilItAnswersThenBothConnectAndCarryData) {
  send(a, "ATDT555-0100");
  EXPECT_EQ(lines(b, 3000), (Lines{"RING", "RING"}));
  EXPECT_EQ(comkit_carrier(a), 0);
  send(b, "ATA");
  EXPECT_EQ(lines(b, 500), Lines{"CONNECT 14400"});
  EXPECT_EQ(lines(a, 500), Lines{"CONNECT 14400"});
  EXPECT_EQ(comkit_carrier(a), 1);
  EXPECT_EQ(comkit_carrier(b), 1);
  hayes_send(a, "hello", -1);
  std::string got;
  ASSERT_TRUE(wait_machine([&] { return (got += drain_text(b)) == "hello"; }, 1000)) << got;
  // A close hangs up: the other side says so and drops the carrier.
  comkit_close(b);
  EXPECT_EQ(lines(a, 500), Lines{"NO CARRIER"});
  EXPECT_EQ(comkit_carrier(a), 0);
  send(a, "AT");
  EXPECT_EQ(lines(a, 500), Lines{"OK"});
}

// Eight rings two seconds apart end in NO ANSWER between 14.5 and 15.5 s; b's port keeps all eight
// RING lines while a is being read.
TEST_F(Modems, EightUnansweredRingsGiveNoAnswer) {
  send(a, "ATDT5550100");
  EXPECT_EQ(lines(a, 14500), Lines{});
  EXPECT_EQ(lines(a, 1000), Lines{"NO ANSWER"});
  EXPECT_EQ(lines(b, 3000), Lines(8, "RING"));
}

// Any byte from the caller while dialling ends the call with NO CARRIER, and the callee stops
// ringing, so its ATA finds no call.
TEST_F(Modems, AByteWhileDiallingAbortsTheCall) {
  send(a, "ATDT5550100");
  ASSERT_EQ(lines(b, 200), Lines{"RING"});
  hayes_send(a, "x", -1);
  EXPECT_EQ(lines(a, 500), Lines{"NO CARRIER"});
  // The callee stops ringing and has no call to answer.
  EXPECT_EQ(lines(b, 3000), Lines{});
  send(b, "ATA");
  EXPECT_EQ(lines(b, 500), Lines{"NO CARRIER"});
}

// The far end connects over raw TCP and sends a Hello whose rate bytes 80 25 read as 2580h = 9600;
// the answer carries 40 38 0 0, that is 3840h = 14400, and the call runs at the lower of the two.
TEST_F(Modems, TheCallConnectsAtTheLowerRateAndAModemInACallIsBusy) {
  // A caller whose modem does 9600.
  TcpStream far;
  ASSERT_TRUE(far.connect("127.0.0.1", callee, 500));
  std::vector<uint8_t> hello;
  com_put_record(hello, ComRecord{ComRecord::Hello, machine_time_us(), {1, 0x80, 0x25, 0, 0}});
  far.write(hello);
  EXPECT_EQ(lines(b, 500), Lines{"RING"});
  send(b, "ATA");
  EXPECT_EQ(lines(b, 500), Lines{"CONNECT 9600"});
  std::vector<uint8_t> in;
  ComRecord answer;
  ASSERT_TRUE(wait_machine([&] { return far.read(in) && com_take_record(in, answer) == 1; }, 1000));
  EXPECT_EQ(answer.kind, ComRecord::Answer);
  EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x40, 0x38, 0, 0}));  // 14400
  // Now the other modem calls: busy.
  send(a, "ATDT5550100");
  EXPECT_EQ(lines(a, 1000), Lines{"BUSY"});
}

// A record with three data bytes takes 14 bytes: kind (1), time (8), length (2) and data; a short
// buffer yields 0 and is kept, a whole one yields 1 and is consumed, an unknown kind or a length
// of FFFFh yields -1.
TEST(ModemWire, RecordsAndSettingsAreReadOnlyWhenWhole) {
  std::vector<uint8_t> bytes;
  com_put_record(bytes, ComRecord{ComRecord::Data, 0x0102030405060708, {1, 2, 3}});
  ASSERT_EQ(bytes.size(), 14u);
  std::vector<uint8_t> part(bytes.begin(), bytes.end() - 1);
  ComRecord r;
  EXPECT_EQ(com_take_record(part, r), 0);
  EXPECT_EQ(com_take_record(bytes, r), 1);
  EXPECT_EQ(r.time_us, 0x0102030405060708);
  EXPECT_TRUE(bytes.empty());
  std::vector<uint8_t> unknown = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(com_take_record(unknown, r), -1);
  std::vector<uint8_t> too_long = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(com_take_record(too_long, r), -1);

  ComFarEnd far;
  EXPECT_TRUE(com_parse_far_end("listen:41000", far));
  EXPECT_EQ(far.host, "127.0.0.1");
  EXPECT_TRUE(com_parse_far_end("modem:0.0.0.0:41000", far));
  EXPECT_EQ(far.host, "0.0.0.0");
  EXPECT_FALSE(com_parse_far_end("connect:41000", far));
  EXPECT_FALSE(com_parse_far_end("listen:host.example:41000", far));
  EXPECT_FALSE(com_parse_far_end("listen:70000", far));
  EXPECT_FALSE(com_parse_far_end("phone:41000", far));
  std::vector<PhoneBookEntry> book;
  // Entries are digits=host:port separated by commas, with dashes dropped from the digits; an
  // entry without = or without a host is refused.
  EXPECT_TRUE(com_parse_phonebook("555-0100=127.0.0.1:41000,5550101=127.0.0.1:41001", book));
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0].digits, "5550100");
  EXPECT_EQ(book[1].port, 41001);
  EXPECT_FALSE(com_parse_phonebook("5550100", book));
  EXPECT_FALSE(com_parse_phonebook("5550100=41000", book));
}

}  // namespace
