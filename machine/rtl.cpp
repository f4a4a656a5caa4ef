// The run-time library's services as the game relies on them.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "machine/ipx.h"
#include "machine/machine.h"

namespace {
// Starts at 1, the sequence drawn when rtl_srand is never called.
uint32_t rand_state = 1;

struct Heap {
  // Each live block's size by pointer; in_use is their sum.
  std::unordered_map<void*, size_t> blocks;
  uint64_t in_use = 0;
};
Heap& heap() {
  static Heap h;
  return h;
}

std::vector<void (*)()>& exit_handlers() {
  static std::vector<void (*)()> handlers;
  return handlers;
}
bool exiting = false;
RtlExitHook exit_hook = nullptr;
}  // namespace

// The classic 15-bit linear congruential generator, so every machine draws the same numbers.
int rtl_rand() {
  // Arithmetic wraps mod 2^32. From state 1: 1103527590, whose bits 16-30 give 16838.
  rand_state = rand_state * 1103515245u + 12345u;
  return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void rtl_srand(uint32_t seed) { rand_state = seed; }

int32_t rtl_clock() {
  ipx_pump();
  return static_cast<int32_t>(machine_time_us() / 10000);
}

void rtl_delay(uint32_t milliseconds) { machine_advance_us(int64_t(milliseconds) * 1000); }

uint32_t rtl_time_of_day() {
  // A virtual-clock run is repeatable, so it always starts at midnight.
  if (machine_settings().clock == ClockKind::Virtual) return 0;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds since midnight: 13:05:07 gives 47107.
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void* rtl_heap_alloc(size_t size) {
  auto& h = heap();
  // Measured against the configured memory size, not the host's. A zero size gives null.
  if (size == 0 || size > rtl_heap_free_bytes()) return nullptr;
  void* block = std::malloc(size);
  if (!block) return nullptr;
  h.blocks[block] = size;
  h.in_use += size;
  return block;
}

void rtl_heap_free(void* block) {
  auto& h = heap();
  auto it = h.blocks.find(block);
  // Pointers this heap did not hand out, null among them, are ignored.
  if (it == h.blocks.end()) return;
  h.in_use -= it->second;
  h.blocks.erase(it);
  std::free(block);
}

uint64_t rtl_heap_size() { return machine_settings().memory_bytes; }

uint64_t rtl_heap_free_bytes() {
  uint64_t size = rtl_heap_size();
  // Saturates at 0 rather than wrapping.
  return heap().in_use >= size ? 0 : size - heap().in_use;
}

void rtl_atexit(void (*handler)()) { exit_handlers().push_back(handler); }

void rtl_set_exit_hook(RtlExitHook hook) { exit_hook = hook; }

void rtl_exit(int code) {
  // The hook sees every exit call, including one made again from a handler.
  if (exit_hook) exit_hook(code);
  if (!exiting) {
    exiting = true;
    auto& handlers = exit_handlers();
    // Last registered runs first. Each is popped before it runs, and exiting keeps a nested
    // rtl_exit from running the rest.
    while (!handlers.empty()) {
      auto handler = handlers.back();
      handlers.pop_back();
      handler();
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  machine_shutdown();
  std::exit(code);
}

void con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

uint16_t getDS() { return PROGRAM_DATA_SELECTOR; }

void chain_intr(const IrqHandler& previous) {
  // An empty previous handler is skipped.
  if (previous) previous();
}
