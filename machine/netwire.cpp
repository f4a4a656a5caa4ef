// The stand-in network's datagrams and the host's UDP ports behind them.
#include "machine/netwire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// True only for dotted IPv4 text; host names are not resolved.
bool ipv4(const std::string& host, in_addr& out) { return inet_pton(AF_INET, host.c_str(), &out) == 1; }

}  // namespace

// Writes 16 bytes: "VN", slot, kind, then time_us as 8 little-endian bytes and count as 4
// little-endian bytes.
void net_put_envelope(uint8_t* out, const NetEnvelope& e) {
  out[0] = 'V';
  out[1] = 'N';
  out[2] = static_cast<uint8_t>(e.slot);
  out[3] = static_cast<uint8_t>(e.kind);
  const uint64_t t = static_cast<uint64_t>(e.time_us);
  for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<uint8_t>(t >> (8 * i));
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(e.count >> (8 * i));
}

// Rejects short input, a wrong tag, a slot of NET_SLOTS or more, or a kind above Time; e is
// written only after every check passes.
bool net_get_envelope(const uint8_t* in, size_t size, NetEnvelope& e) {
  if (size < NET_ENVELOPE_BYTES || in[0] != 'V' || in[1] != 'N') return false;
  if (in[2] >= NET_SLOTS || in[3] > static_cast<uint8_t>(NetKind::Time)) return false;
  e.slot = in[2];
  e.kind = static_cast<NetKind>(in[3]);
  uint64_t t = 0;
  for (int i = 0; i < 8; ++i) t |= uint64_t(in[4 + i]) << (8 * i);
  e.time_us = static_cast<int64_t>(t);
  e.count = 0;
  for (int i = 0; i < 4; ++i) e.count |= uint32_t(in[12 + i]) << (8 * i);
  return true;
}

// Slot 0 gives node 01 00 00 00 00 00.
void net_slot_node(int slot, uint8_t node[6]) {
  std::memset(node, 0, 6);
  node[0] = static_cast<uint8_t>(slot + 1);
}

// Returns -1 for the all-FFh broadcast node, the slot for a node made by net_slot_node (03 00 00
// 00 00 00 gives 2), and -2 for anything else.
int net_node_slot(const uint8_t node[6]) {
  bool all = true, rest_zero = true;
  for (int i = 0; i < 6; ++i) all = all && node[i] == 0xFF;
  for (int i = 1; i < 6; ++i) rest_zero = rest_zero && node[i] == 0;
  if (all) return -1;
  if (rest_zero && node[0] >= 1 && node[0] <= NET_SLOTS) return node[0] - 1;
  return -2;
}

// Any earlier socket is closed first, and a failed bind closes the new one, so fd_ is -1 whenever
// false is returned.
bool UdpPort::bind(int port, bool all_interfaces) {
  close();
  if (port <= 0 || port > 65535) return false;
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(all_interfaces ? INADDR_ANY : INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close();
    return false;
  }
  // Room for a burst of full packets from sixteen peers between two pumps.
  int buffer = 1 << 20;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  return true;
}

void UdpPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Quietly drops the datagram when unbound, the port is out of range or host is not IPv4 text; the
// sendto result is ignored.
void UdpPort::send(const std::string& host, int port, const uint8_t* data, size_t size) {
  sockaddr_in a{};
  if (fd_ < 0 || port <= 0 || port > 65535 || !ipv4(host, a.sin_addr)) return;
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  (void)::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

long UdpPort::receive(uint8_t* data, size_t room, UdpSender* from) {
  if (fd_ < 0) return -1;
  sockaddr_in a{};
  socklen_t size = sizeof a;
  // With MSG_TRUNC the full datagram length comes back even when it exceeds room, so a result
  // above room means the data was cut. The socket is non-blocking, so -1 also means nothing was
  // waiting.
  ssize_t n = ::recvfrom(fd_, data, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &size);
  if (n < 0) return -1;
  if (from) {
    char text[INET_ADDRSTRLEN] = {};
    // A sender that is not IPv4 is reported as an empty host and port 0.
    const bool v4 = a.sin_family == AF_INET && inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    from->host = v4 ? text : "";
    from->port = v4 ? ntohs(a.sin_port) : 0;
  }
  return static_cast<long>(n);
}

// Waits up to ms milliseconds; false on timeout, poll error or no socket.
bool UdpPort::wait_readable(int ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// Splits on commas, spaces and tabs, skipping empty words, so empty text gives true and no hosts.
// Any word that is not IPv4 text fails the parse, leaving the hosts taken before it in the list.
bool net_parse_hosts(const std::string& text, std::vector<std::string>& hosts) {
  hosts.clear();
  std::string word;
  auto take = [&]() {
    if (word.empty()) return true;
    in_addr a{};
    if (!ipv4(word, a)) return false;
    hosts.push_back(word);
    word.clear();
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!take()) return false;
    } else {
      word += c;
    }
  }
  return take();
}
