/*
 * Tests the host side of the machine: the input-script parser, the virtual and real clocks, the
 * quit hook, delivery of script commands to the input listener, captures written as PNG, the PNG
 * writer on its own, and the settings read from the environment. Tests on the HostTest fixture
 * each get a fresh folder and a machine started by machine_init. Starting again resets time, the
 * quit request, the script position and the last picture, and several tests depend on that.
 * TearDown removes the hooks before shutting the machine down, so no later test calls a lambda
 * that captured an earlier test's locals.
 */
#include "machine/machine.h"
#include "machine/png.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "tests/support/png_read.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// A written PNG read back: its header's bit depth and colour type, and its pixels.
struct Png {
  // Filled by read_png_rgb from the decoded image, not from the header bytes.
  int width = 0, height = 0;
  // Taken straight from IHDR; a depth of 8 with colour type 2 is eight-bit RGB without alpha,
  // which is what the capture test expects.
  int depth = 0, color = 0;
  std::vector<uint8_t> rgb;
};

// Gtest ASSERTs here return only from this function, so every caller checks HasFatalFailure before
// trusting the Png. The file is read whole so the IHDR fields can be taken by fixed offset.
void read_png(const fs::path& path, Png& png) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  // The signature, then IHDR first: length, type, width, height, depth, colour type.
  ASSERT_GE(file.size(), 33u);
  // IHDR must be the first chunk; its type occupies bytes 12 to 15, after the 8-byte signature and
  // the 4-byte chunk length. The minimum of 33 bytes is 8 signature + 4 length + 4 type + 13 data
  // + 4 CRC.
  ASSERT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
  // Width takes bytes 16 to 19 and height bytes 20 to 23, so the bit depth sits at 24 and the
  // colour type at 25.
  png.depth = file[24];
  png.color = file[25];
  // Decodes the pixels separately, so a file with a good header but bad data still fails here.
  ASSERT_TRUE(read_png_rgb(path.string(), png.width, png.height, png.rgb));
}

// A picture whose every palette entry differs in all three components.
struct TestPicture {
  // Indexed picture with its own 256-entry RGB palette, used to check that the machine converts
  // indices through the palette.
  int width, height;
  std::vector<uint8_t> pixels, palette;
  // The palette is 768 bytes because it holds 256 entries of three bytes each.
  TestPicture(int w, int h) : width(w), height(h), pixels(size_t(w) * h), palette(768) {
    // Red rises, green falls and blue steps by 7, so a swapped or dropped channel changes the
    // output. For example, entry 11 is (11, 244, 80).
    for (int i = 0; i < 256; ++i) {
      palette[i * 3] = uint8_t(i);
      palette[i * 3 + 1] = uint8_t(255 - i);
      palette[i * 3 + 2] = uint8_t(i * 7 + 3);
    }
    // Each index is x*3 + y*5 truncated to a byte. Pixel (2, 1) gets 11, so its expected RGB is
    // (11, 244, 80).
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = uint8_t(x * 3 + y * 5);
  }
  // The HostPicture points into this object's vectors, so it is only good while the TestPicture
  // lives and its buffers keep their size.
  HostPicture host() const { return {width, height, pixels.data(), palette.data()}; }
  // Expands each index into its three palette bytes, giving width*height*3 bytes in row order, the
  // same layout the PNG decoder returns.
  std::vector<uint8_t> expected_rgb() const {
    std::vector<uint8_t> rgb;
    for (uint8_t p : pixels) rgb.insert(rgb.end(), &palette[p * 3], &palette[p * 3] + 3);
    return rgb;
  }
};

// Fixture for tests that start the machine; it leaves a clean machine and removes the test folder
// afterwards.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_test_dir("vd_host");
  }
  // Hooks are cleared before machine_shutdown because the lambdas tests install capture the test's
  // locals by reference.
  void TearDown() override {
    machine_set_quit_hook(nullptr);
    machine_set_input_listener(nullptr);
    machine_shutdown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// ---------------------------------------------------------------------------------------------
// Input script parsing.

struct GoodLine {
  // Input line; each remaining field holds the value expected after parsing it.
  const char* line;
  ScriptCommand::Kind kind;
  double at;
  int scancode, key;
  bool down;
  int dx, dy, button;
  const char* text;
};

// Key names match regardless of case and runs of blanks ("left   shift"), and a time may begin
// with a dot. A '#' starts a comment, and blanks just before it are dropped. For type, only the
// single blank after the word is taken as the separator, so "5 type   two" keeps "  two". The
// right mouse button is 1 and the left is 0.
TEST(InputScript, ParsesEachKindOfLine) {
  const GoodLine cases[] = {
      {"0 key Escape down", ScriptCommand::Key, 0, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true, 0, 0, 0, ""},
      {"1.5 key Left Shift up", ScriptCommand::Key, 1.5, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, 0, 0, 0, ""},
      {"2 key left   shift down", ScriptCommand::Key, 2, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, 0, 0, 0, ""},
      {"2.25 key a down # press A", ScriptCommand::Key, 2.25, SDL_SCANCODE_A, 'a', true, 0, 0, 0, ""},
      {"3 key Return up", ScriptCommand::Key, 3, SDL_SCANCODE_RETURN, SDLK_RETURN, false, 0, 0, 0, ""},
      {"3 key 7 down", ScriptCommand::Key, 3, SDL_SCANCODE_7, '7', true, 0, 0, 0, ""},
      {".5 key F1 down", ScriptCommand::Key, 0.5, SDL_SCANCODE_F1, SDLK_F1, true, 0, 0, 0, ""},
      {"\t4  key Keypad 8 down ", ScriptCommand::Key, 4, SDL_SCANCODE_KP_8, SDLK_KP_8, true, 0, 0, 0, ""},
      {"5 type Hello, World", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "Hello, World"},
      {"5 type go  # comment", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "go"},
      // Every console word can be typed: underscores, runs of blanks, leading blanks.
      {"5 type DEFAULT_PARALLAX", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "DEFAULT_PARALLAX"},
      {"5 type SKY   3", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "SKY   3"},
      {"5 type   two", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "  two"},
      {"6 mouse move -5 12", ScriptCommand::MouseMove, 6, 0, 0, false, -5, 12, 0, ""},
      {"7 mouse left down", ScriptCommand::MouseButton, 7, 0, 0, true, 0, 0, 0, ""},
      {"7 mouse right up", ScriptCommand::MouseButton, 7, 0, 0, false, 0, 0, 1, ""},
      {"8 capture title_screen", ScriptCommand::Capture, 8, 0, 0, false, 0, 0, 0, "title_screen"},
  };
  // Only the fields that belong to the expected kind are compared, so a zero in an unused column
  // means nothing.
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ScriptCommand> out;
    std::string error;
    ASSERT_TRUE(parse_input_script(c.line, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    const ScriptCommand& cmd = out[0];
    EXPECT_EQ(cmd.kind, c.kind);
    EXPECT_DOUBLE_EQ(cmd.at, c.at);
    if (c.kind == ScriptCommand::Key) {
      EXPECT_EQ(cmd.scancode, c.scancode);
      EXPECT_EQ(cmd.key, c.key);
    }
    if (c.kind == ScriptCommand::Key || c.kind == ScriptCommand::MouseButton) { EXPECT_EQ(cmd.down, c.down); }
    if (c.kind == ScriptCommand::MouseMove) {
      EXPECT_EQ(cmd.dx, c.dx);
      EXPECT_EQ(cmd.dy, c.dy);
    }
    if (c.kind == ScriptCommand::MouseButton) { EXPECT_EQ(cmd.button, c.button); }
    if (c.kind == ScriptCommand::Type || c.kind == ScriptCommand::Capture) { EXPECT_EQ(cmd.text, c.text); }
  }
}

TEST(InputScript, SkipsCommentsAndBlankLinesAndKeepsOrder) {
  std::vector<ScriptCommand> out;
  std::string error;
  // Comment lines, blank lines, blank-only lines and a CRLF ending all count as lines but yield no
  // command. The commands keep file order even though the second one's time is earlier.
  ASSERT_TRUE(parse_input_script("# start\n\n   \n1 key A down\r\n  # indented comment\n0.5 key A up\n",
                                 out, error))
      << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].down);
  EXPECT_DOUBLE_EQ(out[0].at, 1.0);
  EXPECT_FALSE(out[1].down);
  EXPECT_DOUBLE_EQ(out[1].at, 0.5);
}

// Times must be plain non-negative decimals, with no sign, exponent or second dot. A capture name
// may not carry a path. Line numbers count comment and blank lines too.
TEST(InputScript, ReportsTheFirstBadLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"x key A down", "line 1: bad time 'x'"},
      {"-1 key A down", "line 1: bad time '-1'"},
      {"1e3 key A down", "line 1: bad time '1e3'"},
      {"1.2.3 key A down", "line 1: bad time '1.2.3'"},
      {"2", "line 1: missing command"},
      {"1 jump", "line 1: unknown command 'jump'"},
      {"1 key Nosuchkey down", "line 1: unknown key 'Nosuchkey'"},
      {"1 key Left Shft down", "line 1: unknown key 'Left Shft'"},
      {"1 key A sideways", "line 1: expected down or up, got 'sideways'"},
      {"1 key down", "line 1: expected key <name> down|up"},
      {"1 type   ", "line 1: missing text to type"},
      {"1 mouse move 3", "line 1: expected mouse move <dx> <dy>"},
      {"1 mouse move a b", "line 1: expected mouse move <dx> <dy>"},
      {"1 mouse move 1 2 3", "line 1: expected mouse move <dx> <dy>"},
      {"1 mouse middle down", "line 1: expected mouse move, left or right"},
      {"1 mouse left", "line 1: expected mouse left|right down|up"},
      {"1 mouse right held", "line 1: expected mouse left|right down|up"},
      {"1 capture", "line 1: expected capture <name>"},
      {"1 capture two words", "line 1: expected capture <name>"},
      {"1 capture ../escape", "line 1: bad capture name '../escape'"},
      {"# header\n\n1 key A down\n2 key B dwn\n3 jump", "line 4: expected down or up, got 'dwn'"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::vector<ScriptCommand> out;
    std::string error;
    EXPECT_FALSE(parse_input_script(text, out, error));
    EXPECT_EQ(error, expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Machine time.

TEST_F(HostTest, VirtualClockSeventyFramesAreExactlyOneSecond) {
  // headless_machine uses the virtual clock (see InitKeepsTheSettings). There it starts at zero
  // and moves only when frames are presented or time is advanced.
  machine_init(headless_machine());
  EXPECT_EQ(machine_time_us(), 0);
  int64_t previous = 0;
  // A frame is 1,000,000/70 = 14,285.71 µs, so steps alternate between 14,285 and 14,286 as the
  // remainder carries. After 70 frames that totals exactly one second.
  for (int frame = 1; frame <= 70; ++frame) {
    machine_frame_presented();
    int64_t step = machine_time_us() - previous;
    EXPECT_TRUE(step == 14285 || step == 14286) << "frame " << frame << " step " << step;
    previous = machine_time_us();
  }
  EXPECT_EQ(machine_time_us(), 1000000);
  // Advancing adds whole microseconds directly. The 140 frames that follow are exactly two more
  // seconds, giving 3,000,250.
  machine_advance_us(250);
  EXPECT_EQ(machine_time_us(), 1000250);
  for (int frame = 0; frame < 140; ++frame) machine_frame_presented();
  EXPECT_EQ(machine_time_us(), 3000250);

  machine_init(headless_machine());  // a new start resets time and the frame remainder
  EXPECT_EQ(machine_time_us(), 0);
  // Seven frames make exactly 100,000 µs only if the fractional remainder was cleared along with
  // the time.
  for (int frame = 0; frame < 7; ++frame) machine_frame_presented();
  EXPECT_EQ(machine_time_us(), 100000);
}

// Headless settings without the virtual clock take real time, so only lower bounds can be checked
// here.
TEST_F(HostTest, RealClockSleepsAndPacesFrames) {
  MachineSettings s;
  s.display = DisplayKind::Headless;
  machine_init(s);
  int64_t before = machine_time_us();
  machine_advance_us(30000);
  EXPECT_GE(machine_time_us() - before, 30000);

  // Eight paced frames cross at least seven refresh boundaries.
  before = machine_time_us();
  // With pacing, each frame waits for a 70 Hz boundary. Eight frames span at least seven of them,
  // 7*1,000,000/70 = 100,000 µs.
  for (int i = 0; i < 8; ++i) machine_frame_presented();
  EXPECT_GE(machine_time_us() - before, 7 * 1000000 / 70);

  s.pacing = false;
  machine_init(s);
  before = machine_time_us();
  for (int i = 0; i < 50; ++i) machine_frame_presented();
  // Without pacing, 50 frames must finish in under half of the 700,000 µs that 49 paced intervals
  // would take, that is under 350,000 µs.
  EXPECT_LT(machine_time_us() - before, 49 * 1000000 / 70 / 2);
}

// ---------------------------------------------------------------------------------------------
// Quit.

TEST_F(HostTest, QuitAfterCallsTheHookOnceAtItsTime) {
  MachineSettings s = headless_machine();
  s.quit_after = 2.5;
  std::vector<int64_t> calls;
  machine_set_quit_hook([&] { calls.push_back(machine_time_us()); });
  machine_init(s);
  // 174 frames are 2,485,714 µs, still short of the 2.5 s limit, so a pump at this point must not
  // quit.
  for (int frame = 0; frame < 174; ++frame) machine_frame_presented();
  machine_pump();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(machine_quit_requested());
  // 175/70 is exactly 2.5, so the hook sees the time 2,500,000.
  machine_frame_presented();  // frame 175: exactly 2.5 s
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], 2500000);
  EXPECT_TRUE(machine_quit_requested());
  // Further frames, advances and explicit requests after the first quit do not call the hook
  // again.
  for (int frame = 0; frame < 70; ++frame) machine_frame_presented();
  machine_advance_us(1000000);
  machine_request_quit();
  EXPECT_EQ(calls.size(), 1u);

  // A new start clears the request; the hook stays installed.
  machine_init(s);
  EXPECT_FALSE(machine_quit_requested());
  // The hook also fires from machine_advance_us, and exactly at 2,500,000 µs: one microsecond
  // early does nothing.
  machine_advance_us(2499999);
  EXPECT_EQ(calls.size(), 1u);
  machine_advance_us(1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], 2500000);
}

TEST_F(HostTest, RequestQuitWithoutHookIsRemembered) {
  machine_init(headless_machine());
  EXPECT_FALSE(machine_quit_requested());
  machine_request_quit();
  EXPECT_TRUE(machine_quit_requested());
  int calls = 0;
  // A hook installed after the quit was already requested does not fire for a later request.
  machine_set_quit_hook([&] { ++calls; });
  machine_request_quit();
  EXPECT_EQ(calls, 0);  // only the first request calls the hook
}

// ---------------------------------------------------------------------------------------------
// Script delivery.

struct Seen {
  int64_t at;
  HostInputEvent event;
};

// Flattens an event to text so a whole sequence can be compared with readable expected strings;
// unknown kinds give "".
std::string describe(const HostInputEvent& e) {
  switch (e.kind) {
    case HostInputEvent::Key:
      return "key " + std::to_string(e.scancode) + "/" + std::to_string(e.key) + (e.down ? " down" : " up");
    case HostInputEvent::MouseMove:
      return "move " + std::to_string(e.dx) + " " + std::to_string(e.dy);
    case HostInputEvent::MouseButton:
      return "button " + std::to_string(e.button) + (e.down ? " down" : " up");
    case HostInputEvent::Text:
      return "text " + e.text;
  }
  return "";
}

TEST_F(HostTest, ScriptCommandsArriveInOrderAtTheirTimes) {
  fs::path script = dir_ / "input.txt";
  write_file(script,
             "# warm-up\n"
             "0.5 key Left Shift down\n"
             "0.5 mouse move 3 -4\n"
             "1 type aB1_\n"
             "0.75 mouse left down   # a line out of time order waits for its time\n"
             "2 key left shift up\n");
  // The script's lines are out of time order: the 0.75 s mouse press comes after the 1 s type
  // line.
  MachineSettings s = headless_machine();
  s.input_script = script.string();
  std::vector<Seen> seen;
  auto listen = [&] {  // after machine_init, which gives the slot to the keyboard and mouse
    machine_set_input_listener([&](const HostInputEvent& e) { seen.push_back({machine_time_us(), e}); });
  };
  machine_init(s);
  listen();
  // Eight steps of 250 ms reach 2 s, the time of the script's last line.
  for (int step = 0; step < 8; ++step) machine_advance_us(250000);

  const int SHIFT = SDL_SCANCODE_LSHIFT, SHIFT_KEY = SDLK_LSHIFT;
  // Delivery goes by time, with ties kept in file order, so the 0.75 s button arrives before the 1
  // s text. Typing expands each character into key down and up with SDL scancode/keycode pairs
  // ('a' is 4/97). A capital letter is wrapped in its own Shift press even while the script
  // already holds Shift down.
  const std::vector<std::pair<int64_t, std::string>> expected = {
      {500000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " down"},
      {500000, "move 3 -4"},
      {750000, "button 0 down"},
      {1000000, "key 4/97 down"},
      {1000000, "key 4/97 up"},
      {1000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " down"},
      {1000000, "key 5/98 down"},
      {1000000, "key 5/98 up"},
      {1000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " up"},
      {1000000, "key 30/49 down"},
      {1000000, "key 30/49 up"},
      // '_' is Shift and '-'.
      {1000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " down"},
      {1000000, "key 45/45 down"},
      {1000000, "key 45/45 up"},
      {1000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " up"},
      {2000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " up"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].at, expected[i].first) << i;
    EXPECT_EQ(describe(seen[i].event), expected[i].second) << i;
  }

  // A new start runs the script again from its beginning.
  seen.clear();
  // The listener has to be installed again after each machine_init.
  machine_init(s);
  listen();
  machine_advance_us(499999);
  EXPECT_TRUE(seen.empty());
  // One frame carries the time from 499,999 to at least 514,284, past 0.5 s, so both 0.5 s
  // commands arrive together.
  machine_frame_presented();
  EXPECT_EQ(seen.size(), 2u);
}

// Each unusable script produces exactly one stderr line and leaves machine_input_script_ok false.
// None of its commands run, not even a good first line in front of a bad one.
TEST_F(HostTest, AScriptThatCannotBeUsedIsReportedAndNotRun) {
  std::vector<Seen> seen;
  machine_set_input_listener([&](const HostInputEvent& e) { seen.push_back({machine_time_us(), e}); });
  fs::path bad = dir_ / "bad.txt";
  write_file(bad, "0 key A down\n1 jump\n");
  fs::path folder = dir_ / "scripts";
  fs::create_directories(folder);
  // A script that never ends is not read (before, it filled memory until the program aborted).
  fs::path endless = dir_ / "endless.txt";
  // A symlink to /dev/zero gives a file that reads forever, which has to be reported as too large.
  fs::create_symlink("/dev/zero", endless);
  const std::string absent = (dir_ / "absent.txt").string();

  const struct {
    std::string path, line;
  } cases[] = {
      {absent, "VD_INPUT: cannot read '" + absent + "'\n"},
      {bad.string(), "VD_INPUT: " + bad.string() + ": line 2: unknown command 'jump'\n"},
      {folder.string(), "VD_INPUT: '" + folder.string() + "' is a folder, not an input script\n"},
      {endless.string(), "VD_INPUT: '" + endless.string() + "' is too large for an input script\n"},
  };
  for (const auto& c : cases) {
    MachineSettings s = headless_machine();
    s.input_script = c.path;
    ::testing::internal::CaptureStderr();
    machine_init(s);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_FALSE(machine_input_script_ok()) << c.path;
    machine_advance_us(2000000);
    EXPECT_TRUE(seen.empty()) << c.path;
  }
  // The next machine with a good script (or none) is fine again.
  MachineSettings s = headless_machine();
  // Default headless settings have no input script, which counts as usable.
  machine_init(s);
  EXPECT_TRUE(machine_input_script_ok());
}

// ---------------------------------------------------------------------------------------------
// Pictures and captures.

TEST_F(HostTest, CaptureCommandWritesThePictureThroughThePalette) {
  // The nested capture folder does not exist yet, and the capture command has to create it.
  fs::path folder = dir_ / "shots" / "deep";  // created on demand
  write_file(dir_ / "input.txt", "0.1 capture first\n");
  MachineSettings s = headless_machine();
  s.input_script = (dir_ / "input.txt").string();
  s.capture_dir = folder.string();
  machine_init(s);

  TestPicture picture(200, 120);
  machine_show_picture(picture.host());
  // Six frames are 85,714 µs, short of the 0.1 s capture time. The seventh reaches exactly 100,000
  // µs.
  for (int frame = 0; frame < 6; ++frame) machine_frame_presented();
  EXPECT_FALSE(fs::exists(folder / "first.png"));
  machine_frame_presented();  // 7 frames = 0.1 s
  ASSERT_TRUE(fs::exists(folder / "first.png"));

  Png png;
  read_png(folder / "first.png", png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 200);
  EXPECT_EQ(png.height, 120);
  EXPECT_EQ(png.depth, 8);
  EXPECT_EQ(png.color, 2);  // RGB
  // Checks every pixel of the capture against the palette lookup of the shown indices.
  EXPECT_TRUE(png.rgb == picture.expected_rgb());
}

TEST_F(HostTest, CaptureKeepsTheLastPictureAndFailsWithoutOne) {
  machine_init(headless_machine());
  // With no picture shown yet, a capture fails and writes no file.
  EXPECT_FALSE(machine_capture((dir_ / "none.png").string()));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));

  TestPicture first(4, 3), second(3, 2);
  // Pixel (0, 0) has index 0, so this changes the first red byte of the expected capture to 0x12.
  second.palette[0] = 0x12;
  machine_show_picture(first.host());
  machine_show_picture(second.host());
  // Changing the first picture after it was shown must not affect the capture, which is of the
  // second picture anyway.
  first.pixels.assign(first.pixels.size(), 9);  // the machine keeps its own copy
  ASSERT_TRUE(machine_capture((dir_ / "last.png").string()));
  Png png;
  read_png(dir_ / "last.png", png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  EXPECT_TRUE(png.rgb == second.expected_rgb());
  EXPECT_EQ(png.rgb[0], 0x12);

  // A direct capture does not create missing folders, unlike the capture folder setting.
  EXPECT_FALSE(machine_capture((dir_ / "no_such_folder" / "x.png").string()));

  machine_init(headless_machine());  // a new start forgets the picture
  EXPECT_FALSE(machine_capture((dir_ / "again.png").string()));
}

TEST(PngWriter, WritesPicturesThatReadBackAndRefusesBadOnes) {
  const fs::path dir = fresh_test_dir("vd_png");
  // Four RGB pixels for a 2x2 image: red, green, blue, then one mixed colour.
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  ASSERT_TRUE(png_write_rgb((dir / "small.png").string(), 2, 2, rgb));
  Png png;
  read_png(dir / "small.png", png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 2);
  EXPECT_EQ(png.height, 2);
  EXPECT_TRUE(png.rgb == std::vector<uint8_t>(rgb, rgb + 12));

  struct Bad {
    const char* name;
    int width, height;
    const uint8_t* pixels;
  };
  // Each bad call must fail without leaving a partial file. The too-large case would need
  // 100000*100000*3 bytes of pixels.
  const Bad bad[] = {{"zero width", 0, 2, rgb},
                     {"negative height", 2, -1, rgb},
                     {"no pixels", 2, 2, nullptr},
                     {"too large", 100000, 100000, rgb}};
  for (const Bad& b : bad) {
    const fs::path path = dir / "bad.png";
    EXPECT_FALSE(png_write_rgb(path.string(), b.width, b.height, b.pixels)) << b.name;
    EXPECT_FALSE(fs::exists(path)) << b.name;
  }
  EXPECT_FALSE(png_write_rgb((dir / "no_such_folder" / "x.png").string(), 2, 2, rgb));
  fs::remove_all(dir);
}

TEST(PngWriter, CompressesAFlatPicture) {
  // A 320x200 screen of two colours is 192,000 bytes of RGB; compressed it is a few hundred.
  const fs::path dir = fresh_test_dir("vd_png");
  std::vector<uint8_t> rgb(size_t(320) * 200 * 3);
  // (i/3) % 320 is the pixel's x: the left half gets red 200, the right half red 20, and green and
  // blue stay 0.
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = (i / 3) % 320 < 160 ? 200 : 20;
  ASSERT_TRUE(png_write_rgb((dir / "flat.png").string(), 320, 200, rgb.data()));
  // The raw data is 192,000 bytes, so staying under 4000 shows the data is compressed.
  EXPECT_LT(fs::file_size(dir / "flat.png"), 4000u);
  Png png;
  read_png(dir / "flat.png", png);
  EXPECT_TRUE(png.rgb == rgb);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Settings from the environment.

class EnvGuard {
 public:
  // Saves and unsets every variable the settings reader looks at, so each case sees only the
  // variables it sets itself.
  EnvGuard() {
    for (const char* name : NAMES) {
      if (const char* v = std::getenv(name)) saved_[name] = v;
      unsetenv(name);
    }
  }
  // Restores each saved value, or unsets names that were absent, so the test process's environment
  // is as it was before.
  ~EnvGuard() {
    for (const char* name : NAMES) {
      auto it = saved_.find(name);
      if (it != saved_.end()) {
        setenv(name, it->second.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  // DISPLAY and WAYLAND_DISPLAY are included because either one switches the default display to a
  // window.
  static constexpr const char* NAMES[] = {"DISPLAY",     "WAYLAND_DISPLAY", "VD_DISPLAY", "VD_CLOCK",
                                          "VD_QUIT_AFTER", "VD_INPUT",      "VD_CAPTURE", "VD_MEMORY",
                                          "VD_PACING",   "VD_TEXT_LOG"};
  std::map<std::string, std::string> saved_;
};

struct SettingsCase {
  std::vector<std::pair<const char*, const char*>> env;
  // Checks only the fields the case is about; warning is the exact text expected on stderr, empty
  // for none.
  std::function<bool(const MachineSettings&)> holds;
  std::string warning;
};

TEST(MachineSettings, ReadsTheEnvironment) {
  using S = const MachineSettings&;
  const SettingsCase cases[] = {
      {{},
       [](S s) {
         // Defaults: headless, real clock, no quit time (negative), no script, capture folder or
         // text log, 16 MiB of memory, and pacing on.
         return s.display == DisplayKind::Headless && s.clock == ClockKind::Real && s.quit_after < 0 &&
                s.input_script.empty() && s.capture_dir.empty() && s.text_log.empty() && s.memory_bytes == 16u << 20 && s.pacing;
       },
       ""},
      {{{"DISPLAY", ":0"}}, [](S s) { return s.display == DisplayKind::Window; }, ""},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, [](S s) { return s.display == DisplayKind::Window; }, ""},
      {{{"DISPLAY", ""}}, [](S s) { return s.display == DisplayKind::Headless; }, ""},
      {{{"DISPLAY", ":0"}, {"VD_DISPLAY", "headless"}}, [](S s) { return s.display == DisplayKind::Headless; }, ""},
      {{{"VD_DISPLAY", "window"}}, [](S s) { return s.display == DisplayKind::Window; }, ""},
      {{{"DISPLAY", ":0"}, {"VD_DISPLAY", "full"}},
       [](S s) { return s.display == DisplayKind::Window; },
       "VD_DISPLAY: expected window or headless, got 'full'\n"},
      {{{"VD_CLOCK", "virtual"}}, [](S s) { return s.clock == ClockKind::Virtual; }, ""},
      {{{"VD_CLOCK", "real"}}, [](S s) { return s.clock == ClockKind::Real; }, ""},
      {{{"VD_CLOCK", "x"}},
       [](S s) { return s.clock == ClockKind::Real; },
       "VD_CLOCK: expected real or virtual, got 'x'\n"},
      {{{"VD_QUIT_AFTER", "2.5"}}, [](S s) { return s.quit_after == 2.5; }, ""},
      {{{"VD_QUIT_AFTER", "0"}}, [](S s) { return s.quit_after == 0; }, ""},
      {{{"VD_QUIT_AFTER", "-3"}}, [](S s) { return s.quit_after < 0; }, "VD_QUIT_AFTER: expected seconds, got '-3'\n"},
      {{{"VD_QUIT_AFTER", "soon"}},
       [](S s) { return s.quit_after < 0; },
       "VD_QUIT_AFTER: expected seconds, got 'soon'\n"},
      {{{"VD_INPUT", "/tmp/in.txt"}, {"VD_CAPTURE", "shots"}, {"VD_TEXT_LOG", "text.log"}},
       [](S s) { return s.input_script == "/tmp/in.txt" && s.capture_dir == "shots" && s.text_log == "text.log"; },
       ""},
      {{{"VD_MEMORY", "32"}}, [](S s) { return s.memory_bytes == 32u << 20; }, ""},
      {{{"VD_MEMORY", "0"}},
       [](S s) { return s.memory_bytes == 16u << 20; },
       "VD_MEMORY: expected megabytes 1 to 4095, got '0'\n"},
      {{{"VD_MEMORY", "8MB"}},
       [](S s) { return s.memory_bytes == 16u << 20; },
       "VD_MEMORY: expected megabytes 1 to 4095, got '8MB'\n"},
      {{{"VD_MEMORY", "99999999999"}},
       [](S s) { return s.memory_bytes == 16u << 20; },
       "VD_MEMORY: expected megabytes 1 to 4095, got '99999999999'\n"},
      {{{"VD_PACING", "off"}}, [](S s) { return !s.pacing; }, ""},
      {{{"VD_PACING", "on"}}, [](S s) { return s.pacing; }, ""},
      {{{"VD_PACING", "slow"}}, [](S s) { return s.pacing; }, "VD_PACING: expected on or off, got 'slow'\n"},
  };
  // The guard is built inside the loop, so each case's variables are undone before the next case
  // runs.
  for (const SettingsCase& c : cases) {
    std::string label;
    // The label lists the variables as name=value pairs so a failing case can be recognised in the
    // output.
    for (const auto& [name, value] : c.env) label += std::string(name) + "=" + value + " ";
    SCOPED_TRACE(label);
    EnvGuard guard;
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    ::testing::internal::CaptureStderr();
    // A bad value is reported and the default kept: with DISPLAY set, VD_DISPLAY=full still gives
    // a window, and a bad VD_MEMORY leaves 16 MiB.
    MachineSettings s = machine_settings_from_env();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_TRUE(c.holds(s));
  }
}

TEST_F(HostTest, InitKeepsTheSettings) {
  MachineSettings s = headless_machine();
  s.memory_bytes = 5u << 20;
  s.capture_dir = "x";
  machine_init(s);
  // The clock here is the one that headless_machine chose, since s did not change it.
  EXPECT_EQ(machine_settings().clock, ClockKind::Virtual);
  EXPECT_EQ(machine_settings().display, DisplayKind::Headless);
  EXPECT_EQ(machine_settings().memory_bytes, 5u << 20);
  EXPECT_EQ(machine_settings().capture_dir, "x");
}

}  // namespace
