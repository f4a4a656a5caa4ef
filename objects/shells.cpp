/*
 * Flight and impact of the area shells. Each Update either flies the shell, where Move_And_Collide
 * may end the flight through a ground test or the cell scan's contact callbacks, or, once
 * dying_time is set, runs Impact_Step, which grows dying_time by 2 * time_step and picks the burst
 * frame from dying_time >> 10 until it passes 7. The nova instead counts its contacts in
 * dying_time while flying and only starts the impact animation at the sixth.
 */
#include "objects/shells.h"

#include <algorithm>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/bot.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/missiles.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;

constexpr int32_t LOOK_AHEAD = 4;
// The nova never sinks closer than this to the ground.
constexpr int32_t NOVA_CLEARANCE = 1024;
constexpr int32_t NOVA_CONTACTS = 6;
// The nova's first update only counts; updates 2 to 6 move it without contact tests, and from the
// seventh on it tests before each move.
constexpr int32_t NOVA_ARMED_STEP = 5;
constexpr int32_t MORTAR_CRATER = 5;
// The fuel-air shell bursts when falling within this of the ground.
constexpr int32_t FUEL_AIR_HEIGHT = 4096;
constexpr int32_t FUEL_AIR_SCORCH = 22;
constexpr int32_t FUEL_AIR_BURSTS = 10;

FixVector step_of(FixVector velocity) { return vec_scale(velocity, time_step); }

// For a non-negative rand value, a span of 4000 gives -2000 to 1999.
int32_t scatter(int32_t span) { return rtl_rand() % span - span / 2; }

}  // namespace

// --- Nova ---

NovaBlast::NovaBlast() {
  radius = SHOT_RADIUS;
  body.draw_kind = 3;
  body.frame = 3;
  body.size = 512;
  body.offset = {0, 1024, 0};
}

void NovaBlast::Update() {
  // Still flying after up to five contacts; the sixth ends it.
  if (dying_time >= NOVA_CONTACTS) {
    Impact_Step();
  } else {
    if (step_count != 0) {
      if (step_count > NOVA_ARMED_STEP) Move_And_Collide();
      position = vec_add(position, step_of(shot_velocity));
      const int32_t floor = terrain_height(position.x, position.y) + NOVA_CLEARANCE;
      if (position.z < floor) position.z = floor;
    }
    step_count += 1;
  }
  light_add(position.x, position.y, position.z, 127);
  terrain_paint_shadow(position.x >> 10, position.y >> 10, 16 + (rtl_rand() & 15));
}

void NovaBlast::Move_And_Collide() {
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, false, 0);
}

int32_t NovaBlast::Unit_Threshold(const Bot& unit, int32_t reach) const {
  // The 64-bit sum is clamped to INT32_MAX so a large reach cannot wrap the threshold negative.
  return static_cast<int32_t>(std::min<int64_t>(int64_t{unit.radius} + reach, INT32_MAX));
}

void NovaBlast::Burst() {
  Shot_Blast(*this, blast_radius, Blast_Damage_Class);
  Spawn_Effect(EffectKind::Smoke, position.x, position.y, position.z, 512, No_Effect_Owner);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time += 1;
}

void NovaBlast::On_Unit_Contact(Bot&, FixVector) { Burst(); }

void NovaBlast::On_Building_Contact(GameObject&, FixVector at) {
  // A building contact moves the nova to the contact point; a unit contact bursts where the nova
  // is.
  position = at;
  Burst();
}

void NovaBlast::Impact_Step() {
  // Read before dying_time grows, so the frame shown lags one update. With time_step 1024 and
  // dying_time 6 at the sixth contact, f goes 0, 2, 4, 6, then 8, which removes the nova on the
  // fifth impact update.
  const int32_t f = dying_time >> 10;
  body.size = 2048;
  if (effect_done == 0) {
    effect_done = 1;
    Spawn_Effect(EffectKind::Smoke, position.x, position.y, position.z, 512, No_Effect_Owner);
  }
  dying_time = fixmath_detail::wrap_add(dying_time, 2 * time_step);
  body.frame = std::clamp(f, 0, 7);
  body.draw_kind = svga_mode ? 6 : 4;
  if (f > 7) remove = 1;
}

void NovaBlast::Draw() {
  // Until the first contact the nova draws only as a glow; after it, the body sprite shows while
  // the nova keeps flying.
  if (dying_time == 0) {
    draw_star_glow(position, 512 + (rtl_rand() & 0x1FF));
    return;
  }
  ModelPart* parts[] = {&body};
  Draw_Shot_Parts(parts, 1);
}

// --- Ballistic shells ---

BallisticShell::BallisticShell(int32_t model, int32_t blast, int32_t whistle_loudness)
    : blast_radius(blast), whistle_loudness_(whistle_loudness) {
  radius = SHOT_RADIUS;
  body.draw_kind = 0;
  body.model = model;
  body.size = 1024;
  body.offset = {0, 1024, 0};
}

void BallisticShell::Update() {
  if (dying_time != 0) {
    Impact_Step();
  } else {
    Move_And_Collide();
    // A ground burst in Move_And_Collide sets dying_time, so the shell does not move on that
    // frame.
    if (dying_time == 0) {
      if (step_count == 0) {
        step_count = 1;
      } else {
        // With time_step 1024, gravity takes 16 from the vertical speed each update.
        shot_velocity.z -= time_step >> 6;
        // The nose follows the path.
        orientation.axis1 = vec_normalize(shot_velocity);
        orientation.axis2 = vec_cross(orientation.axis0, orientation.axis1);
        position = vec_add(position, step_of(shot_velocity));
        // The whistle sounds once, on the update the shell turns from rising to falling.
        if (step_count == 1 && shot_velocity.z < 0) {
          step_count = 2;
          Play_Sound_3D(SOUND_WHISTLE, position, HEAVY_SHOT_SOUND_BIAS, whistle_loudness_, 0);
        }
      }
    }
  }
  light_add(position.x, position.y, position.z, 63);
}

void BallisticShell::Impact_Step() {
  const int32_t f = dying_time >> 10;
  body.size = 2048;
  dying_time = fixmath_detail::wrap_add(dying_time, 2 * time_step);
  // A ground burst shows frames 24 to 29, raised by 1700; any other impact shows frames 0 to 7.
  // Both end when f passes 7.
  if (ground_hit) {
    body.frame = std::clamp(f + 24, 24, 29);
    body.offset.z = 1700;
  } else {
    body.frame = std::clamp(f, 0, 7);
  }
  body.draw_kind = svga_mode ? 6 : 4;
  Impact_Smoke();
  if (f > 7) remove = 1;
}

void BallisticShell::Draw() {
  ModelPart* parts[] = {&body};
  Draw_Shot_Parts(parts, 1);
}

MortarShell::MortarShell() : BallisticShell(137, 10240, 100) {}

void MortarShell::Move_And_Collide() {
  // On ground contact the shell is first set back to the ground, then blasts, craters and explodes
  // there.
  if (terrain_height(position.x, position.y) > position.z) {
    Back_To_Ground(*this);
    Shot_Blast(*this, blast_radius, Blast_Damage_Class);
    terrain_make_crater(position.x, position.y, position.z, MORTAR_CRATER);
    Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
    Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, 500 + (rtl_rand() & 0xFFF),
                 No_Effect_Owner);
    dying_time = 1;
    ground_hit = 1;
  }
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, false);
}

// On direct contact: blast, crater and sound at the contact point, with no explosion effect and
// ground_hit left 0, so the air-burst frames show.
void MortarShell::Hit(FixVector at) {
  position = at;
  Shot_Blast(*this, blast_radius, Blast_Damage_Class);
  terrain_make_crater(position.x, position.y, position.z, MORTAR_CRATER);
  Play_Sound_3D(SOUND_GROUND_BURST, position, HEAVY_SHOT_SOUND_BIAS, 50, 0);
  dying_time = 1;
}

void MortarShell::On_Unit_Contact(Bot&, FixVector at) { Hit(at); }
void MortarShell::On_Building_Contact(GameObject&, FixVector at) { Hit(at); }

void MortarShell::Impact_Smoke() {
  // Each impact update adds one cloud up to 2000 to either side and up to 1499 above.
  const int32_t dx = scatter(4000);
  const int32_t dy = scatter(4000);
  const int32_t dz = rtl_rand() % 1500;
  const int32_t size = 500 + (rtl_rand() & 0x7FF);
  Spawn_Effect(EffectKind::SmokeCloud, wrap_add(position.x, dx), wrap_add(position.y, dy), wrap_add(position.z, dz),
               size, No_Effect_Owner);
}

FuelAirShell::FuelAirShell() : BallisticShell(138, 22528, 50) {}

void FuelAirShell::Move_And_Collide() {
  // Bursts in the air where it is, only while falling.
  if (int64_t{terrain_height(position.x, position.y)} + FUEL_AIR_HEIGHT > position.z && shot_velocity.z < 0) {
    Shot_Blast(*this, blast_radius, Blast_Damage_Class);
    terrain_paint_shadow(position.x >> 10, position.y >> 10, FUEL_AIR_SCORCH);
    terrain_crater_small(position.x, position.y, position.z);
    auto effect = [&](EffectKind kind, int32_t height, int32_t base_size) {
      const int32_t dx = scatter(15000);
      const int32_t dy = scatter(15000);
      const int32_t dz = rtl_rand() % height;
      const int32_t size = base_size + (rtl_rand() & 0xFFF);
      Spawn_Effect(kind, wrap_add(position.x, dx), wrap_add(position.y, dy), wrap_add(position.z, dz), size,
                   No_Effect_Owner);
    };
    // Ten rounds of smoke, fire and explosion make 30 effects, each up to 7500 to either side of
    // the burst.
    for (int i = 0; i < FUEL_AIR_BURSTS; ++i) {
      effect(EffectKind::Smoke, 3000, 2000);
      effect(EffectKind::GroundFire, 6000, 1000);
      effect(EffectKind::Explosion, 6000, 500);
    }
    Play_Sound_3D(SOUND_FUEL_AIR_BLAST, position, HEAVY_SHOT_SOUND_BIAS, 100, 0);
    dying_time = 1;
    ground_hit = 1;
  }
  World_Exit_Test();
  Scan_Cell_Contacts(LOOK_AHEAD, false);
}

// A direct contact gives only the blast and the sound, without scorch, crater or effects.
void FuelAirShell::Hit(FixVector at) {
  position = at;
  Shot_Blast(*this, blast_radius, Blast_Damage_Class);
  Play_Sound_3D(SOUND_FUEL_AIR_BLAST, position, HEAVY_SHOT_SOUND_BIAS, 100, 0);
  dying_time = 1;
}

void FuelAirShell::On_Unit_Contact(Bot&, FixVector at) { Hit(at); }
void FuelAirShell::On_Building_Contact(GameObject&, FixVector at) { Hit(at); }
