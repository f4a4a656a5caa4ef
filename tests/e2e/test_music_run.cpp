// What a player hears of the music and over it: the front end's music keeps going in the
// holoprojector, a mission's track plays on through the drive's polling, and a fight over the
// music never drives the mix to full scale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/audio_capture.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/sound_writer.h"

namespace {

using namespace programrun;

class MusicRun : public ProgramRun {};

// The longest run of silence, in samples of one channel, between two times of the capture.
size_t longest_silence(const fs::path& wav, double from_s, double to_s) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = bytes.find("data");
  if (data == std::string::npos) return SIZE_MAX;
  const size_t first = data + 8 + size_t(from_s * 22050) * 4;
  const size_t last = data + 8 + size_t(to_s * 22050) * 4;
  if (last > bytes.size()) return SIZE_MAX;
  size_t longest = 0, run = 0;
  for (size_t at = first; at + 4 <= last; at += 4) {
    const int left = int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    const int right = int16_t(uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8);
    run = (std::abs(left) < 16 && std::abs(right) < 16) ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

TEST_F(MusicRun, TheHoloprojectorsMusicNeverStopsForLong) {
  ScopedEnv disc("VD_CD", "disc");
  ScopedEnv audio("VD_AUDIO_CAPTURE", "music.wav");
  const std::string script = std::string(SKIP_INTRO) + "0.5 mouse move -2000 -2000\n"
                             "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"  // (80, 230): campaign
                             "6.5 mouse move 640 -160\n7 mouse left down\n7.1 mouse left up\n";  // (400, 150)
  ASSERT_EQ(run(script, 53), 0) << console_;
  const auto log = text_log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const LoggedText& t) {
    return t.x == 94 && t.y == 123 && t.text.rfind("First Steps:", 0) == 0;  // the description
  })) << "not in the holoprojector";
  // In the holoprojector from 7.1 s: from 15 s on, at most 1.5 s of silence at a time.
  const size_t silence = longest_silence(start_ / "music.wav", 7.1 + 15, 7.1 + 45);
  ASSERT_NE(silence, SIZE_MAX) << "the capture is short";
  EXPECT_LE(silence, size_t(1.5 * 22050));
}

// A steady tone in place of every track of the starter disc, each as long as the starter's.
void write_tone_disc(const fs::path& disc, double hz) {
  datagen::Pcm tone;
  tone.rate = 44100;
  tone.bits = 16;
  tone.channels = 2;
  const size_t frames = size_t(datagen::DISC_TRACK_SECONDS * tone.rate);
  for (size_t i = 0; i < frames; ++i) {
    const int16_t v = int16_t(8000 * std::sin(2 * M_PI * hz * double(i) / tone.rate));
    tone.values.push_back(v);
    tone.values.push_back(v);
  }
  for (int t = datagen::DISC_FIRST_TRACK; t <= datagen::DISC_LAST_TRACK; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", t);
    ASSERT_TRUE(datagen::write_wav((disc / name).string(), tone));
  }
}

TEST_F(MusicRun, AMissionsTrackPlaysOnThroughTheDrivesPolling) {
  constexpr double TONE_HZ = 440;
  ASSERT_NO_FATAL_FAILURE(write_tone_disc(start_ / "disc", TONE_HZ));
  ASSERT_TRUE(patrolmission::install(start_));
  ScopedEnv disc("VD_CD", "disc");
  ScopedEnv audio("VD_AUDIO_CAPTURE", "mission.wav");
  // The mission starts its track at 7.28 s; the pilot stands and listens for over two minutes.
  constexpr double START = 7.28, END = 142;
  ASSERT_EQ(run(LAUNCH_FIRST_MISSION, int(END) + 1), 0) << console_;
  const std::vector<int16_t> heard = captured_left(start_ / "mission.wav");
  // The quarter seconds without the tone (at a twentieth of its strength) from the mission's
  // first second on.
  std::vector<double> silent;
  for (double t = START + 1; t + 0.25 <= END; t += 0.25)
    if (amplitude_at(heard, size_t(t * CAPTURE_RATE), CAPTURE_RATE / 4, TONE_HZ) < 400) silent.push_back(t);
  ASSERT_GE(heard.size(), size_t(END * CAPTURE_RATE));
  // The first minute plays through. Where the track first ends depends on when the polls fall,
  // which the track's start does not set: at most one pause there, up to one poll's ten
  // seconds. From that restart on the polls fall in each end's tail, and the track goes round
  // again (about a minute later, inside the run) without a pause.
  if (!silent.empty()) {
    EXPECT_GE(silent.front(), START + datagen::DISC_MUSIC_SECONDS - 0.5);
    EXPECT_LE(silent.back() - silent.front(), 10);
    EXPECT_EQ(silent.size(), size_t((silent.back() - silent.front()) / 0.25) + 1) << "one pause";
    EXPECT_LT(silent.back(), END - datagen::DISC_TRACK_SECONDS) << "the second round is reached";
  }
}

// Both channels of a capture between two times: samples at full scale, the longest run of
// them, and the loudest sample.
struct Loudness {
  int full = 0, longest_run = 0, peak = 0;
};
Loudness loudness(const fs::path& wav, double from_s, double to_s) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Loudness l;
  const size_t data = bytes.find("data");
  if (data == std::string::npos) return l;
  int run[2] = {0, 0};
  for (size_t at = data + 8 + size_t(from_s * CAPTURE_RATE) * 4;
       at + 4 <= bytes.size() && at < data + 8 + size_t(to_s * CAPTURE_RATE) * 4; at += 2) {
    const int v = int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    const int side = int((at - data - 8) / 2 % 2);
    const bool full = v >= 32767 || v <= -32768;
    l.full += full;
    run[side] = full ? run[side] + 1 : 0;
    l.longest_run = std::max(l.longest_run, run[side]);
    l.peak = std::max(l.peak, std::abs(v));
  }
  return l;
}

TEST_F(MusicRun, AFightOverTheMusicKeepsClearOfFullScale) {
  ScopedEnv disc("VD_CD", "disc");
  ScopedEnv audio("VD_AUDIO_CAPTURE", "fight.wav");
  // World 1's first mission, from 7.28 s: seven seconds walking ahead with the primary fire held.
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "8 key Up down\n8 mouse left down\n15 key Up up\n15 mouse left up\n";
  ASSERT_EQ(run(script, 17), 0) << console_;
  const Loudness l = loudness(start_ / "fight.wav", 8, 16);
  EXPECT_GT(l.peak, 8000) << "the fight is heard";
  EXPECT_LE(l.longest_run, 1) << l.full << " samples at full scale, peak " << l.peak;
}

}  // namespace
