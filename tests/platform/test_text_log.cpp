// The machine's text log (VD_TEXT_LOG): every drawn text as a line with the frame it is drawn
// into, its position as the caller gave it, and its colour.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/font_writer.h"

namespace {

class TextLog : public testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_test_dir("vd_textlog");
    MachineSettings s = headless_machine();
    s.text_log = (dir / "text.log").string();
    machine_init(s);
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    ASSERT_TRUE(datagen::write_font_pcx((dir / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir / "svgafont.pcx").string(), 16));
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    graphics_init();
  }
  void TearDown() override {
    start_headless_machine();  // closes the log
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

}  // namespace

TEST_F(TextLog, EachTextIsLoggedWithTheFrameItIsDrawnInto) {
  present_frame();
  present_frame();
  draw_text("ABC", 10, 20, 255);
  present_frame();
  draw_text_hi("two\nlines", 600, 470, 254);  // as given: 640x480 coordinates, even off screen
  draw_text("", 0, 0, 1);
  // Another program reading the log sees a frame's texts once the frame is presented.
  const auto on_disk = [&] {
    std::ifstream in(dir / "text.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(on_disk(), "3 10 20 255 ABC\n");
  present_frame();
  EXPECT_EQ(on_disk(), "3 10 20 255 ABC\n4 600 470 254 two\\nlines\n4 0 0 1 \n");
  EXPECT_EQ(read_file(dir / "text.log"), "3 10 20 255 ABC\n4 600 470 254 two\\nlines\n4 0 0 1 \n");
}

TEST_F(TextLog, ANewMachineStartsTheLogAfresh) {
  draw_text("old", 1, 1, 1);
  MachineSettings s = headless_machine();
  s.text_log = (dir / "text.log").string();
  machine_init(s);
  draw_text("new", 2, 2, 2);
  EXPECT_EQ(read_file(dir / "text.log"), "1 2 2 2 new\n");
}

TEST_F(TextLog, WithoutTheSettingNothingIsWritten) {
  start_headless_machine();
  draw_text("ABC", 10, 20, 255);
  EXPECT_FALSE(std::filesystem::exists(dir / "text.log"));
}
