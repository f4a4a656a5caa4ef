// A player's bot's state for the other machines.
#include "mission/player.h"

void Player::Fill_Net_State() { GroundBot::Fill_Net_State(); }
void Player::Export_Net_Damage() { GroundBot::Export_Net_Damage(); }
void Player::Apply_Net_State(const BotNetState& record) { GroundBot::Apply_Net_State(record); }
void Player::Merge_Net_Damage(const BotNetState& record) { GroundBot::Merge_Net_Damage(record); }
