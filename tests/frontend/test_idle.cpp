// The between-missions pump's own services: the ambient voices by screen, at most one every
// 1400 ticks and never over one still speaking.
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/screen.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "platform/startup.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/fixture_file.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace {

namespace fs = std::filesystem;

class IdleTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    dir_ = fresh_test_dir("vd_idle");
    const std::string dos = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    for (std::string& d : data_dirs) d = dos;
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
    sound_reset();
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
  }
  void TearDown() override {
    sound_reset();
    FrontEndTest::TearDown();
  }
  // A voice of `seconds` under the sound folder (long ones at a low rate, to stay small).
  void voice(const std::string& name, double seconds) {
    datagen::Pcm p;
    p.rate = seconds > 5 ? 4000 : 11025;
    p.values.assign(size_t(seconds * p.rate), 8000);
    vd_test::require_written(datagen::write_wav((dir_ / "SOUND8" / name).string(), p), dir_ / "SOUND8" / name);
  }
  // Runs Idle once a tick for `ticks` ticks; the ticks at which a new voice file was set, with
  // its name.
  std::vector<std::pair<int, std::string>> run(Screen& screen, int ticks) {
    std::vector<std::pair<int, std::string>> voices;
    bool was_speaking = !Sound_Done(VOICE_SOUND);
    const int32_t start = rtl_clock();
    for (int t = 0; t < ticks; ++t) {
      screen.Idle();
      const bool speaking = !Sound_Done(VOICE_SOUND);
      if (speaking && !was_speaking) voices.push_back({rtl_clock() - start, sound_names[VOICE_SOUND]});
      was_speaking = speaking;
      machine_advance_us(10000);
    }
    return voices;
  }

  fs::path dir_;
};

TEST_F(IdleTest, VoicesByScreenAtMostEvery1400Ticks) {
  for (int n = 1; n <= 13; ++n) voice("state" + std::to_string(n) + ".wav", 0.5);
  for (int n = 1; n <= 5; ++n) voice("corv" + std::to_string(n) + ".wav", 0.5);
  struct Case {
    int32_t screen;
    const char* prefix;  // null: no voice
  } cases[] = {
      {SCREEN_STATION, "state"},        {SCREEN_INSTRUCTIONS, "state"}, {SCREEN_NET_SEARCH, "state"},
      {SCREEN_SHIP_ROOM, "corv"},       {SCREEN_CRYOCHAMBER, "corv"},   {SCREEN_ARMING_BAY, "corv"},
      {SCREEN_HOLOPROJECTOR, nullptr},  {SCREEN_RESULTS, nullptr},
  };
  Screen screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    idle_reset();
    current_screen = c.screen;
    const auto voices = run(screen, 4500);
    if (!c.prefix) {
      EXPECT_TRUE(voices.empty());
      continue;
    }
    // One in every 1401 ticks: the short voices are long over by then.
    ASSERT_GE(voices.size(), 3u);
    EXPECT_LE(voices[0].first, 1401);
    for (size_t k = 1; k < voices.size(); ++k) EXPECT_EQ(voices[k].first - voices[k - 1].first, 1401);
    for (const auto& [tick, name] : voices) EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
    Stop_Sound(VOICE_SOUND);
  }
}

TEST_F(IdleTest, NoVoiceStartsOverOneStillSpeaking) {
  for (int n = 1; n <= 5; ++n) voice("corv" + std::to_string(n) + ".wav", 0.5);
  voice("long.wav", 12);
  Screen screen;
  current_screen = SCREEN_SHIP_ROOM;
  machine_advance_us(15000000);  // the pause is long over
  Play_Voice_File("long.wav");
  // While it speaks, no voice of the screen's own starts.
  EXPECT_TRUE(run(screen, 1150).empty());
  EXPECT_STREQ(sound_names[VOICE_SOUND], "long.wav");
  Stop_Sound(VOICE_SOUND);
  const auto voices = run(screen, 10);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].second.rfind("corv", 0), 0u);
  Stop_Sound(VOICE_SOUND);
}

}  // namespace
