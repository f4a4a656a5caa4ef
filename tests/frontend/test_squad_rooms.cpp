// The squad rooms' buttons against what the game draws from the starter pictures: each rack
// button on its item as the bay draws it, each chamber's hot areas on its pod's rim and under
// its sleeper's glow, and each console button under its pressed picture. A button that drifts
// off its picture (or a picture drawn off its button) fails here.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "frontend/cryochamber.h"
#include "tests/frontend/station_fixture.h"
#include "tools/squad_pictures.h"

namespace {

// The frame's pixels (640x480).
std::vector<uint8_t> frame() { return std::vector<uint8_t>(frame_memory, frame_memory + 640 * 480); }

struct Box {
  int x1 = 640, y1 = 480, x2 = -1, y2 = -1;
  void grow(int x, int y) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The places where two frames differ: what the second drew that the first did not.
struct Drawn {
  std::vector<int> at;  // y * 640 + x
  Box box;
};
Drawn drawn_between(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  Drawn d;
  for (int i = 0; i < 640 * 480; ++i)
    if (before[size_t(i)] != after[size_t(i)]) {
      d.at.push_back(i);
      d.box.grow(i % 640, i / 640);
    }
  return d;
}

// Inside a button as the screen's hit test takes it.
bool inside(const Button& b, int x, int y) { return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2; }

// The largest 4-connected part of what was drawn.
std::vector<int> largest_part(const std::vector<int>& at) {
  std::vector<int> seen(640 * 480, 0);
  for (int i : at) seen[size_t(i)] = 1;
  std::vector<int> best;
  for (int start : at) {
    if (seen[size_t(start)] != 1) continue;
    std::vector<int> part{start}, todo{start};
    seen[size_t(start)] = 2;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % 640, y = i / 640;
      for (int n : {x > 0 ? i - 1 : -1, x < 639 ? i + 1 : -1, y > 0 ? i - 640 : -1, y < 479 ? i + 640 : -1})
        if (n >= 0 && seen[size_t(n)] == 1) {
          seen[size_t(n)] = 2;
          part.push_back(n);
          todo.push_back(n);
        }
    }
    if (part.size() > best.size()) best = part;
  }
  return best;
}

class SquadRoomsTest : public StationScreensTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(datagen::write_arming_pictures((data_folder() / "SCREENS").string()));
    ASSERT_TRUE(datagen::write_cryo_pictures((data_folder() / "SCREENS").string()));
  }
};

TEST_F(SquadRoomsTest, EveryRackButtonLiesOnTheItemTheBayDraws) {
  Start_Campaign();
  current_bot = 1;
  Init_Chassis_Layouts();
  cursor_x = 40, cursor_y = 40;  // over the stage, away from the racks
  current_screen = SCREEN_ARMING_BAY;
  ArmingBayScreen& bay = arming_bay_screen;
  bay.Enter();
  ASSERT_EQ(bay.done, 0);
  for (int e = 1; e < CATALOGUE_ENTRIES; ++e) {
    SCOPED_TRACE(testing::Message() << "rack " << e);
    const int item = Rack_Item(e);
    for (int r = 1; r < CATALOGUE_ENTRIES; ++r) inventory[Rack_Item(r)].count = 0;
    bay.Select_Rack_Page(Catalogue_Kind(e));
    bay.Frame();
    const std::vector<uint8_t> empty = frame();
    inventory[item].count = 1;
    bay.Frame();
    const Drawn item_drawn = drawn_between(empty, frame());
    ASSERT_GT(item_drawn.at.size(), 100u) << "the rack shows its item";
    // Every pixel of the item lies on this rack's button (where racks of a page overlap, the
    // later one answers there), and the button is centred on what is drawn.
    const Button& b = bay.buttons[e];
    int outside = 0;
    for (int i : item_drawn.at) outside += !inside(b, i % 640, i / 640);
    EXPECT_EQ(outside, 0) << "pixels of the drawn item off its button " << b.x1 << "," << b.y1 << "-" << b.x2 << "," << b.y2;
    EXPECT_TRUE(item_drawn.box.holds((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2))
        << "the button's middle (" << (b.x1 + b.x2) / 2 << ", " << (b.y1 + b.y2) / 2 << ") lies off the item drawn at "
        << item_drawn.box.x1 << ".." << item_drawn.box.x2 << " x " << item_drawn.box.y1 << ".." << item_drawn.box.y2;
  }
  bay.Leave();
}

class CryoRoomTest : public SquadRoomsTest {
 protected:
  void enter() {
    Start_Campaign();
    cursor_x = 330, cursor_y = 200;  // on the wall between the pods
    current_screen = SCREEN_CRYOCHAMBER;
    cryochamber_screen.Enter();
  }
  // Whether (x, y) lies in one of chamber c's hot areas, the screen's buttons from 4 on.
  static bool on_chamber(int c, int x, int y) {
    for (int a = cryo_first_hot_area[c]; a < cryo_first_hot_area[c + 1]; ++a)
      if (inside(cryochamber_screen.buttons[4 + a], x, y)) return true;
    return false;
  }
};

TEST_F(CryoRoomTest, EverySleepersGlowLiesOnItsChambersHotAreas) {
  enter();
  CryochamberScreen& room = cryochamber_screen;
  for (auto& name : room.names) std::snprintf(name, sizeof name, "%s", EMPTY_SLOT_NAME);
  room.Frame();
  const std::vector<uint8_t> empty = frame();
  for (int c = 0; c < MAX_SAVE_SLOTS; ++c) {
    SCOPED_TRACE(testing::Message() << "chamber " << c);
    std::snprintf(room.names[c], sizeof room.names[c], "SLEEPER");
    room.Frame();
    const Drawn glow = drawn_between(empty, frame());
    std::snprintf(room.names[c], sizeof room.names[c], "%s", EMPTY_SLOT_NAME);
    // The sleeper's glow through the glass (the pod's light beside it aside).
    const std::vector<int> sleeper = largest_part(glow.at);
    ASSERT_GT(sleeper.size(), 150u) << "a chamber with a game is lit";
    int outside = 0;
    for (int i : sleeper) outside += !on_chamber(c, i % 640, i / 640);
    EXPECT_EQ(outside, 0) << "pixels of the sleeper's glow off its chamber's hot areas";
  }
  room.Leave();
}

TEST_F(CryoRoomTest, EveryHotAreaIsFramedByItsPodsRim) {
  enter();
  // The room's picture: a pod's rim runs round the outside of its chamber's areas.
  const uint8_t* room = screen_background;
  const Button* buttons = cryochamber_screen.buttons;
  auto on = [&](int c, int x, int y) {
    for (int a = cryo_first_hot_area[c]; a < cryo_first_hot_area[c + 1]; ++a) {
      const Button& b = buttons[4 + a];
      if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) return true;
    }
    return false;
  };
  // The pixels of each area's edges that face away from its chamber, but for those another
  // pod lies over.
  std::vector<std::vector<int>> edges(CRYO_HOT_AREAS);
  int seen[256] = {};
  for (int c = 0; c < MAX_SAVE_SLOTS; ++c)
    for (int a = cryo_first_hot_area[c]; a < cryo_first_hot_area[c + 1]; ++a) {
      const Button& b = buttons[4 + a];
      auto edge = [&](int x, int y, int out_x, int out_y) {
        if (on(c, out_x, out_y)) return;
        for (int other = 0; other < MAX_SAVE_SLOTS; ++other)
          if (other != c && on(other, x, y)) return;
        edges[size_t(a)].push_back(y * 640 + x);
        ++seen[room[y * 640 + x]];
      };
      for (int x = b.x1; x <= b.x2; ++x) edge(x, b.y1, x, b.y1 - 1), edge(x, b.y2, x, b.y2 + 1);
      for (int y = b.y1; y <= b.y2; ++y) edge(b.x1, y, b.x1 - 1, y), edge(b.x2, y, b.x2 + 1, y);
    }
  // The rim's colour is what those edges show most; the console hides a little of it. An area
  // moved 20 pixels off its pod keeps at most about half its edges on the rim.
  const uint8_t rim = uint8_t(std::max_element(std::begin(seen), std::end(seen)) - std::begin(seen));
  for (int a = 0; a < CRYO_HOT_AREAS; ++a) {
    const auto on_rim = std::count_if(edges[size_t(a)].begin(), edges[size_t(a)].end(), [&](int i) { return room[i] == rim; });
    EXPECT_GE(on_rim * 3, int(edges[size_t(a)].size()) * 2) << "hot area " << a << ": " << on_rim << " of "
                                                             << edges[size_t(a)].size() << " edge pixels on the rim";
  }
  cryochamber_screen.Leave();
}

TEST_F(CryoRoomTest, EachConsoleButtonIsWherePressingItDrawsIt) {
  // Load, save and new game, by the screen's button numbers.
  for (int button : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << "button " << button);
    std::vector<uint8_t> frames[2];
    Button b;
    for (int pressed = 0; pressed < 2; ++pressed) {
      start(pressed ? "0 mouse left down\n" : "");
      enter();
      b = cryochamber_screen.buttons[button];
      cryochamber_screen.click_latch = 1;  // held from before: drawn pressed, not acted on
      cursor_x = (b.x1 + b.x2) / 2, cursor_y = (b.y1 + b.y2) / 2;
      cryochamber_screen.Frame();
      frames[pressed] = frame();
      cryochamber_screen.Leave();
    }
    // The pressed picture covers the button to its edges, and nothing beyond them.
    const Drawn pressed = drawn_between(frames[0], frames[1]);
    SCOPED_TRACE(testing::Message() << "drawn " << pressed.box.x1 << "," << pressed.box.y1 << "-" << pressed.box.x2 << ","
                                    << pressed.box.y2);
    EXPECT_EQ(pressed.box.x1, b.x1);
    EXPECT_EQ(pressed.box.y1, b.y1);
    EXPECT_EQ(pressed.box.x2, b.x2);
    EXPECT_EQ(pressed.box.y2, b.y2);
  }
}

}  // namespace
