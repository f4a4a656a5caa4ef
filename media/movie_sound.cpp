// The film player's frame clock and streamed sound: the timer that paces the frames, and the
// queue of sound segments fed to the sound kit as one chained sample.
#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/movie.h"
#include "media/movie_state.h"

using namespace movie_detail;

namespace {

// Largest sound ring a film may ask for: far beyond any film's needs, well inside what the
// machine can give.
constexpr uint64_t MAX_RING_BYTES = 1u << 20;
// Counts per second of the timer chip; MoviePeriod refuses any period above this, which would take
// the clock more than a second to count.
constexpr uint32_t PIT_HZ = 1193182;
// Passed as the rate of the kit timer event that runs MovieClockTick.
constexpr uint32_t CLOCK_EVENT_RATE = 119;

// ---- clock ------------------------------------------------------------------------------------

// The latch goes out with interrupts on: on the machine's virtual clock a poll may move time on
// there, and the clock tick must run at its own moment. The two bytes come with them off.
uint16_t read_pit2() {
  // Command 0x80 on port 0x43 latches counter 2, so the two reads of port 0x42 return the low and
  // high byte of one frozen count.
  outp(0x43, 0x80);
  machine_disable_interrupts();
  uint8_t lo = inp(0x42);
  uint8_t hi = inp(0x42);
  machine_enable_interrupts();
  return uint16_t(lo | (hi << 8));
}

// Runs as the kit timer event and adds the counts elapsed since the last tick to movie_clock.
// Counter 2 counts down, so elapsed is last_count - count modulo 65536: last_count 0x0010 and
// count 0xFFF0 give 0x20, 32 counts. A gap of 65536 counts or more between ticks is not seen.
void MovieClockTick() {
  Player& p = player();
  outp(0x43, 0x80);
  uint8_t lo = inp(0x42);
  uint8_t hi = inp(0x42);
  uint16_t count = uint16_t(lo | (hi << 8));
  movie_clock += uint16_t(p.last_count - count);
  p.last_count = count;
}

// ---- sound ------------------------------------------------------------------------------------

int MovieAudioChain(SampleRecord* record, int) {
  // Chain callback of the sample. While not paused, with entries waiting and a sample live, it
  // hands the record the next queued entry, adds its bytes to chain (the bytes of the current
  // chained sample), marks it as the entry playing and consumes it. Otherwise it returns 0 and
  // drops the handle, so the rest of the player treats the sample as gone.
  Player& p = player();
  if (!p.audio_paused && p.waiting > 0 && p.sample_handle >= 0) {
    Player::Entry& e = p.queue[p.read_index];
    record->data = e.data;
    record->length = e.length;
    p.chain += e.length;
    // QueueMovieAudio protects ring bytes from this entry onward.
    p.playing_from = p.read_index;
    // The queue is circular over QUEUE_SIZE slots: index 59 is followed by 0.
    p.read_index = (p.read_index + 1) % QUEUE_SIZE;
    --p.waiting;
    return 1;
  }
  p.sample_handle = -1;
  return 0;
}

// End callback: flags the end for SyncMovieFrame (the field is volatile because it is set here)
// and clears the handle and playing entry, so QueueMovieAudio's overlap check starts at read_index
// again.
void MovieAudioEnded(SampleRecord*, int) {
  Player& p = player();
  p.audio_ended = true;
  p.sample_handle = -1;
  p.playing_from = -1;
}

// Asks the kit to stop only when a sample is live and a driver is set; the handle and playing
// entry are cleared either way.
void stop_sample() {
  Player& p = player();
  if (p.sample_handle >= 0 && audio_on()) kit_sample_stop(uint16_t(p.driver), uint16_t(p.sample_handle));
  p.sample_handle = -1;
  p.playing_from = -1;
}
}  // namespace

// ---- frame clock ------------------------------------------------------------------------------

uint32_t MoviePeriod(uint32_t rate, uint32_t subdivision) {
  // The division truncates before subdivision multiplies: rate 838 and subdivision 10 give 838 *
  // 10000 / 8380 = 1000, then 10000 counts. The 64-bit product keeps large rates from wrapping
  // before the range check.
  uint64_t period = uint64_t(uint64_t(rate) * 10000 / 8380) * subdivision;
  if (period == 0 || period > PIT_HZ) return 0;  // nothing, or more than a second a frame
  return uint32_t(period);
}

void StartMovieClock() {
  Player& p = player();
  // Port 0x61 bits 0 and 1 gate counter 2 and connect it to the speaker; both are cleared while
  // the counter is set up.
  outp(0x61, inp(0x61) & ~3);
  // 0xB4 selects counter 2, low then high byte, mode 2, binary; the zero reload written next makes
  // a cycle 65536 counts long.
  outp(0x43, 0xB4);
  outp(0x42, 0);
  outp(0x42, 0);
  // Gate on and speaker off, so the counter runs without sound.
  outp(0x61, uint8_t((inp(0x61) & ~2) | 1));
  // last_count restarts with the counter, so the first tick measures from the reload.
  p.last_count = 0xFFFF;
  // The clock starts one period below zero, so the first frame is due once a full period has been
  // counted.
  movie_clock = -int32_t(movie_period);
}

// Makes ReadMovieClock return value at this moment by subtracting the counts elapsed since the
// last tick from value.
void SetMovieClock(int32_t value) {
  machine_disable_interrupts();
  Player& p = player();
  uint16_t count = read_pit2();
  // read_pit2 turns interrupts back on, so they are turned off again so that a tick cannot
  // interleave with the store.
  machine_disable_interrupts();
  movie_clock = value - uint16_t(p.last_count - count);
  machine_enable_interrupts();
}

// Interpolates between ticks: movie_clock plus the counts since the last tick. last_count is left
// alone, so reads never disturb MovieClockTick.
int32_t ReadMovieClock() {
  Player& p = player();
  uint16_t count = read_pit2();
  return movie_clock + uint16_t(p.last_count - count);
}

// Polls, pumping the machine, until the clock reaches value. It returns how far past value the
// clock was read, which can be negative when a quit request ends the wait early.
int32_t WaitMovieClockUntil(int32_t value) {
  int32_t now = ReadMovieClock();
  while (now < value) {
    machine_pump();
    if (machine_quit_requested()) break;
    now = ReadMovieClock();
  }
  return now - value;
}

// Returns 0 when the clock is already at or above zero, meaning the frame is due, and 1 after
// waiting for it.
int WaitMovieClock() {
  if (ReadMovieClock() >= 0) return 0;
  WaitMovieClockUntil(0);
  return 1;
}

// Returns at once without a timer. After the wait it takes one period off the clock rather than
// setting it, so lateness carries over: a frame read 300 counts late leaves the next one due 300
// counts sooner.
void WaitMovieFrame() {
  if (!player().timer) return;
  WaitMovieClock();
  // The subtraction is a read-modify-write of a value MovieClockTick also adds to, so interrupts
  // are off around it.
  machine_disable_interrupts();
  movie_clock -= int32_t(movie_period);
  machine_enable_interrupts();
}

// Does nothing without a timer. Afterwards rate and period read 0, so CreateMovieTimer cannot
// match the removed timer.
void RemoveMovieTimer() {
  Player& p = player();
  if (!p.timer) return;
  kit_timer_remove_event(p.timer_event);
  p.timer = false;
  p.timer_rate = p.timer_period = 0;
}

// Returns 0 for a rate and subdivision MoviePeriod rejects or when the kit refuses the event, and
// 1 at once when the same timer already runs. A different running timer is replaced only after the
// current frame is due.
int CreateMovieTimer(uint32_t rate, uint32_t subdivision) {
  Player& p = player();
  uint32_t period = MoviePeriod(rate, subdivision);
  if (period == 0) return 0;
  if (p.timer && p.timer_rate == rate && p.timer_period == period) return 1;
  if (p.timer) {
    WaitMovieClock();
    kit_timer_remove_event(p.timer_event);
    p.timer = false;
    movie_clock = 0;
  }
  if (kit_timer_add_event(CLOCK_EVENT_RATE, MovieClockTick, &p.timer_event) != 0) return 0;
  p.timer = true;
  p.timer_rate = rate;
  p.timer_period = period;
  // Must be set before StartMovieClock, which starts the clock at minus this period.
  movie_period = period;
  StartMovieClock();
  return 1;
}

// ---- sound ------------------------------------------------------------------------------------

uint32_t MovieAudioPosition() {
  Player& p = player();
  // Bytes of the current sample the kit reports as heard; SyncMovieFrame adds heard_before to this
  // before comparing with due.
  if (!audio_on() || p.sample_handle < 0) return 0;
  return kit_sample_bytes_heard(uint16_t(p.driver), uint16_t(p.sample_handle));
}

void StopMovieAudio() {
  Player& p = player();
  if (!audio_on()) return;
  stop_sample();
  // Marking the sound ended lets SyncMovieFrame start a new sample from the queue.
  p.audio_ended = true;
}

// Only stops MovieAudioChain from handing over further entries; the next QueueMovieAudio clears
// it.
void PauseMovieAudio() { player().audio_paused = true; }

// Returns 1 without a driver, and 0 when the ring size is out of range or the ring buffer cannot
// be had.
int InitMovieAudio(uint32_t stereo, uint32_t rate, uint32_t buffer_size, uint32_t bits16, uint32_t compressed) {
  Player& p = player();
  // The stream's form is needed to read its segments, sound or not.
  p.stereo = stereo;
  p.bits16 = bits16;
  p.compressed = compressed;
  if (!audio_on()) return 1;
  if (p.timer) WaitMovieClock();
  stop_sample();
  uint32_t channels = stereo ? 2 : 1;
  DriverCapabilities caps;
  // The stream goes to one channel only when the driver's capabilities are read and deny stereo.
  if (stereo && kit_driver_capabilities(uint16_t(p.driver), &caps) == 0 && !caps.stereo) {
    rate *= 2;  // left and right play in turn on one channel
    channels = 1;
  }
  // The ring holds one and a half buffers: buffer_size 22050 gives 33075 bytes. The 64-bit sum
  // cannot wrap before the range check.
  uint64_t ring = uint64_t(buffer_size) + buffer_size / 2;
  if (ring == 0 || ring > MAX_RING_BYTES) return 0;
  p.sample = SampleRecord{};
  p.sample.channels = channels;
  p.sample.bits = bits16 ? 16 : 8;
  p.sample.format = bits16 ? 0 : 0x8000;
  p.sample.rate = rate;
  p.sample.volume = 0x7FFF7FFF;
  p.sample.pan = 0x8000;
  // SyncMovieFrame starts the sample; after that, these two callbacks chain queued entries and
  // report the end.
  p.sample.chain_callback = MovieAudioChain;
  p.sample.end_callback = MovieAudioEnded;
  p.ring.locked = 1;
  if (!MovieBufferNeed(p.ring, uint32_t(ring))) return 0;
  p.ring_offset = 0;
  // All indexes and byte counts restart at zero, so due and heard are compared from the first
  // queued segment on.
  p.write_index = p.due_index = p.read_index = p.waiting = 0;
  p.playing_from = -1;
  p.due = p.heard_before = p.chain = p.lead = 0;
  p.audio_paused = false;
  // Starts true because SyncMovieFrame starts a sample only after the last one has ended.
  p.audio_ended = true;
  return 1;
}

// length counts output bytes. The first 16-bit sample is copied from in[0..1]. Each later sample
// adds the table entry for one input byte to the previous sample, with 16-bit wrap, and is written
// little-endian. length 8 gives four samples from input bytes 0 to 4.
void UnpackMovieAudio(const uint8_t* in, uint32_t length, uint8_t* out) {
  uint32_t samples = length / 2;
  if (samples == 0) return;
  uint16_t v = u16(in);
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  for (uint32_t i = 1; i < samples; ++i) {
    v = uint16_t(v + movie_audio_deltas[in[1 + i]]);
    out[2 * i] = uint8_t(v);
    out[2 * i + 1] = uint8_t(v >> 8);
  }
}

// Samples alternate between channels by index parity. The first two, one per channel, come raw
// from in[0..3]. From then on, sample i adds the entry for in[2 + i] to its own channel's last
// value: i = 2 reads in[4] and updates channel 0.
void UnpackMovieAudioStereo(const uint8_t* in, uint32_t length, uint8_t* out) {
  uint32_t samples = length / 2;
  uint16_t v[2] = {0, 0};
  for (uint32_t i = 0; i < samples; ++i) {
    int ch = i & 1;
    if (i < 2) {
      v[ch] = u16(in + 2 * i);
    } else {
      v[ch] = uint16_t(v[ch] + movie_audio_deltas[in[2 + i]]);
    }
    out[2 * i] = uint8_t(v[ch]);
    out[2 * i + 1] = uint8_t(v[ch] >> 8);
  }
}

// Copies a segment into the ring and queues it. Every rejection drops the segment without a trace
// and queues nothing.
void QueueMovieAudio(const uint8_t* data, uint32_t length) {
  Player& p = player();
  if (!audio_on() || !p.ring.ptr) return;
  // One slot is kept empty so that full and empty differ. The test is against due_index, so an
  // entry holds its slot until SyncMovieFrame counts it due, not merely until it is played.
  if ((p.write_index + 1) % QUEUE_SIZE == p.due_index) return;  // full
  if (length == 0 || length > p.ring.size) return;
  p.audio_paused = false;
  uint32_t offset = p.ring_offset;
  // A segment that would pass the ring's end starts again at offset 0; segments are never split.
  if (offset + length > p.ring.size) offset = 0;
  // Never overwrite what is still to be heard.
  uint8_t* from = p.ring.ptr + offset;
  uint8_t* to = from + length;
  // The protected entries run from the one the live sample is on, or else the first unplayed one,
  // up to the newest.
  int first = p.playing_from >= 0 && p.sample_handle >= 0 ? p.playing_from : p.read_index;
  for (int i = first; i != p.write_index; i = (i + 1) % QUEUE_SIZE) {
    const Player::Entry& e = p.queue[i];
    // Any overlap of [from, to) with a protected entry drops the segment.
    if (e.data < to && from < e.data + e.length) return;
  }
  if (!data) {
    // Null data queues silence: 0 for signed 16-bit samples, the midpoint 0x80 for unsigned 8-bit
    // ones.
    std::memset(from, p.bits16 ? 0 : 0x80, length);
  } else if (p.compressed) {
    if (p.stereo) {
      UnpackMovieAudioStereo(data, length, from);
    } else {
      UnpackMovieAudio(data, length, from);
    }
  } else {
    std::memcpy(from, data, length);
  }
  // Interrupts are off while the entry is published because MovieAudioChain, called by the kit,
  // reads the queue and waiting.
  machine_disable_interrupts();
  p.queue[p.write_index] = {from, length};
  p.write_index = (p.write_index + 1) % QUEUE_SIZE;
  ++p.waiting;
  machine_enable_interrupts();
  p.ring_offset = offset + length;
}

// Paces one frame and keeps sound and picture together. It waits until a quarter period before the
// frame is due, schedules the next frame a period later and decides whether the next frame is
// dropped. With P 10000, a read at clock 3000 is 5500 past -2500, which is over 5000, so the next
// frame drops unless the previous one was dropped.
void SyncMovieFrame() {
  Player& p = player();
  const int32_t P = int32_t(movie_period);
  int32_t excess = WaitMovieClockUntil(-P / 4);
  machine_disable_interrupts();
  movie_clock -= P;
  machine_enable_interrupts();
  movie_drop_next = excess > P / 2 && !p.dropped_last;
  p.dropped_last = movie_drop_next;
  if (!audio_on()) return;
  // lead is set once, to the length of the first queued entry, and is the slack allowed between
  // bytes heard and bytes due.
  if (p.lead == 0 && p.read_index != p.write_index) p.lead = p.queue[p.read_index].length;
  if (p.sample_handle >= 0) {
    // due counts the bytes that should have been heard by this frame; heard_before plus the
    // position is what has been heard.
    if (p.heard_before + MovieAudioPosition() + p.lead < p.due) {
      // The sound lags by more than a buffer: video waits, at most two frame periods.
      int32_t start = ReadMovieClock();
      while (p.sample_handle >= 0 && p.heard_before + MovieAudioPosition() + p.lead < p.due &&
             ReadMovieClock() - start < 2 * P) {
        machine_pump();
        if (machine_quit_requested()) break;
      }
      // With the clock at -P - P/4, the next call, which waits for -P/4, waits one full period
      // from now.
      SetMovieClock(-P - P / 4);
    } else if (p.heard_before + MovieAudioPosition() > p.due + p.lead) {
      stop_sample();  // treated as ended: the kit must not go on reading the ring
    }
  }
  // A new sample starts only after the previous one ended, with entries waiting, and only once
  // heard_before + chain, where it would begin, is already due.
  if (p.audio_ended && p.sample_handle < 0 && p.waiting > 0 && p.heard_before + p.chain <= p.due) {
    // The kit's callbacks read and change these same fields, so interrupts are off while they are
    // updated.
    machine_disable_interrupts();
    Player::Entry& e = p.queue[p.read_index];
    p.sample.data = e.data;
    p.sample.length = e.length;
    // The finished sample's chain is folded into heard_before, and chain starts again with this
    // entry.
    p.heard_before += p.chain;
    p.chain = e.length;
    p.playing_from = p.read_index;
    p.read_index = (p.read_index + 1) % QUEUE_SIZE;
    --p.waiting;
    p.audio_ended = false;
    machine_enable_interrupts();
    p.sample_handle = kit_sample_start(uint16_t(p.driver), &p.sample);
    if (p.sample_handle >= 0) {
      int32_t start = ReadMovieClock();
      // Waits, at most two periods, for the kit to report any byte heard, then sets the clock to
      // -P, so the next call waits three quarters of a period.
      while (p.sample_handle >= 0 && MovieAudioPosition() == 0 && ReadMovieClock() - start < 2 * P) {
        machine_pump();
        if (machine_quit_requested()) break;
      }
      SetMovieClock(-P);
    } else {
      // A failed start marks the sound ended again, so a later call can try again with the next
      // entry.
      p.audio_ended = true;
      p.playing_from = -1;
    }
  }
  // Each frame makes one more queued entry due and frees its slot for QueueMovieAudio.
  if (p.due_index != p.write_index) {
    p.due += p.queue[p.due_index].length;
    p.due_index = (p.due_index + 1) % QUEUE_SIZE;
  }
}

// Step table of the compressed sound: after the raw first sample or samples, each input byte
// indexes one entry, which is added with 16-bit wrap to its channel's previous value.
const int16_t movie_audio_deltas[256] = {
    0,      1,      2,      3,      4,      5,      6,      7,      8,      9,      10,     11,
    12,     13,     14,     15,     16,     17,     18,     19,     20,     21,     22,     23,
    24,     25,     26,     27,     28,     29,     30,     31,     32,     33,     34,     35,
    36,     37,     38,     39,     40,     41,     42,     43,     47,     51,     56,     61,
    66,     72,     79,     86,     94,     102,    112,    122,    133,    145,    158,    173,
    189,    206,    225,    245,    267,    292,    318,    348,    379,    414,    452,    493,
    538,    587,    640,    699,    763,    832,    908,    991,    1081,   1180,   1288,   1405,
    1534,   1673,   1826,   1993,   2175,   2373,   2590,   2826,   3084,   3365,   3672,   4008,
    4373,   4772,   5208,   5683,   6202,   6767,   7385,   8059,   8794,   9597,   10472,  11428,
    12471,  13609,  14851,  16206,  17685,  19298,  21060,  22981,  25078,  27367,  29864,  32589,
    -29973, -26728, -23186, -19322, -15105, -10503, -5481,  -1,
    // 128 and the negations of 127 .. 1
    1,      1,      5481,   10503,  15105,  19322,  23186,  26728,  29973,  -32589, -29864, -27367,
    -25078, -22981, -21060, -19298, -17685, -16206, -14851, -13609, -12471, -11428, -10472, -9597,
    -8794,  -8059,  -7385,  -6767,  -6202,  -5683,  -5208,  -4772,  -4373,  -4008,  -3672,  -3365,
    -3084,  -2826,  -2590,  -2373,  -2175,  -1993,  -1826,  -1673,  -1534,  -1405,  -1288,  -1180,
    -1081,  -991,   -908,   -832,   -763,   -699,   -640,   -587,   -538,   -493,   -452,   -414,
    -379,   -348,   -318,   -292,   -267,   -245,   -225,   -206,   -189,   -173,   -158,   -145,
    -133,   -122,   -112,   -102,   -94,    -86,    -79,    -72,    -66,    -61,    -56,    -51,
    -47,    -43,    -42,    -41,    -40,    -39,    -38,    -37,    -36,    -35,    -34,    -33,
    -32,    -31,    -30,    -29,    -28,    -27,    -26,    -25,    -24,    -23,    -22,    -21,
    -20,    -19,    -18,    -17,    -16,    -15,    -14,    -13,    -12,    -11,    -10,    -9,
    -8,     -7,     -6,     -5,     -4,     -3,     -2,     -1};
