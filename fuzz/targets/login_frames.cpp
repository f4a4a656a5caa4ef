// seeds:
// Bytes arriving on the serial login's port: read as frames, each offered to the login as
// another machine's login frame.
#include <unistd.h>

#include <cstring>

#include "frontend/seriallogin.h"
#include "fuzz/harness.h"
#include "fuzz/net_link_setup.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "net/serial.h"

FUZZ_BYTES(data, size) {
  if (!fuzz_serial_port()) return;
  for (RosterEntry& e : roster) e = RosterEntry{};
  std::strcpy(roster[0].name, "ACE");
  roster[0].node[0] = 7;
  roster_count = 1;
  uart_receive_now(0, data, size);
  uint8_t frame[SERIAL_FRAME_BUFFER + 50];
  for (int i = 0; i < 2000; ++i) {
    const int n = serial_receive_frame(frame);
    if (n == 0 || n <= -2) break;
    if (n > 0) serial_login_screen.Take_Login_Frame(frame, n);
  }
  if (roster_count > 1) SerialLoginScreen::Order_Entries();
  if (!serial_port_open) serial_open();
}
