// seeds:
// Bytes arriving on the serial link's port, read as frames and then as the message layer's
// messages (pieces of long ones joined).
#include <unistd.h>

#include "fuzz/harness.h"
#include "fuzz/net_link_setup.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "net/serial.h"

FUZZ_BYTES(data, size) {
  if (!fuzz_serial_port()) return;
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
