// The start-up services every loader and the game use: the data-directory table,
// change_directory, fatal_error, the memory and disk probes, and the options this layer owns.
// The program's start-up and shut-down sequence and the option reader live in game/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int NUM_DATA_DIRS = 21;
constexpr int DATA_DIR_MAX_CHARS = 79;
// Entry 0 is the start directory; 1 to 20 come from "dir.flt".
extern std::string data_dirs[NUM_DATA_DIRS];

// Option results owned here (the others live with the subsystem that reads them); set by the
// option reader.
extern uint8_t no_cd_audio;
extern uint8_t debug_mode;
// Linear address of the six-axis controller's block given with "-control" (0 = none).
extern uint32_t ext_control_block;
constexpr uint32_t EXT_CONTROL_BLOCK_SIZE = 20;

extern int32_t free_heap;
extern int32_t free_heap_at_start;

// The text of an open settings file, or false (with a console line naming it) when it is far
// larger than any settings file.
bool read_settings_text(FILE* file, const char* name, std::vector<uint8_t>& text);
// Entries 1 to 20 from "dir.flt"; a missing file, or one over 64 KB, gives the current
// directory in each.
void read_data_dirs();
int change_directory(const char* path);
inline int change_directory(const std::string& path) { return change_directory(path.c_str()); }

[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

int probe_memory();
int probe_memory_hi_res();
// 1 when the start directory takes a file of PROBE_DISK_BYTES, 0 when it runs out of room,
// -1 when no file can be made there at all.
int probe_disk_space();
void mark_heap();
void probe_free_heap();

constexpr uint32_t PROBE_MEMORY_BYTES = 5000000;
constexpr uint32_t PROBE_MEMORY_HI_RES_BYTES = 7000000;
constexpr uint32_t PROBE_DISK_BYTES = 5000000;

// Back to the start state (tests and benchmarks): no data directories, the options owned here
// off, no heap measured.
void startup_reset();
