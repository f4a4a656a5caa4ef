// What two idle minutes of a starter mission must come to, by its design: where nothing of the
// enemy's sets off for the base or the side's vehicles, nothing is lost; a raid on an undefended
// base is lost; where the side's own units stand in the way, either may happen. Whatever is lost
// is lost only after the warning that its cause has set off.
#pragma once

#include <algorithm>

#include "tools/mission_design.h"

namespace idlerun {

enum class Idle { Held, Lost, Either };

inline Idle expected(const datagen::MissionDesign& d) {
  using K = datagen::MissionKind;
  const bool attacked = d.kind == K::Hold || d.kind == K::Convoy || d.kind == K::Escort || d.kind == K::AirRaid ||
                        datagen::enemy_craft_count(d) > 0;
  if (!attacked) return Idle::Held;
  const bool defended =
      std::any_of(d.units.begin(), d.units.end(), [](const datagen::Force& f) { return f.type >= 100; });
  return d.kind == K::Hold && !defended ? Idle::Lost : Idle::Either;
}

}  // namespace idlerun
