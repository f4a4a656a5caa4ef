// Decoding speed of each starter film, in frames per second against the 15 a film plays at:
// the block decoder alone, and with the 3:4 stretched copy to a 640x350 screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/machine.h"
#include "media/movie.h"
#include "tools/film_writer.h"

namespace {

// One frame's block map, its data (the op-17 body after its first 14 bytes) and flags read from
// body bytes 12 and 13; flag bit 0 makes decode_film swap the current and previous frame buffers
// before decoding.
struct CodedFrame {
  std::vector<uint8_t> map, data;
  uint16_t flags;
};

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The block-coded frames of a film, read segment by segment.
std::vector<CodedFrame> frames_of(const std::vector<uint8_t>& film) {
  std::vector<CodedFrame> out;
  // Segments start at byte 26. Each has a 4-byte header whose first two bytes give its body
  // length, and a segment running past the film's end stops the read.
  size_t at = 26;
  std::vector<uint8_t> map;
  while (at + 4 <= film.size()) {
    size_t length = le16(&film[at]);
    size_t body = at + 4, end = body + length;
    if (end > film.size()) break;
    // Chunks inside a body also have 4-byte headers: length at bytes 0 and 1, op at byte 2.
    for (size_t s = body; s + 4 <= end;) {
      size_t n = le16(&film[s]);
      uint8_t op = film[s + 2];
      const uint8_t* d = &film[s + 4];
      // Op 15 replaces the map for the frames that follow; op 17 stores a frame with a copy of the
      // latest map, so a later map never changes earlier frames.
      if (op == 15) map.assign(d, d + n);
      if (op == 17) out.push_back({map, std::vector<uint8_t>(d + 14, d + n), le16(d + 12)});
      s += 4 + n;
    }
    at = end;
  }
  return out;
}

void decode_film(benchmark::State& state, bool show) {
  MachineSettings s;
  s.display = DisplayKind::Headless;
  s.clock = ClockKind::Virtual;
  machine_init(s);
  movie_reset();
  // state.range(0) picks one of the starter films, 0 to 7 as registered below.
  std::vector<CodedFrame> frames = frames_of(datagen::encode_starter_film(size_t(state.range(0)), nullptr, nullptr));
  std::vector<uint8_t> screen(size_t(640) * 350);
  SetMovieScreenMemory(screen.data(), 640, 350, 640, false);
  SetMovieWidthScale(3);
  // 40 by 25, the block counts every DecodeMovieFrame8 call below is given.
  InitMovieVideo(40, 25, 1, 0);
  int64_t decoded = 0;
  for (auto _ : state) {
    for (const CodedFrame& f : frames) {
      if (f.flags & 1) std::swap(movie_current_frame, movie_previous_frame);
      DecodeMovieFrame8(f.map.data(), f.map.size(), f.data.data(), f.data.size(), 0, 0, 40, 25);
      if (show) ShowMovieFrame(-1, -1, 0);
    }
    // Frames are counted across all iterations, so SetItemsProcessed reports decoded frames per
    // second.
    decoded += int64_t(frames.size());
  }
  state.SetItemsProcessed(decoded);
  state.SetLabel(std::string(datagen::starter_films()[size_t(state.range(0))].name) +
                 " (items: frames; the film plays 15 a second)");
  movie_reset();
  machine_shutdown();
}

void BM_film_decode(benchmark::State& state) { decode_film(state, false); }
void BM_film_decode_and_show(benchmark::State& state) { decode_film(state, true); }
BENCHMARK(BM_film_decode)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_film_decode_and_show)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace
