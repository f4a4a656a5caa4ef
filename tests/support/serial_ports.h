// For serial-port tests: TCP ports on 127.0.0.1 the kernel hands this run (so tests side by
// side never collide), a headless virtual-clock machine with far ends on its COM ports, and a
// bounded wait that gives the loop-back network real time to carry what the machine sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "tests/support/test_support.h"

// A port nobody listens on right now.
inline int free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

inline std::string local(int port) { return "127.0.0.1:" + std::to_string(port); }

// Machine time moves a millisecond at a time until `done` holds or `limit_ms` have passed;
// false when it never held.
inline bool wait_machine(const std::function<bool()>& done, int limit_ms) {
  for (int ms = 0; ms < limit_ms; ++ms) {
    if (done()) return true;
    rtl_delay(1);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return done();
}

// A kit port opened on a COM index (its line selected) at a rate, N-8-1.
inline ComKitPort* open_kit_port(int index, int32_t baud) {
  comkit_select_line(index == 1 || index == 3 ? 3 : 4);
  comkit_prepare(index);
  return comkit_open(index, baud, 'N', 8, 1);
}

// What has arrived on a kit port, as text.
inline std::string drain_text(ComKitPort* port) {
  std::string s;
  for (int b = comkit_read(port); b >= 0; b = comkit_read(port)) s += static_cast<char>(b);
  return s;
}
