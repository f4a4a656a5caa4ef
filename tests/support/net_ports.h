// Ports for network tests: each test process takes its own runs of 32 UDP ports on 127.0.0.1
// (from its process id; `run` picks another of its runs), so tests running side by side do
// not collide.
#pragma once

#include <unistd.h>

#include "machine/netwire.h"

inline int test_port_base(int run = 0) { return 20000 + static_cast<int>((::getpid() * 4 + run) % 1400) * NET_SLOTS; }
