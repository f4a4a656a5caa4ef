// present_frame in both modes, unpaced: the copy into video memory and the card's scan-out.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_support.h"
#include "platform/video.h"

namespace {

// Shared start: fresh graphics state and a patterned frame_memory made the frame buffer.
void start_machine() {
  bench_start();
  graphics_init();
  // i * 7 wraps mod 256, so the frame is not one flat colour.
  for (int i = 0; i < FRAME_BYTES; ++i) frame_memory[i] = static_cast<uint8_t>(i * 7);
  frame_buffer = frame_memory;
}

void BM_present_frame_320x200(benchmark::State& state) {
  start_machine();
  svga_mode = 0;
  set_graphics_mode(0);
  for (auto _ : state) present_frame();
  // One byte a pixel per frame.
  state.SetBytesProcessed(state.iterations() * LOW_WIDTH * LOW_HEIGHT);
  bench_end();
}
BENCHMARK(BM_present_frame_320x200);

void BM_present_frame_640x480(benchmark::State& state) {
  present_start_640x480();
  for (auto _ : state) present_frame();
  state.SetBytesProcessed(state.iterations() * HIGH_WIDTH * HIGH_HEIGHT);
  bench_end();
}
BENCHMARK(BM_present_frame_640x480);

void BM_present_line_interleaved(benchmark::State& state) {
  start_machine();
  svga_mode = 0;
  set_graphics_mode(0);
  set_unchained_400();
  // The second eye's picture sits 65536 bytes in; each call presents both, hence twice the bytes.
  second_eye_buffer = frame_memory + 65536;
  for (auto _ : state) present_line_interleaved();
  state.SetBytesProcessed(state.iterations() * 2 * LOW_WIDTH * LOW_HEIGHT);
  bench_end();
}
BENCHMARK(BM_present_line_interleaved);

}  // namespace
