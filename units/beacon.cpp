#include "units/beacon.h"

#include <algorithm>

#include "units/layout.h"

Beacon::Beacon(int32_t) {
  Set_Body(0, body.damage_limit);
  Set_Parts(parts, BEACON_PARTS, 0, parts[0].damage_limit);
  Hang_Parts(parts, BEACON_PARTS);
  Carry_Damage(parts, 1);
  Take_Blasts(parts, 1);
  Load_Layout("bot\\beacon.ebt");
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

Beacon::~Beacon() = default;

// The body, then as many parts as the file has records for, at most seven.
void Beacon::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  file.Read_Pivot(body);
  const int32_t count = std::clamp(file.Count(), int32_t{0}, int32_t{BEACON_PARTS});
  for (int32_t i = 0; i < count; ++i) file.Read_Part(parts[i]);
}
