// seeds:
#include "frontend/campaign.h"
#include "fuzz/harness.h"

// The input is a received campaign-state message, type byte first.
FUZZ_BYTES(data, size) {
  const int length = size > 4096 ? 4096 : static_cast<int>(size);
  Receive_Mission_States(data, length);
}
