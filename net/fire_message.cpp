// Message 1, a weapon's discharge: built and read field by field, little-endian.
#include <algorithm>

#include "net/net.h"
#include "platform/bytes.h"

namespace {

constexpr int TYPE_AT = 1, ORIGIN_AT = 2, ORIENTATION_AT = 14, SPARE_AT = 23, OWNER_AT = 25;
constexpr int ORIENTATION_ENTRIES = 9;
constexpr int ORIENTATION_SHIFT = 3;

void put32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

void Encode_Fire_Record(const int32_t* r, uint8_t* m) {
  m[0] = PKT_FIRE;
  m[TYPE_AT] = static_cast<uint8_t>(r[0]);
  for (int i = 0; i < 3; ++i) put32(m + ORIGIN_AT + 4 * i, r[1 + i]);
  // Held to a signed byte, so that a full 1024 arrives as 1016 instead of wrapping to -1024
  // and turning the shot round on the other machines.
  for (int i = 0; i < ORIENTATION_ENTRIES; ++i) {
    const int32_t entry = std::clamp(r[4 + i] >> ORIENTATION_SHIFT, -128, 127);
    m[ORIENTATION_AT + i] = static_cast<uint8_t>(static_cast<int8_t>(entry));
  }
  le::store_u16(m + SPARE_AT, 0);
  le::store_u16(m + OWNER_AT, static_cast<uint16_t>(r[13]));
}

bool Decode_Fire_Record(const uint8_t* m, int length, int32_t* r) {
  if (!m || length < FIRE_MESSAGE_BYTES) return false;
  r[0] = static_cast<int8_t>(m[TYPE_AT]);
  for (int i = 0; i < 3; ++i) r[1 + i] = le::get_i32(m + ORIGIN_AT + 4 * i);
  for (int i = 0; i < ORIENTATION_ENTRIES; ++i) r[4 + i] = static_cast<int8_t>(m[ORIENTATION_AT + i]) * 8;
  r[13] = le::get_u16(m + OWNER_AT);
  return true;
}

void Send_Fire_Record(const int32_t* record) {
  uint8_t message[FIRE_MESSAGE_BYTES];
  Encode_Fire_Record(record, message);
  Send_Message_All(Build_Message(PKT_FIRE, 1, message + 1, FIRE_MESSAGE_BYTES - 1));
}
