// Films from the film writer play back to exactly the frames they were made of, whatever kind
// of frame carries them.
#include "tests/media/movie_fixture.h"

using datagen::FilmEncoder;
using datagen::FilmOptions;
using Kind = datagen::FilmEncoder::Kind;

namespace {

// 16-bit pixels from the 8-bit scene: the colour index spread over the word, bit 15 included.
std::vector<uint8_t> widen(const std::vector<uint8_t>& f) {
  std::vector<uint8_t> out;
  for (uint8_t v : f) {
    uint16_t w = uint16_t(v * 257 ^ 0x1234);
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
  }
  return out;
}

}  // namespace

TEST_F(MovieTest, EveryKindOfFilmDecodesToItsSourceFrames) {
  struct Case {
    const char* name;
    uint8_t fields;
    bool true_colour;
    std::vector<Kind> kinds;  // per frame, repeated
  };
  const Case cases[] = {
      {"block-coded", 1, false, {Kind::Block}},
      {"word-map", 1, false, {Kind::Words}},
      {"word-map, two fields", 2, false, {Kind::Words}},
      {"skip-map", 1, false, {Kind::Words, Kind::WordsSkip, Kind::WordsSkip}},
      {"skip-map, two fields", 2, false, {Kind::WordsSkip}},
      {"mixed", 1, false, {Kind::Block, Kind::WordsSkip, Kind::Words, Kind::Block}},
      {"true colour, block-coded", 1, true, {Kind::Block}},
      {"true colour, word-map and skip-map", 1, true, {Kind::Words, Kind::WordsSkip}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    movie_reset();
    SetMovieReadCallback(read_memory_film);
    SetMovieScreenMemory(screen.data(), 640, 480, 1280, c.true_colour);
    FilmOptions o;
    o.w_blocks = 20;
    o.h_blocks = 6;
    o.fields = c.fields;
    o.true_colour = c.true_colour;
    o.audio = false;
    FilmEncoder enc(o);
    std::vector<std::vector<uint8_t>> source;
    const int lines = 48 * c.fields;
    for (int t = 0; t < 10; ++t) {
      std::vector<uint8_t> f = scene_frame(160, lines, t < 5 ? t : 9 - t);
      if (c.true_colour) f = widen(f);
      source.push_back(f);
      enc.frame(f, c.kinds[size_t(t) % c.kinds.size()]);
    }
    int end = 0;
    std::vector<std::vector<uint8_t>> shown;
    auto frames = play(enc.finish(), &end, 0, 0, &shown, 1280);
    EXPECT_EQ(end, MOVIE_END);
    ASSERT_EQ(frames.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      EXPECT_EQ(frames[i], source[i]) << "frame " << i;
      // On the screen too, whether the whole frame or only its coded blocks were copied.
      EXPECT_EQ(shown[i], source[i]) << "shown frame " << i;
    }
  }
}
