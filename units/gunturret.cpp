#include "units/gunturret.h"

#include "units/layout.h"

GunTurret::GunTurret(int32_t variant_number) : variant(variant_number) {
  Set_Body(0, body.damage_limit);
  Set_Parts(head, TURRET_HEAD_PARTS, 0, head[0].damage_limit);
  Set_Parts(base_parts, TURRET_BASE_PARTS, 0, base_parts[0].damage_limit);
  Hang_Parts(base_parts, TURRET_BASE_PARTS);
  Hang_Parts(head, TURRET_HEAD_PARTS);
  // Words 1..5 carry head parts 0..4, 6..9 the base; head parts 5 and 6 do not travel.
  Carry_Damage(head, 5);
  Carry_Damage(base_parts, TURRET_BASE_PARTS);
  Take_Blasts(head, 1);
  Take_Blasts(base_parts, TURRET_BASE_PARTS);
  Load_Layout("bot\\agun.ebt");
  Fit_All();
  Reset_AI(AI_ATTACK);
}

GunTurret::~GunTurret() = default;

// Always the body, the four base parts and the seven head parts, whatever the count says.
void GunTurret::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  file.Read_Pivot(body);
  for (ModelPart& part : base_parts) file.Read_Part(part);
  for (ModelPart& part : head) file.Read_Part(part);
}
