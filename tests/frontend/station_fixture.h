// The main road's screens under test: the starter pictures and planets in a folder made once
// per test program, a start folder of the test's own, and a headless machine that plays an
// input script on the virtual clock and logs the texts drawn.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/screen.h"
#include "machine/dosfs.h"
#include "platform/controls.h"
#include "platform/fixmath.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/fixture_file.h"
#include "tools/campaign_writer.h"
#include "tools/font_writer.h"
#include "tools/station_pictures.h"

class StationScreensTest : public FrontEndTest {
 protected:
  // The pictures, the planets of worlds 1 and 2, world 1's descriptions and an empty world 6.
  static const std::filesystem::path& data_folder() {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
      const fs::path d = fs::temp_directory_path() / ("vd_station_data_" + std::to_string(::getpid()));
      fs::remove_all(d);
      std::atexit([] {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("vd_station_data_" + std::to_string(::getpid())), ignored);
      });
      fs::create_directories(d / "world_6");
      vd_test::require_written(datagen::write_front_end_pictures((d / "SCREENS").string()), d / "SCREENS");
      vd_test::require_written(datagen::write_planets(d.string()), d);
      vd_test::require_written(datagen::write_mission_descriptions((d / "world_1" / "misdesc.txt").string(),
                                                                   {"The first mission.", "The second mission."}),
                               d / "world_1" / "misdesc.txt");
      vd_test::require_written(datagen::write_font_pcx((d / "font.pcx").string(), 8), d / "font.pcx");
      vd_test::require_written(datagen::write_font_pcx((d / "svgafont.pcx").string(), 16), d / "svgafont.pcx");
      return d;
    }();
    return dir;
  }

  void SetUp() override { start(""); }
  void TearDown() override {
    key_close();
    FrontEndTest::TearDown();
  }

  // A fresh machine playing `script` (the input script's lines), quitting after `quit_after`
  // machine seconds when that is not negative.
  void start(const std::string& script, double quit_after = -1) {
    namespace fs = std::filesystem;
    if (dir_.empty()) dir_ = fresh_test_dir("station");
    else key_close();
    vd_test::write_fixture(dir_ / "script.txt", script);
    MachineSettings settings = headless_machine();
    settings.text_log = (dir_ / "texts.log").string();
    settings.input_script = (dir_ / "script.txt").string();
    settings.quit_after = quit_after;
    if (net_port_base_ != 0) settings.net_port_base = net_port_base_;
    for (int i = 0; i < 4; ++i) settings.com[i] = com_[i];
    machine_init(settings);
    reset_all();
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    ASSERT_EQ(dos_chdir(data_folder().c_str()), 0);
    const std::string data = dos_getcwd();
    data_dirs[7] = data;
    for (int d = 12; d <= 17; ++d) data_dirs[d] = data;
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    init_trig_tables();
    svga_mode = 1;
    frame_buffer = frame_memory;
    init_controls(&controls);
  }

  std::string text_log() const {
    machine_flush_text_log();
    std::ifstream in(dir_ / "texts.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether the log holds a text at this place and colour.
  bool logged(int x, int y, int colour, const std::string& text) const {
    const std::string line = " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(colour) + " " +
                             text + "\n";
    return text_log().find(line) != std::string::npos;
  }
  // The frame number of the first line with this text, 0 when none.
  int frame_of(const std::string& text) const {
    std::istringstream in(text_log());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      int frame, x, y, colour;
      std::string rest;
      fields >> frame >> x >> y >> colour;
      std::getline(fields, rest);
      if (rest == " " + text) return frame;
    }
    return 0;
  }

  std::filesystem::path dir_;
  int net_port_base_ = 0;  // the stand-in network's ports when not 0 (the default's otherwise)
  std::string com_[4];     // the serial ports' far ends (none: no UART)
};
