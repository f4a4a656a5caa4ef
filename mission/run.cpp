// The mission run: set-up, the frame loop, clean-up and the choice of the next screen.
#include <algorithm>
#include <cstdio>

#include "frontend/campaign_state.h"
#include "frontend/squad.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/console.h"
#include "mission/cues.h"
#include "mission/dispatch.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/netduty.h"
#include "mission/player.h"
#include "mission/terrain_load.h"
#include "mission/transfer.h"
#include "mission/visual.h"
#include "net/catchup.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/factory.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"

namespace {

constexpr uint8_t ROSTER_IN_MISSION = 7;
constexpr const char* PILOT_VOICE_FILES[NUM_WARNING_SOUNDS] = {"bot%d_02.wav", "bot%d_03.wav", "bot%d_11.wav",
                                              "bot%d_06.wav", "bot%d_09.wav", "bot%d_12.wav"};
constexpr int32_t EMPTY_SHIELD = 100;
constexpr int32_t EMPTY_REACTOR = 103;

// The difficulty a cooperative game's agreed option overrides for the mission.
int32_t saved_difficulty = 0;

void check(bool holds, const char* expression) {
  if (!holds) fatal_error("Assertion failed: %s", expression);
}

// The world's data directory; a world outside 1..6 has none.
const std::string& world_dir() {
  static const std::string none;
  if (current_world < 1 || current_world > 6) return none;
  return data_dirs[11 + current_world];
}

bool network_game() { return play_mode != 0; }

// The console line closed: the lobby leaves it open for chat, and an open line would take the
// mission's letter keys.
void close_console_line() {
  typed_line[0] = 0;
  typed_length = 0;
  enter_count = 0;
  line_done = 0;
}

// Chooses the design to fly; false when no design has a chassis in single player (then the
// player is told and sent to the cryochamber).
bool choose_design() {
  int32_t first = 0;
  for (int32_t b = 1; b <= NUM_BOTS; ++b)
    if (squad[b].chassis != 0 && first == 0) first = b;
  if (first != 0) {
    if (current_bot < 1 || current_bot > NUM_BOTS || squad[current_bot].chassis == 0) current_bot = first;
    return true;
  }
  if (!network_game()) {
    fill_screen(0);
    draw_text("NO MORE CHASSIS AVAILABLE, PLEASE START AGAIN OR LOAD A SAVED GAME", 30, 100, 255);
    present_frame();
    rtl_delay(1000);
    // Nothing of the mission follows, so the menus get no joystick calibration key from it.
    calibrate_allowed = 0;
    current_screen = SCREEN_CRYOCHAMBER;
    svga_mode = 1;
    set_graphics_mode(1);
    return false;
  }
  for (int32_t b = 1; b <= 2; ++b) {
    squad[b].gun = 1;
    squad[b].mount[0] = 51;
    squad[b].chassis = 1;
  }
  if (current_bot < 1 || current_bot > NUM_BOTS || squad[current_bot].chassis == 0) current_bot = 1;
  return true;
}

void set_pilot_voices() {
  const int32_t chassis = squad[std::clamp(current_bot, 1, NUM_BOTS)].chassis;
  for (int i = 0; i < NUM_WARNING_SOUNDS; ++i) {
    if (!voice_option) {
      Set_Sound_File(FIRST_WARNING_SOUND + i, nullptr);
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, PILOT_VOICE_FILES[i], chassis);
    Set_Sound_File(FIRST_WARNING_SOUND + i, name);
  }
}

// The bot's parts placed and the camera, lights and counters fresh for the first frame.
void prepare_bot_and_view() {
  if (Player* p = dynamic_cast<Player*>(local_player)) {
    p->prev_torso_yaw = p->torso_yaw;
    p->prev_torso_pitch = p->torso_pitch;
    p->Update();
    p->Place_Parts();
    p->chase_angle = 0;
  }
  camera.position = vec_from_floats(128.0f, 128.0f, 64.0f);
  camera.basis = mat_from_angles(0, 0, 0);
  const FixMatrix& b = camera.basis;
  camera.view =
      mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y, b.axis2.z);
  clear_lights();
  bot_lost = 0;
  map_cell_step = 38;
  frame_counter = 0;
  fire_loop = LoopSoundHandle{};
  Clear_Message_Line();
  clear_net_stats();
  building_grid_dirty = 1;
}

void start_visual() {
  check(current_visual == NO_VISUAL, "current_visual==NO_VISUAL");
  int32_t visual = 0;
  if (display_device == 3)
    visual = 5;
  else if (display_device == 1 || display_device == 2)
    visual = display_device;
  else
    visual = hires_mission ? 4 : 0;
  Set_Visual(visual);
  check(current_visual != NO_VISUAL, "current_visual != NO_VISUAL");
  check(current_visual >= 0 && current_visual < NUM_VISUALS, "current_visual >= 0 && current_visual < NUM_VISUALS");
}

void set_up() {
  close_console_line();
  frame_clock = rtl_clock();
  esc_countdown = 0;
  exit_asked = 0;
  joining = 0;
  pause_start = frame_clock;
  net_abort = 0;
  pause_count = 0;
  time_step = 512;
  cd_stop();
  if (!world_dir().empty()) cd_wait_for_disk(world_dir().c_str());

  if (play_mode == 0) {
    calibrate_allowed = 1;
    team_count = 2;
    local_team = 0;
    roster[0].team = 0;
    own_index = 0;
    own_id = 0;
    unlimited_ammo = graphics_words[GFX_UNLIMITED_AMMO];
  } else {
    if (play_mode == 2) {
      joining = 1;
      last_status_time = 0;
    } else {
      last_status_time = frame_clock;
    }
    std::fill(std::begin(kill_streaks), std::end(kill_streaks), int16_t{0});
    std::fill(std::begin(death_streaks), std::end(death_streaks), int16_t{0});
  }
}

// The mission's data and its player's bot; mission_done is set when there is no bot to fly.
void load_mission() {
  in_game_humans = human_count;
  for (int32_t r = 0; r < human_count && r < MAX_PLAYERS; ++r) roster[r].host = static_cast<uint8_t>(r);
  load_stereo_config();

  mission_running = 1;
  mission_loading = 1;
  no_enemy_near = 1;
  extra_sounds_requested = 0;
  send_interval = 200;
  fps_display = 0;
  last_outcome_sent = 0;
  net_packet_stats.sent = {};
  net_packet_stats.received = {};
  saved_difficulty = difficulty;
  if (network_game() && game_mode == 1) difficulty = game_options.difficulty;
  Clear_Kill_Tables();
  Start_Overload_Watch();
  Forget_Kept_Messages();

  char folder[MISSION_FOLDER_CHARS];
  std::snprintf(folder, sizeof folder, "%s\\world_%d\\miss%d", world_dir().c_str(), current_world, current_mission);
  change_directory(folder);
  Load_Cues();
  const bool tables_read = Load_Mission_Data();
  Load_Terrain_Maps();
  clip_window = {0, 318, 0, 198};
  set_pilot_voices();
  // The results screen names a folder whose layout or tables were refused; the console has
  // said which and why. Without its tables a mission could not be won or lost as it was made,
  // so it is not placed at all.
  if (tables_read && Load_Mission_Layout())
    refused_mission_folder[0] = 0;
  else
    std::snprintf(refused_mission_folder, sizeof refused_mission_folder, "%s", folder);
  reset_axes(&controls);
  map_camera_yaw = 0;
  map_camera_distance = 204800;
  // A layout that could not be read leaves no bot to fly: the mission ends before it starts.
  // A joiner's bot comes with the world it is sent, but not to a folder without its tables.
  mission_done = (local_player || joining) && tables_read ? 0 : 1;
  mission_result = 0;
  if (joining && !mission_done) {
    Receive_Game_Data();
    if (!local_player) mission_done = 1;
  }
}

void begin_play() {
  prepare_bot_and_view();
  start_visual();
  Load_Voice_Cues();
  if (!voice_cues_preloaded && debug_mode) {
    const int32_t before = free_heap;
    probe_free_heap();
    char text[MESSAGE_TEXT_SIZE];
    std::snprintf(text, sizeof text, "NO VOICECUES LOADED free %d actual %d", before, free_heap);
    Show_Message(text, 100, 0);
  }
  if (network_game() && game_mode == 1 && team_game)
    Show_Message(local_team == 0 ? "The other team will be trying to stop you from achieving your objectives"
                                 : "You must stop the other team from achieving their objectives",
                 150, 0);
  if (const int32_t track = Mission_Music_Track()) cd_play(track);
  if (play_mode == 1 && !joining) Wait_For_Peers();
  if (own_index >= 0 && own_index < MAX_PLAYERS) roster[own_index].state = ROSTER_IN_MISSION;
  mission_loading = 0;
  mission_start_clock = last_measure_clock = rtl_clock();
}

void send_exit_message() {
  const uint8_t kills = kill_counts[std::clamp(own_index, 0, MAX_PLAYERS - 1)];
  Send_Message_All(Build_Message(PKT_EXITED_MISSION, 2, &own_id, 2, &kills, 1));
}

void clean_up() {
  if (network_game()) Log_World_Digest("mission");
  if (extra_sounds_requested) {
    Unrequest_Sound(SOUND_WHISTLE);
    Unrequest_Sound(SOUND_FUEL_AIR_BLAST);
    extra_sounds_requested = 0;
  }
  if (bot_lost && current_bot >= 1 && current_bot <= NUM_BOTS) {
    BotLoadout& design = squad[current_bot];
    design.chassis = 0;
    design.gun = 0;
    std::fill(std::begin(design.mount), std::end(design.mount), 0);
    design.shield = EMPTY_SHIELD;
    design.reactor = EMPTY_REACTOR;
  }
  if (network_game() && mission_result == 0 &&
      ((game_mode == 2 && no_regeneration) || (game_mode == 1 && team_game && (local_team == 0 || game_options.world == 5))))
    Check_Team_Victory(own_index);
  Credit_Dying_Units();
  if (network_game()) send_exit_message();
  store_bot_loadout_hook();
  calibrate_allowed = 0;
  clip_window = {2, 318, 0, 198};
  change_directory(data_dirs[0]);
  Stop_Loop_Sound(&fire_loop);
  fill_screen(0);
  Clear_Building_Grid();
  Clear_Unit_Grid();
  Free_World_Lists();
  Free_Cues();
  Free_Voice_Cues();
  Set_Visual(NO_VISUAL);
  check(current_visual == NO_VISUAL, "current_visual==NO_VISUAL");
  if (!network_game()) {
    team_count = 2;
    local_team = 0;
  }
  mission_running = 0;
  send_interval = 100;
  difficulty = saved_difficulty;
  key_help = 0;
  close_console_line();
  save_stereo_config();
  current_screen = network_game() && game_mode == 2 ? SCREEN_KILL_SCORES : SCREEN_RESULTS;
  cd_stop();
  mission_aborted = net_abort;
}

}  // namespace

void Run_Mission() {
  set_up();
  if (!choose_design()) return;
  load_mission();
  // A failed join (or a folder without a bot) has nothing to prepare or show.
  if (!(mission_done && !local_player)) begin_play();
  while (!mission_done) {
    Mission_Frame();
    // Closing the window ends the mission as an abort, so the program's own shut-down runs.
    if (machine_quit_requested()) mission_done = 1;
  }
  clean_up();
}

int32_t Mission_Music_Track() {
  // Tracks 4 and up are the mission music, so the sky also picks the music; a disc without
  // them plays none.
  const int32_t music_tracks = cd_track_count - 3;
  if (music_tracks < 1) return 0;
  return 4 + ((sky_number % music_tracks) + music_tracks) % music_tracks;
}

GameObject* Find_Player_Object(int32_t player_id) {
  for (int team = 0; team < team_count && team < MAX_TEAMS; ++team)
    for (ObjectListNode* node = world_lists[team]; node; node = node->next) {
      GameObject* object = node->object;
      if (object->net_id <= 10000) continue;
      const Player* player = dynamic_cast<const Player*>(object);
      if (player && player->player_id == static_cast<int16_t>(player_id)) return object;
    }
  return nullptr;
}
