// For the network fuzz targets: the machine with its network card on ports of this process's
// own (so runs side by side never collide), the IPX driver open and the link up, and a way to
// hand one packet to the driver as the card would.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "machine/machine.h"
#include "net/ipx.h"
#include "net/net.h"
#include "net/serial.h"
#include "platform/dpmi.h"

inline bool fuzz_ipx_link() {
  static bool up = [] {
    MachineSettings s = machine_settings();
    s.net_port_base = 20000 + static_cast<int>(::getpid() % 1400) * NET_SLOTS;
    machine_init(s);
    dpmi_init();
    if (ipx_init(0x6900) != IPX_OK) return false;
    ipx_link = 1;
    return true;
  }();
  return up;
}

// Puts `size` bytes into listen 1's fragment (from the IPX header on) and completes it.
inline void fuzz_complete_listen(const uint8_t* fragment, size_t size) {
  uint8_t* p = ipx_packet_bytes(1);
  if (!p) return;
  const size_t n = std::min<size_t>(size, IpxPacket::FRAGMENT_BYTES);
  std::memset(p + IpxPacket::HEADER, 0, IpxPacket::FRAGMENT_BYTES);
  std::memcpy(p + IpxPacket::HEADER, fragment, n);
  p[IpxPacket::IN_USE] = 0;
  p[IpxPacket::CODE] = 0;
}

// COM1 open at 38400 baud on a cable end whose other end never comes: only the bytes a target
// puts on the port arrive.
inline bool fuzz_serial_port() {
  static bool up = [] {
    fuzz_setup();
    MachineSettings s = machine_settings();
    s.com[0] = "listen:127.0.0.1:" + std::to_string(20000 + ::getpid() % 40000);
    machine_init(s);
    serial_com_index = 0;
    serial_baud = 38400;
    return serial_open() == 0;
  }();
  return up;
}
