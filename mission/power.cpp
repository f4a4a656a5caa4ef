// The power panel's rules. Not built yet: the shares stay as the bot starts with them.
#include "mission/cockpit.h"
#include "mission/player.h"

int32_t Shield_Gauge(const Player* p) {
  const int32_t capacity = p->shield_generator.damage_limit;
  if (capacity == 0) return 6;
  return static_cast<int32_t>((int64_t{p->shield_generator.damage} * 1024 / capacity) * 6 >> 10);
}

void Manage_Power(Player*) {}
