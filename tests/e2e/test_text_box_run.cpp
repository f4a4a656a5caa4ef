// The real program's text boxes left with Esc: the cryochamber's save name, the login's
// "Change Callsign" and the arming bay's design name. The Esc that cancels a box is still held
// when the box returns; its screen stays, the old name stays, and only a fresh Esc leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture_file.h"
#include "tests/support/hands.h"
#include "tests/support/main_road.h"
#include "tests/support/net_game.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

using namespace programrun;
namespace fs = std::filesystem;

class TextBoxRun : public ProgramRun {
 protected:
  // The capture's ten bottom rows, where no cursor, box, message or network status line
  // reaches: the screen's own.
  std::vector<uint8_t> foot(const std::string& capture) const {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb = capture_rgb(capture, &width, &height);
    const size_t row = size_t(width) * 3;
    if (rgb.size() < row * 10) return rgb;
    return std::vector<uint8_t>(rgb.end() - std::ptrdiff_t(row * 10), rgb.end());
  }
};

// The roster rows the setup screen drew, at x 219 every 19 rows from 85.
std::vector<std::string> roster_rows(const std::vector<LoggedText>& log) {
  std::vector<std::string> rows;
  for (const LoggedText& t : log)
    if (t.x == 219 && t.y >= 85 && (t.y - 85) % 19 == 0) rows.push_back(t.text);
  return rows;
}

TEST_F(TextBoxRun, EscLeavesTheBoxButNotItsScreen) {
  struct Case {
    const char* name;
    std::string vdrake_ini;
    // Up to the screen (captured as "before"), a name given, then the box opened again with
    // "BETA" typed; its Esc goes down at `esc` seconds.
    std::string to_box;
    double esc;
    // After the fresh Esc at esc + 2 s and its capture "left", what shows the name kept.
    std::string after;
    int seconds;
  };
  Hands cryo;
  cryo.text(SKIP_INTRO).to_corner(1.5).click(2.5, 80, 230).click(6.5, 40, 200).text("8.5 capture before\n");
  cryo.click(9, 444, 444).click(10, 177, 150).text("11 type ALPHA\n12 key Return down\n12.1 key Return up\n");
  cryo.click(13, 444, 444).click(14, 177, 150).text("15 type BETA\n");

  Hands login;
  login.text(netgame::TO_LOGIN).text("4 type ZORA\n5 key Return down\n5.1 key Return up\n5.8 capture before\n");
  login.to_corner(6).click(6.5, 300, 287).text("7.5 type BETA\n");
  // Back on the login from the station, then its single-player game's setup screen.
  Hands setup;
  setup.to_corner(11).click(11.5, 329, 212).to_corner(13).click(13.5, 311, 321);

  Hands bay;
  bay.text(netgame::TO_LOGIN).to_corner(4).click(4.5, 311, 321).to_corner(7).click(7.5, 107, 458);
  bay.text("14.5 capture before\n").to_corner(15).click(15.5, 585, 180);
  bay.text("16.5 type ALPHA\n17.5 key Return down\n17.6 key Return up\n").click(19, 585, 180).text("20 type BETA\n");

  const Case cases[] = {
      {"cryochamber", "", cryo.lines, 16, "", 20},
      {"login", "", login.lines, 8.5, setup.lines, 17},
      {"arming bay", "-handle ACE\r\n", bay.lines, 21, "", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(start_);
    ASSERT_TRUE(vd_test::install_starter_data(start_.string()));
    fs::create_directories(start_ / "captures");
    if (!c.vdrake_ini.empty()) vd_test::write_fixture(start_ / "vdrake.ini", c.vdrake_ini);
    char lines[200];
    std::snprintf(lines, sizeof lines,
                  "%g key Escape down\n%g key Escape up\n%g capture held\n%g key Escape down\n%g key Escape up\n"
                  "%g capture left\n",
                  c.esc, c.esc + 0.1, c.esc + 1.1, c.esc + 2, c.esc + 2.1, c.esc + 2.6);
    ASSERT_EQ(run(c.to_box + lines + c.after, c.seconds), 0) << console_;
    // A second after the Esc the screen is as it was before the box; the fresh Esc left it.
    const std::vector<uint8_t> before = foot("before");
    EXPECT_TRUE(foot("held") == before) << "the screen is gone a second after the Esc";
    EXPECT_FALSE(foot("left") == before) << "the fresh Esc stayed";

    // "BETA" shows only as typed, with the box's cursor (the network status line echoes the
    // typing too), never as a name.
    const std::vector<LoggedText> log = text_log();
    for (const LoggedText& t : log) EXPECT_TRUE(t.text.find("BETA") == std::string::npos || t.text.find("BETA_") != std::string::npos) << t.text;
    if (std::string(c.name) == "cryochamber") {
      // Chamber 2 keeps "ALPHA", under the cursor once the box is gone and in the names file.
      const std::vector<int> aborted = frames_at(log, 275, 350, 255, "Save aborted");
      ASSERT_FALSE(aborted.empty());
      const std::vector<int> named = frames_at(log, 260, 397, 255, "ALPHA");
      ASSERT_FALSE(named.empty());
      EXPECT_GT(named.back(), aborted.front());
      EXPECT_EQ(read_file(start_ / "filename.sav").substr(80, 6), std::string("ALPHA") + '\0');
    } else if (std::string(c.name) == "login") {
      // The setup screen's roster holds the callsign as given before the box.
      const std::vector<std::string> rows = roster_rows(log);
      EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("ZORA", 0) == 0; }),
                rows.end())
          << testing::PrintToString(rows);
    } else {
      // The design is written under the name it had; none under the one typed and cancelled.
      EXPECT_TRUE(fs::exists(start_ / "ALPHA.chs"));
      EXPECT_FALSE(fs::exists(start_ / "BETA.chs"));
      EXPECT_FALSE(fs::exists(start_ / "beta.chs"));
    }
  }
}

}  // namespace
