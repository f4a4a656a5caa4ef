#include "net/serial.h"

uint8_t serial_port_open = 0;

void serial_send_frame(const uint8_t*, int, int) {}
int serial_receive_frame(uint8_t*) { return -4; }
void serial_close() { serial_port_open = 0; }
