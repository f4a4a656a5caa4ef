// Messages 0 (a unit's state) and 2 (a building's part states): built and read field by field,
// little-endian.
#include <algorithm>
#include <cstring>

#include "net/net.h"
#include "objects/bot.h"
#include "platform/bytes.h"

namespace {

// Only the low 16 or 32 bits are kept, little-endian.
void put16(uint8_t* p, int32_t v) { le::store_u16(p, static_cast<uint16_t>(v)); }
void put32(uint8_t* p, int32_t v) { le::store_u32(p, static_cast<uint32_t>(v)); }
void put_vector(uint8_t* p, FixVector v) {
  put32(p, v.x);
  put32(p + 4, v.y);
  put32(p + 8, v.z);
}
FixVector get_vector(const uint8_t* p) { return {le::get_i32(p), le::get_i32(p + 4), le::get_i32(p + 8)}; }
// Sign-extends one byte, so a path marker of -1 sent as FFh reads back as -1, not 255.
int32_t get_i8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }

constexpr int DRONE_HEADER_BYTES = 3;
constexpr int DRONE_WORDS_OFFSET = 4;  // the list's words after its 32-bit id

}  // namespace

// The offsets are shared with Decode_Bot_State; the last byte written is m[81], so m needs 82
// bytes.
void Encode_Bot_State(const BotNetState& r, uint8_t* m) {
  m[0] = PKT_BOT_STATE;
  put16(m + 1, r.id);
  put_vector(m + 3, r.position);
  put16(m + 15, r.heading);
  put32(m + 17, r.speed);
  // The three mode bytes keep only their low 8 bits; since they are read back sign-extended, only
  // values in -128..127 survive.
  m[21] = static_cast<uint8_t>(r.ai_mode);
  m[22] = static_cast<uint8_t>(r.path_marker);
  m[23] = static_cast<uint8_t>(r.script_line);
  put16(m + 24, r.target_id);
  put_vector(m + 26, r.destination);
  put16(m + 38, r.aim_yaw);
  put16(m + 40, r.aim_pitch);
  put_vector(m + 42, r.velocity);
  put16(m + 54, r.pitch);
  put16(m + 56, r.roll);
  put16(m + 58, r.hover_height);
  for (int i = 0; i < BOT_DAMAGE_WORDS; ++i) le::store_u16(m + 60 + 2 * i, r.part_damage[i]);
  m[80] = static_cast<uint8_t>(r.extra_a);
  m[81] = static_cast<uint8_t>(r.extra_b);
}

// A message shorter than BOT_STATE_MESSAGE_BYTES is refused and the record is left as it was;
// otherwise the record is reset first, then each field is read from its offset.
bool Decode_Bot_State(const uint8_t* m, int length, BotNetState* r) {
  if (length < BOT_STATE_MESSAGE_BYTES) return false;
  *r = BotNetState{};
  r->id = le::get_u16(m + 1);
  r->position = get_vector(m + 3);
  r->heading = le::get_u16(m + 15);
  r->speed = le::get_i32(m + 17);
  r->ai_mode = get_i8(m + 21);
  r->path_marker = get_i8(m + 22);
  r->script_line = get_i8(m + 23);
  r->target_id = le::get_u16(m + 24);
  r->destination = get_vector(m + 26);
  r->aim_yaw = le::get_i16(m + 38);
  r->aim_pitch = le::get_i16(m + 40);
  r->velocity = get_vector(m + 42);
  r->pitch = le::get_i16(m + 54);
  r->roll = le::get_i16(m + 56);
  r->hover_height = le::get_i16(m + 58);
  for (int i = 0; i < BOT_DAMAGE_WORDS; ++i) r->part_damage[i] = le::get_u16(m + 60 + 2 * i);
  r->extra_a = get_i8(m + 80);
  r->extra_b = get_i8(m + 81);
  return true;
}

// Clamping always gives at least one word, and only the low two bytes of the list's id go out. For
// 3 words the message is 10 bytes: the header, then 7 bytes from list[4..10], with any byte past
// the record sent as 0.
int Encode_Drone_State(int word_count, const uint8_t* list, uint8_t* m) {
  const int n = std::clamp(word_count, 1, MAX_DRONE_STATE_WORDS);
  const int length = 2 * n + 4;
  m[0] = PKT_DRONE_STATE;
  m[1] = list[0];
  m[2] = list[1];
  for (int i = DRONE_HEADER_BYTES; i < length; ++i) {
    const int from = DRONE_WORDS_OFFSET + (i - DRONE_HEADER_BYTES);
    m[i] = from < DRONE_STATE_RECORD_BYTES ? list[from] : 0;
  }
  return length;
}

// A message shorter than the header is refused. The record is zeroed, its 32-bit id is rebuilt
// from the 16 bits sent, and the rest is copied up to the record's size; a 10-byte message gives 7
// bytes, so *words is 3. words may be null.
bool Decode_Drone_State(const uint8_t* m, int length, uint8_t* list, int* words) {
  if (length < DRONE_HEADER_BYTES) return false;
  std::memset(list, 0, DRONE_STATE_RECORD_BYTES);
  put32(list, le::get_u16(m + 1));
  const int carried = std::min(length - DRONE_HEADER_BYTES, DRONE_STATE_RECORD_BYTES - DRONE_WORDS_OFFSET);
  std::memcpy(list + DRONE_WORDS_OFFSET, m + DRONE_HEADER_BYTES, static_cast<size_t>(carried));
  if (words) *words = carried / 2;
  return true;
}

void Send_Bot_State(const BotNetState& record) {
  Encode_Bot_State(record, net_message);
  Send_Message_All(BOT_STATE_MESSAGE_BYTES);
}

void Send_Drone_State(int word_count, const uint8_t* part_states) {
  Send_Message_All(Encode_Drone_State(word_count, part_states, net_message));
}
