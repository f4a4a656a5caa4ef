// The main loop's tick over the screen objects.
#include "frontend/frontend.h"

#include <iterator>

#include "frontend/arming.h"
#include "frontend/briefing.h"
#include "frontend/controls_screen.h"
#include "frontend/cryochamber.h"
#include "frontend/films.h"
#include "frontend/globe.h"
#include "frontend/graphics.h"
#include "frontend/holo.h"
#include "frontend/intel.h"
#include "frontend/killscores.h"
#include "frontend/login.h"
#include "frontend/missionvote.h"
#include "frontend/netsearch.h"
#include "frontend/netsetup.h"
#include "frontend/options.h"
#include "frontend/results.h"
#include "frontend/screen.h"
#include "frontend/seriallogin.h"
#include "frontend/station.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "net/net.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

int32_t quit_game = 0;
uint8_t quick_net_start = 0;

namespace {
// Indexed by screen id. The null slots (0, 11, 15, 16) are returned as they are by Screen_Object,
// so the default case of Front_End_Tick dereferences one unless the switch catches its id first.
Screen* const SCREENS[NUM_SCREEN_IDS] = {
    nullptr,      &ship_room_screen, &briefing_screen, &arming_bay_screen, &options_screen, &login_screen, &net_search_screen,
    &graphics_screen, &intel_screen, &results_screen, &mission_vote_screen, nullptr, &controls_screen, &holoprojector_screen,
    &station_screen, nullptr,       nullptr,     &net_setup_screen,   &cryochamber_screen, &kill_score_screen, &serial_login_screen,
    &intro_screen, &instructions_screen, &world_film_screen, &credits_screen, &defeat_film_screen,
    &closing_screen, &debriefing_screen};

// Every ordinary screen goes through these four calls in this order. The latch comes between Enter
// and Run.
void run_screen(Screen& screen) {
  screen.Enter();
  Latch_Held_Input(screen);
  screen.Run();
  screen.Leave();
}
}  // namespace

Screen* Screen_Object(int32_t id) {
  // An out-of-range id, such as -1 or NUM_SCREEN_IDS, falls back to the ship room instead of
  // reading past the table.
  if (id < 0 || id >= NUM_SCREEN_IDS) return &ship_room_screen;
  return SCREENS[id];
}

void Front_End_Tick() {
  switch (current_screen) {
    case SCREEN_QUIT:
      quit_game = 1;
      break;
    // Ids 15 and 16 run nothing. current_screen is left as it is, and the transition below still
    // plays.
    case 15:
    case 16:
      break;
    case SCREEN_MISSION_VOTE:
    case SCREEN_MISSION:
      // When the launch is refused, neither the vote nor the mission runs and the tick returns to
      // previous_screen.
      if (!Launch_Allowed()) {
        current_screen = previous_screen;
        break;
      }
      if (current_screen == SCREEN_MISSION_VOTE) {
        run_screen(mission_vote_screen);
      } else {
        // Mission sounds are requested before GUI sounds are released, and the reverse happens
        // after Run_Mission, so the two sound sets are swapped around the mission.
        Request_Mission_Sounds();
        Release_GUI_Sounds();
        Run_Mission();
        Request_GUI_Sounds();
        Release_Mission_Sounds();
      }
      break;
    case SCREEN_KILL_SCORES:
      // Until the intro is done the kill scores are neither entered nor run, yet Leave still runs.
      if (intro_done) {
        kill_score_screen.Enter();
        Latch_Held_Input(kill_score_screen);
        kill_score_screen.Run();
      }
      kill_score_screen.Leave();
      break;
    case SCREEN_DEFEAT_FILM:
      run_screen(defeat_film_screen);
      // After the defeat film the next tick always goes to the cryochamber, whatever the film's
      // Leave set.
      current_screen = SCREEN_CRYOCHAMBER;
      break;
    default:
      run_screen(*Screen_Object(current_screen));
      break;
  }
  // The transition goes from previous_screen to whatever current_screen holds after the screen
  // ran.
  if (!skip_transition) Play_Transition(previous_screen, current_screen);
}

uint8_t Colour_Black() { return 0; }

void Show_Reading_CD() {
  draw_text("READING CD", 100, 100, 255);
  present_frame();
}

void screens_reset() {
  current_screen = SCREEN_INTRO;
  previous_screen = SCREEN_SHIP_ROOM;
  skip_transition = 0;
  cursor_x = cursor_y = 100;
  esc_latch = 0;
  net_exit_armed = 0;
  intro_done = 0;
  // Only the Screen fields shared by all screens are cleared here, for each non-null slot of the
  // table.
  for (Screen* s : SCREENS)
    if (s) {
      s->done = s->exit_confirm = s->caption_shown = s->caption_was_shown = 0;
      s->last_button = s->click_latch = s->old_cursor_x = s->old_cursor_y = 0;
      s->hovered_button = NO_BUTTON;
      s->settings_applied = 0;
      std::fill(std::begin(s->buttons), std::end(s->buttons), Button{});
    }
}

void frontend_reset() {
  frontend_state_reset();
  holo_reset();
  mapview_reset();
  films_reset();
  briefing_reset();
  intel_reset();
  station_reset();
  results_reset();
  options_reset();
  graphics_reset();
  cryochamber_reset();
  arming_reset();
  idle_reset();
  netsearch_reset();
  netsetup_reset();
  missionvote_reset();
  killscores_reset();
  campaign_reset();
  // screens_reset follows the module resets and puts the front end back at the intro, with the
  // ship room as the previous screen.
  screens_reset();
  quit_game = 0;
  quick_net_start = 0;
}
