// The starter films: the rendered scenes cut together with a click in the sound at each cut,
// the palette set whole and then changed where a shot's differs, DPCM sound at 22050 Hz.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/datagen.h"
#include "tools/film_scenes.h"
#include "tools/film_writer.h"

namespace datagen {

namespace {

constexpr int FPS_PERIOD_US = 66728;
constexpr int CUT_FRAMES = 3;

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

std::vector<uint8_t> encode_film(const std::vector<Shot>& shots, FilmFrames* frames, FilmCodeCounts* counts) {
  const std::vector<SceneFrames>& scenes = film_scenes();
  if (scenes.size() != size_t(FILM_SCENE_COUNT)) return {};
  FilmOptions o;
  o.rate_us = FPS_PERIOD_US;
  FilmEncoder enc(o);
  enc.audio(soundtrack(enc, shots));
  const Palette* shown = nullptr;
  std::vector<uint8_t> last;
  for (const Shot& s : shots) {
    const SceneFrames& scene = scenes.at(size_t(s.kind));
    const bool cut = shown != nullptr;
    // The first shot sets the whole palette; a later one changes only the colours that differ,
    // while the screen is black.
    if (!cut) enc.palette(0, std::vector<uint8_t>(scene.palette.begin(), scene.palette.end()));
    for (int t = 0; t < s.frames; ++t) {
      std::vector<uint8_t> px = scene.frames.at(size_t(std::min(t, FILM_SCENE_FRAMES - 1)));
      // A cut dissolves through black in three frames: every other pixel of the last shot,
      // black, every other pixel of the new one.
      if (cut && t < CUT_FRAMES) {
        const std::vector<uint8_t>& from = t == 0 ? last : px;
        for (size_t i = 0; i < px.size(); ++i) {
          const bool odd = ((i % 320) + (i / 320)) % 2 != 0;
          px[i] = t == 1 || odd ? 0 : from[i];
        }
      }
      if (cut && t == 1 && *shown != scene.palette) {
        std::array<bool, 256> which{};
        for (size_t i = 0; i < 256; ++i)
          which[i] = !std::equal(scene.palette.begin() + 3 * i, scene.palette.begin() + 3 * i + 3, shown->begin() + 3 * i);
        enc.palette_packed(scene.palette, which);
      }
      enc.frame(px);
      if (frames) frames->push_back(px);
      last = std::move(px);
    }
    shown = &scene.palette;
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
  // Each film keeps its length: the screens and missions that follow one start on time.
  static const std::vector<StarterFilm> films = {
      // The opening: a walker in the hills at night, the drop ship leaving, the planet.
      {"intro.mve", false, {{SCENE_NIGHT_WALK, 22}, {SCENE_DEPARTURE, 20}, {SCENE_PLANET, 20}}},
      // Back from the ship room to the station, and out to it.
      {"film7.mve", false, {{SCENE_PLANET, 16}, {SCENE_DEPARTURE, 16}}},
      {"film4.mve", false, {{SCENE_DEPARTURE, 30}}},
      // The launch: the drop ship leaves the station.
      {"film18.mve", false, {{SCENE_DEPARTURE, 30}}},
      // The ends of worlds 1 and 2: the base taken, the planet behind.
      {"film9.mve", false, {{SCENE_VICTORY, 30}, {SCENE_PLANET, 15}}},
      {"film3.mve", false, {{SCENE_PLANET, 12}, {SCENE_VICTORY, 18}}},
      {"film6.mve", false, {{SCENE_DEFEAT, 32}}},
      {"vdexps.mve", true, {{SCENE_VICTORY, 20}, {SCENE_PLANET, 14}}},
  };
  return films;
}

std::vector<uint8_t> encode_starter_film(size_t index, FilmFrames* frames, FilmCodeCounts* counts) {
  return encode_film(shots_of(starter_films().at(index)), frames, counts);
}

bool write_starter_films(const std::string& movie_dir, const std::string& start_movie_dir) {
  for (size_t i = 0; i < starter_films().size(); ++i) {
    const StarterFilm& f = starter_films()[i];
    std::string path = (std::filesystem::path(f.in_start_dir ? start_movie_dir : movie_dir) / f.name).string();
    // The films come out the same every time: a process that builds many start directories
    // encodes them once.
    static std::vector<std::vector<uint8_t>> encoded(starter_films().size());
    if (encoded[i].empty()) encoded[i] = encode_starter_film(i, nullptr, nullptr);
    const std::vector<uint8_t>& bytes = encoded[i];
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: the scenes could not be drawn, or a frame does not fit in a chunk\n", path.c_str());
      return false;
    }
    if (!write_file(path, std::string(bytes.begin(), bytes.end()))) return false;
  }
  return true;
}

}  // namespace datagen
