// The head tracker and its hand-held puck, read through the tracker driver's int 33h
// functions: detection of the driver's function group, its descriptor records, the data
// records of each reading, and the recentre command.
#pragma once

#include <cstddef>
#include <cstdint>

// Models: 0 "none", 1 "Forte VFX1", 2 "I/O Glasses".
constexpr int TRACKER_MODELS = 3;
constexpr int TRACKER_BUTTONS = 3;
constexpr uint32_t TRACKER_BUFFER_BYTES = 256;
constexpr int TRACKER_MAX_SLOTS = 6;
constexpr int32_t TRACKER_HEAD_RECORD_BYTES = 6;
constexpr int32_t TRACKER_PUCK_RECORD_BYTES = 7;
constexpr size_t TRACKER_COMMAND_BYTES = 6;
constexpr uint8_t TRACKER_RECENTRE = 3;

struct TrackerState {
  int32_t yaw = 0;  // -128..128
  int32_t pitch = 0;
  int32_t puck_x = 0, puck_y = 0;
  int32_t enabled = 0;  // a "player.cfg" word
  int32_t model = 0;    // a "player.cfg" word
  int32_t buttons[TRACKER_BUTTONS] = {};
  int32_t open = 0;  // 1 while the driver is configured and read
};

extern TrackerState tracker;

// The driver's function group in the high byte (6000h..7000h); 0 when none was found.
extern uint32_t tracker_function_base;
// The 256-byte DOS exchange buffer: linear address, real-mode segment and selector (0: none).
extern uint32_t tracker_exchange_buffer;
extern uint16_t tracker_exchange_segment;
extern uint16_t tracker_exchange_selector;
extern uint8_t tracker_descriptor[TRACKER_BUFFER_BYTES];
extern int32_t tracker_descriptor_length;
extern uint8_t tracker_data[TRACKER_BUFFER_BYTES];
extern int32_t tracker_data_length;
// Offsets into tracker_data of the head-sensor and puck records, in descriptor order.
extern int32_t tracker_head_slots[TRACKER_MAX_SLOTS];
extern int32_t tracker_head_slot_count;
extern int32_t tracker_puck_slots[TRACKER_MAX_SLOTS];
extern int32_t tracker_puck_slot_count;
extern uint8_t tracker_command_record[TRACKER_COMMAND_BYTES];

// Finds and configures the driver; enabled and open stay 1 only on success.
void tracker_init(TrackerState* state);
// One reading; nothing while the tracker is not open.
void tracker_read(TrackerState* state);
void tracker_close(TrackerState* state);
// The recentre dialogue: waits for a new press of "Primary Fire", then recentres. Nothing
// while the tracker is not open.
void tracker_recenter();

uint32_t tracker_detect();
// Functions 3 and 5: copy the bytes the driver reports (at most `capacity`) from the exchange
// buffer to `destination` and store their count in `length`. Result: the driver's AX.
uint16_t tracker_query(uint32_t group, int32_t* length, uint8_t* destination, size_t capacity);
uint16_t tracker_read_block(uint32_t group, int32_t* length, uint8_t* destination, size_t capacity);
// Function 4 with `size` bytes of the source (zeros after them) as the 256 bytes sent.
uint16_t tracker_write(uint32_t group, const uint8_t* source, size_t size);
// Function 8; result AH.
uint8_t tracker_command(uint32_t group, uint8_t command);
void tracker_free_buffer();
