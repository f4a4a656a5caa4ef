// Ports for network tests: each test process takes its own runs of 32 UDP ports on 127.0.0.1
// (from its process id; `run` picks another of its runs), so tests running side by side do
// not collide. A run whose ports are already taken (another worktree's tests, another
// program) gives way to the next free one.
#pragma once

#include <unistd.h>

#include <array>

#include "machine/netwire.h"

// Whether all 32 ports from `base` on can be bound on 127.0.0.1 right now.
inline bool test_ports_free(int base) {
  std::array<UdpPort, NET_SLOTS> probe;
  for (int slot = 0; slot < NET_SLOTS; ++slot)
    if (!probe[size_t(slot)].bind(base + slot)) return false;
  return true;
}

inline int test_port_base(int run = 0) {
  constexpr int RUNS = 1400;  // 32-port runs from 20000 up to 64800
  constexpr int PER_PROCESS = 4;
  int at = static_cast<int>((::getpid() * PER_PROCESS + run) % RUNS);
  for (int tried = 0; tried < RUNS / PER_PROCESS; ++tried, at = (at + PER_PROCESS) % RUNS)
    if (test_ports_free(20000 + at * NET_SLOTS)) break;
  return 20000 + at * NET_SLOTS;
}
