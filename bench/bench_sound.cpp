// The sound card's mixing cost per second of output: 32 looping samples of every format and
// a CD music track.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/cdaudio.h"
#include "platform/dpmi.h"
#include "tools/sound_writer.h"

namespace {

// Puts track 2 as a WAV in a per-process temporary folder used as the CD, starts a headless
// machine on the virtual clock, sets the CD playing and every kit handle looping a sample, then
// times the machine advancing one second per iteration.
void BM_mix_second_32_voices_and_cd(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path disc = fs::temp_directory_path() / ("vd_bench_disc_" + std::to_string(::getpid()));
  fs::create_directories(disc);
  datagen::write_wav((disc / "track02.wav").string(), datagen::disc_track(2));

  MachineSettings s;
  s.display = DisplayKind::Headless;
  s.clock = ClockKind::Virtual;
  s.cd_folder = disc.string();
  machine_init(s);
  dpmi_init();
  finddisk();
  cd_play(2);

  kit_start(0, 0);
  DigitalDriverStart start;
  start.rate = KIT_OUTPUT_RATE;
  uint16_t driver = 0;
  kit_driver_start(&start, &driver);
  // Every combination of 8/16 bits, mono/stereo and three rates, looping.
  std::vector<std::vector<uint8_t>> data;
  std::vector<SampleRecord> records(KIT_HANDLES);
  const uint32_t rates[] = {11025, 22050, 44100};
  for (int i = 0; i < KIT_HANDLES; ++i) {
    SampleRecord& r = records[size_t(i)];
    r.bits = i % 2 ? 8 : 16;
    r.channels = i % 4 < 2 ? 1 : 2;
    r.rate = rates[i % 3];
    // For i = 2 (16 bits, stereo, 44100) this is 44100 * 16 / 8 * 2 / 2 = 88200 bytes.
    data.emplace_back(size_t(r.rate) * r.bits / 8 * r.channels / 2);  // half a second
    for (size_t b = 0; b < data.back().size(); ++b) data.back()[b] = static_cast<uint8_t>(b * 37 + i);
    r.data = data.back().data();
    r.length = static_cast<uint32_t>(data.back().size());
    r.volume = 0x20002000;
    r.pan = static_cast<uint32_t>(i) * 0x0800;
    r.loop_count = -1;
    kit_sample_start(driver, &r);
  }
  for (auto _ : state) {
    // On the virtual clock this step does the mixing, so each iteration's real time is the cost of
    // one second of output.
    machine_advance_us(1000000);
    cd_done_play(1);  // loops the track near its end
  }
  // One item per iteration, so the items-per-second rate reads as seconds of output per real
  // second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: seconds of output");
  // Stops the samples before the CD reset and machine shutdown.
  for (uint16_t h = 0; h < KIT_HANDLES; ++h) kit_sample_stop(driver, h);
  cdaudio_reset();
  machine_shutdown();
  fs::remove_all(disc);
}
BENCHMARK(BM_mix_second_32_voices_and_cd)->Unit(benchmark::kMillisecond);

}  // namespace
