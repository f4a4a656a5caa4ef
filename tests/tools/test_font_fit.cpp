// The starter fonts against the places the game puts its texts: each text, drawn with the
// real font at its fixed place, keeps its ink inside the panel, column or rectangle it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "objects/weapons.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/video.h"
#include "tests/support/starter_cache.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/frame_pictures.h"
#include "tools/settings_pictures.h"

namespace {

// The ink a text leaves, in device pixels; empty when none.
struct Ink {
  int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
  bool empty() const { return x1 < 0; }
};

std::ostream& operator<<(std::ostream& out, const Ink& i) {
  return out << "ink (" << i.x0 << ", " << i.y0 << ")-(" << i.x1 << ", " << i.y1 << ")";
}

class FontFit : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir_ = fresh_test_dir("vd_fontfit");
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16));
    load_font(datagen::dos_name_of_host_path((dir_ / "font.pcx").string()).c_str());
    load_font_hi(datagen::dos_name_of_host_path((dir_ / "svgafont.pcx").string()).c_str());
    frame_buffer = frame_memory;
  }
  void TearDown() override {
    svga_mode = 0;
    std::filesystem::remove_all(dir_);
  }

  // Draws the text into an empty frame of the mode with the clip window given in 320x200
  // coordinates (the screen's when none) and returns its ink. `hi_place`: x and y are
  // 640x480 coordinates, drawn through draw_text_hi.
  static Ink ink_of(const std::string& text, int x, int y, bool hi, ClipWindow window = {0, 318, 0, 198},
                    bool hi_place = false) {
    svga_mode = hi ? 1 : 0;
    clip_window = window;
    std::memset(frame_memory, 0, FRAME_BYTES);
    if (hi_place)
      draw_text_hi(text.c_str(), x, y, 255);
    else
      draw_text(text.c_str(), x, y, 255);
    const int w = hi ? HIGH_WIDTH : LOW_WIDTH, h = hi ? HIGH_HEIGHT : LOW_HEIGHT;
    Ink ink;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        if (frame_memory[py * w + px]) {
          ink.x0 = std::min(ink.x0, px);
          ink.x1 = std::max(ink.x1, px);
          ink.y0 = std::min(ink.y0, py);
          ink.y1 = std::max(ink.y1, py);
        }
    return ink;
  }

  std::filesystem::path dir_;
};

// The first pixel row below a line of text at 320x200 row y: where the next line begins.
int next_line(int y, bool hi) { return hi ? ((y * 2457) >> 10) + 14 : y + 7; }

// Every name a weapon can show in the pickup prompt.
std::vector<std::string> weapon_names() {
  std::vector<std::string> names;
  for (int id = 0; id <= 10; ++id) names.push_back(Weapon_Short_Name(id));
  for (int id = FIRST_LAUNCHER_ID; id <= LAST_WEAPON_ID; ++id) names.push_back(Weapon_Short_Name(id));
  return names;
}

TEST_F(FontFit, PickupPromptStaysInItsPanelAt320x200) {
  // The panel is (x, y)-(x + 70, y + 60) and is the clip window while it draws. The prompt at
  // (x + 5, y + 5) wraps at the panel's edge and must end above the item's name at y + 20:
  // two lines at most. The name at (x + 20, y + 20) stays on one line inside the panel.
  const int x = 5, y = 138;
  const ClipWindow panel = {x, x + 70, y, std::min(y + 60, 198)};
  for (const char* prompt : {"Primary Fire to Pickup", "Secondary Fire to Pickup"}) {
    const Ink ink = ink_of(prompt, x + 5, y + 5, false, panel);
    EXPECT_FALSE(ink.empty()) << prompt;
    EXPECT_GE(ink.x0, x + 5) << prompt << " " << ink;
    EXPECT_LE(ink.x1, x + 70) << prompt << " " << ink;
    EXPECT_LT(ink.y1, y + 20) << prompt << " runs into the name: " << ink;
  }
  for (const std::string& name : weapon_names()) {
    const Ink ink = ink_of(name, x + 20, y + 20, false, panel);
    EXPECT_LE(ink.x1, x + 70) << name << " " << ink;
    EXPECT_LT(ink.y1, next_line(y + 20, false)) << name << " wrapped: " << ink;
  }
}

TEST_F(FontFit, KeyHelpLabelsAndKeysStayInTheirColumns) {
  // Bindings 0..20 stand at x 40 and 21..42 at x 170, "%d: %s" with the binding's label;
  // the key's name follows 80 to the right, up to the next column or the screen's edge at
  // 318. Each keeps a blank pixel before what follows it; in 640x480 every x doubles.
  std::vector<std::string> keys;
  for (const char* k : key_names)
    if (k) keys.push_back(k);
  for (const char* k : mouse_button_names) keys.push_back(k);
  for (const char* k : joystick_button_names) keys.push_back(k);
  for (const char* k : puck_button_names) keys.push_back(k);
  for (const bool hi : {false, true}) {
    const int scale = hi ? 2 : 1;
    for (int i = 0; i < NUM_BINDINGS; ++i) {
      const int x = i <= 20 ? 40 : 170, y = i <= 20 ? 17 + 8 * i : 8 * i - 151;
      char label[64];
      std::snprintf(label, sizeof label, "%d: %s", i, binding_names[i]);
      const Ink ink = ink_of(label, x, y, hi);
      EXPECT_LT(ink.x1, (x + 80) * scale - 1) << label << (hi ? " 640" : " 320") << " " << ink;
    }
    for (const std::string& key : keys) {
      const Ink first = ink_of(key, 120, 17, hi);
      EXPECT_LT(first.x1, 170 * scale - 1) << key << (hi ? " 640" : " 320") << " " << first;
      const Ink second = ink_of(key, 250, 17, hi);
      EXPECT_LE(second.x1, 318 * scale) << key << (hi ? " 640" : " 320") << " " << second;
      EXPECT_LT(second.y1, next_line(17, hi)) << key << " wrapped";
    }
  }
}

TEST_F(FontFit, ControlsScreenLabelsEndBeforeTheirValues) {
  // Every label the controls screen draws, with the x of the value drawn beside it (640x480
  // places; draw_text_hi takes x to the even column below): binding row r, n = r / 16 and
  // k = r % 16, "%d: %s" at (55 + 180n, 205 + 17k) with the key's name at x + 110 and its
  // key field blanked from x + 108; "Head Tracking Device:" at (420, 90) with the tracker's
  // name at 532. The label's advance by the font's widths leaves at least one pixel before
  // its value, and its ink ends before the key field.
  struct Label {
    std::string text;
    int x, y, value_x, field_x;
  };
  std::vector<Label> labels;
  for (int r = 0; r < NUM_BINDINGS; ++r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d: %s", r, binding_names[r]);
    const int x = 55 + 180 * (r / 16);
    labels.push_back({text, x, 205 + 17 * (r % 16), x + 110, x + 108});
  }
  labels.push_back({"Head Tracking Device:", 420, 90, 532, 530});
  for (const Label& l : labels) {
    int end = l.x / 2 * 2;
    for (const char c : l.text) end += font_widths_hi[uint8_t(c)];
    EXPECT_GE(l.value_x / 2 * 2 - end, 1) << l.text << " ends at " << end;
    const Ink ink = ink_of(l.text, l.x, l.y, true, {0, 319, 0, 198}, true);
    EXPECT_LT(ink.x1, l.field_x) << l.text << " " << ink;
  }
  // The longest key names fit their field, which ends 3 before the row's right edge at 235.
  for (const char* key : {"Mouse B0", "PUCK B2", "Joy B13", "NUMLOCK", "RSHIFT", "SCROLL"}) {
    const Ink placed = ink_of(key, 55 + 110, 205, true, {0, 319, 0, 198}, true);
    EXPECT_LE(placed.x1, 235 - 3) << key << " " << placed;
  }
}

TEST_F(FontFit, ControlsPictureLabelsKeepClearOfTheValues) {
  // The picture's labels are its only pixels in the colours 247 and 253.
  const std::vector<uint8_t> picture = datagen::make_controls_picture();
  auto label_ink = [&](int x, int y) {
    const uint8_t c = picture[size_t(y) * 640 + x];
    return c == 247 || c == 253;
  };
  // The values at their places (640x480), the longest each place can show; each keeps two
  // pixels of the picture around its ink free of labels.
  struct Value {
    const char* text;
    int x, y;
  } values[] = {
      {"Flightstick Pro", 110, 23}, {"Thrust/Wingman", 110, 23}, {"3 BUTTON", 284, 23}, {"NOT INSTALLED", 284, 23},
      {"Normal", 479, 37},          {" Keyboard X1", 154, 87},   {"Y", 298, 87},        {"Incremental", 322, 87},
      {" Joy 2 Y", 154, 147},       {"N", 298, 147},             {"Absolute", 322, 147}, {"Forte VFX1", 532, 89},
      {"Calibrate", 533, 111},      {"Head Tracking Device:", 420, 90},
  };
  for (const Value& v : values) {
    const Ink ink = ink_of(v.text, v.x, v.y, true, {0, 319, 0, 198}, true);
    ASSERT_FALSE(ink.empty()) << v.text;
    for (int y = ink.y0 - 2; y <= ink.y1 + 2; ++y)
      for (int x = ink.x0 - 2; x <= ink.x1 + 2; ++x) EXPECT_FALSE(label_ink(x, y)) << v.text << " at " << x << ", " << y;
  }
  // "Calibrate Joystick" lies inside its button (68, 36)-(213, 49), clear of the joystick's box
  // above it and the mouse's labels beside it.
  for (int y = 30; y <= 55; ++y)
    for (int x = 60; x <= 225; ++x)
      if (y > 35 && label_ink(x, y)) {
        EXPECT_TRUE(x > 68 && x < 213 && y < 49) << x << ", " << y;
      }
  // The axis columns' heads read as three words: their ink falls in three runs with a gap of
  // at least five columns between runs.
  std::vector<int> runs;
  int last = -100;
  for (int x = 140; x < 420; ++x) {
    bool inked = false;
    for (int y = 60; y < 84; ++y) inked = inked || label_ink(x, y);
    if (!inked) continue;
    if (x - last > 5) runs.push_back(x);
    last = x;
  }
  EXPECT_EQ(runs.size(), 3u) << testing::PrintToString(runs);
}

TEST_F(FontFit, ObjectiveCountsAndStatusStayInTheirColumns) {
  // A row's count "%d/%d" stands at x 150 and its status word at 170; the participant lines
  // begin at 245. Counts of two digits keep a blank pixel before the status word.
  for (const bool hi : {false, true}) {
    const int scale = hi ? 2 : 1;
    for (const char* count : {"99/99", "10/12", "0/88"}) {
      const Ink ink = ink_of(count, 150, 35, hi);
      EXPECT_LT(ink.x1, 170 * scale - 1) << count << " " << ink;
    }
    for (const char* word : {"INCOMPLETE", "COMPLETE"}) {
      const Ink ink = ink_of(word, 170, 35, hi);
      EXPECT_LT(ink.x1, 245 * scale - 1) << word << " " << ink;
    }
  }
}

TEST_F(FontFit, TenCharacterNamesFitTheKillTableAt640x480) {
  // At 640x480 names keep 10 characters. Column headers stand at x 38 + 15i on two staggered
  // rows, so two on one row are 30 (60 pixels) apart; the row label at x 10 ends before the
  // first count at x 47. Any ten printable characters fit both.
  for (int c = 33; c < 127; ++c) {
    const std::string name(10, char(c));
    const Ink header = ink_of(name, 38, 1, true);
    EXPECT_LT(header.x1, 2 * (38 + 30) - 1) << name << " " << header;
    const Ink label = ink_of(name, 10, 14, true);
    EXPECT_LT(label.x1, 2 * 47 - 1) << name << " " << label;
  }
}

TEST_F(FontFit, StationCaptionsStayInsideTheRectanglesRedrawnUnderThem) {
  // The captions in 640x480 coordinates and the rectangle that is copied back under each
  // every frame: a caption outside it would leave its pixels behind when another one shows.
  struct Case {
    const char* text;
    int x, y;
    int x1, y1, x2, y2;
  } cases[] = {
      {"Go on Campaign", 16, 216, 1, 150, 131, 314},
      {"Options", 180, 220, 170, 190, 250, 323},
      {"Graphics &", 180, 283, 170, 190, 250, 323},
      {"Realism", 180, 295, 170, 190, 250, 323},
      {"Multi-Player Control", 281, 203, 252, 162, 392, 262},
      {"Exit to DOS", 280, 444, 190, 393, 490, 479},
      {"Exit to DOS", 215, 444, 190, 393, 490, 479},
      {"Version#", 512, 20, 500, 10, 593, 80},
      {"1.14", 527, 35, 500, 10, 593, 80},
      {"Warning: ESC exits to DOS", 200, 430, 190, 393, 490, 479},
      {"Hit ESC again to confirm", 200, 450, 190, 393, 490, 479},
      {"Warning: ESC exits to DOS", 230, 430, 190, 393, 490, 479},
      {"Hit ESC again to confirm", 230, 450, 190, 393, 490, 479},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Ink ink = ink_of(c.text, c.x, c.y, true, {0, 319, 0, 198}, true);
    EXPECT_GE(ink.x0, c.x1) << c.text << " " << ink;
    EXPECT_LE(ink.x1, c.x2) << c.text << " " << ink;
    EXPECT_GE(ink.y0, c.y1) << c.text << " " << ink;
    EXPECT_LT(ink.y1, c.y2) << c.text << " " << ink;
  }
  // "Training" is placed at x 485, left of its rectangle (490, 175)-(630, 241): whatever the
  // font, its first letter begins outside; the rest stays in.
  const Ink training = ink_of("Training", 485, 180, true, {0, 319, 0, 198}, true);
  EXPECT_LE(training.x1, 630) << training;
  EXPECT_GE(training.y0, 175) << training;
  EXPECT_LT(training.y1, 241) << training;
  EXPECT_GE(ink_of("raining", 485 + font_widths_hi[uint8_t('T')], 180, true, {0, 319, 0, 198}, true).x0, 490);
}

TEST_F(FontFit, ParticipantLinesStayOnTheirRow) {
  // The lines at x 245 run to the screen's edge (the clip window's 318); one that wraps
  // would land on the next participant's row, 7 below. At 640x480 any callsign (8
  // characters at most) fits with its team and a two-digit score, also when it left; the
  // 73 pixels at 320x200 hold a four-letter one with its team, or a three-letter one that
  // left.
  struct Case {
    bool hi;
    const char* line;
  } cases[] = {
      {false, " 25 kills"},
      {false, "ANNA(Good) - 12 kills"},
      {false, "IVO -exited 3 kills"},
      {true, "WWWWWWWW(Good) - 12 kills"},
      {true, "MMMMMMMM(Evil) -exited 12 kills"},
  };
  for (const Case& c : cases) {
    const Ink ink = ink_of(c.line, 245, 10, c.hi);
    EXPECT_LE(ink.x1, 318 * (c.hi ? 2 : 1)) << c.line << " " << ink;
    EXPECT_LT(ink.y1, next_line(10, c.hi)) << c.line << " wrapped: " << ink;
  }
}

TEST_F(FontFit, BlanksReadAsGapsBetweenWords) {
  // The blank is at least half a small letter wide, so "Bot Number : 1" does not read as
  // "Bot Number:1"; the widths come from the fonts' own ink (2 and 3 for a blank).
  EXPECT_GE(2 * font_widths[uint8_t(' ')], font_widths[uint8_t('n')]);
  EXPECT_GE(2 * font_widths_hi[uint8_t(' ')], font_widths_hi[uint8_t('n')]);
  // Between "r" and ":" the ink leaves more than twice the gap between two letters.
  for (const bool hi : {false, true}) {
    const uint8_t* widths = hi ? font_widths_hi : font_widths;
    const Ink letters = ink_of("rn", 0, 0, hi), r = ink_of("r", 0, 0, hi), n = ink_of("n", 0, 0, hi);
    const int letter_gap = (letters.x1 - (n.x1 - n.x0)) - r.x1 - 1;
    const int word_gap = widths[uint8_t('r')] - (r.x1 + 1) + widths[uint8_t(' ')];
    EXPECT_GT(word_gap, 2 * letter_gap) << (hi ? "640" : "320");
  }
}

TEST_F(FontFit, EveryDebriefingTextKeepsToTheGlass) {
  // The debriefing draws its title at (40, 60) and its text at (40, 85), 640x480 places, in
  // the window 0..295 x 0..199; each keeps its ink on the picture's glass, clear of the exit
  // columns and the planet-view button. In the picture the glass is dark and plain.
  const datagen::ScreenArea glass = datagen::DEBRIEF_GLASS;
  const std::vector<uint8_t> picture = datagen::make_frame_picture("debrief");
  for (int y = glass.y1; y <= glass.y2; ++y)
    for (int x = glass.x1; x <= glass.x2; ++x) ASSERT_EQ(picture[size_t(y) * 640 + x], 0) << x << ", " << y;

  // The title; every starter mission's won and lost texts, the general lost text and the team
  // games' two texts.
  struct Drawn {
    std::string what, text;
    int y;
  };
  std::vector<Drawn> texts = {
      {"title", "Mission Debriefing", 60},
      {"team won", "You stopped the other team from achieving their objectives.  Excellent job.", 85},
      {"team lost", "You have failed to stop the other team from achieving their objectives.  Pathetic work.", 85}};
  const std::filesystem::path data = dir_ / "starter";
  ASSERT_TRUE(vd_test::install_starter_data(data));
  auto read = [&](const std::filesystem::path& file) {
    static char buffer[10000];
    ASSERT_EQ(load_text_file(datagen::dos_name_of_host_path(file.string()).c_str(), buffer, sizeof buffer), 1) << file;
    texts.push_back({std::filesystem::relative(file, data).string(), buffer, 85});
  };
  read(data / "GAMEDATA" / "text" / "losbrief.txt");
  int missions = 0;
  for (const auto& world : std::filesystem::directory_iterator(data / "GAMEDATA"))
    if (world.is_directory() && world.path().filename().string().rfind("world_", 0) == 0)
      for (const auto& mission : std::filesystem::directory_iterator(world.path()))
        for (const char* name : {"winbrief.txt", "losbrief.txt"})
          if (std::filesystem::exists(mission.path() / name)) {
            read(mission.path() / name);
            ++missions;
          }
  EXPECT_GT(missions, 0);
  for (const auto& [what, text, y] : texts) {
    SCOPED_TRACE(what);
    const Ink ink = ink_of(text, 40, y, true, {0, 295, 0, 199}, true);
    ASSERT_FALSE(ink.empty()) << "nothing drawn";
    EXPECT_GT(ink.x0, glass.x1) << text << " " << ink;
    EXPECT_LT(ink.x1, glass.x2) << text << " " << ink;
    EXPECT_GT(ink.y0, glass.y1) << text << " " << ink;
    EXPECT_LT(ink.y1, glass.y2) << text << " " << ink;
  }
}

TEST_F(FontFit, EveryMissionCueFitsTheMessageLine) {
  // A mission's message cues show on the message line, drawn at (12, 2) of 320x200 (the left
  // edge moved on by the default shift parallax) over the strip (0, 0)-(319, 8), at either
  // resolution: one line, ending short of the screen's edge, where it would be cut off.
  const std::filesystem::path data = dir_ / "starter";
  ASSERT_TRUE(vd_test::install_starter_data(data));
  std::set<std::string> cues;
  for (const auto& world : std::filesystem::directory_iterator(data / "GAMEDATA"))
    if (world.is_directory() && world.path().filename().string().rfind("world_", 0) == 0)
      for (const auto& mission : std::filesystem::directory_iterator(world.path())) {
        std::FILE* f = std::fopen((mission.path() / "cues.txt").string().c_str(), "rb");
        if (!f) continue;
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
          std::string text = line;
          while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
          cues.insert(text);
        }
        std::fclose(f);
      }
  EXPECT_GT(cues.size(), 50u);
  for (const std::string& text : cues)
    for (bool hi : {false, true}) {
      const Ink ink = ink_of(text, 12, 2, hi);
      ASSERT_FALSE(ink.empty()) << text;
      EXPECT_LT(ink.x1, hi ? 636 : 317) << text << " " << ink;
      EXPECT_LE(ink.y1, hi ? 21 : 8) << text << " wrapped: " << ink;
    }
}

TEST_F(FontFit, EveryArenaLineFitsTheSetupScreensMissionField) {
  // The network setup screen draws the voted arena's line at (36, 406), a 640x480 place, in
  // the window 15..98 x 80..180: one line, nothing cut off.
  const std::filesystem::path data = dir_ / "starter";
  ASSERT_TRUE(vd_test::install_starter_data(data));
  std::FILE* f = std::fopen((data / "GAMEDATA" / "world_4" / "misdesc.txt").string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char line[256];
  int arenas = 0;
  while (std::fgets(line, sizeof line, f)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) continue;
    ++arenas;
    const Ink whole = ink_of(text, 36, 406, true, {0, 318, 0, 198}, true);
    const Ink shown = ink_of(text, 36, 406, true, {15, 98, 80, 180}, true);
    ASSERT_FALSE(whole.empty()) << text;
    EXPECT_EQ(shown.x1, whole.x1) << text << " is cut off: " << shown << " of " << whole;
    EXPECT_LT(whole.y1 - whole.y0, 16) << text << " wrapped: " << whole;
  }
  std::fclose(f);
  EXPECT_GT(arenas, 0);
}

TEST_F(FontFit, EveryCreditsLineRollsOnOneRow) {
  // The credits draw their whole text at x 250 (640x480) in the window 0..318 x 0..199: each
  // line of the starter text stays on its own row of 14 pixels and inside the screen.
  std::istringstream text(datagen::starter_credits_text());
  std::string line;
  int lines = 0;
  while (std::getline(text, line)) {
    if (line.empty()) continue;
    ++lines;
    const Ink ink = ink_of(line, 125, 41, true, {0, 318, 0, 199});
    ASSERT_FALSE(ink.empty()) << line;
    EXPECT_GE(ink.x0, 250) << line << " " << ink;
    EXPECT_LE(ink.x1, 2 * 318) << line << " " << ink;
    EXPECT_LT(ink.y1, next_line(41, true)) << line << " wrapped: " << ink;
  }
  EXPECT_GT(lines, 0);
}

}  // namespace
