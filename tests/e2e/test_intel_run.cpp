// The real program's intelligence screen: every type with a report made known from the mission
// console, then stepped through from the holoprojector.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/intel_writer.h"

namespace {

using namespace programrun;

class IntelRun : public ProgramRun {};

// World 1's first mission: the console's word marks every type met and the mission is won; from
// the holoprojector, the intelligence screen, the cursor on "Next" by 47 s.
const std::string EVERY_TYPE_MET =
    std::string(LAUNCH_FIRST_MISSION) +
    "30 key Return down\n30.1 key Return up\n31 type plankfur\n32 key Return down\n32.1 key Return up\n"
    "33 key Return down\n33.1 key Return up\n34 type byebyeglomp\n35 key Return down\n35.1 key Return up\n"
    "38 key Escape down\n38.1 key Escape up\n"  // the mission, decided, ends
    "41 key Escape down\n41.1 key Escape up\n"    // results
    "42 key Escape down\n42.1 key Escape up\n"    // debriefing: the holoprojector
    "44 mouse move -2000 -2000\n44.5 mouse move 1040 880\n"  // (530, 450): "Intelligence"
    "45 mouse left down\n45.1 mouse left up\n"
    "47 mouse move -210 -74\n";                   // (425, 413): "Next"

constexpr int KNOWN_TYPES[37] = {131, 132, 133, 134, 135, 136, 137, 139, 140, 141, 0,   1,   2,
                                 3,   4,   5,   9,   12,  13,  15,  18,  19,  20,  23,  24,  28,
                                 29,  32,  103, 106, 112, 115, 116, 118, 119, 121, 122};

// The console's word marks every type met; the mission is won, and from the holoprojector the
// intelligence screen starts at the first chassis and "Next" walks through the 37 types with a
// report, in type order, wrapping from 141 to 0 and back round to 131.
TEST_F(IntelRun, TheConsolesWordShowsEveryTypeInTurn) {
  std::string script = EVERY_TYPE_MET;
  double t = 47.5;
  char line[160];
  for (int i = 0; i < 37; ++i, t += 0.5) {
    std::snprintf(line, sizeof line, "%g capture intel_%d\n%g mouse left down\n%g mouse left up\n", t,
                  KNOWN_TYPES[i], t + 0.2, t + 0.3);
    script += line;
  }
  script += std::to_string(t + 1) + " key Escape down\n" + std::to_string(t + 1.1) + " key Escape up\n";  // ship room
  script += leave_from_station(t + 3);
  EXPECT_EQ(run(script, int(t) + 20), 0);

  const std::vector<LoggedText> log = text_log();
  // Each type's report at (300, 50) in green, the first chassis first, then the others in turn.
  int last = 0;
  for (int type : KNOWN_TYPES) {
    // As the text log shows it: the reader's leading space, each line end as "\n".
    std::string text = " ";
    for (const datagen::IntelReport& r : datagen::starter_intel_reports())
      if (r.type == type) {
        for (char c : r.text) {
          if (c == '\n') text += "\\n";
          else if (c != '\r') text += c;
        }
      }
    const std::vector<int> frames = frames_at(log, 300, 50, 252, text);
    ASSERT_FALSE(frames.empty()) << type;
    int after = 0;
    for (int f : frames)
      if (f > last && after == 0) after = f;
    EXPECT_GT(after, last) << type;
    last = after;
  }
  for (int type : KNOWN_TYPES) expect_capture("intel_" + std::to_string(type), 640, 480);
}

// While F1 and the left button are held the model stops turning by itself and takes its turn
// and tilt from the mouse's motion; a click then presses no button. The bike tank, which has
// no animation of its own, shows the same picture for the same motion at any time.
TEST_F(IntelRun, F1AndTheButtonTurnTheModelWithTheMouse) {
  std::string script = EVERY_TYPE_MET;
  for (int i = 0; i < 7; ++i) {  // 132 .. 137, then 139
    char line[96];
    const double t = 47.5 + 0.5 * i;
    std::snprintf(line, sizeof line, "%g mouse left down\n%g mouse left up\n", t, t + 0.1);
    script += line;
  }
  // The cursor stops at the right edge, over "Exit", while the mouse's motion still counts.
  script += "51.5 mouse move 600 -200\n"
            "52 key F1 down\n52.1 mouse left down\n52.5 capture held_a\n52.6 mouse left up\n52.7 key F1 up\n"
            "53.5 capture free_a\n54 capture free_b\n"
            "54.5 key F1 down\n54.6 mouse left down\n55 capture held_b\n"
            "55.1 mouse move 300 0\n55.5 capture held_c\n55.6 mouse left up\n55.7 key F1 up\n"
            "57 key Escape down\n57.1 key Escape up\n" +  // the ship room
            leave_from_station(59);
  EXPECT_EQ(run(script, 80), 0);
  EXPECT_EQ(capture_rgb("held_a"), capture_rgb("held_b")) << "the same motion, the same view";
  EXPECT_NE(capture_rgb("held_b"), capture_rgb("held_c")) << "the mouse turned it";
  EXPECT_NE(capture_rgb("free_a"), capture_rgb("free_b")) << "it turns by itself";
  // "Exit" under the cursor was pressed only with F1 held: the bike tank's report stayed.
  const std::vector<LoggedText> log = text_log();
  int report = 0, exit_caption = 0;
  for (const LoggedText& t : log) {
    if (t.x == 300 && t.y == 50 && t.text.find("BIKE TANK") != std::string::npos) report = t.frame;
    if (t.x == 589 && t.y == 173 && t.text == "Exit") exit_caption = t.frame;
  }
  EXPECT_GT(exit_caption, 0);
  EXPECT_GE(report, exit_caption);
}

}  // namespace
