// The front end's music keeps going: 45 seconds in the holoprojector with the starter's disc in
// the drive, and once the first loop has had its time to start, no pause is longer than the
// gap between two tracks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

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
    return t.x == 94 && t.y == 123 && t.text.rfind("Campaign mission 1:", 0) == 0;  // the description
  })) << "not in the holoprojector";
  // In the holoprojector from 7.1 s: from 15 s on, at most 1.5 s of silence at a time.
  const size_t silence = longest_silence(start_ / "music.wav", 7.1 + 15, 7.1 + 45);
  ASSERT_NE(silence, SIZE_MAX) << "the capture is short";
  EXPECT_LE(silence, size_t(1.5 * 22050));
}

}  // namespace
