// The serial link's frames. Not built yet: there is never a port, so nothing is sent and
// nothing arrives.
#pragma once

#include <cstdint>

// Set while the serial login has the port open.
extern uint8_t serial_port_open;

void serial_send_frame(const uint8_t* payload, int length, int repeats);
// A good frame's payload length; 0 while one is coming; -1 a bad or repeated frame; -2 the port
// went away; -4 without a port.
int serial_receive_frame(uint8_t* destination);
void serial_close();
