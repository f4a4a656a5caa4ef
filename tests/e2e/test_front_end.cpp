// The real program walks the screens headless on the starter data: from the intro through one
// mission launch to the credits and out.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/png_read.h"
#include "tools/datagen.h"
#include "tools/screens_writer.h"

namespace fs = std::filesystem;

namespace {

// The picture as the display shows it: each 6-bit component c as c << 2 | c >> 4.
std::vector<uint8_t> displayed(const std::vector<uint8_t>& pixels, const datagen::Palette& palette) {
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = palette[size_t(pixels[i]) * 3 + c];
      rgb[i * 3 + c] = static_cast<uint8_t>(v << 2 | v >> 4);
    }
  return rgb;
}

TEST(FrontEnd, WalksTheScreensThroughOneMissionAndQuits) {
  const fs::path start = fs::temp_directory_path() / ("vd_e2e_front_" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(datagen::build_starter_data(start.string()));
  const fs::path captures = start / "captures";
  fs::create_directories(captures);
  // Each stand-in screen stays a second; the mission is under way well before 20 s (the drop
  // picture shows only while it loads, which takes no machine time). The exit key twice ends
  // the mission; the debriefing then shows over the picture of the way home.
  std::ofstream(start / "script.txt") << "20 key Escape down\n20.1 key Escape up\n"
                                         "20.5 key Escape down\n20.6 key Escape up\n"
                                         "21.9 capture win\n";
  const std::string command = "cd '" + start.string() +
                              "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=120 VD_INPUT=script.txt "
                              "VD_CAPTURE=captures '" VD_TEST_BINARY_DIR "/vandrake' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string console;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string walk =
      "Screen 21 (Intro)\n"
      "Screen 14 (Station)\n"
      "Screen 1 (Ship room)\n"
      "Screen 9 (Results)\n"
      "Screen 27 (Debriefing)\n"
      "Screen 13 (Holoprojector)\n"
      "Screen 1 (Ship room)\n"
      "Screen 14 (Station)\n"
      "Screen 26 (Closing)\n"
      "Screen 24 (Credits)\n"
      "Closing Graphics\n";
  EXPECT_NE(console.find(walk), std::string::npos) << console;

  const datagen::Palette palette = datagen::transition_palette();
  EXPECT_TRUE(png_matches((captures / "win.png").string(), 640, 480,
                          displayed(datagen::make_return_picture(), palette)));
  fs::remove_all(start);
}

}  // namespace
