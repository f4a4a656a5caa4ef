// Shots and blasts reaching a player's bot: the shield first, then the parts.
#include "mission/player.h"

int Player::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) { return GroundBot::Hit_Segment(p0, p1, hit); }

int Player::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  return GroundBot::Blast_Hit(centre, blast_radius, amount);
}
