// The head tracker through the stand-in driver: start-up, the descriptor walk, readings,
// recentring and the failures that leave it disabled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/headtracker.h"
#include "machine/machine.h"
#include "platform/controls.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/tracker.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/controls_writer.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a machine with the scripted driver. TearDown closes a still-open tracker
// before the machine goes down, and removes the script file if `start` wrote one.
class Tracker : public testing::Test {
 protected:
  // Besides the scripted driver, this restores the 320x200 drawing state, because the recentre
  // dialogue draws into `frame_memory`.
  void SetUp() override {
    start(MachineSettings::Tracker::Script, {});
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
  }
  // An open tracker is closed first, while the machine it was opened on still runs.
  void TearDown() override {
    if (tracker.open) tracker_close(&tracker);
    machine_shutdown();
    if (!script_.empty()) fs::remove(script_);
  }

  // Restarts the machine with the given kind of tracker and resets every global the tracker code
  // touches, so nothing carries over from an earlier start in the same test. A non-empty `lines`
  // is written to a per-process temporary file, which becomes the input script. The file name
  // never changes within a process, so a later `start` overwrites it.
  void start(MachineSettings::Tracker kind, const std::vector<std::string>& lines) {
    MachineSettings s = headless_machine();
    s.tracker = kind;
    if (!lines.empty()) {
      script_ = fs::temp_directory_path() / ("vd_tracker_" + std::to_string(::getpid()) + ".txt");
      vd_test::write_fixture_lines(script_, lines);
      s.input_script = script_.string();
    }
    machine_init(s);
    dpmi_host_reset();
    tracker = TrackerState{};
    controls = Controls{};
    joystick = JoystickState{};
    mouse = MouseState{};
  }

  // Starts the tracker and takes one reading.
  static void init_and_read() {
    // `tracker_read` runs straight after `tracker_init`, so the first reading reflects what the
    // driver reports at start-up.
    tracker_init(&tracker);
    tracker_read(&tracker);
  }

  // Stays empty unless `start` wrote a script; TearDown only removes the file when it is set.
  fs::path script_;
};

}  // namespace

// `enabled` is set beforehand to show that a failed init clears it. Equal free paragraphs before
// and after prove the exchange buffer was released on this failure path.
TEST_F(Tracker, WithoutADriverItStaysDisabled) {
  start(MachineSettings::Tracker::None, {});
  const uint32_t free_before = dpmi_host_dos_free_paragraphs();
  tracker.enabled = 1;
  tracker_init(&tracker);
  EXPECT_EQ(tracker.enabled, 0);
  EXPECT_EQ(tracker.open, 0);
  EXPECT_EQ(tracker_function_base, 0u);
  EXPECT_EQ(dpmi_host_dos_free_paragraphs(), free_before);  // the exchange buffer went back
  EXPECT_EQ(tracker_exchange_buffer, 0u);
}

// While the tracker is open it holds 16 DOS paragraphs; `tracker_close` must return them all.
TEST_F(Tracker, StartsAndReadsTheHeadAndThePuck) {
  const uint32_t free_before = dpmi_host_dos_free_paragraphs();
  tracker_init(&tracker);
  ASSERT_EQ(tracker.open, 1);
  EXPECT_EQ(tracker.enabled, 1);
  EXPECT_EQ(tracker_function_base, uint32_t(HEADTRACKER_GROUP) << 8);
  ASSERT_EQ(tracker_head_slot_count, 1);
  ASSERT_EQ(tracker_puck_slot_count, 1);
  EXPECT_EQ(tracker_head_slots[0], 0);
  EXPECT_EQ(tracker_puck_slots[0], 6);
  const uint8_t command[TRACKER_COMMAND_BYTES] = {6, 5, 0x10, 0x01, 0, 2};
  EXPECT_EQ(std::memcmp(tracker_command_record, command, sizeof command), 0);
  EXPECT_EQ(free_before - dpmi_host_dos_free_paragraphs(), 16u);

  // Each case gives the raw head words handed to the driver and the yaw and pitch expected after
  // one read. The cases include the word extremes -32768 and 32767 and values close to zero.
  const struct {
    int16_t yaw_word, pitch_word;
    int32_t yaw, pitch;
  } cases[] = {{-16384, 330, 128, 10}, {16384, -40, -128, -1}, {100, 32, 0, 0},
               {-32768, 32767, 128, 992}, {-129, -33, 1, -1}};
  for (const auto& c : cases) {
    headtracker_set_head(c.yaw_word, c.pitch_word);
    tracker_read(&tracker);
    EXPECT_EQ(tracker.yaw, c.yaw) << c.yaw_word;
    EXPECT_EQ(tracker.pitch, c.pitch) << c.pitch_word;
  }
  // Buttons 0 and 2 are pressed and button 1 is not, so each button is shown to map to its own
  // slot.
  headtracker_set_puck(250, -299);
  headtracker_set_button(0, true);
  headtracker_set_button(2, true);
  tracker_read(&tracker);
  EXPECT_EQ(tracker.puck_x, 2);
  EXPECT_EQ(tracker.puck_y, -2);
  EXPECT_EQ(tracker.buttons[0], 1);
  EXPECT_EQ(tracker.buttons[1], 0);
  EXPECT_EQ(tracker.buttons[2], 1);

  // After close, a read must not touch the state: yaw keeps the 1 from the last case {-129, -33},
  // even though the driver now reports a different head.
  tracker_close(&tracker);
  EXPECT_EQ(tracker.open, 0);
  EXPECT_EQ(dpmi_host_dos_free_paragraphs(), free_before);
  headtracker_set_head(-16384, 0);
  tracker_read(&tracker);  // closed: nothing is read
  EXPECT_EQ(tracker.yaw, 1);
}

TEST_F(Tracker, RecentreDialogueWaitsForANewPressOfPrimaryFire) {
  // Primary Fire is the puck's first button, held as the dialogue opens: only a new press counts.
  start(MachineSettings::Tracker::Script,
        {"0 tracker head 3200 66", "0 tracker button 1 down", "0.2 tracker button 1 up", "0.4 tracker button 1 down"});
  // The 0xEE fill makes the dialogue's clear to 0 visible, and proves the first call, made before
  // the tracker is open, drew nothing.
  std::memset(frame_memory, 0xEE, FRAME_BYTES);
  tracker_recenter();  // not open yet: nothing happens
  EXPECT_EQ(frame_memory[0], 0xEE);

  tracker.enabled = 1;
  init_and_read();
  EXPECT_EQ(tracker.yaw, -25);
  EXPECT_EQ(tracker.pitch, 2);
  // The binding's state is set to held, so the dialogue sees Primary Fire already down when it
  // opens.
  set_binding(&controls.bindings[BIND_PRIMARY_FIRE], SOURCE_PUCK, 0);
  controls.bindings[BIND_PRIMARY_FIRE].state = 1;
  tracker_recenter();
  EXPECT_EQ(headtracker_recentre_count(), 1);
  EXPECT_GE(machine_time_us(), 400000);
  EXPECT_LT(machine_time_us(), 450000);
  EXPECT_EQ(frame_memory[0], 0);  // the screen was cleared for the prompt
  // The reading after the recentre is expected at 0, 0, no longer the -25, 2 seen before.
  tracker_read(&tracker);
  EXPECT_EQ(tracker.yaw, 0);
  EXPECT_EQ(tracker.pitch, 0);
}

// Each case installs its descriptor records and reported length, then checks how many head and
// puck slots init found and the first slot of each. A reported length below 0 means the records'
// own size. Seven head records yield six head slots.
TEST_F(Tracker, DescriptorWalk) {
  const struct {
    const char* name;
    std::vector<uint8_t> records;
    int reported;  // < 0: the records' size
    int head_slots, first_head, puck_slots, first_puck;
  } cases[] = {
      {"end first", {2, 0, 2, 6, 2, 7}, -1, 0, 0, 0, 0},
      {"zero length first", {0, 6, 2, 6}, -1, 0, 0, 0, 0},
      {"zero length later", {2, 6, 0, 7, 2, 7}, -1, 1, 0, 0, 0},
      {"one byte record", {2, 6, 1, 7, 2, 7}, -1, 1, 0, 0, 0},
      {"record past the reported length", {2, 6, 4, 7, 0, 0}, 5, 1, 0, 0, 0},
      {"puck first, unknown types skipped", {2, 7, 3, 9, 9, 2, 6, 2, 0}, -1, 1, 7, 1, 0},
      {"seven sensors", {2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 7}, -1, 6, 0, 1, 42},
      {"no end record", {2, 6}, -1, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh start for each case, so descriptors and slots from the previous case cannot leak in.
    start(MachineSettings::Tracker::Script, {});
    headtracker_set_descriptors(c.records, c.reported);
    tracker_init(&tracker);
    ASSERT_EQ(tracker.open, 1);
    EXPECT_EQ(tracker_head_slot_count, c.head_slots);
    EXPECT_EQ(tracker_puck_slot_count, c.puck_slots);
    if (c.head_slots) {
      EXPECT_EQ(tracker_head_slots[0], c.first_head);
    }
    if (c.puck_slots) {
      EXPECT_EQ(tracker_puck_slots[0], c.first_puck);
    }
    // Closing returns the exchange buffer before the next case's `start`.
    tracker_close(&tracker);
  }
  // Without a head-sensor record a reading leaves the head alone.
  start(MachineSettings::Tracker::Script, {});
  // With no head record, the preset yaw 7 must survive a read, and pitch stays at the 0 that
  // `start` reset it to.
  headtracker_set_descriptors({2, 0, 2, 6}, -1);
  headtracker_set_head(-16384, 330);
  tracker_init(&tracker);
  tracker.yaw = 7;
  tracker_read(&tracker);
  EXPECT_EQ(tracker.yaw, 7);
  EXPECT_EQ(tracker.pitch, 0);
}

// The records are padded to the full buffer with 0xAB. The driver then reports 60000 descriptor
// bytes and 5000 data bytes, both more than the buffer holds, so both lengths must be clamped to
// `TRACKER_BUFFER_BYTES`.
TEST_F(Tracker, DriverCountsAreClampedToTheBuffersTheyFill) {
  std::vector<uint8_t> records = {4, 4, 0x22, 0x33, 2, 6, 2, 7, 2, 0};
  records.resize(TRACKER_BUFFER_BYTES, 0xAB);
  headtracker_set_descriptors(records, 60000);
  headtracker_set_data_count(5000);
  init_and_read();
  ASSERT_EQ(tracker.open, 1);
  EXPECT_EQ(tracker_descriptor_length, int32_t(TRACKER_BUFFER_BYTES));
  EXPECT_EQ(tracker_data_length, int32_t(TRACKER_BUFFER_BYTES));
  EXPECT_EQ(tracker_command_record[2], 0x22);

  // A destination smaller than the exchange buffer takes only what fits.
  uint8_t area[12];
  std::memset(area, 0x5A, sizeof area);
  int32_t length = -1;
  // With a capacity of 8, the query reports length 8 and copies only the first 8 bytes.
  // `area[8..11]` keeps its 0x5A fill.
  EXPECT_EQ(tracker_query(tracker_function_base, &length, area, 8), 0);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(area[0], 4);
  EXPECT_EQ(area[3], 0x33);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(area[i], 0x5A) << i;
}

// For each failing driver function, `init_controls` reads a `player.cfg` with the tracker enabled,
// and the start fails. `close_controls` must then write the file back with the tracker disabled.
// At offset 331 of the 339-byte file the test expects the four-byte words 0 and 1: enabled
// cleared, model 1 kept.
TEST_F(Tracker, AFailedStartIsStoredAsDisabled) {
  const fs::path dir = fs::temp_directory_path() / ("vd_tracker_cfg_" + std::to_string(::getpid()));
  // A start directory whose "player.cfg" has the tracker enabled.
  auto prepare = [&] {
    // Each pass restarts the machine and rebuilds the directory, makes it the current DOS
    // directory and points `data_dirs[0]` at it.
    start(MachineSettings::Tracker::Script, {});
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    datagen::PlayerConfigFile f = datagen::default_player_config();
    f.tracker_enabled = 1;
    f.tracker_model = 1;
    ASSERT_TRUE(datagen::write_player_config((dir / "player.cfg").string(), f));
  };
  auto written = [&] {
    std::ifstream in(dir / "player.cfg", std::ios::binary);  // rewritten in place
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  for (int failing : {0x7F, 3, 4}) {
    SCOPED_TRACE(failing);
    prepare();
    const uint32_t free_before = dpmi_host_dos_free_paragraphs();
    // Free paragraphs must match the figure taken before the failure, so every failure path
    // releases the exchange buffer.
    headtracker_fail_function(failing);
    Controls c;
    init_controls(&c);
    EXPECT_EQ(tracker.enabled, 0);
    EXPECT_EQ(tracker.open, 0);
    EXPECT_EQ(tracker.model, 1);
    EXPECT_EQ(dpmi_host_dos_free_paragraphs(), free_before);
    close_controls(&c);
    std::string bytes = written();
    ASSERT_EQ(bytes.size(), 339u);
    EXPECT_EQ(bytes.substr(331, 8), std::string("\0\0\0\0\1\0\0\0", 8));
  }
  // And one that starts is stored as enabled.
  prepare();
  Controls c;
  init_controls(&c);
  EXPECT_EQ(tracker.open, 1);
  close_controls(&c);
  EXPECT_EQ(written().substr(331, 4), std::string("\1\0\0\0", 4));
  EXPECT_EQ(tracker.open, 0);
  // `dosfs_init` runs before `dir`, which is still the current DOS directory, is removed.
  dosfs_init();
  fs::remove_all(dir);
}
