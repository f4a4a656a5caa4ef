// The stand-in network card and its IPX driver (see machine/ipx.h).
#include "machine/ipx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <vector>

#include "machine/devices.h"
#include "machine/socket_look.h"
#include "machine/machine.h"
#include "machine/netwire.h"

namespace {

using RealClock = std::chrono::steady_clock;

constexpr uint8_t IPX_MULTIPLEX = 0x7A;
constexpr uint8_t IPX_INT = 0x7A;
constexpr uint16_t SOCKET_FIRST = 0x6900, SOCKET_LAST = 0x6999;
constexpr uint8_t OPEN_ALREADY = 0xFF, OPEN_TABLE_FULL = 0xFE;
constexpr uint8_t CODE_CANCELLED = 0xFC, CODE_BAD_FRAGMENT = 0xFD, CODE_NO_SOCKET = 0xFF;
constexpr uint8_t IN_USE_LISTENING = 0xFE;
constexpr size_t MAX_WAITING = 256;
// Blocks of delivered packets kept for the next to arrive.
constexpr size_t SPARE_PACKETS = 64;
constexpr int64_t SILENT_PEER_US = 60 * 1000000LL;
constexpr int BLOCKED_REPORT_MS = 20;
constexpr int64_t NEVER = INT64_MAX;

// Event control block fields the driver reads and writes.
constexpr int ECB_IN_USE = 8, ECB_CODE = 9, ECB_SOCKET = 10, ECB_IMMEDIATE = 28, ECB_FRAGMENTS = 34,
              ECB_FRAG_OFFSET = 36, ECB_FRAG_SEGMENT = 38, ECB_FRAG_SIZE = 40, ECB_BYTES = 42;

struct Waiting {
  std::vector<uint8_t> packet;
  int64_t due_us = 0;  // delivered once machine time has passed it
  int slot = 0;
  uint64_t order = 0;
};

struct Report {
  int64_t time_us = 0;
  uint32_t count = 0;
};

struct Peer {
  uint32_t sent = 0;      // packets sent to it
  uint32_t received = 0;  // packets received from it
  std::deque<Report> reports;
  int64_t time_us = 0;  // its newest report whose packets are all in
  RealClock::time_point heard{};
  bool heard_once = false;
  bool left = false;
};

struct Card {
  bool tried = false;
  UdpPort port;
  int slot = 0;
  int port_base = NET_DEFAULT_PORT_BASE;
  std::vector<std::string> hosts;
  std::set<uint16_t> open;
  std::vector<uint32_t> listens;  // ECB linear addresses, oldest first
  std::deque<Waiting> waiting;
  // The byte blocks of delivered packets, taken again by the next to arrive: packets come
  // every frame, and need no new block each.
  std::vector<std::vector<uint8_t>> spare_packets;
  uint64_t arrivals = 0;
  bool cut = false;
  int loss_percent = 0;
  uint32_t loss_state = 1;
  // Lockstep.
  int sync = 0;  // slots 0..sync-1 take part; 0: off
  int64_t latency_us = 20000;
  Peer peers[NET_SLOTS];
  int64_t reported_us = -1;
  SocketLook look;
  uint64_t reports_taken = 0;
  FILE* lost_log = nullptr;  // VD_NET_LOST, opened at the first packet lost
};

Card& card() {
  static Card c;
  return c;
}

bool syncing() { return card().sync > 0; }

uint8_t* ecb_at(const RealModeRegs& r) { return conv_ptr(uint32_t(r.es) * 16 + lo16(r.esi), ECB_BYTES); }
void set_al(RealModeRegs& r, uint8_t v) { r.eax = (r.eax & 0xFFFFFF00u) | v; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool bind_port() {
  Card& c = card();
  if (c.port.is_open()) return true;
  if (c.tried) return false;
  c.tried = true;
  return c.port.bind(c.port_base + c.slot, c.hosts.size() > 1);
}

bool draw_loss() {
  Card& c = card();
  if (c.loss_percent <= 0) return false;
  c.loss_state = c.loss_state * 1103515245u + 12345u;
  return int((c.loss_state >> 16) % 100) < c.loss_percent;
}

// A packet that a cut or the loss rate kept from leaving or arriving, for VD_NET_LOST.
void log_lost(const char* way, const uint8_t* packet, size_t size) {
  Card& c = card();
  const std::string& path = machine_settings().net_lost_log;
  if (path.empty()) return;
  if (!c.lost_log) c.lost_log = std::fopen(path.c_str(), "w");
  if (!c.lost_log) return;
  std::fprintf(c.lost_log, "%s %lld ", way, static_cast<long long>(machine_time_us() / 1000));
  for (size_t i = 0; i < size; ++i) std::fprintf(c.lost_log, "%02x", packet[i]);
  std::fputc('\n', c.lost_log);
  std::fflush(c.lost_log);
}

void send_datagram(int slot, const NetEnvelope& e, const uint8_t* body, size_t size) {
  Card& c = card();
  uint8_t out[NET_ENVELOPE_BYTES + IPX_MAX_PACKET_BYTES];
  net_put_envelope(out, e);
  if (size) std::memcpy(out + NET_ENVELOPE_BYTES, body, size);
  for (const std::string& host : c.hosts) c.port.send(host, c.port_base + slot, out, NET_ENVELOPE_BYTES + size);
  c.look.sent();
}

void report_time(int slot, int64_t time_us) {
  Card& c = card();
  NetEnvelope e;
  e.slot = c.slot;
  e.kind = NetKind::Time;
  e.time_us = time_us;
  e.count = c.peers[slot].sent;
  send_datagram(slot, e, nullptr, 0);
}

void report_all(int64_t time_us) {
  Card& c = card();
  for (int s = 0; s < c.sync; ++s)
    if (s != c.slot) report_time(s, time_us);
  c.reported_us = time_us;
}

void send_packet(const uint8_t* packet, size_t size, const uint8_t node[6]) {
  Card& c = card();
  const int to = net_node_slot(node);
  if (to == -2) return;
  NetEnvelope e;
  e.slot = c.slot;
  e.time_us = machine_time_us();
  for (int s = 0; s < NET_SLOTS; ++s) {
    if (to >= 0 && s != to) continue;
    if (c.cut || draw_loss()) {
      if (s != c.slot) log_lost("out", packet, size);
      continue;
    }
    ++c.peers[s].sent;
    send_datagram(s, e, packet, size);
  }
}

// A peer's reported time counts once every packet it had sent before it is in.
void settle(Peer& p) {
  while (!p.reports.empty() && p.received >= p.reports.front().count) {
    p.time_us = std::max(p.time_us, p.reports.front().time_us);
    p.reports.pop_front();
  }
}

// A datagram speaks for the slot whose port sent it, from a host of the network, and for no
// other: the card knows each slot's port, so a stranger cannot take a member's place.
bool sent_by_slot(const UdpSender& from, int slot) {
  const Card& c = card();
  return from.port == c.port_base + slot && std::find(c.hosts.begin(), c.hosts.end(), from.host) != c.hosts.end();
}

// An IPX packet carries the node of the slot that sent it.
bool from_own_node(const uint8_t* packet, int slot) {
  uint8_t node[6];
  net_slot_node(slot, node);
  return std::memcmp(packet + IPX_SRC_NODE, node, 6) == 0;
}

void read_datagrams() {
  Card& c = card();
  uint8_t in[NET_ENVELOPE_BYTES + IPX_MAX_PACKET_BYTES + 1];
  UdpSender from;
  for (;;) {
    const long n = c.port.receive(in, sizeof in, &from);
    if (n < 0) break;
    NetEnvelope e;
    if (n > long(NET_ENVELOPE_BYTES + IPX_MAX_PACKET_BYTES) || !net_get_envelope(in, size_t(n), e)) continue;
    if (!sent_by_slot(from, e.slot)) continue;
    Peer& p = c.peers[e.slot];
    p.heard = RealClock::now();
    p.heard_once = true;
    if (e.kind == NetKind::Time) {
      ++c.reports_taken;
      p.reports.push_back({e.time_us, e.count});
      settle(p);
      continue;
    }
    ++p.received;
    settle(p);
    const size_t size = size_t(n) - NET_ENVELOPE_BYTES;
    if (size < IPX_HEADER_BYTES || c.waiting.size() >= MAX_WAITING) continue;
    if (!from_own_node(in + NET_ENVELOPE_BYTES, e.slot)) continue;
    Waiting w;
    if (!c.spare_packets.empty()) {
      w.packet = std::move(c.spare_packets.back());
      c.spare_packets.pop_back();
    }
    w.packet.assign(in + NET_ENVELOPE_BYTES, in + n);
    w.due_us = syncing() && e.slot < c.sync ? e.time_us + c.latency_us : -1;
    w.slot = e.slot;
    w.order = c.arrivals++;
    c.waiting.push_back(std::move(w));
  }
}

// Hands the packets that are due to the listens of their sockets, in time, slot and arrival
// order.
void deliver() {
  Card& c = card();
  if (c.waiting.empty()) return;
  if (syncing()) {
    // The arrival order tells every two packets apart, so a plain sort keeps the order a stable
    // one would; and the queue is mostly in order already, so it is looked at first. (A stable
    // sort takes a buffer from the heap at each of the many calls in a frame.)
    const auto earlier = [](const Waiting& a, const Waiting& b) {
      if (a.due_us != b.due_us) return a.due_us < b.due_us;
      return a.slot != b.slot ? a.slot < b.slot : a.order < b.order;
    };
    if (!std::is_sorted(c.waiting.begin(), c.waiting.end(), earlier))
      std::sort(c.waiting.begin(), c.waiting.end(), earlier);
  }
  const int64_t now = machine_time_us();
  // A packet gone from the queue leaves its block for the next to arrive.
  const auto gone = [&c](std::deque<Waiting>::iterator it) {
    if (c.spare_packets.size() < SPARE_PACKETS) c.spare_packets.push_back(std::move(it->packet));
    return c.waiting.erase(it);
  };
  for (auto it = c.waiting.begin(); it != c.waiting.end();) {
    if (it->due_us >= now) break;
    // A cut loses what falls due while it lasts: under the lockstep that is a machine time, the
    // same in every run, where the moment a datagram is read is not.
    if (c.cut) {
      log_lost("in", it->packet.data(), it->packet.size());
      it = gone(it);
      continue;
    }
    const uint16_t socket = be16(it->packet.data() + IPX_DEST_SOCKET);
    if (!c.open.count(socket)) {
      it = gone(it);
      continue;
    }
    uint8_t* ecb = nullptr;
    for (auto l = c.listens.begin(); l != c.listens.end();) {
      uint8_t* candidate = conv_ptr(*l, ECB_BYTES);
      // A block the program took back (in-use no longer FEh) no longer listens.
      if (!candidate || candidate[ECB_IN_USE] != IN_USE_LISTENING) {
        l = c.listens.erase(l);
        continue;
      }
      if (be16(candidate + ECB_SOCKET) == socket) {
        ecb = candidate;
        c.listens.erase(l);
        break;
      }
      ++l;
    }
    if (!ecb) {
      ++it;
      continue;
    }
    const uint32_t size = le16(ecb + ECB_FRAG_SIZE);
    const uint32_t at = uint32_t(le16(ecb + ECB_FRAG_SEGMENT)) * 16 + le16(ecb + ECB_FRAG_OFFSET);
    const uint32_t length = std::min<uint32_t>(size, uint32_t(it->packet.size()));
    uint8_t* fragment = conv_ptr(at, std::max<uint32_t>(length, 1));
    if (fragment && length) std::memcpy(fragment, it->packet.data(), length);
    ecb[ECB_CODE] = fragment && length == it->packet.size() ? 0 : CODE_BAD_FRAGMENT;
    ecb[ECB_IN_USE] = 0;
    it = gone(it);
  }
}

void do_send(RealModeRegs& r) {
  Card& c = card();
  uint8_t* ecb = ecb_at(r);
  if (!ecb) return;
  const uint32_t size = le16(ecb + ECB_FRAG_SIZE);
  const uint32_t at = uint32_t(le16(ecb + ECB_FRAG_SEGMENT)) * 16 + le16(ecb + ECB_FRAG_OFFSET);
  uint8_t* packet = size >= IPX_HEADER_BYTES && size <= IPX_MAX_PACKET_BYTES ? conv_ptr(at, size) : nullptr;
  ecb[ECB_IN_USE] = 0;
  if (!packet || le16(ecb + ECB_FRAGMENTS) != 1) {
    ecb[ECB_CODE] = CODE_BAD_FRAGMENT;
    return;
  }
  put_be16(packet + IPX_CHECKSUM, 0xFFFF);
  put_be16(packet + IPX_LENGTH, static_cast<uint16_t>(size));
  put_be32(packet + IPX_SRC_NETWORK, IPX_STAND_IN_NETWORK);
  net_slot_node(c.slot, packet + IPX_SRC_NODE);
  std::memcpy(packet + IPX_SRC_SOCKET, ecb + ECB_SOCKET, 2);
  if (c.port.is_open()) send_packet(packet, size, ecb + ECB_IMMEDIATE);
  ecb[ECB_CODE] = 0;
}

void do_listen(RealModeRegs& r) {
  Card& c = card();
  uint8_t* ecb = ecb_at(r);
  if (!ecb) return;
  if (!c.open.count(be16(ecb + ECB_SOCKET))) {
    ecb[ECB_IN_USE] = 0;
    ecb[ECB_CODE] = CODE_NO_SOCKET;
    return;
  }
  ecb[ECB_IN_USE] = IN_USE_LISTENING;
  ecb[ECB_CODE] = 0;
  const uint32_t linear = uint32_t(r.es) * 16 + lo16(r.esi);
  c.listens.erase(std::remove(c.listens.begin(), c.listens.end(), linear), c.listens.end());
  c.listens.push_back(linear);
}

void do_close(uint16_t socket) {
  Card& c = card();
  c.open.erase(socket);
  for (auto l = c.listens.begin(); l != c.listens.end();) {
    uint8_t* ecb = conv_ptr(*l, ECB_BYTES);
    if (ecb && be16(ecb + ECB_SOCKET) == socket) {
      if (ecb[ECB_IN_USE] == IN_USE_LISTENING) {
        ecb[ECB_IN_USE] = 0;
        ecb[ECB_CODE] = CODE_CANCELLED;
      }
      l = c.listens.erase(l);
    } else {
      ++l;
    }
  }
}

void driver(RealModeRegs& r) {
  Card& c = card();
  if (!c.port.is_open()) return;
  switch (lo16(r.ebx)) {
    case 0: {  // open socket; DX holds it byte-swapped
      const uint16_t dx = lo16(r.edx);
      const uint16_t socket = static_cast<uint16_t>(dx >> 8 | dx << 8);
      if (socket < SOCKET_FIRST || socket > SOCKET_LAST) {
        set_al(r, OPEN_TABLE_FULL);
      } else if (c.open.count(socket)) {
        set_al(r, OPEN_ALREADY);
      } else {
        c.open.insert(socket);
        set_al(r, 0);
      }
      return;
    }
    case 1: {
      const uint16_t dx = lo16(r.edx);
      do_close(static_cast<uint16_t>(dx >> 8 | dx << 8));
      return;
    }
    case 3:
      do_send(r);
      return;
    case 4:
      do_listen(r);
      return;
    case 9: {
      uint8_t* out = conv_ptr(uint32_t(r.es) * 16 + lo16(r.esi), 10);
      if (!out) return;
      put_be32(out, IPX_STAND_IN_NETWORK);
      net_slot_node(c.slot, out + 4);
      return;
    }
    default:
      return;
  }
}

void report_at_exit() { ipx_detach(); }

// Under the lockstep no machine starts before every other one is up, so none sends to a port
// not bound yet.
void wait_for_peers() {
  Card& c = card();
  const auto give_up = RealClock::now() + std::chrono::microseconds(SILENT_PEER_US);
  auto all_up = [&] {
    for (int s = 0; s < c.sync; ++s)
      if (s != c.slot && !c.peers[s].heard_once) return false;
    return true;
  };
  while (!all_up() && RealClock::now() < give_up) {
    report_all(0);
    c.port.wait_readable(BLOCKED_REPORT_MS);
    read_datagrams();
  }
  report_all(0);
}

}  // namespace

void ipx_attach() {
  Card& c = card();
  ipx_detach();
  c.~Card();
  new (&c) Card();
  const MachineSettings& s = machine_settings();
  if (!s.ipx) return;
  c.slot = s.net_slot;
  c.port_base = s.net_port_base;
  c.hosts = {"127.0.0.1"};
  for (const std::string& h : s.net_peers)
    if (h != "127.0.0.1") c.hosts.push_back(h);
  c.loss_state = uint32_t(c.slot) + 1;
  c.latency_us = int64_t(std::max(1, s.net_latency_ms)) * 1000;
  if (s.clock == ClockKind::Virtual && s.net_sync > 0 && c.slot < s.net_sync) {
    c.sync = std::min(s.net_sync, NET_SLOTS);
    if (!bind_port()) c.sync = 0;
    static bool registered = false;
    if (!registered) std::atexit(report_at_exit);
    registered = true;
    if (c.sync > 0) wait_for_peers();
    for (Peer& p : c.peers) p.heard = RealClock::now();
  }
  machine_set_multiplex(IPX_MULTIPLEX, [](RealModeRegs& r) {
    if (lo8(r.eax) == 0 && bind_port()) set_al(r, 0xFF);
  });
  machine_set_real_int(IPX_INT, driver);
}

void ipx_detach() {
  Card& c = card();
  if (c.sync > 0 && c.port.is_open()) report_all(NEVER);
  c.sync = 0;
  c.port.close();
  if (c.lost_log) std::fclose(c.lost_log);
  c.lost_log = nullptr;
}

void ipx_pump() {
  Card& c = card();
  if (!c.port.is_open()) return;
  if (c.look.due(machine_time_us())) read_datagrams();
  deliver();
}

uint64_t ipx_reports_taken() { return card().reports_taken; }

bool ipx_card_bound() { return card().port.is_open(); }
int ipx_card_waiting() { return static_cast<int>(card().waiting.size()); }

int64_t ipx_sync_step(int64_t now, int64_t target) {
  Card& c = card();
  if (!syncing() || target <= now) return target;
  const int64_t step = std::min(target, now + c.latency_us);
  const int64_t need = step - c.latency_us;
  auto ready = [&] {
    for (int s = 0; s < c.sync; ++s) {
      Peer& p = c.peers[s];
      if (s == c.slot || p.left) continue;
      if (p.time_us < need) {
        if (RealClock::now() - p.heard > std::chrono::microseconds(SILENT_PEER_US)) {
          p.left = true;
          continue;
        }
        return false;
      }
    }
    return true;
  };
  read_datagrams();
  if (ready()) return step;
  report_all(now);
  auto last_report = RealClock::now();
  while (c.port.is_open() && !ready()) {
    c.port.wait_readable(BLOCKED_REPORT_MS);
    read_datagrams();
    if (RealClock::now() - last_report >= std::chrono::milliseconds(BLOCKED_REPORT_MS)) {
      report_all(now);
      last_report = RealClock::now();
    }
  }
  return step;
}

void ipx_time_reached(int64_t now) {
  Card& c = card();
  if (!syncing()) return;
  const int64_t half = std::max<int64_t>(c.latency_us / 2, 1);
  if (c.reported_us < 0 || now / half != c.reported_us / half) report_all(now);
}

std::string ipx_script_command(const std::string& command, bool run) {
  std::istringstream in(command);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.size() == 2 && (w[1] == "cut" || w[1] == "restore")) {
    if (run) card().cut = w[1] == "cut";
    return "";
  }
  if (w.size() == 3 && w[1] == "loss") {
    char* end = nullptr;
    const long percent = std::strtol(w[2].c_str(), &end, 10);
    if (end == w[2].c_str() || *end || percent < 0 || percent > 100) return "expected net loss <0..100>";
    if (run) card().loss_percent = static_cast<int>(percent);
    return "";
  }
  return "expected net cut, net restore or net loss <percent>";
}
