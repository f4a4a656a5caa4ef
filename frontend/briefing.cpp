/*
 * Runs the mission briefing and debriefing screens. Briefing Enter reads the mission folder's
 * text, height map, markers, key points and pages. Run then flies the camera leg by leg between
 * key points, with Frame drawing the map or the summary text, handling the buttons and stepping
 * the camera once per frame. Flight passes and summary passes alternate, and voice pages play as
 * their key points come up. Debriefing Enter picks a text by refusal, result and team; Run plays
 * the numbered voice files in turn and leaves to the arming bay or the holoprojector.
 */
#include "frontend/briefing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/holo_panel.h"
#include "frontend/holo.h"
#include "frontend/lobby.h"
#include "frontend/mapview.h"
#include "frontend/options.h"
#include "frontend/results.h"
#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/terrain.h"

BriefingScreen briefing_screen;
DebriefingScreen debriefing_screen;
uint8_t debrief_voice_page = 0;

namespace {
constexpr uint8_t TEXT_COLOUR = 252;
constexpr uint8_t CAPTION_COLOUR = 255;
constexpr int32_t LEG_TICKS = 120;  // each leg adapts towards 1.2 s
// Bounds for frames_per_leg, so that one very slow or very fast leg cannot drive the frame count
// to zero or let it run away.
constexpr int32_t MIN_FRAMES = 4, MAX_FRAMES = 1000;
constexpr int BRIEFS_DIR = 19;

struct Rect {
  int32_t x1, y1, x2, y2;
};
// Index is the button number that click dispatches: 0 and 1 scroll, 2 ship room, 3 summary toggle,
// 4 intel, 5 holoprojector, 6 launch.
constexpr Rect BRIEFING_BUTTONS[7] = {{222, 401, 268, 420}, {402, 401, 449, 426}, {578, 33, 639, 391},
                                      {39, 438, 205, 478},  {459, 430, 614, 478}, {256, 425, 403, 472},
                                      {1, 60, 61, 376}};
// Any of the three leaves the screen; the first two are the side areas captioned "Exit", the third
// is the centre button.
constexpr Rect DEBRIEFING_BUTTONS[3] = {{0, 0, 86, 413}, {557, 4, 636, 413}, {256, 425, 403, 472}};

// Screen loops keep going until the screen sets done, the game quits or the machine asks to quit.
bool running(const Screen& s) { return !s.done && !quit_game && !machine_quit_requested(); }

bool mouse_click() { return mouse.present && mouse.left; }

// Changes to the current mission's folder; false (and nothing changed) when it is missing.
bool mission_folder() {
  char path[300];
  // The clamp only keeps the data_dirs index within 12..17; the folder name itself uses the
  // unclamped current_world.
  const int32_t world = std::clamp(current_world, 1, 6);
  std::snprintf(path, sizeof path, "%s\\world_%d\\miss%d", data_dirs[11 + world].c_str(), current_world,
                current_mission);
  return dos_exists(path) && change_directory(path) == 0;
}

// format must take the directory, world, mission and page in that order, as every caller's format
// does.
bool brief_voice_exists(const char* format, int32_t page) {
  char name[300];
  std::snprintf(name, sizeof name, format, data_dirs[BRIEFS_DIR].c_str(), current_world, current_mission, page);
  return dos_exists(name);
}

// Starts as an empty string, so a text that is never loaded shows nothing.
char* new_text() {
  char* t = static_cast<char*>(std::malloc(BRIEFING_TEXT_BYTES));
  if (!t) fatal_error("Out of memory for the briefing text\n");
  t[0] = '\0';
  return t;
}

void read_text(const char* path, char* buffer) {
  buffer[0] = '\0';
  load_text_file(path, buffer, BRIEFING_TEXT_BYTES);
}

// Picks CD track 2 or 3 at random.
void front_end_music() { cd_play(rtl_rand() % 2 + 2); }
}  // namespace

// --- Briefing ---

void BriefingScreen::Enter() {
  cd_stop();
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // The click that opened the screen is still down: it must not press the button under it.
  click_latch = mouse_click() ? 1 : 0;
  done = 0;
  // 20 is the top limit of scroll; click moves it in steps of 7 down to -60.
  scroll = 20;
  // Only a starting guess; Run rescales it after every leg.
  frames_per_leg = 5;
  summary_mode = 0;
  last_button = 7;
  // -1 means no voice page has played yet and there is no key point to resume from.
  last_page_played = -1;
  resume_key_point = -1;
  key_point = 0;

  Load_Holo_Screen("hbrief", pictures);
  change_directory(data_dirs[0]);

  std::free(text);
  text = new_text();
  // A mission without its folder (or its map) shows a flat map, no markers and no texts; nothing
  // is read from another folder in its place.
  std::memset(terrain_heights, 0, sizeof terrain_heights);
  map_marker_count = 0;
  Init_Brief_Key_Points();
  Free_Briefing_Pages();
  if (mission_folder()) {
    read_text("info.txt", text);
    if (dos_exists("topo.pcx")) load_pcx_into(terrain_heights, sizeof terrain_heights, "topo.pcx");
    Read_Map_Markers();
    Load_Brief_Key_Points();
    Load_Briefing_Pages();
  }
  // mission_folder changed the working directory, and the relative names above depended on it;
  // this goes back for the rest of the front end.
  change_directory(data_dirs[0]);

  // Clears every button before the seven rectangles are set, so no button from an earlier screen
  // stays live.
  for (Button& b : buttons) b = Button{};
  for (int i = 0; i < 7; ++i) {
    const Rect& r = BRIEFING_BUTTONS[i];
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  fill_screen(Colour_Black());
  present_frame();
  set_palette(screen_palette);
}

void BriefingScreen::Draw_Background() { copy_full_frame(screen_background); }

// Places the camera exactly on key point k and sets per-frame steps towards k+1. Angles and zoom
// are kept in 1024ths so that small steps keep their fractions. With s = 1024/frames_per_leg, a
// step is about the difference divided by the frame count. For example, 5 frames gives s = 204; a
// yaw change of 10 (10240) steps by 2040 per frame and reaches 10200 after 5 frames. The last key
// point has no next one, so all steps stay zero.
void BriefingScreen::Start_Leg(int32_t k) {
  key_point = k;
  const BriefKeyPoint& from = brief_key_points[k];
  camera.position = from.position;
  yaw = from.yaw * 1024;
  pitch = from.pitch * 1024;
  zoom = from.zoom * 1024;
  yaw_step = pitch_step = zoom_step = 0;
  position_step = {0, 0, 0};
  map_cell_step = std::clamp(zoom / 1024, 6, 48);
  if (k + 1 >= MAX_KEY_POINTS) return;
  const BriefKeyPoint& to = brief_key_points[k + 1];
  const int32_t s = 1024 / std::max(frames_per_leg, 1);
  yaw_step = int32_t(int64_t(to.yaw * 1024 - yaw) * s / 1024);
  pitch_step = int32_t(int64_t(to.pitch * 1024 - pitch) * s / 1024);
  zoom_step = int32_t(int64_t(to.zoom * 1024 - zoom) * s / 1024);
  const FixVector d = vec_sub(to.position, from.position);
  position_step = {int32_t(int64_t(d.x) * s / 1024), int32_t(int64_t(d.y) * s / 1024), int32_t(int64_t(d.z) * s / 1024)};
  // A short leg holds the camera still.
  if (vec_length_fast(position_step) < 512 && yaw_step < 20480 && pitch_step < 20480 && zoom_step < 20480) {
    position_step = {0, 0, 0};
    // zoom_step is left as it is, so a short leg can still zoom.
    yaw_step = pitch_step = 0;
  }
}

void BriefingScreen::voice(int32_t page) {
  // Waits for the page before, showing what is on the screen.
  while (!Sound_Done(VOICE_SOUND) && !done && !machine_quit_requested()) {
    Front_End_Input(*this);
    present_frame();
  }
  if (done) return;
  char name[64];
  std::snprintf(name, sizeof name, "BRIEFS\\w%dm%db%d.wav", current_world, current_mission, page);
  if (brief_voice_exists("%s\\BRIEFS\\w%dm%db%d.wav", page)) Play_Voice_File(name);
  // Recorded even when the file is missing, so the same page is not looked up again on the next
  // leg.
  last_page_played = page;
}

// Entering the summary stops the voice, forgets the last page so it is spoken again afterwards,
// and remembers key_point so Run resumes the flight from there.
void BriefingScreen::Toggle_Summary() {
  if (!summary_mode) {
    Stop_Sound(VOICE_SOUND);
    summary_mode = 1;
    last_page_played = -1;
    resume_key_point = key_point;
  } else {
    summary_mode = 0;
  }
}

// fresh is true only on the first frame of a press. The arrows are drawn held on every frame, but
// scroll moves once per press: from 20, three presses of button 1 give -1.
void BriefingScreen::click(int32_t button, bool fresh) {
  switch (button) {
    case 0:
      Draw_Held_Arrow(pictures, true);
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        scroll = std::min(scroll + 7, 20);
      }
      break;
    case 1:
      Draw_Held_Arrow(pictures, false);
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        scroll = std::max(scroll - 7, -60);
      }
      break;
    case 2:
    case 4:
    case 5:
      Leave_On_Click(*this, fresh, SOUND_CLICK,
                     button == 2 ? SCREEN_SHIP_ROOM : button == 4 ? SCREEN_INTEL : SCREEN_HOLOPROJECTOR);
      break;
    case 3:
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        Toggle_Summary();
      }
      break;
    case 6:
      Leave_On_Click(*this, fresh, SOUND_LAUNCH, Launch_Screen());
      break;
    default:
      break;
  }
}

void BriefingScreen::caption() {
  // Index 3's caption names the mode the toggle will switch to, not the current one.
  const HoloCaption captions[7] = {HoloCaption::None,
                                   HoloCaption::None,
                                   HoloCaption::Exit,
                                   summary_mode ? HoloCaption::MissionBriefing : HoloCaption::BriefingSummary,
                                   HoloCaption::Intelligence,
                                   HoloCaption::PlanetView,
                                   HoloCaption::Launch};
  caption_shown = Draw_Hovered_Caption(captions, hovered_button) ? 1 : 0;
}

// Draws the current camera state, handles input, presents the frame and only then advances the
// camera, so the first frame of a leg shows the key point itself.
void BriefingScreen::Frame() {
  Draw_Background();
  camera.basis = mat_from_angles(yaw / 1024, pitch / 1024, 0);
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y,
                              b.axis2.z);
  clip_window = {53, 265, 15, 140};
  // The summary draws the whole text at y = scroll inside the clip window; the map view shows only
  // the current key point's page line.
  if (summary_mode) {
    clip_window.y0 = 17;
    draw_text(text ? text : "", 55, scroll, TEXT_COLOUR);
  } else {
    map_colours[MAP_BUILDING] = 248;
    map_colours[MAP_ENEMY] = 254;
    map_colours[MAP_PLAYER] = 253;
    Draw_Map_Terrain();
    Draw_Briefing_Markers();
    const char* line = Briefing_Page(brief_key_points[key_point].page);
    if (line[0]) draw_text(line, 55, 20, TEXT_COLOUR);
  }
  clip_window = {0, 319, 0, 198};
  Front_End_Input(*this);
  hovered_button = Find_Button(*this, cursor_x, cursor_y);
  caption();
  if (play_mode != 0 && team_game && local_team == 1)
    draw_text_hi("You are on the alien team and must stop the other team.", 300, 465, CAPTION_COLOUR);
  // The press is acted on only if the button was up on the previous frame, which is why Enter
  // latches a click that is already down.
  const bool down = mouse_click();
  if (down) click(hovered_button, !click_latch);
  click_latch = down ? 1 : 0;
  Chat_Tick();
  Idle();
  Draw_Projector(pictures.projector);
  Draw_Mouse_Cursor();
  present_frame();
  camera.position = vec_add(camera.position, position_step);
  yaw += yaw_step;
  pitch += pitch_step;
  zoom += zoom_step;
  map_cell_step = std::clamp(zoom / 1024, 6, 48);
}

void BriefingScreen::Run() {
  // Checked once, from page 1's file; without it no voice is played during the whole run.
  const bool voices = briefing_voices_on && brief_voice_exists("%s\\BRIEFS\\w%dm%db%d.wav", 1);
  while (running(*this)) {
    // Fewer than two key points means there is no leg to fly.
    const int32_t count = std::min(brief_key_point_count, int32_t(MAX_KEY_POINTS));
    if (count < 2) {
      // No leg to fly: the camera holds at the first key point.
      Start_Leg(0);
      position_step = {0, 0, 0};
      yaw_step = pitch_step = zoom_step = 0;
      Frame();
      continue;
    }
    // A resume point is used only if it is a valid leg start, that is 0..count-2.
    const int32_t first = resume_key_point >= 0 && resume_key_point <= count - 2 ? resume_key_point : 0;
    resume_key_point = -1;
    bool interrupted = false;
    for (int32_t k = first; k <= count - 2 && running(*this) && !interrupted; ++k) {
      Start_Leg(k);
      const int32_t page = brief_key_points[k].page;
      if (voices && !summary_mode && page != last_page_played) voice(page);
      leg_started_at = rtl_clock();
      // The mode at the start of the leg, so that a switch from summary back to flight can be seen
      // in the middle of a leg.
      const int32_t mode = summary_mode;
      for (leg_frame = 0; leg_frame < frames_per_leg && running(*this); ++leg_frame) {
        Frame();
        // Back from the summary the flight goes on from where it left.
        if (mode && !summary_mode) {
          interrupted = true;
          break;
        }
      }
      // Rescales the frame count so the next leg takes about LEG_TICKS ticks. For example, 5
      // frames in 40 ticks gives 5*120/40 = 15 frames; the max of 1 avoids dividing by zero.
      const int32_t ticks = std::max(rtl_clock() - leg_started_at, 1);
      frames_per_leg = std::clamp(int32_t(int64_t(frames_per_leg) * LEG_TICKS / ticks), MIN_FRAMES, MAX_FRAMES);
    }
    // A whole pass of the summary follows each flight, and a whole flight each summary pass.
    if (!interrupted && running(*this)) summary_mode = !summary_mode;
  }
  Stop_Sound(VOICE_SOUND);
}

void BriefingScreen::Leave() {
  std::free(text);
  text = nullptr;
  Free_Holo_Pictures(pictures);
  Free_Briefing_Pages();
  change_directory(data_dirs[0]);
  front_end_music();
  // Lets the next screen know it was entered from the briefing.
  previous_screen = SCREEN_BRIEFING;
}

// --- Debriefing ---

void DebriefingScreen::Enter() {
  cd_stop();
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  // The bound click control counts as a click too, so either one held on entry is latched.
  click_latch = mouse_click() || controls.bindings[CLICK_BINDING].state != 0 ? 1 : 0;
  done = 0;
  std::free(text);
  text = new_text();
  debrief_voice_page = 0;
  const bool team_evil = play_mode != 0 && team_game && local_team == 1;
  const bool in_folder = mission_folder();
  char refused[REFUSED_LINE_CHARS];
  // A refused mission takes precedence over both win and loss texts.
  if (Refused_Mission_Line(refused, sizeof refused)) {
    // Not played: no story of a win or a loss, and no retry until the file is mended. It says
    // what the results screen said.
    std::snprintf(text, BRIEFING_TEXT_BYTES, "%s", refused);
  } else if (mission_result > 0) {
    if (team_evil) {
      std::snprintf(text, BRIEFING_TEXT_BYTES, "%s", "You stopped the other team from achieving their objectives.  Excellent job.");
    } else {
      if (in_folder) read_text("winbrief.txt", text);
      // Only the mission's own text has recorded voice pages; the fixed line and the general
      // fallback leave debrief_voice_page at 0.
      if (text[0]) debrief_voice_page = 1;
      else std::snprintf(text, BRIEFING_TEXT_BYTES, "%s", "You won.");
    }
  } else if (team_evil) {
    std::snprintf(text, BRIEFING_TEXT_BYTES, "%s",
                  "You have failed to stop the other team from achieving their objectives.  Pathetic work.");
  } else {
    if (in_folder) read_text("losbrief.txt", text);
    if (text[0]) {
      debrief_voice_page = 1;
    } else {
      char path[300];
      // A loss without a mission text falls back to the general losbrief.txt under data_dirs[10].
      std::snprintf(path, sizeof path, "%s%s", data_dirs[10].c_str(), "\\text\\losbrief.txt");
      read_text(path, text);
    }
  }
  change_directory(data_dirs[0]);
  Load_Screen_Picture("debrief");
  last_button = 3;
  for (Button& b : buttons) b = Button{};
  for (int i = 0; i < 3; ++i) {
    const Rect& r = DEBRIEFING_BUTTONS[i];
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
}

void DebriefingScreen::Draw_Background() { copy_full_frame(screen_background); }

// Voice pages play in order 1, 2, 3 and so on, each once the one before has finished; the first
// missing file sets the page to 0, which ends the sequence. A loss uses the names with the "a"
// suffix.
void DebriefingScreen::Run() {
  const bool won = mission_result > 0;
  const char* voice_file = won ? "%s\\BRIEFS\\w%dm%dd%d.wav" : "%s\\BRIEFS\\w%dm%dd%da.wav";
  const char* voice_name = won ? "BRIEFS\\w%dm%dd%d.wav" : "BRIEFS\\w%dm%dd%da.wav";
  if (!briefing_voices_on || !brief_voice_exists(voice_file, 1)) debrief_voice_page = 0;
  while (running(*this)) {
    if (debrief_voice_page == 1 || (debrief_voice_page > 1 && Sound_Done(VOICE_SOUND))) {
      if (brief_voice_exists(voice_file, debrief_voice_page)) {
        char name[64];
        std::snprintf(name, sizeof name, voice_name, current_world, current_mission, int(debrief_voice_page));
        Play_Voice_File(name);
        debrief_voice_page = uint8_t(debrief_voice_page + 1);
      } else {
        debrief_voice_page = 0;
      }
    }
    Draw_Background();
    Front_End_Input(*this);
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    const bool down = mouse_click() || controls.bindings[CLICK_BINDING].state != 0;
    if (down && !click_latch && hovered_button != NO_BUTTON)
      Leave_On_Click(*this, true, SOUND_CLICK, bot_lost || !Update_Bot_Weight() ? SCREEN_ARMING_BAY : SCREEN_HOLOPROJECTOR);
    click_latch = down ? 1 : 0;
    clip_window = {0, 295, 0, 199};
    draw_text_hi("Mission Debriefing", 40, 60, TEXT_COLOUR);
    draw_text_hi(text ? text : "", 40, 85, TEXT_COLOUR);
    clip_window = {0, 318, 0, 199};
    if (cursor_x >= 1 && cursor_x <= 85 && cursor_y >= 1 && cursor_y <= 412) draw_text_hi("Exit", 19, 175, CAPTION_COLOUR);
    if (cursor_x >= 558 && cursor_x <= 638 && cursor_y >= 1 && cursor_y <= 412) draw_text_hi("Exit", 590, 175, CAPTION_COLOUR);
    if (cursor_x >= 256 && cursor_x <= 403 && cursor_y >= 425 && cursor_y <= 472)
      draw_text_hi(bot_lost ? "Arming Bay" : "Planet View", 260, 410, CAPTION_COLOUR);
    Draw_Mouse_Cursor();
    Chat_Tick();
    Idle();
    present_frame();
  }
  // A page above 0 means the sequence may still be speaking.
  if (debrief_voice_page != 0) Stop_Sound(VOICE_SOUND);
}

// Chooses the next mission and clears bot_lost. Music restarts only when the next screen is the
// arming bay.
void DebriefingScreen::Leave() {
  std::free(text);
  text = nullptr;
  Select_Next_Mission();
  bot_lost = 0;
  if (current_screen == SCREEN_ARMING_BAY) front_end_music();
}

// std::free of a null pointer does nothing, so this can also run after the screens' own Leave has
// already freed their texts.
void briefing_reset() {
  std::free(briefing_screen.text);
  briefing_screen.text = nullptr;
  Free_Holo_Pictures(briefing_screen.pictures);
  std::free(debriefing_screen.text);
  debriefing_screen.text = nullptr;
  debrief_voice_page = 0;
}
