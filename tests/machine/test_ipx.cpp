// The stand-in network card: the installation check beside the CD extensions, the IPX
// driver's socket, send, listen and address calls, and packets between slots over UDP, each taken
// only from the slot that sent it.
#include "machine/ipx.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/netwire.h"
#include "tests/support/net_ports.h"
#include "tests/support/test_support.h"

namespace {

// Control blocks and packet buffers sit at fixed, separate addresses, so a send and a listen can
// be pending at the same time.
constexpr uint32_t SEND_ECB = 0x2000, SEND_PACKET = 0x2100;  // linear addresses in low memory
constexpr uint32_t LISTEN_ECB = 0x3000, LISTEN_PACKET = 0x3100;
constexpr uint32_t ADDRESS = 0x4000;

// DPMI function 0300h simulates a real-mode interrupt: BL carries the interrupt number and ES:EDI
// points to the register structure, which the call updates and this returns.
RealModeRegs real_int(uint8_t intno, RealModeRegs r) {
  CpuRegs c;
  c.eax = 0x0300;
  c.ebx = intno;
  c.es_edi = &r;
  int386x(0x31, c);
  return r;
}

// INT 2Fh with AX=7A00h is the IPX installation check; AL comes back FFh when a driver is present.
uint8_t install_check() {
  RealModeRegs r{};
  r.eax = 0x7A00;
  return static_cast<uint8_t>(real_int(0x2F, r).eax);
}

// BX=0 opens a socket. The socket number is passed byte-swapped into network order, so 6900h goes
// in as 0069h. Returns AL: 00h opened, FFh already open, FEh outside the range.
uint8_t open_socket(uint16_t socket) {
  RealModeRegs r{};
  r.ebx = 0;
  r.edx = static_cast<uint16_t>(socket >> 8 | socket << 8);
  return static_cast<uint8_t>(real_int(0x7A, r).eax);
}

// BX=1 closes a socket, passed in the same swapped order as for an open.
void close_socket(uint16_t socket) {
  RealModeRegs r{};
  r.ebx = 1;
  r.edx = static_cast<uint16_t>(socket >> 8 | socket << 8);
  real_int(0x7A, r);
}

// ES:SI points to the control block. ES is the address shifted right by 4 and SI its low four
// bits, so 2000h becomes 0200h:0000h.
void call_ecb(uint16_t bx, uint32_t ecb) {
  RealModeRegs r{};
  r.ebx = bx;
  r.es = static_cast<uint16_t>(ecb >> 4);
  r.esi = ecb & 15;
  real_int(0x7A, r);
}

// Short name for conv_ptr, covering one byte unless a size is given.
uint8_t* mem(uint32_t linear, uint32_t size = 1) { return conv_ptr(linear, size); }

// An event control block for `socket` whose fragment of `size` bytes lies at `packet`.
void make_ecb(uint32_t ecb, uint16_t socket, uint32_t packet, uint16_t size, const uint8_t node[6] = nullptr) {
  // Clears all 42 bytes, so the in-use flag (byte 8) and completion code (byte 9) start at zero.
  // The socket goes at 10 in network order and the immediate address at 28.
  uint8_t* e = mem(ecb, 42);
  std::memset(e, 0, 42);
  put_be16(e + 10, socket);
  if (node) std::memcpy(e + 28, node, 6);
  // One fragment, whose far pointer is stored as offset then segment with the offset kept below
  // 16; its size goes at 40.
  e[34] = 1;
  e[36] = static_cast<uint8_t>(packet & 15);
  e[38] = static_cast<uint8_t>(packet >> 4);
  e[39] = static_cast<uint8_t>(packet >> 12);
  e[40] = static_cast<uint8_t>(size);
  e[41] = static_cast<uint8_t>(size >> 8);
}

// A send of `data` to `node` on `socket` from the machine's card; the completion code.
uint8_t send(uint16_t socket, const uint8_t node[6], const std::vector<uint8_t>& data) {
  // The fragment covers the header plus the data; IPX_HEADER_BYTES is 30, as the size limits in
  // ListenAndSendCompletionCodes show.
  const uint16_t size = static_cast<uint16_t>(IPX_HEADER_BYTES + data.size());
  make_ecb(SEND_ECB, socket, SEND_PACKET, size, node);
  uint8_t* p = mem(SEND_PACKET, 600);
  std::memset(p, 0, IPX_HEADER_BYTES);
  put_be16(p + IPX_DEST_SOCKET, socket);
  std::memcpy(p + IPX_DEST_NODE, node, 6);
  if (!data.empty()) std::memcpy(p + IPX_HEADER_BYTES, data.data(), data.size());
  // BX=3 sends. The completion code is read from byte 9 once the call returns.
  call_ecb(3, SEND_ECB);
  return mem(SEND_ECB, 42)[9];
}

// A datagram as another slot's card sends it.
std::vector<uint8_t> datagram(int from_slot, uint16_t socket, const std::vector<uint8_t>& data) {
  // The envelope comes first, then an IPX header with only checksum FFFFh, length, destination
  // socket and source node filled in, then the data.
  std::vector<uint8_t> d(NET_ENVELOPE_BYTES + IPX_HEADER_BYTES + data.size(), 0);
  NetEnvelope e;
  e.slot = from_slot;
  net_put_envelope(d.data(), e);
  uint8_t* p = d.data() + NET_ENVELOPE_BYTES;
  put_be16(p + IPX_CHECKSUM, 0xFFFF);
  put_be16(p + IPX_LENGTH, static_cast<uint16_t>(IPX_HEADER_BYTES + data.size()));
  put_be16(p + IPX_DEST_SOCKET, socket);
  // The source node is the sending slot's node. APacketSpeaksOnlyForTheSlotWhosePortSentIt
  // overwrites it to test mismatches.
  net_slot_node(from_slot, p + IPX_SRC_NODE);
  std::copy(data.begin(), data.end(), p + IPX_HEADER_BYTES);
  return d;
}

// Waits (real time, bounded) until a datagram waits at the port; its bytes or nothing.
std::vector<uint8_t> receive(UdpPort& port, int wait_ms = 1000) {
  // Returns an empty vector both on timeout and on a receive error, so callers treat "nothing
  // arrived" and failure alike.
  std::vector<uint8_t> in(2048);
  if (!port.wait_readable(wait_ms)) return {};
  const long n = port.receive(in.data(), in.size());
  if (n < 0) return {};
  in.resize(size_t(n));
  return in;
}

// Pumps the machine until the listen completes or a second of real time has passed.
bool listen_completes() {
  // 200 polls 5 ms apart. Byte 8 is the in-use flag, which drops to zero when the listen
  // completes.
  for (int i = 0; i < 200; ++i) {
    ipx_pump();
    if (mem(LISTEN_ECB, 42)[8] == 0) return true;
    usleep(5000);
  }
  return false;
}

class IpxCard : public testing::Test {
 protected:
  // Every slot's port is base plus the slot number, from a per-test base. A cd folder is given
  // only where the CD extensions are tested.
  void start(int slot, bool ipx = true, const std::string& cd = "") {
    MachineSettings s = headless_machine();
    s.net_slot = slot;
    s.net_port_base = base;
    s.ipx = ipx;
    s.cd_folder = cd;
    machine_init(s);
  }
  // This machine on slot 0 with socket 6900h open, and a bare port on slot 1 (`peer`).
  void open_beside_peer() {
    // The peer binds slot 1's port before the machine starts, so the machine's sends to slot 1
    // land on it.
    ASSERT_TRUE(peer.bind(base + 1));
    start(0);
    ASSERT_EQ(install_check(), 0xFF);
    ASSERT_EQ(open_socket(0x6900), 0);
  }
  void TearDown() override { machine_shutdown(); }
  // Taken once per fixture instance, so each test uses the same base throughout.
  int base = test_port_base();
  UdpPort peer;
};

TEST_F(IpxCard, InstallationCheckAnswersBesideTheCdExtensions) {
  const auto disc = fresh_test_dir("vd_ipx_cd");
  struct Case {
    bool ipx;
    uint8_t al;
  } cases[] = {{true, 0xFF}, {false, 0x00}};
  for (const Case& c : cases) {
    start(0, c.ipx, disc.string());
    EXPECT_EQ(install_check(), c.al) << c.ipx;
    RealModeRegs r{};
    r.eax = 0x1500;
    // INT 2Fh with AX=1500h is the CD-ROM installation check, with BX the drive count. It must
    // answer the same way whether or not IPX is on.
    r = real_int(0x2F, r);
    EXPECT_EQ(lo16(r.ebx), 1) << "the CD extensions still answer";
    machine_shutdown();
  }
}

TEST_F(IpxCard, ATakenSlotHasNoDriver) {
  UdpPort taken;
  // Slot 5's port is already bound, so the card cannot bind it, and the machine reports no IPX
  // driver rather than failing to start.
  ASSERT_TRUE(taken.bind(base + 5));
  start(5);
  EXPECT_EQ(install_check(), 0);
  EXPECT_FALSE(ipx_card_bound());
}

TEST_F(IpxCard, SocketsOpenOnceInsideTheDriversRange) {
  start(0);
  ASSERT_EQ(install_check(), 0xFF);
  EXPECT_EQ(open_socket(0x6900), 0x00);
  EXPECT_EQ(open_socket(0x6900), 0xFF) << "already open";
  EXPECT_EQ(open_socket(0x6999), 0x00);
  EXPECT_EQ(open_socket(0x6A00), 0xFE) << "outside 6900h..6999h";
  EXPECT_EQ(open_socket(0x68FF), 0xFE);
  close_socket(0x6900);
  EXPECT_EQ(open_socket(0x6900), 0x00) << "open again after a close";
}

TEST_F(IpxCard, AddressIsNetworkOneAndTheSlotsNode) {
  start(6);
  ASSERT_EQ(install_check(), 0xFF);
  call_ecb(9, ADDRESS);
  // The first four bytes are network 1. The node's first byte is the slot plus one, so slot 6
  // gives 7.
  const uint8_t expected[10] = {0, 0, 0, 1, 7, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(mem(ADDRESS, 10), expected, 10));
}

TEST_F(IpxCard, ListenAndSendCompletionCodes) {
  start(0);
  ASSERT_EQ(install_check(), 0xFF);
  make_ecb(LISTEN_ECB, 0x6901, LISTEN_PACKET, 576);
  // BX=4 listens. On a closed socket the listen completes at once with FFh.
  call_ecb(4, LISTEN_ECB);
  EXPECT_EQ(mem(LISTEN_ECB, 42)[8], 0x00);
  EXPECT_EQ(mem(LISTEN_ECB, 42)[9], 0xFF) << "a listen on a closed socket";

  ASSERT_EQ(open_socket(0x6901), 0);
  call_ecb(4, LISTEN_ECB);
  // FEh in byte 8 means the listen is pending; closing the socket completes it with FCh.
  EXPECT_EQ(mem(LISTEN_ECB, 42)[8], 0xFE) << "pending";
  close_socket(0x6901);
  EXPECT_EQ(mem(LISTEN_ECB, 42)[8], 0x00);
  EXPECT_EQ(mem(LISTEN_ECB, 42)[9], 0xFC) << "the close ends the listen";

  ASSERT_EQ(open_socket(0x6901), 0);
  const uint8_t node[6] = {2, 0, 0, 0, 0, 0};
  struct Case {
    uint16_t fragment;
    uint8_t code;
  } cases[] = {{29, 0xFD}, {30, 0x00}, {576, 0x00}, {577, 0xFD}};
  for (const Case& c : cases) {
    make_ecb(SEND_ECB, 0x6901, SEND_PACKET, c.fragment, node);
    // Presetting the in-use flag shows that a send clears it even when it fails.
    mem(SEND_ECB, 42)[8] = 0xFF;
    call_ecb(3, SEND_ECB);
    EXPECT_EQ(mem(SEND_ECB, 42)[8], 0x00) << c.fragment;
    EXPECT_EQ(mem(SEND_ECB, 42)[9], c.code) << c.fragment;
  }
}

TEST_F(IpxCard, UnicastCarriesTheFilledHeader) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  const uint8_t node[6] = {2, 0, 0, 0, 0, 0};
  // Node 2 is slot 1, the peer.
  EXPECT_EQ(send(0x6900, node, {1, 2, 3, 4, 5}), 0);
  const std::vector<uint8_t> got = receive(peer);
  // 35 is the 30 header bytes plus the five data bytes.
  ASSERT_EQ(got.size(), size_t(NET_ENVELOPE_BYTES + 35));
  NetEnvelope e;
  ASSERT_TRUE(net_get_envelope(got.data(), got.size(), e));
  EXPECT_EQ(e.slot, 0);
  EXPECT_EQ(e.kind, NetKind::Packet);
  const uint8_t* p = got.data() + NET_ENVELOPE_BYTES;
  // The card fills the checksum, length, network 1 and the source node and socket, including
  // fields the test left zero.
  const uint8_t header[30] = {0xFF, 0xFF, 0, 35, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x69, 0x00,
                              0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0x69, 0x00};
  EXPECT_EQ(0, std::memcmp(p, header, 30));
  EXPECT_EQ(p[34], 5);
}

TEST_F(IpxCard, SendToAnEmptySlotCompletes) {
  start(0);
  ASSERT_EQ(install_check(), 0xFF);
  ASSERT_EQ(open_socket(0x6900), 0);
  // Node 20 names a slot with no port bound, and node zero names no slot; both sends still report
  // success.
  const uint8_t node[6] = {20, 0, 0, 0, 0, 0};
  EXPECT_EQ(send(0x6900, node, {9}), 0);
  const uint8_t nobody[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(send(0x6900, nobody, {9}), 0) << "a cleared address sends nowhere";
}

TEST_F(IpxCard, BroadcastFromSlotThreeReachesEverySlotItselfToo) {
  std::vector<UdpPort> others(NET_SLOTS);
  for (int s = 0; s < NET_SLOTS; ++s)
    if (s != 3) {
      // Every other slot's port is bound, so the broadcast can be checked at each one.
      ASSERT_TRUE(others[size_t(s)].bind(base + s)) << s;
    }
  start(3);
  ASSERT_EQ(install_check(), 0xFF);
  ASSERT_EQ(open_socket(0x6900), 0);
  make_ecb(LISTEN_ECB, 0x6900, LISTEN_PACKET, 576);
  call_ecb(4, LISTEN_ECB);
  const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(send(0x6900, all, {42}), 0);
  for (int s = 0; s < NET_SLOTS; ++s) {
    if (s == 3) continue;
    const std::vector<uint8_t> got = receive(others[size_t(s)]);
    // 31 is the 30-byte header plus the single data byte.
    ASSERT_EQ(got.size(), size_t(NET_ENVELOPE_BYTES + 31)) << s;
    EXPECT_EQ(got.back(), 42) << s;
  }
  // The sender's own pending listen receives the broadcast, with source node 4 (slot 3 plus one).
  ASSERT_TRUE(listen_completes()) << "the sender's own card hears its broadcast";
  EXPECT_EQ(mem(LISTEN_ECB, 42)[9], 0);
  EXPECT_EQ(mem(LISTEN_PACKET, 31)[IPX_SRC_NODE], 4);
  EXPECT_EQ(mem(LISTEN_PACKET, 31)[30], 42);
}

TEST_F(IpxCard, ReceivedPacketsMeetListensOfTheirSocket) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  // For a socket not open here: dropped.
  auto closed = datagram(1, 0x6905, {7});
  peer.send("127.0.0.1", base, closed.data(), closed.size());
  // Too long for the listen's fragment: cut, FDh.
  auto longer = datagram(1, 0x6900, std::vector<uint8_t>(40, 3));
  peer.send("127.0.0.1", base, longer.data(), longer.size());
  // Gives the datagrams time to arrive before a single pump reads them.
  usleep(20000);
  ipx_pump();
  EXPECT_EQ(ipx_card_waiting(), 1) << "the packet for the open socket waits for a listen";
  make_ecb(LISTEN_ECB, 0x6900, LISTEN_PACKET, 50);
  // Fills past the 50-byte fragment so that any write beyond it shows up as a changed byte.
  std::memset(mem(LISTEN_PACKET, 80), 0xEE, 80);
  call_ecb(4, LISTEN_ECB);
  ASSERT_TRUE(listen_completes());
  // The 70-byte packet is cut to the fragment's 50 bytes and completes with FDh; byte 49 is data,
  // byte 50 is untouched.
  EXPECT_EQ(mem(LISTEN_ECB, 42)[9], 0xFD);
  EXPECT_EQ(mem(LISTEN_PACKET, 80)[49], 3);
  EXPECT_EQ(mem(LISTEN_PACKET, 80)[50], 0xEE) << "nothing past the fragment";
  EXPECT_EQ(ipx_card_waiting(), 0);
}

TEST_F(IpxCard, AtMost256PacketsWaitAndJunkIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  // A short datagram that is not a valid envelope is dropped and not counted as waiting.
  const uint8_t junk[] = {'V', 'N', 40, 0, 1, 2, 3};
  peer.send("127.0.0.1", base, junk, sizeof junk);
  auto d = datagram(1, 0x6900, {1});
  for (int i = 0; i < 300; ++i) peer.send("127.0.0.1", base, d.data(), d.size());
  usleep(50000);
  ipx_pump();
  // Of the 300 valid packets only 256 are kept while no listen takes them.
  EXPECT_EQ(ipx_card_waiting(), 256);
}

// The card knows every slot's port: a packet is taken only from the port of the slot its
// envelope names and with that slot's node as its IPX source. Whoever copies a member's
// envelope and node from another port (another machine's, or one outside the network) is not
// that member.
TEST_F(IpxCard, APacketSpeaksOnlyForTheSlotWhosePortSentIt) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  UdpPort slot2;
  ASSERT_TRUE(slot2.bind(base + 2));
  // An unbound UDP socket gets an ephemeral port on its first sendto, which is not the port of any
  // slot.
  const int stranger = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);  // any free port
  ASSERT_GE(stranger, 0);
  auto send_from = [&](int from, const std::vector<uint8_t>& d) {
    if (from == 1) peer.send("127.0.0.1", base, d.data(), d.size());
    if (from == 2) slot2.send("127.0.0.1", base, d.data(), d.size());
    if (from < 0) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(base));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      (void)::sendto(stranger, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  };
  struct Case {
    const char* what;
    int port_slot;      // the slot whose port sends, -1 a port of no slot
    int envelope_slot;  // the slot the envelope names
    int node_slot;      // the slot whose node the IPX header names
    bool taken;
  };
  // A packet is taken only when the sending port, the envelope and the IPX source node all name
  // the same slot; each case changes one of them.
  const Case cases[] = {
      {"slot 1 as itself", 1, 1, 1, true},
      {"slot 1 with slot 2's node", 1, 1, 2, false},
      {"slot 2 as slot 1", 2, 1, 1, false},
      {"slot 2 naming itself with slot 1's node", 2, 2, 1, false},
      {"a port of no slot as slot 1", -1, 1, 1, false},
      {"slot 2 as itself", 2, 2, 2, true},
  };
  int waiting = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> d = datagram(c.envelope_slot, 0x6900, {7});
    // Overwrites the source node that datagram set from the envelope slot.
    net_slot_node(c.node_slot, d.data() + NET_ENVELOPE_BYTES + IPX_SRC_NODE);
    send_from(c.port_slot, d);
    usleep(20000);
    ipx_pump();
    // Counts the accepted packets so far, since earlier ones still wait with no listen to take
    // them.
    waiting += c.taken ? 1 : 0;
    EXPECT_EQ(ipx_card_waiting(), waiting);
  }
  ::close(stranger);
}

TEST_F(IpxCard, CutLosesPacketsBothWaysUntilRestored) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  const uint8_t node[6] = {2, 0, 0, 0, 0, 0};
  // While the network is cut, sends still succeed but nothing leaves, and arriving packets are
  // dropped.
  ASSERT_EQ(ipx_script_command("net cut", true), "");
  EXPECT_EQ(send(0x6900, node, {1}), 0) << "a lost packet is no failure";
  EXPECT_TRUE(receive(peer, 100).empty());
  auto d = datagram(1, 0x6900, {1});
  peer.send("127.0.0.1", base, d.data(), d.size());
  usleep(20000);
  ipx_pump();
  EXPECT_EQ(ipx_card_waiting(), 0);
  ASSERT_EQ(ipx_script_command("net restore", true), "");
  EXPECT_EQ(send(0x6900, node, {1}), 0);
  EXPECT_FALSE(receive(peer).empty());
  // Bad commands return a non-empty message: a loss above 100 and an unknown word.
  EXPECT_NE(ipx_script_command("net loss 101", false), "");
  EXPECT_NE(ipx_script_command("net jam", false), "");
}

TEST_F(IpxCard, LossDropsAShareOfTheSends) {
  ASSERT_NO_FATAL_FAILURE(open_beside_peer());
  ASSERT_EQ(ipx_script_command("net loss 50", true), "");
  const uint8_t node[6] = {2, 0, 0, 0, 0, 0};
  // 200 sends at 50% loss. The bounds 60 to 140 leave room for chance either way.
  for (int i = 0; i < 200; ++i) send(0x6900, node, {1});
  int arrived = 0;
  while (!receive(peer, 100).empty()) ++arrived;
  EXPECT_GT(arrived, 60);
  EXPECT_LT(arrived, 140);
}

}  // namespace
