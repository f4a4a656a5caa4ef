// The game port, the six-axis controller's driver and the head tracker's driver, their
// script commands and their settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "machine/gameport.h"
#include "machine/headtracker.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/sixaxis.h"
#include "tests/support/test_support.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

// mouse_call passes this as ES = 0x30000 >> 4 = 0x3000, and the tests read the records back at
// this linear address, so it must stay a multiple of 16 for the two views to meet.
constexpr uint32_t EXCHANGE = 0x30000;  // a free stretch of DOS memory for the tracker's records

// Starts the machine with these script lines (none: no script).
void start(MachineSettings s, const std::vector<std::string>& script = {}) {
  // The process id in the name keeps test processes running side by side from sharing a script;
  // one process reuses the path, and each write replaces the file.
  if (!script.empty()) {
    fs::path path = fs::temp_directory_path() / ("vd_gameport_" + std::to_string(::getpid()) + ".txt");
    // Throws when the script cannot be written whole, so the test stops rather than run with no
    // input.
    vd_test::write_fixture_lines(path, script);
    s.input_script = path.string();
  }
  // The settings, with the script path set when there is a script, decide which devices and
  // drivers the machine has.
  machine_init(s);
}

// Starts the one-shots and counts the reads until `bit` clears (0 when it never did).
int32_t count_reads(uint8_t bit, int32_t limit = 70000) {
  // The write starts every axis's one-shot at once; each read after it counts toward every axis.
  // With an axis count of 500, the 500th read is the first to show the bit clear, so 500 is
  // returned; a bit still set after `limit` reads yields 0.
  outp(GAME_PORT, 0);
  for (int32_t reads = 1; reads <= limit; ++reads) {
    if ((inp(GAME_PORT) & bit) == 0) return reads;
  }
  return 0;
}

// DPMI function 0300h: BL names the real-mode interrupt and ES:EDI points at the register block,
// which the host updates in place; the updated copy is returned.
RealModeRegs real_int(uint8_t intno, RealModeRegs r) {
  CpuRegs c;
  c.eax = 0x0300;
  c.ebx = intno;
  c.es_edi = &r;
  int386x(0x31, c);
  return r;
}

// Only AX, BX and ES are non-zero, so every call sees the same exchange segment. Head tracker
// functions put HEADTRACKER_GROUP in AH and the function number in AL.
RealModeRegs mouse_call(uint16_t ax, uint16_t bx = 0) {
  RealModeRegs r{};
  r.eax = ax;
  r.ebx = bx;
  r.es = EXCHANGE >> 4;
  return real_int(0x33, r);
}

// Little-endian and signed: bytes 0x00, 0xC0 give 0xC000, read as -16384.
int16_t word_at(uint32_t linear) {
  const uint8_t* p = conv_ptr(linear, 2);
  return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
}

class GamePort : public testing::Test {
 protected:
  // Each test gets a fresh headless machine with no script, shut down afterwards.
  void SetUp() override { start(headless_machine()); }
  void TearDown() override { machine_shutdown(); }
};

}  // namespace

TEST_F(GamePort, EachAxisClearsAfterItsCountOfReads) {
  // Nothing started yet: no one-shot runs, even on an absent axis.
  EXPECT_EQ(inp(GAME_PORT) & 0x0F, 0);
  // Counts of 1 and 2 check the smallest cases; 500 and 950 are the middle and top of the span
  // HostPositionsSpanTheCounts maps to.
  const int32_t counts[] = {1, 2, 500, 950};
  for (int32_t count : counts) {
    gameport_set_axis(0, count);
    gameport_set_axis(2, count + 3);
    EXPECT_EQ(count_reads(1), count);
    EXPECT_EQ(count_reads(4), count + 3);
  }
  // The bits run by themselves: x clears at its count while axis 3 goes on.
  gameport_set_axis(0, 5);
  // Reads 1 to 4 show both bits (5); x clears on read 5, leaving 4; axis 2 clears on read 8,
  // giving 0.
  gameport_set_axis(2, 8);
  outp(GAME_PORT, 0);
  std::vector<int> bits;
  for (int i = 0; i < 9; ++i) bits.push_back(inp(GAME_PORT) & 0x05);
  EXPECT_EQ(bits, (std::vector<int>{5, 5, 5, 5, 4, 4, 4, 0, 0}));
}

TEST_F(GamePort, AnAbsentAxisNeverClearsAndTimeDoesNotEndACount) {
  gameport_set_axis(0, 10);
  gameport_set_axis(1, GAMEPORT_ABSENT);
  outp(GAME_PORT, 0);
  // A full second passes with the one-shot running, yet axis 0 still needs all ten reads: only
  // reads end a count.
  machine_advance_us(1000000);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inp(GAME_PORT) & 1, 1) << i;
  EXPECT_EQ(inp(GAME_PORT) & 1, 0);
  // An absent axis keeps its bit set through every read, so count_reads gives up at its limit.
  EXPECT_EQ(count_reads(2), 0);  // 70,000 reads
  EXPECT_EQ(count_reads(8), 0);  // never plugged in
}

TEST_F(GamePort, ButtonLinesReadZeroWhilePressed) {
  // Button n drives bit 4 + n, and a pressed button reads 0: buttons 0 and 3 clear 0x10 and 0x80,
  // leaving 0xF0 & ~0x90 = 0x60.
  EXPECT_EQ(inp(GAME_PORT) & 0xF0, 0xF0);
  gameport_set_button(0, true);
  gameport_set_button(3, true);
  EXPECT_EQ(inp(GAME_PORT) & 0xF0, 0x60);
  gameport_set_button(0, false);
  EXPECT_EQ(inp(GAME_PORT) & 0xF0, 0x70);
}

// Positions spread linearly over counts 50 to 950: -16384, a quarter of the way up, gives 50 + 900
// / 4 = 275. Values beyond the 16-bit range are held at the ends.
TEST_F(GamePort, HostPositionsSpanTheCounts) {
  const struct {
    int32_t position, count;
  } cases[] = {{-32768, 50}, {0, 500}, {32767, 950}, {-16384, 275}, {16384, 725}, {-99999, 50}, {99999, 950}};
  for (const auto& c : cases) EXPECT_EQ(gameport_count_for_position(c.position), c.count) << c.position;
}

TEST(DeviceScript, SetsTheDevicesOnTime) {
  MachineSettings s = headless_machine();
  s.six_axis = true;
  s.tracker = MachineSettings::Tracker::Script;
  // Script axes and buttons number from 1 and the game port's from 0. Joystick axis 1 at 50 (half
  // way up) gives count 725, axis 2 at -100 gives 50, and button 4 down clears 0x80.
  start(s, {"0.1 joystick axis 1 50", "0.1 joystick axis 2 -100", "0.1 joystick axis 3 absent",
            "0.1 joystick button 4 down", "0.1 sixaxis axis 6 -300", "0.1 sixaxis button 5 down",
            "0.1 tracker head -16384 330", "0.1 tracker puck 250 -250", "0.1 tracker button 3 down"});
  // Set directly before the script's time, so the count of 77 holds until the 0.1 s commands
  // replace it with an absent axis.
  gameport_set_axis(2, 77);
  machine_advance_us(50000);
  EXPECT_EQ(count_reads(1), 0);  // not yet
  EXPECT_EQ(count_reads(4), 77);
  machine_advance_us(60000);
  EXPECT_EQ(count_reads(1), 725);
  EXPECT_EQ(count_reads(2), 50);
  EXPECT_EQ(count_reads(4), 0);
  EXPECT_EQ(inp(GAME_PORT) & 0xF0, 0x70);

  // Sixaxis axis 6 lands at offset 4 + 2 * 5 = 14, and button 5 sets bit 4 (0x10) of the byte at
  // offset 16.
  real_int(SIXAXIS_INTERRUPT, RealModeRegs{});
  EXPECT_EQ(word_at(SIXAXIS_BLOCK + 14), -300);
  EXPECT_EQ(conv_ptr(SIXAXIS_BLOCK + 16)[0], 0x10);

  // Function 5 writes 13 bytes of records: yaw at 0, pitch at 2, puck y at 8, puck x at 10 and a
  // button byte at 12, where button 3 is bit 2 (4).
  RealModeRegs r = mouse_call(HEADTRACKER_GROUP << 8 | 5);
  EXPECT_EQ(lo16(r.ecx), 13);
  EXPECT_EQ(word_at(EXCHANGE), -16384);
  EXPECT_EQ(word_at(EXCHANGE + 2), 330);
  EXPECT_EQ(word_at(EXCHANGE + 8), -250);  // puck y
  EXPECT_EQ(word_at(EXCHANGE + 10), 250);  // puck x
  EXPECT_EQ(conv_ptr(EXCHANGE + 12)[0], 4);
  machine_shutdown();
}

TEST(DeviceScript, RefusesBadCommands) {
  const char* const JOYSTICK_USAGE =
      "line 1: expected joystick axis <1-4> <-100..100|absent> or joystick button <1-4> down|up";
  const char* const SIXAXIS_USAGE =
      "line 1: expected sixaxis axis <1-6> <-32768..32767> or sixaxis button <1-6> down|up";
  const char* const TRACKER_USAGE =
      "line 1: expected tracker head <yaw> <pitch>, tracker puck <x> <y> or tracker button <1-3> down|up";
  const struct {
    const char* line;
    const char* error;  // empty: accepted
  } cases[] = {
      {"1 joystick axis 4 -100", ""},
      {"1 joystick axis 1 absent", ""},
      {"1 joystick button 1 up", ""},
      {"1 sixaxis axis 1 -32768", ""},
      {"1 sixaxis button 6 down", ""},
      {"1 tracker head 1 -1", ""},
      {"1 tracker button 3 up", ""},
      {"1 joystick axis 5 0", JOYSTICK_USAGE},
      {"1 joystick axis 1 101", JOYSTICK_USAGE},
      {"1 joystick button 0 down", "line 1: expected joystick button <1-4> down|up"},
      {"1 joystick button 1", "line 1: expected joystick button <1-4> down|up"},
      {"1 sixaxis axis 2 40000", SIXAXIS_USAGE},
      {"1 sixaxis button 7 down", "line 1: expected sixaxis button <1-6> down|up"},
      {"1 tracker head 1", TRACKER_USAGE},
      {"1 tracker nod 1 2", TRACKER_USAGE},
      {"1 tracker button 4 down", "line 1: expected tracker button <1-3> down|up"},
  };
  // An empty expected error means the line must parse to exactly one device command.
  for (const auto& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    bool ok = parse_input_script(c.line, commands, error);
    EXPECT_EQ(ok, c.error[0] == 0) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
    if (ok) {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].kind, ScriptCommand::Device);
    }
  }
}

TEST(SixAxis, ResidentOnlyWhenTheSettingsAskForIt) {
  start(headless_machine());
  // With six_axis off, the interrupt reaches no driver and its refresh count stays 0.
  real_int(SIXAXIS_INTERRUPT, RealModeRegs{});
  EXPECT_EQ(sixaxis_refresh_count(), 0);

  MachineSettings s = headless_machine();
  s.six_axis = true;
  start(s);
  const uint8_t* block = conv_ptr(SIXAXIS_BLOCK, SIXAXIS_BLOCK_BYTES);
  EXPECT_EQ(block[0], SIXAXIS_INTERRUPT);
  const int16_t values[6] = {-7, 7, SIXAXIS_FULL, -SIXAXIS_FULL, INT16_MAX, INT16_MIN};
  for (int a = 0; a < 6; ++a) sixaxis_set_axis(a, values[a]);
  sixaxis_set_button(0, true);
  sixaxis_set_button(5, true);
  EXPECT_EQ(word_at(SIXAXIS_BLOCK + 4), 0);  // the driver writes only when asked
  real_int(SIXAXIS_INTERRUPT, RealModeRegs{});
  EXPECT_EQ(sixaxis_refresh_count(), 1);
  for (int a = 0; a < 6; ++a) EXPECT_EQ(word_at(SIXAXIS_BLOCK + 4 + 2 * a), values[a]) << a;
  // Buttons 0 and 5 set bits 0 and 5 of the first button byte: 0x01 | 0x20 = 0x21.
  const uint8_t bits[4] = {0x21, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(block + 16, block + 20), std::vector<uint8_t>(bits, bits + 4));
  EXPECT_EQ(block[0], SIXAXIS_INTERRUPT);
  machine_shutdown();
}

TEST(HeadTracker, AbsentByDefault) {
  start(headless_machine());
  // With no tracker, nothing in the group answers and AX comes back as it went in.
  RealModeRegs r = mouse_call(HEADTRACKER_GROUP << 8 | 0x7F);
  EXPECT_EQ(lo16(r.eax), HEADTRACKER_GROUP << 8 | 0x7F);
  EXPECT_EQ(lo16(mouse_call(0).eax), 0xFFFF);  // the mouse driver answers as before
  machine_shutdown();
}

TEST(HeadTracker, AnswersItsFunctionGroup) {
  MachineSettings s = headless_machine();
  s.tracker = MachineSettings::Tracker::Script;
  start(s);
  // A present tracker answers the presence check with AL and AH swapped.
  EXPECT_EQ(lo16(mouse_call(HEADTRACKER_GROUP << 8 | 0x7F).eax), 0x7F00 | HEADTRACKER_GROUP);
  EXPECT_EQ(lo16(mouse_call(0x607F).eax), 0x607F);  // another group: nobody answers

  RealModeRegs r = mouse_call(HEADTRACKER_GROUP << 8 | 3);
  EXPECT_EQ(lo16(r.eax), 0);
  // Function 3 fills the exchange area with these records and returns their length in CX.
  const std::vector<uint8_t> expected = {4, 1, 1, 0, 4, 4, 0x10, 0x01, 2, 6, 2, 7, 2, 0};
  ASSERT_EQ(lo16(r.ecx), expected.size());
  const uint8_t* records = conv_ptr(EXCHANGE, 14);
  EXPECT_EQ(std::vector<uint8_t>(records, records + 14), expected);
  EXPECT_EQ(lo16(mouse_call(HEADTRACKER_GROUP << 8 | 4).eax), 0);

  headtracker_set_head(3200, -40);
  mouse_call(HEADTRACKER_GROUP << 8 | 5);
  EXPECT_EQ(word_at(EXCHANGE), 3200);
  EXPECT_EQ(word_at(EXCHANGE + 2), -40);
  // Function 8 with this BX recentres on the current pose, so later readings count from 3200, -40.
  r = mouse_call(HEADTRACKER_GROUP << 8 | 8, 3 << 8 | 1);
  EXPECT_EQ(hi8(r.eax), 0);
  EXPECT_EQ(headtracker_recentre_count(), 1);
  headtracker_set_head(3300, -40);
  mouse_call(HEADTRACKER_GROUP << 8 | 5);
  EXPECT_EQ(word_at(EXCHANGE), 100);  // from the new centre
  EXPECT_EQ(word_at(EXCHANGE + 2), 0);

  // Failing the presence function makes the tracker look absent, answering exactly as in
  // AbsentByDefault.
  headtracker_fail_function(4);
  EXPECT_NE(lo16(mouse_call(HEADTRACKER_GROUP << 8 | 4).eax), 0);
  headtracker_fail_function(0x7F);
  EXPECT_EQ(lo16(mouse_call(HEADTRACKER_GROUP << 8 | 0x7F).eax), HEADTRACKER_GROUP << 8 | 0x7F);
  machine_shutdown();
}

TEST(HeadTracker, FollowsTheMouseWhileRightCtrlIsHeld) {
  MachineSettings s = headless_machine();
  s.tracker = MachineSettings::Tracker::Mouse;
  start(s, {"0.01 key Right Ctrl down", "0.01 mouse move 10 -5", "0.01 mouse left down", "0.02 key Right Ctrl up",
            "0.02 mouse left up", "0.02 mouse move 3 4", "0.03 key Right Ctrl down", "0.03 mouse move -1000 0"});
  // Resets the mouse driver before any scripted event so its motion counters start at zero.
  mouse_call(0);  // reset the mouse driver
  // 15 ms passes the 0.01 s events but not the 0.02 s ones, so Right Ctrl is still held.
  machine_advance_us(15000);
  EXPECT_EQ(keyboard_pending(), 0u);  // Right Ctrl stays with the tracker
  RealModeRegs motion = mouse_call(0x0B);
  EXPECT_EQ(lo16(motion.ecx), 0);
  EXPECT_EQ(lo16(mouse_call(3).ebx) & 1, 0);  // the click went to the puck
  mouse_call(HEADTRACKER_GROUP << 8 | 5);
  // Mouse motion while Right Ctrl is held goes to the head: yaw runs against x mickeys, pitch with
  // y mickeys.
  EXPECT_EQ(word_at(EXCHANGE), -10 * HEADTRACKER_YAW_PER_MICKEY);
  EXPECT_EQ(word_at(EXCHANGE + 2), -5 * HEADTRACKER_PITCH_PER_MICKEY);
  EXPECT_EQ(conv_ptr(EXCHANGE + 12)[0], 1);

  machine_advance_us(10000);
  // With Right Ctrl released at 0.02 s, the 3, 4 move reaches the mouse driver instead of the
  // tracker.
  motion = mouse_call(0x0B);
  EXPECT_EQ(int16_t(lo16(motion.ecx)), 3);
  EXPECT_EQ(int16_t(lo16(motion.edx)), 4);
  mouse_call(HEADTRACKER_GROUP << 8 | 5);
  EXPECT_EQ(conv_ptr(EXCHANGE + 12)[0], 0);

  machine_advance_us(10000);
  mouse_call(HEADTRACKER_GROUP << 8 | 5);
  // A -1000 x move becomes a large positive yaw, held at HEADTRACKER_YAW_RANGE.
  EXPECT_EQ(word_at(EXCHANGE), HEADTRACKER_YAW_RANGE);  // held at the end of its range
  machine_shutdown();
}

TEST(MachineSettings, ReadTheInputDeviceSettings) {
  const char* const names[] = {"VD_JOYSTICK", "VD_SIXAXIS", "VD_TRACKER"};
  // The three variables are saved first and restored after the cases, so later tests see the
  // environment as it was.
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  using J = MachineSettings::HostJoystick;
  using T = MachineSettings::Tracker;
  const struct {
    const char* joystick;
    const char* six_axis;
    const char* tracker;
    J want_joystick;
    bool want_six_axis;
    T want_tracker;
    const char* warning;
  } cases[] = {
      {nullptr, nullptr, nullptr, J::Auto, false, T::None, ""},
      {"on", "1", "mouse", J::On, true, T::Mouse, ""},
      {"off", "0", "script", J::Off, false, T::Script, ""},
      {"auto", nullptr, "none", J::Auto, false, T::None, ""},
      {"yes", "2", "glasses", J::Auto, false, T::None,
       "VD_JOYSTICK: expected auto, on or off, got 'yes'\nVD_SIXAXIS: expected 1 or 0, got '2'\n"
       "VD_TRACKER: expected none, mouse or script, got 'glasses'\n"},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.joystick, c.six_axis, c.tracker};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    testing::internal::CaptureStderr();
    MachineSettings s = machine_settings_from_env();
    // Each unrecognised value leaves its setting at the default and adds one warning line, in
    // variable order.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(s.host_joystick, c.want_joystick);
    EXPECT_EQ(s.six_axis, c.want_six_axis);
    EXPECT_EQ(s.tracker, c.want_tracker);
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}
