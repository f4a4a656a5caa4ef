// The serial link: the UART check, the port, frames on the wire and back, and messages too long
// for one frame crossing in pieces. COM1 is the link's port; COM2, the cable's other end, is
// driven byte by byte through the serial kit.
#include "net/serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "tests/support/serial_ports.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SerialLink : public testing::Test {
 protected:
  void SetUp() override { start(0); }
  void TearDown() override {
    net_reset();
    machine_shutdown();
  }
  void start(int noise) {
    const int cable = free_tcp_port();
    MachineSettings s = headless_machine();
    s.com[0] = "listen:" + local(cable);
    s.com[1] = "connect:" + local(cable);
    s.com_noise[0] = noise;
    machine_init(s);
    net_reset();
    serial_com_index = 0;
    serial_baud = 38400;
    ASSERT_EQ(serial_open(), 0);
    far = open_kit_port(1, 38400);
    ASSERT_EQ(far->status, COMKIT_OK);
    ASSERT_TRUE(wait_machine([&] { return comkit_carrier(far) == 1 && comkit_carrier(serial_port) == 1; }, 3000));
  }
  // What the link's port put on the wire, once `count` bytes have come.
  Bytes wire(size_t count) {
    Bytes got;
    wait_machine(
        [&] {
          for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) got.push_back(uint8_t(b));
          return got.size() >= count;
        },
        2000);
    return got;
  }
  // The next frame the link's port sent, as it went (escapes and end marker included).
  Bytes wire_frame() {
    Bytes got;
    wait_machine(
        [&] {
          for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) {
            got.push_back(uint8_t(b));
            size_t n = got.size();
            // An end marker: AAh 00h after an even run of AAh escapes.
            if (n >= 2 && got[n - 1] == 0x00 && got[n - 2] == 0xAA) {
              size_t run = 0;
              while (run < n - 1 && got[n - 2 - run] == 0xAA) ++run;
              if (run % 2 == 1) return true;
            }
          }
          return false;
        },
        2000);
    return got;
  }
  void put(const Bytes& bytes) {
    for (uint8_t b : bytes) comkit_write(far, b);
  }
  // The link's next frame result that is not 0 (still coming), waiting a while.
  int next_frame(uint8_t* out) {
    int n = 0;
    wait_machine([&] { return (n = serial_receive_frame(out)) != 0; }, 2000);
    return n;
  }
  // A frame as the wire carries it: payload, sequence, checksum low byte first, AAh doubled,
  // end marker.
  static Bytes frame(const Bytes& payload, uint8_t sequence) {
    Bytes body = payload;
    body.push_back(sequence);
    const uint16_t k = serial_checksum(body.data(), int(body.size()));
    body.push_back(uint8_t(k));
    body.push_back(uint8_t(k >> 8));
    Bytes out;
    for (uint8_t b : body) {
      out.push_back(b);
      if (b == 0xAA) out.push_back(b);
    }
    out.push_back(0xAA);
    out.push_back(0x00);
    return out;
  }
  ComKitPort* far = nullptr;
};

TEST_F(SerialLink, TheUartCheckFindsA16550AOnAStandInPortAndNothingElsewhere) {
  serial_close();
  EXPECT_EQ(uart_probe(0x3F8), 4);
  EXPECT_EQ(uart_probe(0x2F8), 4);
  EXPECT_EQ(uart_probe(0x3E8), 0);
  EXPECT_EQ(uart_probe(0x2E8), 0);
  EXPECT_EQ(uart_probe(0x100), 0);
  struct Case {
    int32_t index, kind;
  } cases[] = {{0, 16550}, {1, 16550}, {2, -1}, {3, -1}, {4, -1}, {-1, -1}};
  for (const Case& c : cases) {
    serial_com_index = c.index;
    EXPECT_EQ(uart_type(), c.kind) << c.index;
  }
  // A port without a UART does not open.
  serial_com_index = 2;
  EXPECT_EQ(serial_open(), -1);
  EXPECT_EQ(serial_port_open, 0);
  serial_com_index = 0;
  EXPECT_EQ(serial_open(), 0);
  EXPECT_EQ(serial_uart_kind, 16550);
  EXPECT_EQ(serial_open(), 0);  // already open
}

TEST_F(SerialLink, ChecksumOfAbc) {
  const uint8_t abc[] = {0x61, 0x62, 0x63};
  EXPECT_EQ(serial_checksum(abc, 3), 0x274C);
  EXPECT_EQ(serial_checksum(abc, 0), 0);
}

TEST_F(SerialLink, FramesGoOnTheWireWithSequenceChecksumDoubledAAhAndEndMarker) {
  // "abc" with sequence 1: s1 = 97, 195, 39, 40; s2 = 371 mod 255 = 116.
  const uint8_t abc[] = {0x61, 0x62, 0x63};
  serial_send_frame(abc, 3, 0);
  EXPECT_EQ(wire(8), (Bytes{0x61, 0x62, 0x63, 0x01, 0x74, 0x28, 0xAA, 0x00}));
  // AAh with sequence 2: s1 = 170, 172; s2 = 342 mod 255 = 87 (57h); the checksum's high byte
  // ACh is not doubled.
  const uint8_t escape[] = {0xAA};
  serial_send_frame(escape, 1, 0);
  EXPECT_EQ(wire(7), (Bytes{0xAA, 0xAA, 0x02, 0x57, 0xAC, 0xAA, 0x00}));
  // A repeat count sends the same frame again.
  serial_send_frame(abc, 3, 1);
  const Bytes twice = wire(16);
  ASSERT_EQ(twice.size(), 16u);
  EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + 8, twice.begin() + 8));
  EXPECT_EQ(twice[3], 0x03);
}

TEST_F(SerialLink, SequencesStartAtOneAndWrapFrom255ToZero) {
  const uint8_t one[] = {0x11};
  for (int i = 1; i <= 256; ++i) {
    serial_send_frame(one, 1, 0);
    const Bytes w = wire_frame();
    ASSERT_GE(w.size(), 6u);
    if (i == 1 || i == 255 || i == 256) {
      EXPECT_EQ(w[1], uint8_t(i)) << i;
    }
  }
}

TEST_F(SerialLink, ReceivedFramesAreCheckedAndARepeatIsDroppedOnce) {
  struct Step {
    Bytes wire;
    int result;
    Bytes payload;
  };
  Bytes bad_sum = frame({1, 2, 3}, 5);
  bad_sum[3] ^= 0xFF;
  const Step steps[] = {
      {frame({0x68, 0x69}, 1), 2, {0x68, 0x69}},
      {frame({0x68, 0x69}, 1), -1, {}},              // the same sequence again
      {frame({0xAA, 0x00, 0xAA}, 2), 3, {0xAA, 0x00, 0xAA}},
      {bad_sum, -1, {}},
      {{0x01, 0x02, 0xAA, 0x00}, -1, {}},            // three bytes or fewer
      {frame({0x42}, 3), 1, {0x42}},
      {frame({0x43}, 255), 1, {0x43}},
      {frame({0x44}, 0), 1, {0x44}},                 // after 255 comes 0
  };
  for (const Step& s : steps) {
    put(s.wire);
    uint8_t out[SERIAL_FRAME_BUFFER] = {};
    const int n = next_frame(out);
    EXPECT_EQ(n, s.result) << int(s.wire[0]);
    if (n > 0) {
      EXPECT_EQ(Bytes(out, out + n), s.payload);
    }
  }
}

TEST_F(SerialLink, ABufferOf129BytesIsAFrameAndTheMarkerBehindItLosesNothing) {
  Bytes payload(126);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i + 1);
  put(frame(payload, 1));
  put(frame({0x55}, 2));
  uint8_t out[SERIAL_FRAME_BUFFER] = {};
  EXPECT_EQ(next_frame(out), 126);
  EXPECT_EQ(Bytes(out, out + 126), payload);
  EXPECT_EQ(next_frame(out), -1);  // the end marker alone
  EXPECT_EQ(next_frame(out), 1);
  EXPECT_EQ(out[0], 0x55);
  // 129 bytes of nothing in particular: one bad frame.
  put(Bytes(129, 0x33));
  EXPECT_EQ(next_frame(out), -1);
}

// A bad frame empties the queue and takes the first part of the frame behind it along; the
// rest of that one is passed over, and the frame after it arrives whole.
TEST_F(SerialLink, AfterABadFrameTheNextWholeFrameArrives) {
  const Bytes cut = frame({1, 2, 3, 4, 5, 6, 7, 8}, 1), whole = frame({9, 10}, 2);
  put({0x01, 0x02, 0xAA, 0x00});  // three bytes: a bad frame
  put(Bytes(cut.begin(), cut.begin() + 5));
  wait_machine([] { return false; }, 20);  // all of it in the queue
  uint8_t out[SERIAL_FRAME_BUFFER] = {};
  EXPECT_EQ(serial_receive_frame(out), -1);
  put(Bytes(cut.begin() + 5, cut.end()));
  put(whole);
  EXPECT_EQ(next_frame(out), 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{9, 10}));
}

TEST_F(SerialLink, WithoutAPortThereIsNoFrame) {
  serial_close();
  uint8_t out[SERIAL_FRAME_BUFFER];
  EXPECT_EQ(serial_receive_frame(out), -4);
  serial_send_frame(out, 1, 0);  // nothing happens
  EXPECT_EQ(wire(1), Bytes{});
}

TEST_F(SerialLink, AModemConnectionThatLosesItsCarrierClosesThePort) {
  uint8_t out[SERIAL_FRAME_BUFFER];
  carrier_seen = 1;
  EXPECT_EQ(serial_receive_frame(out), 0);  // the carrier is there
  // The far end goes away: the machine comes up with nothing joined to COM1.
  MachineSettings s = machine_settings();
  s.com[1].clear();
  serial_close();
  machine_init(s);
  ASSERT_EQ(serial_open(), 0);
  carrier_seen = 1;
  EXPECT_EQ(serial_receive_frame(out), -2);
  EXPECT_EQ(serial_port_open, 0);
  EXPECT_EQ(serial_receive_frame(out), -4);
}

TEST_F(SerialLink, NoiseFailsFramesButTheLinkGoesOn) {
  TearDown();
  start(1000);  // bit errors per million received bits
  comkit_set_write_wait(far, 1);
  constexpr int FRAMES = 200;
  Bytes payloads[FRAMES];
  for (int i = 0; i < FRAMES; ++i) {
    payloads[i] = Bytes(20);
    for (size_t j = 0; j < 20; ++j) payloads[i][j] = uint8_t(i * 7 + j * 13 + 1);
  }
  int good = 0, bad = 0, last_good = -1, first_bad = FRAMES;
  auto take = [&] {
    uint8_t out[SERIAL_FRAME_BUFFER];
    for (int n = serial_receive_frame(out); n != 0; n = serial_receive_frame(out)) {
      ASSERT_GE(n, -1);
      if (n < 0) {
        ++bad;
        first_bad = std::min(first_bad, last_good + 1);
        continue;
      }
      // A good frame is one that was sent, whole.
      int which = -1;
      for (int k = 0; k < FRAMES; ++k)
        if (n == 20 && std::memcmp(out, payloads[k].data(), 20) == 0) which = k;
      EXPECT_GE(which, 0);
      ++good;
      last_good = which;
    }
  };
  // Frames of 25 bytes at 3840 bytes a second, read as they come.
  for (int i = 0; i < FRAMES; ++i) {
    put(frame(payloads[i], uint8_t(i + 1)));
    for (int ms = 0; ms < 8; ++ms) {
      take();
      rtl_delay(1);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  wait_machine([&] {
    take();
    return false;
  }, 300);
  // About 200 bits a frame at 1/1000: some fail, most arrive, and good frames keep coming
  // after the first bad one.
  EXPECT_GT(bad, 0);
  EXPECT_GT(good, FRAMES / 2);
  EXPECT_LT(good, FRAMES);
  EXPECT_GT(last_good, first_bad);
}

// Messages through the link and back: what the link's port sends is put back on the wire
// from the far end, so the link receives its own messages.
class SerialMessages : public SerialLink {
 protected:
  void SetUp() override {
    SerialLink::SetUp();
    serial_link = 1;
    own_id = 0x0105;
  }
  // Everything the port sent, echoed back; the messages net_receive then hands over.
  std::vector<Bytes> echo() {
    Bytes sent;
    wait_machine(
        [&] {
          for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) sent.push_back(uint8_t(b));
          return uart_tx_pending(0) == 0 && sent.size() > 0;
        },
        3000);
    wait_machine([] { return false; }, 50);
    for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) sent.push_back(uint8_t(b));
    put(sent);
    std::vector<Bytes> got;
    uint8_t buffer[NET_BUFFER_BYTES];
    wait_machine(
        [&] {
          for (int n = net_receive(buffer); n > 0; n = net_receive(buffer)) {
            got.push_back(Bytes(buffer, buffer + n));
            EXPECT_EQ(last_sender_id, 0x05);
            EXPECT_EQ(buffer[n], 0x05);  // the sender's id behind the message
          }
          return uart_tx_pending(1) == 0 && serial_receive_frame(buffer) == 0 && !got.empty();
        },
        3000);
    return got;
  }
  static Bytes message(uint8_t type, size_t length, uint8_t zero_every) {
    Bytes m(length);
    m[0] = type;
    for (size_t i = 1; i < length; ++i) m[i] = zero_every && i % zero_every == 0 ? 0 : uint8_t(i * 3 + 1);
    return m;
  }
};

TEST_F(SerialMessages, LongMessagesCrossInPiecesAndArriveWhole) {
  struct Case {
    const char* what;
    Bytes message;
    int frames;
  };
  const Case cases[] = {
      {"99 bytes", message(7, 99, 0), 1},
      {"100 bytes", message(7, 100, 0), 2},
      // A game's state: 146 + 2 x 46 parts.
      {"message 31", message(31, 238, 5), 3},
      // Short, but every other byte zero: coded it passes a frame's 126 bytes.
      {"coded long", message(8, 90, 2), 2},
      {"a buffer's worth", message(31, NET_BUFFER_BYTES - 1, 0), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = net_frame_sent;
    ASSERT_EQ(net_send_all(c.message.data(), int(c.message.size()), 0), 1);
    EXPECT_EQ(net_frame_sent - before, c.frames);
    EXPECT_EQ(echo(), std::vector<Bytes>{c.message});
  }
  // Beyond what a receiver can join: refused.
  const Bytes huge = message(31, NET_BUFFER_BYTES, 0);
  EXPECT_EQ(net_send_all(huge.data(), int(huge.size()), 0), 0);
}

TEST_F(SerialMessages, APieceOutOfOrderDropsTheMessageAndTheNextOneArrives) {
  const Bytes first = message(31, 200, 0);
  ASSERT_EQ(net_send_now(first.data(), int(first.size()), 0), 1);
  // The first piece's frame goes astray: only the rest is put back.
  Bytes sent;
  wait_machine(
      [&] {
        for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) sent.push_back(uint8_t(b));
        return uart_tx_pending(0) == 0 && !sent.empty();
      },
      3000);
  size_t end_of_first = 0;
  for (size_t i = 0; i + 1 < sent.size(); ++i) {
    if (sent[i] == 0xAA && sent[i + 1] == 0xAA) {
      ++i;
      continue;
    }
    if (sent[i] == 0xAA) {
      end_of_first = i + 2;
      break;
    }
  }
  ASSERT_GT(end_of_first, 0u);
  put(Bytes(sent.begin() + long(end_of_first), sent.end()));
  uint8_t buffer[NET_BUFFER_BYTES];
  wait_machine([&] { return uart_tx_pending(1) == 0 && net_receive(buffer) == 0; }, 2000);
  EXPECT_EQ(net_receive(buffer), 0);
  const Bytes second = message(5, 20, 0);
  const uint8_t address[6] = {1, 0, 0, 0, 0, 0};
  ASSERT_EQ(net_send_to(second.data(), int(second.size()), address, 0), 1);
  EXPECT_EQ(echo(), std::vector<Bytes>{second});
}

}  // namespace
