// CD audio over the stand-in drive: finding the disc, track ranges, the polling service's
// loop, restart and resume, a missing disc, the wait for a disc and the volume.
#include "media/cdaudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/cdrom.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "platform/dpmi.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

// Track 01 is data: 4500 sectors. Then track 02 of 8 s (600 sectors), 03 and 04 of 1 s (75).
constexpr uint32_t T2 = 4500, T3 = 5100, T4 = 5175, LEAD_OUT = 5250;

void write_track(const fs::path& path, double seconds, int16_t left, int16_t right) {
  datagen::Pcm p;
  p.rate = 44100;
  p.bits = 16;
  p.channels = 2;
  size_t frames = size_t(seconds * 44100);
  p.values.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    p.values[2 * i] = left;
    p.values[2 * i + 1] = right;
  }
  ASSERT_TRUE(datagen::write_wav(path.string(), p));
}

class CdAudio : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_cdaudio");
    disc = dir / "disc";
    write_track(disc / "track02.wav", 8, 1000, -1000);
    write_track(disc / "track03.wav", 1, 3000, -3000);
    write_track(disc / "track04.wav", 1, 4000, -4000);
    write_file(disc / "DATA.TXT", "data");
    cdaudio_reset();
    sound_reset();
  }
  void TearDown() override {
    cdaudio_reset();
    sound_reset();
    machine_shutdown();
    fs::remove_all(dir);
  }
  // A machine with the disc in drive D:, and the CD found.
  void start(bool with_disc = true, const std::string& capture = "") {
    MachineSettings s = headless_machine();
    if (with_disc) s.cd_folder = disc.string();
    s.audio_capture = capture;
    machine_init(s);
    dpmi_init();
    found = finddisk();
  }
  static void seconds(double s) { machine_advance_us(static_cast<int64_t>(s * 1e6)); }
  static void eject() { cdrom_script_command("cd eject", true); }
  static void insert() { cdrom_script_command("cd insert", true); }

  fs::path dir, disc;
  int found = 0;
};

}  // namespace

TEST_F(CdAudio, FindsTheDrive) {
  start(false);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(cd_drive, 0);

  start();
  EXPECT_EQ(found, 0);
  EXPECT_EQ(cd_drive, 3);  // D:
  EXPECT_EQ(cd_track_count, 4);
  EXPECT_EQ(cd_audio_disk, 1);
  EXPECT_EQ(cd_volume, 255);

  fs::remove(disc / "track02.wav");  // only the data track is left
  start();
  EXPECT_EQ(found, -2);
  EXPECT_EQ(cd_audio_disk, 0);
}

TEST_F(CdAudio, TrackRanges) {
  start();
  struct Case {
    int32_t track;
    uint8_t polling;
    uint32_t start, end;
  } cases[] = {
      {2, CD_POLLING_ON, T2, T3},
      {3, CD_POLLING_ON, T3, T4},
      {4, CD_POLLING_ON, T4, LEAD_OUT},    // the highest track ends at the lead-out
      {0, CD_POLLING_ON, 0, T2},           // below the lowest: track 01
      {9, CD_POLLING_ON, T4, LEAD_OUT},    // above the highest
      {2, CD_POLLING_OFF, T2, LEAD_OUT},   // without polling the music plays to the disc's end
  };
  for (const Case& c : cases) {
    cd_no_polling = c.polling;
    uint32_t start = 0, end = 0;
    cd_track_range(c.track, &start, &end);
    EXPECT_EQ(start, c.start) << c.track;
    EXPECT_EQ(end, c.end) << c.track;
  }
}

TEST_F(CdAudio, ForcedEveryFiveSecondsATrackLoopsWithinFiveSecondsOfItsEnd) {
  start();
  cd_play(2);
  EXPECT_EQ(cd_playing, 2);
  EXPECT_EQ(cd_no_polling, CD_POLLING_ON);
  double restarted = -1;
  for (int tick = 500; tick <= 2000 && restarted < 0; tick += 500) {
    seconds(5);
    uint32_t before = cdrom_head_sector();
    cd_done_play(1);
    if (cdrom_head_sector() == T2 && before != T2) restarted = tick / 100.0;
  }
  // The track ends 8 s in; 100 sectors before that it must not loop yet.
  ASSERT_GT(restarted, 0);
  EXPECT_GE(restarted, 8 - 100 / 75.0);
  EXPECT_LE(restarted, 8 + 5);
  EXPECT_TRUE(cdrom_playing());
}

TEST_F(CdAudio, AHeadExactlyAtTheLoopMarginIsLeftAlone) {
  start();
  cd_play(2);
  machine_advance_us(6666667);  // 500 sectors: the end less 100
  ASSERT_EQ(cdrom_head_sector(), T3 - 100);
  cd_done_play(1);
  seconds(1);
  EXPECT_EQ(cdrom_head_sector(), T3 - 25);  // played on, not restarted
}

TEST_F(CdAudio, ADataReadAfterASavedPositionResumesThere) {
  start();
  cd_play(2);
  seconds(3);
  cd_save_position();
  EXPECT_EQ(cd_saved.position, T2 + 225);
  FILE* f = dos_fopen("D:\\DATA.TXT", "rb");  // the load reads the disc
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(cdrom_playing());
  EXPECT_LT(cdrom_head_sector(), T2);
  seconds(0.5);
  cd_done_play(1);
  EXPECT_TRUE(cdrom_playing());
  EXPECT_EQ(cdrom_head_sector(), T2 + 225);
  EXPECT_EQ(cd_saved.resume, 0);

  // Without a saved place the service starts the track again.
  f = dos_fopen("D:\\DATA.TXT", "rb");
  std::fclose(f);
  cd_done_play(1);
  EXPECT_EQ(cdrom_head_sector(), T2);
}

TEST_F(CdAudio, WithoutPollingTheServiceNeverActs) {
  start();
  cd_no_polling = CD_POLLING_OFF;
  cd_play(3);
  EXPECT_EQ(cd_play_end, LEAD_OUT);
  seconds(3);  // tracks 03 and 04 have played to the end of the disc
  cd_done_play(1);
  EXPECT_FALSE(cdrom_playing());
  EXPECT_EQ(cdrom_head_sector(), LEAD_OUT);
}

TEST_F(CdAudio, AMissingDiscIsFoundAgain) {
  start();
  cd_play(2);
  eject();
  cd_done_play(1);
  EXPECT_EQ(cd_audio_disk, 0);
  cd_done_play(1);  // still none
  EXPECT_FALSE(cdrom_playing());
  insert();
  cd_done_play(0);  // the next look comes 10 s after the last
  EXPECT_FALSE(cdrom_playing());
  seconds(10.01);
  cd_done_play(0);
  EXPECT_EQ(cd_audio_disk, 1);
  EXPECT_TRUE(cdrom_playing());
  EXPECT_EQ(cd_playing, 2);
}

TEST_F(CdAudio, WaitsForTheDiscWithThePrompt) {
  start();
  cd_play(3);
  // Another drive's path returns at once, disc or not.
  eject();
  int64_t before = machine_time_us();
  cd_wait_for_disk("C:\\GAMES");
  EXPECT_EQ(machine_time_us(), before);

  std::string path = "D:\\DATA.TXT";
  static uint8_t* saved = frame_buffer;
  frame_buffer = frame_memory;
  std::memset(frame_memory, 0xEE, FRAME_BYTES);
  ASSERT_TRUE(datagen::write_font_pcx((dir / "font.pcx").string(), 8));
  load_font(datagen::dos_name_of_host_path((dir / "font.pcx").string()).c_str());
  // The disc comes back 2 s later; the wait looks twice a second.
  static bool inserted;
  inserted = false;
  machine_add_timer([before] { return inserted ? -1 : before + 2000000; },
                    [] {
                      inserted = true;
                      insert();
                    });
  cd_wait_for_disk(path.c_str());
  // The prompt was drawn in white.
  EXPECT_NE(std::find(frame_memory, frame_memory + FRAME_BYTES, 255), frame_memory + FRAME_BYTES);
  frame_buffer = saved;
  EXPECT_GE(machine_time_us() - before, 2000000);
  EXPECT_LE(machine_time_us() - before, 2500000);
  EXPECT_EQ(cd_playing, 3);  // kept for the service to restart
  EXPECT_FALSE(cdrom_playing());
}

// The window closes a second into the wait and the disc never comes back: the wait ends at its
// next look, within half a second, with the track kept for the service.
TEST_F(CdAudio, AWindowCloseEndsTheWait) {
  start();
  cd_play(3);
  eject();
  const int64_t before = machine_time_us();
  static bool closed;
  closed = false;
  machine_add_timer([before] { return closed ? -1 : before + 1000000; },
                    [] {
                      closed = true;
                      machine_request_quit();
                    });
  cd_wait_for_disk("D:\\DATA.TXT");
  EXPECT_TRUE(closed);
  EXPECT_GE(machine_time_us() - before, 1000000);
  EXPECT_LE(machine_time_us() - before, 1500000);
  EXPECT_EQ(cd_playing, 3);
  EXPECT_FALSE(cdrom_playing());
}

TEST_F(CdAudio, PlaysIntoTheOutputAtTheChannelVolume) {
  std::string capture = (dir / "out.wav").string();
  start(true, capture);
  Set_Sound_Volumes(100, 150);  // clamped to 100 %: 255
  EXPECT_EQ(cd_volume, 255);
  cd_play(3);
  seconds(0.5);
  Set_Sound_Volumes(100, 50);  // 127
  EXPECT_EQ(cd_volume, 127);
  seconds(0.4);
  machine_shutdown();
  std::string wav = read_file(capture);
  ASSERT_GT(wav.size(), 44u + 17000u * 4);
  auto frame = [&](size_t i, int side) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(wav.data()) + 44 + i * 4 + side * 2;
    return int16_t(uint16_t(p[0] | p[1] << 8));
  };
  EXPECT_EQ(frame(1000, 0), 3000);
  EXPECT_EQ(frame(1000, 1), -3000);
  EXPECT_EQ(frame(16000, 0), 3000 * 127 / 255);
  EXPECT_EQ(frame(16000, 1), -3000 * 127 / 255);
}

TEST_F(CdAudio, AForcedCallAfterALoadKeepsTheLoopOnTime) {
  // A 10-second track under a mission's unforced polling, which acts every 10 seconds: once it
  // has looped, each loop is caught as the track ends. A load in the middle of the track (a
  // change of visual, a spawn) must not push the next poll past the end and leave the music
  // silent for seconds.
  write_track(disc / "track02.wav", 10, 1000, -1000);
  start();
  cd_play(2);
  constexpr double FRAME = 6 / 100.0;
  double silent_since = -1, longest_silence = 0;
  bool loaded = false;
  for (double t = 0; t < 35; t += FRAME) {
    if (!loaded && t >= 15) {
      loaded = true;
      cd_save_position();
      seconds(2);  // the load, the music playing on
      t += 2;
      cd_done_play(1);
    }
    seconds(FRAME);
    cd_done_play(0);
    if (!cdrom_playing()) {
      if (silent_since < 0) silent_since = t;
    } else if (silent_since >= 0) {
      longest_silence = std::max(longest_silence, t - silent_since);
      silent_since = -1;
    }
  }
  EXPECT_LT(silent_since, 0) << "silent at the end";
  EXPECT_LE(longest_silence, 2 * FRAME);
}
