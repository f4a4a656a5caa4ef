// The cockpit displays: heading tape, clock, reticle, target marker, the MFD panels, the
// darkened backdrop, the hit flash and the virtual cockpit, read from the frame and from the
// texts the game logs.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/campaign_state.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/cockpit.h"
#include "objects/factory.h"
#include "objects/pickup.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/poly.h"
#include "tests/mission/player_fixture.h"
#include "tools/font_writer.h"

namespace playertest {
namespace {

constexpr uint8_t BG = 7;  // no HUD colour

class Cockpit : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
    ASSERT_EQ(dos_chdir(datagen::dos_name_of_host_path(dir_.string()).c_str()), 0);
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "font.pcx").string(), 8));
    ASSERT_TRUE(datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16));
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    svga_mode = 0;
    init_scale_tables();
    graphics_init();
    // Shades that keep every colour, so that a model shows in its own colour.
    for (int t = 0; t < NUM_SHADE_TABLES; ++t)
      for (int c = 0; c < 256; ++c) shade_tables[t][c] = shade_block[t * 256 + c] = static_cast<uint8_t>(c);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    fill_screen(BG);
    camera = Camera{zero_vector, mat_identity, mat_identity};
    p_ = add(new Player(0), {100000, 100000, 0});
    time_step = 1024;
  }
  void TearDown() override {
    start_headless_machine();  // closes the log
    PlayerTest::TearDown();
  }

  // The logged texts as "x y colour text", in the order drawn.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    std::istringstream in(read_file(dir_ / "text.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }
  // A log of its own for what follows (a log that gets nothing is never rewritten).
  void restart_log() {
    start_headless_machine();
    std::filesystem::remove(dir_ / "text.log");
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
  }
  bool logged(const std::string& line) const {
    const auto all = texts();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  static uint8_t at(int x, int y) { return frame_memory[y * frame_pitch() + x]; }
  // Pixels of the colour in the rectangle (inclusive).
  static int count(uint8_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
    return n;
  }
  // Pixels that changed from the background outside the rectangle (inclusive, 320x200).
  static int drawn_outside(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = 0; y < LOW_HEIGHT; ++y)
      for (int x = 0; x < LOW_WIDTH; ++x)
        if ((x < x0 || x > x1 || y < y0 || y > y1) && at(x, y) != BG) ++n;
    return n;
  }

  Player* p_ = nullptr;
};

TEST_F(Cockpit, ClockShowsMinutesAndTwoDigitSeconds) {
  struct Case {
    int32_t minutes, seconds;
    const char* shown;
  };
  const Case cases[] = {{0, 3, "0:03"}, {0, 9, "0:09"}, {0, 10, "0:10"}, {12, 45, "12:45"}, {3, 0, "3:00"}};
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    mission_minutes = c.minutes;
    mission_seconds = c.seconds;
    Draw_Mission_Clock(p_);
    expected.push_back(std::string("157 2 252 ") + c.shown);
  }
  EXPECT_EQ(texts(), expected);
}

TEST_F(Cockpit, HeadingTapeLabelsEveryTenthDegreeAroundTheHeading) {
  struct Case {
    int32_t heading, aim_yaw;
    std::set<std::string> labels;
  };
  const Case cases[] = {
      // Degree 720 ("N") at 160; 710 and 730 4.44 x 10 pixels away; 700 and 740 off the tape.
      {0, 0, {"113 24 252 350", "158 24 252 N", "202 24 252 10"}},
      {1024, 0, {"113 24 252 260", "158 24 252 W", "202 24 252 280"}},
      {2048, 0, {"113 24 252 170", "158 24 252 S", "202 24 252 190"}},
      {3072, 0, {"113 24 252 80", "158 24 252 E", "202 24 252 100"}},
      // 711.2 degrees: 710 sits 5 pixels left of centre, 720 at 155 + 44.4.
      {100, 0, {"108 24 252 340", "153 24 252 350", "197 24 252 N"}},
      {4000, 196, {"108 24 252 340", "153 24 252 350", "197 24 252 N"}},
      {-3996, 0, {"108 24 252 340", "153 24 252 350", "197 24 252 N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << " aim " << c.aim_yaw);
    restart_log();
    p_->heading = c.heading;
    p_->aim_yaw = c.aim_yaw;
    Draw_Heading_Tape(p_);
    const auto all = texts();
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), c.labels);
  }
}

TEST_F(Cockpit, HeadingTapeDotsTicksAndAimBar) {
  p_->heading = 0;
  Draw_Heading_Tape(p_);
  EXPECT_EQ(at(160, 20), 252);  // degree 720: dot and tick
  EXPECT_EQ(at(160, 22), 252);
  EXPECT_EQ(at(164, 20), 252);  // 721 at 164.4: a dot only
  EXPECT_EQ(at(164, 21), BG);
  EXPECT_EQ(at(182, 22), 252);  // 725 at 182.2: a tick
  EXPECT_EQ(count(252, 0, 17, 319, 18), 0);  // no aim bar beyond its centre pixel's width
  fill_screen(BG);
  p_->aim_yaw = 120;  // the torso turned left: the bar reaches 10 pixels left
  Draw_Heading_Tape(p_);
  for (int y : {17, 18}) {
    EXPECT_EQ(count(252, 150, y, 160, y), 11) << y;
    EXPECT_EQ(at(149, y), BG);
    EXPECT_EQ(at(161, y), BG);
  }
}

// The column of the reticle's upper dash (rows 70..80 for a reticle on row 85), -1 for none.
int reticle_column() {
  for (int x = 0; x < LOW_WIDTH; ++x)
    if (frame_memory[70 * LOW_WIDTH + x] == 252) return x;
  return -1;
}

TEST_F(Cockpit, ReticleMarksTheGunsAimAhead) {
  Draw_Reticle(p_);
  EXPECT_EQ(at(160, 85), 252);
  for (int x : {145, 155, 165, 175}) EXPECT_EQ(at(x, 85), 252) << x;
  for (int x : {144, 157, 163, 176}) EXPECT_EQ(at(x, 85), BG) << x;
  for (int y : {70, 80, 90, 100}) EXPECT_EQ(at(160, y), 252) << y;
  EXPECT_EQ(at(151, 85), 252);  // the ring of radius 9
  EXPECT_EQ(at(169, 85), 252);
}

TEST_F(Cockpit, StereoReticleShiftsEachEyeByTheAimTargetsDistance) {
  Player* target = add(new Player(101));
  struct Case {
    int32_t eye;
    bool has_target;
    int32_t distance;
    int column;
  };
  const Case cases[] = {
      {-1, false, 0, 163},      // d = 50: 50 x 1024 / 3000 = 17, x 240 >> 10 = 3
      {1, false, 0, 156},       // -17 x 240 >> 10 = -4
      {-1, true, 16384, 164},   // d = (8192 - 1024) x 8 >> 10 = 56 -> 19 -> 4
      {-1, true, 1000000, 160}, // far: d = 0
      {-1, true, 0, 167},       // at the eye: counted as 1, d = 100 -> 34 -> 7
      {1, true, 0, 152},        // -34 x 240 >> 10 = -8
  };
  current_visual = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "eye " << c.eye << " distance " << c.distance);
    fill_screen(BG);
    current_eye = c.eye;
    target->position = vec_add(p_->position, {c.distance, 0, 0});
    p_->aim_target = c.has_target ? target : nullptr;
    Draw_Reticle(p_);
    EXPECT_EQ(reticle_column(), c.column);
  }
  // A mono visual has no eyes to tell apart.
  current_visual = 0;
  fill_screen(BG);
  Draw_Reticle(p_);
  EXPECT_EQ(reticle_column(), 160);
}

TEST_F(Cockpit, VirtualCockpitReticleStaysWithTheGunsAsTheHeadTurns) {
  view_mode = 1;
  p_->head_yaw = 200;  // looking left: the guns' aim moves right
  Draw_Reticle(p_);
  // Seen from the head: (3000 sin, 3000 cos) = (905, 2859); 905 x 1024 / 2859 = 324, x 240 >> 10.
  EXPECT_EQ(reticle_column(), 160 + 75);
  fill_screen(BG);
  p_->head_yaw = 1024;  // the aim lies beside the eye: nothing to draw
  Draw_Reticle(p_);
  EXPECT_EQ(drawn_outside(0, 0, -1, -1), 0);
}

TEST_F(Cockpit, TargetMarkerShowsTheLockDiamondThenBrackets) {
  Player* target = add(new Player(101));
  target->body.position = {0, 10000, 0};  // straight ahead of the camera at the origin
  p_->target = target;
  p_->target_colour = 196;
  time_step = 256;
  p_->target_lock_timer = 768;  // 512 after this frame: half-size 512 x 30 >> 10 = 15
  Draw_Target_Marker(p_);
  EXPECT_EQ(p_->target_lock_timer, 512);
  EXPECT_EQ(at(160, 85), 196);
  for (auto [x, y] : {std::pair{160, 70}, {175, 85}, {160, 100}, {145, 85}, {167, 77}}) EXPECT_EQ(at(x, y), 196) << x << "," << y;
  EXPECT_EQ(at(170, 95), BG);

  fill_screen(BG);
  p_->target_lock_timer = 100;  // runs out this frame, not below 0
  Draw_Target_Marker(p_);
  EXPECT_EQ(p_->target_lock_timer, 0);
  for (auto [x, y] : {std::pair{170, 95}, {166, 95}, {170, 91}, {150, 75}, {154, 75}, {150, 79}})
    EXPECT_EQ(at(x, y), 196) << x << "," << y;
  EXPECT_EQ(at(165, 95), BG);
  EXPECT_EQ(at(160, 70), BG);

  fill_screen(BG);
  target->body.position = {0, 1000, 0};  // too near to mark
  Draw_Target_Marker(p_);
  EXPECT_EQ(drawn_outside(0, 0, -1, -1), 0);
}

TEST_F(Cockpit, ShieldGaugeRingsLightAsTheLoadDrops) {
  struct Case {
    int32_t load;  // of 1200: gauge = (load x 1024 / 1200) x 6 >> 10
    uint8_t rings[3];
  };
  const Case cases[] = {
      {1200, {0, 0, 0}},      {1100, {249, 0, 0}},    {900, {252, 0, 0}},     {700, {252, 249, 0}},
      {500, {252, 252, 0}},   {300, {252, 252, 249}}, {100, {252, 252, 252}},
  };
  const int x = 100, y = 50, cx = x + 50, cy = y + 16;
  p_->shield_generator.damage_limit = 1200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    fill_screen(BG);
    p_->shield_generator.damage = c.load;
    Draw_Mfd(p_, MFD_POWER, x, y);
    const int radius[3] = {4, 7, 10};
    for (int r = 0; r < 3; ++r) {
      const uint8_t expected = c.rings[r] ? c.rings[r] : BG;
      // A diagonal point of each ring (r / sqrt 2 rounded) and its colour.
      const int d = r == 0 ? 3 : (r == 1 ? 5 : 7);
      EXPECT_EQ(at(cx + d, cy - d), expected) << "ring " << radius[r];
      EXPECT_EQ(at(cx - d, cy + d), expected) << "ring " << radius[r];
    }
    // The cross in colour 0 over them.
    EXPECT_EQ(at(cx + radius[2], cy), 0);
    EXPECT_EQ(at(cx, cy - radius[2]), 0);
  }
  // A network game without the drain option always reads fully loaded.
  play_mode = 1;
  net_energy_drain = 0;
  fill_screen(BG);
  p_->shield_generator.damage = 0;
  Draw_Mfd(p_, MFD_POWER, x, y);
  EXPECT_EQ(at(cx + 7, cy - 7), BG);
}

TEST_F(Cockpit, PowerPanelFiguresAndTemperatureColour) {
  struct Case {
    int32_t temperature;
    uint8_t colour;
  };
  const Case cases[] = {{2999, 252}, {3000, 253}, {3500, 253}, {3501, 254}};
  p_->reactor.output_setting = 110;
  p_->reactor.shown_temperature = 2870;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    p_->reactor.temperature = c.temperature;
    Draw_Power_Panel(p_, 20, 30);
    expected.insert(expected.end(), {"25 38 254 %", "30 38 254 110", "25 46 " + std::to_string(c.colour) + " 2870",
                                     "25 66 252 WEAP", "25 74 252 SHIELD", "25 82 252 DRIVE"});
  }
  EXPECT_EQ(texts(), expected);
}

TEST_F(Cockpit, PowerBarsStrokeEveryEightOrTenUnits) {
  const int x = 100, y = 50;
  Reactor& r = p_->reactor;
  r.weapon_share = 110;  // 13 strokes: 0..48 main, 56..88 warning, 96 bright
  r.shield_share = 15;   // 1 stroke
  r.drive_share = 140;   // 14 strokes: 0..60 main, 70..100 warning, 110..130 bright
  Draw_Mfd(p_, MFD_POWER, x, y);
  auto stroke = [&](int row, int i) { return at(x + 40 + 2 * i, row); };
  for (int i = 0; i < 13; ++i) EXPECT_EQ(stroke(y + 38, i), i < 7 ? 252 : (i < 12 ? 253 : 254)) << i;
  EXPECT_EQ(stroke(y + 38, 13), BG);
  EXPECT_EQ(at(x + 41, y + 38), BG);  // two pixels apart
  EXPECT_EQ(stroke(y + 36, 0), 252);
  EXPECT_EQ(stroke(y + 40, 0), 252);
  EXPECT_EQ(stroke(y + 46, 0), 252);
  EXPECT_EQ(stroke(y + 46, 1), BG);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(stroke(y + 54, i), i < 7 ? 252 : (i < 11 ? 253 : 254)) << i;
}

TEST_F(Cockpit, RadarShowsBlipsByKindWithinItsRangeAndMapOption) {
  const int x = 100, y = 50, cx = x + 35, cy = y + 30;
  // 20 pixels right and 5 ahead / behind: clear of the rings, cross, cone and compass.
  auto ahead = [&] { return at(cx + 20, cy - 5); };
  auto behind = [&] { return at(cx + 20, cy + 5); };
  struct Case {
    int32_t play, map;
    bool shows_ahead, shows_behind;
  };
  const Case cases[] = {
      {0, 3, true, true},  // single player: the option does not apply
      {1, 0, true, true},  // FULL
      {1, 1, true, true},  // NOMAP
      {1, 2, true, false}, // HALF: only what lies ahead
      {1, 3, false, false} // NONE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "play " << c.play << " map " << c.map);
    fill_screen(BG);
    play_mode = c.play;
    net_map_mode = c.map;
    radar_blips[0] = {80, 20, 1};
    radar_blips[1] = {80, -20, 1};
    radar_blip_count = 2;
    Draw_Mfd(p_, MFD_RADAR, x, y);
    EXPECT_EQ(ahead(), c.shows_ahead ? 254 : BG);
    EXPECT_EQ(behind(), c.shows_behind ? 254 : BG);
  }
  play_mode = 0;
  struct Blip {
    RadarBlip blip;
    int dx, dy;
    uint8_t colour;
  };
  const Blip blips[] = {
      {{80, 20, 0}, 20, -5, 252}, {{80, 20, 2}, 20, -5, 248}, {{80, 20, 3}, 20, -5, 3},
      {{-136, 96, 1}, -34, -24, 254},  // the corner that still shows
      {{140, 20, 1}, 35, -5, BG},      // bx 35: outside
      {{80, 100, 1}, 20, -25, BG},     // by -25: outside
  };
  for (const Blip& b : blips) {
    SCOPED_TRACE(testing::Message() << b.blip.x << "," << b.blip.y << " kind " << b.blip.kind);
    fill_screen(BG);
    radar_blips[0] = b.blip;
    radar_blip_count = 1;
    Draw_Mfd(p_, MFD_RADAR, x, y);
    EXPECT_EQ(at(cx + b.dx, cy + b.dy), b.colour);
  }
}

TEST_F(Cockpit, RadarSweepGrowsAndRestarts) {
  struct Case {
    int32_t before, step, after;
  };
  const Case cases[] = {{0, 1024, 1024}, {25600, 1024, 26624}, {26624, 1024, 3072}, {26000, 2048, 3072}};
  for (const Case& c : cases) {
    p_->radar_sweep = c.before;
    time_step = c.step;
    Draw_Radar_Panel(p_, 100, 50);
    EXPECT_EQ(p_->radar_sweep, c.after) << c.before << " + " << c.step;
  }
  // The ring of radius counter >> 10 in the main colour, one less in the alternate.
  fill_screen(BG);
  p_->radar_sweep = 20 * 1024 - 1024;
  time_step = 1024;
  Draw_Radar_Panel(p_, 100, 50);
  EXPECT_EQ(at(135 - 20, 80), 252);
  EXPECT_EQ(at(135, 80 - 20), 252);
  EXPECT_EQ(at(135 + 20, 80), 252);
}

TEST_F(Cockpit, EveryPanelStaysInsideItsBoxAndTheClipReturns) {
  p_->offered_pickup = nullptr;
  radar_blips[0] = {1000, 1000, 1};  // far outside the radar
  radar_blip_count = 1;
  for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    fill_screen(BG);
    clip_window = {0, 319, 0, 198};
    Draw_Mfd(p_, mode, 100, 50);
    EXPECT_EQ(drawn_outside(100, 50, 170, 110), 0);
    EXPECT_EQ(clip_window.x0, 0);
    EXPECT_EQ(clip_window.x1, 319);
    EXPECT_EQ(clip_window.y0, 0);
    EXPECT_EQ(clip_window.y1, 150);
    if (mode == MFD_BLANK || mode == MFD_PICKUP) {
      EXPECT_EQ(count(BG, 100, 50, 170, 110), 71 * 61);
    }
  }
  // A panel half off the screen is held within it.
  fill_screen(BG);
  Draw_Mfd(p_, MFD_RADAR, 280, 170);
  EXPECT_EQ(drawn_outside(280, 170, 318, 198), 0);
}

TEST_F(Cockpit, WeaponsPanelNamesTheGunsAndTheirAmmunition) {
  Player* heavy = add(new Player(106));  // four secondary mounts
  Set_Primary_Weapon(heavy, 2, -1);
  heavy->primary_mounts[0].ammo = 40;
  heavy->primary_mounts[1].ammo = 55;  // the larger count shows
  const char* launcher[4] = {};
  for (int i = 0; i < 4; ++i) {
    Set_Secondary_Weapon(heavy, i, 50 + i, -1);
    heavy->secondary_mounts[i].ammo = 10 + i;
    heavy->secondary_selected[i] = i == 0 || i == 3;
    launcher[i] = Weapon_Short_Name(50 + i);
  }
  Draw_Weapons_Panel(heavy, 10, 20);
  const std::vector<std::string> expected = {
      std::string("35 25 254 ") + Weapon_Short_Name(2), "42 32 254 55",
      std::string("15 48 254 ") + launcher[0], "22 55 254 10",
      std::string("50 48 251 ") + launcher[1], "57 55 251 11",
      std::string("15 65 251 ") + launcher[2], "22 72 251 12",
      std::string("50 65 254 ") + launcher[3], "57 72 254 13",
  };
  EXPECT_EQ(texts(), expected);
}

TEST_F(Cockpit, PickupPromptNamesTheFireButtonAndShowsTheItemInThePanel) {
  camera.position = {100000, 90000, 1000};
  for (int32_t item : {3, 52}) {
    SCOPED_TRACE(item);
    Free_World_Lists();
    Init_World_Lists();
    Spawn_Pickup(item, 120000, 100000, 0, -1);
    auto* w = dynamic_cast<WeaponPickup*>(world_lists[LIST_EFFECTS]->next->object);
    ASSERT_NE(w, nullptr);
    w->Update();
    const FixVector where = w->position, part = w->weapon.position;
    p_ = add(new Player(0), {100000, 100000, 0});
    p_->offered_pickup = w;
    fill_screen(BG);
    Draw_Mfd(p_, MFD_PICKUP, 62, 135);
    EXPECT_TRUE(logged(std::string("67 140 252 ") + (item < 50 ? "Primary" : "Secondary") + " Fire to Pickup"));
    EXPECT_TRUE(logged(std::string("82 155 252 ") + Weapon_Short_Name(item)));
    // The launcher's model (the fixture's cube) is drawn inside the panel, and the pickup is
    // put back where it lies.
    if (item == 52) {
      EXPECT_GT(count(88, 62, 135, 132, 195), 0);
    }
    EXPECT_EQ(w->position, where);
    EXPECT_EQ(w->weapon.position, part);
  }
}

TEST_F(Cockpit, PickupPromptUsesTheLargeFontAt640) {
  Spawn_Pickup(3, 120000, 100000, 0, -1);
  auto* w = dynamic_cast<WeaponPickup*>(world_lists[LIST_EFFECTS]->next->object);
  ASSERT_NE(w, nullptr);
  svga_mode = 1;
  set_graphics_mode(1);
  frame_buffer = frame_memory;
  p_->offered_pickup = w;
  Draw_Mfd(p_, MFD_PICKUP, 62, 135);
  // (2x + 10, y x 12 / 5 + 15) and + 30: (134, 339) and (134, 354).
  EXPECT_TRUE(logged("134 339 252 Primary Fire to Pickup"));
  EXPECT_TRUE(logged(std::string("134 354 252 ") + Weapon_Short_Name(3)));
}

TEST_F(Cockpit, DamagePanelColoursEachGroupByItsDamageQuarter) {
  p_->Place_Parts();
  p_->body.damage = 0;                                      // level 0: the frame's own 249
  p_->parts[0].damage = p_->parts[0].damage_limit / 2;      // level 2
  p_->parts[1].damage = p_->parts[1].damage_limit / 4;      // level 1
  p_->parts[7].damage = p_->parts[7].damage_limit * 3 / 4;  // level 3
  p_->parts[9].damage = p_->parts[9].damage_limit * 5;      // still level 3
  const Camera before = camera;
  const FixVector centre = wire_view_centre;
  Draw_Mfd(p_, MFD_DAMAGE, 100, 50);
  EXPECT_EQ(p_->body.wire_colour, 249);
  EXPECT_EQ(p_->parts[0].wire_colour, 251);
  EXPECT_EQ(p_->primary_mounts[0].wire_colour, 251);
  EXPECT_EQ(p_->parts[1].wire_colour, 253);
  EXPECT_EQ(p_->parts[7].wire_colour, 254);
  EXPECT_EQ(p_->parts[9].wire_colour, 254);
  EXPECT_EQ(p_->parts[5].wire_colour, 252);
  // Drawn as lines in the panel only, from a camera that is put back.
  EXPECT_GT(71 * 61 - count(BG, 100, 50, 170, 110), 0);
  EXPECT_EQ(drawn_outside(100, 50, 170, 110), 0);
  EXPECT_EQ(camera.position, before.position);
  EXPECT_EQ(camera.basis, before.basis);
  EXPECT_EQ(camera.view, before.view);
  EXPECT_EQ(wire_view_centre, centre);
}

TEST_F(Cockpit, BackdropDarkensThePanelsBoxThroughShadeSeventeen) {
  shade_tables[17][BG] = 1;
  Draw_Mfd_Backdrop(100, 50);
  EXPECT_EQ(count(1, 0, 0, 319, 199), 72 * 60);
  EXPECT_EQ(count(1, 100, 50, 171, 109), 72 * 60);
  EXPECT_EQ(at(99, 50), BG);
  EXPECT_EQ(at(172, 109), BG);
  EXPECT_EQ(at(171, 110), BG);

  svga_mode = 1;
  set_graphics_mode(1);
  frame_buffer = frame_memory;
  fill_screen(BG);
  Draw_Mfd_Backdrop(100, 50);  // rows from (50 x 2457 >> 10) + 3 = 122 to 261, columns 200..344
  EXPECT_EQ(count(1, 200, 122, 344, 261), 145 * 140);
  EXPECT_EQ(count(1, 0, 0, 639, 479), 145 * 140);
  shade_tables[17][BG] = BG;
}

TEST_F(Cockpit, DebugLinesShowThePacketCountsOnceSamplesExist) {
  net_packet_stats = {2, {1, 9, 3, 5}, {0, 8, 4, 4}};
  Draw_Cockpit(p_);
  EXPECT_FALSE(logged("10 100 255 ERROR1: 2"));
  debug_mode = 1;
  Draw_Cockpit(p_);
  EXPECT_TRUE(logged("10 100 255 ERROR1: 2"));
  EXPECT_TRUE(logged("10 110 255 PSPF 1/3/5\\n"));
  EXPECT_TRUE(logged("10 120 255 PRPF 0/2/4\\n"));
  debug_mode = 0;
}

TEST_F(Cockpit, CockpitEndsItsFrameAndPromptsForAnOfferedPickup) {
  Spawn_Pickup(52, 120000, 100000, 0, -1);
  p_->offered_pickup = world_lists[LIST_EFFECTS]->next->object;
  p_->shield_flash = 2;
  shield_flash_3d = 0;
  radar_blip_count = 5;
  mission_minutes = 0;
  mission_seconds = 3;
  Draw_Cockpit(p_);
  EXPECT_EQ(p_->shield_flash, 1);
  EXPECT_EQ(radar_blip_count, 0);
  // Chassis 1's right MFD at (225, 38).
  EXPECT_TRUE(logged("230 43 252 Secondary Fire to Pickup"));
  EXPECT_TRUE(logged("157 2 252 0:03"));
  EXPECT_TRUE(logged("158 24 252 N"));
  p_->shield_flash = 0;
  Draw_Cockpit(p_);
  EXPECT_EQ(p_->shield_flash, 0);
}

TEST_F(Cockpit, HitFlashTintsThePaletteOnlyForTheHumanAndOnlyWhenNoFadeRuns) {
  shield_flash_3d = 0;
  p_->shield_flash = 3;
  Draw_Cockpit(p_);
  EXPECT_NE(fade_time, 0);

  fade_reset();
  Player* computer = add(new Player(101));
  computer->shield_flash = 3;
  Draw_Cockpit(computer);
  EXPECT_EQ(fade_time, 0);

  palette_fade_white(5000);
  const int32_t running = fade_time;
  const uint8_t shown = fade_palette[0];
  p_->shield_flash = 3;
  Draw_Cockpit(p_);
  EXPECT_EQ(fade_time, running);
  EXPECT_EQ(fade_palette[0], shown);
  fade_reset();
}

TEST_F(Cockpit, ShieldBubbleLightsOnlyTheVerticesItsModelHas) {
  shield_flash_3d = 1;
  p_->Place_Parts();
  // The fixture's stand-in model has 8 vertices: the bubble's 24 values must not be written
  // past them (the sanitizer build sees any write beyond).
  Polyhedron* cube = poly_list[SHIELD_MODEL];
  ASSERT_LT(cube->vertex_count, 24);
  p_->shield_flash = 6;
  Draw_Cockpit(p_);
  for (int32_t v = 0; v < cube->vertex_count; ++v) {
    EXPECT_LE(cube->intensities[v], 31);
    EXPECT_GE(cube->intensities[v], 6 * 4 + 26 - 15 > 31 ? 31 : 6 * 4 + 26 - 15);
  }
  EXPECT_EQ(cube->lit, 0);
  EXPECT_EQ(cube->faces[0].face_type, FACE_GOURAUD_SHADED);

  // A full bubble: the middle ring stays at 31, the inner ring and rim flicker below it.
  std::unique_ptr<Polyhedron> full = std::make_unique<Polyhedron>(24, 1);
  poly_list[SHIELD_MODEL] = full.get();
  p_->shield_flash = 1;  // 1 x 4 + 26 - (0..15): 15..30
  Draw_Cockpit(p_);
  for (int32_t v = 0; v < 24; ++v) {
    SCOPED_TRACE(v);
    if (v >= 8 && v < 16) {
      EXPECT_EQ(full->intensities[v], 31);
    } else {
      EXPECT_GE(full->intensities[v], 15);
      EXPECT_LE(full->intensities[v], 30);
    }
  }
  poly_list[SHIELD_MODEL] = cube;
}

TEST_F(Cockpit, VirtualCockpitPlacesItsPanelsFromTheSwayPoint) {
  view_mode = 1;
  p_->sway_point = {1000, 2000, 300};
  p_->parts[0].orientation = mat_identity;
  Draw_Cockpit_Alt(p_);
  EXPECT_EQ(p_->parts[19].position, (FixVector{1000, 3300, -3308}));
  EXPECT_EQ(p_->parts[31].position, (FixVector{2179, 5450, -1098}));

  // Turned a quarter left: an offset ahead lies to the left (-x).
  p_->parts[0].orientation = mat_from_angles(1024, 0, 0);
  Draw_Cockpit_Alt(p_);
  EXPECT_EQ(p_->parts[19].position, (FixVector{1000 - 1300, 2000, -3308}));
  EXPECT_EQ(p_->parts[19].orientation, mat_from_angles(1024, 0, 0));
}

TEST_F(Cockpit, VirtualCockpitShowsItsDisplaysOnlyWhileLookingAhead) {
  view_mode = 1;
  mission_seconds = 7;
  struct Case {
    int32_t yaw, pitch;
    bool shown;
  };
  const Case cases[] = {{0, 0, true}, {99, 0, true}, {-99, 127, true}, {100, 0, false}, {0, -128, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yaw << "," << c.pitch);
    restart_log();
    p_->head_yaw = c.yaw;
    p_->head_pitch = c.pitch;
    Draw_Cockpit_Alt(p_);
    EXPECT_EQ(logged("157 2 252 0:07"), c.shown);
  }
}

}  // namespace
}  // namespace playertest
