// Message 1, a weapon's discharge: built and read field by field, little-endian.
#include <algorithm>

#include "net/net.h"
#include "platform/bytes.h"

namespace {

constexpr int TYPE_AT = 1, ORIGIN_AT = 2, ORIENTATION_AT = 14, SPARE_AT = 23, OWNER_AT = 25;
constexpr int ORIENTATION_SHIFT = 3;

// The orientation's nine entries in storage order.
int32_t* entry(FixMatrix& m, int i) {
  FixVector& axis = i < 3 ? m.axis0 : i < 6 ? m.axis1 : m.axis2;
  return i % 3 == 0 ? &axis.x : i % 3 == 1 ? &axis.y : &axis.z;
}

}  // namespace

void Encode_Fire_Record(const FireRecord& r, uint8_t* m) {
  m[0] = PKT_FIRE;
  m[TYPE_AT] = static_cast<uint8_t>(r.weapon_type);
  le::store_u32(m + ORIGIN_AT, static_cast<uint32_t>(r.origin.x));
  le::store_u32(m + ORIGIN_AT + 4, static_cast<uint32_t>(r.origin.y));
  le::store_u32(m + ORIGIN_AT + 8, static_cast<uint32_t>(r.origin.z));
  // Held to a signed byte, so that a full 1024 arrives as 1016 instead of wrapping to -1024
  // and turning the shot round on the other machines.
  FixMatrix orientation = r.orientation;
  for (int i = 0; i < 9; ++i) {
    const int32_t shifted = std::clamp(*entry(orientation, i) >> ORIENTATION_SHIFT, -128, 127);
    m[ORIENTATION_AT + i] = static_cast<uint8_t>(static_cast<int8_t>(shifted));
  }
  le::store_u16(m + SPARE_AT, 0);
  le::store_u16(m + OWNER_AT, static_cast<uint16_t>(r.owner_id));
}

bool Decode_Fire_Record(const uint8_t* m, int length, FireRecord* r) {
  if (!m || length < FIRE_MESSAGE_BYTES) return false;
  r->weapon_type = static_cast<int8_t>(m[TYPE_AT]);
  r->origin = {le::get_i32(m + ORIGIN_AT), le::get_i32(m + ORIGIN_AT + 4), le::get_i32(m + ORIGIN_AT + 8)};
  for (int i = 0; i < 9; ++i) *entry(r->orientation, i) = static_cast<int8_t>(m[ORIENTATION_AT + i]) * (1 << ORIENTATION_SHIFT);
  r->owner_id = le::get_u16(m + OWNER_AT);
  return true;
}

void Send_Fire_Record(const FireRecord& record) {
  uint8_t message[FIRE_MESSAGE_BYTES];
  Encode_Fire_Record(record, message);
  Send_Message_All(Build_Message(PKT_FIRE, 1, message + 1, FIRE_MESSAGE_BYTES - 1));
}
