// The real program around the missions: the intro's film and three pictures before the station,
// and the mission's wireframe map view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/audio_capture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/brief_writer.h"
#include "tools/frame_pictures.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"

namespace {

using namespace programrun;

class FrameRun : public ProgramRun {};

// Without input the opening film (about 4 s) is followed by the three pictures, 7 s each, then
// the film into the station; the station shows by 27.5 s, with the disc's music.
TEST_F(FrameRun, IntroShowsItsThreePicturesSevenSecondsApartThenTheStation) {
  ScopedEnv disc("VD_CD", "disc");
  ScopedEnv audio("VD_AUDIO_CAPTURE", "heard.wav");
  const std::string script = "2 capture intro_film\n6 capture intro_publisher\n12.5 capture intro_maker\n"
                             "13.5 capture intro_maker_later\n20 capture intro_title\n26.5 capture station_film\n"
                             "27.5 capture intro_station\n" +
                             leave_from_station(32);
  EXPECT_EQ(run(script, 45), 0);
  expect_capture("intro_publisher", 640, 480);
  expect_capture("intro_maker", 640, 480);
  expect_capture("intro_title", 640, 480);
  // The maker's picture appeared between 6 and 12.5 s and still shows a second later.
  expect_capture("intro_maker_later", 640, 480);
  // The opening film before the pictures and the film into the station after them, full width
  // and 350 rows high, each its own.
  std::vector<uint8_t> films[2];
  int i = 0;
  for (const char* film : {"intro_film", "station_film"}) {
    int w = 0, h = 0;
    films[i++] = capture_rgb(film, &w, &h);
    EXPECT_EQ(w, 640) << film;
    EXPECT_EQ(h, 350) << film;
  }
  EXPECT_NE(films[0], films[1]);
  const std::vector<LoggedText> log = text_log();
  ASSERT_FALSE(frames_of(log, "Go on Campaign").empty());
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
  // The music (peaks above 4000) starts with the station, not before: the title picture is
  // quiet.
  const std::vector<int16_t> heard = captured_left(start_ / "heard.wav");
  // The maker's voice with its picture, the publisher's picture silent.
  EXPECT_LT(captured_peak(heard, 6, 10), 100);
  EXPECT_GE(captured_peak(heard, 10.5, 13), 2000);
  for (double t = 15; t < 19.9; t += 0.1) EXPECT_LT(captured_peak(heard, t, t + 0.1), 4000) << "the title at " << t << " s";
  for (double t = 28.5; t < 31.9; t += 0.1) EXPECT_GE(captured_peak(heard, t, t + 0.1), 4000) << "the station at " << t << " s";
}

// View 3 of the patrol mission in place of world 1's first: the ground's wireframe, the markers, "YOU" and the
// compass inside the tactical picture's window.
TEST_F(FrameRun, MapViewDrawsTheGroundTheMarkersAndTheCompass) {
  ASSERT_TRUE(patrolmission::install(start_));
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "8 key F4 down\n8.1 key F4 up\n10 capture map_view\n"
                             "10.5 key Escape down\n10.6 key Escape up\n11 key Escape down\n11.1 key Escape up\n" +
                             walk_out_from_results(13);
  EXPECT_EQ(run(script, 40), 0);
  const std::vector<LoggedText> log = text_log();
  int compass = 0, you = 0;
  for (const LoggedText& t : log) {
    if (t.colour == 253 && (t.text == "N" || t.text == "S" || t.text == "E" || t.text == "W")) ++compass;
    if (t.colour == 253 && t.text == "YOU") ++you;
  }
  EXPECT_GT(compass, 0);
  EXPECT_GT(you, 0);
  expect_capture("map_view", 320, 200);
}

// The map view of the patrol mission at both resolutions: its markers, shaded from colours 5,
// 1, 4 and 3 by their distance, show bright on the black map. Every pixel of the map's window
// in one of the colours a marker can take (worked from the mission's palette and shade tables
// for the depth bands 0..27) is at least 160 of 255 in its strongest component (three quarters
// of a full 60 or 63 of 63, less the palette's nearest colour), and there are markers to see.
TEST_F(FrameRun, MapMarkersShowBrightAtBothResolutions) {
  ASSERT_TRUE(patrolmission::install(start_));
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "8 key F4 down\n8.1 key F4 up\n10 capture markers_320\n"
                             "10.5 key F1 down\n10.6 key F1 up\n11 key F9 down\n11.1 key F9 up\n"
                             "12 key F4 down\n12.1 key F4 up\n13 capture markers_640\n"
                             "13.5 key Escape down\n13.6 key Escape up\n14 key Escape down\n14.1 key Escape up\n" +
                             walk_out_from_results(16);
  EXPECT_EQ(run(script, 40), 0);
  const int sky = patrolmission::mission().sky;
  const auto palette = datagen::sky_palette(sky);
  const auto tables = datagen::sky_shade_tables(sky);
  std::set<std::array<uint8_t, 3>> shades;
  for (int colour : {5, 1, 4, 3})
    for (int band = 0; band < 28; ++band) {
      const uint8_t* c = &palette[size_t(tables[size_t(32 - band) * 256 + size_t(colour)]) * 3];
      shades.insert({uint8_t(c[0] << 2 | c[0] >> 4), uint8_t(c[1] << 2 | c[1] >> 4), uint8_t(c[2] << 2 | c[2] >> 4)});
    }
  // The map's window, (23, 16)-(220, 186) of 320x200, in each capture's pixels.
  struct View {
    const char* name;
    int x0, y0, x1, y1;
  } views[] = {{"markers_320", 23, 16, 220, 186}, {"markers_640", 46, 39, 441, 446}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = capture_rgb(v.name, &width, &height);
    ASSERT_EQ(rgb.size(), size_t(width) * height * 3);
    int marked = 0;
    for (int y = v.y0; y <= v.y1; ++y)
      for (int x = v.x0; x <= v.x1; ++x) {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        if (!shades.count({p[0], p[1], p[2]})) continue;
        ++marked;
        EXPECT_GE(std::max({p[0], p[1], p[2]}), 160) << x << ", " << y;
      }
    EXPECT_GE(marked, 8);
  }
}

}  // namespace

namespace {

// The holoprojector's "Mission Briefing" for world 1's first mission: the flight over the map
// with the pages' lines, then "Planet View" back to the holoprojector.
TEST_F(FrameRun, BriefingFliesOverTheMapWithItsPagesAndReturnsToThePlanet) {
  const std::string script = std::string(TO_BRIEFING) +
                             "10.6 capture briefing_1s\n12.6 capture briefing_3s\n"
                             "16 mouse move 420 -14\n16.5 mouse left down\n16.6 mouse left up\n"  // (330, 448)
                             "18 key Escape down\n18.1 key Escape up\n"  // the holoprojector
                             "19 key Escape down\n19.1 key Escape up\n" +  // the ship room
                             leave_from_station(21);
  EXPECT_EQ(run(script, 60), 0);
  const std::vector<LoggedText> log = text_log();
  const datagen::MissionBriefing briefing = datagen::starter_briefing(1, 1, datagen::starter_mission(1, 1));
  const std::vector<int> first = frames_at(log, 55, 20, 252, briefing.pages[0]);
  const std::vector<int> second = frames_at(log, 55, 20, 252, briefing.pages[1]);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_LT(first.front(), second.front());
  // Back on the holoprojector after "Planet View": its mission description under the globe.
  int description = 0;
  for (const LoggedText& t : log)
    if (t.x == 94 && t.y == 123 && t.frame > second.back()) description = t.frame;
  EXPECT_GT(description, 0);
  expect_capture("briefing_1s", 640, 480);
  expect_capture("briefing_3s", 640, 480);
}

}  // namespace

namespace {

// World 1's final mission opened and won from the first one's console, then world 2's last: the
// world film leads to world 2's ship room and planet; world 2's ends in the credits and the
// program's end.
TEST_F(FrameRun, WinningTheFinalMissionsLeadsToWorldTwoAndToTheCredits) {
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "12 key Return down\n"
                             "12.1 key Return up\n"
                             "13 type skalpiro 19\n"
                             "14 key Return down\n"
                             "14.1 key Return up\n"
                             "15 key Return down\n"
                             "15.1 key Return up\n"
                             "16 type byebyeglomp\n"
                             "17 key Return down\n"
                             "17.1 key Return up\n"
                             "20 key Escape down\n"
                             "20.1 key Escape up\n"
                             "21 key Escape down\n"
                             "21.1 key Escape up\n"
                             "22 key Escape down\n"
                             "22.1 key Escape up\n"
                             "24 mouse move -2000 -2000\n"
                             "24.2 mouse move 830 806\n"
                             "24.5 mouse left down\n"
                             "24.6 mouse left up\n"
                             "25.5 mouse move -360 -6\n"
                             "25.8 mouse left down\n"
                             "25.9 mouse left up\n"
                             "27 mouse move -430 -420\n"
                             "27.5 mouse left down\n"
                             "27.6 mouse left up\n"
                             "40 key Return down\n"
                             "40.1 key Return up\n"
                             "41 type byebyeglomp\n"
                             "42 key Return down\n"
                             "42.1 key Return up\n"
                             "45 key Escape down\n"
                             "45.1 key Escape up\n"
                             "46 key Escape down\n"
                             "46.1 key Escape up\n"
                             "46.8 capture world_film\n"
                             "50 mouse move -2000 -2000\n"
                             "50.2 mouse move 780 280\n"
                             "50.5 mouse left down\n"
                             "50.6 mouse left up\n"
                             "54 mouse move -740 100\n"
                             "54.5 mouse left down\n"
                             "54.6 mouse left up\n"
                             "64 key Return down\n"
                             "64.1 key Return up\n"
                             "65 type skalpiro 27\n"
                             "66 key Return down\n"
                             "66.1 key Return up\n"
                             "67 key Return down\n"
                             "67.1 key Return up\n"
                             "68 type byebyeglomp\n"
                             "69 key Return down\n"
                             "69.1 key Return up\n"
                             "72 key Escape down\n"
                             "72.1 key Escape up\n"
                             "73 key Escape down\n"
                             "73.1 key Escape up\n"
                             "74 key Escape down\n"
                             "74.1 key Escape up\n"
                             "76 mouse move 790 426\n"
                             "76.5 mouse left down\n"
                             "76.6 mouse left up\n"
                             "77.5 mouse move -790 -426\n"
                             "78 mouse left down\n"
                             "78.1 mouse left up\n"
                             "88 key Return down\n"
                             "88.1 key Return up\n"
                             "89 type byebyeglomp\n"
                             "90 key Return down\n"
                             "90.1 key Return up\n"
                             "93 key Escape down\n"
                             "93.1 key Escape up\n"
                             "94 key Escape down\n"
                             "94.1 key Escape up\n"
                             "95 capture last_world_film\n"
                             "100 key Escape down\n"
                             "100.1 key Escape up\n";
  EXPECT_EQ(run(script, 130), 0);
  const std::vector<LoggedText> log = text_log();
  // World 1's graph opened 19, which the holoprojector showed before it was launched.
  const auto line_of = [this](int world, int n) {
    std::ifstream in(start_ / "GAMEDATA" / ("world_" + std::to_string(world)) / "misdesc.txt");
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    return line + "\\n";
  };
  const std::vector<int> nineteen = frames_at(log, 94, 123, 252, line_of(1, 19));
  const std::vector<int> world_two = frames_at(log, 94, 123, 252, line_of(2, 1));
  const std::vector<int> twenty_seven = frames_at(log, 94, 123, 252, line_of(2, 27));
  ASSERT_FALSE(nineteen.empty());
  ASSERT_FALSE(world_two.empty());
  ASSERT_FALSE(twenty_seven.empty());
  EXPECT_LT(nineteen.front(), world_two.front());
  EXPECT_LT(world_two.front(), twenty_seven.front());
  // The world film between them, full width and 350 rows high.
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png_rgb((start_ / "captures" / "world_film.png").string(), w, h, rgb));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  // And world 2's own film after its last mission's results, before the credits.
  const std::vector<uint8_t> last = capture_rgb("last_world_film", &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  EXPECT_NE(last, rgb);
  // World 2's end: the credits from row 470, and the program's end.
  std::vector<int> credits;
  for (const LoggedText& t : log)
    if (t.x == 250 && t.y == 470 && t.colour == 255) credits.push_back(t.frame);
  ASSERT_FALSE(credits.empty());
  EXPECT_GT(credits.front(), twenty_seven.front());
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
}

}  // namespace

namespace {

// "-netgame" in the settings skips the whole intro, films and pictures: the login of a network
// game shows within the first seconds (after the search, which without an IPX driver gives up
// at once), where the intro alone would take nearly half a minute.
TEST_F(FrameRun, NetgameSkipsTheWholeIntro) {
  ScopedEnv no_ipx("VD_IPX", "off");
  vd_test::write_fixture(start_ / "vdrake.ini", "-netgame\n-handle ACE\n");
  run("", 4);
  EXPECT_NE(console_.find("Jump quick to IPX game"), std::string::npos) << console_;
  EXPECT_FALSE(frames_of(text_log(), "Login to Network Game").empty()) << console_;
}

}  // namespace

namespace {

// "Planet View" leads straight from the briefing or the intelligence screen back to the
// holoprojector: every picture shown around the click, captured twice a frame, has something
// on it.
class PlanetViewRun : public ProgramRun {
 protected:
  // From the holoprojector, the cursor at (400, 150) by 6.6 s: the screen's button at `screen`
  // (a mouse move), pressed at 9.5 s; "Planet View" (330, 448) pressed at 12.5 s.
  void expect_no_black_frame(const std::string& to_screen, const std::string& to_planet_view) {
    std::string script = std::string(TO_HOLOPROJECTOR) + "9 mouse move " + to_screen + "\n9.5 mouse left down\n9.52 mouse left up\n" +
                         "12 mouse move " + to_planet_view + "\n12.5 mouse left down\n12.6 mouse left up\n";
    char line[64];
    for (int i = 0; i < 50; ++i) {
      std::snprintf(line, sizeof line, "%.3f capture switch_%02d\n", 12.45 + i * 0.007, i);
      script += line;
    }
    script += "14 key Escape down\n14.1 key Escape up\n"  // the holoprojector
              "15 key Escape down\n15.1 key Escape up\n" +  // the ship room
              leave_from_station(17);
    EXPECT_EQ(run(script, 40), 0);
    std::vector<uint8_t> first, last;
    for (int i = 0; i < 50; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "switch_%02d", i);
      const std::vector<uint8_t> rgb = capture_rgb(name);
      ASSERT_FALSE(rgb.empty()) << name;
      EXPECT_TRUE(std::any_of(rgb.begin(), rgb.end(), [](uint8_t c) { return c > 8; })) << name << " is black";
      if (i == 0) first = rgb;
      last = rgb;
    }
    EXPECT_NE(first, last) << "no switch within the captures";
    // The holoprojector after the screen: its mission description under the globe, after the
    // briefing's page line or the intelligence report.
    int screen = 0, holoprojector = 0;
    for (const LoggedText& t : text_log()) {
      if ((t.x == 55 && t.y == 20) || (t.x == 300 && t.y == 50)) screen = t.frame;
      if (t.x == 94 && t.y == 123) holoprojector = t.frame;
    }
    EXPECT_GT(screen, 0);
    EXPECT_GT(holoprojector, screen);
  }
};

TEST_F(PlanetViewRun, FromTheBriefing) { expect_no_black_frame("-560 610", "420 -14"); }      // (120, 455)
TEST_F(PlanetViewRun, FromIntelligence) { expect_no_black_frame("260 600", "-400 -4"); }     // (530, 450)

}  // namespace

namespace {

// The station's training pages: "Next" five times comes back round to the first page,
// "Previous" from the first goes to the last, and the back button returns to the station.
TEST_F(FrameRun, TrainingPagesWrapBothWays) {
  std::string script = std::string(SKIP_INTRO) +
                       "1.5 mouse move -2000 -2000\n2 mouse move 1060 380\n"  // (540, 200): training
                       "2.5 mouse left down\n2.6 mouse left up\n"
                       "3.5 mouse move 80 440\n4 capture training_first\n";     // (580, 420): next
  char line[96];
  double t = 4.5;
  for (int i = 0; i < 5; ++i, t += 0.5) {
    std::snprintf(line, sizeof line, "%g mouse left down\n%g mouse left up\n", t, t + 0.1);
    script += line;
  }
  script += "7.5 capture training_round\n"
            "8 mouse move -120 0\n8.5 mouse left down\n8.6 mouse left up\n9 capture training_last\n"  // (520, 420)
            "9.5 mouse move -940 0\n10 mouse left down\n10.1 mouse left up\n"  // (50, 420): back
            "11 mouse move 60 -380\n12 capture training_station\n" +  // (80, 230)
            leave_from_station(13);
  EXPECT_EQ(run(script, 30), 0);
  const std::vector<uint8_t> first = capture_rgb("training_first");
  EXPECT_EQ(capture_rgb("training_round"), first);
  EXPECT_NE(capture_rgb("training_last"), first);
  // Back in the station, the campaign's caption under the cursor.
  const std::vector<uint8_t> station = capture_rgb("training_station");
  EXPECT_NE(station, first);
  EXPECT_EQ(station.size(), first.size());
}

}  // namespace

namespace {

// The credits' picture as the screen shows it, RGB, from the builder's picture and palette.
std::vector<uint8_t> credits_backdrop_rgb() {
  const std::vector<uint8_t> picture = datagen::make_frame_picture("credits");
  const datagen::Palette palette = datagen::general_palette();
  std::vector<uint8_t> rgb(picture.size() * 3);
  for (size_t i = 0; i < picture.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const uint8_t c = palette[size_t(picture[i]) * 3 + k];
      rgb[i * 3 + k] = uint8_t(c << 2 | c >> 4);
    }
  return rgb;
}

// What the credits drew over their picture in one capture: the pixels that differ from it,
// in the text's white from the text's x (250) on or otherwise, and whether the heading's area
// is the picture's own.
struct CreditsFrame {
  int text_pixels = 0, other_pixels = 0;
  bool heading_untouched = true;
};

CreditsFrame credits_frame(const std::vector<uint8_t>& capture, const std::vector<uint8_t>& backdrop) {
  CreditsFrame f;
  if (capture.size() != backdrop.size()) return {0, 0, false};
  const datagen::ScreenArea h = datagen::CREDITS_HEADING;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t i = (size_t(y) * 640 + x) * 3;
      const bool changed = !std::equal(&capture[i], &capture[i] + 3, &backdrop[i]);
      if (x >= h.x1 && x <= h.x2 && y >= h.y1 && y <= h.y2 && changed) f.heading_untouched = false;
      if (!changed) continue;
      const bool white = capture[i] == 255 && capture[i + 1] == 255 && capture[i + 2] == 255;
      if (white && x >= 250)
        ++f.text_pixels;
      else
        ++f.other_pixels;
    }
  return f;
}

// The highest and the lowest row the credits' text was drawn at, at (250, row) in white.
std::pair<int, int> credits_rows(const std::vector<LoggedText>& log) {
  int highest = -100000, lowest = 100000;
  for (const LoggedText& t : log)
    if (t.x == 250 && t.colour == 255) highest = std::max(highest, t.y), lowest = std::min(lowest, t.y);
  return {highest, lowest};
}

// Left by the station's exit strip, clicked twice with the mouse so that no key ends the
// closing picture: it stays 21 s, then the credits roll from row 470, one row every two ticks,
// and end by themselves after 3971 rows, near 80 s later. From the first second to the last
// there is a line of the credits on the screen, and none crosses the heading.
TEST_F(FrameRun, TheClosingPictureAndTheCreditsEndByThemselves) {
  const std::string script = std::string(SKIP_INTRO) +
                             "1.5 mouse move -2000 -2000\n2 mouse move 520 860\n"  // (270, 440): exit
                             "2.5 mouse left down\n2.6 mouse left up\n"              // the warning
                             "4.5 mouse left down\n4.6 mouse left up\n"              // the closing picture
                             "5.5 capture closing_early\n25 capture closing_late\n26.5 capture credits_0\n"
                             "45 capture credits_1\n65 capture credits_2\n85 capture credits_3\n"
                             "104.5 capture credits_4\n";
  EXPECT_EQ(run(script, 130), 0);
  EXPECT_FALSE(frames_at(text_log(), 200, 430, 255, "Warning: ESC exits to DOS").empty());
  const std::vector<uint8_t> closing = capture_rgb("closing_early");
  EXPECT_EQ(capture_rgb("closing_late"), closing);
  const std::vector<uint8_t> backdrop = credits_backdrop_rgb();
  for (int k = 0; k <= 4; ++k) {
    const std::string name = "credits_" + std::to_string(k);
    const CreditsFrame f = credits_frame(capture_rgb(name), backdrop);
    // A line of text is some hundreds of pixels.
    EXPECT_GE(f.text_pixels, 200) << name;
    EXPECT_EQ(f.other_pixels, 0) << name;
    EXPECT_TRUE(f.heading_untouched) << name;
  }
  const auto [highest, lowest] = credits_rows(text_log());
  EXPECT_EQ(highest, 470);
  EXPECT_LE(lowest, -3495);
  EXPECT_GE(lowest, 470 - 3971);
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
}

// The exit key ends the credits at once: left by the exit key, whose release also ends the
// closing picture, the credits roll from about 3.6 s and the exit key at 10 s ends them and
// the program, some 6.5 s (about 325 rows) in.
TEST_F(FrameRun, TheExitKeyEndsTheCreditsEarly) {
  const std::string script = std::string(SKIP_INTRO) +
                             "2 key Escape down\n2.1 key Escape up\n"      // the warning
                             "3.5 key Escape down\n3.6 key Escape up\n"    // the exit and the closing picture
                             "8 capture credits_rolling\n10 key Escape down\n10.1 key Escape up\n";
  EXPECT_EQ(run(script, 40), 0);
  const CreditsFrame f = credits_frame(capture_rgb("credits_rolling"), credits_backdrop_rgb());
  EXPECT_GE(f.text_pixels, 200);
  const auto [highest, lowest] = credits_rows(text_log());
  EXPECT_EQ(highest, 470);
  // Begun between 3.5 and 4.5 s, ended by 10.2 s.
  EXPECT_GE(lowest, 470 - 50 * (10.2 - 3.5)) << "the credits rolled on after the exit key";
  EXPECT_LE(lowest, 470 - 50 * (10 - 4.5));
  EXPECT_NE(console_.find("Freeing Credits"), std::string::npos);
}

}  // namespace
