// A scripted run of the sound manager on the starter sounds, headless on the virtual clock:
// the captured output equals, sample for sample, the mix worked out from the files by the
// card's rule (sample-and-hold at 16.16 steps, 8-bit as (b - 128) << 8, each side scaled by
// its volume over 32768 and its balance pan, summed, saturated).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
constexpr int64_t OUTPUT_RATE = 22050;

uint32_t get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

// A sample file's frames as values, by the file's own header (or raw 8-bit mono 11025 Hz).
struct Frames {
  uint32_t rate = 11025;
  std::vector<int32_t> left, right;
};

Frames decode(const std::string& file) {
  Frames f;
  size_t data = 0, length = file.size();
  uint32_t bits = 8, channels = 1;
  if (file.compare(0, 4, "RIFF") == 0) {
    data = 44;
    length = std::min<size_t>(get(file, 40, 4), file.size() - 44);
    bits = get(file, 34, 2);
    channels = get(file, 22, 2);
    f.rate = get(file, 24, 4);
  }
  size_t frame_bytes = bits / 8 * channels;
  std::vector<int32_t> values;
  for (size_t i = 0; i + bits / 8 <= length; i += bits / 8) {
    values.push_back(bits == 8 ? (int32_t(uint8_t(file[data + i])) - 128) * 256 : int32_t(int16_t(get(file, data + i, 2))));
  }
  for (size_t i = 0; (i + 1) * channels <= values.size() && (i + 1) * frame_bytes <= length; ++i) {
    f.left.push_back(values[i * channels]);
    f.right.push_back(values[i * channels + channels - 1]);
  }
  return f;
}

// One started sample as the card plays it: from its first frame, with gains that change at
// given frames, until it ends or is stopped.
struct Voice {
  Frames frames;
  bool loop = false;
  int64_t start = 0, stop = INT64_MAX;
  struct Gain {
    int64_t from;
    uint32_t volume, pan;
  };
  std::vector<Gain> gains;
};

int32_t scale(uint32_t volume_half, uint32_t pan_factor) {
  return int32_t((std::min<uint32_t>(volume_half, 0x7FFF) * pan_factor) >> 15);
}

std::vector<int32_t> mix(const std::vector<Voice>& voices, int64_t total) {
  std::vector<int32_t> out(size_t(total) * 2, 0);
  for (const Voice& v : voices) {
    uint64_t step = (uint64_t(v.frames.rate) << 16) / OUTPUT_RATE, pos = 0;
    uint64_t count = v.frames.left.size();
    for (int64_t f = v.start; f < total && f < v.stop; ++f, pos += step) {
      if ((pos >> 16) >= count) {
        if (!v.loop) break;
        pos -= count << 16;
      }
      const Voice::Gain* g = &v.gains[0];
      for (const Voice::Gain& x : v.gains) {
        if (x.from <= f) g = &x;
      }
      uint32_t pan_left = g->pan > 0x8000 ? (0xFFFF - g->pan) * 0x8000 / 0x7FFF : 0x8000;
      uint32_t pan_right = g->pan < 0x8000 ? g->pan : 0x8000;
      size_t i = size_t(pos >> 16);
      out[size_t(f) * 2] += (v.frames.left[i] * scale(g->volume >> 16, pan_left)) >> 15;
      out[size_t(f) * 2 + 1] += (v.frames.right[i] * scale(g->volume & 0xFFFF, pan_right)) >> 15;
    }
  }
  for (int32_t& s : out) s = std::clamp(s, -32768, 32767);
  return out;
}

// The first frame of the pass after machine time t (seconds, not on a pass boundary).
int64_t next_pass_frame(double t) { return int64_t(t * 120) * OUTPUT_RATE / 120; }

uint32_t word(int volume) { return uint32_t(volume) * 327 << 16 | uint32_t(volume) * 327; }

}  // namespace

TEST(SoundMix, AScriptedRunPlaysTheMixOfItsFiles) {
  fs::path dir = fresh_test_dir("vd_soundmix");
  ASSERT_TRUE(datagen::write_starter_sounds(dir.string()));
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir / "hmiset.cfg").string()));
  std::string capture = (dir / "out.wav").string();
  MachineSettings s = headless_machine();
  s.audio_capture = capture;
  machine_init(s);
  std::string dos = datagen::dos_name_of_host_path(dir.string());
  ASSERT_EQ(dos_chdir(dos.c_str()), 0);
  for (std::string& d : data_dirs) d = dos;
  debug_mode = 0;
  hi_res_locked = 0;
  mission_loading = 0;
  sound_reset();
  camera = Camera{};
  camera.view = camera.basis = mat_from_rows(1024, 0, 0, 0, 1024, 0, 0, 0, 1024);
  testing::internal::CaptureStdout();
  Init_Game_Sound();
  Load_Sound_Table();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(digital_sound_on, 1);
  for (int n : {79, 52, 53, 59, 54}) Request_Sound(n);
  auto at = [](double t) { machine_advance_us(int64_t(t * 1e6) - machine_time_us()); };
  auto file = [&](const char* name) { return decode(read_file(dir / "SOUND8" / name)); };

  std::vector<Voice> voices;
  // Plain: volume 80, pan 50, a raw 8-bit file.
  at(0.052);
  Play_Sound(79);
  voices.push_back({file("button1.wav"), false, next_pass_frame(0.052), INT64_MAX, {{0, word(80), 50 * 655}}});
  // 30 cells to the left and to the right: (2000 / 30 - 30) = 36, pans 0 and 100.
  at(0.302);
  Play_Sound_3D(52, {-30 * CELL, 0, 0}, 0, 100, 0);
  voices.push_back({file("exp2.wav"), false, next_pass_frame(0.302), INT64_MAX, {{0, word(36), 0}}});
  at(0.602);
  Play_Sound_3D(53, {30 * CELL, 0, 0}, 0, 100, 0);
  voices.push_back({file("exp3.wav"), false, next_pass_frame(0.602), INT64_MAX, {{0, word(36), 0xFFFF}}});
  // Far ahead: 2000 / 50 - 30 = 10.
  at(0.902);
  Play_Sound_3D(52, {0, 50 * CELL, 0}, 0, 100, 0);
  voices.push_back({file("exp2.wav"), false, next_pass_frame(0.902), INT64_MAX, {{0, word(10), 50 * 655}}});
  // A loop at loudness 40: 80 cells (volume 2), out of range at 87, back at 86 (volume 1),
  // nearer at 60 (volume 5), then stopped.
  LoopSoundHandle loop;
  at(1.202);
  Play_Loop_Sound_3D(59, {0, 80 * CELL, 0}, &loop, 0, 40);
  at(1.502);
  Play_Loop_Sound_3D(59, {0, 87 * CELL, 0}, &loop, 0, 40);
  voices.push_back({file("cock01.wav"), true, next_pass_frame(1.202), next_pass_frame(1.502), {{0, word(2), 50 * 655}}});
  at(1.802);
  Play_Loop_Sound_3D(59, {0, 86 * CELL, 0}, &loop, 0, 40);
  at(2.102);
  Play_Loop_Sound_3D(59, {0, 60 * CELL, 0}, &loop, 0, 40);
  at(2.402);
  Stop_Loop_Sound(&loop);
  voices.push_back({file("cock01.wav"), true, next_pass_frame(1.802), next_pass_frame(2.402),
                    {{0, word(1), 50 * 655}, {next_pass_frame(2.102), word(5), 50 * 655}}});
  // Effects at 50 %: volume 80 becomes 40; a 16-bit stereo file.
  at(2.502);
  Set_Sound_Volumes(50, 100);
  Play_Sound(54);
  voices.push_back({file("exp6.wav"), false, next_pass_frame(2.502), INT64_MAX, {{0, word(40), 50 * 655}}});
  at(3.5);
  int64_t total = 420 * OUTPUT_RATE / 120;

  for (int n : {79, 52, 53, 59, 54}) Unrequest_Sound(n);
  Close_Game_Sound();
  Shutdown_Sound();
  sound_reset();
  machine_shutdown();

  std::string wav = read_file(capture);
  ASSERT_EQ(wav.size(), 44 + size_t(total) * 4);
  std::vector<int32_t> expected = mix(voices, total);
  size_t differences = 0, first = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    int32_t got = int16_t(get(wav, 44 + i * 2, 2));
    if (got != expected[i] && differences++ == 0) first = i;
  }
  EXPECT_EQ(differences, 0u) << "first at frame " << first / 2 << (first % 2 ? " right" : " left");
  // Every part of the run is heard.
  for (const Voice& v : voices) {
    bool heard = false;
    for (int64_t f = v.start; f < v.start + 500; ++f) heard |= expected[size_t(f) * 2] != 0 || expected[size_t(f) * 2 + 1] != 0;
    EXPECT_TRUE(heard) << v.start;
  }
  fs::remove_all(dir);
}
