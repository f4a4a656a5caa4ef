// The stand-in serial ports: which ports answer, the 16550A's registers as a UART check
// meets them, bytes at the rate's pace, and the null-modem cable over TCP.
#include "machine/uart.h"

#include <gtest/gtest.h>

#include "machine/comkit.h"
#include "machine/comwire.h"
#include "machine/machine.h"
#include "tests/support/serial_ports.h"

namespace {

class Uart : public testing::Test {
 protected:
  void SetUp() override {
    cable = free_tcp_port();
    MachineSettings s = headless_machine();
    s.com[0] = "listen:" + local(cable);
    s.com[1] = "connect:" + local(cable);
    machine_init(s);
  }
  void TearDown() override { machine_shutdown(); }
  int cable = 0;
};

TEST_F(Uart, OnlyPortsWithASettingHaveAUart) {
  // COM1 and COM2 have far ends, COM3 and COM4 none: their eight registers read FFh.
  for (uint16_t base : {uint16_t(0x3E8), uint16_t(0x2E8)})
    for (uint16_t r = 0; r < 8; ++r) EXPECT_EQ(inp(uint16_t(base + r)), 0xFF) << std::hex << base + r;
  EXPECT_EQ(uart_at(0x3F8), 0);
  EXPECT_EQ(uart_at(0x2F8), 1);
  EXPECT_EQ(uart_at(0x3E8), -1);
  // The line control register reads back what was written: the port answers.
  outp(0x2FB, 0x03);
  EXPECT_EQ(inp(0x2FB), 0x03);
}

TEST_F(Uart, LoopBackShowsTheOutputsOnTheModemLinesAndClearsTheDeltasWhenRead) {
  struct Step {
    uint8_t mcr, first, second;
  };
  // CTS = RTS, DSR = DTR, RI = OUT1, DCD = OUT2; deltas: CTS 01h, DSR 02h, RI falling 04h,
  // DCD 08h.
  const Step steps[] = {
      {0x1F, 0xFB, 0xF0},  // all four rise: three deltas, RI only counts falling
      {0x1F, 0xF0, 0xF0},  // nothing changes
      {0x1B, 0xB4, 0xB0},  // OUT1 off: RI falls
      {0x10, 0x0B, 0x00},  // DTR, RTS, OUT2 off
  };
  for (const Step& s : steps) {
    outp(0x3FC, s.mcr);
    EXPECT_EQ(inp(0x3FE), s.first) << std::hex << int(s.mcr);
    EXPECT_EQ(inp(0x3FE), s.second) << std::hex << int(s.mcr);
  }
}

TEST_F(Uart, ScratchAndFifoBitsAnswerAsA16550A) {
  outp(0x3FF, 0x55);
  EXPECT_EQ(inp(0x3FF), 0x55);
  outp(0x3FF, 0xAA);
  EXPECT_EQ(inp(0x3FF), 0xAA);
  outp(0x3FA, 0x01);
  EXPECT_EQ(inp(0x3FA), 0xC1);  // FIFO on, no interrupt pending
  outp(0x3FA, 0x00);
  EXPECT_EQ(inp(0x3FA), 0x01);
}

TEST_F(Uart, ALoopedByteTakesTenBitTimesAtTheDivisorsRate) {
  // Divisor 12: 9600 baud, a byte in 10 / 9600 s = 1042 us.
  outp(0x3FB, 0x80);
  outp(0x3F8, 12);
  outp(0x3F9, 0);
  outp(0x3FB, 0x03);
  outp(0x3FC, 0x10);
  outp(0x3F8, 'x');
  outp(0x3F8, 'y');
  machine_advance_us(1000);
  EXPECT_EQ(inp(0x3FD) & 0x01, 0);
  machine_advance_us(100);
  EXPECT_EQ(inp(0x3FD) & 0x01, 1);
  EXPECT_EQ(inp(0x3F8), 'x');
  EXPECT_EQ(inp(0x3FD) & 0x01, 0);
  machine_advance_us(1000);
  EXPECT_EQ(inp(0x3F8), 'y');
}

TEST_F(Uart, TheCableCarriesBytesAtTheRatesPaceAndRaisesTheLinesWhileJoined) {
  ComKitPort* a = open_kit_port(0, 9600);
  ComKitPort* b = open_kit_port(1, 9600);
  ASSERT_EQ(a->status, COMKIT_OK);
  ASSERT_EQ(b->status, COMKIT_OK);
  ASSERT_TRUE(wait_machine([&] { return comkit_carrier(a) && comkit_carrier(b); }, 3000));
  EXPECT_EQ(inp(0x3FE) & 0xB0, 0xB0);  // CTS, DSR, DCD
  // 96 bytes at 960 a second: none arrives before its own byte time has passed.
  const int64_t start = machine_time_us();
  for (int i = 0; i < 96; ++i) comkit_write(a, static_cast<uint8_t>(i));
  std::string got;
  ASSERT_TRUE(wait_machine(
      [&] {
        for (int c = comkit_read(b); c >= 0; c = comkit_read(b)) {
          EXPECT_GE(machine_time_us() - start, int64_t(got.size() + 1) * 1041) << got.size();
          got += static_cast<char>(c);
        }
        return got.size() == 96;
      },
      3000));
  for (int i = 0; i < 96; ++i) EXPECT_EQ(uint8_t(got[size_t(i)]), i);
  // Both ways.
  comkit_write(b, 'z');
  int back = COMKIT_TIMEOUT;
  ASSERT_TRUE(wait_machine([&] { return (back = comkit_read(a)) >= 0; }, 3000));
  EXPECT_EQ(back, 'z');
}

TEST_F(Uart, TheKitsQueueHoldsFourKilobytesAndDropsTheRest) {
  ComKitPort* a = open_kit_port(0, 115200);
  ComKitPort* b = open_kit_port(1, 115200);
  ASSERT_TRUE(wait_machine([&] { return comkit_carrier(a) && comkit_carrier(b); }, 3000));
  comkit_set_write_wait(a, 1);
  for (int i = 0; i < 5000; ++i) comkit_write(a, static_cast<uint8_t>(i % 251));
  // 5000 bytes at 11520 a second: all have left after half a second.
  ASSERT_TRUE(wait_machine([&] { return uart_tx_pending(0) == 0; }, 2000));
  wait_machine([] { return false; }, 300);
  int count = 0;
  for (int c = comkit_read(b); c >= 0; c = comkit_read(b)) {
    EXPECT_EQ(c, count % 251);
    ++count;
  }
  EXPECT_EQ(count, COMKIT_QUEUE_BYTES);
}

TEST(UartCable, TheConnectingEndTriesEverySecondAndDropsTheLinesWhenTheOtherGoes) {
  // The far end is this test, listening late and speaking the cable's records.
  const int port = free_tcp_port();
  MachineSettings s = headless_machine();
  s.com[0] = "connect:" + local(port);
  machine_init(s);
  ComKitPort* a = open_kit_port(0, 19200);
  ASSERT_EQ(a->status, COMKIT_OK);
  wait_machine([] { return false; }, 1500);
  EXPECT_EQ(comkit_carrier(a), 0);
  TcpListener listener;
  ASSERT_TRUE(listener.listen("127.0.0.1", port));
  TcpStream far;
  // The next try comes within a second.
  ASSERT_TRUE(wait_machine(
      [&] {
        const int fd = listener.accept();
        if (fd >= 0) far.adopt(fd);
        return far.is_open();
      },
      1100));
  std::vector<uint8_t> hello;
  com_put_record(hello, ComRecord{ComRecord::Hello, machine_time_us(), {0}});
  far.write(hello);
  ASSERT_TRUE(wait_machine([&] { return comkit_carrier(a) == 1; }, 1000));
  far.close();
  ASSERT_TRUE(wait_machine([&] { return comkit_carrier(a) == 0; }, 1000));
  TcpStream again;
  ASSERT_TRUE(wait_machine(
      [&] {
        const int fd = listener.accept();
        if (fd >= 0) again.adopt(fd);
        return again.is_open();
      },
      1100));
  machine_shutdown();
}

TEST_F(Uart, TheKitRefusesPortsItCannotOpen) {
  EXPECT_EQ(open_kit_port(2, 9600)->status, COMKIT_NO_UART);
  EXPECT_EQ(open_kit_port(0, 10)->status, COMKIT_BAD_SETTINGS);
  EXPECT_EQ(comkit_open(9, 9600, 'N', 8, 1), nullptr);
  EXPECT_EQ(comkit_select_line(8), COMKIT_BAD_LINE);
  EXPECT_EQ(comkit_select_line(-1), COMKIT_BAD_LINE);
  // Not prepared.
  EXPECT_EQ(comkit_open(5, 9600, 'N', 8, 1)->status, COMKIT_BAD_PORT);
}

}  // namespace
