// The sound driver layer: "hmiset.cfg", the driver start and its failures, sample files, the
// volume and pan scales, and a shut-down that stops only what started.
#include "media/sounddrv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"

namespace fs = std::filesystem;

namespace {

// Little-endian writers for the WAVE header fields.
std::string u16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }

// A canonical header with the given fields and data-chunk size, then `data`.
std::string wave(const char* tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t data_size,
                 const std::string& data) {
  // This builds a 44-byte header: the RIFF size is 36 + data_size, followed by a 16-byte PCM fmt
  // chunk with a byte rate and block align derived from the other fields. `data_size` can differ
  // from data.size(), and `tag` can be wrong, for the refusal cases.
  return std::string(tag) + u32(36 + data_size) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
         u32(rate * channels * bits / 8) + u16(channels * bits / 8) + u16(bits) + "data" + u32(data_size) + data;
}

class SoundDriver : public testing::Test {
 protected:
  // Each test gets its own directory and a stereo machine. The directory is made the current DOS
  // directory, so bare names such as "hmiset.cfg" resolve there.
  void SetUp() override {
    dir = fresh_test_dir("vd_sounddrv");
    sound_reset();
    start_machine(MachineSettings::Sound::Stereo);
  }
  void TearDown() override {
    sound_reset();
    machine_shutdown();
    fs::remove_all(dir);
  }
  // This starts the machine again with another sound card. SilentStarts calls it after
  // Shutdown_Sound to switch cards mid-test.
  void start_machine(MachineSettings::Sound kind) {
    MachineSettings s = headless_machine();
    s.sound = kind;
    machine_init(s);
    ASSERT_EQ(dos_chdir(datagen::dos_name_of_host_path(dir.string()).c_str()), 0);
  }
  std::string path(const std::string& name) { return (dir / name).string(); }

  fs::path dir;
};

}  // namespace

TEST_F(SoundDriver, ReadsTheCardSettings) {
  struct Case {
    const char* text;
    int result;
    int32_t digital_id, irq, midi_port;
  } cases[] = {
      {"[DIGITAL]\nDeviceID=0xe016\nDevicePort=0x220\nDeviceDMA=1\nDeviceIRQ=7\n[MIDI]\nDeviceID=0xa001\n"
       "DevicePort=0x330\n",
       1, 0xe016, 7, 0x330},
      // No DeviceID in the digital section still counts as complete: device 0 is tried.
      {"[DIGITAL]\nDevicePort=0x220\nDeviceIRQ=5\n[MIDI]\nDevicePort=0x330\n", 1, 0, 5, 0x330},
      {"[DIGITAL]\nDeviceID=1\nDevicePort=0x220\n[MIDI]\nDevicePort=0x330\n", 0, 1, 0, 0x330},
      {"[DIGITAL]\nDeviceID=1\nDeviceIRQ=7\n[MIDI]\nDeviceID=0\n", 0, 1, 7, 0},
      {"[DIGITAL]\nDeviceID=1\nDeviceIRQ=7\n", 0, 1, 7, 0},
      // Without a digital section the MIDI keys are not read from elsewhere.
      {"[MIDI]\nDevicePort=0x330\nDeviceIRQ=9\n", 0, 0, 0, 0x330},
  };
  for (const Case& c : cases) {
    write_file(dir / "hmiset.cfg", c.text);
    // A result of 1 needs DeviceIRQ in [DIGITAL] and DevicePort in [MIDI]. The values read are
    // kept in sound_config even when the result is 0. Hex such as 0xe016 is accepted.
    EXPECT_EQ(Read_Sound_Config("hmiset.cfg"), c.result) << c.text;
    EXPECT_EQ(sound_config.digital_id, c.digital_id) << c.text;
    EXPECT_EQ(sound_config.digital_irq, c.irq) << c.text;
    EXPECT_EQ(sound_config.midi_port, c.midi_port) << c.text;
  }
  // A file that is not there reads as incomplete and does not end the program.
  EXPECT_EQ(Read_Sound_Config("absent.cfg"), 0);
}

// A death test's pattern that matches the text as it is.
static std::string literal_pattern(const std::string& text) {
  // EXPECT_EXIT matches its third argument as a regular expression, so each special character is
  // escaped. For example, "'hmiset.cfg'" becomes "'hmiset\.cfg'", so the dot matches only a dot.
  std::string pattern;
  for (char ch : text) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
    pattern += ch;
  }
  return pattern;
}

TEST_F(SoundDriver, MissingOrRefusedSettingsEndTheProgramWithCodeOneSayingWhy) {
  struct Case {
    const char* text;  // null: no file
    const char* said;
  } cases[] = {
      {nullptr, "ERROR : Could not locate 'hmiset.cfg' file. Make\n        sure that you have run 'setup.exe' first.\n"},
      {"", "ERROR : 'hmiset.cfg' has no [DIGITAL] section.\n"},
      {"[DIGITAL]\nDeviceID=1\nDevicePort=0x220\n[MIDI]\nDevicePort=0x330\n",
       "ERROR : 'hmiset.cfg' has no DeviceIRQ in its [DIGITAL] section.\n"},
      {"[DIGITAL]\nDeviceIRQ=7\n", "ERROR : 'hmiset.cfg' has no [MIDI] section.\n"},
      {"[DIGITAL]\nDeviceIRQ=7\n[MIDI]\nDeviceID=0\n", "ERROR : 'hmiset.cfg' has no DevicePort in its [MIDI] section.\n"},
  };
  for (const Case& c : cases) {
    // The file is removed first, so a case with null text really has no file.
    fs::remove(dir / "hmiset.cfg");
    if (c.text) write_file(dir / "hmiset.cfg", c.text);
    // The console goes to the error stream, where the death test reads it.
    EXPECT_EXIT(
        {
          ::dup2(2, 1);
          Init_Sound_Driver();
        },
        testing::ExitedWithCode(1), literal_pattern(c.said));
  }
  // Far too large to be a settings file: named as such, not as missing.
  fs::remove(dir / "hmiset.cfg");
  // /dev/zero reads without end. Read_Sound_Config returns 0, and sound_config_problem names the
  // file as too large.
  fs::create_symlink("/dev/zero", dir / "hmiset.cfg");
  EXPECT_EQ(Read_Sound_Config("hmiset.cfg"), 0);
  EXPECT_NE(std::string(sound_config_problem).find("too large"), std::string::npos);
}

TEST_F(SoundDriver, StartsTheDriverAndItsService) {
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  // The start prints the driver name and then its bits and channels. The start record is left with
  // ready 0, rate 22050, a 0x1000 DMA buffer and port 0x220.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(sound_driver_start.name) + "\nbits per sample :16\nChannels supported :2\n");
  EXPECT_EQ(digital_sound_on, 1);
  EXPECT_EQ(stereo_sound_driver, 1);
  EXPECT_EQ(sound_sample_bits, 16);
  EXPECT_EQ(sound_driver_start.ready, 0);
  EXPECT_EQ(sound_driver_start.rate, 22050u);
  EXPECT_EQ(sound_driver_start.dma_buffer_size, 0x1000u);
  EXPECT_EQ(sound_driver_start.port, 0x220);
}

TEST_F(SoundDriver, SilentStarts) {
  // Device -1: silent without a message.
  datagen::SoundCardSettings none;
  none.digital_id = -1;
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg"), none));
  testing::internal::CaptureStdout();
  // Device -1 prints nothing.
  Init_Sound_Driver();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(digital_sound_on, 0);
  Shutdown_Sound();

  // A card whose driver refuses: the three-line message, and the game goes on.
  start_machine(MachineSettings::Sound::None);
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR :  Could not initialize digital or MIDI driver. Make\n"
            "         sure that the .386 files are in the current\n"
            "         directory\n");
  EXPECT_EQ(digital_sound_on, 0);
  Shutdown_Sound();

  // A service that never runs (interrupts held off) times out on the machine clock.
  start_machine(MachineSettings::Sound::Stereo);
  // With interrupts held off, the driver service never runs, so the start waits between
  // SOUND_READY_TIMEOUT_TICKS and two ticks more on rtl_clock before giving up.
  machine_disable_interrupts();
  int32_t before = rtl_clock();
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  std::string console = testing::internal::GetCapturedStdout();
  machine_enable_interrupts();
  EXPECT_NE(console.find("Could not initialize digital"), std::string::npos);
  EXPECT_EQ(digital_sound_on, 0);
  EXPECT_GE(rtl_clock() - before, SOUND_READY_TIMEOUT_TICKS);
  EXPECT_LE(rtl_clock() - before, SOUND_READY_TIMEOUT_TICKS + 2);
  // Nothing of the failed start is left running.
  uint16_t event = 0;
  // A non-zero result from kit_timer_add_event shows that the timer system was not left running.
  EXPECT_NE(kit_timer_add_event(120, [] {}, &event), 0);
}

TEST_F(SoundDriver, ShutDownStopsWhatStartedOnce) {
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(digital_sound_on, 1);
  std::vector<uint8_t> bytes(1000, 200);
  SampleRecord r;
  r.data = bytes.data();
  r.length = 1000;
  r.bits = 8;
  r.channels = 1;
  r.rate = 11025;
  // A sample is sounding when Shutdown_Sound is called, so the shut-down has a live driver to
  // stop.
  ASSERT_GE(kit_sample_start(sound_driver, &r), 0);
  Shutdown_Sound();
  EXPECT_EQ(digital_sound_on, 0);
  EXPECT_EQ(kit_sample_start(sound_driver, &r), -1);  // the driver is stopped
  uint16_t event = 0;
  EXPECT_NE(kit_timer_add_event(120, [] {}, &event), 0);  // and the timer system
  // A second shut-down finds nothing to stop, and leaves a new start alone.
  ASSERT_EQ(kit_start(0, 0), 0);
  ASSERT_EQ(kit_timer_start(0xFF00, 0), 0);
  Shutdown_Sound();
  EXPECT_EQ(kit_timer_add_event(120, [] {}, &event), 0);
}

TEST_F(SoundDriver, LoadsSampleFiles) {
  std::string eight(100, char(0x90)), sixteen(400, char(0x10));
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    uint32_t length, bits, channels, rate, format, data_offset;
  } cases[] = {
      {"a.wav", wave("RIFF", 2, 22050, 16, 400, sixteen), true, 400, 16, 2, 22050, 0, 44},
      {"b.wav", wave("RIFF", 1, 11025, 8, 100, eight), true, 100, 8, 1, 11025, 0x8000, 44},
      {"c.wav", wave("riff", 1, 22050, 8, 100, eight), true, 100, 8, 1, 22050, 0x8000, 44},
      // Without its tag a WAVE plays as raw 8-bit mono at 11025 Hz, header and all.
      {"d.wav", wave("XIFF", 1, 22050, 16, 400, sixteen), true, 444, 8, 1, 11025, 0x8000, 0},
      // A data size beyond the file is cut to the bytes present.
      {"e.wav", wave("RIFF", 1, 11025, 8, 5000, eight), true, 100, 8, 1, 11025, 0x8000, 44},
      {"raw.snd", eight, true, 100, 8, 1, 11025, 0x8000, 0},
      {"short.wav", wave("RIFF", 1, 11025, 8, 100, eight).substr(0, 43), false, 0, 0, 0, 0, 0, 0},
      {"bits.wav", wave("RIFF", 1, 11025, 12, 100, eight), false, 0, 0, 0, 0, 0, 0},
      {"chan.wav", wave("RIFF", 3, 11025, 8, 99, eight), false, 0, 0, 0, 0, 0, 0},
      {"slow.wav", wave("RIFF", 1, 3999, 8, 100, eight), false, 0, 0, 0, 0, 0, 0},
      {"fast.wav", wave("RIFF", 1, 48001, 8, 100, eight), false, 0, 0, 0, 0, 0, 0},
      {"empty.wav", "", false, 0, 0, 0, 0, 0, 0},
  };
  // A refused file is named with what is wrong with it, not as missing.
  const std::map<std::string, std::string> said = {
      {"short.wav", "ERROR : Digital sample short.wav is a WAVE file cut short in its header.\n"},
      {"bits.wav", "ERROR : Digital sample bits.wav is not 8 or 16 bits, mono or stereo, at a rate the sound card plays.\n"},
      {"chan.wav", "ERROR : Digital sample chan.wav is not 8 or 16 bits, mono or stereo, at a rate the sound card plays.\n"},
      {"slow.wav", "ERROR : Digital sample slow.wav is not 8 or 16 bits, mono or stereo, at a rate the sound card plays.\n"},
      {"fast.wav", "ERROR : Digital sample fast.wav is not 8 or 16 bits, mono or stereo, at a rate the sound card plays.\n"},
      {"empty.wav", "ERROR : Digital sample empty.wav is empty.\n"},
  };
  // Refused files are first passed through Load_Sample to check the message that names what is
  // wrong. Every file then goes through Load_Sample_File.
  for (const Case& c : cases) {
    write_file(dir / c.name, c.bytes);
    if (!c.loads) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(Load_Sample(c.name), nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), said.at(c.name));
    }
    SampleRecord* r = Load_Sample_File(c.name);
    ASSERT_EQ(r != nullptr, c.loads) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->length, c.length) << c.name;
    EXPECT_EQ(r->bits, c.bits) << c.name;
    EXPECT_EQ(r->channels, c.channels) << c.name;
    EXPECT_EQ(r->rate, c.rate) << c.name;
    // The format field is 0 for the 16-bit sample and 0x8000 for every 8-bit load. A new record
    // always has a centred pan of 0x8000 and full volume 0x7FFF in both halves.
    EXPECT_EQ(r->format, c.format) << c.name;
    EXPECT_EQ(r->pan, 0x8000u) << c.name;
    EXPECT_EQ(r->volume, 0x7FFF7FFFu) << c.name;
    // The bytes live in the same block, just after the record. WAVE loads keep their 44-byte
    // header there, which is why data starts 44 bytes in. Raw loads start at 0, so d.wav is 44 +
    // 400 = 444 bytes long.
    EXPECT_EQ(r->data, reinterpret_cast<uint8_t*>(r + 1) + c.data_offset) << c.name;
    Free_Sample(r);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load_Sample("absent.wav"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR : Could not locate digital sample absent.wav.\n");
}

TEST_F(SoundDriver, AFileTooLargeForMemoryIsRefusedWithItsLine) {
  MachineSettings s = headless_machine();
  // The machine has 1 MiB of memory and the file is 2 MiB. The message starts with a newline and
  // has none at its end.
  s.memory_bytes = 1u << 20;
  machine_init(s);
  ASSERT_EQ(dos_chdir(datagen::dos_name_of_host_path(dir.string()).c_str()), 0);
  write_file(dir / "big.raw", std::string(2u << 20, char(0x80)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load_Sample_File("big.raw"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to malloc enough memory for sound file");
}

TEST_F(SoundDriver, VolumeAndPanScales) {
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  testing::internal::GetCapturedStdout();
  std::vector<uint8_t> bytes(20000, 128);
  SampleRecord r;
  r.data = bytes.data();
  r.length = 20000;
  r.bits = 8;
  r.channels = 1;
  r.rate = 11025;
  struct Case {
    int effects, volume, pan;
    bool loop;
    uint32_t volume_word, pan_word;
  } cases[] = {
      {100, 100, 100, false, 0x7FBC7FBC, 0xFFFF},  // 100 * 327 = 32700
      {100, 100, 100, true, 0x7FBC7FBC, 65500},
      {50, 80, 50, false, 0x33183318, 32750},      // 40 * 327 = 13080
      {100, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    // The volume is scaled by the effects percentage and then multiplied by 327 in each half. 100
    // gives 32700 = 0x7FBC. With effects at 50, volume 80 becomes 40, and 40 * 327 = 13080 =
    // 0x3318.
    Set_Effects_Volume(c.effects);
    // Pan 100 gives 0xFFFF on a one-shot but 100 * 655 = 65500 on a loop. A loop also gets
    // loop_count -1 and a one-shot gets 0.
    int h = c.loop ? Start_Loop_Sample(&r, c.volume, c.pan, 10) : Start_Sample(&r, c.volume, c.pan, 0, 10);
    ASSERT_GE(h, 0);
    EXPECT_EQ(r.volume, c.volume_word) << c.volume;
    EXPECT_EQ(r.pan, c.pan_word) << c.pan;
    EXPECT_EQ(r.loop_count, c.loop ? -1 : 0);
    Stop_Sample(h);
  }
  // The pitch offset stays in the record.
  int h = Start_Sample(&r, 50, 50, 1000, 10);
  EXPECT_EQ(r.rate, 12025u);
  Stop_Sample(h);
  pitch_shift_on = 0;
  h = Start_Sample(&r, 50, 50, 1000, 10);
  EXPECT_EQ(r.rate, 12025u);
  Stop_Sample(h);
}

TEST_F(SoundDriver, AMonoDriverAlwaysCentres) {
  start_machine(MachineSettings::Sound::Mono);
  ASSERT_TRUE(datagen::write_hmiset_cfg(path("hmiset.cfg")));
  testing::internal::CaptureStdout();
  Init_Sound_Driver();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Channels supported :1\n"), std::string::npos);
  EXPECT_EQ(stereo_sound_driver, 0);
  std::vector<uint8_t> bytes(2000, 128);
  SampleRecord r;
  r.data = bytes.data();
  r.length = 2000;
  r.bits = 8;
  r.channels = 1;
  r.rate = 11025;
  // On a mono driver, every pan gives 0x7FFF, for one-shots and loops alike. Set_Sample_Volume_Pan
  // is also called on the loop before it is stopped.
  for (int pan : {0, 50, 100}) {
    int h = Start_Sample(&r, 80, pan, 0, 10);
    EXPECT_EQ(r.pan, 0x7FFFu);
    Stop_Sample(h);
    h = Start_Loop_Sample(&r, 80, pan, 10);
    EXPECT_EQ(r.pan, 0x7FFFu);
    Set_Sample_Volume_Pan(h, 80, pan);
    Stop_Sample(h);
  }
}
