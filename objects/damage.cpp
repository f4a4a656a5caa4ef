/*
 * Resolves shots and blasts against the terrain and the sector grid. Trace_Line clips a segment at
 * the ground, then walks the grid cells between its ends and asks each cell's units, then its
 * buildings, through Hit_Segment. A unit's segment test that meets it ends in Report_Hit, which
 * leaves hit_part and hit_armour for Hit_Scan_Shot to apply scaled damage. Area_Damage gives every
 * object of the blast's single cell a Blast_Hit. Every amount goes through damage_scale, which
 * Init_Damage_Table must fill first; before that, or after damage_reset, all damage scales to 0.
 */
#include "objects/damage.h"

#include <algorithm>
#include <cmath>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/bot.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "render/marks.h"

int32_t damage_scale[DAMAGE_CLASSES][ARMOUR_CLASSES] = {};
uint8_t ground_hit_toggle = 0;
int32_t trace_probe = 0;

namespace {

// Columns 0..3 of each damage class; 4..12 take 1024, 13 a tenth.
constexpr int32_t FIRST_COLUMNS[DAMAGE_CLASSES][4] = {
    {1200, 1024, 800, 600},
    {600, 800, 1200, 1024},
    {800, 1024, 1200, 1024},
    {1024, 1200, 1024, 800},
};
constexpr int32_t PLAIN = 1024;
constexpr int32_t HARDENED = 100;
constexpr int HARDENED_CLASS = 13;

constexpr int32_t SMALL_IMPACT_KIND = 4;

// A world coordinate is shifted down to a grid column or row and held to 0..GRID_SIDE-1, so points
// off the map use the edge cell.
int32_t grid_coordinate(int32_t c) { return std::clamp(c >> GRID_CELL_SHIFT, 0, GRID_SIDE - 1); }

// The objects of one grid cell list (after its dummy head).
template <typename F>
GameObject* first_in_cell(int slot, F accepts) {
  // A slot without a list (null head) holds nothing; otherwise the first node is a dummy and is
  // skipped.
  const ObjectListNode* head = sector_grid[slot];
  if (!head) return nullptr;
  for (const ObjectListNode* n = head->next; n; n = n->next)
    if (accepts(n->object)) return n->object;
  return nullptr;
}

}  // namespace

void Init_Damage_Table() {
  // Columns 0..3 come from FIRST_COLUMNS, column 13 from HARDENED and all others are 1024. So gun
  // damage is scaled by 1200/1024 against armour 2 and by 100/1024 against armour 13.
  for (int c = 0; c < DAMAGE_CLASSES; ++c)
    for (int a = 0; a < ARMOUR_CLASSES; ++a)
      damage_scale[c][a] = a < 4 ? FIRST_COLUMNS[c][a] : (a == HARDENED_CLASS ? HARDENED : PLAIN);
}

void damage_reset() {
  for (auto& row : damage_scale)
    for (int32_t& v : row) v = 0;
  ground_hit_toggle = 0;
  trace_probe = 0;
}

int32_t Scale_Damage(int32_t damage, int32_t damage_class, int32_t armour) {
  // Example for 100 gun damage (row 1): armour 2 gives 100*1200 >> 10 = 117, armour 13 gives 9,
  // and armour 20, counted as 0 with scale 600, gives 58. A damage class outside the table is
  // moved to the nearest row.
  const int c = std::clamp(damage_class, 0, DAMAGE_CLASSES - 1);
  const int a = armour >= 0 && armour < ARMOUR_CLASSES ? armour : 0;
  return static_cast<int32_t>((int64_t{damage} * damage_scale[c][a]) >> 10);
}

GameObject* Cell_Hit_Test(int32_t cx, int32_t cy, FixVector p0, FixVector p1, FixVector* hit, int32_t owner_id) {
  cx = std::clamp(cx, 0, GRID_SIDE - 1);
  cy = std::clamp(cy, 0, GRID_SIDE - 1);
  // Slots run x-major (cx * GRID_SIDE + cy), and the building lists sit GRID_LAYER slots further
  // on.
  const int slot = cx * GRID_SIDE + cy;
  GameObject* unit = first_in_cell(slot, [&](GameObject* o) { return o->Hit_Segment(p0, p1, hit) != 0; });
  if (unit) {
    // Credit goes only to a unit that is not dying and only for a real owner, so a probe using
    // NO_ATTACKER leaves last_attacker alone.
    if (owner_id != NO_ATTACKER && unit->dying_time == 0) static_cast<Bot*>(unit)->last_attacker = owner_id;
    return unit;
  }
  return first_in_cell(GRID_LAYER + slot, [&](GameObject* o) { return o->Hit_Segment(p0, p1, hit) != 0; });
}

int Trace_Line(FixVector p0, FixVector p1, GameObject** object, FixVector* hit, int32_t owner_id) {
  // Both are cleared first because the segment tests below set them on a hit; a trace that hits no
  // part leaves them empty.
  hit_part = nullptr;
  hit_armour = 0;
  int result = TRACE_NOTHING;
  FixVector ground{};
  if (terrain_line_hit(p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, &ground)) {
    // Whatever lies beyond the ground is hidden.
    p1 = ground;
    result = TRACE_GROUND;
  }

  const int32_t ax = grid_coordinate(p0.x), ay = grid_coordinate(p0.y);
  const int32_t bx = grid_coordinate(p1.x), by = grid_coordinate(p1.y);
  // The cells are walked as a line in fixed point along the longer axis. From cell (2,3) to (6,5),
  // dx is 4096 and dy 2048, so x steps one whole cell and y a fraction of one. n = 4 gives five
  // cells, both ends included.
  const int32_t dx = (bx - ax) << 10, dy = (by - ay) << 10;
  int32_t step_x, step_y, n;
  if (std::abs(dx) > std::abs(dy)) {
    step_x = dx < 0 ? -1024 : 1024;
    step_y = fix_div(dy, std::abs(dx));
    n = std::abs(dx) >> 10;
  } else {
    step_y = dy < 0 ? -1024 : 1024;
    // When both differences are zero (the segment stays in one cell) there is no division, n is 0,
    // and only the start cell is tested.
    step_x = dy == 0 ? 0 : fix_div(dx, std::abs(dy));
    n = std::abs(dy) >> 10;
  }
  int32_t x = ax << 10, y = ay << 10;
  for (int32_t i = 0; i <= n; ++i) {
    *object = Cell_Hit_Test(x >> 10, y >> 10, p0, p1, hit, owner_id);
    // The first object found wins, and it can only lie before the ground because p1 was already
    // pulled back to the ground point.
    if (*object) return TRACE_OBJECT;
    x += step_x;
    y += step_y;
  }
  *object = nullptr;
  if (result == TRACE_GROUND) *hit = ground;
  return result;
}

bool Segment_Enters_Box(FixVector centre, FixVector box_min, FixVector box_max, FixVector p0, FixVector& p1,
                        FixVector* hit) {
  // Entry is tested relative to the centre. The exit is the smallest parameter t, over the axes
  // that move, at which the segment reaches the face it is heading for.
  const FixVector q0 = vec_sub(p0, centre), q1 = vec_sub(p1, centre);
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return false;
  const int64_t d[3] = {int64_t{q1.x} - q0.x, int64_t{q1.y} - q0.y, int64_t{q1.z} - q0.z};
  const int64_t from[3] = {q0.x, q0.y, q0.z};
  const int64_t low[3] = {box_min.x, box_min.y, box_min.z};
  const int64_t high[3] = {box_max.x, box_max.y, box_max.z};
  double leave = 1e9;
  for (int k = 0; k < 3; ++k)
    if (d[k] != 0) leave = std::min(leave, double((d[k] > 0 ? high[k] : low[k]) - from[k]) / double(d[k]));
  // Only a segment that would end inside the box (t above 1) is lengthened, and t stays 1e9 when
  // nothing moves. Example: box z -100..100, q0.z -200, q1.z 0, no x or y motion; t = 300/200 =
  // 1.5, and p1 is moved 300 above p0, onto the top face.
  if (leave > 1 && leave < 1e9) {
    p1 = {static_cast<int32_t>(p0.x + std::llround(double(d[0]) * leave)),
          static_cast<int32_t>(p0.y + std::llround(double(d[1]) * leave)),
          static_cast<int32_t>(p0.z + std::llround(double(d[2]) * leave))};
  }
  return true;
}

int Hit_Scan_Shot(FixVector p0, FixVector p1, int32_t damage, int32_t impact_kind, int32_t owner_id) {
  GameObject* object = nullptr;
  FixVector hit{};
  const int r = Trace_Line(p0, p1, &object, &hit, owner_id);
  if (r == TRACE_GROUND) {
    terrain_crater_small(hit.x, hit.y, hit.z);
    // The toggle flips on each ground hit and the sound plays when it returns to 0, so on every
    // second hit.
    ground_hit_toggle ^= 1;
    if (ground_hit_toggle == 0) Play_Sound_3D(SOUND_GUN_GROUND_HIT, hit, 1, 50, 0);
    // The dust is 512 for SMALL_IMPACT_KIND and 1536 for every other kind.
    Spawn_Effect(EffectKind::SmokeCloud, hit.x, hit.y, hit.z, impact_kind == SMALL_IMPACT_KIND ? 512 : 1536,
                 No_Effect_Owner);
    return 0;
  }
  // An object that was hit but left no hit_part takes no damage, and the shot reports 0.
  if (!hit_part) return 0;
  // The part's damage grows with 32-bit wraparound, scaled by the gun row and the armour class
  // recorded for the hit.
  hit_part->damage = fixmath_detail::wrap_add(hit_part->damage, Scale_Damage(damage, Gun_Damage_Class, hit_armour));
  Spawn_Effect(EffectKind::ImpactFlash, hit.x, hit.y, hit.z, 512, No_Effect_Owner);
  // The sound plays when rtl_rand() % 3 is 2. Its pitch offset for remainders 0..4 of the second
  // draw is -6000..6000 in steps of 3000.
  if (rtl_rand() % 3 == 2) Play_Sound_3D(SOUND_GUN_HIT, hit, 3, 60, (rtl_rand() % 5) * 3000 - 6000);
  return 1;
}

void Area_Damage(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t damage, int32_t owner_id,
                 int32_t damage_class, int32_t spared_id) {
  const FixVector centre = {x, y, z};
  // Only the cell holding the centre is searched; objects in neighbouring cells are not reached,
  // however large the radius.
  const int slot = Grid_Cell(centre);
  // Radius and damage are raised to at least 1.
  radius = std::max(radius, 1);
  damage = std::max(damage, 1);
  for (int layer : {0, GRID_LAYER}) {
    const ObjectListNode* head = sector_grid[layer + slot];
    if (!head) continue;
    for (const ObjectListNode* n = head->next; n; n = n->next) {
      GameObject* o = n->object;
      // The spared net id is checked only among units (layer 0); a building with that id is still
      // hit.
      if (layer == 0 && spared_id != NO_NET_ID && o->net_id == spared_id) continue;
      const int32_t d = Scale_Damage(damage, damage_class, o->armour_class);
      // A unit the last hit has already destroyed starts dying only in its next update: a
      // blast in between (a neighbour's death, a fire) must not take that hit's kill.
      const bool destroyed = o->body.damage > o->body.damage_limit;
      // Credit is given only when the blast reached the object, the object is a unit (layer 0),
      // and it is neither dying nor already past its damage limit.
      if (o->Blast_Hit(centre, radius, d) && layer == 0 && o->dying_time == 0 && !destroyed)
        static_cast<Bot*>(o)->last_attacker = owner_id;
    }
  }
}

int Report_Hit(Bot& unit) {
  // A line-of-fire probe stops here, with no damage bookkeeping.
  if (trace_probe) return 1;
  // For a drone, the damage goes to drone_hit_part rather than to the part the test found.
  if (unit.remote_owned) hit_part = &drone_hit_part;
  unit.Export_Net_Damage();
  // send_now 2 makes the next Net_Sync_Timer send at once, carrying the damage word just written.
  unit.send_now = 2;
  hit_armour = unit.armour_class;
  return 1;
}
