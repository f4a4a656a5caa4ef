// The starter films play to exactly the frames they were made of, and together use every
// block code of the 8-bit family, every variant and skip runs.
#include "tests/media/movie_fixture.h"

TEST_F(MovieTest, StarterFilmsDecodeToTheirSourceFrames) {
  datagen::FilmCodeCounts all;
  for (size_t i = 0; i < datagen::starter_films().size(); ++i) {
    SCOPED_TRACE(datagen::starter_films()[i].name);
    movie_reset();
    SetMovieReadCallback(read_memory_film);
    SetMovieScreenMemory(screen.data(), 640, 480, 640, false);
    datagen::FilmFrames source;
    datagen::FilmCodeCounts counts;
    std::vector<uint8_t> bytes = datagen::encode_starter_film(i, &source, &counts);
    ASSERT_FALSE(bytes.empty());
    int end = 0;
    auto frames = play(bytes, &end, -1, -1);
    EXPECT_EQ(end, MOVIE_END);
    ASSERT_EQ(frames.size(), source.size());
    for (size_t f = 0; f < source.size(); ++f) ASSERT_EQ(frames[f], source[f]) << "frame " << f;
    // Between 2 and 8 seconds at 15 frames a second.
    EXPECT_GE(source.size(), 30u);
    EXPECT_LE(source.size(), 120u);
    for (int c = 0; c < 16; ++c) all.codes[c] += counts.codes[c];
    for (int v = 0; v < 32; ++v) all.variants[v] += counts.variants[v];
  }
  for (int c = 0; c < 16; ++c) EXPECT_GT(all.codes[c], 0u) << "code " << c;
  const int variants[4] = {2, 3, 4, 3};  // codes 7 to 10
  for (int c = 0; c < 4; ++c)
    for (int v = 0; v < variants[c]; ++v) EXPECT_GT(all.variants[c * 4 + v], 0u) << "code " << 7 + c << " variant " << v;
}
