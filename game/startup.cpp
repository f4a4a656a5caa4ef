// Start-up of every subsystem in order, and shut-down.
#include "game/startup.h"

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/services.h"
#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/console.h"
#include "mission/cues.h"
#include "mission/dispatch.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/visual.h"
#include "net/ipx.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/objects.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/dpmi.h"
#include "platform/fixmath.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "net/roster.h"
#include "mission/profiles.h"
#include "objects/world.h"
#include "platform/startup.h"
#include "platform/draw2d.h"
#include "platform/video.h"
#include "render/render.h"
#include "units/factory.h"

// Each hook is a pointer that a lower layer calls upward into the layer above. main calls this
// before start_up, so every hook points at its handler by the time start-up runs.
void install_hooks() {
  keep_alive_hook = Send_Keep_Alive_Now;
  next_visual_hook = [] { Set_Visual(NEXT_VISUAL); };
  stop_sound_hook = Shutdown_Sound;
  run_event_hook = Run_Event;
  send_event_hook = Net_Send_Event;
  drop_references_hook = Drop_Player_References;
  player_bot_items_hook = Player_Bot_Items;
  player_bot_hook = Create_Computer_Player;
  reading_cd_hook = Show_Reading_CD;
  store_bot_loadout_hook = Store_Bot_Loadout;
  binding_name_hook = Binding_Name;
  draw_map_terrain_hook = Draw_Map_Terrain;
  draw_map_markers_hook = Draw_Map_Markers;
  load_profile_hook = Load_Computer_Profile;
  free_profile_hook = Free_Computer_Profile;
  assign_objects_hook = Assign_Drone_Objects;
  team_lists_hook = Grow_Team_Lists;
  open_mission_hook = Open_Mission;
}

// Brings every subsystem up in a fixed order: options, data directories, DPMI, sound, memory and
// disk probes, CD, tables, libraries, font, sounds, then graphics and controls. A failed memory or
// disk probe shuts the sound down and exits with code 1.
void start_up(int argc, char** argv) {
  FILE* ini = dos_fopen("vdrake.ini", "r");
  // Defaults are reset first, so the ini lines and then the command line override them; a null ini
  // still lets the command line be read.
  reset_options();
  con_printf("Checking parameters/VDRAKE.INI\n");
  read_options(ini, argc, argv);
  if (ini) std::fclose(ini);

  // The current directory becomes data directory 0 before read_data_dirs fills the others; each
  // later load changes into a data directory and comes back here.
  data_dirs[0] = dos_getcwd();
  read_data_dirs();
  change_directory(data_dirs[0]);

  if (dpmi_init())
    con_printf("DPMI init successful\n");
  else
    con_printf("DPMI init failed\n");
  rtl_srand(rtl_time_of_day());

  con_printf("Starting sound engine\n");
  Init_Game_Sound();
  ipx_alloc_packets();

  con_printf("Checking memory\n");
  // A nonzero result means memory is short; sound has already started, so it is shut down before
  // exiting.
  if (probe_memory()) {
    con_printf("Not enough memory to run Vandrake\n");
    con_printf("See the README.TXT for more information\n");
    Shutdown_Sound();
    rtl_exit(1);
  }
  // With -no640 the hi-res probe is skipped; otherwise a failing probe sets the same lock.
  if (!hi_res_locked && probe_memory_hi_res()) {
    con_printf("Not enough memory: locking out 640x480 and extra sounds\n");
    hi_res_locked = 1;
  }
  // Below zero means the start directory cannot be written, zero means too little free space, and
  // a positive result goes on.
  const int disk = probe_disk_space();
  if (disk <= 0) {
    // Settings, saves and screenshots are written there.
    if (disk < 0)
      con_printf("The start directory %s cannot be written to\n", data_dirs[0].c_str());
    else
      con_printf("Not enough free disk space, please ensure %d available\n", PROBE_DISK_BYTES);
    Shutdown_Sound();
    rtl_exit(1);
  }

  if (finddisk() != -1 && cd_drive) {
    if (cd_audio_disk)
      con_printf("CD initialized:  %d tracks\n", cd_track_count);
    else
      con_printf("CD initialized\n");
    // -nocd clears the drive only after it has been found, so the CD is still initialized and
    // reported.
    if (no_cd_audio) cd_drive = 0;
  }
  if (debug_mode) clear_net_stats();

  light_direction = vec_from_floats(0.0f, 0.0f, 1.0f);
  light_level = 64;
  mark_heap();
  // The free heap is recorded right after mark_heap, before any of the tables and libraries below
  // are loaded.
  free_heap_at_start = free_heap;

  // Low resolution is kept while tables and libraries load; the switch to mode 1 comes only at the
  // end.
  svga_mode = 0;
  Clear_Cues();
  Init_Briefing_Text();
  Alloc_Player_Comments();

  con_printf("Initializing trig table\n");
  init_trig_tables();
  con_printf("Initializing scale factors\n");
  init_scale_tables();
  Init_Damage_Table();
  play_mode = 0;

  // Polyhedra come from data directory 6 and textures from 11, and each load returns to directory
  // 0.
  change_directory(data_dirs[6] + "\\polys");
  con_printf("Loading Polyhedron library\n");
  load_poly_library("world1.pol");
  change_directory(data_dirs[0]);

  con_printf("Initializing bitmaps\n");
  Clear_Bitmap_Tables();

  change_directory(data_dirs[11] + "\\textures");
  con_printf("Loading Texture libraries\n");
  load_texture_library("texlib.tex");
  // The models' texture pages are checked against the texture library, so the polygon library must
  // already be loaded.
  check_poly_texture_pages("texlib.tex");
  change_directory(data_dirs[0]);

  Load_Animations();
  Setup_World_1();

  con_printf("Loading Font\n");
  load_font((data_dirs[4] + "\\graphics\\font.pcx").c_str());
  load_font_hi((data_dirs[4] + "\\graphics\\svgafont.pcx").c_str());

  Load_Sound_Table();
  Request_GUI_Sounds();

  graphics_init();
  svga_mode = 1;
  // svga_mode is set to match the graphics mode chosen, after graphics_init.
  set_graphics_mode(1);

  // quit_game is cleared here; main then checks the machine's quit request before entering the
  // front-end loop.
  quit_game = 0;
  fill_screen(Colour_Black());
  present_frame();

  Init_World_Lists();
  init_controls(&controls);
}

// Undoes start_up: graphics go back to mode 0 first, then sound, textures, controls and the
// comment and animation buffers are released. In debug mode the network statistics and the three
// IPX error counts are written out.
void shut_down() {
  svga_mode = 0;
  set_graphics_mode(0);
  con_printf("Closing Graphics\n");
  graphics_close();
  con_printf("Freeing GUI Sound\n");
  Release_GUI_Sounds();
  con_printf("Freeing Texture Memory\n");
  free_texture_library();
  con_printf("Closing sound engine\n");
  Close_Game_Sound();
  Shutdown_Sound();
  con_printf("Closing controller\n");
  close_controls(&controls);
  Free_Player_Comments();
  Free_Animations();
  if (debug_mode) {
    write_net_stats();
    for (int type = 0; type < 3; ++type) con_printf("IPX neterrors type %d: %d\n", type, ipx_error_counts[type]);
  }
  cd_stop_at_exit();
}

