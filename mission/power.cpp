// The power panel's rules: the shield load drained by the SHIELD share, the pilot's warning
// voices, and the keys of the power shares, the MFDs, targeting, auto aim and head centring.
#include <algorithm>

#include "frontend/campaign_state.h"
#include "media/sound.h"
#include "mission/cockpit.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/fade.h"
#include "platform/tracker.h"

namespace {

// warning_latches entries: set once the voice has played, cleared when it may play again.
constexpr int SHIELD_LATCH = 0;
constexpr int GUN_LATCH = 2;
constexpr int HEAT_LATCH = 3;
constexpr int SECONDARY_LATCH = 5;
// Reactor temperature at which the heat voice plays; any reading below it rearms the voice at
// once.
constexpr int32_t HEAT_LIMIT = 4000;
constexpr int32_t AUTO_AIM_MESSAGE_FRAMES = 30;

// True only on the frame a binding goes from off to on, so a held key acts once.
bool pressed(int b) { return controls.bindings[b].state != 0 && controls.previous_state[b] == 0; }

bool fitted_secondary(const Player* p, int i) {
  return i < p->secondary_count && p->secondary_mounts[i].weapon_type != 0;
}

// The shield load's change this frame from the SHIELD share: positive drains, negative loads.
int32_t shield_drain(int32_t share) {
  // Share 30 holds the load. With time_step 512, share 0 gives -10, share 20 gives 3-10 = -7, and
  // share 110 gives 7+8 = 15.
  if (share == 30) return 0;
  const int64_t scaled = int64_t{share} * time_step;
  if (share < 30) return static_cast<int32_t>((scaled / 3) >> 10) - 10;
  return static_cast<int32_t>((scaled / 7) >> 10) + 8;
}

void drain_shield(Player* p) {
  // Network games drain only when net_energy_drain is set; single player always does.
  if (play_mode != 0 && !net_energy_drain) return;
  int32_t& load = p->shield_generator.damage;
  const int32_t d = shield_drain(p->reactor.shield_share);
  // A negative change raises the load uncapped; a positive one lowers it no further than 0, and
  // only when the load is positive.
  if (d < 0) load -= d;
  else if (load > 0) load = std::max(0, load - d);
}

// Plays `voice` once while `now` holds; `rearm` lets it play again.
void warn(Player* p, int latch, bool now, bool rearm, int voice) {
  int32_t& played = p->warning_latches[latch];
  // Plays only with the latch clear; otherwise `rearm` clears it, so a repeat needs the condition
  // to reach the rearm range first.
  if (now && !played) {
    Play_Sound(voice);
    played = 1;
  } else if (rearm) {
    played = 0;
  }
}

void warning_voices(Player* p) {
  const int32_t gauge = Shield_Gauge(p);
  // A full gauge (6) plays; rearming needs below 4, so a gauge wavering between 4 and 6 does not
  // repeat the voice.
  warn(p, SHIELD_LATCH, gauge == 6, gauge < 4, SOUND_WARN_SHIELD_LOADED);

  if (p->primary_count > 0 && p->primary_mounts[0].weapon_type != 0) {
    const WeaponMount& gun = p->primary_mounts[0];
    // Rearms once ammo exceeds an eighth of max_ammo, e.g. above 50 of 400.
    warn(p, GUN_LATCH, gun.ammo <= 0, gun.ammo > gun.max_ammo / 8, SOUND_WARN_GUN_EMPTY);
  }
  bool secondary_empty = false;
  for (int i = 0; i < PLAYER_MOUNTS; ++i)
    if (fitted_secondary(p, i) && p->secondary_mounts[i].ammo <= 0) secondary_empty = true;
  // Nothing here rearms this latch, so the voice plays once while the latch stays set.
  warn(p, SECONDARY_LATCH, secondary_empty, false, SOUND_WARN_SECONDARY_EMPTY);

  const int32_t t = p->reactor.temperature;
  warn(p, HEAT_LATCH, t >= HEAT_LIMIT, t < HEAT_LIMIT, SOUND_WARN_HEAT);
}

// A share key: ± 10 within the range, clicking even at the end of it.
void step_share(int32_t& value, int32_t step, int32_t lo, int32_t hi) {
  value = std::clamp(value + step, lo, hi);
  Play_Sound(SOUND_CLICK);
}

void power_keys(Player* p) {
  for (int i = 0; i < PLAYER_MOUNTS; ++i)
    if (pressed(BIND_TOGGLE_SEC_1 + i)) p->secondary_selected[i] = !p->secondary_selected[i];
  if (pressed(BIND_INVERT_SECONDARIES))
    for (int i = 0; i < PLAYER_MOUNTS; ++i)
      if (fitted_secondary(p, i)) p->secondary_selected[i] = !p->secondary_selected[i];

  Reactor& r = p->reactor;
  // Weapon and shield shares move within 0..110 and reactor output within 80..130, in steps of 10.
  if (pressed(BIND_WEAPONS_UP)) step_share(r.weapon_share, 10, 0, 110);
  if (pressed(BIND_WEAPONS_DOWN)) step_share(r.weapon_share, -10, 0, 110);
  if (pressed(BIND_SHIELDS_UP)) step_share(r.shield_share, 10, 0, 110);
  if (pressed(BIND_SHIELDS_DOWN)) step_share(r.shield_share, -10, 0, 110);
  if (pressed(BIND_REACTOR_UP)) step_share(r.output_setting, 10, 80, 130);
  if (pressed(BIND_REACTOR_DOWN)) step_share(r.output_setting, -10, 80, 130);

  for (int m = 0; m < MFD_COUNT; ++m)
    if (pressed(BIND_LEFT_MFD + m)) {
      p->mfd_mode[m] = p->mfd_mode[m] >= MFD_DAMAGE ? 0 : static_cast<uint8_t>(p->mfd_mode[m] + 1);
      Play_Sound(SOUND_CLICK);
    }

  if (pressed(BIND_NEXT_TARGET)) p->Select_Next_Target();
  if (pressed(BIND_AUTO_AIM)) {
    if (auto_aim_allowed) {
      p->auto_aim = !p->auto_aim;
      Show_Message(p->auto_aim ? "Auto Aiming ON" : "Auto Aiming OFF", AUTO_AIM_MESSAGE_FRAMES, 1);
    } else {
      p->auto_aim = 0;
      Show_Message("Auto Aiming Not Available", AUTO_AIM_MESSAGE_FRAMES, 1);
    }
  }
  if (pressed(BIND_CENTER_HEAD)) {
    p->torso_yaw = p->torso_pitch = 0;
    tracker.yaw = tracker.pitch = 0;
    reset_axes(&controls);
  }
}

}  // namespace

int32_t Shield_Gauge(const Player* p) {
  const int32_t capacity = p->shield_generator.damage_limit;
  // A zero or negative capacity reads as full.
  if (capacity <= 0) return 6;
  // Load in 1024ths of capacity, then 0..6: 500 of 1000 gives 512, and (512*6)>>10 = 3.
  const int64_t share = int64_t{p->shield_generator.damage} * 1024 / capacity;
  return static_cast<int32_t>(std::clamp<int64_t>((share * 6) >> 10, 0, 6));
}

void Manage_Power(Player* p) {
  // Drain runs for every player, before the voices read the gauge; the voices and keys run only
  // for a human controller not owned remotely.
  drain_shield(p);
  if (p->controller != CONTROLLER_HUMAN || p->remote_owned) return;
  warning_voices(p);
  power_keys(p);
}
