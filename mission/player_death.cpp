// The end of a player's bot, and what it aims at.
#include "mission/mission.h"
#include "mission/player.h"
#include "platform/fade.h"

void Player::Die_Step() {
  if (body.hidden) remove = 1;
  dying_time += time_step;
}

void Player::Select_Next_Target() {}
void Find_Aim_Target(Player*) {}
void Check_Trigger_Zones(Player*) {}
