// The stand-in sound card and sound kit: mixing passes, timer events, the WAV capture of the
// output and, in a window under the real clock, the host's audio device.
#include "machine/soundkit.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "machine/machine.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr uint16_t DRIVER_HANDLE = 1;
constexpr int TIMER_EVENTS = 16;
constexpr uint32_t MAX_EVENT_RATE = 10000;
// In a window the passes run this far ahead of machine time, so the host device never
// waits for the main thread.
constexpr int64_t HOST_LEAD_US = 50000;
constexpr int HOST_RING_FRAMES = KIT_OUTPUT_RATE;  // one second
// The host device skips ahead rather than fall further behind than this.
constexpr int HOST_MAX_BACKLOG = KIT_OUTPUT_RATE / 5;
constexpr int CAPTURE_HEADER_BYTES = 44;
constexpr int64_t CAPTURE_UPDATE_PASSES = KIT_PASS_RATE;  // the header follows once a second

struct Voice {
  bool active = false;
  SampleRecord* record = nullptr;
  const uint8_t* data = nullptr;
  uint32_t frames = 0;
  uint32_t frame_bytes = 0;
  uint32_t bits = 0, channels = 0;
  int32_t loop = 0;
  uint32_t volume = 0, pan = 0;
  uint32_t priority = 0;  // a smaller value is the more important sample
  uint64_t started = 0;   // start order, to pick the longest playing of equals
  uint32_t step = 0;    // 16.16 source frames per output frame
  uint64_t pos = 0;     // 16.16 source frame position in the current data
  uint64_t bytes_before = 0;  // bytes of earlier data (chained buffers, loops)
};

struct TimerEvent {
  bool used = false;
  uint32_t rate = 0;
  void (*routine)() = nullptr;
  int64_t next = 0;  // index of the next tick (tick j at j / rate seconds)
};

struct Card {
  MachineSettings::Sound kind = MachineSettings::Sound::Stereo;
  bool kit_started = false;
  bool timer_started = false;
  bool driver_started = false;
  DigitalDriverStart* start_record = nullptr;
  Voice voices[KIT_HANDLES];
  // Voices active: the game asks for its loops again every frame while the table is full.
  int active_voices = 0;
  uint64_t starts = 0;
  TimerEvent events[TIMER_EVENTS];

  int64_t passes = 0;        // passes made
  int64_t frames_mixed = 0;  // output frames made
  bool in_run = false;
  CdAudioMixer cd = nullptr;
  std::vector<int32_t> acc;
  std::vector<int16_t> out;

  FILE* capture = nullptr;
  int64_t capture_frames = 0;

  // Host audio device (window and real clock).
  SDL_AudioDeviceID device = 0;
  std::vector<int16_t> ring = std::vector<int16_t>(size_t(HOST_RING_FRAMES) * 2);
  std::atomic<int64_t> ring_written{0};  // frames
  std::atomic<int64_t> ring_read{0};
};

Card& card() {
  static Card c;
  return c;
}

int64_t pass_time(int64_t k) { return (k * US_PER_SECOND + KIT_PASS_RATE - 1) / KIT_PASS_RATE; }
int64_t pass_end_frame(int64_t k) { return k * KIT_OUTPUT_RATE / KIT_PASS_RATE; }
int64_t tick_time(const TimerEvent& e) { return (e.next * US_PER_SECOND + e.rate - 1) / e.rate; }

// The first tick of an event after the present moment.
void first_tick_after_now(TimerEvent& e) {
  int64_t now = machine_time_us();
  e.next = now * e.rate / US_PER_SECOND;
  while (tick_time(e) <= now) ++e.next;
}

int64_t next_pass_due() {
  Card& c = card();
  int64_t t = pass_time(c.passes + 1);
  if (c.device) t = std::max<int64_t>(0, t - HOST_LEAD_US);
  return t;
}

// Output frames the device has taken: played by the host device, or all made.
int64_t frames_taken() {
  Card& c = card();
  return c.device ? c.ring_read.load() : c.frames_mixed;
}

void write_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void write_capture_header() {
  Card& c = card();
  if (!c.capture) return;
  uint32_t data_bytes = static_cast<uint32_t>(std::min<int64_t>(c.capture_frames * 4, 0xFFFFFFFFll - 36));
  uint8_t h[CAPTURE_HEADER_BYTES] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                     16,  0,   0,   0,   1, 0, 2, 0};
  write_u32(h + 4, 36 + data_bytes);
  write_u32(h + 24, KIT_OUTPUT_RATE);
  write_u32(h + 28, KIT_OUTPUT_RATE * 4);
  h[32] = 4;
  h[34] = 16;
  std::memcpy(h + 36, "data", 4);
  write_u32(h + 40, data_bytes);
  long at = std::ftell(c.capture);
  std::fseek(c.capture, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, c.capture);
  std::fseek(c.capture, at < CAPTURE_HEADER_BYTES ? CAPTURE_HEADER_BYTES : at, SEEK_SET);
  std::fflush(c.capture);
}

void close_capture() {
  Card& c = card();
  if (!c.capture) return;
  write_capture_header();
  std::fclose(c.capture);
  c.capture = nullptr;
}

void host_callback(void*, Uint8* stream, int len) {
  Card& c = card();
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / 4;
  int64_t read = c.ring_read.load(), written = c.ring_written.load();
  if (written - read > HOST_MAX_BACKLOG) read = written - HOST_MAX_BACKLOG;
  for (int i = 0; i < frames; ++i) {
    if (read < written) {
      size_t at = size_t(read % HOST_RING_FRAMES) * 2;
      out[2 * i] = c.ring[at];
      out[2 * i + 1] = c.ring[at + 1];
      ++read;
    } else {
      out[2 * i] = out[2 * i + 1] = 0;
    }
  }
  c.ring_read.store(read);
}

void open_host_device() {
  Card& c = card();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "VD_SOUND: no host audio (%s), the output is not heard\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = KIT_OUTPUT_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = host_callback;
  c.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!c.device) {
    std::fprintf(stderr, "VD_SOUND: no host audio (%s), the output is not heard\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  c.ring_written = 0;
  c.ring_read = 0;
  SDL_PauseAudioDevice(c.device, 0);
}

void close_host_device() {
  Card& c = card();
  if (!c.device) return;
  SDL_CloseAudioDevice(c.device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  c.device = 0;
}

// Every voice idle, as at the driver's start and stop.
void clear_voices(Card& c) {
  for (Voice& v : c.voices) v = Voice{};
  c.active_voices = 0;
}

// Frees the voice's handle for the next start.
void free_voice(Card& c, Voice& v) {
  if (v.active) --c.active_voices;
  v.active = false;
  v.record = nullptr;
}

void end_voice(int handle) {
  Card& c = card();
  Voice& v = c.voices[handle];
  SampleRecord* record = v.record;
  free_voice(c, v);
  if (record && record->end_callback) record->end_callback(record, handle);
}

// Loads the voice's data fields from its record (at a start and after a chain).
void take_data(Voice& v) {
  v.data = v.record->data;
  v.frames = v.data ? v.record->length / v.frame_bytes : 0;
}

int32_t gain_of(uint32_t volume_half, uint32_t pan_factor) {
  return static_cast<int32_t>((std::min<uint32_t>(volume_half, 0x7FFF) * pan_factor) >> 15);
}

// One frame's left and right values, as the mixing rule reads them from the data.
template <int Bits, int Channels>
void read_frame(const uint8_t* p, int32_t& left, int32_t& right) {
  if constexpr (Bits == 8) {
    left = (int32_t(p[0]) - 128) << 8;
    right = Channels == 2 ? (int32_t(p[1]) - 128) << 8 : left;
  } else {
    left = int16_t(uint16_t(p[0] | p[1] << 8));
    right = Channels == 2 ? int16_t(uint16_t(p[2] | p[3] << 8)) : left;
  }
}

#if defined(__x86_64__)
bool wide_mix = __builtin_cpu_supports("avx2");

// Eight frames a step from `i` on, for a voice at no more than the output rate: its eight frames
// then lie among the eight source frames from the first one's, so one load and a permute take
// them. Added into the accumulator as the rule does one frame at a time (each product fits 32
// bits, so the sums are the same). Returns the first frame left for the plain loop, while the
// eight source frames stay inside the data; `pos` moves with it.
template <int Bits, int Channels, bool MonoOut>
[[gnu::target("avx2")]] int mix_wide(const Voice& v, int32_t* acc, int i, int end, int32_t gain_left,
                                     int32_t gain_right, uint64_t& pos_io) {
  constexpr int shift = Bits / 8 * Channels == 4 ? 2 : Bits / 8 * Channels == 2 ? 1 : 0;
  const uint64_t step = v.step;
  if (step > 0x10000) return i;
  const uint8_t* const data = v.data;
  const uint64_t frames = v.frames;
  uint64_t pos = pos_io;
  const __m256i lanes = _mm256_setr_epi32(0, int32_t(step), int32_t(2 * step), int32_t(3 * step), int32_t(4 * step),
                                          int32_t(5 * step), int32_t(6 * step), int32_t(7 * step));
  const __m256i gl = _mm256_set1_epi32(gain_left), gr = _mm256_set1_epi32(gain_right);
  const __m256i bias = _mm256_set1_epi32(128);
  for (; i + 8 <= end && (pos >> 16) + 8 <= frames; i += 8, pos += 8 * step) {
    const uint8_t* at = data + ((pos >> 16) << shift);
    const __m256i which =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(pos & 0xFFFF)), lanes), 16);
    __m256i left, right;
    if constexpr (Bits == 8 && Channels == 1) {
      const __m256i f = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
      left = right = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_permutevar8x32_epi32(f, which), bias), 8);
    } else if constexpr (Bits == 8) {
      const __m256i f = _mm256_permutevar8x32_epi32(
          _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))), which);
      left = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_and_si256(f, _mm256_set1_epi32(0xFF)), bias), 8);
      right = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_srli_epi32(f, 8), bias), 8);
    } else if constexpr (Channels == 1) {
      const __m256i f = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
      left = right = _mm256_permutevar8x32_epi32(f, which);
    } else {
      const __m256i f =
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), which);
      left = _mm256_srai_epi32(_mm256_slli_epi32(f, 16), 16);
      right = _mm256_srai_epi32(f, 16);
    }
    __m256i l, r;
    if constexpr (MonoOut) {
      const __m256i s = Channels == 2 ? _mm256_srai_epi32(_mm256_add_epi32(left, right), 1) : left;
      l = r = _mm256_srai_epi32(_mm256_mullo_epi32(s, gl), 15);
    } else {
      l = _mm256_srai_epi32(_mm256_mullo_epi32(left, gl), 15);
      r = _mm256_srai_epi32(_mm256_mullo_epi32(right, gr), 15);
    }
    // Left and right interleaved as the accumulator holds them: frames 0-3, then 4-7.
    const __m256i lo = _mm256_unpacklo_epi32(l, r), hi = _mm256_unpackhi_epi32(l, r);
    __m256i* out = reinterpret_cast<__m256i*>(acc + 2 * i);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
  }
  pos_io = pos;
  return i;
}
#else
bool wide_mix = false;
#endif

// Frames i .. end - 1 of a run that stays inside the voice's data, in one format: the format's
// tests are taken once a run instead of once a frame.
template <int Bits, int Channels, bool MonoOut>
void mix_run(Voice& v, int32_t* acc, int i, int end, int32_t gain_left, int32_t gain_right) {
  const uint8_t* const data = v.data;
  const uint64_t frame_bytes = v.frame_bytes, step = v.step;
  uint64_t pos = v.pos;
#if defined(__x86_64__)
  if (wide_mix) i = mix_wide<Bits, Channels, MonoOut>(v, acc, i, end, gain_left, gain_right, pos);
#endif
  for (; i < end; ++i, pos += step) {
    int32_t left, right;
    read_frame<Bits, Channels>(data + (pos >> 16) * frame_bytes, left, right);
    if constexpr (MonoOut) {
      int32_t s = Channels == 2 ? (left + right) >> 1 : left;
      int32_t m = (s * gain_left) >> 15;
      acc[2 * i] += m;
      acc[2 * i + 1] += m;
    } else {
      acc[2 * i] += (left * gain_left) >> 15;
      acc[2 * i + 1] += (right * gain_right) >> 15;
    }
  }
  v.pos = pos;
}

template <bool MonoOut>
void mix_run_of(Voice& v, int32_t* acc, int i, int end, int32_t gain_left, int32_t gain_right) {
  const bool stereo = v.channels == 2;
  if (v.bits == 8)
    stereo ? mix_run<8, 2, MonoOut>(v, acc, i, end, gain_left, gain_right)
           : mix_run<8, 1, MonoOut>(v, acc, i, end, gain_left, gain_right);
  else
    stereo ? mix_run<16, 2, MonoOut>(v, acc, i, end, gain_left, gain_right)
           : mix_run<16, 1, MonoOut>(v, acc, i, end, gain_left, gain_right);
}

void mix_voice(int handle, int32_t* acc, int count) {
  Card& c = card();
  Voice& v = c.voices[handle];
  bool mono_out = c.kind == MachineSettings::Sound::Mono;
  uint32_t pan = v.pan & 0xFFFF;
  uint32_t pan_left = pan > 0x8000 ? (0xFFFF - pan) * 0x8000 / 0x7FFF : 0x8000;
  uint32_t pan_right = pan < 0x8000 ? pan : 0x8000;
  int32_t gain_left = mono_out ? gain_of(v.volume >> 16, 0x8000) : gain_of(v.volume >> 16, pan_left);
  int32_t gain_right = mono_out ? gain_left : gain_of(v.volume & 0xFFFF, pan_right);
  for (int i = 0; i < count;) {
    uint64_t index = v.pos >> 16;
    while (index >= v.frames) {
      SampleRecord* r = v.record;
      uint64_t used = uint64_t(v.frames) * v.frame_bytes;
      if (r->chain_callback && r->chain_callback(r, handle)) {
        v.bytes_before += used;
        v.pos -= uint64_t(v.frames) << 16;
        take_data(v);
        if (v.frames == 0) {
          end_voice(handle);
          return;
        }
      } else if (v.loop != 0 && v.frames > 0) {
        v.bytes_before += used;
        v.pos -= uint64_t(v.frames) << 16;
      } else {
        v.bytes_before += used;
        v.pos = 0;
        v.frames = 0;
        end_voice(handle);
        return;
      }
      index = v.pos >> 16;
    }
    // The frames before the position passes the data's end: with a step of 0, all of them.
    const uint64_t left_in_data = (uint64_t(v.frames) << 16) - v.pos;
    const uint64_t run = v.step ? (left_in_data + v.step - 1) / v.step : uint64_t(count);
    const int end = static_cast<int>(std::min<uint64_t>(uint64_t(count), uint64_t(i) + run));
    if (mono_out)
      mix_run_of<true>(v, acc, i, end, gain_left, gain_right);
    else
      mix_run_of<false>(v, acc, i, end, gain_left, gain_right);
    i = end;
  }
}

void deliver(const int16_t* frames, int count) {
  Card& c = card();
  if (c.capture) {
    std::fwrite(frames, 4, size_t(count), c.capture);  // the host is little-endian like the file
    c.capture_frames += count;
  }
  if (c.device) {
    int64_t w = c.ring_written.load();
    for (int i = 0; i < count; ++i, ++w) {
      size_t at = size_t(w % HOST_RING_FRAMES) * 2;
      c.ring[at] = frames[2 * i];
      c.ring[at + 1] = frames[2 * i + 1];
    }
    c.ring_written.store(w);
  }
}

void mix_pass() {
  Card& c = card();
  int64_t first = pass_end_frame(c.passes), last = pass_end_frame(c.passes + 1);
  int count = static_cast<int>(last - first);
  c.acc.assign(size_t(count) * 2, 0);
  for (int h = 0; h < KIT_HANDLES; ++h) {
    if (c.voices[h].active) mix_voice(h, c.acc.data(), count);
  }
  if (c.cd) c.cd(first, count, c.acc.data());
  c.out.resize(size_t(count) * 2);
  size_t i = 0;
#if defined(__x86_64__)
  // A signed saturating pack is the same clamp to 16 bits, eight values at a time.
  for (; i + 8 <= c.acc.size(); i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.acc[i]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.acc[i + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&c.out[i]), _mm_packs_epi32(a, b));
  }
#endif
  for (; i < c.acc.size(); ++i) c.out[i] = static_cast<int16_t>(std::clamp(c.acc[i], -32768, 32767));
  ++c.passes;
  c.frames_mixed = last;
  deliver(c.out.data(), count);
  if (c.capture && c.passes % CAPTURE_UPDATE_PASSES == 0) write_capture_header();
}

int64_t due() {
  Card& c = card();
  if (c.in_run || !machine_interrupts_enabled()) return -1;
  int64_t t = next_pass_due();
  for (const TimerEvent& e : c.events) {
    if (e.used) t = std::min(t, tick_time(e));
  }
  return t;
}

// Passes and timer events whose moment has come, in time order, with interrupts off.
void run() {
  Card& c = card();
  if (c.in_run || !machine_interrupts_enabled()) return;
  c.in_run = true;
  machine_disable_interrupts();
  int64_t now = machine_time_us();
  for (;;) {
    int64_t pass_at = next_pass_due();
    int which = -1;
    int64_t at = pass_at;
    for (int i = 0; i < TIMER_EVENTS; ++i) {
      if (c.events[i].used && tick_time(c.events[i]) < at) {
        at = tick_time(c.events[i]);
        which = i;
      }
    }
    if (at > now) break;
    if (which < 0) {
      mix_pass();
    } else {
      TimerEvent& e = c.events[which];
      ++e.next;
      if (e.routine) e.routine();
    }
  }
  machine_enable_interrupts();
  c.in_run = false;
}

void driver_service() {
  Card& c = card();
  if (c.start_record) c.start_record->ready = 0;
}

Voice* voice_of(uint16_t driver, uint16_t handle) {
  Card& c = card();
  if (driver != DRIVER_HANDLE || !c.driver_started || handle >= KIT_HANDLES) return nullptr;
  return &c.voices[handle];
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int kit_start(int32_t, int32_t) {
  card().kit_started = true;
  return 0;
}

void kit_stop() {
  Card& c = card();
  c.kit_started = false;
  c.timer_started = false;
}

int kit_driver_start(DigitalDriverStart* start, uint16_t* driver) {
  Card& c = card();
  if (!c.kit_started || !start || !driver || c.kind == MachineSettings::Sound::None || c.driver_started) return 1;
  if (start->rate != KIT_OUTPUT_RATE) return 1;
  std::snprintf(start->name, sizeof start->name, "Stand-in digital sound card");
  start->bits = 16;
  start->channels = c.kind == MachineSettings::Sound::Stereo ? 1 : 0;
  start->service = driver_service;
  start->ready = 1;
  c.start_record = start;
  c.driver_started = true;
  clear_voices(c);
  *driver = DRIVER_HANDLE;
  return 0;
}

void kit_driver_stop(uint16_t driver, int32_t, int32_t) {
  Card& c = card();
  if (driver != DRIVER_HANDLE || !c.driver_started) return;
  clear_voices(c);
  c.driver_started = false;
  c.start_record = nullptr;
}

int kit_driver_capabilities(uint16_t driver, DriverCapabilities* caps) {
  Card& c = card();
  if (driver != DRIVER_HANDLE || !c.driver_started || !caps) return 1;
  caps->rate = KIT_OUTPUT_RATE;
  caps->bits = 16;
  caps->stereo = c.kind == MachineSettings::Sound::Stereo ? 1 : 0;
  return 0;
}

int kit_timer_start(uint32_t, uint32_t) {
  Card& c = card();
  if (!c.kit_started) return 1;
  c.timer_started = true;
  return 0;
}

void kit_timer_stop(uint32_t) {
  Card& c = card();
  c.timer_started = false;
  for (TimerEvent& e : c.events) e = TimerEvent{};
}

int kit_timer_add_event(uint32_t rate, void (*routine)(), uint16_t* event) {
  Card& c = card();
  if (!c.timer_started || rate == 0 || rate > MAX_EVENT_RATE || !routine || !event) return 1;
  for (int i = 0; i < TIMER_EVENTS; ++i) {
    TimerEvent& e = c.events[i];
    if (e.used) continue;
    e.used = true;
    e.rate = rate;
    e.routine = routine;
    first_tick_after_now(e);
    *event = static_cast<uint16_t>(i);
    return 0;
  }
  return 1;
}

void kit_timer_remove_event(uint16_t event) {
  if (event < TIMER_EVENTS) card().events[event] = TimerEvent{};
}

int kit_sample_start(uint16_t driver, SampleRecord* record) {
  Card& c = card();
  if (driver != DRIVER_HANDLE || !c.driver_started || !record) return -1;
  if ((record->bits != 8 && record->bits != 16) || (record->channels != 1 && record->channels != 2) ||
      record->rate < KIT_MIN_RATE || record->rate > KIT_MAX_RATE) {
    return -1;
  }
  int h = 0;
  if (c.active_voices >= KIT_HANDLES) {
    // A full table: the least important sample playing (the longest playing of equals) gives
    // way to one that outranks it, so a fight's gunfire and cues are not lost to its loops.
    int least = 0;
    for (int i = 1; i < KIT_HANDLES; ++i) {
      const Voice& v = c.voices[i];
      const Voice& l = c.voices[least];
      if (v.priority > l.priority || (v.priority == l.priority && v.started < l.started)) least = i;
    }
    if (record->priority >= c.voices[least].priority) return -1;
    free_voice(c, c.voices[least]);
    h = least;
  }
  for (; h < KIT_HANDLES; ++h) {
    Voice& v = c.voices[h];
    if (v.active) continue;
    v = Voice{};
    v.active = true;
    ++c.active_voices;
    v.started = ++c.starts;
    v.priority = record->priority;
    v.record = record;
    v.bits = record->bits;
    v.channels = record->channels;
    v.frame_bytes = record->bits / 8 * record->channels;
    v.loop = record->loop_count;
    v.volume = record->volume;
    v.pan = record->pan;
    v.step = static_cast<uint32_t>((uint64_t(record->rate) << 16) / KIT_OUTPUT_RATE);
    take_data(v);
    return h;
  }
  return -1;
}

void kit_sample_stop(uint16_t driver, uint16_t handle) {
  if (Voice* v = voice_of(driver, handle)) free_voice(card(), *v);
}

int kit_sample_done(uint16_t driver, uint16_t handle) {
  Voice* v = voice_of(driver, handle);
  return v && v->active ? 0 : 1;
}

void kit_sample_set_volume(uint16_t driver, uint16_t handle, uint32_t volume) {
  if (Voice* v = voice_of(driver, handle); v && v->active) v->volume = volume;
}

void kit_sample_set_pan(uint16_t driver, uint16_t handle, uint32_t pan) {
  if (Voice* v = voice_of(driver, handle); v && v->active) v->pan = pan;
}

SampleRecord* kit_sample_record(uint16_t driver, uint16_t handle) {
  Voice* v = voice_of(driver, handle);
  return v && v->active ? v->record : nullptr;
}

uint32_t kit_sample_bytes_heard(uint16_t driver, uint16_t handle) {
  Voice* v = voice_of(driver, handle);
  if (!v || !v->active) return 0;
  uint64_t mixed = v->bytes_before + std::min<uint64_t>(v->pos >> 16, v->frames) * v->frame_bytes;
  // Frames made but not yet taken by the device hold this many of the sample's bytes.
  int64_t pending = card().frames_mixed - frames_taken();
  uint64_t waiting = ((uint64_t(std::max<int64_t>(pending, 0)) * v->step) >> 16) * v->frame_bytes;
  return static_cast<uint32_t>(mixed > waiting ? mixed - waiting : 0);
}

void soundcard_attach() {
  Card& c = card();
  close_capture();
  close_host_device();
  CdAudioMixer cd = c.cd;
  c.kit_started = c.timer_started = c.driver_started = false;
  c.start_record = nullptr;
  clear_voices(c);
  for (TimerEvent& e : c.events) e = TimerEvent{};
  c.passes = 0;
  c.frames_mixed = 0;
  c.in_run = false;
  c.cd = cd;
  c.capture_frames = 0;

  const MachineSettings& s = machine_settings();
  c.kind = s.sound;
  if (!s.audio_capture.empty()) {
    c.capture = std::fopen(s.audio_capture.c_str(), "wb");
    if (!c.capture) {
      std::fprintf(stderr, "VD_AUDIO_CAPTURE: cannot write '%s'\n", s.audio_capture.c_str());
    } else {
      write_capture_header();
    }
  }
  // The host device takes the output at the real pace: the virtual clock runs at its own.
  const bool host = s.host_audio == MachineSettings::HostAudio::On ||
                    (s.host_audio == MachineSettings::HostAudio::Auto && s.display == DisplayKind::Window);
  if (host && s.clock == ClockKind::Real) open_host_device();
  machine_add_timer(due, run);
}

void soundcard_detach() {
  close_host_device();
  close_capture();
}

int64_t soundcard_frames_mixed() { return card().frames_mixed; }

void soundcard_run_passes(int passes) {
  for (int i = 0; i < passes; ++i) mix_pass();
}

void soundcard_set_cd_mixer(CdAudioMixer mixer) { card().cd = mixer; }

bool soundcard_set_wide_mix(bool on) {
  const bool was = wide_mix;
#if defined(__x86_64__)
  wide_mix = on && __builtin_cpu_supports("avx2");
#else
  (void)on;
#endif
  return was;
}
