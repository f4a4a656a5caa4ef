// The settings screens under test: the station fixture's data folder with the settings
// screens' pictures added, the control presets in the start folder, and helpers for the
// little-endian settings files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tests/frontend/station_fixture.h"
#include "tools/controls_writer.h"
#include "tools/settings_pictures.h"

class SettingsScreensTest : public StationScreensTest {
 protected:
  void SetUp() override {
    static const bool pictures = datagen::write_settings_pictures((data_folder() / "SCREENS").string());
    ASSERT_TRUE(pictures);
    StationScreensTest::SetUp();
    ASSERT_TRUE(datagen::write_control_files(dir_.string()));
  }

  static std::string words(std::initializer_list<int32_t> values) {
    std::string bytes;
    for (int32_t v : values)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((uint32_t(v) >> (8 * k)) & 0xFF));
    return bytes;
  }
  std::vector<int32_t> read_words(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> out;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
      out.push_back(int32_t(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                            uint32_t(bytes[i + 3]) << 24));
    return out;
  }
  // The number of the last frame with any text.
  int last_frame() const {
    std::istringstream in(text_log());
    std::string line;
    int last = 0;
    while (std::getline(in, line)) last = std::max(last, std::atoi(line.c_str()));
    return last;
  }
  // The frames in which the text was drawn at (x, y) in that colour.
  int count_at(int x, int y, int colour, const std::string& text) const {
    const std::string line = " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(colour) + " " +
                             text + "\n";
    const std::string log = text_log();
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
};
