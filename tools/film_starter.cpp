// The starter films: short synthesised scenes (a night sky with a walker, the station's hall,
// a test wall of block patterns, title bars), cut together with a click in the sound at each
// cut, palette changes of all three kinds, DPCM sound at 22050 Hz.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/datagen.h"
#include "tools/film_writer.h"

namespace datagen {

namespace {

constexpr int W = 320, H = 200;
constexpr int FPS_PERIOD_US = 66728;

struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H, 0);
  void rect(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(W, x1); ++x) px[size_t(y) * W + x] = c;
  }
  void set(int x, int y, uint8_t c) {
    if (x >= 0 && x < W && y >= 0 && y < H) px[size_t(y) * W + x] = c;
  }
};

// Palette: 0..63 grey ramp, 64..127 blue ramp, 128..191 amber ramp, 192..255 green ramp.
std::vector<uint8_t> base_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 64; ++i) {
    uint8_t v = uint8_t(i);
    uint8_t* g = &p[3 * i];
    g[0] = g[1] = g[2] = v;
    uint8_t* b = &p[3 * (64 + i)];
    b[0] = uint8_t(v / 4), b[1] = uint8_t(v / 2), b[2] = v;
    uint8_t* a = &p[3 * (128 + i)];
    a[0] = v, a[1] = uint8_t(v * 3 / 4), a[2] = uint8_t(v / 6);
    uint8_t* gr = &p[3 * (192 + i)];
    gr[0] = uint8_t(v / 5), gr[1] = v, gr[2] = uint8_t(v / 3);
  }
  return p;
}

// The night sky: bands of blue, fixed stars, a walker crossing at `t`.
void night(Canvas& c, int t, int seed) {
  for (int y = 0; y < H; ++y) c.rect(0, y, W, y + 1, uint8_t(64 + 8 + (y / 8) * 2));
  for (int i = 0; i < 40; ++i) c.set((i * 97 + seed * 31) % W, (i * 53 + seed) % 120, 63);
  c.rect(0, 160, W, H, 20);  // ground
  int x = 20 + t * 6, bob = (t / 2) % 2;
  c.rect(x, 120 + bob, x + 24, 140 + bob, 140);      // body
  c.rect(x + 4, 140, x + 9, 160, 150);                // legs
  c.rect(x + 15, 140, x + 20, 160, 150);
  c.rect(x + 20, 126 + bob, x + 34, 130 + bob, 170);  // gun
}

// The station hall: wall panels, lights that blink, a lift moving up.
void hall(Canvas& c, int t) {
  c.rect(0, 0, W, H, 8);
  for (int i = 0; i < 8; ++i) c.rect(8 + i * 40, 24, 40 + i * 40, 150, uint8_t(16 + (i % 3) * 4));
  for (int i = 0; i < 8; ++i) c.rect(20 + i * 40, 30, 28 + i * 40, 38, uint8_t((t + i) % 4 == 0 ? 200 : 196));
  c.rect(0, 150, W, 152, 40);
  c.rect(136, 150 - t * 3, 184, 170 - t * 3, 100);
  // A cart running fast along the floor, 10 pixels a frame, with a busy load.
  int x0 = t * 10;
  c.rect(0, 160, W, 176, 12);
  for (int y = 160; y < 176; ++y)
    for (int x = 0; x < 48; ++x) c.set(x0 + x, y, uint8_t(128 + (x * 13 + y * 7 + (x * y) % 11) % 40));
}

// A wall of blocks, each drawn so that one block code and variant serves it best.
void test_wall(Canvas& c, int t) {
  c.rect(0, 0, W, H, 2);
  auto block = [&](int bx, int by, auto f) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) c.set(8 * bx + x, 8 * by + y, f(x, y));
  };
  for (int i = 0; i < 40; ++i) {
    int kind = (i + t) % 14;
    int bx = i, by = 4 + (i % 3) * 6;
    uint8_t a = uint8_t(30 + i), b = uint8_t(90 + i), d = uint8_t(150 + i), e = uint8_t(210 + i % 40);
    block(bx, by, [&](int x, int y) -> uint8_t {
      switch (kind) {
        case 0: return ((x * 3 + y * 5) % 7) < 3 ? a : b;                    // two colours, 8x8
        case 1: return ((x / 2 + y / 2 * 3) % 3) == 0 ? b : a;               // two colours, 2x2
        case 2: return (x + y) % 2 ? b : a;                                  // checker
        case 3: return x < 4 ? (y < 4 ? a : b) : (y < 4 ? d : e);            // quadrants
        case 4: return uint8_t(a + (x / 2) + (y / 2) * 4);                   // raw 2x2
        case 5: { uint8_t q[4] = {a, b, d, e}; return q[(x * 7 + y * 3) % 4]; }  // four colours
        case 6: { uint8_t q[4] = {a, b, d, e}; return q[(x / 2 + y / 2) % 4]; }  // four, 2x2
        case 7: { uint8_t q[4] = {a, b, d, e}; return q[(x / 2 * 3 + y) % 4]; }  // four, 2x1
        case 8: { uint8_t q[4] = {a, b, d, e}; return q[(x * 3 + y / 2) % 4]; }  // four, 1x2
        case 9: return x < 4 ? ((x + y * 3) % 5 < 2 ? a : b) : ((x * 2 + y) % 3 ? d : e);  // halves
        case 10: return y < 4 ? ((x * 5 + y) % 3 ? a : b) : ((x + y) % 4 ? d : e);          // halves
        case 11: {  // quadrants of two colours each
          bool bit = (x * 3 + y * 7) % 5 < 2;
          return x < 4 ? (y < 4 ? (bit ? a : b) : (bit ? b : d)) : (y < 4 ? (bit ? d : e) : (bit ? e : a));
        }
        case 12: {  // four colours in each half
          uint8_t q[4] = {a, b, d, e};
          uint8_t r[4] = {uint8_t(a + 1), uint8_t(b + 1), uint8_t(d + 1), uint8_t(e + 1)};
          return x < 4 ? q[(x * 5 + y * 3) % 4] : r[(x * 3 + y * 5) % 4];
        }
        default: return uint8_t((x * 37 + y * 101 + i * 7 + t) % 256);  // raw
      }
    });
  }
  // Quadrants of four colours each, and four colours by halves top and bottom.
  block(5, 1, [&](int x, int y) -> uint8_t { return uint8_t(40 + (x / 4) * 40 + (y / 4) * 80 + (x * 3 + y) % 4); });
  block(9, 1, [&](int x, int y) -> uint8_t { return uint8_t((y < 4 ? 60 : 120) + (x * 5 + y * 3) % 4); });
}

// Titles: bars sliding in.
void titles(Canvas& c, int t) {
  c.rect(0, 0, W, H, 0);
  int w = std::min(W, (t + 1) * 24);
  c.rect(0, 80, w, 96, 180);
  c.rect(W - w, 104, W, 112, 190);
}

struct Shot {
  int kind, frames;
};

// Sound: a low hum whose pitch follows the shot, and a click at every cut.
std::vector<int16_t> soundtrack(const FilmEncoder& enc, const std::vector<Shot>& shots) {
  int frames = 0;
  for (const Shot& s : shots) frames += s.frames;
  std::vector<int16_t> out(enc.sample_at(uint64_t(frames) + 1), 0);
  int start = 0;
  for (size_t k = 0; k < shots.size(); ++k) {
    uint64_t from = enc.sample_at(uint64_t(start)), to = enc.sample_at(uint64_t(start + shots[k].frames));
    double hz = 110.0 * (1 + shots[k].kind % 3);
    for (uint64_t i = from; i < to && i < out.size(); ++i)
      out[i] = int16_t(2500 * std::sin(2 * M_PI * hz * double(i) / 22050.0));
    if (k > 0)  // the click: 3 ms at full swing
      for (uint64_t i = from; i < from + 66 && i < out.size(); ++i) out[i] = int16_t((i - from) % 8 < 4 ? 28000 : -28000);
    start += shots[k].frames;
  }
  return out;
}

std::vector<uint8_t> encode_film(const std::vector<Shot>& shots, int seed, FilmFrames* frames, FilmCodeCounts* counts) {
  FilmOptions o;
  o.rate_us = FPS_PERIOD_US;
  FilmEncoder enc(o);
  enc.audio(soundtrack(enc, shots));
  std::vector<uint8_t> pal = base_palette();
  enc.palette(0, pal);
  int shot_index = 0;
  for (const Shot& s : shots) {
    if (shot_index == 1) {  // a packed palette change: the blue ramp turns violet
      std::array<uint8_t, 768> rgb{};
      std::array<bool, 256> which{};
      for (int i = 0; i < 768; ++i) rgb[size_t(i)] = pal[size_t(i)];
      for (int i = 64; i < 128; ++i) {
        rgb[size_t(3 * i)] = uint8_t((i - 64) * 3 / 4);
        which[size_t(i)] = true;
      }
      enc.palette_packed(rgb, which);
    } else if (shot_index == 2) {  // a gradient over the green ramp's first entries
      enc.gradient({192, 4, 8, 224, 4, 8});
    }
    for (int t = 0; t < s.frames; ++t) {
      Canvas c;
      switch (s.kind) {
        case 0: night(c, t, seed); break;
        case 1: hall(c, t); break;
        case 2: test_wall(c, t); break;
        default: titles(c, t); break;
      }
      enc.frame(c.px);
      if (frames) frames->push_back(c.px);
    }
    ++shot_index;
  }
  if (counts) {
    counts->codes = enc.code_counts();
    counts->variants = enc.variant_counts();
  }
  return enc.finish();
}

std::vector<Shot> shots_of(const StarterFilm& f) {
  std::vector<Shot> shots;
  for (auto [kind, frames] : f.shots) shots.push_back({kind, frames});
  return shots;
}

}  // namespace

// Shots of 15 frames a second; every film is between 2 and 8 seconds long.
const std::vector<StarterFilm>& starter_films() {
  static const std::vector<StarterFilm> films = {
      {"intro.mve", false, {{0, 20}, {1, 20}, {2, 12}, {3, 10}}},
      {"film7.mve", false, {{1, 16}, {0, 16}}},
      {"film4.mve", false, {{0, 15}, {3, 15}}},
      {"film18.mve", false, {{1, 15}, {2, 15}}},
      {"film9.mve", false, {{2, 15}, {0, 15}, {3, 15}}},
      {"film3.mve", false, {{3, 15}, {1, 15}}},
      {"film6.mve", false, {{0, 20}, {3, 12}}},
      {"vdexps.mve", true, {{3, 10}, {0, 12}, {1, 12}}},
  };
  return films;
}

std::vector<uint8_t> encode_starter_film(size_t index, FilmFrames* frames, FilmCodeCounts* counts) {
  return encode_film(shots_of(starter_films().at(index)), int(index) + 1, frames, counts);
}

bool write_starter_films(const std::string& movie_dir, const std::string& start_movie_dir) {
  for (size_t i = 0; i < starter_films().size(); ++i) {
    const StarterFilm& f = starter_films()[i];
    std::string path = (std::filesystem::path(f.in_start_dir ? start_movie_dir : movie_dir) / f.name).string();
    std::vector<uint8_t> bytes = encode_starter_film(i, nullptr, nullptr);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: a frame does not fit in a chunk\n", path.c_str());
      return false;
    }
    if (!write_file(path, std::string(bytes.begin(), bytes.end()))) return false;
  }
  return true;
}

}  // namespace datagen
