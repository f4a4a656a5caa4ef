// The stand-in sound card and its sound kit: one digital driver that mixes up to 32 samples
// into 22050 Hz 16-bit stereo output, a timer system of events at given rates, and the CD
// drive's audio joined into the same output.
//
// While 32 samples play, a new one takes the place of the least important one playing (the
// largest priority value; of equals, the one started first) when its own value is smaller, and
// is refused otherwise. The one that gives way stops as if stopped, without its end callback.
//
// Output is mixed in passes at 120 Hz of machine time; pass k (k = 1, 2, ...) makes the
// frames from k * 22050 / 120 (rounded down) of the previous pass up to its own. A sample
// steps through its frames by (rate << 16) / 22050 per output frame and holds each frame;
// 8-bit data counts as (b - 128) << 8, 16-bit as signed. Each channel is scaled by its
// volume half (0..0x7FFF) over 32768 times a balance pan: 0x8000 is centre and full on both
// sides, 0 silences the right side and 0xFFFF the left. Voices are summed and the sum
// saturates at 16 bits. A mono driver mixes one channel (a stereo sample's pair averaged,
// the left volume, no pan) into both sides of the output.
//
// Passes, timer events (at exact multiples of 1/rate of machine time) and sample callbacks
// run with interrupts off, and wait while the game has them off. Headless or under the
// virtual clock each pass runs at its moment of machine time; with the host's audio device
// (a window or VD_HOST_AUDIO=on, under the real clock) the passes run about 50 ms ahead and the
// device plays them.
#pragma once

#include <cstdint>
#include <string>

struct SampleRecord;
// Chain: the sample's data is used up; returning nonzero means the callback put new data and
// length in the record and the sample goes on with them. End: the sample has finished.
using SampleChainCallback = int (*)(SampleRecord* record, int handle);
using SampleEndCallback = void (*)(SampleRecord* record, int handle);

// The kit's sample record, filled in by the game. A start copies the rate, format, volume,
// pan and loop count; the data pointer and length are read while the sample plays.
struct SampleRecord {
  uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes
  uint32_t reserved[2] = {};
  uint32_t priority = 0;
  uint32_t volume = 0;  // left channel in the high 16 bits, right in the low; each 0..0x7FFF
  int32_t loop_count = 0;  // 0 once, -1 until stopped
  uint32_t rate = 0;
  uint32_t bits = 0;      // 8 or 16
  uint32_t channels = 0;  // 1 or 2
  uint32_t format = 0;    // 0x8000 unsigned 8-bit, 0 signed 16-bit
  uint32_t pan = 0;       // 0..0xFFFF, 0x8000 centre
  SampleChainCallback chain_callback = nullptr;
  SampleEndCallback end_callback = nullptr;
  void* spare_callback = nullptr;
  uint32_t user = 0;
};

constexpr int KIT_OUTPUT_RATE = 22050;
constexpr int KIT_PASS_RATE = 120;
constexpr int KIT_HANDLES = 32;
constexpr uint32_t KIT_MIN_RATE = 4000;
constexpr uint32_t KIT_MAX_RATE = 48000;

// The digital driver's start record. The game fills the first part; a start fills the rest.
struct DigitalDriverStart {
  uint32_t rate = 0;
  uint32_t dma_buffer_size = 0;
  int32_t port = 0, irq = 0, dma = 0, device_id = 0;
  // Filled by the kit.
  char name[48] = {};
  uint32_t bits = 0;
  uint32_t channels = 0;  // 0 mono, otherwise stereo
  void (*service)() = nullptr;
  volatile uint16_t ready = 0;  // 1 after a start; the service clears it once it has run
};

struct DriverCapabilities {
  uint32_t rate = 0;
  uint32_t bits = 0;
  int32_t stereo = 0;
};

int kit_start(int32_t a, int32_t b);  // 0 ready
void kit_stop();
int kit_driver_start(DigitalDriverStart* start, uint16_t* driver);  // 0 running
void kit_driver_stop(uint16_t driver, int32_t a, int32_t b);
int kit_driver_capabilities(uint16_t driver, DriverCapabilities* caps);  // 0 on success
int kit_timer_start(uint32_t a, uint32_t b);  // 0 on success
void kit_timer_stop(uint32_t a);
int kit_timer_add_event(uint32_t rate, void (*routine)(), uint16_t* event);  // 0 on success
void kit_timer_remove_event(uint16_t event);
int kit_sample_start(uint16_t driver, SampleRecord* record);  // handle 0..31, -1 refused
void kit_sample_stop(uint16_t driver, uint16_t handle);
int kit_sample_done(uint16_t driver, uint16_t handle);  // nonzero once finished (or never started)
void kit_sample_set_volume(uint16_t driver, uint16_t handle, uint32_t volume);
void kit_sample_set_pan(uint16_t driver, uint16_t handle, uint32_t pan);
// The record a handle plays, or null when it plays nothing.
SampleRecord* kit_sample_record(uint16_t driver, uint16_t handle);
// Bytes of the sample's data in the output frames the device has taken so far.
uint32_t kit_sample_bytes_heard(uint16_t driver, uint16_t handle);

// --- Machine side ---

// Called by the machine at start and at shut-down (finishes the capture file).
void soundcard_attach();
void soundcard_detach();
// Output frames made since the machine started (tests and the benchmark).
int64_t soundcard_frames_mixed();
// Mixes the next `passes` passes now, whatever the clock (the benchmark).
void soundcard_run_passes(int passes);

// The CD drive's audio joins the output: the drive adds its own share of output frames
// [first, first + count) to the stereo accumulator (left, right interleaved).
using CdAudioMixer = void (*)(int64_t first_frame, int count, int32_t* accumulator);
void soundcard_set_cd_mixer(CdAudioMixer mixer);
// Switches the eight-frames-at-a-time mixing on or off (tests compare both); returns the
// previous setting. Without the instructions it stays off whatever is asked.
bool soundcard_set_wide_mix(bool on);
