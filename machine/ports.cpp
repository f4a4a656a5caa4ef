// The I/O port space: devices claim ranges; unclaimed ports read FFh.
#include <array>
#include <vector>

#include "machine/machine.h"

namespace {
struct PortDevice {
  PortReader reader;
  PortWriter writer;
};

struct PortSpace {
  std::vector<PortDevice> devices;      // index 0 is "nobody"
  // Every 16-bit port has an entry. Zero-initialised, so each starts with nobody, whose empty
  // reader gives FFh.
  std::array<uint16_t, 0x10000> owner{};  // index into devices
  PortSpace() { devices.emplace_back(); }
};

PortSpace& ports() {
  static PortSpace space;
  return space;
}
}  // namespace

void machine_claim_ports(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  auto& s = ports();
  // Each claim adds a new entry, never reused. A later claim over the same ports replaces the
  // earlier owner.
  s.devices.push_back({std::move(reader), std::move(writer)});
  uint16_t index = static_cast<uint16_t>(s.devices.size() - 1);
  // p is 32-bit so a last of FFFFh ends the loop instead of wrapping. With first > last nothing is
  // claimed.
  for (uint32_t p = first; p <= last; ++p) s.owner[p] = index;
}

void machine_release_ports(uint16_t first, uint16_t last) {
  auto& s = ports();
  for (uint32_t p = first; p <= last; ++p) s.owner[p] = 0;
}

uint8_t inp(uint16_t port) {
  // Only reads pump the machine, so a program polling a port lets time and devices move.
  machine_pump();
  auto& s = ports();
  const PortDevice& d = s.devices[s.owner[port]];
  return d.reader ? d.reader(port) : 0xFF;
}

void outp(uint16_t port, uint8_t value) {
  auto& s = ports();
  const PortDevice& d = s.devices[s.owner[port]];
  if (d.writer) d.writer(port, value);
}

uint16_t inpw(uint16_t port) {
  // Low byte from port, high byte from port + 1, which wraps at FFFFh.
  uint8_t low = inp(port);
  return static_cast<uint16_t>(low | (inp(static_cast<uint16_t>(port + 1)) << 8));
}

void outpw(uint16_t port, uint16_t value) {
  outp(port, static_cast<uint8_t>(value));
  outp(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}
