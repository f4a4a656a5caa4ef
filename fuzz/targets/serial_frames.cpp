// seeds:
// Bytes arriving on the serial link's port, read as frames and then as the message layer's
// messages (pieces of long ones joined).
#include <unistd.h>

#include "fuzz/harness.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "net/serial.h"

namespace {
bool port_up() {
  static bool up = [] {
    fuzz_setup();
    MachineSettings s = machine_settings();
    // A cable end whose other end never comes: only the bytes below arrive.
    s.com[0] = "listen:127.0.0.1:" + std::to_string(20000 + ::getpid() % 40000);
    machine_init(s);
    serial_com_index = 0;
    serial_baud = 38400;
    return serial_open() == 0;
  }();
  return up;
}
}  // namespace

FUZZ_BYTES(data, size) {
  if (!port_up()) return;
  // An odd count of bytes is read as messages, an even one as frames alone.
  const bool messages = size & 1;
  uart_receive_now(0, data, size);
  uint8_t buffer[NET_BUFFER_BYTES];
  serial_link = messages ? 1 : 0;
  for (int i = 0; i < 2000; ++i) {
    const int n = messages ? net_receive(buffer) : serial_receive_frame(buffer);
    if (n == 0 || n == -4) break;
  }
  net_drain();
  serial_link = 0;
  if (!serial_port_open) serial_open();
}
