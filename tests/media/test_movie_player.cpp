// The film container and interpreter, the frame clock and streamed sound, the palette and the
// screen output: hand-made films segment by segment.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/soundkit.h"
#include "tests/media/movie_fixture.h"

using datagen::FilmChunks;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes timer(uint32_t rate = 66728, uint32_t sub = 1) {
  return cat({le16(rate & 0xFFFF), le16(rate >> 16), le16(sub)});
}
Bytes video(uint32_t w, uint32_t h) { return cat({le16(w), le16(h)}); }
Bytes frame_header(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t flags = 0) {
  return cat({le16(0), le16(0), le16(x), le16(y), le16(w), le16(h), le16(flags)});
}

// A film of a 4 x 2 block frame: set-up, then chunks of the given segments, then the end.
struct Seg {
  uint8_t op, version;
  Bytes data;
};
Bytes make_film(const std::vector<std::vector<Seg>>& chunks, bool with_setup = true, bool final_header = true) {
  FilmChunks f;
  if (with_setup) {
    f.segment(2, 0, timer());
    f.segment(5, 0, video(4, 2));
    f.end_chunk();
  }
  for (const auto& c : chunks) {
    for (const Seg& s : c) f.segment(s.op, s.version, s.data);
    f.end_chunk();
  }
  f.end_stream();
  return f.bytes(final_header);
}

// One frame: the map of 4 fills, data, show.
std::vector<Seg> fill_frame(uint8_t colour) {
  return {{15, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
          {17, 3, cat({frame_header(0, 0, 4, 2), Bytes(8, colour)})},
          {7, 0, cat({le16(0), le16(0)})}};
}

// In this file's own namespace: the program has a class of that name.
class Player : public MovieTest {};

TEST_F(Player, TheFileHeaderIsChecked) {
  Bytes good = make_film({fill_frame(5)});
  struct Case {
    size_t at;
    uint8_t value;
    int result;
  };
  const Case cases[] = {
      {0, 'Q', MOVIE_END},        // unchanged
      {22, 0x01, MOVIE_ERR_FILE},  // version 0101h
      {3, 'x', MOVIE_ERR_FILE},   // the name
      {19, 0x1B, MOVIE_ERR_FILE},  // the byte after it
      {20, 27, MOVIE_ERR_FILE},   // header size
      {24, 0x34, MOVIE_ERR_FILE},  // check word
  };
  for (const Case& c : cases) {
    Bytes f = good;
    f[c.at] = c.value;
    int end = 0;
    play(f, &end);
    EXPECT_EQ(end, c.result) << c.at;
  }
  // A file ending right after its last chunk: that chunk cannot be read whole.
  int end = 0;
  EXPECT_EQ(play(make_film({fill_frame(5)}, true, false), &end).size(), 1u);
  EXPECT_EQ(end, MOVIE_ERR_IO);
  EXPECT_EQ(StepMovie(), MOVIE_ERR_NOT_PREPARED);
}

TEST_F(Player, SegmentsPlayInOrderAndFramesShow) {
  int end = 0;
  auto frames = play(make_film({fill_frame(5), {{20, 0, {1, 2, 3}}}, fill_frame(9)}), &end);  // opcode 20 passed over
  EXPECT_EQ(end, MOVIE_END);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], Bytes(32 * 16, 5));
  EXPECT_EQ(frames[1], Bytes(32 * 16, 9));
  EXPECT_EQ(movie_frames_shown, 2u);
  // The frame reached the screen memory at (0, 0).
  EXPECT_EQ(screen[0], 9);
  EXPECT_EQ(screen[31], 9);
  EXPECT_EQ(screen[32], 0xEE);
}

TEST_F(Player, DamagedFilmsEndWithTheirCode) {
  std::vector<Seg> frame = fill_frame(5);
  Bytes huge_rate = timer(0xFFFFFFFF, 0xFFFF);
  struct Case {
    const char* name;
    std::vector<std::vector<Seg>> chunks;
    bool setup;
    int result;
  };
  const Case cases[] = {
      {"block-coded frame of version 2", {{{15, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {17, 2, cat({frame_header(0, 0, 4, 2), Bytes(8, 1)})}}}, true, MOVIE_ERR_FILE},
      {"a map before the end of a chunk does not serve the next", {{{15, 0, {0xEE, 0xEE, 0xEE, 0xEE}}}, {frame[1], frame[2]}}, true, MOVIE_ERR_FILE},
      {"frame data short of its map", {{{15, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {17, 3, cat({frame_header(0, 0, 4, 2), Bytes(7, 1)})}}}, true, MOVIE_ERR_FILE},
      {"rectangle past the frame", {{{15, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {17, 3, cat({frame_header(2, 0, 4, 2), Bytes(8, 1)})}}}, true, MOVIE_ERR_FILE},
      {"odd width", {{{15, 0, {0xEE, 0xEE, 0xEE}}, {17, 3, cat({frame_header(0, 0, 3, 2), Bytes(6, 1)})}}}, true, MOVIE_ERR_FILE},
      {"frame before the video set-up", {{{2, 0, timer()}}, frame}, false, MOVIE_ERR_FILE},
      {"show before the video set-up", {{{2, 0, timer()}, {7, 0, Bytes(4, 0)}}}, false, MOVIE_ERR_FILE},
      {"sync before the timer", {{{5, 0, video(4, 2)}, {4, 0, {}}}}, false, MOVIE_ERR_FILE},
      {"show before the timer", {{{5, 0, video(4, 2)}, {7, 0, Bytes(4, 0)}}}, false, MOVIE_ERR_FILE},
      {"rate 0", {{{2, 0, timer(0, 1)}}}, false, MOVIE_ERR_TIMER},
      {"over a second a frame", {{{2, 0, timer(1000000, 2)}}}, false, MOVIE_ERR_TIMER},
      {"a period past 32 bits", {{{2, 0, huge_rate}}}, false, MOVIE_ERR_TIMER},
      {"a frame of 65535 x 65535 blocks", {{{5, 0, video(65535, 65535)}}}, false, MOVIE_ERR_VIDEO},
      {"one block wide", {{{5, 0, video(1, 2)}}}, false, MOVIE_ERR_SCREEN},
      {"wider than the screen", {{{5, 0, video(82, 2)}}}, false, MOVIE_ERR_SCREEN},
      {"true colour on an 8-bit screen", {{{5, 2, cat({video(4, 2), le16(1), le16(1)})}}}, false, MOVIE_ERR_SCREEN},
      {"no fields", {{{5, 1, cat({video(4, 2), le16(0)})}}}, false, MOVIE_ERR_VIDEO},
      {"two fields, block-coded", {{{5, 1, cat({video(4, 2), le16(2)})}, {15, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {17, 3, cat({frame_header(0, 0, 4, 2), Bytes(8, 1)})}}}, true, MOVIE_ERR_FILE},
      {"a segment past its chunk", {{{12, 0, cat({le16(0), le16(1), Bytes(3, 1)})}, {12, 0, Bytes(200, 0)}}}, true, MOVIE_ERR_FILE},
      {"palette data short", {{{12, 0, cat({le16(0), le16(2), Bytes(3, 1)})}}}, true, MOVIE_ERR_FILE},
      {"compressed palette short", {{{13, 0, {0xFF, 1, 2, 3}}}}, true, MOVIE_ERR_FILE},
      {"audio set-up short", {{{3, 1, Bytes(8, 0)}}}, true, MOVIE_ERR_FILE},
      {"word-map words past the segment", {{{6, 0, cat({frame_header(0, 0, 4, 2), Bytes(15, 0)})}}}, true, MOVIE_ERR_FILE},
      {"skip-map frame without its maps", {{{16, 0, frame_header(0, 0, 4, 2)}}}, true, MOVIE_ERR_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMovieModeFlags(0);
    Bytes f = make_film(c.chunks, c.setup);
    if (std::string(c.name) == "a segment past its chunk") {
      // Make the second palette segment claim more than the chunk holds.
      for (size_t i = 30; i + 3 < f.size(); ++i)
        if (f[i] == 200 && f[i + 1] == 0 && f[i + 2] == 12) {
          f[i] = 0xF0;
          break;
        }
    }
    int end = 0;
    play(f, &end);
    EXPECT_EQ(end, c.result);
  }
  // Mode flags 4 alone halve the buffers but keep the full-height decoder: its frame does not
  // fit them. A word-map frame has no half-height form.
  SetMovieModeFlags(4);
  int end = 0;
  play(make_film({fill_frame(5)}), &end);
  EXPECT_EQ(end, MOVIE_ERR_FILE);
  SetMovieModeFlags(5);
  play(make_film({{{6, 0, cat({frame_header(0, 0, 4, 2), Bytes(16, 0), Bytes(8 * 64, 3)})}}}), &end);
  EXPECT_EQ(end, MOVIE_ERR_FILE);
  // The half-height decoder places a rectangle at 4 x Y: the second block row fits.
  auto frames = play(make_film({{{15, 0, {0xEE, 0xEE}}, {17, 3, cat({frame_header(0, 1, 4, 1), Bytes(4, 6)})},
                                 {7, 0, Bytes(4, 0)}}}),
                     &end);
  EXPECT_EQ(end, MOVIE_END);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][32 * 4], 6);  // line 4, the second block row's first
  EXPECT_EQ(movie_rect.top, 4u);
  SetMovieModeFlags(0);
}

TEST_F(Player, AudioSegmentsAreReadOnlyForTheSelectedTrack) {
  // A damaged audio segment (its length asks for more than it carries) stops the film only
  // when the player reads it: when its stream mask has the selected track's bit.
  SetMovieSoundDriver(0);  // nothing plays: the driver was never started
  struct Case {
    uint32_t mask, track;
    int result;
  };
  const Case cases[] = {{1, 0, MOVIE_ERR_FILE}, {2, 0, MOVIE_END}, {2, 1, MOVIE_ERR_FILE}, {2, 33, MOVIE_ERR_FILE},
                        {1, 32, MOVIE_ERR_FILE}, {4, 1, MOVIE_END}};
  for (const Case& c : cases) {
    Bytes f = make_film({{{8, 0, cat({le16(0), le16(c.mask), le16(100), Bytes(10, 0)})}}});
    int r = PrepMovie(open(f), 0, 0, c.track);
    ASSERT_EQ(r, MOVIE_OK);
    while (r == MOVIE_OK) r = StepMovie();
    EXPECT_EQ(r, c.result) << c.mask << " " << c.track;
  }
}

TEST_F(Player, ThePollPausesAndStops) {
  static std::vector<int> answers;
  static size_t asked;
  SetMoviePollCallback([] { return asked < answers.size() ? answers[asked++] : 0; });
  Bytes f = make_film({fill_frame(1), fill_frame(2), fill_frame(3)});
  answers = {0, -1, -1, -1, 0, 0};
  asked = 0;
  EXPECT_EQ(RunMovie(open(f), 0, 0, 0), 0);
  EXPECT_EQ(asked, 6u);  // after each of three frames, and three more while paused
  EXPECT_EQ(movie_frames_shown, 3u);
  answers = {0, 1};
  asked = 0;
  EXPECT_EQ(RunMovie(open(f), 0, 0, 0), 1);
  EXPECT_EQ(movie_frames_shown, 2u);
  EXPECT_EQ(screen[0], 2);  // the picture of the frame it stopped on
  answers = {7};
  asked = 0;
  EXPECT_EQ(RunMovie(open(f), 0, 0, 0), 7);
}

TEST_F(Player, ErrorTextsCoverEveryCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{9, "Movie aborted with special code"},
                        {2, "Movie aborted with special code"},
                        {1, "Movie aborted"},
                        {0, "Movie completed normally"},
                        {-1, "Movie completed normally"},
                        {-2, "File I/O error or Unable to allocate I/O buffers"},
                        {-6, "Insufficient screen resolution for movie"},
                        {-8, "Invalid movie file"},
                        {-10, "StepMovie() without PrepMovie()"},
                        {-11, "Unknown movie error code"},
                        {-500, "Unknown movie error code"}};
  for (const Case& c : cases) EXPECT_STREQ(MovieErrorText(c.code), c.text) << c.code;
}

TEST_F(Player, BuffersGrowOnlyForLargerRequests) {
  static int allocations;
  allocations = 0;
  static bool refuse;
  refuse = false;
  SetMovieMemCallbacks([](uint32_t n) -> void* { ++allocations; return refuse ? nullptr : new uint8_t[n]; },
                       [](void* p) { delete[] static_cast<uint8_t*>(p); });
  MovieBuffer b;
  ASSERT_EQ(MovieBufferNeed(b, 1000), 1);
  EXPECT_EQ(allocations, 1);
  uint8_t* first = b.ptr;
  ASSERT_EQ(MovieBufferNeed(b, 1000), 1);
  ASSERT_EQ(MovieBufferNeed(b, 10), 1);
  EXPECT_EQ(b.ptr, first);
  EXPECT_EQ(allocations, 1);
  first[1099] = 1;  // 100 bytes to spare
  refuse = true;
  EXPECT_EQ(MovieBufferNeed(b, 2000), 0);
  EXPECT_EQ(b.ptr, nullptr);
  EXPECT_EQ(b.size, 0u);
  MovieBufferFree(b);
  SetMovieMemCallbacks(nullptr, nullptr);
}

// ---- clock and sound ----------------------------------------------------------------------

TEST_F(Player, TheFrameClockCountsPitTicks) {
  EXPECT_EQ(MoviePeriod(66728, 1), 79627u);
  EXPECT_EQ(MoviePeriod(33364, 2), 79626u);  // the division comes first
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  EXPECT_EQ(ReadMovieClock(), -79627);
  machine_advance_us(20000);  // 23863 ticks
  int32_t now = ReadMovieClock();
  EXPECT_NEAR(now, -79627 + 23863, 2);
  // The same timer again keeps the running clock (a second reading at one instant lets the
  // machine's clock move on by up to 1 ms).
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  EXPECT_NEAR(ReadMovieClock(), now, 1194);
  // A frame wait runs to the frame time and takes one period off.
  WaitMovieFrame();
  EXPECT_NEAR(ReadMovieClock(), -79627, 2 * 1193);  // each poll may move 1 ms on
  RemoveMovieTimer();
}

TEST_F(Player, ALateFrameIsDroppedButNotTwoInARow) {
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  SyncMovieFrame();  // on time
  EXPECT_EQ(movie_drop_next, 0);
  machine_advance_us(66728 + 40000);  // the next frame comes 40 ms (over a quarter period) late
  SyncMovieFrame();
  EXPECT_EQ(movie_drop_next, 1);
  machine_advance_us(66728 + 40000);
  SyncMovieFrame();
  EXPECT_EQ(movie_drop_next, 0);
  RemoveMovieTimer();
}

TEST_F(Player, CompressedSoundUnpacks) {
  struct Case {
    Bytes in;
    uint32_t length;
    std::vector<int16_t> out;
    bool stereo;
  };
  const Case cases[] = {
      {{0x10, 0x00, 0x01, 0xFF}, 6, {16, 17, 16}, false},
      {{0xFF, 0x7F, 0x01}, 4, {32767, -32768}, false},  // the sums wrap in 16 bits
      {{0x00, 0x00, 0x64, 0x00, 0x80, 0x2B, 0xD5}, 10, {0, 100, 1, 143, -42}, true},
      {{0x00, 0x00, 0x77}, 4, {0, 32589}, false},
      {{0x00, 0x00, 0x78}, 4, {0, -29973}, false},
  };
  for (const Case& c : cases) {
    Bytes out(c.length + 1, 0xAB);
    if (c.stereo) {
      UnpackMovieAudioStereo(c.in.data(), c.length, out.data());
    } else {
      UnpackMovieAudio(c.in.data(), c.length, out.data());
    }
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(int16_t(out[2 * i] | (out[2 * i + 1] << 8)), c.out[i]) << i;
    EXPECT_EQ(out[c.length], 0xAB);
  }
  // An odd length leaves the last byte as it was.
  Bytes out(3, 0xAB);
  UnpackMovieAudio(Bytes{0x10, 0x00}.data(), 3, out.data());
  EXPECT_EQ(out[2], 0xAB);
}

class PlayerSound : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    DigitalDriverStart start;
    start.rate = KIT_OUTPUT_RATE;
    start.dma_buffer_size = 0x1000;
    ASSERT_EQ(kit_driver_start(&start, &driver), 0);
    SetMovieSoundDriver(driver);
  }
  // The record the film's sound plays from, once it plays.
  SampleRecord* playing() {
    for (uint16_t h = 0; h < KIT_HANDLES; ++h)
      if (SampleRecord* r = kit_sample_record(driver, h)) return r;
    return nullptr;
  }
  uint16_t driver = 0;
};

TEST_F(PlayerSound, SilenceIsZeroFor16BitAnd80hFor8Bit) {
  for (int bits16 = 0; bits16 < 2; ++bits16) {
    ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
    ASSERT_EQ(InitMovieAudio(0, 22050, 4000, bits16, 0), 1);
    QueueMovieAudio(nullptr, 2000);
    SyncMovieFrame();
    SampleRecord* r = playing();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length, 2000u);
    EXPECT_EQ(r->data[0], bits16 ? 0x00 : 0x80);
    EXPECT_EQ(r->data[1999], bits16 ? 0x00 : 0x80);
    EXPECT_EQ(r->bits, bits16 ? 16u : 8u);
    StopMovieAudio();
    RemoveMovieTimer();
  }
}

TEST_F(PlayerSound, TheSoundStartsWithTheFirstFrameAndChains) {
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  ASSERT_EQ(InitMovieAudio(0, 22050, 6000, 1, 0), 1);
  Bytes a(2940, 1), b(2940, 2);
  QueueMovieAudio(a.data(), 2940);
  SyncMovieFrame();
  SampleRecord* r = playing();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->data[0], 1);
  EXPECT_EQ(r->rate, 22050u);
  EXPECT_GT(MovieAudioPosition(), 0u);
  QueueMovieAudio(b.data(), 2940);
  WaitMovieClock();
  SyncMovieFrame();
  machine_advance_us(66728);  // the first buffer is used up: the chain goes on with the second
  EXPECT_EQ(r->data[0], 2);
  StopMovieAudio();
  RemoveMovieTimer();
}

TEST_F(PlayerSound, TheQueueNeverOverwritesWhatIsStillToBeHeard) {
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  ASSERT_EQ(InitMovieAudio(0, 22050, 2000, 1, 0), 1);  // a ring of 3000 bytes
  Bytes a(2000, 1), b(2000, 2), big(3001, 3);
  QueueMovieAudio(big.data(), 3001);  // longer than the ring: dropped
  QueueMovieAudio(a.data(), 2000);
  QueueMovieAudio(b.data(), 2000);    // would overwrite the first, not yet heard: dropped
  SyncMovieFrame();
  SampleRecord* r = playing();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->data[0], 1);
  EXPECT_EQ(r->data[1999], 1);
  machine_advance_us(60000);  // the first buffer ends; nothing was queued after it
  EXPECT_EQ(playing(), nullptr);
  StopMovieAudio();
  RemoveMovieTimer();
}

TEST_F(Player, StereoOnAMonoDriverPlaysAtTwiceTheRate) {
  movie_reset();
  machine_shutdown();
  MachineSettings s = headless_machine();
  s.sound = MachineSettings::Sound::Mono;
  machine_init(s);
  kit_start(0, 0);
  kit_timer_start(1000, 0);
  DigitalDriverStart start;
  start.rate = KIT_OUTPUT_RATE;
  start.dma_buffer_size = 0x1000;
  uint16_t driver = 0;
  ASSERT_EQ(kit_driver_start(&start, &driver), 0);
  SetMovieSoundDriver(driver);
  SetMovieReadCallback(read_memory_film);
  ASSERT_EQ(CreateMovieTimer(66728, 1), 1);
  ASSERT_EQ(InitMovieAudio(1, 11025, 4000, 1, 0), 1);
  Bytes a(2000, 0);
  QueueMovieAudio(a.data(), 2000);
  SyncMovieFrame();
  SampleRecord* r = nullptr;
  for (uint16_t h = 0; h < KIT_HANDLES && !r; ++h) r = kit_sample_record(driver, h);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rate, 22050u);
  EXPECT_EQ(r->channels, 1u);
  StopMovieAudio();
  RemoveMovieTimer();
}

// ---- palette and screen ---------------------------------------------------------------------

TEST_F(Player, PaletteSegments) {
  std::memset(movie_palette, 9, sizeof movie_palette);
  Bytes all_clear(32, 0);
  ASSERT_EQ(UnpackMoviePalette(all_clear.data(), all_clear.size()), 1);
  EXPECT_EQ(movie_palette[0], 9);
  EXPECT_EQ(movie_palette[767], 9);
  Bytes packed = cat({{0x82}, {1, 2, 3}, {4, 5, 6}, Bytes(30, 0), {0x80}, {7, 8, 9}});
  ASSERT_EQ(UnpackMoviePalette(packed.data(), packed.size()), 1);
  EXPECT_EQ(movie_palette[3 * 1], 1);   // group 0 bit 1: entry 1
  EXPECT_EQ(movie_palette[3 * 7 + 2], 6);
  EXPECT_EQ(movie_palette[3 * 255 + 1], 8);
  EXPECT_EQ(movie_palette[3 * 0], 9);
  // Entries from 254, three asked: 254 and 255 change, nothing past the table.
  Bytes seg = cat({le16(254), le16(3), {1, 1, 1, 2, 2, 2, 3, 3, 3}});
  ASSERT_EQ(MoviePaletteSegment(seg.data(), seg.size()), 1);
  EXPECT_EQ(movie_palette[3 * 255], 2);
  // Gradients: a red ramp of 2 rows x 3 columns at 10, a green one of 1 row x 1 column at 20.
  const uint8_t g[6] = {10, 2, 3, 20, 1, 1};
  MovieGradient(g);
  const uint8_t want[][3] = {{0, 0, 0}, {0, 0, 19}, {0, 0, 39}, {63, 0, 0}, {63, 0, 19}, {63, 0, 39}};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(movie_palette[3 * (10 + i) + k], want[i][k]) << i << " " << k;
  EXPECT_EQ(movie_palette[3 * 20], 0);
  EXPECT_EQ(movie_palette[3 * 20 + 1], 0);  // a one-step ramp gives 0
  EXPECT_EQ(movie_palette[3 * 20 + 2], 0);
}

TEST_F(Player, TheDacLoaderStopsAtTheLastEntry) {
  std::memset(movie_palette, 0, sizeof movie_palette);
  for (int i = 0; i < 768; ++i) movie_palette[i] = uint8_t(i % 64);
  outp(0x3C8, 0);
  for (int i = 0; i < 6; ++i) outp(0x3C9, 33);
  LoadMovieDac(movie_palette, 255, 10);
  outp(0x3C7, 255);
  EXPECT_EQ(inp(0x3C9), movie_palette[765]);
  outp(0x3C7, 0);  // the write index wrapped to 0 after one entry, and nothing more came
  EXPECT_EQ(inp(0x3C9), 33);
  LoadMovieDac(movie_palette, 256, 1);  // nothing
}

TEST_F(Player, FramesLandWhereTheScreenGeometryPutsThem) {
  struct Case {
    const char* name;
    int width, height, scale, flags;
    int x, y, shown, lines, line_step;
  };
  const Case cases[] = {
      {"full screen, 3:4", 640, 350, 3, 0, 112, 75, 412, 200, 1},
      {"windowed", 640, 480, 4, 0, 160, 140, 320, 200, 1},
      {"half height", 640, 350, 3, 5, 112, 74, 412, 100, 2},
      {"dithered", 640, 350, 3, 6, 112, 74, 412, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    movie_reset();
    std::fill(screen.begin(), screen.end(), 0xEE);
    SetMovieModeFlags(c.flags);
    SetMovieScreenMemory(screen.data(), c.width, c.height, 640, false);
    SetMovieWidthScale(c.scale);
    ASSERT_EQ(InitMovieVideo(40, 25, 1, 0), 1);
    for (uint32_t i = 0; i < movie_pitch * movie_frame_lines; ++i) movie_current_frame.ptr[i] = uint8_t(i % 251);
    movie_rect = {0, 320, 0, movie_frame_lines};
    ShowMovieFrame(-1, -1, 0);
    auto at = [&](int x, int y) { return screen[size_t(y) * 640 + x]; };
    int top = c.y, bottom = c.y + (c.lines - 1) * c.line_step;
    EXPECT_EQ(at(c.x, top), 0);  // frame pixel (0, 0)
    EXPECT_EQ(at(c.x - 1, top), 0xEE);
    EXPECT_EQ(at(c.x + c.shown - 1, top), c.scale == 3 ? uint8_t((3 * (c.shown / 4 - 1) + 3) % 251) : uint8_t(319 % 251));
    EXPECT_EQ(at(c.x + c.shown, top), 0xEE);
    EXPECT_EQ(at(c.x, top - 1), 0xEE);
    EXPECT_NE(at(c.x, bottom), 0xEE);
    EXPECT_EQ(at(c.x, bottom + 1), 0xEE);
    if (c.line_step == 2) {
      EXPECT_EQ(at(c.x, top + 1), 0xEE);
    }
    if (c.scale == 3) {
      // Every third source pixel shows twice: 0 1 2 3 3 4 5 6 6 7 ...
      const uint8_t want[] = {0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12};
      for (int i = 0; i < 16; ++i) EXPECT_EQ(at(c.x + i, top), want[i]) << i;
    }
  }
}

TEST_F(Player, TheDisplayClipsToTheScreen) {
  std::vector<uint8_t> small(size_t(320) * 100, 0xEE);
  SetMovieScreenMemory(small.data(), 320, 100, 320, false);
  ASSERT_EQ(InitMovieVideo(40, 25, 1, 0), 1);
  std::memset(movie_current_frame.ptr, 1, movie_pitch * movie_frame_lines);
  movie_rect = {0, 320, 0, 200};
  ShowMovieFrame(8, 50, 1);  // the doubled pitch and a line lower: still inside
  ShowMovieFrame(100, 0, 0);
  EXPECT_EQ(small[99 * 320 + 319], 1);
}

TEST_F(Player, AnEightBitFilmOnAHiColourScreenGoesThroughTheColourTable) {
  SetMovieScreenMemory(screen.data(), 640, 480, 1280, true);
  movie_palette[3 * 7] = 63;
  movie_palette[3 * 7 + 1] = 32;
  movie_palette[3 * 7 + 2] = 1;
  BuildMovieColourTable();
  EXPECT_EQ(movie_colour_table[7], (31 << 10) | (16 << 5) | 0);
  ASSERT_EQ(InitMovieVideo(4, 2, 1, 0), 1);
  std::memset(movie_current_frame.ptr, 7, movie_pitch * movie_frame_lines);
  movie_rect = {0, 32, 0, 16};
  ShowMovieFrame(0, 0, 0);
  EXPECT_EQ(screen[0] | (screen[1] << 8), (31 << 10) | (16 << 5));
  EXPECT_EQ(screen[62] | (screen[63] << 8), (31 << 10) | (16 << 5));
  EXPECT_EQ(screen[64], 0xEE);
}

TEST_F(PlayerSound, FilmsOfEverySoundFormPlayToTheEnd) {
  struct Case {
    const char* name;
    bool stereo, bits16, compressed;
    uint8_t version;
    uint32_t channels;
  };
  const Case cases[] = {
      {"16-bit mono, compressed", false, true, true, 1, 1},
      {"16-bit stereo, compressed", true, true, true, 1, 2},
      {"8-bit mono", false, false, false, 0, 1},
      {"16-bit stereo, plain", true, true, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datagen::FilmOptions o;
    o.w_blocks = 8;
    o.h_blocks = 4;
    o.stereo = c.stereo;
    o.bits16 = c.bits16;
    o.compressed = c.compressed;
    o.audio_version = c.version;
    datagen::FilmEncoder enc(o);
    std::vector<int16_t> sound(size_t(enc.sample_at(9)) * (c.stereo ? 2 : 1));
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = int16_t(((i / 50) % 2 ? 6000 : -6000) + int(i % 7) * 10);
    enc.audio(sound);
    enc.second_audio(std::vector<int16_t>(sound.size(), 1234));  // another stream, not selected
    std::vector<std::vector<uint8_t>> source;
    for (int t = 0; t < 8; ++t) {
      if (t == 3) enc.silence_next();
      if (t == 4) enc.extra_segment(2, 0, {0xA8, 0x04, 0x01, 0x00, 0x01, 0x00});  // the same timer again
      if (t == 5) enc.extra_segment(2, 0, {0x54, 0x02, 0x00, 0x00, 0x02, 0x00});  // 596 us x 2: a new one
      if (t == 6) enc.extra_segment(25, 0, {1, 2, 3});                             // above 17
      source.push_back(scene_frame(64, 32, t));
      enc.frame(source.back());
    }
    int end = 0;
    auto frames = play(enc.finish(), &end);
    EXPECT_EQ(end, MOVIE_END);
    ASSERT_EQ(frames.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) EXPECT_EQ(frames[i], source[i]) << i;
    EXPECT_EQ(movie_period, 1422u);  // (596 x 10000 / 8380) x 2
    StopMovieAudio();
    RemoveMovieTimer();
  }
}

TEST_F(Player, TheFilmChoosesTheModeWhenAsked) {
  // Mode -1: the film's video-mode segment sets the mode; one the card lacks ends it with -7.
  struct Case {
    uint16_t mode;
    int32_t flags;
    int result;
    uint16_t current;
  };
  const Case cases[] = {{0x101, 0, MOVIE_END, 0x101}, {0x13, 0, MOVIE_END, 0x13}, {0x105, 0, MOVIE_ERR_MODE, 0}};
  for (const Case& c : cases) {
    movie_reset();
    SetMovieReadCallback(read_memory_film);
    SetMovieModeFlags(c.flags);
    ASSERT_EQ(SetMovieScreenMode(-1), 1);
    FilmChunks f;
    f.segment(10, 0, cat({le16(0), le16(0), le16(c.mode)}));
    f.segment(2, 0, timer());
    f.segment(5, 0, video(4, 2));
    f.end_chunk();
    for (const Seg& s : fill_frame(3)) f.segment(s.op, s.version, s.data);
    f.end_chunk();
    f.end_stream();
    int end = 0;
    play(f.bytes(), &end);
    EXPECT_EQ(end, c.result) << c.mode;
    if (c.current) {
      CpuRegs r;
      r.eax = 0x4F03;
      int386x(0x10, r);
      EXPECT_EQ(r.ebx & 0xFFFF, c.current);
    }
  }
  // The card has no 15-bit mode, neither 10Dh nor 110h.
  EXPECT_EQ(SetMovieScreenMode(0x10D), 0);
  // Without -1 the segment is passed over.
  movie_reset();
  SetMovieReadCallback(read_memory_film);
  SetMovieScreenMemory(screen.data(), 640, 480, 640, false);
  FilmChunks f;
  f.segment(10, 0, cat({le16(0), le16(0), le16(0x105)}));
  f.segment(2, 0, timer());
  f.segment(5, 0, video(4, 2));
  f.end_chunk();
  f.end_stream();
  int end = 0;
  play(f.bytes(), &end);
  EXPECT_EQ(end, MOVIE_END);
}

}  // namespace
