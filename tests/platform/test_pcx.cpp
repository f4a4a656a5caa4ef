// PCX reading, ".pal" palettes and screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh directory that is both the DOS current directory and data_dirs[0],
// with the mode, brightness, screenshot counter and frame reset, so no test sees another's files
// or state.
class Pcx : public testing::Test {
 protected:
  void SetUp() override {
    // Makes each EXPECT_EXIT re-run the test binary for that one test instead of forking this
    // process, so the child starts the machine through its own SetUp.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    dir = fresh_test_dir("vd_pcx");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    // Screenshots are written under data_dirs[0], as the failure message in
    // ScreenshotThatCannotBeWrittenSaysSoOnce shows, so this keeps them inside the test directory.
    data_dirs[0] = dos_getcwd();
    svga_mode = 0;
    brightness = 0;
    screenshot_number = 0;
    // This flag holds back a repeated screenshot failure message; clearing it keeps one test's
    // failure from silencing the next test's first message.
    screenshot_failure_told = false;
    // Screenshots read the frame through frame_buffer; pointing it at a zeroed frame_memory gives
    // every test a known all-zero picture to start from.
    frame_buffer = frame_memory;
    std::memset(frame_memory, 0, FRAME_BYTES);
  }
  void TearDown() override {
    svga_mode = 0;
    brightness = 0;
    // Puts the DOS file layer's drives and directory back before the directory SetUp moved into is
    // deleted.
    dosfs_init();
    fs::remove_all(dir);
  }

  void write(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
  }
  std::string read(const std::string& name) {
    return read_file(dir / name);
  }

  fs::path dir;
};

// A 128-byte header with the given bounds, followed by raw run-length data.
std::string pcx_with_data(int xmin, int ymin, int xmax, int ymax, const std::string& data) {
  // Every field not set below stays zero; the loads in these tests show the loader accepts such a
  // header.
  std::string header(128, '\0');
  // Stores a 16-bit little-endian value: 639 (0x27F) becomes 0x7F then 0x02, and 0xFFFF becomes
  // 0xFF 0xFF.
  auto put = [&](int at, int v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>(v >> 8);
  };
  // In the PCX format, byte 0 is the manufacturer mark 10, byte 3 is the bits per pixel and byte
  // 65 is the number of planes.
  header[0] = 10;
  header[3] = 8;   // bits per pixel
  header[65] = 1;  // planes
  // The window fields sit at bytes 4 to 11. The picture is xmax-xmin+1 wide and ymax-ymin+1 high,
  // so (0,0,19,3) is 20x4.
  put(4, xmin);
  put(6, ymin);
  put(8, xmax);
  put(10, ymax);
  return header + data;
}

}  // namespace

TEST_F(Pcx, DecodesRunsLiteralsAndEscapes) {
  // A byte whose top two bits are set is a count: its low six bits give the run length and the
  // next byte is the value. C0h has a count of zero, so it is taken as a pixel. Any value of C0h
  // or more must therefore be written as C1h followed by the value. Tracing case 4: 01 gives 1, C2
  // C8 gives 200 twice, 02 gives 2, and C1 FF gives 255.
  struct Case {
    const char* what;
    int xmin, xmax;
    std::string data;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"C0h is a pixel, not a run", 0, 0, "\xC0", {192}},
      {"C1h 5 is one pixel of 5", 0, 0, "\xC1\x05", {5}},
      {"a run of three", 0, 2, "\xC3\x09", {9, 9, 9}},
      {"runs and literals mixed", 0, 4, "\x01\xC2\xC8\x02\xC1\xFF", {1, 200, 200, 2, 255}},
      {"a run that passes the end is cut there", 0, 1, "\xC5\x04", {4, 4}},
      {"width counts from xmin", 10, 12, "\x07\x08\x09", {7, 8, 9}},
  };
  // The same file name is rewritten for each case, and every load is freed before the next.
  for (const Case& c : cases) {
    write("p.pcx", pcx_with_data(c.xmin, 0, c.xmax, 0, c.data));
    int32_t width = 0, height = 0;
    uint8_t* picture = load_pcx("p.pcx", &width, &height);
    EXPECT_EQ(width, c.xmax - c.xmin + 1) << c.what;
    EXPECT_EQ(height, 1) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(picture, picture + width), c.pixels) << c.what;
    std::free(picture);
  }
}

TEST_F(Pcx, RunsContinueAcrossRowsAndTheTrailingPaletteIsIgnored) {
  // A run of 63 covers 3 rows of 20 and 3 pixels of the fourth.
  write("p.pcx", pcx_with_data(0, 0, 19, 3, std::string("\xFF\x06") + std::string(17, '\x02') + "\x0C" +
                                                 std::string(768, '\x55')));
  int32_t width = 0, height = 0;
  uint8_t* picture = load_pcx("p.pcx", &width, &height);
  // FF 06 is a run of 63 sixes: 60 fill rows 0 to 2 and 3 start row 3. The 17 literal twos finish
  // the 80 pixels. The 0Ch marker and its 768 palette bytes come after all the pixels and must not
  // become pixels.
  ASSERT_EQ(width * height, 80);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(picture[i], 6) << i;
  for (int i = 63; i < 80; ++i) EXPECT_EQ(picture[i], 2) << i;
  std::free(picture);
}

TEST_F(Pcx, LoadIntoFillsTheBufferAndLeavesTheRest) {
  write("p.pcx", datagen::encode_pcx(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, datagen::general_palette()));
  // The 10-byte buffer is 2 bytes larger than the 4x2 picture; those last 2 bytes must keep 0xEE.
  std::vector<uint8_t> buffer(10, 0xEE);
  load_pcx_into(buffer.data(), 10, "p.pcx");
  EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE}));
  // A buffer exactly width*height long is accepted, and its last byte holds the last pixel.
  load_pcx_into(buffer.data(), 8, "p.pcx");  // exactly the picture's size
  EXPECT_EQ(buffer[7], 8);
}

TEST_F(Pcx, PictureLargerThanItsBufferIsRefused) {
  write("big.pcx", datagen::encode_pcx(4, 2, std::vector<uint8_t>(8, 1), datagen::general_palette()));
  std::vector<uint8_t> buffer(7);
  // The buffer is one byte short of 4x2, so the program exits with code 1 and a message naming the
  // file and its size. The dot is escaped because the message is matched as a regular expression.
  EXPECT_EXIT(load_pcx_into(buffer.data(), 7, "big.pcx"), testing::ExitedWithCode(1), "big\\.pcx is 4x2");
}

TEST_F(Pcx, PictureThatEndsEarlyShowsColour255WhereItsDataIsMissing) {
  // An 8x1 picture whose data could have made it: every byte read past the end is 255.
  struct Case {
    const char* what;
    std::string data;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"data cut after a run", "\xC3\x01", {1, 1, 1, 255, 255, 255, 255, 255}},
      {"a run without its value", "\x02\xC4", {2, 255, 255, 255, 255, 255, 255, 255}},
      {"literals cut short", "\x05\x06", {5, 6, 255, 255, 255, 255, 255, 255}},
  };
  // Each cut-short case must also leave exactly one stdout line naming the file. The same file
  // loaded into a larger buffer fills only width*height bytes.
  for (const Case& c : cases) {
    write("short.pcx", pcx_with_data(0, 0, 7, 0, c.data));
    testing::internal::CaptureStdout();
    int32_t width = 0, height = 0;
    uint8_t* picture = load_pcx("short.pcx", &width, &height);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(width * height, 8) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(picture, picture + 8), c.pixels) << c.what;
    std::free(picture);
    // One line naming the file.
    EXPECT_NE(said.find("short.pcx"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;

    // The buffer is 8 picture bytes plus 2 that must stay 0x11.
    std::vector<uint8_t> buffer(10, 0x11);
    testing::internal::CaptureStdout();
    load_pcx_into(buffer.data(), 10, "short.pcx");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("short.pcx"), std::string::npos) << c.what;
    std::vector<uint8_t> expected = c.pixels;
    expected.insert(expected.end(), {0x11, 0x11});  // the buffer beyond the picture is left alone
    EXPECT_EQ(buffer, expected) << c.what;
  }
  // A whole picture says nothing.
  write("whole.pcx", pcx_with_data(0, 0, 7, 0, "\xC8\x03"));
  testing::internal::CaptureStdout();
  std::free(load_pcx("whole.pcx"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Pcx, HeaderThatIsIncompleteOrNotOfAnEightBitPictureIsRefusedByName) {
  // A valid 2x1 picture; each case spoils one header byte or truncates it, and both loaders must
  // stop with the same message.
  const std::string good = pcx_with_data(0, 0, 1, 0, "\x01\x02");
  auto with = [&](int at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"header cut short", good.substr(0, 127), "bad\\.pcx ends before its header is complete"},
      {"empty file", "", "bad\\.pcx ends before its header is complete"},
      {"4 bits per pixel", with(3, 4), "bad\\.pcx has 4 bits in 1 planes"},
      {"1 bit per pixel", with(3, 1), "bad\\.pcx has 1 bits in 1 planes"},
      {"three planes", with(65, 3), "bad\\.pcx has 8 bits in 3 planes"},
      {"no planes", with(65, 0), "bad\\.pcx has 8 bits in 0 planes"},
  };
  for (const Case& c : cases) {
    write("bad.pcx", c.bytes);
    EXPECT_EXIT(std::free(load_pcx("bad.pcx")), testing::ExitedWithCode(1), c.message) << c.what;
    std::vector<uint8_t> buffer(2);
    EXPECT_EXIT(load_pcx_into(buffer.data(), 2, "bad.pcx"), testing::ExitedWithCode(1), c.message) << c.what;
  }
}

TEST_F(Pcx, HeaderClaimingMoreThanTheDataCanMakeIsRefusedBeforeTheMemoryIsTaken) {
  // Two data bytes make at most one run of 63 pixels.
  struct Case {
    // The check is against the most the data could make, so short data that could still fill the
    // picture is loaded with 255 padding instead. Two bytes allow 63 pixels and three bytes allow
    // 64, while a header with no data allows none.
    const char* what;
    int xmax, ymax;
    std::string data;
    bool refused;
  } cases[] = {
      {"63 pixels from one run", 62, 0, "\xFF\x07", false},
      {"64 pixels from one run", 63, 0, "\xFF\x07", true},
      {"64 pixels from a run and a pixel", 63, 0, "\xFF\x07\x07", false},
      {"header only", 7, 7, "", true},
      {"65536 x 65536 from two bytes", 0xFFFF, 0xFFFF, "\xC1\x07", true},
  };
  for (const Case& c : cases) {
    write("claim.pcx", pcx_with_data(0, 0, c.xmax, c.ymax, c.data));
    if (c.refused) {
      const std::string message = "claim\\.pcx claims " + std::to_string(c.xmax + 1) + "x" +
                                  std::to_string(c.ymax + 1) + " pixels, more than its data can hold";
      EXPECT_EXIT(std::free(load_pcx("claim.pcx")), testing::ExitedWithCode(1), message) << c.what;
    } else {
      int32_t width = 0;
      uint8_t* picture = load_pcx("claim.pcx", &width);
      EXPECT_EQ(width, c.xmax + 1) << c.what;
      // The last pixel of the row is 7, so the run really reached the end of the row.
      EXPECT_EQ(picture[c.xmax], 7) << c.what;
      std::free(picture);
    }
  }
}

TEST_F(Pcx, PicturesAndPalettesLargerThanTheirFormatAreRefusedUnread) {
  // A link to an endless device is no file, and files one byte past the largest of their kind
  // are refused: a 640x480 picture of one-pixel runs with its palette, and a palette with its
  // 128 shade tables.
  const fs::path endless = dir / "endless.pcx";
  fs::create_symlink("/dev/zero", endless);
  fs::create_symlink("/dev/zero", dir / "endless.pal");
  // EXPECT_EXIT matches its pattern against stderr, so stdout is joined to stderr in the child.
  // That lets the pattern see both printed lines: the "not a file" line and the open failure.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_pcx("endless.pcx");
      },
      testing::ExitedWithCode(1), "endless\\.pcx is not a file\nCan't open endless\\.pcx for reading");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_palette("endless.pal");
      },
      testing::ExitedWithCode(1), "endless\\.pal is not a file\nCan't open endless\\.pal, for reading");
  // Each pixel written as a one-pixel run takes two bytes, and the palette takes 0Ch plus 768
  // bytes. So 128 + 2*640*480 + 769 is the largest picture file, and this one is a single byte
  // over it.
  write("big.pcx", pcx_with_data(0, 0, 639, 479, std::string(2 * 640 * 480 + 769 + 1, '\x01')));
  EXPECT_EXIT(load_pcx("big.pcx"), testing::ExitedWithCode(1), "big\\.pcx is too large for a picture");
  // The largest palette file is 768 colour bytes plus 128 tables of 256; this file is one byte
  // more.
  write("big.pal", std::string(768 + 128 * 256 + 1, '\0'));
  EXPECT_EXIT(load_palette("big.pal"), testing::ExitedWithCode(1), "big\\.pal is too large for a palette");
}

TEST_F(Pcx, MissingOrSizelessPictureStopsTheProgram) {
  EXPECT_EXIT(load_pcx("none.pcx"), testing::ExitedWithCode(1), "Can't open none\\.pcx for reading\\.");
  std::vector<uint8_t> buffer(4);
  EXPECT_EXIT(load_pcx_into(buffer.data(), 4, "none.pcx"), testing::ExitedWithCode(1),
              "Can't open none\\.pcx for reading\\.");
  // xmin 5 and xmax 4 give a width of 4-5+1 = 0.
  write("inside_out.pcx", pcx_with_data(5, 0, 4, 0, "\x01"));
  EXPECT_EXIT(load_pcx("inside_out.pcx"), testing::ExitedWithCode(1), "inside_out\\.pcx has no picture size");
}

TEST_F(Pcx, PaletteTakesSixBitColoursPlusBrightness) {
  struct Case {
    int32_t brightness;
    uint8_t stored;
    uint8_t expected;
  } cases[] = {
      {0, 252, 63}, {0, 255, 63}, {0, 7, 1}, {10, 252, 63}, {10, 0, 10}, {-10, 20, 0}, {-10, 255, 53},
  };
  for (const Case& c : cases) {
    std::string file(PALETTE_FILE_BYTES, '\0');
    for (int i = 0; i < 768; ++i) file[i] = static_cast<char>(c.stored);
    write("p.pal", file);
    brightness = c.brightness;
    load_palette("p.pal");
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], c.expected) << c.brightness << " " << int(c.stored) << " " << i;
  }
}

TEST_F(Pcx, ShadeTablesGoToBothCopiesWithColourZeroKept) {
  // The 128 shade tables of 256 bytes follow the 768 colour bytes.
  std::string file(PALETTE_FILE_BYTES, '\0');
  for (int t = 0; t < 128; ++t)
    for (int c = 0; c < 256; ++c) file[768 + t * 256 + c] = static_cast<char>((t * 7 + c * 3 + 1) & 0xFF);
  write("p.pal", file);
  load_palette("p.pal");
  for (int t = 0; t < 128; ++t) {
    ASSERT_NE(shade_tables[t], nullptr);
    // Entry 0 of every table loads as 0 whatever the file holds; for t=0 the file holds 0*7+0*3+1
    // = 1 there.
    EXPECT_EQ(shade_tables[t][0], 0) << t;
    EXPECT_EQ(shade_block[t * 256], 0) << t;
    for (int c = 1; c < 256; ++c) {
      ASSERT_EQ(shade_tables[t][c], (t * 7 + c * 3 + 1) & 0xFF) << t << " " << c;
      // shade_block is one contiguous copy of all tables, so table t starts at t*256 and must
      // match shade_tables[t] byte for byte.
      ASSERT_EQ(shade_block[t * 256 + c], shade_tables[t][c]) << t << " " << c;
    }
  }
}

TEST_F(Pcx, BadPaletteFilesStopTheProgram) {
  EXPECT_EXIT(load_palette("none.pal"), testing::ExitedWithCode(1), "Can't open none\\.pal, for reading\\.");
  write("short.pal", std::string(PALETTE_FILE_BYTES - 1, '\0'));
  EXPECT_EXIT(load_palette("short.pal"), testing::ExitedWithCode(1), "short\\.pal ends before");
}

TEST_F(Pcx, ScreenshotOfAFlatFrameHasTheDocumentedBytes) {
  std::memset(frame_memory, 7, LOW_WIDTH * LOW_HEIGHT);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  ASSERT_TRUE(save_screenshot());
  std::string file = read("screen00.pcx");

  std::string row;
  // A 320-pixel row of 7s is five runs of 63 (FF 07) plus a run of 5 (C5 07).
  for (int k = 0; k < 5; ++k) row += "\xFF\x07";
  row += "\xC5\x07";
  std::string expected_header(128, '\0');
  // The pairs are (offset, byte). Version 5 and encoding 1 sit at bytes 1 and 2. xmax 319 (0x13F)
  // is at bytes 8 and 9, ymax 199 at byte 10, and 75 at bytes 12 and 14. Bytes per line, 320
  // (0x140), are at 66 and 67, and 1 is at 68.
  const unsigned char fields[][2] = {{0, 10}, {1, 5}, {2, 1}, {3, 8}, {8, 0x3F}, {9, 1},  {10, 199},
                                     {12, 75}, {14, 75}, {65, 1}, {66, 0x40}, {67, 1}, {68, 1}};
  for (auto& f : fields) expected_header[f[0]] = static_cast<char>(f[1]);
  std::string expected = expected_header;
  for (int y = 0; y < 200; ++y) expected += row;
  expected += '\x0C';
  // The six-bit palette is written scaled to eight bits by a left shift of 2.
  for (int i = 0; i < 768; ++i) expected += static_cast<char>((i % 64) << 2);
  EXPECT_EQ(file, expected);
}

TEST_F(Pcx, ScreenshotRunsAndEscapes) {
  // Row 0: 200 | 200 200 | 5 | 192 ... ; runs stop at the row's end even when row 1 goes on.
  uint8_t* row0 = frame_memory;
  std::memset(row0, 9, 320);
  row0[0] = 200;
  row0[1] = 201;
  row0[2] = 201;
  row0[3] = 5;
  row0[4] = 192;
  std::memset(frame_memory + 320, 9, 320 * 199);
  ASSERT_TRUE(save_screenshot());
  std::string file = read("screen00.pcx");
  // 315 nines after column 4: five runs of 63 end exactly at the row's end.
  std::string row = std::string("\xC1\xC8\xC2\xC9\x05\xC1\xC0");
  for (int k = 0; k < 5; ++k) row += "\xFF\x09";
  EXPECT_EQ(file.substr(128, row.size()), row);
  EXPECT_EQ(file.substr(128 + row.size(), 2), "\xFF\x09");  // row 1 starts a run of its own
}

TEST_F(Pcx, HiResScreenshotReadsBackAsTheFrame) {
  svga_mode = 1;
  // Mixing i/7 with the row number gives short runs of changing lengths across all 640x480 pixels.
  for (int i = 0; i < FRAME_BYTES; ++i) frame_memory[i] = static_cast<uint8_t>((i / 7) ^ (i / 640));
  ASSERT_TRUE(save_screenshot());
  std::string file = read("screen00.pcx");
  // For the 640x480 mode, xmax is 639 and ymax is 479, the resolution byte is 150, and bytes per
  // line are 640.
  EXPECT_EQ(uint8_t(file[8]) | uint8_t(file[9]) << 8, 639);
  EXPECT_EQ(uint8_t(file[10]) | uint8_t(file[11]) << 8, 479);
  EXPECT_EQ(uint8_t(file[12]), 150);
  EXPECT_EQ(uint8_t(file[66]) | uint8_t(file[67]) << 8, 640);
  int32_t width = 0, height = 0;
  uint8_t* picture = load_pcx("screen00.pcx", &width, &height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  EXPECT_EQ(std::memcmp(picture, frame_memory, FRAME_BYTES), 0);
  std::free(picture);
}

TEST_F(Pcx, ScreenshotsNeverOverwriteAnExistingFile) {
  write("screen01.pcx", "keep me");
  // An upper-case name must also block its number; the counter ends at 5, one past the last number
  // used.
  write("SCREEN02.PCX", "and me");
  ASSERT_TRUE(save_screenshot());
  ASSERT_TRUE(save_screenshot());
  ASSERT_TRUE(save_screenshot());
  EXPECT_TRUE(fs::exists(dir / "screen00.pcx"));
  EXPECT_EQ(read("screen01.pcx"), "keep me");
  EXPECT_EQ(read("SCREEN02.PCX"), "and me");
  EXPECT_TRUE(fs::exists(dir / "screen03.pcx"));
  EXPECT_TRUE(fs::exists(dir / "screen04.pcx"));
  EXPECT_EQ(screenshot_number, 5);
}

TEST_F(Pcx, WithNoScreenshotNameLeftNothingIsWrittenAndThatIsSaidOnce) {
  const std::string start = data_dirs[0];
  // A start directory whose DOS name is 511 characters long: with the number it passes the
  // 512-character name, and cut there it would name the directory itself, which exists.
  fs::path deep = dir;
  // Builds a 509-character path whose DOS form, with its drive prefix, is 511 characters. Each
  // step adds a name and its separator, and no name passes 200 characters, within the usual
  // 255-byte name limit. With 202 left, a 200-character name would leave 1, which is only a
  // separator with an empty name. So 199 is taken, leaving 2 for a one-character name. At 201 or
  // less, the last name is left-1 characters long.
  for (size_t left = 509 - deep.string().size(); left > 0;) {
    const size_t part = left > 201 ? (left - 201 == 1 ? 199 : 200) : left - 1;
    deep /= std::string(part, 'd');
    left -= part + 1;
  }
  fs::create_directories(deep);
  ASSERT_EQ(dos_chdir(deep.c_str()), 0);
  const std::string deep_dos = dos_getcwd();
  ASSERT_EQ(deep_dos.size(), 511u);
  ASSERT_EQ(dos_chdir(start.c_str()), 0);

  struct Case {
    const char* what;
    std::string start_dir;
    int32_t first_number;
    int taken;  // screen00.pcx .. this many are already there
    int written;  // screenshots written before none is left
  } cases[] = {
      {"all 100 numbers taken", start, 0, 100, 0},
      {"the last numbers taken by this run's own screenshots", start, 98, 98, 2},
      {"a start directory whose name leaves no room", deep_dos, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Clears the previous case's screenshots so that each case counts only its own.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".pcx") fs::remove(entry.path());
    // Names are padded to two digits, screen00 to screen99.
    for (int n = 0; n < c.taken; ++n) write("screen" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".pcx", "x");
    data_dirs[0] = c.start_dir;
    // The search for a free name starts at this number.
    screenshot_number = c.first_number;
    for (int n = 0; n < c.written; ++n) ASSERT_TRUE(save_screenshot()) << c.what;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(save_screenshot()) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("No screenshot"), std::string::npos) << c.what;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    // Asked again: still nothing, and nothing more said.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(save_screenshot()) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().extension() == ".pcx") ++files;
    EXPECT_EQ(files, c.taken + c.written) << c.what;
    // Numbering never goes to three digits, even when all 100 names are taken.
    EXPECT_FALSE(fs::exists(dir / "screen100.pcx")) << c.what;
  }
}

TEST_F(Pcx, ScreenshotThatCannotBeWrittenSaysSoOnce) {
  const std::string start = dos_getcwd();
  // The folder does not exist, so the open fails and the expected message gives the full DOS name
  // tried.
  data_dirs[0] = start + "\\nowhere";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(save_screenshot());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "No screenshot: " + start + "\\nowhere\\screen00.pcx could not be written.\n");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // Pressed again: nothing written and nothing more said.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(save_screenshot());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Once one is written again, the next failure is said again.
  data_dirs[0] = start;
  // A successful screenshot clears the already-told state, so the next failure prints again.
  EXPECT_TRUE(save_screenshot());
  data_dirs[0] = start + "\\nowhere";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(save_screenshot());
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Pcx, ScreenshotOpensInAnIndependentReader) {
  // Skipped where ImageMagick's convert is not installed; it decodes the file independently into
  // PPM.
  if (std::system("convert -version 2>/dev/null | grep -q ImageMagick") != 0) GTEST_SKIP() << "no ImageMagick convert";
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 37 + i / 3) % 64);
  for (int mode : {0, 1}) {
    svga_mode = mode;
    const int width = mode ? 640 : 320, height = mode ? 480 : 200;
    // Every colour, long runs, runs that reach a row's end, and values that need escaping.
    for (int i = 0; i < width * height; ++i) {
      int x = i % width, y = i / width;
      // The top half runs x+y over every value 0 to 255 in short runs. The bottom half has bands
      // 70 columns wide, longer than one 63-pixel run, and many of its values are C0h or more,
      // which need escaping.
      frame_memory[i] = static_cast<uint8_t>(y < height / 2 ? (x + y) & 0xFF : (x / 70 * 40 + y / 5) & 0xFF);
    }
    std::string name = "screen0" + std::to_string(mode) + ".pcx";
    ASSERT_TRUE(save_screenshot());
    ASSERT_TRUE(fs::exists(dir / name));
    std::string command = "convert '" + (dir / name).string() + "' '" + (dir / "out.ppm").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string ppm = read("out.ppm");
    std::istringstream header(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    header >> magic >> w >> h >> max;
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_EQ(max, 255);
    // After the maximum value, one whitespace byte comes before the binary pixels, so the +1 skips
    // it.
    size_t at = static_cast<size_t>(header.tellg()) + 1;
    ASSERT_EQ(ppm.size(), at + size_t(width) * height * 3);
    int mismatches = 0;
    // Stops after five mismatches so a wrong file does not flood the log; each component is
    // compared with the palette entry scaled by 4.
    for (int i = 0; i < width * height && mismatches < 5; ++i)
      for (int k = 0; k < 3; ++k)
        if (uint8_t(ppm[at + i * 3 + k]) != uint8_t(palette[frame_memory[i] * 3 + k] << 2)) {
          ADD_FAILURE() << "mode " << mode << " pixel " << i << " component " << k;
          ++mismatches;
        }
  }
}
