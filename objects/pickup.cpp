/*
 * Runs a weapon lying on the ground, using one WeaponMount for its look, its hit box and its
 * damage. The constructor sets the mount's type, fits its bounds and copies the box and radius
 * into the pickup. Each Update offers the pickup to nearby player bots in its grid cell, steps its
 * death once the mount has started exploding, sets it on the terrain and turns it with the clock.
 * Draw draws the mount, then projects the short name above it.
 */
#include "objects/pickup.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"
#include "objects/bot.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"

namespace {

// Update adds one and Dying_Step another, so once dying the pickup goes at its fourth update (2,
// 4, 6, 8).
constexpr int32_t DYING_UPDATES = 6;
// Player bots' network ids lie above this.
constexpr int32_t PLAYER_ID_FLOOR = 10000;
// One turn every 256 hundredths of a second, whatever the frame rate.
constexpr int32_t SPIN_PER_TICK = 16;
// The label floats this far above the pickup's origin and is not drawn nearer than this.
constexpr int32_t LABEL_LIFT = 600;
constexpr int32_t LABEL_NEAREST = 1024;
// The label's colour: palette entry 252 dimmed by one shade table per 2048 units of depth.
constexpr int32_t LABEL_COLOUR = 252;
constexpr int32_t LABEL_BRIGHTEST = 32;
constexpr int32_t LABEL_MAX_Y = 150;

}  // namespace

WeaponPickup::WeaponPickup(int32_t item_id) : item(item_id) {
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  remove = item_id == 0 ? 1 : 0;
  type = static_cast<uint16_t>(PICKUP_TYPE_BASE + item_id);
  weapon.Set_Type(item_id);
  weapon.Fit_Bounds();
  box_min = weapon.box_min;
  box_max = weapon.box_max;
  // Half the fast length of the box diagonal, used by Blast_Hit.
  radius = vec_length_fast(vec_sub(box_max, box_min)) >> 1;
  // Lifts the mount so that the bottom of its box rests on the pickup's origin, which Update keeps
  // on the ground.
  weapon.offset.z = -weapon.box_min.z;
  dying_time = 0;
}

WeaponPickup::~WeaponPickup() { weapon.Release_Sounds(); }

void WeaponPickup::Update() {
  // Each pickup in reach overwrites touched_pickup, so the last pickup updated in a frame is the
  // one the bot sees.
  auto offer = [this](GameObject* o) {
    auto* unit = static_cast<Bot*>(o);
    if (vec_length_fast(vec_sub(unit->position, position)) < PICKUP_REACH && !remove && unit->dying_time == 0)
      unit->touched_pickup = this;
  };
  const int cell_index = Grid_Cell(position);
  const ObjectListNode* cell = sector_grid[cell_index];
  // After the units' pass the index names the players' bots of the cell, instead of a walk that
  // reads every unit of the cell for its id.
  static std::vector<GameObject*> players;
  if (Cell_Units_Id_Above(cell_index, PLAYER_ID_FLOOR, players)) {
#ifdef VD_CHECK_UNIT_INDEX
    std::vector<GameObject*> walked;
    for (const ObjectListNode* n = cell ? cell->next : nullptr; n; n = n->next)
      if (n->object->net_id > PLAYER_ID_FLOOR) walked.push_back(n->object);
    if (walked != players) unit_index_mismatch("id search");
#endif
    for (GameObject* o : players) offer(o);
  } else {
    for (const ObjectListNode* n = cell ? cell->next : nullptr; n; n = n->next)
      if (n->object->net_id > PLAYER_ID_FLOOR) offer(n->object);
  }
  if (weapon.explode_time != 0) ++dying_time;
  if (dying_time != 0) Dying_Step();
  // Follows the ground every frame.
  position.z = terrain_height(position.x, position.y);
  weapon.position = vec_add(position, weapon.offset);
  orientation = mat_from_angles(static_cast<int32_t>(static_cast<uint32_t>(rtl_clock()) * SPIN_PER_TICK), 0, 0);
  weapon.orientation = mat_mul_local(orientation, weapon.local_orientation);
}

void WeaponPickup::Draw() {
  light_level_at(position.x, position.y, position.z);
  weapon.Draw();
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();

  // In camera space y is the depth, x points right and z up; the label sits LABEL_LIFT above the
  // origin.
  const FixVector v = mat_mul_vec(camera.view, vec_sub(position, camera.position));
  const int32_t cx = v.x, depth = v.y, cz = v.z + LABEL_LIFT;
  if (depth <= LABEL_NEAREST) return;
  // Depth 8192 gives shade 32 - 4 = 28; a depth of 65536 or more gives 0.
  const int32_t s = std::clamp(LABEL_BRIGHTEST - (depth >> 11), 0, LABEL_BRIGHTEST);
  const uint8_t colour = shade_block[s * 256 + LABEL_COLOUR];
  const int64_t x = 160 + ((int64_t{fix_div(cx, depth)} * 240) >> 10);
  const int64_t y = 85 - ((int64_t{fix_div(cz, depth)} * 200) >> 10);
  // Labels off the 320-wide screen, or below row 150, are skipped.
  if (x <= 0 || x >= 320 || y <= 0 || y >= LABEL_MAX_Y) return;
  char label[32];
  // Names longer than 31 characters are cut short.
  std::snprintf(label, sizeof label, "%s", Weapon_Short_Name(item));
  draw_text(label, static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

int WeaponPickup::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixVector q0 = vec_sub(p0, weapon.position), q1 = vec_sub(p1, weapon.position);
  // A first test against the pickup's unrotated box around the mount; the mount then repeats its
  // own box test without faces, and that result decides.
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return 0;
  return weapon.Hit_Segment(p0, p1, hit, false);
}

int WeaponPickup::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // Reached when the fast distance is below blast radius plus pickup radius, summed in 64 bits.
  if (vec_length_fast(vec_sub(centre, weapon.position)) >= int64_t{blast_radius} + radius) return 0;
  weapon.damage = fixmath_detail::wrap_add(weapon.damage, amount);
  return 1;
}

void WeaponPickup::Dying_Step() {
  ++dying_time;
  if (dying_time > DYING_UPDATES) remove = 1;
}
