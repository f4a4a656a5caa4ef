// The start state for fixtures and benchmarks. Every module that owns globals has a
// <module>_reset() declared beside them: it frees what the module allocated and puts its globals
// back as at program start (a pointer a caller put into a table stays the caller's). A fixture
// or benchmark calls reset_modules() before and after its case and then sets only what it needs,
// instead of saving globals by hand; a module that gains globals gains a reset, listed here.
// Tables computed once from constants (angles, perspective) hold no state and are kept.
#pragma once

#include "frontend/campaign.h"
#include "frontend/campaign_state.h"
#include "frontend/frontend.h"
#include "frontend/screen.h"
#include "frontend/squad.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "mission/console.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/netduty.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/profiles.h"
#include "mission/scripts.h"
#include "mission/transfer.h"
#include "mission/visual.h"
#include "net/net.h"
#include "net/session.h"
#include "objects/ai.h"
#include "objects/bot.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/build.h"
#include "units/factory.h"
#include "units/unit.h"

// From the top layer down, so that objects go before the tables and models they use.
inline void reset_modules() {
  screens_reset();
  squad_reset();
  campaign_reset();
  frontend_state_reset();
  frontend_reset();
  visual_reset();
  player_reset();
  profiles_reset();
  events_reset();
  layout_reset();
  scripts_reset();
  console_reset();
  netduty_reset();
  transfer_reset();
  frame_reset();
  mission_reset();
  unit_factory_reset();
  building_reset();
  units_reset();
  world_reset();
  ai_reset();
  fire_reset();
  weapons_reset();
  damage_reset();
  groundbot_reset();
  bot_reset();
  factory_reset();
  movie_reset();
  cdaudio_reset();
  sound_reset();
  camera_reset();
  marks_reset();
  lights_reset();
  terrain_reset();
  poly_reset();
  bitmaps_reset();
  session_reset();
  net_reset();
  font_reset();
  fade_reset();
  startup_reset();
  video_reset();
}
