// The program's own sequence: reading the options, bringing every subsystem up in order and
// shutting them down again. It sits above every library, so it is the one place that calls
// into all of them.
#pragma once

#include <cstdint>
#include <cstdio>

// The largest "-timeout", in send intervals: at the mission's 200 ticks an interval this is
// 2,000,000 ticks, so products and sums with the clock stay far inside 32 bits.
constexpr int32_t NET_TIMEOUT_MAX = 10000;

// Resets every option global to its initial value.
void reset_options();
// Reads the options: the '-' lines of the ini file (may be null), then the command line. An
// ini file over 64 KB is not read (a console line says so).
void read_options(FILE* ini, int argc, char** argv);

// Points the lower layers' hooks at the layers above them.
void install_hooks();
void start_up(int argc, char** argv);
void shut_down();
