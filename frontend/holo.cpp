/*
 * Runs the holoprojector: a spinning globe of the current world's planet, with markers for the
 * missions, lines to each mission's parent, and buttons to spin, step through the available
 * missions, launch, or leave. Enter loads the pictures, the world's mission descriptions and the
 * planet, builds the globe's reciprocal table and sets the palette. Run then calls Frame on each
 * pass. Frame handles the click, advances the spin from the measured frame time into
 * globe_longitude, and draws markers, lines and panel over what Draw_Background laid down. Leave
 * frees everything Enter loaded.
 */
#include "frontend/holo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/globe.h"
#include "frontend/holo_panel.h"
#include "frontend/lobby.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/fixmath.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/spans.h"
#include "platform/startup.h"
#include "platform/video.h"

HoloprojectorScreen holoprojector_screen;

namespace {
constexpr uint8_t AVAILABLE_COLOUR = 252;
constexpr uint8_t COMPLETED_COLOUR = 248;
constexpr uint8_t CURRENT_COLOUR = 255;
// The starting half-size of the selection diamond, scaled by 1024: 100 units, shrinking every
// frame.
constexpr int32_t PULSE_START = 102400;
constexpr double PI = 3.14159265358979323846;

struct Rect {
  int32_t x1, y1, x2, y2;
};
constexpr Rect BUTTONS[10] = {{165, 39, 470, 316}, {87, 43, 173, 117},  {464, 45, 549, 116},  {578, 33, 639, 391},
                              {39, 438, 205, 472}, {256, 425, 403, 472}, {402, 401, 449, 426}, {222, 401, 268, 420},
                              {459, 430, 614, 478}, {1, 60, 61, 376}};
// The side lengths of the five button pictures holob1..holob5, in load order.
constexpr int PICTURE_SIZES[5] = {64, 64, 128, 128, 128};


void leave_to(Screen& screen, int32_t id) {
  current_screen = id;
  screen.done = 1;
}

// A path with no drive letter counts as drive C.
char drive_of(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return 'C';
}

// World numbers are clamped to 1..6 and map to data_dirs 12..17.
std::string world_dir(int32_t world) { return data_dirs[11 + std::clamp(world, 1, 6)]; }

// A point of the parent line: latitude, and longitude relative to the view in -2048..2047.
struct ArcEnd {
  double lat, lon;
  bool visible;
};

// Latitude is (y - 128) * 8 as in Globe_Latitude, but not wrapped. Longitude is folded into
// -2048..2047 so that interpolation takes the short way. An end counts as visible within a quarter
// turn of the view's centre.
ArcEnd arc_end(int32_t n) {
  const MissionRecord& m = Mission_Record(n);
  int32_t lon = Globe_Relative_Longitude(m.x);
  if (lon >= 2048) lon -= ANGLE_STEPS;
  return {double((m.y - 128) * 8), double(lon), lon >= -1024 && lon <= 1024};
}

double angle_sin(double a) { return std::sin(a * 2 * PI / ANGLE_STEPS); }
double angle_cos(double a) { return std::cos(a * 2 * PI / ANGLE_STEPS); }

// 320x200 position of a point on the sphere.
void arc_point(double lat, double lon, double* x, double* y) {
  // Half the radius, the same scale as Project_To_Globe, with the same 853/1024 vertical squeeze.
  const double r = globe_radius / 2.0;
  *x = angle_sin(lon) * angle_cos(lat) * r + globe_centre_x;
  *y = angle_sin(lat) * r * 853 / 1024 + globe_centre_y;
}

void draw_parent_line(ArcEnd a, ArcEnd b, uint8_t colour) {
  // Callers pass at least one visible end, so after the swap a is on the near side.
  if (!a.visible) std::swap(a, b);
  if (!b.visible) {
    // Cut the far end back to the edge, where the line leaves the near side.
    while (b.lon - a.lon > 2048) b.lon -= ANGLE_STEPS;
    while (b.lon - a.lon < -2048) b.lon += ANGLE_STEPS;
    const double edge = b.lon > a.lon ? 1024 : -1024;
    // t is the fraction of the way from a to the edge. With a at 0 and b at 1536, t = 1024/1536 =
    // 2/3, and the latitude is cut at the same fraction.
    const double t = (edge - a.lon) / (b.lon - a.lon);
    b.lat = a.lat + t * (b.lat - a.lat);
    b.lon = edge;
  }
  double ax, ay, bx, by;
  arc_point(a.lat, a.lon, &ax, &ay);
  arc_point(b.lat, b.lon, &bx, &by);
  // Roughly one segment per 10 units of straight distance, and at least 2. Every sample lies on
  // the sphere, so the line follows its curve.
  const int32_t n = (std::abs(int32_t(bx - ax)) + std::abs(int32_t(by - ay))) / 10 + 2;
  int32_t px = 0, py = 0;
  for (int32_t k = 0; k <= n; ++k) {
    const double t = double(k) / n;
    double x, y;
    arc_point(a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon), &x, &y);
    // Scaled from 320x200 to 640x480: x by 2 and y by 2.4.
    const int32_t sx = int32_t(std::lround(x * 2.0)), sy = int32_t(std::lround(y * 2.4));
    // A sample that rounds to the same pixel as the one before draws nothing.
    if (k > 0 && (sx != px || sy != py)) {
      span_x0 = px;
      span_y0 = py;
      span_x1 = sx;
      span_y1 = sy;
      span_colour0 = colour;
      draw_line_raw();
    }
    px = sx;
    py = sy;
  }
}
}  // namespace

// A nonzero play_mode goes through the mission vote; otherwise the mission starts directly.
int32_t Launch_Screen() { return play_mode != 0 ? SCREEN_MISSION_VOTE : SCREEN_MISSION; }

void HoloprojectorScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // The spin position is the longitude scaled by 1024, so 400 * 1024 starts at the same column as
  // globe_longitude below.
  spin_position = 400 * 1024;
  done = 0;
  click_latch = 0;
  pulse = 0;
  const std::string world = world_dir(current_world);
  if (drive_of(world) != drive_of(data_dirs[0])) cd_stop();

  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
  load_pcx_into(screen_background, sizeof screen_background, "hworld.pcx");
  for (int i = 0; i < 5; ++i) {
    char name[24];  // room for any int the format could print
    std::snprintf(name, sizeof name, "holob%d.pcx", i + 1);
    // Frees any picture left from an earlier entry before loading its replacement.
    std::free(button_pictures[i]);
    button_pictures[i] = load_pcx_of_size(name, PICTURE_SIZES[i], PICTURE_SIZES[i]);
  }
  cd_wait_for_disk(world.c_str());
  std::snprintf(path, sizeof path, "%s\\world_%d", world.c_str(), current_world);
  change_directory(path);
  Clear_Mission_Descriptions();
  Load_Mission_Descriptions();
  // World 6 without a planet of its own takes the planet from world 1. Its mission descriptions
  // have already been read from its own directory.
  if (current_world == 6 && !world6_available) {
    std::snprintf(path, sizeof path, "%s\\world_1", world_dir(1).c_str());
    change_directory(path);
  }
  std::free(planet_picture);
  planet_picture = load_pcx_of_size("planet.pcx", PLANET_WIDTH, PLANET_HEIGHT);
  Init_Globe();

  globe_longitude = 400;
  globe_radius = 128;
  globe_centre_x = 157;
  globe_centre_y = 70;
  last_button = 11;
  frame_counter = 0;
  frame_time = 4096;
  measured_at = rtl_clock();
  // All buttons are cleared first, so any not set below (button 4 in world 6) stays empty.
  for (int i = 0; i < NUM_BUTTONS; ++i) buttons[i] = Button{};
  for (int i = 0; i < 10; ++i) {
    if (i == 4 && current_world == 6) continue;
    const Rect& r = BUTTONS[i];
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  // Coming from the briefing or intel, the screen is not blanked first.
  if (previous_screen != SCREEN_BRIEFING && previous_screen != SCREEN_INTEL) {
    fill_screen(Colour_Black());
    present_frame();
  }
  load_palette("planet.pal");
  std::copy(std::begin(palette), std::end(palette), screen_palette);
  set_palette(screen_palette);
  Draw_Background();
  present_frame();
  change_directory(data_dirs[0]);
  // When no CD audio is playing, track 2 or 3 starts at random.
  if (!cd_playing) cd_play(rtl_rand() % 2 + 2);
}

void HoloprojectorScreen::Draw_Background() {
  copy_full_frame(screen_background);
  Draw_Globe();
}

void HoloprojectorScreen::marker_click() {
  // Turns the cursor into 320x200 units, the inverse of the x2 and y2.4 scaling used for drawing.
  const int32_t cx = cursor_x / 2, cy = cursor_y * 10 / 24;
  for (int32_t m = 1; m <= mission_count && m <= LAST_MISSION; ++m) {
    int32_t x = Mission_Record(m).x, y = Mission_Record(m).y;
    if (!Project_To_Globe(&x, &y)) continue;
    // A hit needs a visible, available marker within 8 units in both directions.
    if (std::abs(x - cx) >= 8 || std::abs(y - cy) >= 8 || Mission_State(m) != MISSION_AVAILABLE) continue;
    Set_Launch_Label(1);
    // Clicking the mission already selected launches it. Otherwise the mission becomes selected
    // and the loop goes on, so a later marker in range takes the selection.
    if (m == current_mission) {
      leave_to(*this, Launch_Screen());
      return;
    }
    current_mission = m;
    pulse = PULSE_START;
  }
}

void HoloprojectorScreen::step_mission(int32_t direction) {
  const int32_t count = std::min(mission_count, LAST_MISSION);
  int32_t found = current_mission;
  int32_t m = current_mission;
  // Wraps through 1..count. If it comes back to the start or runs out of tries, the current
  // mission is kept, for example when no other mission is available.
  for (int32_t tries = 0; tries < count; ++tries) {
    m += direction;
    if (m > count) m = 1;
    if (m < 1) m = count;
    if (m == current_mission) break;
    if (Mission_State(m) == MISSION_AVAILABLE) {
      found = m;
      break;
    }
  }
  current_mission = found;
  Set_Launch_Label(1);
  pulse = PULSE_START;
}

void HoloprojectorScreen::click(int32_t button, bool fresh) {
  switch (button) {
    case 0:
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        marker_click();
      }
      break;
    case 1:
    case 2:
      // A held spin button replaces the default 128 that Frame sets each pass, spinning 8 times as
      // fast.
      spin_speed = button == 1 ? 1024 : -1024;
      if (button_pictures[button + 1])
        blit_sprite128(button_pictures[button + 1], button == 1 ? 35 : 466, button == 1 ? 20 : 12);
      if (fresh) Play_Sound(SOUND_CLICK);
      break;
    case 3:
    case 4:
    case 8:
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        leave_to(*this, button == 3 ? SCREEN_SHIP_ROOM : button == 4 ? SCREEN_BRIEFING : SCREEN_INTEL);
      }
      break;
    case 5:
      if (fresh) Play_Sound(SOUND_CLICK);
      break;
    case 6:
    case 7:
      if (button == 6 && button_pictures[1]) blit_sprite64(button_pictures[1], 405, 401);
      if (button == 7 && button_pictures[0]) blit_sprite64(button_pictures[0], 223, 404);
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        step_mission(button == 6 ? 1 : -1);
      }
      break;
    case 9:
      if (fresh) {
        Play_Sound(SOUND_LAUNCH);
        // Launching needs a selected mission, but the launch sound plays either way.
        if (current_mission != 0) leave_to(*this, Launch_Screen());
      }
      break;
    default:
      break;
  }
}

void HoloprojectorScreen::draw_markers() {
  for (int32_t m = 1; m <= mission_count && m <= LAST_MISSION; ++m) {
    const int32_t state = Mission_State(m);
    if (state != MISSION_AVAILABLE && state != MISSION_COMPLETED) continue;
    const uint8_t state_colour = state == MISSION_AVAILABLE ? AVAILABLE_COLOUR : COMPLETED_COLOUR;
    int32_t x = Mission_Record(m).x, y = Mission_Record(m).y;
    const bool visible = Project_To_Globe(&x, &y);
    if (visible) {
      const uint8_t colour = m == current_mission ? CURRENT_COLOUR : state_colour;
      draw_hline(x - 1, x + 1, y - 1, colour);
      draw_hline(x - 1, x + 1, y + 1, colour);
      draw_vline(y - 1, y + 1, x - 1, colour);
      draw_vline(y - 1, y + 1, x + 1, colour);
    }
    const int32_t parent = mission_parent[m];
    if (parent < 1 || parent > LAST_MISSION) continue;
    const ArcEnd here = arc_end(m), there = arc_end(parent);
    if (here.visible || there.visible) draw_parent_line(here, there, state_colour);
  }
}

void HoloprojectorScreen::Frame() {
  spin_speed = 128;
  hovered_button = Find_Button(*this, cursor_x, cursor_y);
  const bool down = Click_Down();
  if (down) click(hovered_button, !click_latch);
  click_latch = down ? 1 : 0;
  // Speed and frame time are both 1024-scaled. The position wraps into one turn of 512 columns
  // times 1024 in either direction.
  spin_position += int32_t(int64_t(spin_speed) * frame_time / 1024);
  spin_position = ((spin_position % (PLANET_WIDTH * 1024)) + PLANET_WIDTH * 1024) % (PLANET_WIDTH * 1024);
  globe_longitude = spin_position / 1024;
  draw_markers();
  // Clipped to the description panel while the description and the diamond are drawn, then
  // restored.
  clip_window = {55, 265, 18, 148};
  const MissionRecord& selected = Mission_Record(current_mission);
  if (selected.description) draw_text(selected.description, 94, 123, AVAILABLE_COLOUR);
  if (pulse > 0) {
    // The diamond shrinks by four times the frame time until it reaches zero.
    pulse = std::max(0, pulse - frame_time * 4);
    const int32_t s = pulse / 1024;
    int32_t x = selected.x, y = selected.y;
    if (Project_To_Globe(&x, &y)) {
      draw_line(x, y - s, x + s, y, AVAILABLE_COLOUR);
      draw_line(x + s, y, x, y + s, AVAILABLE_COLOUR);
      draw_line(x, y + s, x - s, y, AVAILABLE_COLOUR);
      draw_line(x - s, y, x, y - s, AVAILABLE_COLOUR);
    }
  }
  clip_window = {0, 318, 0, 199};
  static constexpr HoloCaption CAPTIONS[10] = {
      HoloCaption::None,        HoloCaption::None,         HoloCaption::None,
      HoloCaption::Exit,        HoloCaption::MissionBriefing, HoloCaption::PlanetView,
      HoloCaption::NextMission, HoloCaption::PreviousMission, HoloCaption::Intelligence,
      HoloCaption::Launch};
  caption_shown = Draw_Hovered_Caption(CAPTIONS, hovered_button) ? 1 : 0;
  // frame_time is measured again from the clock every 11 frames.
  if (++frame_counter >= 11) {
    frame_counter = 0;
    const int32_t now = rtl_clock();
    frame_time = (now - measured_at) * 1024 / 10;
    measured_at = now;
  }
  Chat_Tick();
  Idle();
  Draw_Projector(button_pictures[4]);
  Draw_Mouse_Cursor();
  present_frame();
}

void HoloprojectorScreen::Run() {
  while (!done && !quit_game && !machine_quit_requested()) {
    Draw_Background();
    Front_End_Input(*this);
    Frame();
  }
}

void HoloprojectorScreen::Leave() {
  Free_Globe();
  std::free(planet_picture);
  planet_picture = nullptr;
  for (uint8_t*& p : button_pictures) {
    std::free(p);
    p = nullptr;
  }
  Free_Mission_Descriptions();
  // Records the holoprojector as the screen just left; the holoprojector's own Enter reads
  // previous_screen the same way.
  previous_screen = SCREEN_HOLOPROJECTOR;
}

void holo_reset() {
  std::free(planet_picture);
  planet_picture = nullptr;
  for (uint8_t*& p : holoprojector_screen.button_pictures) {
    std::free(p);
    p = nullptr;
  }
  // globe_reset also frees the reciprocal table and restores the globe's position and size.
  globe_reset();
}
