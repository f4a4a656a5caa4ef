// The real program walks the main road headless on the starter data: the station, the ship
// room, the holoprojector, a launch, a walk into the mission's win zone, the results, the
// debriefing, the next mission, and back through the station to the credits and out.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/audio_capture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/png_read.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

// The capture is the reviewed picture tests/e2e/golden/<name> (VD_UPDATE_GOLDEN=1 keeps the
// capture as the new one).
void expect_golden(const fs::path& capture, const std::string& name) {
  const fs::path golden = fs::path(VD_TEST_SOURCE_DIR) / "tests" / "e2e" / "golden" / name;
  if (std::getenv("VD_UPDATE_GOLDEN")) fs::copy_file(capture, golden, fs::copy_options::overwrite_existing);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png_rgb(capture.string(), w, h, rgb)) << capture;
  EXPECT_TRUE(png_matches(golden.string(), w, h, rgb)) << capture << " differs from " << golden;
}

TEST(FrontEnd, WalksTheMainRoadThroughOneMissionAndQuits) {
  const fs::path start = fs::temp_directory_path() / ("vd_e2e_front_" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  // The patrol mission, whose win zone lies ahead of the start, in place of the first.
  ASSERT_TRUE(patrolmission::install(start));
  // The light laser's shot and the mission's win cue become tones of their own pitches.
  constexpr double SHOT_HZ = 3100, WIN_HZ = 1300;
  ASSERT_TRUE(datagen::write_wav((start / "GAMEDATA" / "SOUND8" / "smlasr2.wav").string(), tone_pcm(SHOT_HZ, 0.3)));
  ASSERT_TRUE(datagen::write_wav((start / "GAMEDATA" / "CUES" / "W1M1WIN.wav").string(), tone_pcm(WIN_HZ, 0.8)));
  const fs::path captures = start / "captures";
  fs::create_directories(captures);
  // A mouse move is twice the cursor's; the first puts the cursor in the corner, (10, 10).
  const std::string script = std::string(SKIP_INTRO) +
                             "0.5 mouse move -2000 -2000\n"
                             "2 capture station\n"
                             "2.5 mouse move 140 440\n"   // (80, 230): go on campaign
                             "3 mouse left down\n3.1 mouse left up\n"
                             "6 mouse move 200 -100\n"    // (180, 180): launch
                             "6.5 mouse move 440 -60\n"   // (400, 150): holoprojector
                             "7 mouse left down\n7.1 mouse left up\n"
                             "9 capture holoprojector\n"
                             "9.5 mouse move -740 100\n"  // (30, 200): launch
                             "10 mouse left down\n10.1 mouse left up\n"
                             // The drop picture after the launch film stays for
                             // one frame while the mission loads, from 12.149 s.
                             "12.155 capture trandrop\n"
                             // The mission starts near 12.2 s; its win zone lies
                             // ahead of the start.
                             "14 key Up down\n17 key Up up\n"
                             "15 mouse left down\n15.1 mouse left up\n"  // a shot

                             "18 key Escape down\n18.1 key Escape up\n"
                             "19.5 mouse move 1040 0\n"   // (550, 200): the results' exit
                             "20 mouse left down\n20.1 mouse left up\n"
                             // The way-home picture between the results and the
                             // debriefing: one frame, from 20.064 s.
                             "20.07 capture transwin\n"
                             // (330, 450): the debriefing's way to the planet view
                             // (where the holoprojector's own button does nothing)
                             "20.5 mouse move -440 500\n"
                             "21 mouse left down\n21.1 mouse left up\n"
                             "22 mouse move 190 -74\n"    // (425, 413): next mission
                             "22.5 mouse left down\n22.6 mouse left up\n"
                             "23.5 mouse move 350 -626\n"  // (600, 100): exit
                             "24 mouse left down\n24.1 mouse left up\n"
                             "25 mouse move -600 700\n"    // (300, 450): back to the station
                             "25.5 mouse left down\n25.6 mouse left up\n" +
                             leave_from_station(29);
  vd_test::write_fixture(start / "script.txt", script);
  const std::string command = "cd '" + start.string() +
                              "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=120 VD_INPUT=script.txt "
                              "VD_TEXT_LOG=texts.log VD_CAPTURE=captures VD_CD=disc VD_AUDIO_CAPTURE=heard.wav '" VD_TEST_BINARY_DIR
                              "/vandrake' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string console;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::ifstream log_file(start / "texts.log");
  std::stringstream log_text;
  log_text << log_file.rdbuf();
  const std::string log = log_text.str();
  // Mission 22, which the win opened, as the world's descriptions give it.
  std::ifstream descriptions(start / "GAMEDATA" / "world_1" / "misdesc.txt");
  std::string line22;
  for (int i = 0; i < 22; ++i) std::getline(descriptions, line22);
  const std::string mission22 = " 94 123 252 " + line22 + "\\n\n";
  // The texts in the order the walk meets them.
  const std::string walk[] = {
      " 16 216 255 Go on Campaign\n",       // the station
      " 171 274 255 Launch\n",              // the ship room's launch
      " 171 290 255 Mission\n",
      " 353 176 255 Holoprojector\n",
      " 9 139 255 Launch\n",                // the holoprojector's launch
      " 12 2 252 MISSION COMPLETE PRESS ESC TO EXIT\n",  // the win zone reached
      " 92 170 5 MISSION COMPLETE\n",       // the results
      " 40 120 4 NEW EQUIPMENT:\n",
      " 50 130 4 18Pack\n",
      " 300 380 5 0 kills\n",
      " 40 60 252 Mission Debriefing\n",  // the debriefing
      " 402 387 255 Next Mission\n",        // the holoprojector again
      mission22,
      " 268 444 255 Return to Space Station\n",
      " 200 430 255 Warning: ESC exits to DOS\n",
  };
  size_t at = 0;
  for (const std::string& text : walk) {
    const size_t found = log.find(text, at);
    EXPECT_NE(found, std::string::npos) << text;
    if (found != std::string::npos) at = found;
  }
  const std::string stand_ins = "Freeing Credits\n"
                                "Closing Graphics\n";
  EXPECT_NE(console.find(stand_ins), std::string::npos) << console;

  expect_golden(captures / "station.png", "station.png");
  expect_golden(captures / "holoprojector.png", "holoprojector.png");
  expect_golden(captures / "trandrop.png", "trandrop.png");
  expect_golden(captures / "transwin.png", "transwin.png");

  // What was heard, a tenth of a second at a time: the disc's music (peaks above 4000) in the
  // holoprojector and in the mission before the walk starts, where nothing else sounds; the
  // launch film's quieter sound in between, with the music held.
  const std::vector<int16_t> heard = captured_left(start / "heard.wav");
  struct Stretch {
    double from, to;
    int least, most;
    const char* what;
  } stretches[] = {
      {7.5, 9.5, 4000, 32767, "the music in the holoprojector"},
      {10.3, 11.9, 1, 3999, "the launch film's sound"},
      {12.5, 13.9, 4000, 32767, "the music in the mission"},
  };
  for (const Stretch& s : stretches)
    for (double t = s.from; t < s.to - 0.05; t += 0.1) {
      const int peak = captured_peak(heard, t, t + 0.1);
      EXPECT_GE(peak, s.least) << s.what << " at " << t << " s";
      EXPECT_LE(peak, s.most) << s.what << " at " << t << " s";
    }
  // The shot fired on the walk at 15 s, and the win cue once the zone is reached, before the
  // exit at 18 s; neither before (the tones' own pitches sound at a few hundred at most
  // otherwise).
  const double shot = tone_heard_at(heard, SHOT_HZ, 0, 1500), win = tone_heard_at(heard, WIN_HZ, 0, 5000);
  EXPECT_GE(shot, 14.95) << "the shot";
  EXPECT_LE(shot, 15.2) << "the shot";
  EXPECT_GT(win, 14) << "the win cue";
  EXPECT_LT(win, 18) << "the win cue";
  fs::remove_all(start);
}

}  // namespace
