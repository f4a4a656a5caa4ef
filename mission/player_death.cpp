// The end of a player's bot (its dying frames, after a kill or the pilot's ejection) and the
// choice of what it shoots at.
#include <algorithm>
#include <cstdlib>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "mission/netduty.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/factory.h"
#include "objects/mine.h"
#include "objects/rising.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/fade.h"
#include "render/marks.h"

namespace {

constexpr int32_t ANARCHY = 2;
constexpr int32_t STATE_IN_MISSION = 7, STATE_COMPUTER = 9;
constexpr int32_t LT_LASER = 1, PACK_18 = 51;
constexpr int32_t CHASE_VIEW = 2;
// Nominal frames of the dying sequence.
constexpr int32_t BLOW_UP_TIME = 35, REMOVE_TIME = 60, MAP_FREE_TIME = 5, SCORCH_TIME = 4;
constexpr int32_t COLLAPSE_FRAME = 8;
constexpr int32_t PLAYER_ID_BIAS = 100;
// Target search: units within this distance and this cosine of the hip's forward axis.
constexpr int32_t TARGET_RANGE = 65536, TARGET_COSINE = 750;
constexpr int32_t TARGET_LOCK_TIME = 4096;
constexpr int32_t OWN_TARGET_COLOUR = 252, OTHER_TARGET_COLOUR = 254;
constexpr int32_t OWN_AIM_COLOUR = 151, OTHER_AIM_COLOUR = 196;

bool anarchy_game() { return play_mode != 0 && game_mode == ANARCHY; }

// The roster index whose id is `id`; NO_ROSTER_SLOT when none has it.
int roster_slot_of(int32_t id) {
  last_sender_id = id;
  return Find_Player_Index(id);
}

bool pilot_wants_out() {
  return controls.bindings[BIND_PRIMARY_FIRE].state != 0 || controls.bindings[BIND_EXIT_MISSION].state != 0;
}

// The best-aligned unit ahead in the first team list, from the highest, that has one.
// `exclude` skips the giant walker and the current target.
GameObject* search_ahead(Player& p, bool exclude, int* list) {
  const FixVector forward = p.parts[0].orientation.axis1;
  for (int t = std::min<int32_t>(team_count, MAX_TEAMS) - 1; t >= 0; --t) {
    GameObject* best = nullptr;
    int32_t best_cosine = TARGET_COSINE;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* o = n->object;
      // Placed mines share list 0 with the units but are never anyone's target.
      if (o == &p || o->dying_time != 0 || o->team >= MINE_TEAM) continue;
      if (exclude && (o->type == GIANT_WALKER_TYPE || o == p.target)) continue;
      const FixVector d = vec_sub(o->position, p.position);
      if (vec_length_fast(d) >= TARGET_RANGE) continue;
      const int32_t k = vec_dot(vec_normalize_fast(d), forward);
      if (k <= best_cosine) continue;
      best_cosine = k;
      best = o;
    }
    if (best) {
      *list = t;
      return best;
    }
  }
  return nullptr;
}

}  // namespace

void Player::Die_Step() {
  const int32_t t = dying_time >> 10;
  const bool here = remote_owned == 0;
  speed = 0;
  throttle = 0;
  if (torso_sound_on) {
    Stop_Loop_Sound(&torso_sound);
    torso_sound_on = 0;
  }
  // After a while an anarchy pilot may look at the map or the kill table instead.
  if (local_human() && !(anarchy_game() && t >= MAP_FREE_TIME && view_mode >= CHASE_VIEW)) view_mode = CHASE_VIEW;
  chase_distance = (dying_time >> 1) + radius + 8192;
  chase_angle = dying_time >> 5;
  if (t < 1) walk_blend() = 0;

  if (controller == CONTROLLER_COMPUTER) {
    for (int32_t* row : {&death_event_1, &death_event_2})
      if (*row != 0) {
        const int32_t r = *row;
        *row = 0;
        Run_Event(position.x, position.y, r);
      }
  } else {
    if (death_event_1 != 0 && t > BLOW_UP_TIME) {
      Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, 2048, 0);
      if (play_mode != 0 && roster_index < MAX_PLAYERS) {
        const auto killer_id = static_cast<int16_t>((last_attacker & 0xFFFF) - PLAYER_ID_BIAS);
        const int killer = roster_slot_of(killer_id);
        // A kill, a loadout or a chassis byte is only ever booked on entries that were found.
        const int b = roster_slot_of(player_id);
        const bool own_found = b < MAX_PLAYERS && b == roster_index;
        if (killer < MAX_PLAYERS && own_found && here) {
          const int16_t own = player_id;
          Build_Message(PKT_KILL, 2, &own, 2, &killer_id, 2);
          Send_Message_All(5);
          Record_Kill(roster_index, killer);
        }
        if (anarchy_game() && own_found) {
          RosterEntry& e = roster[b];
          if (no_regeneration != 0) {
            if (e.state == STATE_COMPUTER) {
              e.chassis = 0;
              if (here) Check_Team_Victory(b);
            }
          } else if (e.state == STATE_IN_MISSION || e.state == STATE_COMPUTER) {
            e.main_gun = LT_LASER;
            e.mounts[0] = PACK_18;
            e.mounts[1] = e.mounts[2] = e.mounts[3] = 0;
            if (e.state == STATE_COMPUTER && here)
              Spawn_Player_Bot(player_id, roster_index, remote_owned, net_id, 1, Default_Spawn_Slot);
          }
        }
      }
      if (here) {
        // The drop refuses the light laser in an anarchy game.
        Drop_Weapon_Pickup(primary_mounts[0].weapon_type, position, static_cast<int16_t>(primary_mounts[0].ammo));
        for (int i = 0; i < secondary_count; ++i)
          Drop_Weapon_Pickup(secondary_mounts[i].weapon_type, position, static_cast<int16_t>(secondary_mounts[i].ammo));
        send_now = 1;
      }
      death_event_1 = 0;
    }
    if (death_event_2 != 0) {
      auto* pod = new RisingObject();
      pod->position = parts[0].position;
      List_Push(pod, world_lists[LIST_EFFECTS]);
      death_event_2 = 0;
      send_now = 1;
    }
  }

  if (local_human() && warning_latches[DEATH_CUE_LATCH] == 0) {
    Play_Sound(SOUND_WARN_DESTROYED);
    warning_latches[DEATH_CUE_LATCH] = 1;
  }
  if (t < BLOW_UP_TIME) {
    const int32_t dx = (rtl_rand() & 0x7FF) - 1024;
    const int32_t dy = (rtl_rand() & 0x7FF) - 1024;
    const int32_t dz = rtl_rand() & 0x7FF;
    const int32_t size = (rtl_rand() & 0x3FF) + 512;
    Spawn_Effect(EffectKind::Smoke, position.x + dx, position.y + dy, position.z + dz, size, 0);
  }

  if (t > REMOVE_TIME) {
    const bool local = here && controller == CONTROLLER_HUMAN;
    if (controller != CONTROLLER_HUMAN || remote_owned || play_mode == 0 || game_mode != ANARCHY ||
        (local && pilot_wants_out())) {
      remove = 1;
      if (local && (play_mode == 0 || roster_index == own_index)) {
        if (play_mode == 0 || game_mode != ANARCHY || no_regeneration != 0)
          mission_done = 1;
        else if (roster_index < MAX_PLAYERS && roster[roster_index].state == STATE_IN_MISSION)
          Spawn_Player_Bot(player_id, roster_index, remote_owned, net_id, 1, Default_Spawn_Slot);
        bot_lost = 1;
      }
    } else {
      // An anarchy pilot's wreck waits for the pilot, mostly gone.
      for (ModelPart* part : {&body, &parts[0], &parts[5], &parts[6], static_cast<ModelPart*>(&shield_generator)})
        part->hidden = 1;
    }
  }

  walk_blend() = std::min(walk_blend() + (time_step * 20 >> 10), 1024);
  Animate(walk_previous(), COLLAPSE_FRAME, walk_blend());
  if (t < SCORCH_TIME) terrain_paint_shadow(position.x >> 10, position.y >> 10, t + 5);
  if (play_mode != 0 && (t < 3 || (t > 57 && t < 61) || (t > REMOVE_TIME && t % 4 == 0))) send_now = 1;
  dying_time += time_step;
}

void Player::Select_Next_Target() {
  int list = 0;
  if (GameObject* o = search_ahead(*this, true, &list)) {
    target = o;
    target_node = o;
    target_colour = list == local_team ? OWN_TARGET_COLOUR : OTHER_TARGET_COLOUR;
    target_lock_timer = TARGET_LOCK_TIME;
    Play_Sound(SOUND_TARGET_LOCK);
    return;
  }
  // Nothing new ahead: the current target stays.
  if (!target) target_node = nullptr;
}

void Find_Aim_Target(Player* p) {
  if (p->target) {
    p->aim_target = p->target;
    return;
  }
  int list = 0;
  p->aim_target = search_ahead(*p, false, &list);
  if (p->aim_target) p->target_colour = list == local_team ? OWN_AIM_COLOUR : OTHER_AIM_COLOUR;
}

void Check_Trigger_Zones(Player* p) {
  const int32_t cx = p->position.x >> 10, cy = p->position.y >> 10;
  const int count = std::clamp<int32_t>(trigger_zone_count, 0, MAX_TRIGGER_ZONES);
  for (int i = 0; i < count; ++i) {
    TriggerZone& z = trigger_zones[i];
    if (z.row == 0 || std::abs(cx - z.x) >= z.half_size || std::abs(cy - z.y) >= z.half_size) continue;
    const int32_t row = z.row;
    z.row = 0;
    Run_Event(p->position.x, p->position.y, row);
  }
}
