// seeds:
// A received message handed to each decoder of messages 0, 1 and 2.
#include <algorithm>
#include <cstring>

#include "fuzz/harness.h"
#include "net/net.h"
#include "objects/bot.h"

FUZZ_BYTES(data, size) {
  // The buffer is zero-filled to NET_MESSAGE_SIZE, and only its first n bytes come from the input.
  uint8_t message[NET_MESSAGE_SIZE] = {};
  const size_t n = std::min<size_t>(size, NET_MESSAGE_SIZE);
  std::memcpy(message, data, n);
  BotNetState state;
  // Each of the three decoders gets the same bytes and the same length n.
  Decode_Bot_State(message, static_cast<int>(n), &state);
  FireRecord fire;
  Decode_Fire_Record(message, static_cast<int>(n), &fire);
  uint8_t list[DRONE_STATE_RECORD_BYTES];
  // The word count starts at 0 before the decoder sets it.
  int words = 0;
  Decode_Drone_State(message, static_cast<int>(n), list, &words);
}
