// The stand-in serial ports' records and the host's TCP streams behind them.
#include "machine/comwire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace {

// A kind byte above the highest known kind marks the stream as holding no record.
constexpr int MAX_KIND = ComRecord::Bye;
constexpr size_t READ_CHUNK = 4096;
// A far end that reads nothing for this long is not waited for: its bytes are dropped.
constexpr size_t MAX_PENDING_OUT = size_t(1) << 20;

bool ipv4(const std::string& host, sockaddr_in& a) {
  a = {};
  a.sin_family = AF_INET;
  return inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1;
}

// from_chars must consume the whole string, so "80x" and "" fail, as do 0 and 65536.
bool parse_port(const std::string& s, int& port) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && port >= 1 && port <= 65535;
}

// "[<address>:]<port>" (address optional) or "<host>:<port>" (address required).
bool parse_address(const std::string& s, bool need_host, std::string& host, int& port) {
  const size_t colon = s.rfind(':');
  if (colon == std::string::npos) {
    if (need_host) return false;
    host = "127.0.0.1";
    return parse_port(s, port);
  }
  host = s.substr(0, colon);
  sockaddr_in a;
  return ipv4(host, a) && parse_port(s.substr(colon + 1), port);
}

}  // namespace

void com_put_record(std::vector<uint8_t>& out, const ComRecord& r) {
  // Data beyond COM_RECORD_MAX_DATA is cut, so the length field and the bytes written always
  // agree. The time goes out low byte first.
  const size_t n = std::min<size_t>(r.data.size(), COM_RECORD_MAX_DATA);
  out.push_back(r.kind);
  const uint64_t t = static_cast<uint64_t>(r.time_us);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(t >> (8 * i)));
  out.push_back(static_cast<uint8_t>(n));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.insert(out.end(), r.data.begin(), r.data.begin() + static_cast<long>(n));
}

int com_take_record(std::vector<uint8_t>& in, ComRecord& r) {
  if (in.empty()) return 0;
  // The kind is checked on the first byte alone, so a bad stream shows before a whole header
  // arrives. With length 5, 14 bytes present give 0; at 16 bytes the record is taken and erased.
  if (in[0] > MAX_KIND) return -1;
  if (in.size() < size_t(COM_RECORD_HEADER)) return 0;
  const size_t n = size_t(in[9] | in[10] << 8);
  if (n > size_t(COM_RECORD_MAX_DATA)) return -1;
  if (in.size() < COM_RECORD_HEADER + n) return 0;
  r.kind = static_cast<ComRecord::Kind>(in[0]);
  uint64_t t = 0;
  for (int i = 0; i < 8; ++i) t |= uint64_t(in[1 + i]) << (8 * i);
  r.time_us = static_cast<int64_t>(t);
  r.data.assign(in.begin() + COM_RECORD_HEADER, in.begin() + COM_RECORD_HEADER + static_cast<long>(n));
  in.erase(in.begin(), in.begin() + COM_RECORD_HEADER + static_cast<long>(n));
  return 1;
}

bool com_parse_far_end(const std::string& text, ComFarEnd& out) {
  out = {};
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon), rest = text.substr(colon + 1);
  if (kind == "listen") {
    out.kind = ComFarEnd::Listen;
  } else if (kind == "connect") {
    out.kind = ComFarEnd::Connect;
  } else if (kind == "modem") {
    out.kind = ComFarEnd::Modem;
  } else {
    return false;
  }
  // parse_address needs a host only for connect; on failure out is emptied again.
  if (!parse_address(rest, out.kind == ComFarEnd::Connect, out.host, out.port)) {
    out = {};
    return false;
  }
  return true;
}

bool com_parse_phonebook(const std::string& text, std::vector<PhoneBookEntry>& out) {
  out.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string entry = text.substr(start, comma - start);
    while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    start = comma + 1;
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) return false;
    PhoneBookEntry e;
    for (char c : entry.substr(0, eq))
      if (c >= '0' && c <= '9') e.digits += c;
    if (e.digits.empty() || !parse_address(entry.substr(eq + 1), true, e.host, e.port)) return false;
    out.push_back(e);
  }
  return true;
}

namespace {

// A non-blocking TCP socket and the address it is for; -1 when the address is not one.
int stream_socket(const std::string& host, int port, sockaddr_in& a) {
  if (!ipv4(host, a) || port < 1 || port > 65535) return -1;
  a.sin_port = htons(static_cast<uint16_t>(port));
  return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

}  // namespace

bool TcpStream::connect(const std::string& host, int port, int wait_ms) {
  close();
  // Every call counts a new connection, even when the address then proves bad.
  ++connection_;
  sockaddr_in a;
  fd_ = stream_socket(host, port, a);
  if (fd_ < 0) return false;
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  if (errno != EINPROGRESS) {
    close();
    return false;
  }
  // The connect is still under way. wait_ms of real time is given to it, and if it is not done by
  // then, true is returned and finish_connect or read settles it later.
  connecting_ = true;
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, wait_ms) > 0) return finish_connect() >= 0;
  return true;
}

// A writable socket means the connect has ended, and SO_ERROR tells whether it failed. Output
// written while connecting is sent on success.
int TcpStream::finish_connect() {
  if (fd_ < 0) return -1;
  if (!connecting_) return 1;
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) {
    close();
    return -1;
  }
  connecting_ = false;
  flush();
  return 1;
}

// The stream takes ownership of the descriptor and closes it when it closes.
void TcpStream::adopt(int fd) {
  close();
  ++connection_;
  fd_ = fd;
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void TcpStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connecting_ = false;
  // Unsent output is dropped too; connection_ is kept, so the count keeps rising.
  out_.clear();
}

void TcpStream::write(const std::vector<uint8_t>& bytes) {
  if (fd_ < 0) return;
  // A write that would push pending output past the limit is dropped whole, not split.
  if (out_.size() + bytes.size() > MAX_PENDING_OUT) return;
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  flush();
}

void TcpStream::flush() {
  if (fd_ < 0 || connecting_ || out_.empty()) return;
  // A single send of whatever the socket takes; the rest waits for the next write or flush.
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
  if (n > 0) out_.erase(out_.begin(), out_.begin() + n);
}

// recv is read until it would block. A 0 return means the far end closed, and any other error also
// gives false; EINTR retries. While connecting, it only reports whether the connect failed.
bool TcpStream::read(std::vector<uint8_t>& in) {
  if (fd_ < 0) return false;
  if (connecting_) return finish_connect() >= 0;
  uint8_t chunk[READ_CHUNK];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      in.insert(in.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool TcpListener::listen(const std::string& host, int port) {
  close();
  sockaddr_in a;
  fd_ = stream_socket(host, port, a);
  if (fd_ < 0) return false;
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) {
    close();
    return false;
  }
  return true;
}

void TcpListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int TcpListener::accept() {
  if (fd_ < 0) return -1;
  // Accepted streams are non-blocking and closed on exec, like the others.
  return ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}
