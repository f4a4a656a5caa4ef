// The mission's frame loop: the steps of one frame in their fixed order, the views, and the wait
// for the other players before play.
#include "mission/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/cockpit.h"
#include "mission/console.h"
#include "mission/cues.h"
#include "mission/dispatch.h"
#include "mission/events.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/netduty.h"
#include "mission/player.h"
#include "mission/score.h"
#include "mission/visual.h"
#include "net/catchup.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/lcd.h"
#include "platform/packed.h"
#include "platform/startup.h"
#include "platform/stereo.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/occlusion.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"

int32_t frame_counter = 0;
int32_t flush_phase = 0;
int32_t esc_countdown = 0;
int32_t exit_asked = 0;
int32_t pause_count = 0;
int32_t pause_start = 0;
int32_t last_measure_clock = 0;
int32_t measure_valid = 1;
// 1024 is the step of one nominal frame: Measure_Time_Step gives 1024 when 20 frames take 120
// clock ticks, and 2048 when they take 240.
int32_t saved_time_step = 1024;
int32_t joining = 0;
int32_t last_status_time = 0;
int32_t last_outcome_sent = 0;

// Each hook starts as a lambda that does nothing or gives back a fixed literal, so the loop may
// call any of them before the program sets it.
void (*store_bot_loadout_hook)() = [] {};
const char* (*binding_name_hook)(int32_t) = [](int32_t) { return ""; };
void (*draw_map_terrain_hook)() = [] {};
void (*draw_map_markers_hook)() = [] {};

namespace {

// Set when Handle_Pause has just shown the paused picture, so that Mission_Frame does not show it
// a second time in the same pass.
bool pause_presented = false;

constexpr int32_t MEASURE_FRAMES = 20;
constexpr int32_t TICKS_PER_NOMINAL_FRAME = 6;
// 20 frames of 6 ticks each, so the measuring window is 120 ticks long.
constexpr int32_t TICKS_PER_MEASURE = MEASURE_FRAMES * TICKS_PER_NOMINAL_FRAME;
constexpr int32_t MAX_TIME_STEP = 2048;
// From this time step on, net_flush runs in every frame rather than in every second one.
constexpr int32_t FLUSH_EVERY_FRAME_STEP = 750;
// Index into poly_list of the model that spins on the waiting screen.
constexpr int32_t WAITING_MODEL = 998;

// The fps count and the clock at which it started.
uint8_t fps_frames = 0;
int32_t fps_since = 0;

// True only in the frame in which the binding goes from released to held, so holding a key acts
// once.
bool pressed(int b) { return controls.bindings[b].state != 0 && controls.previous_state[b] == 0; }

// local_player as a Player, or null when it is not one.
Player* bot() { return dynamic_cast<Player*>(local_player); }

// The basis axes become the rows of the view matrix; every change of camera.basis is followed by
// this before drawing.
void set_view_matrix() {
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y,
                              b.axis2.z);
}

// The sky's column offset of an angle sum, with the remainder taking the dividend's sign.
int32_t sky_offset(int32_t angle_sum, int32_t eye_shift) { return ((angle_sum * 6 >> 4) + eye_shift) % 320; }

// The world of views 0..2 from the camera: radar, paint window, sky, ground, objects.
void draw_world(int32_t angle_sum) {
  const bool stereo = Is_Stereo_Visual();
  Update_Radar();
  terrain_view_window();
  // The ground's rows are walked first, so that the sky leaves alone what the ground will paint.
  if (terrain_detail)
    walk_terrain_high();
  else
    walk_terrain_low();
  if (sky_image && (stereo || sky_enabled)) {
    // The first eye's sky moves left by the parallax, the second eye's right.
    const int32_t shift = stereo ? current_eye * sky_parallax : 0;
    // The sky's row follows the camera's pitch: with axis1.z at 0 it is 140, and with axis1.z at
    // 512 it is 140 + 92 = 232.
    draw_sky_over(sky_image, sky_offset(angle_sum, shift), 140 + ((camera.basis.axis1.z * 184) >> 10),
                  terrain_cover());
  }
  paint_walked_terrain();
  scene_list_draw_all();
}

// The eye's sideways shift: -1 for the first eye, +1 for the second, 0 in mono.
int32_t eye_side() { return Is_Stereo_Visual() ? current_eye : 0; }

// Keeps a chase camera at least 1024 units above the ground under it.
void raise_above_ground(FixVector& p) { p.z = std::max(p.z, terrain_height(p.x, p.y) + 1024); }

// The pitch steepens with distance: at 204800 it is -200 - 200 = -400, and the camera stands that
// distance back along axis1 from the player.
void map_camera(const Player* p) {
  camera.basis = mat_from_angles(map_camera_yaw, -200 - (map_camera_distance >> 10), 0);
  camera.position = vec_sub(p->position, vec_scale(camera.basis.axis1, map_camera_distance));
}

// For example, a distance of 65536 gives 8 + 4 = 12; a distance of 0 gives 4, which is raised to
// 6; the step never goes above 48.
void set_map_cell_step() { map_cell_step = std::clamp((map_camera_distance >> 13) + 4, 6, 48); }

// Places the camera for the current view mode and draws one eye into frame_buffer; in stereo the
// side of -1 or +1 moves the camera sideways by the parallax.
void draw_eye(Player* p) {
  const int32_t side = eye_side();
  switch (view_mode) {
    case 0: {
      camera.basis = p->parts[0].orientation;
      camera.position = vec_add(p->parts[0].position, vec_scale(camera.basis.axis0, side * terrain_parallax));
      set_view_matrix();
      clip_window.y1 = 198;
      // The cockpit's frame goes over the world, so what lies wholly under it need not be drawn.
      if (side == 0) occlusion_cover_after(packed_cockpit_cover(cockpit_image));
      draw_world(p->heading + p->aim_yaw);
      occlusion_cover_after(nullptr);
      if (side == 0) {
        // The cockpit is drawn with the right clip edge widened by one column, and the edge goes
        // back to 318 for the steps after it.
        clip_window.x1 = 319;
        Draw_Cockpit(p);
        clip_window.x1 = 318;
      }
      break;
    }
    case 1: {
      camera.basis = p->view_orientation;
      camera.position = vec_add(p->parts[0].position, vec_scale(camera.basis.axis0, side * terrain_parallax));
      set_view_matrix();
      // A stereo eye is clipped two rows higher than the mono picture; the edge is restored to 198
      // once the world is drawn.
      clip_window.y1 = side ? 196 : 198;
      draw_world(p->heading + p->aim_yaw + p->head_yaw);
      clip_window.y1 = 198;
      // In stereo the cockpit is drawn from a camera shifted by cockpit_parallax instead of the
      // terrain's parallax.
      if (side) camera.position = vec_add(p->parts[0].position, vec_scale(camera.basis.axis0, side * cockpit_parallax));
      Draw_Cockpit_Alt(p);
      break;
    }
    case 2: {
      // The chase camera looks down at pitch -150 along the pilot's heading plus the chase angle,
      // chase_distance behind along axis1 and 900 up along axis2.
      camera.basis = mat_from_angles(p->heading + p->chase_angle, -150, 0);
      FixVector at = vec_add(vec_sub(p->position, vec_scale(camera.basis.axis1, p->chase_distance)),
                             vec_scale(camera.basis.axis2, 900));
      raise_above_ground(at);
      // The eye's shift is added after the first raise, and the shifted point is raised again so
      // that it also stays above the ground.
      if (side) {
        at = vec_add(at, vec_scale(camera.basis.axis0, side * terrain_parallax));
        raise_above_ground(at);
      }
      camera.position = at;
      set_view_matrix();
      clip_window.y1 = side ? 196 : 198;
      draw_world(p->heading + p->chase_angle);
      clip_window.y1 = 198;
      break;
    }
    case 3: {
      map_camera(p);
      // The mono picture and the first eye look from 2048 to the left, the second eye from the right.
      camera.position = vec_add(camera.position, vec_scale(camera.basis.axis0, (side > 0 ? 1 : -1) * 2048));
      set_view_matrix();
      set_map_cell_step();
      clip_window = {23, 220, 16, 186};
      copy_full_frame(tactical_picture);
      // The map's colours are set before the hooks draw with them, and Render_View replaces them
      // after both eyes are drawn.
      const uint8_t colours[5] = {5, 1, 4, 253, 98};
      std::copy(std::begin(colours), std::end(colours), map_colours);
      draw_map_terrain_hook();
      draw_map_markers_hook();
      break;
    }
    case 4: {
      map_camera(p);
      set_map_cell_step();
      clip_window = {0, 318, 0, 198};
      // In a network anarchy game the objectives page becomes the kill table on a black screen.
      if (play_mode != 0 && game_mode == 2) {
        fill_screen(0);
        Draw_Kill_Table();
      } else {
        copy_full_frame(tactical_picture);
        Draw_Objectives();
      }
      break;
    }
    default:
      break;
  }
}

// The message line's strip and text into the frame at the given x.
void draw_message_line(int32_t x) {
  // The strip covers rows 0 to 8 in colour 0, and the text sits at row 2 in colour 252.
  fill_rect(0, 0, 319, 8, 0);
  draw_text(message_text, x, 2, 252);
}

}  // namespace

// frame_clock is refreshed on every call, even with the display off. fps_display is both the on
// flag and the figure shown: for example, 30 frames in 120 ticks give 30 * 100 / 120 = 25, and a
// result of 0 is raised to 1 so that the display stays on.
void Update_Fps_Counter() {
  frame_clock = rtl_clock();
  if (!fps_display) return;
  ++fps_frames;
  const int32_t ticks = frame_clock - fps_since;
  if (ticks > 100) {
    fps_display = static_cast<uint8_t>(fps_frames * 100 / ticks);
    if (fps_display == 0) fps_display = 1;
    fps_frames = 0;
    fps_since = frame_clock;
  }
}

void Restart_Fps_Count() {
  fps_frames = 0;
  fps_since = rtl_clock();
}

// Single player only. The first press records the clock and shows the paused picture; the second
// press restores the saved step and moves mission_start_clock on by the pause, so a pause from
// 1000 to 1600 adds 600.
void Handle_Pause() {
  if (play_mode != 0) return;
  if (pressed(BINDING_PAUSE)) {
    ++pause_count;
    // The measuring window that spans the pause would count the pause as frame time, so it is
    // thrown away.
    measure_valid = 0;
    if (pause_count >= 2) {
      pause_count = 0;
      time_step = saved_time_step;
      mission_start_clock += frame_clock - pause_start;
    } else {
      pause_start = frame_clock;
      draw_text("GAME PAUSED", 140, 105, 254);
      Show_Visual_Frame();
      pause_presented = true;
    }
  }
  // Every paused pass, the pressing pass included, runs with a zero step.
  if (pause_count != 0) time_step = 0;
}

// Measures once in every 20 calls. For example, 20 frames in 60 ticks give 60 * 1024 / 120 = 512,
// and 300 ticks give 2560, which is capped at 2048. A window marked invalid keeps the previous
// step but still starts a new window from now.
void Measure_Time_Step() {
  if (++frame_counter <= MEASURE_FRAMES - 1) return;
  frame_counter = 0;
  const int32_t ticks = frame_clock - last_measure_clock;
  last_measure_clock = frame_clock;
  if (measure_valid) time_step = ticks * 1024 / TICKS_PER_MEASURE;
  time_step = std::min(time_step, MAX_TIME_STEP);
  measure_valid = 1;
  saved_time_step = time_step;
}

void Handle_Escape() {
  Player* p = bot();
  const bool dying = p && p->dying_time != 0;
  // A fallen anarchy pilot watches its wreck in the chase view, the map or the kill table until
  // it flies again: there ESC asks to leave as in the cockpit, or a pilot killed as it left
  // would have to fly again first.
  const bool fallen_in_anarchy = dying && play_mode != 0 && game_mode == 2;
  if (pressed(BINDING_EXIT_MISSION)) {
    measure_valid = 0;
    // In the chase, map and objectives views, ESC goes back to the cockpit, or does nothing while
    // dying. A fallen anarchy pilot skips this and takes the leaving branch instead.
    if (view_mode >= 2 && !fallen_in_anarchy) {
      if (!dying) view_mode = 0;
    } else if (play_mode == 0 || no_enemy_near || game_mode == 2) {
      if (esc_countdown > 0 || Check_Mission_Outcome() != 0)
        exit_asked = 1;
      else
        Show_Message("Hit ESC Again to Exit", 20, 0);
      esc_countdown = 100;
    } else {
      Show_Message("Enemies nearby, pickup aborted. 'CTRL-X' to eject", 40, 1);
    }
  }
  // The fall's blast credits the kill and drops the weapons: the pilot leaves once it came.
  if (exit_asked && !(dying && p->death_event_1 != 0)) mission_done = 1;
  if (esc_countdown > 0) --esc_countdown;
}

// Messages are taken first and dead objects removed before the grids are refilled. The building
// grid is rebuilt only when marked dirty, and the unit grid is refilled each frame before the
// objects update.
void Simulate_World() {
  Process_Messages();
  Remove_Dead_Objects();
  clear_lights();
  if (building_grid_dirty) {
    building_grid_dirty = 0;
    Clear_Building_Grid();
    Fill_Building_Grid();
  }
  Refill_Unit_Grid();
  Update_World_Objects();
}

// The first eye is drawn into frame_buffer. In stereo, frame_buffer is pointed at
// second_eye_buffer for the second eye and then put back, so later steps draw into the main frame
// with current_eye at -1.
void Render_View() {
  Player* p = bot();
  if (!p) return;
  const bool stereo = Is_Stereo_Visual();
  current_eye = -1;
  draw_eye(p);
  if (stereo) {
    current_eye = 1;
    uint8_t* main_frame = frame_buffer;
    frame_buffer = second_eye_buffer;
    draw_eye(p);
    frame_buffer = main_frame;
    current_eye = -1;
  }
  if (view_mode == 3) {
    const uint8_t colours[5] = {140, 150, 156, 164, 140};
    std::copy(std::begin(colours), std::end(colours), map_colours);
    clip_window = {0, 318, 0, 198};
  }
  // Views 0 to 2 call restore_map_rect after drawing; the map and objectives views leave it alone.
  if (view_mode <= 2) restore_map_rect();
}

// Network play only. The status broadcast waits until last_status_time has been set and more than
// ten send intervals have passed, and the time is stamped only when a broadcast round runs.
void Net_Mission_Tick() {
  if (play_mode == 0) return;
  frame_clock = rtl_clock();
  Check_Net_Timeouts();
  Tell_Numbers();
  if (last_status_time == 0 || frame_clock - last_status_time <= 10 * send_interval) return;
  Player* p = bot();
  // own_index is clamped to index the roster, so an out-of-range index reads the nearest end
  // entry.
  const RosterEntry& me = roster[std::clamp(own_index, 0, MAX_PLAYERS - 1)];
  if (p && p->dying_time == 0) {
    const int32_t id = p->net_id;
    // Only a living pilot reports its chassis, mission, world, id, team, loadout and the layout's
    // checksum.
    Send_Message_All(Build_Message(PKT_MISSION_STATUS, 10, &me.chassis, 1, &current_mission, 4, &current_world, 4, &id, 4,
                                   &me.team, 1, &me.reactor, 1, &me.shield, 1, &me.main_gun, 1, me.mounts, 4,
                                   &mission_checksum, 4));
  }
  // Roster entries after the humans that this machine hosts, and that have no object, get their
  // bot spawned again with a net id of at least id * 100 + 10100 (10400 for id 3).
  for (int32_t r = human_count; r < roster_count && r < MAX_PLAYERS; ++r) {
    if (roster[r].host != own_index || Find_Player_Object(roster[r].id)) continue;
    int32_t& counter = ai_respawn_ids[std::clamp(r - human_count, 0, 15)];
    counter = std::max(counter, roster[r].id * 100 + 10100);
    Spawn_Player_Bot(roster[r].id, static_cast<uint8_t>(r), 0, counter, 1, Default_Spawn_Slot);
  }
  last_status_time = frame_clock;
}

void Blank_View_Edges() {
  // In 640x480 their whole scaled width, which the 320x200 fill would leave partly showing the
  // sky.
  clip_window = {0, 321, 0, 200};
  if (svga_mode) {
    fill_rect_hi(scale_x(318), 0, HIGH_WIDTH, HIGH_HEIGHT - 1, 0);
    fill_rect_hi(0, scale_y(199), HIGH_WIDTH, HIGH_HEIGHT - 1, 0);
    draw_vline_hi(0, HIGH_HEIGHT - 1, HIGH_WIDTH - 1, 0);  // the fill stops short of the last column
  } else {
    fill_rect(318, 0, 320, 199, 0);
    fill_rect(0, 199, 319, 200, 0);
  }
  clip_window = {0, 318, 0, 198};
}

// Draws over the finished view in this order: blank edges, console, net status (except on the
// objectives page), then fps, heap bar and key help.
void Draw_Overlays() {
  Blank_View_Edges();
  Update_Console();
  if (view_mode != 4) Draw_Net_Status();
  char text[64];
  if (fps_display) {
    // For example "25(1024)": the frames per second, then the current time step.
    std::snprintf(text, sizeof text, "%d(%d)", fps_display, time_step);
    draw_text(text, 2, 10, 252);
  }
  if (memory_graph) {
    mark_heap();
    fill_rect(10, 100, 30, 150, 255);
    const int32_t used = free_heap_at_start - free_heap;
    // Without a heap figure from the start there is nothing to scale the bar by.
    if (free_heap_at_start > 0) {
      // The bar rises from row 150 up to 50 rows: using half the starting heap gives 25, so the
      // bar spans rows 125 to 150. The product is taken in 64 bits.
      const auto b = static_cast<int32_t>(int64_t(used) * 50 / free_heap_at_start);
      fill_rect(10, 150 - b, 30, 150, 1);
    }
    std::snprintf(text, sizeof text, "%d", used);
    draw_text(text, 12, 140, 252);
  }
  if (key_help) {
    draw_text("type 'command #' to change key", 40, 9, 255);
    for (int i = 0; i < NUM_BINDINGS; ++i) {
      const int32_t x = i <= 20 ? 40 : 170;
      // Bindings 0 to 20 fill the left column from row 17; from 21 on they go to x 170, with 21 at
      // 8 * 21 - 151 = 17, the top again.
      const int32_t y = i <= 20 ? 17 + 8 * i : 8 * i - 151;
      std::snprintf(text, sizeof text, "%d: %s", i, binding_names[i]);
      draw_text(text, x, y, 255);
      draw_text(binding_name_hook(i), x + 80, y, 255);
    }
  }
}

// Visuals 2 and 3 blit each eye's buffer offset by shift_parallax in opposite directions after
// blanking 2 * shift columns at the first eye's left and the second eye's right; visuals 1 and 5
// interleave lines, and 5 also turns the glasses' page once they have started.
void Show_Visual_Frame() {
  switch (current_visual) {
    case 2:
    case 3: {
      const int32_t shift = shift_parallax;
      if (shift != 0) {
        fill_rect(0, 0, 2 * shift, 199, 0);
        uint8_t* main_frame = frame_buffer;
        frame_buffer = second_eye_buffer;
        const int32_t right = clip_window.x1;
        // The second eye's fill must reach column 320, so the clip edge is widened for it and put
        // back after.
        clip_window.x1 = 320;
        fill_rect(319 - 2 * shift, 0, 320, 199, 0);
        clip_window.x1 = right;
        frame_buffer = main_frame;
      }
      stereo_blit(0, 0, 0, 320, 200, frame_buffer + shift);
      stereo_blit(1, 0, 0, 320, 200, second_eye_buffer - shift);
      stereo_show_page();
      break;
    }
    case 1:
      present_line_interleaved();
      break;
    case 5:
      present_line_interleaved();
      if (lcd_glasses_started) lcd_next_page();
      break;
    default:
      present_frame();
      break;
  }
}

// Used by the running frame; the paused loop calls Show_Visual_Frame alone, so the fade does not
// advance during a pause.
void Present_Frame() {
  Show_Visual_Frame();
  palette_fade_step();
}

void Mission_Frame() {
  Update_Fps_Counter();
  cd_done_play(0);
  poll_controls(&controls);
  // When a binding capture is pending and a key is taken, the key's name is reported and the
  // pending state is cleared.
  if (pending_binding != NO_PENDING_BINDING && capture_binding(&controls, pending_binding)) {
    char text[64];
    std::snprintf(text, sizeof text, "KEY %s ASSIGNED", binding_name_hook(pending_binding));
    Show_Message(text, 40, 1);
    pending_binding = NO_PENDING_BINDING;
  }
  if (pressed(BINDING_HELP)) key_help = !key_help;
  Handle_Pause();
  // While paused, the frame ends here: no time step measurement, simulation, rendering or network
  // tick.
  if (pause_count != 0) {
    // The picture stands, but it is shown each pass so that time and input go on.
    if (!pause_presented) Show_Visual_Frame();
    pause_presented = false;
    return;
  }
  Measure_Time_Step();
  Handle_Ejection();
  Handle_Escape();
  // With the sky off, the screen is first filled with the fog colour, 73 for fog modes up to 2 and
  // 71 above, and the world draws over it.
  if (!sky_enabled) fill_screen(fog_mode <= 2 ? 73 : 71);
  Handle_View_Keys();
  Simulate_World();
  // flush_phase alternates 1, 0, 1, so the flush runs every second frame, or every frame once the
  // step is slow enough.
  flush_phase ^= 1;
  if (flush_phase == 1 || time_step >= FLUSH_EVERY_FRAME_STEP) net_flush();
  Render_View();
  Run_Timed_Events();
  Update_Message_Line();
  Check_Mission_Area();
  Check_Outcome();
  Net_Mission_Tick();
  Draw_Overlays();
  Present_Frame();
}

// Ctrl+X marks the bot as dying, with damage one past its limit, for sending at once; the dying
// check makes it act only once.
void Handle_Ejection() {
  Player* p = bot();
  if (!p || !ctrl_x_held() || p->dying_time != 0) return;
  p->dying_time = 1;
  p->body.damage = p->body.damage_limit + 1;
  p->send_now = 1;
}

void Handle_View_Keys() {
  if (pressed(BINDING_NORMAL_VIEW)) view_mode = 0;
  if (pressed(BINDING_VIRTUAL_VIEW)) view_mode = 1;
  if (pressed(BINDING_EXTERNAL_VIEW)) {
    if (view_mode == 2) {
      view_mode = 0;
    } else {
      view_mode = 2;
      // Entering the chase view starts it at angle 1536 and distance 6144.
      if (Player* p = bot()) p->chase_angle = 1536, p->chase_distance = 6144;
    }
  }
  // The map and objectives keys toggle between their view and the cockpit.
  if (pressed(BINDING_MAP_VIEW)) view_mode = view_mode == 3 ? 0 : 3;
  if (pressed(BINDING_OBJECTIVES)) view_mode = view_mode == 4 ? 0 : 4;
}

// The timer falls by time_step each frame while it stays positive: a timer of 1500 shows for two
// frames at a step of 1024, then is clamped to 0.
void Update_Message_Line() {
  if (message_timer <= 0) return;
  message_timer -= time_step;
  // The first eye's text sits at 2 + 2 * shift_parallax and the second eye's at 2.
  draw_message_line(2 + 2 * shift_parallax);
  if (Is_Stereo_Visual()) {
    uint8_t* main_frame = frame_buffer;
    frame_buffer = second_eye_buffer;
    draw_message_line(2);
    frame_buffer = main_frame;
  }
  if (message_timer <= 0) message_timer = 0;
}

void Check_Mission_Area() {
  const Player* p = bot();
  // Warns every frame while the bot is outside 16384 to 507904 on either axis.
  if (p && (p->position.x < MISSION_AREA_MIN || p->position.y < MISSION_AREA_MIN || p->position.x > MISSION_AREA_MAX ||
            p->position.y > MISSION_AREA_MAX))
    Show_Message("YOU ARE EXITING THE MISSION AREA. CHECK YOUR MAP", 20, 0);
}

void Check_Outcome() {
  const bool anarchy = play_mode != 0 && game_mode == 2;
  // In a network anarchy game, the outcome is checked only once mission_outcome is set and
  // no_regeneration holds.
  if (anarchy && !(mission_outcome != 0 && no_regeneration)) return;
  const int32_t outcome = Check_Mission_Outcome();
  if (play_mode != 0 && game_mode == 1 && outcome != last_outcome_sent) {
    last_outcome_sent = outcome;
    // Team 1 negates the value it sends, so every machine sends the outcome as team 0 sees it.
    const int8_t sent = static_cast<int8_t>(local_team == 1 ? -outcome : outcome);
    Send_Message_All(Build_Message(PKT_VICTORY, 1, &sent, 1));
  }
  const int32_t team_sign = local_team == 1 ? -1 : 1;
  if (outcome > 0 || (anarchy && mission_outcome != 0)) {
    // The voice cue plays only when Show_Outcome_Message returns true, and at most once, since the
    // cue is zeroed after.
    if (Show_Outcome_Message("MISSION COMPLETE PRESS ESC TO EXIT", 200) && voice_option && win_cue != 0) {
      Play_Voice_Cue(win_cue, false);
      win_cue = 0;
    }
    // A cooperative win gives 1 for team 0 and -1 for team 1; an anarchy win gives 1.
    mission_result = anarchy ? 1 : team_sign;
  } else if (outcome < 0) {
    if (Show_Outcome_Message("MISSION FAILED PRESS ESC TO EXIT", 200) && voice_option && loss_cue != 0) {
      Play_Voice_Cue(loss_cue, false);
      loss_cue = 0;
    }
    mission_result = -team_sign;
  }
}

bool Everyone_Loaded(int32_t waited) {
  const bool too_long = waited > drop_time();
  bool loaded = true;
  // From the last: a drop moves the entries behind it.
  for (int32_t r = std::min<int32_t>(human_count, MAX_PLAYERS) - 1; r >= 0; --r)
    if (r != own_index && roster[r].state == 8) {
      if (too_long)
        Drop_Timed_Out(r);
      else
        loaded = false;
    }
  return loaded;
}

void Wait_For_Peers() {
  // In SVGA the model spins three times as fast per pass and is placed twice as far along y.
  const int32_t step = svga_mode ? 30 : 10;
  const FixVector at = {0, svga_mode ? 2956 : 1478, -98};
  int32_t yaw = 0, pitch = 0, roll = 0;
  const int32_t now = rtl_clock();
  // Each human's last-heard clock starts at the wait's start.
  for (int32_t r = 0; r < human_count && r < MAX_PLAYERS; ++r) roster_last_heard[r] = now;
  const int32_t humans_at_start = human_count;
  int32_t last_pass = now;
  bool waiting = true;
  Net_Keep_Alive(PKT_IN_MISSION, 1);
  for (;;) {
    const int32_t clock = rtl_clock();
    const auto ticks_since = [clock](int32_t then) { return clock_since(clock, then); };
    // Once everyone has loaded, Everyone_Loaded is not asked again.
    if (waiting) waiting = !Everyone_Loaded(ticks_since(now));
    // A player who left during the wait (dropped, or gone by itself) is told on the message line
    // over the waiting picture, and held for its time before play begins: the mission's first
    // lines would otherwise take the line before it was ever shown.
    if (human_count < humans_at_start && message_timer > 0) {
      draw_message_line(2 + 2 * shift_parallax);
      // Elapsed ticks become step units at 1024 per 6 ticks: 12 ticks take 2048 off the timer.
      message_timer = std::max(0, message_timer - ticks_since(last_pass) * 1024 / TICKS_PER_NOMINAL_FRAME);
    } else if (!waiting) {
      break;
    }
    last_pass = clock;
    // mission_done ends the wait at once, whether set before the wait, by the shown steps or by
    // the machine's quit request.
    if (mission_done) break;
    yaw += step, pitch += step, roll += step;
    // The light is set on every pass before the model is drawn.
    light_level = 32;
    light_direction = {FIX_ONE, 0, 0};
    second_light = 0;
    if (Polyhedron* model = poly_list[WAITING_MODEL]) draw_polyhedron(model, at, mat_from_angles(yaw, pitch, roll));
    draw_text("WAITING FOR OTHER PLAYERS TO FINISH LOADING", 100, 190, 248);
    frame_clock = rtl_clock();
    Update_Console();
    Draw_Net_Status();
    Check_Net_Timeouts();
    Net_Keep_Alive(PKT_IN_MISSION, No_Reset);
    // Shown each pass, so that the clock, input and time-outs go on while it waits.
    present_frame();
    if (machine_quit_requested()) mission_done = 1;
  }
}

// pause_presented and the fps count are reset with the externs, so a new run starts unpaused with
// the step at 1024.
void frame_reset() {
  frame_counter = flush_phase = esc_countdown = exit_asked = pause_count = pause_start = 0;
  last_measure_clock = 0;
  measure_valid = 1;
  saved_time_step = 1024;
  joining = last_status_time = last_outcome_sent = 0;
  fps_frames = 0;
  fps_since = 0;
  pause_presented = false;
}
