// The game's film calls, headless on the virtual clock with the starter films: where the picture
// lands in each display mode, the sound's clicks against the cuts, Esc, the CD music, damaged
// films and the network game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "machine/cdrom.h"
#include "machine/machine.h"
#include "machine/soundkit.h"
#include "machine/vga.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "media/sounddrv.h"
#include "net/net.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/media/movie_fixture.h"
#include "tests/support/audio_capture.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/film_writer.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr double PERIOD = 79627.0 / 1193182.0;  // seconds a frame

class PlayMovie : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_movie_play");
    fs::create_directories(dir / "data" / "MOVIES");
    fs::create_directories(dir / "MOVIES");
    fs::create_directories(dir / "captures");
    datagen::FilmFrames frames;
    auto bytes = datagen::encode_starter_film(0, &frames, nullptr);  // intro.mve
    source = frames;
    write_file(dir / "data" / "MOVIES" / "intro.mve", std::string(bytes.begin(), bytes.end()));
    // A disc with the front end's tracks 2 and 3.
    for (int t = 2; t <= 3; ++t) {
      datagen::Pcm p;
      p.rate = 44100;
      p.bits = 16;
      p.channels = 2;
      p.values.assign(size_t(44100) * 2 * 2, int16_t(100 * t));
      ASSERT_TRUE(datagen::write_wav((dir / "disc" / ("track0" + std::to_string(t) + ".wav")).string(), p));
    }
    cdaudio_reset();
    sound_reset();
    movie_reset();
  }
  void TearDown() override {
    movie_reset();
    cdaudio_reset();
    sound_reset();
    key_close();
    machine_shutdown();
    movies_full_screen = 1;
    movie_half = movie_dithered = 0;
    play_mode = 0;
    fs::remove_all(dir);
  }
  // Starts the machine with a script, the game's 640x480 screen, sound and the CD playing.
  void start(const std::string& script, bool cd = true) {
    write_file(dir / "script.txt", script);
    MachineSettings s = headless_machine();
    s.input_script = (dir / "script.txt").string();
    s.capture_dir = (dir / "captures").string();
    s.audio_capture = (dir / "out.wav").string();
    if (cd) s.cd_folder = (dir / "disc").string();
    machine_init(s);
    dpmi_init();
    graphics_init();
    set_svga_mode();
    key_init();
    kit_start(0, 0);
    kit_timer_start(1000, 0);
    DigitalDriverStart ds;
    ds.rate = KIT_OUTPUT_RATE;
    ds.dma_buffer_size = 0x1000;
    ASSERT_EQ(kit_driver_start(&ds, &sound_driver), 0);
    digital_sound_on = 1;
    finddisk();
    data_dirs[0] = datagen::dos_name_of_host_path(dir.string());
    data_dirs[20] = datagen::dos_name_of_host_path((dir / "data").string());
    for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i / 4);
    set_palette(palette);
    if (cd) cd_play(3);
  }
  // The source frame the picture shows, stretched and placed as the mode puts it, or -1: every
  // colour index must show one colour, and everything outside the picture black.
  int frame_shown(const std::string& name, int width, int height, int x0, int y0, int shown_w, int lines,
                  int line_step, bool stretch) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!read_png_rgb((dir / "captures" / (name + ".png")).string(), w, h, rgb)) return -2;
    if (w != width || h != height) return -3;
    for (size_t k = 0; k < source.size(); ++k) {
      std::map<uint8_t, uint32_t> colour;
      std::vector<bool> inside(size_t(w) * h, false);
      bool ok = true;
      for (int y = 0; y < lines && ok; ++y)
        for (int i = 0; i < shown_w && ok; ++i) {
          int sx = stretch ? 3 * (i / 4) + i % 4 : i;
          uint8_t index = source[k][size_t(y * (stretch ? 1 : 1)) * 320 + sx];
          if (line_step == 2) index = source[k][size_t(2 * y) * 320 + sx];
          size_t at = size_t(y0 + y * line_step) * w + x0 + i;
          inside[at] = true;
          uint32_t c = uint32_t(rgb[3 * at]) << 16 | uint32_t(rgb[3 * at + 1]) << 8 | rgb[3 * at + 2];
          auto [it, fresh] = colour.emplace(index, c);
          ok = fresh || it->second == c;
        }
      for (size_t at = 0; at < inside.size() && ok; ++at)
        if (!inside[at]) ok = rgb[3 * at] == 0 && rgb[3 * at + 1] == 0 && rgb[3 * at + 2] == 0;
      if (ok && colour.size() > 1) return int(k);
    }
    return -1;
  }
  // For the half-height modes, whose copies halve their vectors: the frame's lines land on every
  // second screen line of the picture's area, with black between and around.
  bool half_height_lines(const std::string& name, int x0, int y0, int shown_w, int lines) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!read_png_rgb((dir / "captures" / (name + ".png")).string(), w, h, rgb) || w != 640 || h != 350) return false;
    bool drawn = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t at = 3 * (size_t(y) * w + x);
        bool black = rgb[at] == 0 && rgb[at + 1] == 0 && rgb[at + 2] == 0;
        bool picture = x >= x0 && x < x0 + shown_w && y >= y0 && y < y0 + 2 * lines && (y - y0) % 2 == 0;
        if (!picture && !black) return false;
        drawn = drawn || !black;
      }
    return drawn;
  }
  // Times (seconds) where the film's clicks begin in the sound capture.
  std::vector<double> clicks() {
    std::string wav = read_file(dir / "out.wav");
    std::vector<double> out;
    size_t data = wav.find("data");
    if (data == std::string::npos) return out;
    size_t n = (wav.size() - data - 8) / 4;
    double last = -1;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(wav.data()) + data + 8 + 4 * i;
      int16_t left = int16_t(p[0] | p[1] << 8);
      double t = double(i) / 22050.0;
      if (std::abs(left) > 16000 && t - last > 0.2) out.push_back(t);
      if (std::abs(left) > 16000) last = t;
    }
    return out;
  }

  fs::path dir;
  datagen::FilmFrames source;
};

std::string captures_at(const std::vector<double>& times) {
  std::string s;
  for (size_t i = 0; i < times.size(); ++i) s += std::to_string(times[i]) + " capture c" + std::to_string(i) + "\n";
  return s;
}

}  // namespace

TEST_F(PlayMovie, FullScreenShowsEveryFrameStretchedOn350Lines) {
  const std::vector<double> times = {0.6, 1.6, 2.6, 3.6};
  start(captures_at(times));
  EXPECT_EQ(Play_Movie("intro.mve"), 1);
  EXPECT_EQ(movie_frames_dropped, 0u);
  EXPECT_EQ(movie_frames_shown, source.size());
  int last = -1;
  for (size_t i = 0; i < times.size(); ++i) {
    int k = frame_shown("c" + std::to_string(i), 640, 350, 112, 75, 412, 200, 1, true);
    EXPECT_GE(k, 0) << "capture " << i;
    if (i > 0 && last >= 0) {
      EXPECT_NEAR(k - last, 1.0 / PERIOD, 1.5) << "capture " << i;
    }
    last = k;
  }
  // Afterwards: 640x480 again, black, and the game's palette.
  vga_refresh();
  VgaPicture p = vga_picture();
  EXPECT_EQ(p.height, 480);
  for (int i = 0; i < p.width * p.height; ++i) ASSERT_EQ(p.pixels[i], 0);
  EXPECT_EQ(p.rgb[3 * 255], (255 / 4) << 2 | (255 / 4) >> 4);
  EXPECT_NE(cd_playing, 0);  // a front-end track again
}

TEST_F(PlayMovie, EachClickIsHeardWithinAFramePeriodAfterItsCutShows) {
  start("");
  ASSERT_EQ(Play_Movie("intro.mve"), 1);
  machine_shutdown();  // finishes the sound capture
  std::vector<double> c = clicks();
  std::vector<int> cuts;  // the first frame of every shot but the first
  int at = 0;
  for (const auto& shot : datagen::starter_films()[0].shots) {
    if (at > 0) cuts.push_back(at);
    at += shot.second;
  }
  ASSERT_EQ(c.size(), cuts.size());
  // The same run again (the clock is virtual), capturing a period before each click and just
  // after it: the cut is on the screen when its click is heard, and had not been a period
  // before. (A capture shows the picture of the last refresh: up to 1/70 s old. The frame after
  // a cut is black, which tells no frame from another, so the capture after comes at once.)
  std::vector<double> times;
  for (double t : c) {
    times.push_back(t - PERIOD);
    times.push_back(t + 1.0 / 70);
  }
  cdaudio_reset();
  sound_reset();
  movie_reset();
  start(captures_at(times));
  ASSERT_EQ(Play_Movie("intro.mve"), 1);
  for (size_t i = 0; i < cuts.size(); ++i) {
    int before = frame_shown("c" + std::to_string(2 * i), 640, 350, 112, 75, 412, 200, 1, true);
    int after = frame_shown("c" + std::to_string(2 * i + 1), 640, 350, 112, 75, 412, 200, 1, true);
    EXPECT_LT(before, cuts[i]) << "cut " << i;
    EXPECT_GE(after, cuts[i]) << "cut " << i;
  }
}

TEST_F(PlayMovie, WindowedAndHalfHeight) {
  struct Case {
    const char* name;
    uint8_t full, half, dithered;
    int height, x, y, shown, lines, step;
    bool stretch;
  };
  const Case cases[] = {
      {"-window", 0, 0, 0, 480, 160, 140, 320, 200, 1, false},
      {"-half", 1, 1, 0, 350, 112, 74, 412, 100, 2, true},
      {"-half -dithered", 1, 1, 1, 350, 112, 74, 412, 100, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("1.0 capture w\n");
    movies_full_screen = c.full;
    movie_half = c.half;
    movie_dithered = c.dithered;
    EXPECT_EQ(Play_Movie("intro.mve"), 1);
    EXPECT_EQ(movie_mode_flags, 0);
    if (c.step == 1) {
      EXPECT_GE(frame_shown("w", 640, c.height, c.x, c.y, c.shown, c.lines, c.step, c.stretch), 0);
    } else {
      EXPECT_TRUE(half_height_lines("w", c.x, c.y, c.shown, c.lines));
    }
    movie_reset();
    cdaudio_reset();
    sound_reset();
    key_close();
    machine_shutdown();
  }
}

TEST_F(PlayMovie, EscStopsTheFilmAndTheMusicComesBack) {
  start("1.0 key Escape down\n1.1 key Escape up\n");
  EXPECT_EQ(Play_Movie("intro.mve"), 2);
  EXPECT_LT(movie_frames_shown, 20u);
  CpuRegs r;
  r.eax = 0x4F03;
  int386x(0x10, r);
  EXPECT_EQ(r.ebx & 0xFFFF, 0x101u);
  vga_refresh();
  EXPECT_EQ(vga_picture().height, 480);
  EXPECT_NE(cd_playing, 0);
}

TEST_F(PlayMovie, DamagedFilmsEndBlackWithTheGamePalette) {
  auto good = read_file(dir / "data" / "MOVIES" / "intro.mve");
  struct Case {
    const char* name;
    size_t at;
    int value;
    size_t cut;  // keep this many bytes (0: all)
    bool refused;  // the player stops with an error; damaged pictures still play to the end
  };
  const Case cases[] = {{"bad header", 5, 'x', 0, true},
                        {"cut short", 0, -1, 40000, true},
                        {"a chunk length past the file", 30 + 4 + 26 + 1, 0xFF, 0, true},
                        {"damaged block data", 30000, 0xFF, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = good;
    if (c.value >= 0) f[c.at] = char(c.value);
    if (c.cut) f.resize(c.cut);
    write_file(dir / "data" / "MOVIES" / "bad.mve", f);
    start("");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Play_Movie("bad.mve"), 1);
    // One console line names the film and what went wrong.
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("Film bad.mve failed: ", 0), c.refused ? 0u : std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.refused ? 1 : 0) << said;
    vga_refresh();
    VgaPicture p = vga_picture();
    EXPECT_EQ(p.height, 480);
    bool black = true;
    for (int i = 0; i < p.width * p.height; ++i) black = black && p.pixels[i] == 0;
    EXPECT_TRUE(black);
    EXPECT_EQ(p.rgb[3 * 255], (255 / 4) << 2 | (255 / 4) >> 4);
    movie_reset();
    cdaudio_reset();
    sound_reset();
    key_close();
    machine_shutdown();
  }
}

TEST_F(PlayMovie, WithoutASoundDeviceTheFilmPlaysSilentToItsEnd) {
  // No sound card answers: the driver is refused, and the kit's timer keeps the film's clock.
  write_file(dir / "script.txt", "");
  MachineSettings s = headless_machine();
  s.sound = MachineSettings::Sound::None;
  s.audio_capture = (dir / "out.wav").string();
  machine_init(s);
  dpmi_init();
  graphics_init();
  set_svga_mode();
  key_init();
  data_dirs[0] = datagen::dos_name_of_host_path(dir.string());
  data_dirs[20] = datagen::dos_name_of_host_path((dir / "data").string());
  testing::internal::CaptureStdout();
  EXPECT_NE(Start_Digital_Driver(0, 0, 22050), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(digital_sound_on, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Play_Movie("intro.mve"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(movie_frames_shown, source.size());
  EXPECT_GE(rtl_clock(), int32_t(source.size() * PERIOD * 100) - 10);  // at the film's own pace
  Stop_Sound_Driver();
}

TEST_F(PlayMovie, FromASlowDiscThroughTheHostDeviceTheSoundNeverRunsDry) {
  // The host device's path under the real clock: SDL's stand-in driver takes the sound at the
  // real pace and the kit mixes 50 ms ahead of what is heard. The film comes from a slow disc,
  // each chunk 20 ms late; a film whose sound came just in time for its frame ran dry at every
  // frame.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineSettings s = headless_machine();
  s.host_audio = MachineSettings::HostAudio::On;
  s.clock = ClockKind::Real;
  s.audio_capture = (dir / "out.wav").string();
  machine_init(s);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(kit_start(0, 0), 0);
  ASSERT_EQ(kit_timer_start(1000, 0), 0);
  DigitalDriverStart ds;
  ds.rate = KIT_OUTPUT_RATE;
  ds.dma_buffer_size = 0x1000;
  ASSERT_EQ(kit_driver_start(&ds, &sound_driver), 0);
  std::vector<uint8_t> screen(size_t(640) * 480);
  SetMovieScreenMemory(screen.data(), 640, 480, 640, false);
  SetMovieSoundDriver(sound_driver);
  SetMovieReadCallback([](intptr_t handle, void* buffer, uint32_t count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return read_memory_film(handle, buffer, count);
  });
  MemoryFilm film;
  film.bytes = datagen::encode_starter_film(0, nullptr, nullptr);
  EXPECT_GE(RunMovie(reinterpret_cast<intptr_t>(&film), 0, 0, 0), 0);
  machine_shutdown();  // finishes the capture

  // The hum never rests on zero: a run of 2 ms of silence between the film's first and last
  // sound is a gap. A heavily loaded machine may stall a few times (four were seen with every
  // core busy); a starved queue gaps at every one of the film's 55 frames.
  const std::vector<int16_t> left = captured_left(dir / "out.wav");
  size_t first = 0, last = left.size();
  while (first < left.size() && left[first] == 0) ++first;
  while (last > first && left[last - 1] == 0) --last;
  ASSERT_GT(last - first, size_t(KIT_OUTPUT_RATE) * 3);  // the film's 3.7 seconds
  int gaps = 0;
  for (size_t i = first, run = 0; i < last; ++i) {
    run = left[i] == 0 ? run + 1 : 0;
    if (run == size_t(KIT_OUTPUT_RATE) / 500) ++gaps;
  }
  EXPECT_LE(gaps, 8);
}

TEST_F(PlayMovie, NotPlayed) {
  // A network game: nothing is touched.
  start("");
  play_mode = 1;
  EXPECT_EQ(Play_Movie("intro.mve"), 0);
  EXPECT_NE(cd_playing, 0);
  play_mode = 0;
  // A missing film: the music starts again.
  EXPECT_EQ(Play_Movie("nothere.mve"), 0);
  EXPECT_NE(cd_playing, 0);
  // The films on the CD drive, no audio disc in it: the music stopped, nothing played.
  data_dirs[20] = "D:\\";
  cd_audio_disk = 0;
  cdrom_script_command("cd eject", true);
  EXPECT_EQ(Play_Movie("intro.mve"), 0);
  EXPECT_EQ(cd_playing, 0);
  EXPECT_EQ(Play_Local_Movie("nothere.mve"), 0);
  // No 640x480 mode to play in: nothing played.
  vga_set_vesa_bios(VesaBios::Without101h);
  data_dirs[20] = datagen::dos_name_of_host_path((dir / "data").string());
  movies_full_screen = 1;
  EXPECT_EQ(Play_Movie("intro.mve"), 0);
}

TEST_F(PlayMovie, TheLocalFilmPlaysFullScreenEvenWindowed) {
  auto bytes = read_file(dir / "data" / "MOVIES" / "intro.mve");
  write_file(dir / "MOVIES" / "vdexps.mve", bytes);
  start("1.0 capture l\n");
  movies_full_screen = 0;
  movie_half = 1;
  EXPECT_EQ(Play_Local_Movie("vdexps.mve"), 1);
  EXPECT_GE(frame_shown("l", 640, 350, 112, 75, 412, 200, 1, true), 0);
  vga_refresh();
  EXPECT_EQ(vga_picture().height, 480);
}
