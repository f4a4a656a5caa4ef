// seeds: credits.fnd
#include <vector>

#include "frontend/films.h"
#include "fuzz/harness.h"

FUZZ_BYTES(data, size) {
  // The output is CREDITS_BYTES long whatever the input's size, and that length goes to the
  // decoder.
  std::vector<char> text(CREDITS_BYTES);
  Decode_Credits(data, size, text.data(), text.size());
}
