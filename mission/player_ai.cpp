// The computer players' behaviour: a computer bot placed by a mission runs the ground units'
// dispatcher and scripts through the Player's own attack, search, steering, evade, wait and
// pickup operations; a network computer player has a dispatcher of its own.
#include "mission/player.h"
#include "mission/profiles.h"
#include "net/net.h"

namespace {
constexpr uint8_t NETWORK_COMPUTER_STATE = 9;
}  // namespace

AiProfile* Player_Profile(const Player* p) {
  if (!p || p->controller != CONTROLLER_NET_COMPUTER || p->roster_index >= MAX_PLAYERS) return nullptr;
  // Computer players follow the humans in the roster.
  int humans = 0;
  for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i)
    if (roster[i].state != NETWORK_COMPUTER_STATE) ++humans;
  const int k = p->roster_index - humans;
  return k >= 0 && k < PROFILE_SLOTS ? ai_profiles[k] : nullptr;
}

void Player::Run_AI() {
  if (controller == CONTROLLER_COMPUTER) GroundBot::Run_AI();
}

void Player::Attack() {}
void Player::Acquire_Target() {}
void Player::Default_Behaviour() { GroundBot::Default_Behaviour(); }
void Player::Evade() { GroundBot::Evade(); }
void Player::Steer_To(int32_t speed) { GroundBot::Steer_To(speed); }
void Player::Wait() { GroundBot::Wait(); }
void Player::Mode_Two_Behaviour() {}

int Seek_Pickup(Player*) { return 0; }
