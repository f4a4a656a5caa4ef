// Bot scripts, message cues and voice cues of a mission folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/mission/mission_fixture.h"
#include "media/sounddrv.h"
#include "tools/mission_writer.h"
#include "tools/sound_writer.h"

namespace {

using missiontest::MissionTest;

// bot_scripts is laid out line by line, at line * NUM_BOT_SCRIPTS + slot, so one line of every
// slot sits together.
const BotScriptLine& line_of(int line, int slot) { return bot_scripts[line * NUM_BOT_SCRIPTS + slot]; }

// The header gives the line count, and the ';' comment line takes no number. Some letters scale
// their first value: W,60 stores 61440 (60*1024), R,2 stores 2048 and P,1 stores 1024. G, t, C and
// x keep theirs, and x stores command 0 like G, with b set to 1.
TEST_F(MissionTest, ScriptLinesByTheirLetters) {
  text("3bot.dat",
       "LINES: 07\nG,12;\n; a comment does not count\nW,60;\nt,5;\nR,2,9;\nC,4,3;\nP,1;\nx,7,1;\n");
  Load_Bot_Script("3bot.dat", 3);
  struct Expect {
    int line;
    uint8_t command;
    int32_t a, b;
  };
  const Expect expected[] = {
      {1, 0, 12, 0}, {2, 1, 61440, 0}, {3, 4, 5, 0}, {4, 3, 2048, 9}, {5, 6, 4, 3}, {6, 8, 1024, 0}, {7, 0, 7, 1},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.line);
    EXPECT_EQ(line_of(e.line, 3).command, e.command);
    EXPECT_EQ(line_of(e.line, 3).a, e.a);
    EXPECT_EQ(line_of(e.line, 3).b, e.b);
  }
  // Line 0 is never written; other slots are untouched.
  EXPECT_EQ(line_of(0, 3).a, 0);
  EXPECT_EQ(line_of(1, 2).a, 0);
}

TEST_F(MissionTest, ScriptKeepsItsSlotWithoutAFileAndStopsAtThirtyNineLines) {
  text("0bot.dat", "LINES: 01\nL,4;\n");
  Load_Bot_Script("0bot.dat", 0);
  Load_Bot_Script("none.dat", 0);
  EXPECT_EQ(line_of(1, 0).command, 2);
  std::string many = "LINES: 99\n";
  for (int i = 1; i <= 60; ++i) many += "G," + std::to_string(i) + ";\n";
  text("9bot.dat", many);
  Load_Bot_Script("9bot.dat", 9);
  EXPECT_EQ(line_of(39, 9).a, 39);
  // Slots outside the table are refused.
  Load_Bot_Script("9bot.dat", 10);
  Load_Bot_Script("9bot.dat", -1);
  // A number of more than three digits would keep the line before's value: the line is refused
  // and not stored.
  text("1bot.dat", "LINES: 02\nG,5;\nG,1234;\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Load_Bot_Script("1bot.dat", 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1bot.dat row 2 of its 2 holds a number that is not 1 to 3 digits\n");
  EXPECT_EQ(line_of(1, 1).a, 5);
  EXPECT_EQ(line_of(2, 1).a, 0);
}

// cue_texts starts at 1: three lines fill entries 1 to 3, each with its newline kept. Free_Cues
// zeroes the count and the pointers. With no cues.txt the count becomes -1, which is distinct from
// an empty table's 0.
TEST_F(MissionTest, MessageCuesAreTheLinesOfTheFile) {
  ASSERT_TRUE(datagen::write_cues(path("cues.txt"), {"First", "Second", "Third"}));
  Load_Cues();
  EXPECT_EQ(cue_count, 3);
  EXPECT_EQ(cue_texts[0], nullptr);
  ASSERT_NE(cue_texts[3], nullptr);
  EXPECT_STREQ(cue_texts[1], "First\n");
  EXPECT_STREQ(cue_texts[3], "Third\n");
  // The read that failed keeps no block.
  EXPECT_EQ(cue_texts[4], nullptr);
  Free_Cues();
  EXPECT_EQ(cue_count, 0);
  EXPECT_EQ(cue_texts[1], nullptr);

  std::filesystem::remove(dir_ / "cues.txt");
  Load_Cues();
  EXPECT_EQ(cue_count, -1);
}

// Sixty lines stop at 49 cues, and the long line after them is never read. On its own, the
// 250-character line gives two cues: 199 characters, then the rest.
TEST_F(MissionTest, MessageCuesStopAtTheTable) {
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += "cue " + std::to_string(i) + "\n";
  lines += std::string(250, 'c') + "\n";
  text("cues.txt", lines);
  Load_Cues();
  EXPECT_EQ(cue_count, 49);
  EXPECT_STREQ(cue_texts[49], "cue 49\n");
  // A long line is read in pieces of at most 199 characters.
  text("cues.txt", std::string(250, 'c') + "\n");
  Load_Cues();
  EXPECT_EQ(cue_count, 2);
  EXPECT_EQ(std::strlen(cue_texts[1]), 199u);
}

class VoiceCues : public MissionTest {
 protected:
  // Creates the CUES folder, writes a sound configuration and starts sound with its stdout output
  // discarded. Digital sound must be on before any cue is loaded.
  void SetUp() override {
    MissionTest::SetUp();
    std::filesystem::create_directories(dir_ / "CUES");
    ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
    sound_reset();
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
  }
  void TearDown() override {
    Free_Voice_Cues();
    sound_reset();
    MissionTest::TearDown();
  }
  // Writes a silent 200-sample, 8-bit mono WAV at 11025 Hz under CUES, so only the file's name
  // varies between cues.
  void cue_file(const std::string& name) {
    datagen::Pcm pcm;
    pcm.rate = 11025;
    pcm.bits = 8;
    pcm.channels = 1;
    pcm.values.assign(200, 0);
    ASSERT_TRUE(datagen::write_wav((dir_ / "CUES" / name).string(), pcm));
  }
  // Returns an empty string for an unset sound name, so comparisons never read a null pointer.
  static std::string name_of(int sound) { return sound_names[sound] ? sound_names[sound] : ""; }
};

// T1 and T2 take sounds 94 and 95, and T4 is never reached because T3 is missing. The outcome cues
// follow at 96 and 97, and voice_cue_total counts all four.
TEST_F(VoiceCues, NumberingStopsAtTheFirstMissingFile) {
  for (const char* n : {"W1M1T1.wav", "W1M1T2.wav", "W1M1T4.wav", "complete.wav", "failed.wav"}) cue_file(n);
  Load_Voice_Cues();
  EXPECT_EQ(name_of(94), "CUES\\W1M1T1.wav");
  EXPECT_EQ(name_of(95), "CUES\\W1M1T2.wav");
  EXPECT_EQ(win_cue, 96);
  EXPECT_EQ(loss_cue, 97);
  EXPECT_EQ(name_of(96), "CUES\\complete.wav");
  EXPECT_EQ(name_of(97), "CUES\\failed.wav");
  EXPECT_EQ(voice_cue_total, 4);
  // 16 MB of heap: the 2,000,000-byte probe succeeds and every cue is loaded ahead.
  EXPECT_EQ(voice_cues_preloaded, 4);
  for (int s = 94; s <= 97; ++s) EXPECT_EQ(sound_requests[s], 1) << s;
  Free_Voice_Cues();
  for (int s = 94; s <= 97; ++s) EXPECT_EQ(sound_requests[s], 0) << s;
}

// win_cue is 97 in both cases, so the starter set numbers three task cues, 94 to 96, before the
// outcome pair.
TEST_F(VoiceCues, StarterCuesOfTheFirstWorld) {
  ASSERT_TRUE(datagen::write_starter_sounds(dir_.string()));
  struct Case {
    int mission;
    const char* win;
    const char* loss;
  };
  // Missions 1 and 2 have their own outcome cues, the others take the common ones.
  const Case cases[] = {{1, "CUES\\W1M1WIN.wav", "CUES\\W1M1LOS.wav"}, {4, "CUES\\complete.wav", "CUES\\failed.wav"}};
  for (const Case& c : cases) {
    current_mission = c.mission;
    Load_Voice_Cues();
    EXPECT_EQ(name_of(94), "CUES\\W1M" + std::to_string(c.mission) + "T1.wav");
    EXPECT_EQ(win_cue, 97);
    EXPECT_EQ(name_of(97), c.win);
    EXPECT_EQ(name_of(98), c.loss);
    for (int s = 94; s <= 98; ++s) EXPECT_NE(sound_samples[s], nullptr) << s;
    Free_Voice_Cues();
  }
}

// With no task cues, the mission's own WIN and LOS files take the first numbers, 94 and 95.
TEST_F(VoiceCues, TheMissionsOwnOutcomeCuesComeFirst) {
  current_world = 2;
  current_mission = 7;
  for (const char* n : {"W2M7WIN.wav", "W2M7LOS.wav"}) cue_file(n);
  Load_Voice_Cues();
  EXPECT_EQ(win_cue, 94);
  EXPECT_EQ(name_of(94), "CUES\\W2M7WIN.wav");
  EXPECT_EQ(name_of(95), "CUES\\W2M7LOS.wav");
}

// Thirty task files stop at T24 in sound 117 (94 + 23), leaving 118 and 119 for the outcome pair:
// 24 + 2 = 26 cues.
TEST_F(VoiceCues, NumberingLeavesRoomForTheOutcomeCues) {
  for (int t = 1; t <= 30; ++t) cue_file("W1M1T" + std::to_string(t) + ".wav");
  Load_Voice_Cues();
  EXPECT_EQ(name_of(117), "CUES\\W1M1T24.wav");
  EXPECT_EQ(win_cue, 118);
  EXPECT_EQ(loss_cue, 119);
  EXPECT_EQ(voice_cue_total, 26);
}

// With voice_option 0 no voice cue is registered, yet the text event still sets message_text from
// cue 1 and requests no sound 94.
TEST_F(VoiceCues, WithTheVoiceOptionOffACueShowsOnlyItsText) {
  cue_file("W1M1T1.wav");
  voice_option = 0;
  Load_Voice_Cues();
  EXPECT_EQ(voice_cue_total, 0);
  EXPECT_EQ(name_of(94), "");
  ASSERT_TRUE(datagen::write_cues(path("cues.txt"), {"Watch the ridge"}));
  Load_Cues();
  Parse_Event_Line("text,1,1;", 1);
  Run_Event(0, 0, 1);
  EXPECT_STREQ(message_text, "Watch the ridge\n");
  EXPECT_EQ(sound_requests[94], 0);
}

TEST_F(VoiceCues, ACueNotLoadedAheadIsLoadedForItsPlay) {
  cue_file("W1M1T1.wav");
  // Leave less than the probe's 2,000,000 bytes free.
  void* hog = rtl_heap_alloc(rtl_heap_free_bytes() - 1000000);
  ASSERT_NE(hog, nullptr);
  Load_Voice_Cues();
  rtl_heap_free(hog);
  EXPECT_EQ(voice_cues_preloaded, 0);
  EXPECT_EQ(sound_requests[94], 0);
  Parse_Event_Line("text,0,1;", 1);
  Run_Event(0, 0, 1);
  // Loaded for the play, playing, and released after it.
  EXPECT_NE(sound_samples[94], nullptr);
  EXPECT_EQ(sound_playing[94], 1);
  EXPECT_EQ(sound_requests[94], 0);
}

}  // namespace
