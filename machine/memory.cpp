/*
 * Holds the 1 MB conventional-memory arena, zero-filled when first used, and translates between
 * linear addresses and host pointers into it.
 */
#include "machine/machine.h"

#include <vector>

namespace {
std::vector<uint8_t>& arena() {
  static std::vector<uint8_t> memory(CONV_MEMORY_SIZE, 0);
  return memory;
}
}  // namespace

uint8_t* conv_memory() { return arena().data(); }

uint8_t* conv_ptr(uint32_t linear, uint32_t size) {
  if (linear >= CONV_MEMORY_SIZE || size > CONV_MEMORY_SIZE - linear) return nullptr;
  return arena().data() + linear;
}

uint32_t conv_linear(const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - arena().data());
}
