// The screen framework: screen ids, the button hit test, the click latch, the cursor, the exit
// key by screen and the refused launch.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/screen.h"
#include "machine/dosfs.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/frontend/frontend_fixture.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"

namespace {

namespace fs = std::filesystem;

// One byte per pixel for the 640x480 mode; SetUp makes it the frame buffer.
uint8_t frame_memory[640 * 480];

// Sets up its own headless machine instead of calling the base fixture's SetUp, so drawn text goes
// to a log file in a fresh folder. The keyboard is closed before the base teardown.
class ScreenTest : public FrontEndTest {
 protected:
  void SetUp() override {
    dir_ = fresh_test_dir("screens");
    MachineSettings settings = headless_machine();
    // Every drawn text lands in this file, which text_log() reads back.
    settings.text_log = (dir_ / "texts.log").string();
    machine_init(settings);
    reset_all();
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    data_dirs[0] = dos_getcwd();
    // Writes both font files into the test folder and loads them as the low and high fonts.
    // svga_mode 1 then draws in the 640x480 mode.
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16));
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    svga_mode = 1;
    frame_buffer = frame_memory;
    init_controls(&controls);
  }
  void TearDown() override {
    key_close();
    FrontEndTest::TearDown();
  }
  // The exit key, "Exit Mission" by default.
  static void esc(bool down) { keyboard_send_codes({static_cast<uint8_t>(down ? 0x01 : 0x81)}); }
  std::string text_log() {
    // Flushes first so the file holds everything drawn so far.
    machine_flush_text_log();
    std::ifstream in(dir_ / "texts.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// Ids with no screen of their own, here 28, -1 and 1000, all fall back to the ship room's object.
// The quit and mission ids have no object.
TEST_F(ScreenTest, IdsWithoutAScreenRunTheShipRoom) {
  EXPECT_EQ(Screen_Object(28), Screen_Object(SCREEN_SHIP_ROOM));
  EXPECT_EQ(Screen_Object(-1), Screen_Object(SCREEN_SHIP_ROOM));
  EXPECT_EQ(Screen_Object(1000), Screen_Object(SCREEN_SHIP_ROOM));
  EXPECT_NE(Screen_Object(27), Screen_Object(SCREEN_SHIP_ROOM));
  EXPECT_EQ(Screen_Object(SCREEN_QUIT), nullptr);
  EXPECT_EQ(Screen_Object(SCREEN_MISSION), nullptr);
}

// Screen 15 runs without changing the screen or quitting; only SCREEN_QUIT sets quit_game.
TEST_F(ScreenTest, TheQuitScreenEndsTheMainLoopAndFifteenDoesNothing) {
  skip_transition = 1;
  current_screen = 15;
  Front_End_Tick();
  EXPECT_EQ(current_screen, 15);
  EXPECT_EQ(quit_game, 0);
  current_screen = SCREEN_QUIT;
  Front_End_Tick();
  EXPECT_EQ(quit_game, 1);
}

// Edges do not count: button 0 takes x 101..199 and y 101..149. Where buttons 0 and 3 overlap, 3
// wins. A disabled button and one past last_button are never found.
TEST_F(ScreenTest, FindButtonIsStrictAndTheHigherIndexWins) {
  Screen s;
  s.last_button = 5;
  Set_Button(s, 0, 100, 100, 200, 150, Button_Enabled());
  Set_Button(s, 3, 180, 120, 300, 200, Button_Enabled());
  Set_Button(s, 4, 0, 0, 640, 480, 0);     // disabled
  Set_Button(s, 6, 0, 0, 640, 480, 1);     // beyond last_button
  struct Case {
    int x, y, button;
  } cases[] = {
      {150, 125, 0}, {100, 125, NO_BUTTON}, {200, 125, 3}, {101, 101, 0}, {199, 149, 3},
      {150, 100, NO_BUTTON}, {150, 150, NO_BUTTON}, {190, 130, 3}, {250, 199, 3}, {250, 200, NO_BUTTON},
      {300, 150, NO_BUTTON}, {10, 10, NO_BUTTON},
  };
  // (200,125) is on button 0's edge but inside button 3. (250,200) is on button 3's bottom edge,
  // so nothing is found there.
  for (const Case& c : cases) EXPECT_EQ(Find_Button(s, c.x, c.y), c.button) << c.x << "," << c.y;
  s.last_button = 6;
  // Raising last_button to 6 makes the full-screen button 6 found at (10,10).
  EXPECT_EQ(Find_Button(s, 10, 10), 6);
  s.last_button = 2;
  // With last_button 2, button 3 drops out and the overlap point falls to button 0.
  EXPECT_EQ(Find_Button(s, 190, 130), 0);
}

TEST_F(ScreenTest, AClickActsFreshOncePerPress) {
  Screen screen;
  mouse.present = false;
  // The click down on frames 1, 2 and 4: fresh on 1 and 4, held on 2.
  const bool down[] = {false, true, true, false, true};
  // The act runs on every frame the click is down, with fresh set only on the first frame of each
  // press.
  const int expected[] = {-1, 1, 0, -1, 1};  // -1: no act; else the act's `fresh`
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    controls.bindings[CLICK_BINDING].state = down[f] ? 1 : 0;
    int fresh = -1;
    Each_Click(screen, [&](bool is_fresh) { fresh = is_fresh ? 1 : 0; });
    EXPECT_EQ(fresh, expected[f]);
    // After each frame the latch follows the click's state.
    EXPECT_EQ(screen.click_latch, down[f] ? 1 : 0);
  }
  // A press let go during its act (a wait inside it) leaves the latch clear: the next press acts.
  Each_Click(screen, [&](bool) { controls.bindings[CLICK_BINDING].state = 0; });
  EXPECT_EQ(screen.click_latch, 0);
}

TEST_F(ScreenTest, TheCursorStaysOnTheScreen) {
  Screen s;
  ASSERT_TRUE(mouse.present);
  host_mouse_move(20, 10);
  Front_End_Input(s);
  // Host motion is halved: from 100,100, a move of 20,10 gives 110,105.
  EXPECT_EQ(cursor_x, 110);  // half the motion
  EXPECT_EQ(cursor_y, 105);
  EXPECT_EQ(s.old_cursor_x, 100);
  EXPECT_EQ(s.old_cursor_y, 100);
  host_mouse_move(5000, -5000);
  Front_End_Input(s);
  // Huge moves clamp x to 10..629 and y to 10..469.
  EXPECT_EQ(cursor_x, 629);
  EXPECT_EQ(cursor_y, 10);
  host_mouse_move(-30000, 30000);
  Front_End_Input(s);
  EXPECT_EQ(cursor_x, 10);
  EXPECT_EQ(cursor_y, 469);
}

// Each case gives the screen, play mode, game mode and lost flag, and where one press of the exit
// key leads. Screen 9 stays put in a network game. Screen 27 goes to 3 instead of 13 after a lost
// bot. Screen 3 goes to 10 only in game mode 2 of a network game.
TEST_F(ScreenTest, ExitKeyByScreen) {
  struct Case {
    int32_t screen;
    int32_t play, mode, lost;
    int32_t to;  // -1: stays
  } cases[] = {
      {1, 0, 1, 0, 14},  {2, 0, 1, 0, 1},   {8, 0, 1, 0, 1},   {13, 0, 1, 0, 1},  {18, 0, 1, 0, 1},
      {4, 0, 1, 0, 22},  {7, 0, 1, 0, 22},  {5, 0, 1, 0, 14},  {21, 0, 1, 0, 14}, {22, 0, 1, 0, 14},
      {6, 1, 1, 0, 5},   {10, 1, 1, 0, 5},  {17, 1, 1, 0, 5},  {20, 1, 1, 0, 5},  {9, 0, 1, 0, 13},
      {9, 1, 1, 0, -1},  {12, 0, 1, 0, 4},  {23, 0, 1, 0, 26}, {24, 0, 1, 0, 0},  {27, 0, 1, 0, 13},
      {27, 0, 1, 1, 3},  {11, 0, 1, 0, -1}, {15, 0, 1, 0, -1}, {16, 0, 1, 0, -1}, {19, 1, 2, 0, -1},
      {25, 0, 1, 0, -1}, {26, 0, 1, 0, -1}, {3, 0, 1, 0, 1},   {3, 1, 2, 0, 10},  {3, 1, 1, 0, 1},
  };
  New_Game();
  current_bot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " play " << c.play << " lost " << c.lost);
    Screen s;
    current_screen = c.screen;
    previous_screen = 22;
    play_mode = c.play;
    game_mode = c.mode;
    bot_lost = c.lost;
    esc(true);
    Front_End_Input(s);
    EXPECT_EQ(current_screen, c.to < 0 ? c.screen : c.to);
    EXPECT_EQ(s.done, c.to < 0 ? 0 : 1);
    // The press sets esc_latch, so the key held below does nothing; the release clears it.
    EXPECT_EQ(esc_latch, 1);
    // Held down, the key does nothing more.
    current_screen = c.screen;
    s.done = 0;
    Front_End_Input(s);
    EXPECT_EQ(current_screen, c.screen);
    EXPECT_EQ(s.done, 0);
    esc(false);
    Front_End_Input(s);
    EXPECT_EQ(esc_latch, 0);
  }
}

// In a network game the first press only arms net_exit_armed. A second, fresh press goes to the
// login screen.
TEST_F(ScreenTest, ShipRoomInANetworkGameNeedsTwoPresses) {
  Screen s;
  current_screen = SCREEN_SHIP_ROOM;
  play_mode = 1;
  esc(true);
  Front_End_Input(s);
  EXPECT_EQ(net_exit_armed, 1);
  EXPECT_EQ(s.done, 0);
  esc(false);
  Front_End_Input(s);
  esc(true);
  Front_End_Input(s);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(s.done, 1);
}

// Either check keeps the bot in the arming bay and shows its line at y 100 for at least two
// seconds.
TEST_F(ScreenTest, ArmingBayKeepsAnOverweightOrReactorlessBot) {
  New_Game();
  current_bot = 1;
  struct Case {
    int32_t gun, reactor;
    const char* message;
    int x;
  } cases[] = {{10, 103, "Current weight exceeds chassis capabilities", 80},  // 3500 + 800 + 2000 > 4500
               {1, 0, "Chassis needs reactor mounted before proceeding", 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    squad[1].gun = c.gun;
    squad[1].reactor = c.reactor;
    Screen s;
    current_screen = SCREEN_ARMING_BAY;
    const int32_t start = rtl_clock();
    esc(true);
    Front_End_Input(s);
    EXPECT_EQ(current_screen, SCREEN_ARMING_BAY);
    EXPECT_EQ(s.done, 0);
    EXPECT_GE(rtl_clock() - start, 200);  // the message stays two seconds
    EXPECT_NE(text_log().find(" " + std::to_string(c.x) + " 100 255 " + c.message), std::string::npos)
        << text_log();
    esc(false);
    Front_End_Input(s);
  }
}

// The first press warns and sets exit_confirm, and the key held through a wait of at least a
// second does not confirm. Only a fresh press leaves for SCREEN_CLOSING.
TEST_F(ScreenTest, StationAsksBeforeItExits) {
  Screen s;
  current_screen = SCREEN_STATION;
  esc(true);
  const int32_t start = rtl_clock();
  Front_End_Input(s);
  EXPECT_EQ(s.done, 0);
  EXPECT_EQ(s.exit_confirm, 1);
  EXPECT_GE(rtl_clock() - start, 100);  // the key stayed down: the whole wait
  EXPECT_NE(text_log().find(" 200 430 255 Warning: ESC exits to DOS"), std::string::npos);
  EXPECT_NE(text_log().find(" 200 450 255 Hit ESC again to confirm"), std::string::npos);
  // The key still held does not confirm; a fresh press does.
  Front_End_Input(s);
  EXPECT_EQ(s.done, 0);
  esc(false);
  Front_End_Input(s);
  esc(true);
  Front_End_Input(s);
  EXPECT_EQ(current_screen, SCREEN_CLOSING);
  EXPECT_EQ(s.done, 1);
  // Leaving clears the confirmation again.
  EXPECT_EQ(s.exit_confirm, 0);
}

// With launch_ready 0, the mission screen shows its line for about a second, between 100 and 120
// hundredths, then goes back to the screen it came from.
TEST_F(ScreenTest, RefusedLaunchSaysSoForASecond) {
  current_world = 1;
  Setup_World_1();
  mission_table[2].state = MISSION_AVAILABLE;
  current_mission = 1;
  launch_ready = 0;
  skip_transition = 1;
  current_screen = SCREEN_MISSION;
  previous_screen = SCREEN_HOLOPROJECTOR;
  const int32_t start = rtl_clock();
  Front_End_Tick();
  EXPECT_EQ(current_screen, SCREEN_HOLOPROJECTOR);
  EXPECT_GE(rtl_clock() - start, 100);
  EXPECT_LT(rtl_clock() - start, 120);
  EXPECT_NE(text_log().find(" 200 250 255 Please Select A Mission"), std::string::npos) << text_log();
}

TEST_F(ScreenTest, LaunchWithoutAMissionFolderIsRefused) {
  current_world = 1;
  Setup_World_1();
  // data_dirs[12] is pointed at the test folder, which holds world_1/miss1 for mission 1.
  data_dirs[12] = data_dirs[0];
  fs::create_directories(dir_ / "world_1" / "miss1");
  current_mission = 1;
  launch_ready = 1;
  EXPECT_TRUE(Launch_Allowed());
  // Nothing left to play: the final mission, which has no folder.
  mission_table[1].state = MISSION_COMPLETED;
  // With mission 1 completed, the current mission moves to 19, which has no folder, so launch is
  // refused.
  EXPECT_FALSE(Launch_Allowed());
  EXPECT_EQ(current_mission, 19);
  // Cleared so later tests start without this folder root.
  data_dirs[12].clear();
}

}  // namespace
