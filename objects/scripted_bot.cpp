/*
 * Shared ScriptedBot code: the starting state, the per-frame map clamp and network sync, body
 * placement, drawing and hit tests, the AI mode dispatcher, and the bot-script interpreter with
 * its waypoint moves and wandering. Every change this machine makes to the mode, script line or
 * destination is also written into net_state and raises send_now. A script command finishes by
 * setting step_done; the next Run_Script call then only advances the line, so each command and
 * each advance take a frame of their own.
 */
#include "objects/scripted_bot.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;

// Half the side of the square a unit wanders in, unless its class sets another.
constexpr int32_t WANDER_RANGE = 0x19000;
// The speed demand of a scripted move; the flying units' steering takes none.
constexpr int32_t SCRIPT_STEER_SPEED = 10000;

}  // namespace

ScriptedBot::ScriptedBot() {
  position = zero_vector;
  net_id = 0;
  radius = 0x800;
  box_min = {-1024, -1024, -1024};
  box_max = {1024, 1024, 1024};
  remove = 0;
  armour_class = 0;
  dying_time = 0;
  death_event_1 = death_event_2 = 0;
  body.damage = 0;
  body.damage_limit = 0x2800;
  body.offset = {0, 0, 1024};
  body.Fit_Bounds();
  speed = 0;
  target = nullptr;
  ai_mode = AI_DEFAULT;
  wander_range = WANDER_RANGE;
  script_slot = 1;
  script_line = 1;
  last_attacker = 0;
  send_now = 0;
  remote_owned = 0;
  destination_set = 0;
  skill = 6;
}

void ScriptedBot::Hold_And_Sync() {
  position.x = std::clamp(position.x, UNIT_MAP_MIN, UNIT_MAP_MAX);
  position.y = std::clamp(position.y, UNIT_MAP_MIN, UNIT_MAP_MAX);
  position.z = std::clamp(position.z, 0, MAP_HEIGHT_MAX);
  if (play_mode != 0) {
    Fill_Net_State();
    // Only the machine that simulates the unit runs the sync timer; a drone still fills its state.
    if (!remote_owned) Net_Sync_Timer();
  }
}

void ScriptedBot::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul_local(orientation, body.local_orientation);
}

void ScriptedBot::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

int ScriptedBot::Body_Hit(FixVector p0, FixVector p1, FixVector* hit) {
  if (!body.Hit_Segment(p0, p1, hit, false)) return 0;
  return Report_Hit(*this);
}

void ScriptedBot::Run_AI() {
  // A scripted move chooses its destination again when mode 0 returns.
  if (ai_mode != AI_DEFAULT) destination_set = 0;
  switch (ai_mode) {
    case AI_ATTACK: Attack(); break;
    case AI_MODE_TWO: Mode_Two_Behaviour(); break;
    case AI_WANDER: Wander(); break;
    case AI_EVADE: Evade(); break;
    default: {
      // A drone only follows what its owner sends: over IPX, and over any link for the flying
      // units in mode 0. Over the serial link a ground drone runs the whole behaviour itself.
      const bool any_link = follows_owner_on_any_link_ && ai_mode == AI_DEFAULT;
      if ((any_link || ipx_link) && remote_owned) Follow_Script();
      else Default_Behaviour();
    }
  }
}

void ScriptedBot::Mode_Two_Behaviour() {}

void ScriptedBot::Run_Script(int32_t& marker) {
  // A draw of 1 acquires a target, 2 drops it, and any other value keeps the current one.
  switch (Target_Draw(skill)) {
    case 1: Acquire_Target(); break;
    case 2: Drop_Target(*this); break;
    default: break;
  }

  const BotScriptLine line = Current_Script_Line(*this);
  // Any other command forgets the destination, so a later GO line reads its waypoint afresh.
  if (line.command != SCRIPT_GO) destination_set = 0;

  if (step_done) {
    script_line += 1;
    step_done = 0;
    net_state.script_line = script_line;
    send_now = 1;
    return;
  }

  switch (line.command) {
    case SCRIPT_GO:
      arrived = 0;
      Go_To_Waypoint();
      if (arrived) {
        step_done = 1;
        arrived = 0;
      }
      break;
    case SCRIPT_WAIT:
      // step_done is not set here, so the line stays current unless Wait sets it.
      if (wait_timer == 0) wait_timer = line.a;
      Wait();
      break;
    case SCRIPT_LOOP:
      script_line = line.a - 1;
      net_state.script_line = script_line;
      send_now = 1;
      step_done = 1;
      break;
    case SCRIPT_TRIGGER:
      run_event_hook(position.x, position.y, line.a);
      if (play_mode != 0) send_event_hook(position.x, position.y, line.a);
      step_done = 1;
      break;
    case SCRIPT_MODE:
      ai_mode = static_cast<uint8_t>(line.a);
      net_state.ai_mode = static_cast<int8_t>(ai_mode);
      send_now = 1;
      step_done = 1;
      break;
    case SCRIPT_COUNTER_JUMP:
      // A counter number outside the table never passes.
      if (line.b >= 0 && line.b < MAX_COUNTERS && mission_counters[line.b] > 10) {
        script_line = line.a - 1;
        net_state.script_line = script_line;
        send_now = 1;
      }
      step_done = 1;
      break;
    case SCRIPT_DESTROY:
      // One past the limit; step_done stays clear, so this line stays current.
      body.damage = wrap_add(body.damage_limit, 1);
      Export_Net_Damage();
      send_now = 1;
      break;
    case SCRIPT_PATROL_WAIT:
      marker = 1;
      net_state.path_marker = 1;
      send_now = 1;
      if (wait_timer == 0) wait_timer = line.a;
      Wait();
      break;
    default:  // R and every unknown command
      // line.a becomes the wander time: Wander counts it down and returns to mode 0, where the
      // step_done already set here advances the line.
      ai_mode = AI_WANDER;
      destination = Wander_Point(*this);
      arrived = 0;
      net_state.destination = destination;
      send_now = 1;
      wait_timer = line.a;
      step_done = 1;
      break;
  }
}

void ScriptedBot::Follow_Script() {
  const BotScriptLine& line = Current_Script_Line(*this);
  if (line.command == SCRIPT_GO || line.command == SCRIPT_WANDER) Steer_To(SCRIPT_STEER_SPEED);
}

void ScriptedBot::Go_To_Waypoint() {
  if (!destination_set) {
    int32_t n = Current_Script_Line(*this).a;
    // A waypoint number outside the table falls back to waypoint 0; the destination's height is
    // the terrain's at that point.
    if (n < 0 || n >= MAX_WAYPOINTS) n = 0;
    waypoint = n;
    destination = {waypoints[n].x, waypoints[n].y, terrain_height(waypoints[n].x, waypoints[n].y)};
    arrived = 0;  // a new point is not reached yet
    net_state.destination = destination;
    send_now = 1;
    destination_set = 1;
  }
  if (!arrived) Steer_To(SCRIPT_STEER_SPEED);
}

void ScriptedBot::Wander() {
  if (wait_timer != WAIT_FOREVER) {
    // With time_step 1024, a wait_timer of 2048 reaches 0 on the second update, which ends the
    // wander and returns to mode 0.
    wait_timer = fixmath_detail::wrap_sub(wait_timer, time_step);
    if (wait_timer < 1) {
      wait_timer = 0;
      ai_mode = AI_DEFAULT;
      net_state.ai_mode = 0;
      send_now = 1;
      arrived = 0;
      return;
    }
  }
  // destination_distance is the one measured by the previous steering step.
  if (!arrived) Steer_To(destination_distance >> 1);  // slower as the point comes nearer
  if (arrived) {
    destination = Wander_Point(*this);
    net_state.destination = destination;
    send_now = 1;
    arrived = 0;
  }
}
