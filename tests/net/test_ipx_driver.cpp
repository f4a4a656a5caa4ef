// The IPX driver: its start-up statuses, the receive queue's checks and order, and sends.
#include "net/ipx.h"

#include <cstring>

#include "tests/net/net_fixture.h"

namespace {

using IpxDriver = NetMachine;

// ipx_init answers 0x6A00 with a full table and opens 0x6900; a second ipx_init on the still open
// 0x6900 then reports it already open. The three calls must therefore stay in this order.
TEST_F(IpxDriver, StartUpStatusesAndTheirTexts) {
  EXPECT_EQ(ipx_init(0x6A00), IPX_TABLE_FULL);
  EXPECT_STREQ(ipx_status_text(IPX_TABLE_FULL), "socket table full");
  EXPECT_EQ(ipx_init(0x6900), IPX_OK);
  EXPECT_STREQ(ipx_status_text(IPX_OK), "no error");
  EXPECT_EQ(ipx_init(0x6900), IPX_SOCKET_OPEN);
  EXPECT_STREQ(ipx_status_text(IPX_SOCKET_OPEN), "socket already open");
  EXPECT_STREQ(ipx_status_text(IPX_NOT_INSTALLED), "IPX not installed");
  EXPECT_STREQ(ipx_status_text(IPX_LOW_MEMORY), "insufficient low memory");
  EXPECT_STREQ(ipx_status_text(IPX_NO_ADDRESS), "error getting address");
  // After a successful open the driver reports a six-byte node and a four-byte network number,
  // compared here byte for byte.
  const uint8_t node[6] = {1, 0, 0, 0, 0, 0}, network[4] = {0, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(ipx_get_my_node_address(), node, 6));
  EXPECT_EQ(0, std::memcmp(ipx_get_my_network_number(), network, 4));
}

// Rebuilds the machine without IPX, calling machine_init and then dpmi_init before ipx_init, the
// same order as the other re-initialising test.
TEST_F(IpxDriver, NoDriverIsStatusThree) {
  machine_shutdown();
  MachineSettings s = headless_machine();
  s.ipx = false;
  machine_init(s);
  dpmi_init();
  EXPECT_EQ(ipx_init(0x6900), IPX_NOT_INSTALLED);
}

// The lock fails once, after the socket was opened. If ipx_init left it open, the retry would
// return IPX_SOCKET_OPEN instead of IPX_OK.
TEST_F(IpxDriver, AFailedLockClosesTheSocketSoARetryWorks) {
  dpmi_host_fail_next_locks(1);
  EXPECT_EQ(ipx_init(0x6900), IPX_LOW_MEMORY);
  EXPECT_FALSE(ipx_socket_is_open());
  EXPECT_EQ(ipx_init(0x6900), IPX_OK) << "not 'socket already open'";
}

// One datagram from slot 1 through the driver: what ipx_get_packet returns and the errors.
struct Harvest {
  const char* what;
  int ipx_length;  // 0: the true length
  // Payload size. Every byte is 0x5A so that the last one returned can be checked.
  int data_bytes;
  // Sequence number the peer stamps on the datagram. A negative one is rejected.
  int32_t sequence;
  // Expected result of ipx_get_packet: the data length, or 0 when the datagram was dropped.
  int returned;
  int error;  // the counter that rises, -1 none
};

// The cases imply a 30-byte header plus 4 sequence bytes before the data. An IPX length of 34
// leaves 0 data bytes and 31 leaves 31 - 34 = -3, and both are rejected. Every rejection raises
// counter 2 only.
TEST_F(IpxDriver, HarvestChecksLengthsAndSequences) {
  const Harvest cases[] = {
      {"one data byte", 0, 1, 5, 1, -1},
      {"511 bytes, the most the layer holds", 0, 511, 5, 511, -1},
      {"512 bytes pass the layer's buffer", 0, 512, 5, 0, 2},
      {"header only", 30, 0, 5, 0, 2},
      {"IPX length 34: no data", 34, 0, 5, 0, 2},
      {"IPX length 31: a negative data length", 31, 0, 5, 0, 2},
      {"above 576", 577, 1, 5, 0, 2},
      {"negative sequence", 0, 4, -1, 0, 2},
  };
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  for (const Harvest& c : cases) {
    // Fresh modules for each case, so the counters and the queue hold only this case's datagram.
    reset_modules();
    ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK) << c.what;
    // An ipx_length of 0 makes the peer write the true length. Other values put that false length
    // in the header.
    peer.send_ipx(0, TEST_SOCKET, c.sequence, std::vector<uint8_t>(size_t(c.data_bytes), 0x5A), c.ipx_length);
    arrive();
    uint8_t out[IpxPacket::DATA_BYTES] = {};
    EXPECT_EQ(ipx_get_packet(out), c.returned) << c.what;
    if (c.returned > 0) {
      EXPECT_EQ(out[c.returned - 1], 0x5A) << c.what;
    }
    // Only counters 1 and 2 are checked, each expected at 1 when it is the case's error and at 0
    // otherwise.
    for (int e = 1; e <= 2; ++e) EXPECT_EQ(ipx_error_counts[e], e == c.error ? 1 : 0) << c.what << " error " << e;
  }
}

TEST_F(IpxDriver, OwnBroadcastIsDroppedUncounted) {
  ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
  const uint8_t data[3] = {1, 2, 3};
  ipx_send_broadcast(data, 3);
  arrive();
  uint8_t out[IpxPacket::DATA_BYTES];
  EXPECT_EQ(ipx_get_packet(out), 0);
  EXPECT_EQ(ipx_error_counts[1] + ipx_error_counts[2], 0);
}

// The queue hands out the lowest sequence first across senders, so the order is 3, 4, 9. The first
// node byte is the peer's slot plus one: slot 2 gives 3 and slot 1 gives 2.
TEST_F(IpxDriver, LowestSequenceFirstWhateverTheSender) {
  WirePeer a(base, 1), b(base, 2);
  ASSERT_TRUE(a.bound() && b.bound());
  ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
  a.send_ipx(0, TEST_SOCKET, 9, {0xA9});
  b.send_ipx(0, TEST_SOCKET, 3, {0xB3});
  a.send_ipx(0, TEST_SOCKET, 4, {0xA4});
  arrive();
  uint8_t out[IpxPacket::DATA_BYTES];
  uint8_t from[6];
  const uint8_t expected[] = {0xB3, 0xA4, 0xA9};
  const uint8_t senders[] = {3, 2, 2};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ipx_get_packet(out, from), 1) << i;
    EXPECT_EQ(out[0], expected[i]) << i;
    EXPECT_EQ(from[0], senders[i]) << i;
  }
  // All three were taken, so the queue is empty.
  EXPECT_EQ(ipx_get_packet(out), 0);
}

TEST_F(IpxDriver, FullListensAndAFullQueueAreCounted) {
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
  uint8_t out[IpxPacket::DATA_BYTES];
  // Three rounds of 63 fill every listen: 63, then 125, then 4 of 63 find a queue slot (128);
  // each poll takes one out.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 63; ++i) peer.send_ipx(0, TEST_SOCKET, round * 100 + i, {1});
    arrive();
    ASSERT_GT(ipx_get_packet(out), 0) << round;
    EXPECT_EQ(ipx_error_counts[0], round + 1) << "every listen had completed";
  }
  // Only the third round loses datagrams: 63 - 4 = 59.
  EXPECT_EQ(ipx_error_counts[1], 59);
  // The three polls inside the loop already took one packet each.
  int taken = 3;
  while (ipx_get_packet(out) > 0) ++taken;
  // 189 sent, minus 59 dropped, leaves 130 read in all.
  EXPECT_EQ(taken, 3 * 63 - 59);
}

TEST_F(IpxDriver, SendsBelow542BytesAndEndsTheProgramAbove) {
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
  const uint8_t node[6] = {2, 0, 0, 0, 0, 0};
  std::vector<uint8_t> data(542, 0x33);
  ipx_send_packet(data.data(), 541, node);
  std::vector<uint8_t> got;
  int32_t sequence = -1;
  ASSERT_TRUE(peer.receive(got, &sequence));
  EXPECT_EQ(got.size(), 541u);
  // Sequence numbers start at 0 for the first datagram this socket sends.
  EXPECT_EQ(sequence, 0);
  ipx_send_packet(data.data(), 1, node);
  ASSERT_TRUE(peer.receive(got, &sequence));
  EXPECT_EQ(sequence, 1) << "one more per datagram";

  // exit_code_of runs the call and yields the exit code it ends with. 542 bytes ends with 1.
  EXPECT_EQ(exit_code_of([&] { ipx_send_packet(data.data(), 542, node); }), 1);
}

}  // namespace
