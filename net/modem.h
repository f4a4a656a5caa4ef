// The modem dialogues the login screen runs before a serial login: open the port, check that a
// Hayes modem answers, then dial or wait for a ring and answer, and wait for the connection,
// each step a progress line at (240, row) from row 220 down in steps of 15.
#pragma once

#include <cstdint>

// The text row of the next progress line.
extern int32_t modem_text_row;

bool modem_verify();
// 1 connected at an acceptable rate, 0 nothing decisive yet, -1 rate too low, -2 the call
// failed, -3 the carrier was lost.
int modem_read_result();

// What one reply line of the modem means to modem_read_result: 1 a connection at 9600 or more
// (its rate in `rate`), 0 nothing decisive, -1 a connection below it (or without a rate), -2 a
// failed call. `shown` gets the text to show for -2 and -1.
int modem_result_of_line(const char* line, int32_t* rate, const char** shown);
