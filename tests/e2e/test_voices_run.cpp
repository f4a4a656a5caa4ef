// The real program speaks the briefing's and the debriefing's pages: each voice file is replaced
// by a pure tone of its own pitch, so that the capture tells which one sounded, when and for how
// long. With the voices off the briefing's legs keep their own pace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/audio_capture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/brief_writer.h"
#include "tools/mission_writer.h"
#include "tools/sound_writer.h"

namespace {

using namespace programrun;

constexpr double TONE_SECONDS = 0.8;
constexpr double WINDOW_SECONDS = 0.05;

struct Heard {
  int voice;               // index into the pitches
  double from, seconds;    // machine time
};

// Each stretch of the capture in which one of the pitches sounds, in order.
std::vector<Heard> voices_heard(const std::vector<int16_t>& left, const std::vector<double>& pitches) {
  const size_t window = size_t(WINDOW_SECONDS * CAPTURE_RATE);
  std::vector<Heard> heard;
  // A click's brief ring at one of the pitches is no voice.
  const auto drop_blip = [&heard] {
    if (!heard.empty() && heard.back().seconds < 0.25) heard.pop_back();
  };
  int last = -1;
  for (size_t at = 0; at + window <= left.size(); at += window) {
    int loudest = -1;
    double best = 1500;  // well above what the screens' own sounds leave at these pitches
    for (size_t v = 0; v < pitches.size(); ++v) {
      const double a = amplitude_at(left, at, window, pitches[v]);
      if (a > best) best = a, loudest = int(v);
    }
    if (loudest >= 0 && loudest == last) heard.back().seconds += WINDOW_SECONDS;
    else if (loudest >= 0) drop_blip(), heard.push_back({loudest, double(at) / CAPTURE_RATE, WINDOW_SECONDS});
    last = loudest;
  }
  drop_blip();
  return heard;
}

// A text file as the text log shows it: the reader's leading blank, line ends as "\n".
std::string as_logged(const std::string& text) {
  std::string out = " ";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

// The lengths of the unbroken runs of frames in which the text was drawn there.
std::vector<int> runs_of(const std::vector<LoggedText>& log, int x, int y, const std::string& text) {
  std::vector<int> runs;
  int last = -2;
  for (int f : frames_at(log, x, y, 252, text)) {
    if (f == last + 1) ++runs.back();
    else if (f != last) runs.push_back(1);
    last = f;
  }
  return runs;
}

class VoicesRun : public ProgramRun {
 protected:
  // World 1 mission 1's voice files of one kind ("b" briefing, "d" won) become tones.
  void install_tones(const char* kind, const std::vector<double>& pitches) {
    for (size_t page = 1; page <= pitches.size(); ++page) {
      const std::string name = "w1m1" + std::string(kind) + std::to_string(page) + ".wav";
      const std::filesystem::path file = start_ / "GAMEDATA" / "BRIEFS" / name;
      vd_test::require_written(datagen::write_wav(file.string(), tone_pcm(pitches[page - 1], TONE_SECONDS)), file);
    }
  }
  // The tones heard, each for its whole length, in page order.
  std::vector<Heard> heard_in_turn(const std::vector<double>& pitches) {
    const std::vector<Heard> heard = voices_heard(captured_left(start_ / "heard.wav"), pitches);
    std::string listed;
    for (const Heard& h : heard) listed += " " + std::to_string(h.voice) + "@" + std::to_string(h.from);
    EXPECT_GE(heard.size(), pitches.size()) << listed;
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].voice, int(i % pitches.size())) << listed;
      EXPECT_NEAR(heard[i].seconds, TONE_SECONDS, 0.15) << "at " << heard[i].from << " s";
    }
    return heard;
  }
};

// The briefing of world 1's first mission flies its four key points, three legs that show its
// three pages; each page's voice sounds once a flight.
TEST_F(VoicesRun, TheBriefingSpeaksEachPageOnce) {
  const std::vector<double> pitches = {500, 800, 1100};
  install_tones("b", pitches);
  ScopedEnv audio("VD_AUDIO_CAPTURE", "heard.wav");
  const std::string script = std::string(TO_BRIEFING) +
                             "24 mouse move 420 -14\n24.5 mouse left down\n24.6 mouse left up\n"  // (330, 448)
                             "26 key Escape down\n26.1 key Escape up\n"  // the holoprojector
                             "27 key Escape down\n27.1 key Escape up\n" +  // the ship room
                             leave_from_station(29);
  EXPECT_EQ(run(script, 60), 0);
  // Each flight speaks the pages once; between two flights a pass of the summary (three legs
  // of 1.2 s) is silent.
  const std::vector<Heard> heard = heard_in_turn(pitches);
  ASSERT_GE(heard.size(), 4u);
  EXPECT_GE(heard[3].from - (heard[2].from + heard[2].seconds), 3.0);
}

// After world 1's first mission is won from the console, the debriefing speaks its three pages
// one after the other.
TEST_F(VoicesRun, TheDebriefingOfAWinSpeaksItsPagesInTurn) {
  const std::vector<double> pitches = {1700, 2100, 2500};
  install_tones("d", pitches);
  ScopedEnv audio("VD_AUDIO_CAPTURE", "heard.wav");
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "12 key Return down\n12.1 key Return up\n13 type byebyeglomp\n"
                             "14 key Return down\n14.1 key Return up\n"
                             "17 key Escape down\n17.1 key Escape up\n"  // the mission, decided, ends
                             "18 key Escape down\n18.1 key Escape up\n"  // results: the debriefing
                             "25 key Escape down\n25.1 key Escape up\n"  // the holoprojector
                             "26 key Escape down\n26.1 key Escape up\n"  // the ship room
                             "27 key Escape down\n27.1 key Escape up\n" +  // the station
                             leave_from_station(29);
  EXPECT_EQ(run(script, 60), 0);
  const std::vector<LoggedText> log = text_log();
  ASSERT_FALSE(frames_at(log, 40, 60, 252, "Mission Debriefing").empty());
  const datagen::MissionBriefing briefing = datagen::starter_briefing(1, 1, datagen::starter_mission(1, 1));
  EXPECT_FALSE(frames_at(log, 40, 85, 252, as_logged(briefing.win)).empty());
  EXPECT_EQ(heard_in_turn(pitches).size(), pitches.size());
}

// With the briefing voices off in "options.cfg" nothing waits for a voice: after a first leg of
// 5 frames every leg takes about 1.2 s, 84 frames. In the summary between two flights the
// right arrow scrolls the text up 7 rows and the left arrow back.
TEST_F(VoicesRun, WithoutVoicesTheLegsSettleNearEightyFourFramesAndTheSummaryScrolls) {
  // Reversed stereo, preset, volumes, pitch shift, sample bits, voice cues, briefing voices off,
  // dead zone.
  std::string options;
  for (int32_t v : {0, 1, 100, 100, 1, 16, 1, 0, 0})
    for (int b = 0; b < 4; ++b) options.push_back(char(uint32_t(v) >> (8 * b) & 0xFF));
  vd_test::write_fixture(start_ / "options.cfg", options);
  ScopedEnv audio("VD_AUDIO_CAPTURE", "heard.wav");
  const std::string script = std::string(TO_BRIEFING) +
                             // The first flight ends near 12 s; the summary shows until near 15.7 s.
                             "12.5 mouse move 610 -84\n13 mouse left down\n13.1 mouse left up\n"   // (425, 413)
                             "13.5 mouse move -360 -6\n14 mouse left down\n14.1 mouse left up\n"  // (245, 410)
                             "22 mouse move 170 76\n22.5 mouse left down\n22.6 mouse left up\n"   // (330, 448)
                             "24 key Escape down\n24.1 key Escape up\n"  // the holoprojector
                             "25 key Escape down\n25.1 key Escape up\n" +  // the ship room
                             leave_from_station(27);
  EXPECT_EQ(run(script, 60), 0);
  const std::vector<LoggedText> log = text_log();
  const datagen::MissionBriefing briefing = datagen::starter_briefing(1, 1, datagen::starter_mission(1, 1));
  // Pages 1, 2 and 3 start the three legs; only the very first leg is short.
  std::vector<int> legs;
  for (const std::string& page : briefing.pages) {
    const std::vector<int> runs = runs_of(log, 55, 20, page);
    legs.insert(legs.end(), runs.begin(), runs.end());
  }
  ASSERT_GE(legs.size(), 6u) << "two flights";
  EXPECT_LE(legs[0], 6);
  for (size_t i = 1; i < legs.size(); ++i) {
    EXPECT_GE(legs[i], 80) << i;
    EXPECT_LE(legs[i], 88) << i;
  }
  // The summary at row 20, then 13, then back at 20.
  const std::string summary = as_logged(briefing.summary);
  const std::vector<int> at_20 = frames_at(log, 55, 20, 252, summary);
  const std::vector<int> at_13 = frames_at(log, 55, 13, 252, summary);
  ASSERT_FALSE(at_20.empty());
  ASSERT_FALSE(at_13.empty());
  EXPECT_LT(at_20.front(), at_13.front());
  EXPECT_GT(at_20.back(), at_13.back());
  // No voice speaks over the first flight.
  EXPECT_LT(captured_peak(captured_left(start_ / "heard.wav"), 9.7, 12), 100);
}

}  // namespace
