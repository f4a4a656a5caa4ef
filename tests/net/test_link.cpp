// The message layer over IPX: the datagrams it gathers and sends, what it reads back, its
// defences against broken datagrams, the serial coding and the debug statistics.
#include <cstring>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tools/font_writer.h"
#include "tests/net/net_fixture.h"

namespace {

using Link = NetMachine;

// Builds a byte vector from int literals, keeping the low 8 bits of each.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// send_buffer[0] holds the count of queued messages. Each message is stored with a two-byte
// little-endian length equal to its size plus 2, then the message, then the two bytes 07 01.
TEST_F(Link, QueuedMessagesGoToEveryOtherHumanAtTheFlush) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(3);
  const uint8_t a[3] = {PKT_KEEP_ALIVE, 0x34, 0x12};
  const uint8_t b[1] = {PKT_GAME_DATA_END};
  EXPECT_EQ(net_send_all(a, 3, 0), 1);
  EXPECT_EQ(net_send_all(b, 1, 0), 1);
  // Both queued messages share one datagram, so the count is 2.
  EXPECT_EQ(send_buffer[0], 2);
  net_flush();
  EXPECT_EQ(send_buffer[0], 0) << "emptied";
  // [2] [5 0] 10 34 12 07 01 [3 0] 26 07 01
  const auto expected = bytes({2, 5, 0, 10, 0x34, 0x12, 0x07, 0x01, 3, 0, 26, 0x07, 0x01});
  for (WirePeer* p : {&one, &two}) {
    std::vector<uint8_t> got;
    ASSERT_TRUE(p->receive(got));
    EXPECT_EQ(got, expected);
  }
  // The buffer is already empty, so this flush must send nothing.
  net_flush();
  std::vector<uint8_t> none;
  EXPECT_FALSE(one.receive(none, nullptr, nullptr, 50)) << "an empty datagram is not sent";
}

TEST_F(Link, AMessageThatWouldReach512BytesGoesInAFreshDatagram) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(2);
  std::vector<uint8_t> big(250, 0x11);
  big[0] = PKT_MISSION_STATES;
  net_send_all(big.data(), 250, 0);  // position 1 + 2 + 252 = 255
  net_send_all(big.data(), 250, 0);  // 255 + 2 + 252 = 509
  std::vector<uint8_t> small{PKT_PING};
  net_send_all(small.data(), 1, 0);  // 509 + 3 + 2 = 514 would pass: the two go first
  std::vector<uint8_t> got;
  ASSERT_TRUE(one.receive(got));
  // Count byte plus two entries of 2 + 252 bytes: 1 + 254 + 254 = 509.
  EXPECT_EQ(got.size(), 509u);
  EXPECT_EQ(got[0], 2);
  // Only the ping stays queued, so the count starts again at 1.
  EXPECT_EQ(send_buffer[0], 1);
}

// With one human there is no one to send to. The buffer is still emptied, so messages do not pile
// up.
TEST_F(Link, WithOneHumanTheFlushSendsNothingAndEmpties) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(1);
  const uint8_t a[1] = {PKT_PING};
  net_send_all(a, 1, 0);
  net_flush();
  EXPECT_EQ(send_buffer[0], 0);
  std::vector<uint8_t> got;
  EXPECT_FALSE(one.receive(got, nullptr, nullptr, 50));
}

// Without open_link every send returns 0, yet Send_Message_All still leaves one entry in both
// Queued_Messages and Direct_Messages.
TEST_F(Link, NoLinkSendsNothingButTheMessagesAreKept) {
  const uint8_t a[1] = {PKT_PING};
  EXPECT_EQ(net_send_all(a, 1, 0), 0);
  EXPECT_EQ(net_send_now(a, 1, 0), 0);
  EXPECT_EQ(net_send_to(a, 1, roster[1].send_address, 0), 0);
  net_message[0] = PKT_KEEP_ALIVE;
  Send_Message_All(3);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  ASSERT_EQ(Direct_Messages().size(), 1u);
}

// net_send_to first flushes the queued datagram to every human, then sends the ping in a datagram
// of its own to slot 2 only, with a higher sequence.
TEST_F(Link, ImmediateSendsFlushFirstAndTravelAlone) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(3);
  const uint8_t queued[1] = {PKT_GAME_DATA_END};
  net_send_all(queued, 1, 0);
  const uint8_t ping[1] = {PKT_PING};
  EXPECT_EQ(net_send_to(ping, 1, roster[2].send_address, 0), 1);
  std::vector<uint8_t> got;
  int32_t first = -1, second = -1;
  ASSERT_TRUE(two.receive(got, &first));
  EXPECT_EQ(got, bytes({1, 3, 0, 26, 7, 1})) << "the pending datagram first";
  ASSERT_TRUE(two.receive(got, &second));
  EXPECT_EQ(got, bytes({1, 3, 0, 29, 7, 1}));
  EXPECT_LT(first, second);
  ASSERT_TRUE(one.receive(got));
  EXPECT_EQ(got[3], 26);
  EXPECT_FALSE(one.receive(got, nullptr, nullptr, 50)) << "the direct send went to slot 2 only";

  const uint8_t join[2] = {PKT_JOIN_REQUEST, 48};
  EXPECT_EQ(net_send_now(join, 2, 0), 1);
  for (WirePeer* p : {&one, &two}) {
    ASSERT_TRUE(p->receive(got));
    // Length 4 is the two-byte join message plus the two trailing bytes.
    EXPECT_EQ(got, bytes({1, 4, 0, 9, 48, 7, 1}));
  }
}

TEST_F(Link, InMissionSendsReachOnlyHumansInTheMission) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(3);
  roster[1].state = 8;  // still loading
  net_message[0] = PKT_JOINER;
  net_message[1] = 5;
  net_message[2] = 0;
  // Slot 1 is in state 8, so only slot 2 gets the message.
  Send_To_In_Mission(3);
  std::vector<uint8_t> got;
  ASSERT_TRUE(two.receive(got));
  EXPECT_EQ(got[3], PKT_JOINER);
  EXPECT_FALSE(one.receive(got, nullptr, nullptr, 50));
}

// Each net_receive returns one message's length without the two trailing bytes. It sets
// last_sender_id from those bytes and rx_source_node from the sender, whose first node byte is
// slot 1 + 1 = 2.
TEST_F(Link, ReceivedMessagesComeOneByOneWithTheirSender) {
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  open_link(2);
  peer.send_ipx(0, TEST_SOCKET, 0, WirePeer::datagram({bytes({10, 1, 2}), bytes({29})}, 0x0203));
  arrive();
  uint8_t in[NET_BUFFER_BYTES];
  ASSERT_EQ(net_receive(in), 3);
  EXPECT_EQ(in[0], 10);
  EXPECT_EQ(last_sender_id, 0x0203);
  EXPECT_EQ(rx_source_node[0], 2);
  ASSERT_EQ(net_receive(in), 1);
  EXPECT_EQ(in[0], 29);
  EXPECT_EQ(net_receive(in), 0);
}

// Draining drops the rest of the datagram being read and every datagram waiting.
TEST_F(Link, DrainingDropsEverythingWaiting) {
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  open_link(2);
  peer.send_ipx(0, TEST_SOCKET, 0, WirePeer::datagram({bytes({10, 1, 2}), bytes({29})}, 5));
  peer.send_ipx(0, TEST_SOCKET, 1, WirePeer::datagram({bytes({29})}, 5));
  arrive();
  uint8_t in[NET_BUFFER_BYTES];
  ASSERT_EQ(net_receive(in), 3);
  // This drops the unread 29 of the first datagram and the whole second datagram.
  net_drain();
  EXPECT_EQ(net_receive(in), 0);
  peer.send_ipx(0, TEST_SOCKET, 2, WirePeer::datagram({bytes({17, 4, 0})}, 5));
  arrive();
  ASSERT_EQ(net_receive(in), 3) << "what comes later is read again";
  EXPECT_EQ(in[0], 17);
}

// Broken datagrams lose their rest (error 2) and the next datagram is still read.
TEST_F(Link, BrokenDatagramsAreDroppedFromTheBreakOn) {
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    // Messages that can be read before the break is reached.
    int good_before;
  } cases[] = {
      {"a length below 3", bytes({2, 3, 0, 10, 1, 2, 2, 0, 10, 1}), 1},
      {"a length past the datagram", bytes({2, 3, 0, 10, 1, 2, 40, 0, 10, 1, 2}), 1},
      {"a count past its messages", bytes({3, 3, 0, 10, 1, 2}), 1},
      {"no room for a length", bytes({2, 3, 0, 10, 1, 2, 9}), 1},
      {"a zero length", bytes({1, 0, 0}), 0},
  };
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  for (const Case& c : cases) {
    reset_modules();
    open_link(2);
    peer.send_ipx(0, TEST_SOCKET, 0, c.datagram);
    peer.send_ipx(0, TEST_SOCKET, 1, WirePeer::datagram({bytes({29})}, 9));
    arrive();
    uint8_t in[NET_BUFFER_BYTES];
    for (int i = 0; i < c.good_before; ++i) EXPECT_EQ(net_receive(in), 1) << c.what;
    EXPECT_EQ(net_receive(in), 1) << c.what;
    EXPECT_EQ(in[0], 29) << c.what << ": the next datagram is read";
    EXPECT_EQ(net_receive(in), 0) << c.what;
    // Each broken datagram raises error 2 once, however much of it was lost.
    EXPECT_EQ(ipx_error_counts[2], 1) << c.what;
  }
}

TEST_F(Link, TypesFrom100OnAreReturnedButNotCounted) {
  debug_mode = 1;
  WirePeer peer(base, 1);
  ASSERT_TRUE(peer.bound());
  open_link(2);
  peer.send_ipx(0, TEST_SOCKET, 0, WirePeer::datagram({bytes({100}), bytes({99})}, 9));
  arrive();
  uint8_t in[NET_BUFFER_BYTES];
  EXPECT_EQ(net_receive(in), 1);
  EXPECT_EQ(in[0], 100);
  EXPECT_EQ(net_receive(in), 1);
  EXPECT_EQ(net_type_counts[99].received, 1);
  // Type 100 was returned without being counted, so the type-99 message is the only one in the
  // frame count.
  EXPECT_EQ(net_frame_received, 1);
}

TEST_F(Link, SerialCodingRunsOfZerosAndItsLimits) {
  uint8_t buffer[256] = {};
  // 200 zeros: (0, 80), (0, 80), (0, 40) behind the length and the sum.
  ASSERT_EQ(net_compress(buffer, 200), 8);
  // Byte 0 is the coded length and byte 1 the sum of the decoded bytes, 0 for zeros. A zero is
  // followed by its run length, up to 80.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), bytes({8, 0, 0, 80, 0, 80, 0, 40}));

  // 100 bytes, the id included, cross; 101 do not.
  for (int length : {100, 101}) {
    uint8_t message[256];
    for (int i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i);
    const int coded = net_compress(message, length);
    ASSERT_GT(coded, 0);
    // Decodes in place into the same buffer.
    const int decoded = net_expand(message, coded);
    if (length == 100) {
      ASSERT_EQ(decoded, 100);
      for (int i = 0; i < length; ++i) ASSERT_EQ(message[i], i % 3 == 0 ? 0 : i) << i;
    } else {
      EXPECT_EQ(decoded, -2);
      // A failed decode puts 255 into byte 0.
      EXPECT_EQ(message[0], 255);
    }
  }
}

TEST_F(Link, BadSerialFramesAreRejectedBeforeWriting) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    int result;
  } cases[] = {
      {"good", bytes({6, 7, 5, 0, 2, 2}), 4},
      {"a coded length other than the frame's", bytes({7, 7, 5, 0, 2, 2}), -2},
      {"a count byte at its end", bytes({4, 5, 5, 0}), -2},
      {"a run above 80", bytes({4, 0, 0, 81}), -2},
      {"a wrong sum", bytes({6, 8, 5, 0, 2, 2}), -2},
      {"under 2 bytes", bytes({1}), -2},
      {"output past 100 bytes", bytes({6, 0, 0, 80, 0, 21}), -2},
  };
  for (const Case& c : cases) {
    uint8_t buffer[256] = {};
    std::copy(c.frame.begin(), c.frame.end(), buffer);
    EXPECT_EQ(net_expand(buffer, int(c.frame.size())), c.result) << c.what;
    if (c.result < 0) {
      EXPECT_EQ(buffer[0], 255) << c.what;
    }
  }
}

// The totals use types below 50 only: sent 12 + 4 = 16 and received 3 + 5 = 8, so type 60 is left
// out. The ACTUAL line sums the two frames: 4 + 2 = 6 and 2 + 7 = 9. PR's average is 9 / 2,
// truncated to 4.
TEST_F(Link, StatsLogFromCountedTraffic) {
  const auto dir = fresh_test_dir("vd_netstats");
  ASSERT_EQ(dos_chdir(("C:" + dir.string()).c_str()), 0);
  debug_mode = 1;
  clear_net_stats();
  // Each entry is {sent, received}.
  net_type_counts[0] = {12, 3};
  net_type_counts[10] = {4, 5};
  net_type_counts[60] = {9, 9};  // past the 50 types the file lists
  net_frame_sent = 4;
  net_frame_received = 2;
  net_end_frame();
  net_frame_sent = 2;
  net_frame_received = 7;
  net_end_frame();
  write_net_stats();
  std::string expected = "TYPE: SNT RCV\n";
  for (int type = 0; type < 50; ++type) {
    char line[32];
    const int sent = type == 0 ? 12 : type == 10 ? 4 : 0;
    const int received = type == 0 ? 3 : type == 10 ? 5 : 0;
    std::snprintf(line, sizeof line, "%2d: %2d  %2d\n", type, sent, received);
    expected += line;
  }
  expected += "TOTAL:  16 8\nACTUAL: 6 9\nPS - LO: 2  HI: 4  AVG: 3\nPR - LO: 2  HI: 7  AVG: 4\n";
  EXPECT_EQ(read_file(dir / "stats.log"), expected);
}

// Closing clears the link, socket and play flags as well as the driver's socket, so ipx_init can
// succeed again.
TEST_F(Link, CloseNetworkClosesTheSocketAndLeavesTheGame) {
  open_link(2);
  Close_Network();
  EXPECT_FALSE(ipx_socket_is_open());
  EXPECT_EQ(ipx_link, 0);
  EXPECT_EQ(ipx_socket_open, 0);
  EXPECT_EQ(play_mode, 0);
  EXPECT_EQ(ipx_init(TEST_SOCKET), IPX_OK) << "the socket can be opened again";
}

// A message the datagram cannot hold stops the program through the network's fatal stop: the
// text on the screen, the sound stopped, exit code 0.
TEST_F(Link, AMessageTooLongForTheDatagramIsFatal) {
  const auto dir = fresh_test_dir("vd_netfatal");
  // Rebuilds the machine with a text log on the network port base. A font and graphics follow so
  // the fatal stop has text to draw.
  dpmi_exit();
  MachineSettings s = headless_machine();
  s.net_port_base = base;
  s.text_log = (dir / "text.log").string();
  machine_init(s);
  dpmi_init();
  ASSERT_EQ(dos_chdir(("C:" + dir.string()).c_str()), 0);
  ASSERT_TRUE(datagen::write_font_pcx((dir / "font.pcx").string(), 8));
  load_font("font.pcx");
  graphics_init();
  open_link(2);

  // Static, because a lambda with no captures can reach only static storage, and the hook takes a
  // plain lambda.
  static bool sound_stopped;
  sound_stopped = false;
  const auto keep_hook = stop_sound_hook;
  stop_sound_hook = [] { sound_stopped = true; };
  // One byte longer than the longest message a datagram holds beside its count, length and id.
  std::vector<uint8_t> message(NET_BUFFER_BYTES - 5, 1);
  const int code = exit_code_of([&] { net_send_all(message.data(), int(message.size()), 0); });
  // Puts back the previous hook so later tests keep their own sound stop.
  stop_sound_hook = keep_hook;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sound_stopped);
  const std::string log = read_file(dir / "text.log");
  // The logged line holds the error text the stop printed.
  EXPECT_NE(log.find(" 100 100 255 Error filling send_buffer\n"), std::string::npos) << log;
}

}  // namespace
