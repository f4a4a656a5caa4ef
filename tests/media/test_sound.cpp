// The sound manager: requests and the deferred purge, file places, the low-memory remap,
// positional volume and pan, loops, handles that moved on to other samples, and misuse.
#include "media/sound.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;

class SoundManager : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_sound");
    MachineSettings s = headless_machine();
    machine_init(s);
    // Every data folder points at the test directory except entries 18 and 19, which lead to its
    // cuedir and briefdir subfolders, so NamesChooseTheirFolder can tell CUES and BRIEFS names
    // apart from plain SOUND8 ones.
    std::string dos = datagen::dos_name_of_host_path(dir.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    for (std::string& d : data_dirs) d = dos;
    data_dirs[18] = dos + "\\cuedir";
    data_dirs[19] = dos + "\\briefdir";
    // Init_Game_Sound below reads this settings file, and SetUp then requires digital_sound_on to
    // be 1. Without the file, the driver start ends the program, as the driver tests show.
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir / "hmiset.cfg").string()));
    // These globals are shared by every test and some tests change them, so each test starts from
    // zero here.
    debug_mode = 0;
    hi_res_locked = 0;
    mission_loading = 0;
    sound_reset();
    camera = Camera{};
    // The camera is identity, with 1024 as one, so world positions reach the sound code unturned:
    // +x is fully right, -x fully left, and +y straight ahead with a centred pan.
    camera.view = camera.basis = mat_from_rows(1024, 0, 0, 0, 1024, 0, 0, 0, 1024);
    // The console text printed by the start is captured and thrown away.
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
  }
  void TearDown() override {
    sound_reset();
    debug_mode = 0;
    hi_res_locked = 0;
    machine_shutdown();
    fs::remove_all(dir);
  }

  // An 8-bit mono 11025 Hz sample of `frames` frames under `folder`.
  void sample(const std::string& folder, const std::string& name, size_t frames) {
    datagen::Pcm p;
    p.values.assign(frames, 8000);
    ASSERT_TRUE(datagen::write_wav((dir / folder / name).string(), p));
  }
  // Set_Sound_File only binds number `n` to the file name. Nothing is loaded until Request_Sound.
  void effect(int n, const std::string& name, size_t frames) {
    sample("SOUND8", name, frames);
    Set_Sound_File(n, name.c_str());
  }
  // This moves the virtual machine clock forward so the mixer plays on. At 11025 Hz, 5512 frames
  // end after half a second and 100 frames after about 9 ms.
  static void seconds(double s) { machine_advance_us(static_cast<int64_t>(s * 1e6)); }
  // This counts the driver handles from 0 to KIT_HANDLES - 1 that still hold a sample record,
  // which is the number of voices sounding.
  static int active_voices() {
    int count = 0;
    for (uint16_t h = 0; h < KIT_HANDLES; ++h) count += kit_sample_record(sound_driver, h) != nullptr;
    return count;
  }

  fs::path dir;
};

}  // namespace

// Requests are counted. Only the Unrequest that brings the count to zero marks a purge as pending.
// The freeing waits for the next first request of any sound, here sound 2.
TEST_F(SoundManager, ReleasedSamplesGoAtTheNextFirstRequest) {
  effect(1, "a.wav", 100);
  effect(2, "b.wav", 100);
  Request_Sound(1);
  Request_Sound(1);
  Unrequest_Sound(1);
  EXPECT_NE(sound_samples[1], nullptr);
  EXPECT_EQ(sound_purge_pending, 0);
  Unrequest_Sound(1);
  EXPECT_EQ(sound_purge_pending, 1);
  EXPECT_NE(sound_samples[1], nullptr);  // nothing is freed yet
  Request_Sound(2);
  EXPECT_EQ(sound_samples[1], nullptr);
  EXPECT_EQ(sound_purge_pending, 0);
  EXPECT_NE(sound_samples[2], nullptr);
}

// The purge that Request_Sound(2) would run keeps sound 1 while Sound_Done(1) is 0. After one
// second the half-second sample has ended, and the next first request frees it.
TEST_F(SoundManager, ASoundingSampleSurvivesThePurge) {
  effect(1, "a.wav", 5512);  // half a second
  effect(2, "b.wav", 100);
  effect(3, "c.wav", 100);
  Request_Sound(1);
  Play_Sound(1);
  Unrequest_Sound(1);
  Request_Sound(2);
  EXPECT_NE(sound_samples[1], nullptr);
  EXPECT_EQ(sound_purge_pending, 1);
  EXPECT_EQ(Sound_Done(1), 0);
  seconds(1);
  EXPECT_EQ(Sound_Done(1), 1);
  Request_Sound(3);
  EXPECT_EQ(sound_samples[1], nullptr);
}

// While the sample is still loaded, its file is rewritten with 300 frames. The expected length of
// 300 shows that the new request read the file again instead of keeping the old 100-frame record.
TEST_F(SoundManager, AFirstRequestReloadsTheFile) {
  effect(1, "a.wav", 100);
  Request_Sound(1);
  Unrequest_Sound(1);
  ASSERT_NE(sound_samples[1], nullptr);
  sample("SOUND8", "a.wav", 300);
  Request_Sound(1);
  ASSERT_NE(sound_samples[1], nullptr);
  EXPECT_EQ(sound_samples[1]->length, 300u);
}

TEST_F(SoundManager, NamesChooseTheirFolder) {
  sample("cuedir/CUES", "x.wav", 10);
  sample("briefdir/BRIEFS", "y.wav", 20);
  sample("SOUND8", "CUESz.wav", 30);
  struct Case {
    const char* name;
    uint32_t length;  // tells the folders apart
  } cases[] = {
      {"CUES\\x.wav", 10}, {"cues\\x.wav", 10}, {"Briefs\\y.wav", 20}, {"CUESz.wav", 30}, {"missing.wav", 0},
  };
  // Each case takes its own slot, counting up from 94, so no case can reuse a sample loaded by an
  // earlier one.
  int n = 94;
  for (const Case& c : cases) {
    Set_Sound_File(n, c.name);
    testing::internal::CaptureStdout();
    Request_Sound(n);
    std::string console = testing::internal::GetCapturedStdout();
    // A missing file leaves the slot empty and names the full SOUND8 path under data_dirs[9].
    if (c.length == 0) {
      EXPECT_EQ(sound_samples[n], nullptr);
      EXPECT_EQ(console, "ERROR : Could not locate digital sample " + data_dirs[9] + "\\SOUND8\\missing.wav.\n");
    } else {
      ASSERT_NE(sound_samples[n], nullptr) << c.name;
      EXPECT_EQ(sound_samples[n]->length, c.length) << c.name;
    }
    ++n;
  }
}

TEST_F(SoundManager, LowMemoryPlaysTheSubstitutes) {
  sample("SOUND8", "smlasr3.wav", 2000);
  sample("SOUND8", "bot1_02.wav", 2000);
  Load_Sound_Table();
  // With hi_res_locked set, a request for 13 loads sound 10 in its place, and playing 13 starts
  // 10's sample. Sound 87 gets nothing at all: no record, no counted request, and Sound_Done
  // reports 1.
  hi_res_locked = 1;
  Request_Sound(13);
  EXPECT_EQ(sound_samples[13], nullptr);
  ASSERT_NE(sound_samples[10], nullptr);
  Play_Sound(13);
  EXPECT_EQ(sound_playing[10], 1);
  EXPECT_EQ(kit_sample_record(sound_driver, uint16_t(sound_handles[10])), sound_samples[10]);
  Request_Sound(87);
  EXPECT_EQ(sound_samples[87], nullptr);
  EXPECT_EQ(sound_requests[87], 0);
  EXPECT_EQ(Sound_Done(87), 1);
  Unrequest_Sound(13);
}

TEST_F(SoundManager, AnImproperSubstituteTableStopsTheProgram) {
  Load_Sound_Table();
  // Check_Sample_Default ends the program with code 1 when a substitute is itself remapped.
  sample_default[5] = 4;  // 4 is itself remapped to 0
  EXPECT_EXIT(Check_Sample_Default(), testing::ExitedWithCode(1), "");
}

TEST_F(SoundManager, PositionalVolumeAndPan) {
  effect(1, "a.wav", 20000);
  Request_Sound(1);
  struct Case {
    FixVector at;
    int loudness;
    int reverse;
    bool plays;
    int volume, pan;
  } cases[] = {
      {{0, 0, 0}, 100, 0, true, 70, 50},             // nearer than 20 cells counts as 20
      {{0, 30 * CELL, 0}, 100, 0, true, 36, 50},     // 2000 / 30 - 30, straight ahead
      {{30 * CELL, 0, 0}, 100, 0, true, 36, 100},    // fully right
      {{30 * CELL, 0, 0}, 100, 1, true, 36, 0},      // mirrored
      {{-30 * CELL, 0, 0}, 100, 0, true, 36, 0},     // fully left
      {{0, 55 * CELL, 0}, 50, 0, true, 3, 50},       // loudness 50 is heard up to 55 cells
      {{0, 56 * CELL, 0}, 50, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    reverse_stereo = c.reverse;
    // Before each case the sound is stopped, its playing flag cleared and its record volume
    // zeroed, so the checks below see only this case's play.
    Stop_Sound(1);
    sound_playing[1] = 0;
    SampleRecord* r = sound_samples[1];
    r->volume = 0;
    Play_Sound_3D(1, c.at, 0, c.loudness, 0);
    EXPECT_EQ(sound_playing[1], c.plays ? 1 : 0) << c.at.x << " " << c.at.y;
    if (!c.plays) continue;
    // The volume word holds volume * 327 in both halves. For example, 70 * 327 = 22890 and 36 *
    // 327 = 11772. The pan is percent * 655, so 50 gives 32750, except that 100 becomes 0xFFFF.
    uint32_t half = uint32_t(c.volume) * 327;
    EXPECT_EQ(r->volume, half << 16 | half) << c.at.x << " " << c.at.y;
    EXPECT_EQ(r->pan, c.pan == 100 ? 0xFFFFu : uint32_t(c.pan) * 655) << c.at.x << " " << c.at.y;
  }
  Unrequest_Sound(1);
}

TEST_F(SoundManager, ALoopStopsOutOfRangeAndStartsAgain) {
  effect(59, "cock01.wav", 2000);
  Request_Sound(59);
  LoopSoundHandle loop;
  // While mission_loading is set, Play_Loop_Sound_3D starts nothing.
  mission_loading = 1;
  Play_Loop_Sound_3D(59, {0, 10 * CELL, 0}, &loop, 0, 40);
  EXPECT_EQ(loop.active, 0);  // nothing starts while the mission is set up
  mission_loading = 0;

  Play_Loop_Sound_3D(59, {0, 86 * CELL, 0}, &loop, 0, 40);  // (2000 / 86 - 20) * 40 / 100 = 1
  ASSERT_EQ(loop.active, 1);
  int first = loop.sample_handle;
  EXPECT_EQ(kit_sample_record(sound_driver, uint16_t(first)), sound_samples[59]);
  seconds(1);  // a loop goes on
  EXPECT_EQ(kit_sample_record(sound_driver, uint16_t(first)), sound_samples[59]);
  Play_Loop_Sound_3D(59, {0, 87 * CELL, 0}, &loop, 0, 40);  // 0: stops and clears
  EXPECT_EQ(loop.active, 0);
  EXPECT_EQ(loop.sample_handle, 0);
  EXPECT_EQ(active_voices(), 0);
  Play_Loop_Sound_3D(59, {0, 86 * CELL, 0}, &loop, 0, 40);
  EXPECT_EQ(loop.active, 1);
  EXPECT_EQ(active_voices(), 1);
  // Stop_Loop_Sound frees the voice, and the second call on the now idle record must change
  // nothing.
  Stop_Loop_Sound(&loop);
  EXPECT_EQ(active_voices(), 0);
  Stop_Loop_Sound(&loop);  // safe on an idle record
  Unrequest_Sound(59);
}

TEST_F(SoundManager, ARefusedLoopStaysInactive) {
  effect(59, "cock01.wav", 2000);
  Request_Sound(59);
  std::vector<uint8_t> bytes(50000, 128);
  SampleRecord other;
  other.data = bytes.data();
  other.length = 50000;
  other.bits = 8;
  other.channels = 1;
  other.rate = 11025;
  other.volume = 0x1234;
  // Every driver handle is filled with `other`, so the loop's start is refused and
  // loop.sample_handle stays 0. Handle 0 is a live voice, so a refused loop must not treat it as
  // its own.
  for (int i = 0; i < KIT_HANDLES; ++i) ASSERT_GE(kit_sample_start(sound_driver, &other), 0);
  LoopSoundHandle loop;
  Play_Loop_Sound_3D(59, {0, 30 * CELL, 0}, &loop, 0, 100);
  EXPECT_EQ(loop.active, 0);
  // Later calls try to start it again and never touch handle 0's sound.
  Play_Loop_Sound_3D(59, {0, 20 * CELL, 0}, &loop, 0, 100);
  EXPECT_EQ(loop.active, 0);
  EXPECT_EQ(kit_sample_record(sound_driver, 0), &other);
  // `other` and `bytes` are locals, so all handles are stopped before the test ends.
  for (uint16_t h = 0; h < KIT_HANDLES; ++h) kit_sample_stop(sound_driver, h);
  Unrequest_Sound(59);
}

TEST_F(SoundManager, StopAndDoneLeaveAHandleThatMovedOn) {
  effect(1, "short.wav", 100);
  effect(2, "long.wav", 20000);
  Request_Sound(1);
  Request_Sound(2);
  Play_Sound(1);
  int h = sound_handles[1];
  // The 100-frame sample has ended after 0.1 s, so sound 2 is given the same handle. Stop_Sound(1)
  // and Sound_Done(1) must leave sound 2 sounding on it.
  seconds(0.1);  // sound 1 has ended; its handle is free again
  Play_Sound(2);
  ASSERT_EQ(sound_handles[2], h);
  EXPECT_EQ(Sound_Done(1), 1);
  Stop_Sound(1);
  EXPECT_EQ(sound_playing[1], 0);
  EXPECT_EQ(Sound_Done(2), 0);
  EXPECT_EQ(kit_sample_record(sound_driver, uint16_t(h)), sound_samples[2]);
  Stop_Sound(2);
  EXPECT_EQ(Sound_Done(2), 1);
  Unrequest_Sound(1);
  Unrequest_Sound(2);
}

TEST_F(SoundManager, ANewVoiceReplacesOneStillSpeaking) {
  sample("briefdir/BRIEFS", "one.wav", 20000);
  sample("briefdir/BRIEFS", "two.wav", 20000);
  // Each voice file is 20000 frames, about 1.8 s, so the first is still speaking when the second
  // starts.
  Play_Voice_File("BRIEFS\\one.wav");
  EXPECT_EQ(Sound_Done(VOICE_SOUND), 0);
  seconds(0.2);
  Play_Voice_File("BRIEFS\\two.wav");
  EXPECT_EQ(active_voices(), 1);  // the first voice was stopped before its sample went
  EXPECT_EQ(Sound_Done(VOICE_SOUND), 0);
  seconds(0.2);  // the mixer reads only the live sample
  Release_GUI_Sounds();
  EXPECT_EQ(sound_playing[VOICE_SOUND], 0);
  EXPECT_EQ(active_voices(), 0);
}

TEST_F(SoundManager, NumbersOutsideTheTableAreRefused) {
  sample("SOUND8", "a.wav", 100);
  // These numbers fall outside the sound table. Every call with them must do nothing: no voice
  // starts, the loop stays inactive, and Sound_Done reports 1.
  for (int n : {-1, 120, 121, 1000}) {
    Set_Sound_File(n, "a.wav");
    Request_Sound(n);
    Play_Sound(n);
    Play_Sound_3D(n, {0, 0, 0}, 0, 100, 0);
    LoopSoundHandle loop;
    Play_Loop_Sound_3D(n, {0, 0, 0}, &loop, 0, 100);
    EXPECT_EQ(loop.active, 0);
    Stop_Sound(n);
    EXPECT_EQ(Sound_Done(n), 1);
    Unrequest_Sound(n);
    Free_Sound_Sample(n);
  }
  EXPECT_EQ(active_voices(), 0);
}

TEST_F(SoundManager, VolumesAreClampedToAHundredPercent) {
  // The effects volume is clamped to 0 through 100.
  Set_Sound_Volumes(150, 150);
  EXPECT_EQ(effects_volume, 100);
  Set_Sound_Volumes(-20, 50);
  EXPECT_EQ(effects_volume, 0);
  Set_Sound_Volumes(50, 50);
  EXPECT_EQ(effects_volume, 50);
}

TEST_F(SoundManager, DebugModeLogsMisuseAndCloseReportsIt) {
  // Sound is closed and shut down so it can be started again with debug_mode set.
  Close_Game_Sound();
  Shutdown_Sound();
  debug_mode = 1;
  testing::internal::CaptureStdout();
  Init_Game_Sound();
  testing::internal::GetCapturedStdout();
  effect(79, "button1.wav", 100);
  Request_Sound(79);
  // Slot 5 has no name and slot 80 was never named or requested. Slot 79 is still requested at
  // close. Each misuse becomes one SOUND.LOG line, and Close_Game_Sound prints only a pointer to
  // the log.
  Unrequest_Sound(5);  // no name
  Play_Sound(80);      // no name, not requested
  testing::internal::CaptureStdout();
  Close_Game_Sound();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sound system errors: see SOUND.LOG\n");
  EXPECT_EQ(read_file(dir / "SOUND.LOG"),
            "Unrequesting unloaded sound 5\n"
            "Playing Unloaded sound 80\n"
            "Playing non-requested sound 80\n"
            "Close_Game_Sound: non-unrequested sound num 79 (requests 1)\n");
}

TEST_F(SoundManager, WithoutSoundEverythingIsSilent) {
  Close_Game_Sound();
  Shutdown_Sound();
  datagen::SoundCardSettings none;
  // Device id -1 starts with digital sound off.
  none.digital_id = -1;
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir / "hmiset.cfg").string(), none));
  Init_Game_Sound();
  ASSERT_EQ(digital_sound_on, 0);
  effect(1, "a.wav", 100);
  // Names are still stored, but requests are not counted and nothing loads.
  EXPECT_STREQ(sound_names[1], "a.wav");  // names are kept all the same
  Request_Sound(1);
  EXPECT_EQ(sound_requests[1], 0);
  EXPECT_EQ(sound_samples[1], nullptr);
  Play_Sound(1);
  EXPECT_EQ(Sound_Done(1), 1);
  Unrequest_Sound(1);
}
