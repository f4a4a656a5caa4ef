#include "platform/tracker.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "platform/controls.h"
#include "platform/dpmi.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

TrackerState tracker;

uint32_t tracker_function_base = 0;
uint32_t tracker_exchange_buffer = 0;
uint16_t tracker_exchange_segment = 0;
uint16_t tracker_exchange_selector = 0;
uint8_t tracker_descriptor[TRACKER_BUFFER_BYTES];
int32_t tracker_descriptor_length = 0;
uint8_t tracker_data[TRACKER_BUFFER_BYTES];
int32_t tracker_data_length = 0;
int32_t tracker_head_slots[TRACKER_MAX_SLOTS];
int32_t tracker_head_slot_count = 0;
int32_t tracker_puck_slots[TRACKER_MAX_SLOTS];
int32_t tracker_puck_slot_count = 0;
uint8_t tracker_command_record[TRACKER_COMMAND_BYTES];

namespace {

constexpr uint8_t FN_DETECT = 0x7F, FN_QUERY = 0x03, FN_WRITE = 0x04, FN_READ = 0x05, FN_COMMAND = 0x08;
constexpr uint32_t FIRST_GROUP = 0x60, LAST_GROUP = 0x70;
// Descriptor record types; types 1 and 2 describe the driver and are not needed here.
constexpr uint8_t RECORD_END = 0, RECORD_COMMAND = 4, RECORD_HEAD = 6, RECORD_PUCK = 7;
constexpr int32_t YAW_DIVISOR = 128, PITCH_DIVISOR = 33, PUCK_DIVISOR = 100;
constexpr int32_t AXIS_LIMIT = 128;
constexpr uint16_t NO_BUFFER = 0xFFFF;  // the result of a call that needs the exchange buffer without one

int16_t read_i16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }

// A cleared register block for a call of `function` in the group, with ES:DI on the buffer.
RealModeRegs call_regs(uint32_t group, uint8_t function) {
  RealModeRegs r{};
  r.eax = (group & 0xFF00) | function;
  r.es = tracker_exchange_segment;
  r.edi = 0;
  return r;
}

// Functions 3 and 5. The driver's count is clamped to the exchange buffer and to the
// destination, so a driver reporting more than it can have placed overruns nothing.
uint16_t fetch(uint32_t group, uint8_t function, int32_t* length, uint8_t* destination, size_t capacity) {
  *length = 0;
  const uint8_t* buffer = conv_ptr(tracker_exchange_buffer, TRACKER_BUFFER_BYTES);
  if (!buffer || !tracker_exchange_buffer) return NO_BUFFER;
  RealModeRegs r = call_regs(group, function);
  r.ecx = 0;
  dpmi_mouse_int(&r);
  const size_t count = std::min<size_t>({lo16(r.ecx), TRACKER_BUFFER_BYTES, capacity});
  if (count) std::memcpy(destination, buffer, count);
  *length = static_cast<int32_t>(count);
  return lo16(r.eax);
}

// Type 4 fills the command record; types 6 and 7 each take the next record of the data
// records, in descriptor order, as a slot (up to six of each kind). The walk ends at a type-0
// record, at a record too short to hold its type (a zero length would never move on), and at
// a record that runs past the reported length.
void walk_descriptors() {
  int32_t offset = 0, data_offset = 0;
  while (offset < tracker_descriptor_length) {
    const int32_t size = tracker_descriptor[offset];
    if (size < 2 || offset + size > tracker_descriptor_length) break;
    const uint8_t* record = tracker_descriptor + offset;
    const uint8_t type = record[1];
    if (type == RECORD_END) break;
    switch (type) {
      case RECORD_COMMAND:
        if (size >= 4) {
          tracker_command_record[0] = 6;
          tracker_command_record[1] = 5;
          tracker_command_record[2] = record[2];
          tracker_command_record[3] = record[3];
        }
        break;
      case RECORD_HEAD:
        if (tracker_head_slot_count < TRACKER_MAX_SLOTS &&
            data_offset + TRACKER_HEAD_RECORD_BYTES <= int32_t(TRACKER_BUFFER_BYTES)) {
          tracker_head_slots[tracker_head_slot_count++] = data_offset;
        }
        data_offset += TRACKER_HEAD_RECORD_BYTES;
        break;
      case RECORD_PUCK:
        if (tracker_puck_slot_count < TRACKER_MAX_SLOTS &&
            data_offset + TRACKER_PUCK_RECORD_BYTES <= int32_t(TRACKER_BUFFER_BYTES)) {
          tracker_puck_slots[tracker_puck_slot_count++] = data_offset;
        }
        data_offset += TRACKER_PUCK_RECORD_BYTES;
        break;
      default:
        break;
    }
    offset += size;
  }
}

bool configure() {
  tracker_exchange_buffer =
      dpmi_alloc_dos_seg(TRACKER_BUFFER_BYTES, &tracker_exchange_segment, &tracker_exchange_selector);
  if (!tracker_exchange_buffer) return false;
  tracker_function_base = tracker_detect();
  if (!tracker_function_base) return false;
  if (tracker_query(tracker_function_base, &tracker_descriptor_length, tracker_descriptor, sizeof tracker_descriptor) !=
      0) {
    return false;
  }
  walk_descriptors();
  if (tracker_write(tracker_function_base, tracker_descriptor, sizeof tracker_descriptor) != 0) return false;
  tracker_command_record[5] = 2;
  return tracker_write(tracker_function_base, tracker_command_record, sizeof tracker_command_record) == 0;
}

}  // namespace

uint32_t tracker_detect() {
  for (uint32_t group = FIRST_GROUP; group <= LAST_GROUP; ++group) {
    RealModeRegs r{};
    r.eax = group << 8 | FN_DETECT;
    dpmi_mouse_int(&r);
    if (lo16(r.eax) == (0x7F00 | group)) return group << 8;
  }
  return 0;
}

uint16_t tracker_query(uint32_t group, int32_t* length, uint8_t* destination, size_t capacity) {
  return fetch(group, FN_QUERY, length, destination, capacity);
}

uint16_t tracker_read_block(uint32_t group, int32_t* length, uint8_t* destination, size_t capacity) {
  return fetch(group, FN_READ, length, destination, capacity);
}

uint16_t tracker_write(uint32_t group, const uint8_t* source, size_t size) {
  uint8_t* buffer = conv_ptr(tracker_exchange_buffer, TRACKER_BUFFER_BYTES);
  if (!buffer || !tracker_exchange_buffer) return NO_BUFFER;
  const size_t count = std::min<size_t>(size, TRACKER_BUFFER_BYTES);
  std::memcpy(buffer, source, count);
  std::memset(buffer + count, 0, TRACKER_BUFFER_BYTES - count);
  RealModeRegs r = call_regs(group, FN_WRITE);
  dpmi_mouse_int(&r);
  return lo16(r.eax);
}

uint8_t tracker_command(uint32_t group, uint8_t command) {
  RealModeRegs r = call_regs(group, FN_COMMAND);
  r.ebx = uint32_t(command) << 8 | 1;
  dpmi_mouse_int(&r);
  return hi8(r.eax);
}

void tracker_free_buffer() {
  if (tracker_exchange_selector) dpmi_free_dos_seg(tracker_exchange_selector);
  tracker_exchange_buffer = 0;
  tracker_exchange_segment = 0;
  tracker_exchange_selector = 0;
}

void tracker_init(TrackerState* s) {
  s->enabled = 1;
  s->open = 1;
  s->yaw = s->pitch = s->puck_x = s->puck_y = 0;
  std::fill(std::begin(s->buttons), std::end(s->buttons), 0);
  tracker_free_buffer();  // a second start begins afresh
  tracker_descriptor_length = tracker_data_length = 0;
  tracker_head_slot_count = tracker_puck_slot_count = 0;
  std::memset(tracker_command_record, 0, sizeof tracker_command_record);
  if (!configure()) {
    // Without a message: the game goes on as without a tracker, and "player.cfg" keeps it off.
    s->enabled = 0;
    s->open = 0;
    tracker_free_buffer();
  }
}

void tracker_read(TrackerState* s) {
  if (!s->open) return;
  tracker_read_block(tracker_function_base, &tracker_data_length, tracker_data, sizeof tracker_data);
  if (tracker_head_slot_count > 0) {
    const uint8_t* head = tracker_data + tracker_head_slots[0];
    s->yaw = std::clamp(-(read_i16(head) / YAW_DIVISOR), -AXIS_LIMIT, AXIS_LIMIT);
    s->pitch = read_i16(head + 2) / PITCH_DIVISOR;
  }
  if (tracker_puck_slot_count > 0) {
    const uint8_t* puck = tracker_data + tracker_puck_slots[0];
    s->puck_y = read_i16(puck + 2) / PUCK_DIVISOR;
    s->puck_x = read_i16(puck + 4) / PUCK_DIVISOR;
    for (int b = 0; b < TRACKER_BUTTONS; ++b) s->buttons[b] = (puck[6] >> b) & 1;
  }
}

void tracker_close(TrackerState* s) {
  tracker_free_buffer();
  s->open = 0;
}

void tracker_recenter() {
  // Without an open driver there is no function group to send the command to.
  if (!tracker.open) return;
  fill_screen(0);
  draw_text("FACE FORWARD AND PRESS THE PRIMARY FIRE BUTTON", 20, 20, 255);
  present_frame();
  for (;;) {
    if (machine_quit_requested()) return;
    poll_controls(&controls);
    if (controls.bindings[BIND_PRIMARY_FIRE].state && !controls.previous_state[BIND_PRIMARY_FIRE]) break;
    rtl_delay(1);  // lets machine time, and with it the input, move on
  }
  tracker_command(tracker_function_base, TRACKER_RECENTRE);
}
