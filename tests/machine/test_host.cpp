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

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// A PNG reader just good enough for what the writer makes: checks every chunk CRC, walks the
// stored deflate blocks and the Adler-32, and undoes filter 0.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t bitwise_crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct Png {
  uint32_t width = 0, height = 0;
  int depth = 0, color = 0, compression = 0, filter = 0, interlace = 0;
  int stored_blocks = 0;
  std::vector<uint8_t> rgb;
};

void decode_png(const std::vector<uint8_t>& file, Png& png) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(file.size(), 8u);
  ASSERT_TRUE(std::equal(signature, signature + 8, file.begin()));
  std::vector<uint8_t> z;
  bool ended = false;
  for (size_t pos = 8; pos < file.size();) {
    ASSERT_FALSE(ended) << "data after IEND";
    ASSERT_LE(pos + 12, file.size());
    uint32_t len = be32(&file[pos]);
    ASSERT_LE(pos + 12 + len, file.size());
    std::string type(file.begin() + pos + 4, file.begin() + pos + 8);
    const uint8_t* data = &file[pos + 8];
    EXPECT_EQ(be32(data + len), bitwise_crc(&file[pos + 4], len + 4)) << type;
    if (type == "IHDR") {
      ASSERT_EQ(len, 13u);
      png.width = be32(data);
      png.height = be32(data + 4);
      png.depth = data[8];
      png.color = data[9];
      png.compression = data[10];
      png.filter = data[11];
      png.interlace = data[12];
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + len;
  }
  ASSERT_TRUE(ended);

  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ(z[0] & 0x0F, 8);  // deflate
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
  std::vector<uint8_t> raw;
  size_t pos = 2;
  for (bool last = false; !last;) {
    ASSERT_LE(pos + 5, z.size());
    last = z[pos] & 1;
    ASSERT_EQ((z[pos] >> 1) & 3, 0) << "not a stored block";
    uint16_t len = uint16_t(z[pos + 1] | z[pos + 2] << 8);
    uint16_t nlen = uint16_t(z[pos + 3] | z[pos + 4] << 8);
    ASSERT_EQ(uint16_t(~nlen), len);
    ASSERT_LE(pos + 5 + len, z.size());
    raw.insert(raw.end(), z.begin() + pos + 5, z.begin() + pos + 5 + len);
    pos += 5 + len;
    ++png.stored_blocks;
  }
  ASSERT_EQ(pos + 4, z.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(be32(&z[pos]), b << 16 | a);

  size_t row = size_t(png.width) * 3;
  ASSERT_EQ(raw.size(), (row + 1) * png.height);
  for (uint32_t y = 0; y < png.height; ++y) {
    ASSERT_EQ(raw[y * (row + 1)], 0) << "filter of row " << y;
    png.rgb.insert(png.rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
  }
}

std::vector<uint8_t> read_file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A picture whose every palette entry differs in all three components.
struct TestPicture {
  int width, height;
  std::vector<uint8_t> pixels, palette;
  TestPicture(int w, int h) : width(w), height(h), pixels(size_t(w) * h), palette(768) {
    for (int i = 0; i < 256; ++i) {
      palette[i * 3] = uint8_t(i);
      palette[i * 3 + 1] = uint8_t(255 - i);
      palette[i * 3 + 2] = uint8_t(i * 7 + 3);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = uint8_t(x * 3 + y * 5);
  }
  HostPicture host() const { return {width, height, pixels.data(), palette.data()}; }
  std::vector<uint8_t> expected_rgb() const {
    std::vector<uint8_t> rgb;
    for (uint8_t p : pixels) rgb.insert(rgb.end(), &palette[p * 3], &palette[p * 3] + 3);
    return rgb;
  }
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_test_dir("vd_host");
  }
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
  const char* line;
  ScriptCommand::Kind kind;
  double at;
  int scancode, key;
  bool down;
  int dx, dy, button;
  const char* text;
};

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
      {"5 type  go  # comment", ScriptCommand::Type, 5, 0, 0, false, 0, 0, 0, "go"},
      {"6 mouse move -5 12", ScriptCommand::MouseMove, 6, 0, 0, false, -5, 12, 0, ""},
      {"7 mouse left down", ScriptCommand::MouseButton, 7, 0, 0, true, 0, 0, 0, ""},
      {"7 mouse right up", ScriptCommand::MouseButton, 7, 0, 0, false, 0, 0, 1, ""},
      {"8 capture title_screen", ScriptCommand::Capture, 8, 0, 0, false, 0, 0, 0, "title_screen"},
  };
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
  ASSERT_TRUE(parse_input_script("# start\n\n   \n1 key A down\r\n  # indented comment\n0.5 key A up\n",
                                 out, error))
      << error;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].down);
  EXPECT_DOUBLE_EQ(out[0].at, 1.0);
  EXPECT_FALSE(out[1].down);
  EXPECT_DOUBLE_EQ(out[1].at, 0.5);
}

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
  machine_init(headless_machine());
  EXPECT_EQ(machine_time_us(), 0);
  int64_t previous = 0;
  for (int frame = 1; frame <= 70; ++frame) {
    machine_frame_presented();
    int64_t step = machine_time_us() - previous;
    EXPECT_TRUE(step == 14285 || step == 14286) << "frame " << frame << " step " << step;
    previous = machine_time_us();
  }
  EXPECT_EQ(machine_time_us(), 1000000);
  machine_advance_us(250);
  EXPECT_EQ(machine_time_us(), 1000250);
  for (int frame = 0; frame < 140; ++frame) machine_frame_presented();
  EXPECT_EQ(machine_time_us(), 3000250);

  machine_init(headless_machine());  // a new start resets time and the frame remainder
  EXPECT_EQ(machine_time_us(), 0);
  for (int frame = 0; frame < 7; ++frame) machine_frame_presented();
  EXPECT_EQ(machine_time_us(), 100000);
}

TEST_F(HostTest, RealClockSleepsAndPacesFrames) {
  MachineSettings s;
  s.display = DisplayKind::Headless;
  machine_init(s);
  int64_t before = machine_time_us();
  machine_advance_us(30000);
  EXPECT_GE(machine_time_us() - before, 30000);

  // Eight paced frames cross at least seven refresh boundaries.
  before = machine_time_us();
  for (int i = 0; i < 8; ++i) machine_frame_presented();
  EXPECT_GE(machine_time_us() - before, 7 * 1000000 / 70);

  s.pacing = false;
  machine_init(s);
  before = machine_time_us();
  for (int i = 0; i < 50; ++i) machine_frame_presented();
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
  for (int frame = 0; frame < 174; ++frame) machine_frame_presented();
  machine_pump();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(machine_quit_requested());
  machine_frame_presented();  // frame 175: exactly 2.5 s
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], 2500000);
  EXPECT_TRUE(machine_quit_requested());
  for (int frame = 0; frame < 70; ++frame) machine_frame_presented();
  machine_advance_us(1000000);
  machine_request_quit();
  EXPECT_EQ(calls.size(), 1u);

  // A new start clears the request; the hook stays installed.
  machine_init(s);
  EXPECT_FALSE(machine_quit_requested());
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
             "1 type aB1!\n"
             "0.75 mouse left down   # a line out of time order waits for its time\n"
             "2 key left shift up\n");
  MachineSettings s = headless_machine();
  s.input_script = script.string();
  std::vector<Seen> seen;
  auto listen = [&] {  // after machine_init, which gives the slot to the keyboard and mouse
    machine_set_input_listener([&](const HostInputEvent& e) { seen.push_back({machine_time_us(), e}); });
  };
  machine_init(s);
  listen();
  for (int step = 0; step < 8; ++step) machine_advance_us(250000);

  const int SHIFT = SDL_SCANCODE_LSHIFT, SHIFT_KEY = SDLK_LSHIFT;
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
      {2000000, "key " + std::to_string(SHIFT) + "/" + std::to_string(SHIFT_KEY) + " up"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].at, expected[i].first) << i;
    EXPECT_EQ(describe(seen[i].event), expected[i].second) << i;
  }

  // A new start runs the script again from its beginning.
  seen.clear();
  machine_init(s);
  listen();
  machine_advance_us(499999);
  EXPECT_TRUE(seen.empty());
  machine_frame_presented();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(HostTest, MissingOrBadScriptRunsWithoutIt) {
  std::vector<Seen> seen;
  machine_set_input_listener([&](const HostInputEvent& e) { seen.push_back({machine_time_us(), e}); });

  MachineSettings s = headless_machine();
  s.input_script = (dir_ / "absent.txt").string();
  ::testing::internal::CaptureStderr();
  machine_init(s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VD_INPUT: cannot read '" + s.input_script + "'\n");

  fs::path script = dir_ / "bad.txt";
  write_file(script, "0 key A down\n1 jump\n");
  s.input_script = script.string();
  ::testing::internal::CaptureStderr();
  machine_init(s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "VD_INPUT: " + s.input_script + ": line 2: unknown command 'jump'\n");
  machine_advance_us(2000000);
  EXPECT_TRUE(seen.empty());

  // A script that never ends is not read (before, it filled memory until the program aborted).
  fs::path endless = dir_ / "endless.txt";
  fs::create_symlink("/dev/zero", endless);
  s.input_script = endless.string();
  ::testing::internal::CaptureStderr();
  machine_init(s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "VD_INPUT: '" + s.input_script + "' is too large for an input script\n");
}

// ---------------------------------------------------------------------------------------------
// Pictures and captures.

TEST_F(HostTest, CaptureCommandWritesThePictureThroughThePalette) {
  fs::path folder = dir_ / "shots" / "deep";  // created on demand
  write_file(dir_ / "input.txt", "0.1 capture first\n");
  MachineSettings s = headless_machine();
  s.input_script = (dir_ / "input.txt").string();
  s.capture_dir = folder.string();
  machine_init(s);

  // 200 x 120 needs more than one stored block.
  TestPicture picture(200, 120);
  machine_show_picture(picture.host());
  for (int frame = 0; frame < 6; ++frame) machine_frame_presented();
  EXPECT_FALSE(fs::exists(folder / "first.png"));
  machine_frame_presented();  // 7 frames = 0.1 s
  ASSERT_TRUE(fs::exists(folder / "first.png"));

  Png png;
  decode_png(read_file_bytes(folder / "first.png"), png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 200u);
  EXPECT_EQ(png.height, 120u);
  EXPECT_EQ(png.depth, 8);
  EXPECT_EQ(png.color, 2);
  EXPECT_EQ(png.compression, 0);
  EXPECT_EQ(png.filter, 0);
  EXPECT_EQ(png.interlace, 0);
  EXPECT_EQ(png.stored_blocks, 2);
  EXPECT_TRUE(png.rgb == picture.expected_rgb());
}

TEST_F(HostTest, CaptureKeepsTheLastPictureAndFailsWithoutOne) {
  machine_init(headless_machine());
  EXPECT_FALSE(machine_capture((dir_ / "none.png").string()));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));

  TestPicture first(4, 3), second(3, 2);
  second.palette[0] = 0x12;
  machine_show_picture(first.host());
  machine_show_picture(second.host());
  first.pixels.assign(first.pixels.size(), 9);  // the machine keeps its own copy
  ASSERT_TRUE(machine_capture((dir_ / "last.png").string()));
  Png png;
  decode_png(read_file_bytes(dir_ / "last.png"), png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_TRUE(png.rgb == second.expected_rgb());
  EXPECT_EQ(png.rgb[0], 0x12);

  EXPECT_FALSE(machine_capture((dir_ / "no_such_folder" / "x.png").string()));

  machine_init(headless_machine());  // a new start forgets the picture
  EXPECT_FALSE(machine_capture((dir_ / "again.png").string()));
}

TEST(PngWriter, EncodesSmallPicturesAndRejectsBadSizes) {
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  std::vector<uint8_t> file = png_encode_rgb(2, 2, rgb);
  Png png;
  decode_png(file, png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.width, 2u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.stored_blocks, 1);
  EXPECT_TRUE(png.rgb == std::vector<uint8_t>(rgb, rgb + 12));
  // The IEND chunk has a well-known CRC.
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(be32(&file[file.size() - 4]), 0xAE426082u);

  EXPECT_TRUE(png_encode_rgb(0, 2, rgb).empty());
  EXPECT_TRUE(png_encode_rgb(2, -1, rgb).empty());
  EXPECT_TRUE(png_encode_rgb(2, 2, nullptr).empty());
  EXPECT_TRUE(png_encode_rgb(100000, 100000, rgb).empty());  // too large for one IDAT chunk
}

TEST(PngWriter, FillsStoredBlocksUpToTheirLimit) {
  // One row of width 21845 is 1 + 65535 bytes: a full block and one byte in a second.
  std::vector<uint8_t> rgb(size_t(21845) * 3, 7);
  Png png;
  decode_png(png_encode_rgb(21845, 1, rgb.data()), png);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(png.stored_blocks, 2);
  EXPECT_TRUE(png.rgb == rgb);
}

// ---------------------------------------------------------------------------------------------
// Settings from the environment.

class EnvGuard {
 public:
  EnvGuard() {
    for (const char* name : NAMES) {
      if (const char* v = std::getenv(name)) saved_[name] = v;
      unsetenv(name);
    }
  }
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
  static constexpr const char* NAMES[] = {"DISPLAY",     "WAYLAND_DISPLAY", "VD_DISPLAY", "VD_CLOCK",
                                          "VD_QUIT_AFTER", "VD_INPUT",      "VD_CAPTURE", "VD_MEMORY",
                                          "VD_PACING",   "VD_TEXT_LOG"};
  std::map<std::string, std::string> saved_;
};

struct SettingsCase {
  std::vector<std::pair<const char*, const char*>> env;
  std::function<bool(const MachineSettings&)> holds;
  std::string warning;
};

TEST(MachineSettings, ReadsTheEnvironment) {
  using S = const MachineSettings&;
  const SettingsCase cases[] = {
      {{},
       [](S s) {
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
  for (const SettingsCase& c : cases) {
    std::string label;
    for (const auto& [name, value] : c.env) label += std::string(name) + "=" + value + " ";
    SCOPED_TRACE(label);
    EnvGuard guard;
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    ::testing::internal::CaptureStderr();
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
  EXPECT_EQ(machine_settings().clock, ClockKind::Virtual);
  EXPECT_EQ(machine_settings().display, DisplayKind::Headless);
  EXPECT_EQ(machine_settings().memory_bytes, 5u << 20);
  EXPECT_EQ(machine_settings().capture_dir, "x");
}

}  // namespace
