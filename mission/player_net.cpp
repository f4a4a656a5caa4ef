// A player's bot's state for the other machines: the torso angles in place of the unit's aim,
// the pilot's turning and throttle axes, and the damage of ten parts.
#include <algorithm>

#include "mission/player.h"
#include "objects/world.h"
#include "platform/controls.h"

namespace {

// The parts behind the record's ten damage words; the shield's word is its load.
ModelPart* damage_part(Player& p, int word) {
  switch (word) {
    case 0: return &p.body;
    case 1: return &p.parts[0];
    case 2: return &p.parts[5];
    case 3: return &p.parts[7];
    case 4: return &p.parts[9];
    case 5: return &p.parts[6];
    case 6: return &p.parts[8];
    case 7: return &p.parts[10];
    case 8: return &p.shield_generator;
    default: return &p.parts[3];
  }
}

}  // namespace

void Player::Fill_Net_State() {
  if (controller == CONTROLLER_HUMAN && !remote_owned) {
    net_state.extra_a = controls.axes[0];
    net_state.extra_b = controls.axes[1];
  }
  net_state.position = position;
  net_state.velocity = zero_vector;
  net_state.heading = heading;
  net_state.pitch = 0;
  net_state.roll = 0;
  net_state.speed = speed;
  net_state.aim_yaw = torso_yaw;
  net_state.aim_pitch = torso_pitch;
}

void Player::Export_Net_Damage() {
  if (controller == CONTROLLER_HUMAN && !remote_owned) {
    net_state.extra_a = controls.axes[0];
    net_state.extra_b = controls.axes[1];
  }
  // A damage past what a word holds stays at the word's top rather than wrapping to a small
  // value that would read as a repaired part or an empty shield.
  for (int i = 0; i < BOT_DAMAGE_WORDS; ++i)
    net_state.part_damage[i] = static_cast<uint16_t>(std::clamp<int32_t>(damage_part(*this, i)->damage, 0, 0xFFFF));
}

void Player::Take_Net_Aim(int32_t yaw, int32_t pitch) {
  if (yaw != 0) torso_yaw = yaw;
  if (pitch != 0) torso_pitch = pitch;
}

void Player::Merge_Net_Damage(const BotNetState& r) {
  if (controller == CONTROLLER_HUMAN) {
    net_turn_axis = r.extra_a;
    net_throttle_axis = r.extra_b;
  }
  for (int i = 0; i < BOT_DAMAGE_WORDS; ++i) {
    ModelPart* part = damage_part(*this, i);
    part->damage = std::max<int32_t>(part->damage, r.part_damage[i]);
  }
}
