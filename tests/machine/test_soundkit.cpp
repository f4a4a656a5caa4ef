// The stand-in sound card: pass schedule, the mixing rule, starts the kit refuses, handles,
// loops, callbacks, timer events and the WAV capture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "tests/support/test_support.h"

namespace {

struct Output {
  std::vector<int16_t> left, right;
};

class SoundKit : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_soundkit");
    capture = (dir / "out.wav").string();
    start(MachineSettings::Sound::Stereo);
  }
  void TearDown() override {
    machine_shutdown();
    std::filesystem::remove_all(dir);
  }

  void start(MachineSettings::Sound kind) {
    MachineSettings s = headless_machine();
    s.sound = kind;
    s.audio_capture = capture;
    machine_init(s);
    ASSERT_EQ(kit_start(0, 0), 0);
    driver_start.rate = KIT_OUTPUT_RATE;
    ASSERT_EQ(kit_driver_start(&driver_start, &driver), 0);
  }

  // Ends the machine (which finishes the file) and reads the captured frames.
  Output finish() {
    machine_shutdown();
    std::string wav = read_file(capture);
    Output o;
    EXPECT_GE(wav.size(), 44u);
    if (wav.size() < 44) return o;
    const uint8_t* h = reinterpret_cast<const uint8_t*>(wav.data());
    uint32_t data = uint32_t(h[40]) | uint32_t(h[41]) << 8 | uint32_t(h[42]) << 16 | uint32_t(h[43]) << 24;
    EXPECT_EQ(data, wav.size() - 44);
    for (size_t i = 44; i + 3 < wav.size(); i += 4) {
      o.left.push_back(int16_t(uint16_t(h[i] | h[i + 1] << 8)));
      o.right.push_back(int16_t(uint16_t(h[i + 2] | h[i + 3] << 8)));
    }
    return o;
  }

  // One pass is 1/120 s; pass k ends at frame k * 22050 / 120.
  static void run_passes(int passes) { machine_advance_us(int64_t(passes) * 1000000 / 120 + 1); }

  static SampleRecord record(std::vector<uint8_t>& bytes, uint32_t bits, uint32_t channels, uint32_t rate,
                             uint32_t volume = 0x7FFF7FFF, uint32_t pan = 0x8000) {
    SampleRecord r;
    r.data = bytes.data();
    r.length = static_cast<uint32_t>(bytes.size());
    r.bits = bits;
    r.channels = channels;
    r.rate = rate;
    r.format = bits == 8 ? 0x8000 : 0;
    r.volume = volume;
    r.pan = pan;
    return r;
  }

  std::filesystem::path dir;
  std::string capture;
  DigitalDriverStart driver_start;
  uint16_t driver = 0;
};

std::vector<uint8_t> words(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> b;
  for (int16_t v : values) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(uint16_t(v) >> 8));
  }
  return b;
}

}  // namespace

TEST_F(SoundKit, PassesMakeOutputAtMachineTime) {
  machine_advance_us(1000000 / 120 + 1);
  EXPECT_EQ(soundcard_frames_mixed(), 183);  // 22050 / 120 = 183.75
  machine_advance_us(1000000);
  EXPECT_EQ(soundcard_frames_mixed(), 22050 + 183);
  Output o = finish();
  EXPECT_EQ(o.left.size(), 22050u + 183u);
}

TEST_F(SoundKit, MixesByTheRule) {
  // 8-bit mono at the output rate, half volume, centre: (b - 128) << 8, times 16384 / 32768.
  std::vector<uint8_t> eight = {192, 0, 255};
  SampleRecord a = record(eight, 8, 1, 22050, 0x40004000);
  // 16-bit stereo at half the rate: each frame held for two output frames; full left
  // volume, right volume 0x2000; pan 0x4000 scales the right side by 0x4000 / 0x8000.
  std::vector<uint8_t> sixteen = words({1000, -2000, -4000, 8000});
  SampleRecord b = record(sixteen, 16, 2, 11025, 0x7FFF2000, 0x4000);
  ASSERT_EQ(kit_sample_start(driver, &a), 0);
  ASSERT_EQ(kit_sample_start(driver, &b), 1);
  run_passes(1);
  EXPECT_NE(kit_sample_done(driver, 0), 0);
  EXPECT_NE(kit_sample_done(driver, 1), 0);
  Output o = finish();
  ASSERT_GE(o.left.size(), 5u);
  // Left: a at 16384 gain, b at 32767 * 32768 >> 15 = 32767 gain.
  // b: 1000 * 32767 >> 15 = 999; -4000 * 32767 >> 15 = -4000 (rounds down).
  const int16_t left[] = {8192 + 999, -16384 + 999, 16256 - 4000, -4000, 0};
  // Right: b only on the right of a? a is centre: same as left. b right gain
  // (0x2000 * 0x4000) >> 15 = 4096: -2000 * 4096 >> 15 = -250; 8000 * 4096 >> 15 = 1000.
  const int16_t right[] = {8192 - 250, -16384 - 250, 16256 + 1000, 1000, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o.left[i], left[i]) << i;
    EXPECT_EQ(o.right[i], right[i]) << i;
  }
}

TEST_F(SoundKit, PansAndSaturates) {
  std::vector<uint8_t> loud = words({30000});
  struct Case {
    uint32_t pan;
    int starts;
    int16_t left, right;
  } cases[] = {
      {0x0000, 1, 29999, 0},      // hard left: the right side silent
      {0xFFFF, 1, 0, 29999},      // hard right
      {0x8000, 1, 29999, 29999},  // centre: full on both
      {0x8000, 2, 32767, 32767},  // 59998 saturates
  };
  std::vector<SampleRecord> records;
  for (const Case& c : cases) {
    start(MachineSettings::Sound::Stereo);
    SampleRecord r = record(loud, 16, 1, 22050, 0x7FFF7FFF, c.pan);
    for (int i = 0; i < c.starts; ++i) ASSERT_GE(kit_sample_start(driver, &r), 0);
    run_passes(1);
    Output o = finish();
    ASSERT_FALSE(o.left.empty());
    EXPECT_EQ(o.left[0], c.left) << c.pan;
    EXPECT_EQ(o.right[0], c.right) << c.pan;
  }
}

TEST_F(SoundKit, MonoDriverAveragesThePairAndIgnoresPan) {
  start(MachineSettings::Sound::Mono);
  EXPECT_EQ(driver_start.channels, 0u);
  std::vector<uint8_t> pair = words({1000, 3000});
  SampleRecord r = record(pair, 16, 2, 22050, 0x40004000, 0x0000);
  ASSERT_GE(kit_sample_start(driver, &r), 0);
  run_passes(1);
  Output o = finish();
  ASSERT_FALSE(o.left.empty());
  EXPECT_EQ(o.left[0], 1000);  // (1000 + 3000) / 2 at half volume
  EXPECT_EQ(o.right[0], 1000);
}

// Long samples in every format at and below the output rate, mixed frame by frame and eight
// frames at a time. At volume 0x4000 left, 0x2000 right and centre pan the gains are 0x4000 and
// 0x2000: a frame's left is its value >> 1 and its right its value >> 2 (rounded down), where an
// 8-bit byte b has the value (b - 128) << 8. Output frame k plays source frame k * step >> 16,
// step = (rate << 16) / 22050; the mono driver halves the pair's sum, then takes the left gain.
TEST_F(SoundKit, LongSamplesMixTheSameFrameByFrameAndEightAtATime) {
  struct Case {
    uint32_t bits, channels, rate;
    bool mono_out;
  } cases[] = {
      {16, 1, 22050, false}, {16, 1, 11025, false}, {16, 2, 22050, false}, {16, 2, 8000, false},
      {8, 1, 11025, false},  {8, 1, 16000, false},  {8, 2, 22050, false},  {16, 2, 11025, true},
      {8, 2, 8000, true},    {16, 1, 44100, false},
  };
  const uint32_t frames = 403;  // not a whole number of eights: the last frames go one at a time
  // Without AVX2 the card mixes frame by frame whatever it is asked: that mix alone is checked.
  const bool was = soundcard_set_wide_mix(true);
  const bool eight_at_a_time = soundcard_set_wide_mix(was);
  std::vector<bool> mixes = {false};
  if (eight_at_a_time) mixes.push_back(true);
  for (const Case& c : cases) {
    const uint32_t frame_bytes = c.bits / 8 * c.channels;
    std::vector<uint8_t> bytes(frames * frame_bytes);
    // A value of the source frame j and channel ch: both signs, both bytes of a word in use.
    auto value = [&](uint32_t j, uint32_t ch) {
      const uint32_t u = (j * 7919 + ch * 40503) & 0xFFFF;
      return c.bits == 16 ? int32_t(int16_t(uint16_t(u))) : (int32_t(u >> 8) - 128) << 8;
    };
    for (uint32_t j = 0; j < frames; ++j) {
      for (uint32_t ch = 0; ch < c.channels; ++ch) {
        const uint32_t u = (j * 7919 + ch * 40503) & 0xFFFF;
        if (c.bits == 16) {
          bytes[j * frame_bytes + ch * 2] = static_cast<uint8_t>(u);
          bytes[j * frame_bytes + ch * 2 + 1] = static_cast<uint8_t>(u >> 8);
        } else {
          bytes[j * frame_bytes + ch] = static_cast<uint8_t>(u >> 8);
        }
      }
    }
    const uint64_t step = (uint64_t(c.rate) << 16) / 22050;
    std::vector<Output> outputs;
    for (bool wide : mixes) {
      start(c.mono_out ? MachineSettings::Sound::Mono : MachineSettings::Sound::Stereo);
      soundcard_set_wide_mix(wide);
      SampleRecord r = record(bytes, c.bits, c.channels, c.rate, 0x40002000, 0x8000);
      ASSERT_GE(kit_sample_start(driver, &r), 0);
      run_passes(8);
      soundcard_set_wide_mix(was);
      outputs.push_back(finish());
    }
    for (const Output& o : outputs) {
      ASSERT_GE(o.left.size(), 1400u);
      for (uint32_t k = 0; k < 1400; ++k) {
        const uint64_t j = k * step >> 16;
        int32_t left = 0, right = 0;
        if (j < frames) {
          const int32_t l = value(uint32_t(j), 0), r = c.channels == 2 ? value(uint32_t(j), 1) : l;
          left = c.mono_out ? ((l + r) >> 1) >> 1 : l >> 1;
          right = c.mono_out ? left : r >> 2;
        }
        ASSERT_EQ(o.left[k], left) << c.bits << " bits, " << c.channels << " channels, " << c.rate << " Hz, frame " << k;
        ASSERT_EQ(o.right[k], right) << c.bits << " bits, " << c.channels << " channels, " << c.rate << " Hz, frame " << k;
      }
    }
  }
  if (!eight_at_a_time) GTEST_SKIP() << "the processor lacks AVX2: only the frame-by-frame mix ran";
}

TEST_F(SoundKit, RefusesBadRecordsAndAFullTable) {
  std::vector<uint8_t> bytes(100, 128);
  struct Case {
    uint32_t bits, channels, rate;
    bool ok;
  } cases[] = {
      {8, 1, 4000, true},    {16, 2, 48000, true}, {8, 1, 3999, false}, {8, 1, 48001, false},
      {12, 1, 11025, false}, {8, 0, 11025, false}, {8, 3, 11025, false},
  };
  for (const Case& c : cases) {
    SampleRecord r = record(bytes, c.bits, c.channels, c.rate);
    int h = kit_sample_start(driver, &r);
    EXPECT_EQ(h >= 0, c.ok) << c.bits << " " << c.channels << " " << c.rate;
    if (h >= 0) kit_sample_stop(driver, static_cast<uint16_t>(h));
  }
  SampleRecord r = record(bytes, 8, 1, 11025);
  for (int i = 0; i < KIT_HANDLES; ++i) ASSERT_EQ(kit_sample_start(driver, &r), i);
  EXPECT_EQ(kit_sample_start(driver, &r), -1);
  kit_sample_stop(driver, 7);
  EXPECT_EQ(kit_sample_record(driver, 7), nullptr);
  EXPECT_EQ(kit_sample_record(driver, 8), &r);
  EXPECT_EQ(kit_sample_start(driver, &r), 7);
}

TEST_F(SoundKit, HandlesOfSamplesThatEndedAreTakenAgain) {
  std::vector<uint8_t> bytes(8, 128);
  SampleRecord r = record(bytes, 8, 1, 22050);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < KIT_HANDLES; ++i) ASSERT_EQ(kit_sample_start(driver, &r), i) << round;
    EXPECT_EQ(kit_sample_start(driver, &r), -1) << round;
    run_passes(1);  // eight frames each: every sample ends in the pass
    for (int i = 0; i < KIT_HANDLES; ++i) EXPECT_NE(kit_sample_done(driver, uint16_t(i)), 0) << round;
  }
}

namespace {
int given_way = 0;
void count_given_way(SampleRecord*, int) { ++given_way; }
}  // namespace

TEST_F(SoundKit, AFullTableGivesTheLeastImportantSampleWayToOneThatOutranksIt) {
  // 32 loops: priority 5, but 7 at handles 2 and 20 and 10 at handles 9 and 4; handle 4 is
  // started again last, so of the two 10s handle 9 has played longest.
  std::vector<uint8_t> bytes(64, 128);
  std::vector<SampleRecord> playing(KIT_HANDLES + 1, record(bytes, 8, 1, 11025));
  given_way = 0;
  auto start = [&](SampleRecord& r, uint32_t priority) {
    r.loop_count = -1;
    r.priority = priority;
    r.end_callback = count_given_way;
    return kit_sample_start(driver, &r);
  };
  for (int h = 0; h < KIT_HANDLES; ++h) {
    uint32_t p = h == 9 || h == 4 ? 10 : h == 2 || h == 20 ? 7 : 5;
    ASSERT_EQ(start(playing[size_t(h)], p), h);
  }
  kit_sample_stop(driver, 4);
  ASSERT_EQ(start(playing[KIT_HANDLES], 10), 4);

  // Each new sample in turn: its priority, and the handle it takes (-1 refused).
  struct Case {
    uint32_t priority;
    int handle;
  } cases[] = {
      {10, -1},  // only as important as the least: refused
      {12, -1},  // less important than any
      {9, 9},    // the 10 that started first
      {0, 4},    // the other 10
      {3, 9},    // the 9 just started is now the least
      {6, 2},    // of the two 7s, the one started first
      {6, 20},
      {6, -1},   // the least are now the 6s themselves
      {5, 2},
  };
  std::vector<SampleRecord> added(std::size(cases), record(bytes, 8, 1, 11025));
  for (size_t i = 0; i < std::size(cases); ++i) {
    int h = start(added[i], cases[i].priority);
    EXPECT_EQ(h, cases[i].handle) << "case " << i;
    if (h >= 0) {
      EXPECT_EQ(kit_sample_record(driver, uint16_t(h)), &added[i]) << "case " << i;
    }
  }
  EXPECT_EQ(given_way, 0);  // a sample that gives way is stopped, not ended
  for (int h = 0; h < KIT_HANDLES; ++h) EXPECT_EQ(kit_sample_done(driver, uint16_t(h)), 0) << h;
}

TEST_F(SoundKit, StartCopiesTheRecordAndLoopsUntilStopped) {
  std::vector<uint8_t> bytes = {128 + 10, 128 + 20, 128 + 30};
  SampleRecord r = record(bytes, 8, 1, 22050);
  r.loop_count = -1;
  int h = kit_sample_start(driver, &r);
  ASSERT_GE(h, 0);
  r.volume = 0;  // a start took its own copy
  r.rate = 44100;
  run_passes(2);
  EXPECT_EQ(kit_sample_done(driver, uint16_t(h)), 0);
  // 367 frames of a 3-byte sample, all taken at once headless.
  EXPECT_EQ(kit_sample_bytes_heard(driver, uint16_t(h)), 367u);
  kit_sample_stop(driver, uint16_t(h));
  EXPECT_NE(kit_sample_done(driver, uint16_t(h)), 0);
  run_passes(1);
  Output o = finish();
  ASSERT_EQ(o.left.size(), 551u);
  for (int i = 0; i < 367; ++i) EXPECT_EQ(o.left[i], ((10 * (i % 3 + 1)) << 8) * 32767 >> 15) << i;
  EXPECT_EQ(o.left[367], 0);
}

namespace {
std::vector<uint8_t> chained_bytes;
int chains = 0, ends = 0;
int chain_once(SampleRecord* r, int) {
  if (chains++ > 0) return 0;
  r->data = chained_bytes.data();
  r->length = static_cast<uint32_t>(chained_bytes.size());
  return 1;
}
void count_end(SampleRecord*, int) { ++ends; }
}  // namespace

TEST_F(SoundKit, ChainsBuffersThenReportsTheEnd) {
  std::vector<uint8_t> first = {128 + 1, 128 + 2};
  chained_bytes = {128 + 3, 128 + 4, 128 + 5};
  chains = ends = 0;
  SampleRecord r = record(first, 8, 1, 22050, 0x40004000);
  r.chain_callback = chain_once;
  r.end_callback = count_end;
  ASSERT_GE(kit_sample_start(driver, &r), 0);
  run_passes(1);
  EXPECT_EQ(chains, 2);
  EXPECT_EQ(ends, 1);
  Output o = finish();
  ASSERT_GE(o.left.size(), 6u);
  const int16_t expected[] = {128, 256, 384, 512, 640, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.left[i], expected[i]) << i;
}

namespace {
int ticks = 0;
void count_tick() {
  ++ticks;
  EXPECT_FALSE(machine_interrupts_enabled());
}
}  // namespace

TEST_F(SoundKit, TimerEventsRunAtTheirRateAndWaitWhileInterruptsAreOff) {
  ticks = 0;
  uint16_t event = 0;
  EXPECT_NE(kit_timer_add_event(120, count_tick, &event), 0);  // the timer system is not started
  ASSERT_EQ(kit_timer_start(0xFF00, 0), 0);
  ASSERT_EQ(kit_timer_add_event(120, count_tick, &event), 0);
  machine_advance_us(1000000);
  EXPECT_EQ(ticks, 120);
  machine_disable_interrupts();
  machine_advance_us(100000);
  EXPECT_EQ(ticks, 120);
  machine_enable_interrupts();
  EXPECT_EQ(ticks, 132);
  kit_timer_remove_event(event);
  machine_advance_us(100000);
  EXPECT_EQ(ticks, 132);
}

TEST_F(SoundKit, DriverServiceClearsTheReadyWord) {
  ASSERT_EQ(kit_timer_start(0xFF00, 0), 0);
  EXPECT_EQ(driver_start.ready, 1);
  EXPECT_EQ(driver_start.bits, 16u);
  EXPECT_NE(driver_start.channels, 0u);
  uint16_t event = 0;
  ASSERT_EQ(kit_timer_add_event(120, driver_start.service, &event), 0);
  machine_advance_us(1000000 / 120 + 1);
  EXPECT_EQ(driver_start.ready, 0);
}

TEST_F(SoundKit, NoDriverWhenTheCardHasNone) {
  MachineSettings s = headless_machine();
  s.sound = MachineSettings::Sound::None;
  machine_init(s);
  ASSERT_EQ(kit_start(0, 0), 0);
  DigitalDriverStart d;
  d.rate = KIT_OUTPUT_RATE;
  uint16_t handle = 0;
  EXPECT_NE(kit_driver_start(&d, &handle), 0);
}

TEST_F(SoundKit, InAWindowUnderTheRealClockTheHostDevicePlaysAhead) {
  // SDL's stand-in drivers: no window opens and the audio goes nowhere, at the real pace.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  MachineSettings s;
  s.display = DisplayKind::Window;
  s.clock = ClockKind::Real;
  machine_init(s);
  ASSERT_EQ(kit_start(0, 0), 0);
  ASSERT_EQ(kit_driver_start(&driver_start, &driver), 0);
  std::vector<uint8_t> bytes = words({100, 200, 300, 400});
  SampleRecord r = record(bytes, 16, 1, 22050);
  r.loop_count = -1;
  int h = kit_sample_start(driver, &r);
  ASSERT_GE(h, 0);
  machine_advance_us(200000);
  int64_t mixed = soundcard_frames_mixed();
  // The passes run about 50 ms ahead of machine time.
  EXPECT_GE(mixed, (machine_time_us() + 40000) * 22050 / 1000000 - 184);
  EXPECT_LE(mixed, (machine_time_us() + 60000) * 22050 / 1000000 + 184);
  // What is heard lags what is made by what the device has not played yet.
  EXPECT_LT(kit_sample_bytes_heard(driver, uint16_t(h)), uint32_t(mixed) * 2);
  kit_sample_stop(driver, uint16_t(h));
  machine_shutdown();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_VIDEODRIVER");
}

TEST(MachineSettings, ReadTheSoundAndCdSettings) {
  const char* const names[] = {"VD_SOUND", "VD_CD_DRIVE", "VD_CD", "VD_AUDIO_CAPTURE"};
  using S = MachineSettings::Sound;
  const struct {
    const char* sound;
    const char* drive;
    S want_sound;
    char want_drive;
    const char* warning;
  } cases[] = {
      {nullptr, nullptr, S::Stereo, 'D', ""},
      {"mono", "e", S::Mono, 'E', ""},
      {"none", "B", S::None, 'B', ""},
      {"loud", "A", S::Stereo, 'D',
       "VD_SOUND: expected stereo, mono or none, got 'loud'\n"
       "VD_CD_DRIVE: expected a drive letter B or D to Z, got 'A'\n"},
      {"stereo", "C", S::Stereo, 'D', "VD_CD_DRIVE: expected a drive letter B or D to Z, got 'C'\n"},
      {nullptr, "DE", S::Stereo, 'D', "VD_CD_DRIVE: expected a drive letter B or D to Z, got 'DE'\n"},
  };
  setenv("VD_CD", "/discs/one", 1);
  setenv("VD_AUDIO_CAPTURE", "out.wav", 1);
  for (const auto& c : cases) {
    if (c.sound) setenv("VD_SOUND", c.sound, 1); else unsetenv("VD_SOUND");
    if (c.drive) setenv("VD_CD_DRIVE", c.drive, 1); else unsetenv("VD_CD_DRIVE");
    testing::internal::CaptureStderr();
    MachineSettings s = machine_settings_from_env();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(s.sound, c.want_sound);
    EXPECT_EQ(s.cd_drive, c.want_drive);
    EXPECT_EQ(s.cd_folder, "/discs/one");
    EXPECT_EQ(s.audio_capture, "out.wav");
  }
  for (const char* n : names) unsetenv(n);
}
