#include "objects/unit_index.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "objects/world.h"

namespace {

// Square buckets over the part of the map the units stand on at a pass's start, the edge ones also
// holding what lies beyond it: as many as keep well under one unit in each (so that the rings of a
// search grow finely), at least 256 units wide, at most 64 x 64. Units that crowd together get
// buckets as fine as their spread, so that a search near them looks at few beyond its reach.
constexpr int MAP_SHIFT = 19;
constexpr int LEAST_BUCKET_SHIFT = 8;
constexpr int MAX_BUCKET_SIDE = 64;
// How far a unit may move during a pass and still be found through the bucket of its start: twice
// the furthest any unit moved in the last pass, within these bounds. The less slack, the fewer
// units a search looks at beyond its reach; one that moves further is looked at by every search.
constexpr int64_t LEAST_SLACK = 256, MOST_SLACK = 4096;
// Coordinates and radii the index handles; beyond them the differences and fast lengths of the
// searches could wrap, so such a unit is looked at by every search (or the index stands down).
constexpr int64_t SANE_COORDINATE = int64_t{1} << 28;
constexpr int32_t SANE_RADIUS = 1 << 20;

struct Filled {
  GameObject* object;
  int32_t list;    // team list it was found in
  int32_t cx, cy;  // centre of the 3 x 3 block of cells it entered
};

struct Entry {
  int32_t x, y;   // position at the pass's start
  int32_t order;  // index into `filled`
  int8_t cx, cy;  // as in `filled`
  GameObject* object;
};

std::vector<Filled> filled;              // fill order
std::vector<FixVector> start;            // per fill order: position at the pass's start
std::vector<uint8_t> escaped;            // per fill order: looked at by every search
std::vector<int32_t> escapes;            // the escaped, in the order they escaped
// The entries by team list and then by bucket, fill order within a bucket, once row-major and
// once column-major, so that a ring's row or column of buckets is one run of one list: a search
// walks only the lists it wants instead of stepping over the units of its own.
std::vector<Entry> list_rows, list_columns;
std::vector<int32_t> list_row_start, list_column_start;  // per list * buckets + bucket, and the end
int ring_lists = 0;                                      // lists in the ring arrays
uint32_t ring_pass = 0;                                  // the pass the ring arrays were made for (0: none)
int bucket_shift = MAP_SHIFT;
int bucket_side = 1;
int64_t bucket_origin_x = 0, bucket_origin_y = 0;  // corner of bucket 0
std::array<ObjectListNode*, GRID_LAYER> filled_heads{};  // the unit layer's first nodes after the fill
// The entries of every list by bucket, row-major, fill order within a bucket, for the collision
// searches: a search box's row of buckets is one run. Made when a pass first needs them: most
// passes' searches read only the units' own lists.
std::vector<Entry> cell_rows;
std::vector<int32_t> cell_row_start;  // per bucket, and the end
uint32_t rows_pass = 0;               // the pass they were made for (0: none)
// Per unit, by fill order: the units that started near it (their fill orders), latest filled
// first (a cell's list order), found once a pass for every pair in a walk of `cell_rows` (where
// the neighbours of one unit lie next to those of the one before), so that a collision search
// of the unit being updated reads one short run of its own, already in the order it answers in,
// instead of the box's buckets. The runs hold only orders, and the entries they name sit in
// `by_order`, small enough to stay in the cache. An order takes 16 bits, half of what the
// lists' build scatters and the searches read: beyond MAX_LISTED units the searches take the
// buckets instead.
constexpr size_t MAX_LISTED = size_t{1} << 16;
std::vector<uint16_t> near_lists;
std::vector<Entry> by_order;  // made when a pass first reads it: the collision searches read `places`
uint32_t order_pass = 0;      // the pass it was made for (0: none)
std::vector<int32_t> near_first;     // per fill order, and the end
uint32_t near_pass = 0;              // the pass the lists were last readied for (0: none)
int64_t near_reach = -1;             // the reach they answer for in that pass
// Every unit of this pass's lists entered the 3 x 3 block around the cell of its start (nothing
// moved it between the fill and the pass's start).
bool blocks_at_starts = false;
// The lists hold every pair of units whose starts lay within `near_span` of each other in x and
// y when they were made, from these starts (per fill order); they serve later passes while the
// units stay near enough to them, since making them costs more than a pass's searches.
int64_t near_span = -1;
std::vector<int32_t> near_x, near_y;
// How far each unit may drift from where the lists were made before they are made again; the
// wider, the longer the lists the searches read.
constexpr int64_t NEAR_DRIFT = 512;
// Per fill order, for the collision searches of the unit being updated: where each unit stands
// now and its radius (its start until its own update, then where that left it: nothing else
// moves a unit during the pass), its block and the unit; two to a cache line. A search hands out
// the unit's part in place, not a copy.
struct alignas(32) Place {
  PlacedUnit unit;
  int8_t cx, cy;
};
std::vector<Place> places;
std::vector<PlacedUnit> whole_placed;    // scratch: a whole answer with the units' places
std::vector<const PlacedUnit*> whole_placed_at;
std::vector<RingUnit> ring_units;        // scratch: the units of a ring
struct NearUnit {
  int32_t order;
  GameObject* object;
};
std::vector<NearUnit> near_units;        // scratch: a cell search's units

// Buildings' places and radii in lanes, by cell (list order within a cell, each cell's run
// rounded up to whole blocks of zeros).
struct BuildingLanes {
  std::vector<int32_t> x, y, z, radius;
  std::vector<GameObject*> object;

  void resize(size_t n) {
    for (auto* v : {&x, &y, &z, &radius}) v->assign(n, 0);
    object.assign(n, nullptr);
  }
  // Takes the places and radii of `count` buildings from `at` on; true when all are small.
  bool take(size_t at, int32_t count) {
    bool small = true;
    for (size_t i = at; i < at + static_cast<size_t>(count); ++i) {
      const GameObject* o = object[i];
      x[i] = o->position.x;
      y[i] = o->position.y;
      z[i] = o->position.z;
      radius[i] = o->radius;
      small = small && Small_For_Lanes(o->position, o->radius);
    }
    return small;
  }
  CellBuildings at(size_t first, int32_t count, bool small) const {
    return {x.data() + first, y.data() + first, z.data() + first, radius.data() + first, object.data() + first, count,
            small};
  }
};

size_t whole_blocks(size_t n) { return (n + BUILDING_LANES - 1) / BUILDING_LANES * BUILDING_LANES; }

// The building layer as last filled; a cell's places and radii are taken when a pass first looks
// at it.
BuildingLanes buildings;
std::array<int32_t, GRID_LAYER> buildings_start{};
std::array<int32_t, GRID_LAYER> buildings_count{};
std::array<uint8_t, GRID_LAYER> buildings_small{};
std::array<const ObjectListNode*, GRID_LAYER> buildings_heads{};  // the cells' first nodes after the fill
std::array<uint32_t, GRID_LAYER> buildings_pass{};                 // the pass that took a cell's places
bool have_buildings = false;
uint32_t pass_number = 0;
bool in_pass = false;

int64_t slack = MOST_SLACK;  // this pass's
int64_t furthest_move = 0;   // in x or y, by a unit of this pass so far

bool have_fill = false;     // `filled` is the unit layer and the team lists as last filled
int32_t filled_teams = 0;
bool usable = false;        // the index answers in this pass
// Per fill order: the unit's net_id when its update ended; they answer the id searches from the
// end of a whole pass in fill order until the world update that ran it is over.
std::vector<int32_t> ids;
bool ids_ready = false;
size_t cursor = 0;          // next unit the pass should update, in fill order
int32_t max_radius = 0;

bool sane(int64_t c) { return c > -SANE_COORDINATE && c < SANE_COORDINATE; }
bool sane(FixVector p) { return sane(p.x) && sane(p.y) && sane(p.z); }
int bucket_of(int64_t c, int64_t origin) {
  return static_cast<int>(std::clamp<int64_t>((c - origin) >> bucket_shift, 0, bucket_side - 1));
}
int bucket_x(int64_t x) { return bucket_of(x, bucket_origin_x); }
int bucket_y(int64_t y) { return bucket_of(y, bucket_origin_y); }
int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

void escape(int32_t order) {
  if (escaped[order]) return;
  escaped[order] = 1;
  escapes.push_back(order);
}

bool can_search(FixVector centre, int32_t reach) {
  return usable && sane(centre) && reach >= 0 && reach <= SANE_COORDINATE;
}

Entry entry_of(size_t order) {
  const Filled& f = filled[order];
  return {start[order].x, start[order].y, static_cast<int32_t>(order), static_cast<int8_t>(f.cx),
          static_cast<int8_t>(f.cy), f.object};
}

// The ring walks' runs of this pass, made when the pass's first ring walk asks for them: the
// collision searches never read them.
void make_ring_runs() {
  ring_pass = pass_number;
  const size_t n = filled.size();
  const int buckets = bucket_side * bucket_side;
  const size_t keys = static_cast<size_t>(ring_lists) * static_cast<size_t>(buckets);
  list_row_start.assign(keys + 1, 0);
  list_column_start.assign(keys + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const int bx = bucket_x(start[i].x), by = bucket_y(start[i].y);
    const size_t list = static_cast<size_t>(filled[i].list) * static_cast<size_t>(buckets);
    ++list_row_start[list + static_cast<size_t>(by * bucket_side + bx) + 1];
    ++list_column_start[list + static_cast<size_t>(bx * bucket_side + by) + 1];
  }
  for (size_t k = 1; k <= keys; ++k) {
    list_row_start[k] += list_row_start[k - 1];
    list_column_start[k] += list_column_start[k - 1];
  }
  list_rows.resize(n);
  list_columns.resize(n);
  static std::vector<int32_t> next_in_row, next_in_column;
  next_in_row.assign(list_row_start.begin(), list_row_start.end() - 1);
  next_in_column.assign(list_column_start.begin(), list_column_start.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    const int bx = bucket_x(start[i].x), by = bucket_y(start[i].y);
    const size_t list = static_cast<size_t>(filled[i].list) * static_cast<size_t>(buckets);
    const Entry e = entry_of(i);
    list_rows[next_in_row[list + static_cast<size_t>(by * bucket_side + bx)]++] = e;
    list_columns[next_in_column[list + static_cast<size_t>(bx * bucket_side + by)]++] = e;
  }
}

void make_cell_rows() {
  rows_pass = pass_number;
  const size_t n = filled.size();
  const int buckets = bucket_side * bucket_side;
  cell_row_start.assign(static_cast<size_t>(buckets) + 1, 0);
  for (size_t i = 0; i < n; ++i) ++cell_row_start[static_cast<size_t>(bucket_y(start[i].y) * bucket_side + bucket_x(start[i].x)) + 1];
  for (size_t k = 1; k <= static_cast<size_t>(buckets); ++k) cell_row_start[k] += cell_row_start[k - 1];
  cell_rows.resize(n);
  static std::vector<int32_t> next_in_cell_row;
  next_in_cell_row.assign(cell_row_start.begin(), cell_row_start.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    const int bx = bucket_x(start[i].x), by = bucket_y(start[i].y);
    cell_rows[next_in_cell_row[static_cast<size_t>(by * bucket_side + bx)]++] = entry_of(i);
  }
}

}  // namespace

void Unit_Index_Filled(bool layer_was_empty) {
  filled.clear();
  have_fill = false;
  usable = false;
  ids_ready = false;
  if (!layer_was_empty) return;
  const int teams = std::clamp<int32_t>(team_count, 0, MAX_TEAMS);
  for (int t = 0; t < teams; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      const FixVector p = n->object->position;
      filled.push_back({n->object, t, block_centre(p.x), block_centre(p.y)});
    }
  for (int i = 0; i < GRID_LAYER; ++i) filled_heads[i] = sector_grid[i] ? sector_grid[i]->next : nullptr;
  filled_teams = team_count;
  have_fill = true;
}

bool Unit_Index_Fill_Stands() {
  if (!have_fill || filled_teams != team_count) return false;
  for (int i = 0; i < GRID_LAYER; ++i)
    if ((sector_grid[i] ? sector_grid[i]->next : nullptr) != filled_heads[i]) return false;
  const int teams = std::clamp<int32_t>(team_count, 0, MAX_TEAMS);
  size_t k = 0;
  for (int t = 0; t < teams; ++t)
    for (const ObjectListNode* n = world_lists[t]; n; n = n->next, ++k) {
      if (k == filled.size()) return false;
      const Filled& f = filled[k];
      const FixVector p = n->object->position;
      if (f.object != n->object || f.list != t || f.cx != block_centre(p.x) || f.cy != block_centre(p.y)) return false;
    }
  if (k != filled.size()) return false;
  usable = false;
  ids_ready = false;
  return true;
}

void Unit_Index_Cleared() {
  have_fill = false;
  usable = false;
  ids_ready = false;
}

void Building_Index_Filled() {
  size_t lanes = 0;
  for (int cell = 0; cell < GRID_LAYER; ++cell) {
    const ObjectListNode* first = sector_grid[GRID_LAYER + cell] ? sector_grid[GRID_LAYER + cell]->next : nullptr;
    buildings_heads[cell] = first;
    int32_t count = 0;
    for (const ObjectListNode* n = first; n; n = n->next) ++count;
    buildings_start[cell] = static_cast<int32_t>(lanes);
    buildings_count[cell] = count;
    lanes += whole_blocks(static_cast<size_t>(count));
  }
  buildings.resize(lanes);
  for (int cell = 0; cell < GRID_LAYER; ++cell) {
    size_t i = static_cast<size_t>(buildings_start[cell]);
    for (const ObjectListNode* n = buildings_heads[cell]; n; n = n->next) buildings.object[i++] = n->object;
  }
  buildings_pass.fill(0);
  have_buildings = true;
}

void Building_Index_Cleared() { have_buildings = false; }

namespace {

// The cell's buildings from the index; false when it cannot answer.
bool indexed_buildings(int cell, CellBuildings* out) {
  if (!in_pass || !have_buildings) return false;
  const ObjectListNode* head = sector_grid[GRID_LAYER + cell];
  if (!head || head->next != buildings_heads[cell]) return false;
  const auto first = static_cast<size_t>(buildings_start[cell]);
  if (buildings_pass[cell] != pass_number) {
    buildings_pass[cell] = pass_number;
    buildings_small[cell] = buildings.take(first, buildings_count[cell]);
  }
  *out = buildings.at(first, buildings_count[cell], buildings_small[cell] != 0);
  return true;
}

CellBuildings walked_buildings(int cell) {
  static BuildingLanes walked;
  const ObjectListNode* head = cell >= 0 && cell < GRID_LAYER ? sector_grid[GRID_LAYER + cell] : nullptr;
  int32_t count = 0;
  for (const ObjectListNode* n = head ? head->next : nullptr; n; n = n->next) ++count;
  walked.resize(whole_blocks(static_cast<size_t>(count)));
  size_t i = 0;
  for (const ObjectListNode* n = head ? head->next : nullptr; n; n = n->next) walked.object[i++] = n->object;
  const bool small = walked.take(0, count);
  return walked.at(0, count, small);
}

}  // namespace

CellBuildings Cell_Buildings(int cell) {
  CellBuildings fast;
  if (cell >= 0 && cell < GRID_LAYER && indexed_buildings(cell, &fast)) {
#ifdef VD_CHECK_UNIT_INDEX
    const CellBuildings slow = walked_buildings(cell);
    if (fast.count != slow.count || fast.small != slow.small) unit_index_mismatch("building search");
    for (size_t i = 0; i < whole_blocks(static_cast<size_t>(fast.count)); ++i)
      if (fast.object[i] != slow.object[i] || fast.x[i] != slow.x[i] || fast.y[i] != slow.y[i] ||
          fast.z[i] != slow.z[i] || fast.radius[i] != slow.radius[i])
        unit_index_mismatch("building search");
#endif
    return fast;
  }
  return walked_buildings(cell);
}

void Unit_Index_Lists_Changed() {
  have_fill = false;
  usable = false;
  ids_ready = false;
}

void Unit_Index_Begin_Pass() {
  in_pass = true;
  ids_ready = false;
  if (++pass_number == 0) {  // wrapped: no cell may hold the places of an old pass by that number
    buildings_pass.fill(0);
    near_pass = 0;
    ring_pass = 0;
    rows_pass = 0;
    order_pass = 0;
    pass_number = 1;
  }
  slack = std::clamp(2 * furthest_move, LEAST_SLACK, MOST_SLACK);
  furthest_move = 0;
  usable = false;
  cursor = 0;
  if (!have_fill || filled_teams != team_count) return;
  const size_t n = filled.size();
  start.resize(n);
  places.resize(n);
  ids.resize(n);
  escaped.assign(n, 0);
  escapes.clear();
  max_radius = 0;
  bucket_side = 1;
  while (bucket_side < MAX_BUCKET_SIDE && 3 * bucket_side * bucket_side <= 2 * static_cast<int64_t>(n)) bucket_side *= 2;
  // The box of the starts, held to the map.
  constexpr int64_t MAP_LAST = (int64_t{1} << MAP_SHIFT) - 1;
  int64_t x0 = MAP_LAST, y0 = MAP_LAST, x1 = 0, y1 = 0;
  bool at_starts = true;
  for (size_t i = 0; i < n; ++i) {
    const GameObject* o = filled[i].object;
    at_starts &= filled[i].cx == block_centre(o->position.x) && filled[i].cy == block_centre(o->position.y);
    if (!sane(o->position) || o->radius < 0 || o->radius > SANE_RADIUS) return;
    start[i] = o->position;
    places[i] = {{filled[i].object, o->position, o->radius}, static_cast<int8_t>(filled[i].cx),
                 static_cast<int8_t>(filled[i].cy)};
    max_radius = std::max(max_radius, o->radius);
    const int64_t x = std::clamp<int64_t>(start[i].x, 0, MAP_LAST), y = std::clamp<int64_t>(start[i].y, 0, MAP_LAST);
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  bucket_origin_x = n ? x0 : 0;
  bucket_origin_y = n ? y0 : 0;
  const int64_t extent = n ? std::max(x1 - x0, y1 - y0) + 1 : MAP_LAST + 1;
  bucket_shift = LEAST_BUCKET_SHIFT;
  while ((int64_t{bucket_side} << bucket_shift) < extent) ++bucket_shift;
  ring_lists = std::clamp<int32_t>(filled_teams, 0, MAX_TEAMS);
  blocks_at_starts = at_starts;
  usable = true;
}

void Unit_Index_Unit_Updated(const GameObject* unit) {
  if (!usable) return;
  // The pass updates the units in the order they were filled; anything else and the index no
  // longer knows where they are.
  if (cursor >= filled.size() || filled[cursor].object != unit) {
    usable = false;
    return;
  }
  const int32_t order = static_cast<int32_t>(cursor++);
  ids[static_cast<size_t>(order)] = unit->net_id;
  if (unit->radius < 0 || unit->radius > SANE_RADIUS) {
    usable = false;
    return;
  }
  max_radius = std::max(max_radius, unit->radius);
  const FixVector p = unit->position;
  PlacedUnit& place = places[static_cast<size_t>(order)].unit;
  place.position = p, place.radius = unit->radius;
  if (!sane(p)) {
    escape(order);
    return;
  }
  const int64_t moved = std::max(distance(p.x, start[order].x), distance(p.y, start[order].y));
  furthest_move = std::max(furthest_move, moved);
  if (moved > slack) escape(order);
}

void Unit_Index_End_Pass() {
  ids_ready = usable && cursor == filled.size();
  usable = false;
  in_pass = false;
}

void Unit_Index_World_Updated() { ids_ready = false; }

bool Cell_Units_Id_Above(int cell, int32_t floor, std::vector<GameObject*>& out) {
  if (!ids_ready || cell < 0 || cell >= GRID_LAYER || !sector_grid[cell] || sector_grid[cell]->next != filled_heads[cell])
    return false;
  out.clear();
  const int32_t cx = cell / GRID_SIDE, cy = cell % GRID_SIDE;
  // The cell lists the units whose blocks cover it, the last filled first.
  for (size_t k = filled.size(); k-- > 0;) {
    if (ids[k] <= floor) continue;
    const Filled& f = filled[k];
    if (static_cast<uint32_t>(f.cx - cx + 1) <= 2 && static_cast<uint32_t>(f.cy - cy + 1) <= 2) out.push_back(f.object);
  }
  return true;
}

int32_t Unit_Index_Max_Radius() { return usable ? max_radius : 0; }

bool UnitRings::Start(FixVector centre, int32_t reach, int skip_list, const GameObject* self) {
  if (!can_search(centre, reach)) return false;
  centre_ = centre;
  reach_ = reach;
  skip_list_ = skip_list;
  self_ = self;
  cx_ = bucket_x(centre.x);
  cy_ = bucket_y(centre.y);
  k_ = 0;
  if (ring_pass != pass_number) make_ring_runs();
  // A ring never holds more than every unit; the kept entries are written over one place past
  // the last kept.
  if (ring_units.size() <= filled.size()) ring_units.resize(filled.size() + 1);
  return true;
}

UnitRing UnitRings::Next() {
  RingUnit* const first = ring_units.data();
  RingUnit* out = first;
  const int k = k_++;
  const int skip = skip_list_;
  const GameObject* const self = self_;
  if (k == 0) {
    // Where the escaped units are now nobody knows: they come first, with no bound on their distance.
    for (int32_t order : escapes) {
      const Filled& f = filled[order];
      if (f.list != skip && f.object != self) *out++ = {0, order, f.object};
    }
  }
  // The entries of buckets b0 .. b1 - 1 of a row or column of one list, kept without a branch
  // on each.
  const int64_t x = centre_.x, y = centre_.y;
  const uint8_t* const gone = escaped.data();
  auto span = [&](const std::vector<Entry>& entry, const std::vector<int32_t>& starts, int b0, int b1) {
    const int32_t end = starts[static_cast<size_t>(b1)];
    for (int32_t i = starts[static_cast<size_t>(b0)]; i < end; ++i) {
      const Entry& e = entry[static_cast<size_t>(i)];
      // It is now within the slack of where it started in x and y, and its fast length is at least
      // the larger offset.
      const int64_t near = std::max(distance(e.x, x), distance(e.y, y)) - slack;
      *out = {std::max<int64_t>(near, 0), e.order, e.object};
      out += (e.object != self) & !gone[e.order];
    }
  };
  // The ring's square, held to the buckets there are.
  const int side = bucket_side;
  const int left = cx_ - k, right = cx_ + k, top = cy_ - k, bottom = cy_ + k;
  const int x0 = std::max(left, 0), x1 = std::min(right, side - 1);
  const int y0 = std::max(top + 1, 0), y1 = std::min(bottom - 1, side - 1);
  for (int list = 0; list < ring_lists; ++list) {
    if (list == skip) continue;
    const int base = list * side * side;
    if (top >= 0) span(list_rows, list_row_start, base + top * side + x0, base + top * side + x1 + 1);
    if (k > 0 && bottom < side) span(list_rows, list_row_start, base + bottom * side + x0, base + bottom * side + x1 + 1);
    // The sides between, each a run of the columns.
    if (y0 <= y1) {
      if (left >= 0) span(list_columns, list_column_start, base + left * side + y0, base + left * side + y1 + 1);
      if (k > 0 && right < side)
        span(list_columns, list_column_start, base + right * side + y0, base + right * side + y1 + 1);
    }
  }
  // A unit of a later ring started more than k buckets away in x or y, so it is now more than
  // this far off in that component, and its fast length is at least that.
  const int64_t bound = k * (int64_t{1} << bucket_shift) - slack;
  const bool last = bound >= reach_ || (left <= 0 && top <= 0 && right >= side - 1 && bottom >= side - 1);
  return {first, static_cast<size_t>(out - first), last ? INT64_MAX : bound};
}

namespace {

// Lists, for every unit, the units whose starts lie within `reach` of its own in x and y, each
// pair met once: from each entry, the rest of its row of buckets and the rows below. The pairs
// of one entry come out together, so that its own count and its own run of neighbours are each
// written once for all of them (a store after a load of the same place, pair after pair, would
// wait for the one before).
void make_near_lists(int64_t reach) {
  near_span = reach;
  if (rows_pass != pass_number) make_cell_rows();
  static std::vector<int32_t> partners;  // the second unit of each pair (fill orders), by entry
  static std::vector<int32_t> pairs_end;  // per entry of cell_rows: the end of its pairs
  size_t count = 0;
  const size_t n = cell_rows.size();
  pairs_end.resize(n);
  // Each offset below `reach` as one unsigned comparison (reach > 0).
  const auto across = static_cast<uint64_t>(2 * reach - 1);
  for (size_t i = 0; i < n; ++i) {
    const Entry& a = cell_rows[i];
    const int x0 = bucket_x(a.x - reach + 1), x1 = bucket_x(a.x + reach - 1);
    const int y0 = bucket_y(a.y), y1 = bucket_y(a.y + reach - 1);
    const int64_t low_x = int64_t{a.x} - reach + 1, low_y = int64_t{a.y} - reach + 1;
    auto run = [&](int32_t j, int32_t end) {
      if (j >= end) return;
      if (partners.size() < count + static_cast<size_t>(end - j)) partners.resize(2 * (count + static_cast<size_t>(end - j)));
      int32_t* const out = partners.data();
      size_t kept = count;
      for (; j < end; ++j) {
        const Entry& b = cell_rows[static_cast<size_t>(j)];
        out[kept] = b.order;
        kept += int(static_cast<uint64_t>(b.x - low_x) < across) & int(static_cast<uint64_t>(b.y - low_y) < across);
      }
      count = kept;
    };
    run(static_cast<int32_t>(i) + 1, cell_row_start[static_cast<size_t>(y0 * bucket_side + x1) + 1]);
    for (int by = y0 + 1; by <= y1; ++by)
      run(cell_row_start[static_cast<size_t>(by * bucket_side + x0)], cell_row_start[static_cast<size_t>(by * bucket_side + x1) + 1]);
    pairs_end[i] = static_cast<int32_t>(count);
  }
  near_first.assign(n + 1, 0);
  for (size_t i = 0, p = 0; i < n; ++i) {
    const auto end = static_cast<size_t>(pairs_end[i]);
    near_first[static_cast<size_t>(cell_rows[i].order) + 1] += static_cast<int32_t>(end - p);
    for (; p < end; ++p) ++near_first[static_cast<size_t>(partners[p]) + 1];
  }
  for (size_t k = 1; k <= n; ++k) near_first[k] += near_first[k - 1];
  // Each unit's neighbours first in any order; then, since being near is mutual, each unit in
  // turn from the last filled down is put on the lists of its neighbours, which so come out
  // latest first with no sort.
  static std::vector<int32_t> next;
  static std::vector<uint16_t> unsorted;
  unsorted.resize(static_cast<size_t>(near_first[n]));
  next.assign(near_first.begin(), near_first.end() - 1);
  for (size_t i = 0, p = 0; i < n; ++i) {
    const auto end = static_cast<size_t>(pairs_end[i]);
    const auto a = static_cast<size_t>(cell_rows[i].order);
    uint16_t* own = unsorted.data() + next[a];
    next[a] += static_cast<int32_t>(end - p);
    for (; p < end; ++p) {
      const int32_t b = partners[p];
      *own++ = static_cast<uint16_t>(b);
      unsorted[static_cast<size_t>(next[static_cast<size_t>(b)]++)] = static_cast<uint16_t>(a);
    }
  }
  near_lists.resize(static_cast<size_t>(near_first[n]));
  next.assign(near_first.begin(), near_first.end() - 1);
  for (size_t k = n; k-- > 0;)
    for (int32_t i = near_first[k], end = near_first[k + 1]; i < end; ++i)
      near_lists[static_cast<size_t>(next[static_cast<size_t>(unsorted[static_cast<size_t>(i)])]++)] = static_cast<uint16_t>(k);
  near_x.resize(n);
  near_y.resize(n);
  for (size_t i = 0; i < n; ++i) near_x[i] = start[i].x, near_y[i] = start[i].y;
}

// Readies the lists for this pass's searches within near_reach. A unit that stands within the
// slack of its start searching within near_reach finds no unit that started more than
// near_reach + 2 * slack off (that unit has moved no more than the slack either); two starts that
// near lay within that and twice the furthest drift of a start from the lists' own.
void ready_near_lists() {
  near_pass = pass_number;
  const size_t n = filled.size();
  const int64_t least = 4 * int64_t{max_radius};
  int64_t drift = 0;
  if (near_x.size() == n)
    for (size_t i = 0; i < n; ++i)
      drift = std::max({drift, distance(start[i].x, near_x[i]), distance(start[i].y, near_y[i])});
  near_reach = near_x.size() == n ? near_span - 2 * (slack + drift) : -1;
  if (near_reach < least) {
    make_near_lists(least + 2 * (slack + NEAR_DRIFT));
    near_reach = least + 2 * NEAR_DRIFT;
  }
}

void ready_by_order() {
  if (order_pass == pass_number) return;
  order_pass = pass_number;
  by_order.resize(filled.size());
  for (size_t i = 0; i < filled.size(); ++i) by_order[i] = entry_of(i);
}

}  // namespace

namespace {

// Whether a unit of the index may be in the cell at cx, cy and near `centre`, from where it
// started: the 3 x 3 block it entered covers the cell, it started within `wide` (the reach and
// the slack) in x and y, and it is not `self`. Taken or left without a branch, since which units
// pass is anybody's guess.
inline bool started_near(const Entry& e, int32_t cx, int32_t cy, FixVector centre, int64_t wide,
                         const GameObject* self) {
  const bool in_cell = (static_cast<uint32_t>(e.cx - cx + 1) <= 2) & (static_cast<uint32_t>(e.cy - cy + 1) <= 2);
  return (int(distance(e.x, centre.x) < wide) & (distance(e.y, centre.y) < wide) & in_cell & (e.object != self)) != 0;
}

// As started_near, and it has not escaped.
inline bool may_answer(const Entry& e, int32_t cx, int32_t cy, FixVector centre, int64_t wide,
                       const GameObject* self) {
  return (int(started_near(e, cx, cy, centre, wide, self)) & int(escaped[static_cast<size_t>(e.order)] == 0)) != 0;
}

// Whether a unit now at `p` answers a search within `reach` of `centre`; one whose place is past
// the index's bounds always does, and the search's own test decides.
inline bool answers_now(FixVector p, FixVector centre, int32_t reach) {
  return (int(!sane(p)) | (int(distance(p.x, centre.x) < reach) & (distance(p.y, centre.y) < reach))) != 0;
}

std::vector<GameObject*> whole_answer;  // a search's answer when it is worked out whole

}  // namespace

bool CellUnits::Start(int cell, FixVector centre, int32_t reach, const GameObject* self) {
  if (!can_search(centre, reach) || cell < 0 || cell >= GRID_LAYER || !sector_grid[cell] ||
      sector_grid[cell]->next != filled_heads[cell])
    return false;
  const int32_t cx = cell / GRID_SIDE, cy = cell % GRID_SIDE;
  centre_ = centre;
  reach_ = reach;
  self_ = self;
  cx_ = cx;
  cy_ = cy;
  whole_given_ = false;
  const int64_t wide = reach + slack;
  // The unit being updated, searching from within the slack of its start, takes its box's units
  // from its own list: every unit the box holds is on it.
  const size_t k = cursor;
  const bool own = k < filled.size() && filled.size() <= MAX_LISTED && filled[k].object == self &&
                   distance(centre.x, start[k].x) <= slack &&
                   distance(centre.y, start[k].y) <= slack;
  if (own && near_pass != pass_number) ready_near_lists();
  // A run of the unit's own list is already in the order the answer takes; with no escaped unit
  // to put among them, it is read a batch at a time as the caller asks.
  own_list_ = own && reach <= near_reach && escapes.empty();
  if (own_list_) {
    // Two starts less than a cell apart lie in the same or neighbouring cells, and the blocks
    // around them cover both: when the search's cell is the centre's own and every unit's block
    // lies around its start, a unit started within `wide` of the centre has the cell in its block.
    const int32_t own_cx = std::clamp(centre.x >> GRID_CELL_SHIFT, 0, GRID_SIDE - 1);
    const int32_t own_cy = std::clamp(centre.y >> GRID_CELL_SHIFT, 0, GRID_SIDE - 1);
    cell_known_ = blocks_at_starts && cx == own_cx && cy == own_cy && wide <= (int64_t{1} << GRID_CELL_SHIFT);
    next_ = near_first[k];
    end_ = near_first[k + 1];
    // The next unit's search will read where the first few on its list are now: ask for them
    // while this unit's update runs, without a branch on how many there are.
    const auto last = static_cast<int32_t>(near_lists.size()) - 1;
    if (k + 1 < filled.size() && last >= 0)
      for (int32_t i = 0; i < 3; ++i)
        __builtin_prefetch(
            &places[static_cast<size_t>(near_lists[static_cast<size_t>(std::min(near_first[k + 1] + i, last))])]);
    // The lists are read once a pass, in the order the units update, too slowly for the cache to
    // keep them between passes or to fetch them ahead: ask for the list of the unit after next.
    if (k + 2 < filled.size()) __builtin_prefetch(near_lists.data() + near_first[k + 2]);
    return true;
  }
  if (near_units.size() < filled.size() + escapes.size()) near_units.resize(filled.size() + escapes.size());
  size_t taken = 0;
  auto take = [&](const Entry& e) {
    near_units[taken] = {e.order, e.object};
    __builtin_prefetch(&e.object->position);  // read below if taken; the misses overlap
    taken += may_answer(e, cx, cy, centre, wide, self);
  };
  if (own && reach <= near_reach) {
    ready_by_order();
    for (int32_t i = near_first[k], end = near_first[k + 1]; i < end; ++i)
      take(by_order[static_cast<size_t>(near_lists[static_cast<size_t>(i)])]);
  } else {
    if (rows_pass != pass_number) make_cell_rows();
    const int x0 = bucket_x(centre.x - wide + 1), x1 = bucket_x(centre.x + wide - 1);
    const int y0 = bucket_y(centre.y - wide + 1), y1 = bucket_y(centre.y + wide - 1);
    for (int by = y0; by <= y1; ++by) {
      const size_t row = static_cast<size_t>(by * bucket_side);
      for (int32_t i = cell_row_start[row + static_cast<size_t>(x0)], end = cell_row_start[row + static_cast<size_t>(x1) + 1];
           i < end; ++i)
        take(cell_rows[static_cast<size_t>(i)]);
    }
  }
  for (int32_t order : escapes) {
    const Filled& f = filled[static_cast<size_t>(order)];
    if (f.object != self && (static_cast<uint32_t>(f.cx - cx + 1) <= 2) && (static_cast<uint32_t>(f.cy - cy + 1) <= 2))
      near_units[taken++] = {order, f.object};
  }
  // Where they are now.
  size_t kept = 0;
  for (size_t i = 0; i < taken; ++i) {
    near_units[kept] = near_units[i];
    kept += answers_now(near_units[i].object->position, centre, reach);
  }
  // A cell lists the units filled last first. There are seldom more than a few.
  const auto later = [](const NearUnit& a, const NearUnit& b) { return a.order > b.order; };
  if (kept > 16) {
    std::sort(near_units.begin(), near_units.begin() + static_cast<std::ptrdiff_t>(kept), later);
  } else {
    for (size_t i = 1; i < kept; ++i) {
      const NearUnit u = near_units[i];
      size_t j = i;
      for (; j > 0 && later(u, near_units[j - 1]); --j) near_units[j] = near_units[j - 1];
      near_units[j] = u;
    }
  }
  whole_answer.resize(kept);
  for (size_t i = 0; i < kept; ++i) whole_answer[i] = near_units[i].object;
  return true;
}

namespace {

// Where an entry of a search's own list stands, and its unit: from the entries by fill order or
// from the places.
int32_t x_of(const Entry& e) { return e.x; }
int32_t y_of(const Entry& e) { return e.y; }
const GameObject* object_of(const Entry& e) { return e.object; }
int32_t x_of(const Place& p) { return p.unit.position.x; }
int32_t y_of(const Place& p) { return p.unit.position.y; }
const GameObject* object_of(const Place& p) { return p.unit.object; }

// A search's own list from `next` on, a batch at a time, until a batch holds a unit whose x and y
// lie below `across` past (low_x, low_y) (one unsigned comparison each), that is not `self` and,
// unless the cell is known to hold every unit of the list, whose block lies next to (cx, cy).
// `entry_of(order)` gives the entry of a fill order (its x, y, cx, cy and object); `put(slot, e)`
// writes an entry to the batch's next slot, which it keeps when it passes. Not whether a unit
// escaped: a search reads its own list only when no unit has escaped, and none can while it runs,
// since no other unit is updated meanwhile. Gives the count kept, 0 at the list's end.
template <bool CellKnown, typename EntryOf, typename Put>
[[gnu::always_inline]] inline size_t scan_own_list(int32_t& next, int32_t end, int64_t low_x, int64_t low_y,
                                                   uint64_t across, int32_t cx, int32_t cy, const GameObject* self,
                                                   EntryOf entry_of, Put put) {
  while (next < end) {
    const int32_t stop = std::min(next + CellUnits::BATCH, end);
    size_t taken = 0;
    for (int32_t i = next; i < stop; ++i) {
      const auto& e = entry_of(near_lists[static_cast<size_t>(i)]);
      put(taken, e);
      int near = int(static_cast<uint64_t>(x_of(e) - low_x) < across) &
                 int(static_cast<uint64_t>(y_of(e) - low_y) < across) & int(object_of(e) != self);
      if constexpr (!CellKnown)
        near &= int(static_cast<uint32_t>(e.cx - cx + 1) <= 2) & int(static_cast<uint32_t>(e.cy - cy + 1) <= 2);
      taken += static_cast<size_t>(near);
    }
    next = stop;
    if (taken > 0) return taken;
  }
  return 0;
}

}  // namespace

std::span<GameObject* const> CellUnits::Next() {
  for (auto batch = Next_Loose(); !batch.empty(); batch = Next_Loose()) {
    if (!own_list_) return batch;
    size_t kept = 0;
    for (GameObject* o : batch) {
      batch_[kept] = o;
      kept += answers_now(o->position, centre_, reach_);
    }
    if (kept > 0) return {batch_, kept};
  }
  return {};
}

std::span<GameObject* const> CellUnits::Next_Loose() {
  if (!own_list_) {
    if (whole_given_) return {};
    whole_given_ = true;
    return {whole_answer.data(), whole_answer.size()};
  }
  ready_by_order();
  const int64_t wide = reach_ + slack;
  const int32_t cx = cx_, cy = cy_;
  const FixVector centre = centre_;
  const GameObject* const self = self_;
  // As started_near, each offset below `wide` as one unsigned comparison (wide > 0).
  const int64_t low_x = int64_t{centre.x} - wide + 1, low_y = int64_t{centre.y} - wide + 1;
  const auto across = static_cast<uint64_t>(2 * wide - 1);
  auto scan = [&](auto cell_known) {
    return scan_own_list<decltype(cell_known)::value>(
        next_, end_, low_x, low_y, across, cx, cy, self, [](uint16_t order) -> const Entry& { return by_order[order]; },
        [this](size_t slot, const Entry& e) {
          batch_[slot] = e.object;
          __builtin_prefetch(&e.object->position);  // read by the caller if taken; the misses overlap
        });
  };
  return {batch_, cell_known_ ? scan(std::true_type{}) : scan(std::false_type{})};
}

std::span<const PlacedUnit* const> CellUnits::Next_Placed() {
  if (!own_list_) {
    if (whole_given_) return {};
    whole_given_ = true;
    whole_placed.resize(whole_answer.size());
    whole_placed_at.resize(whole_answer.size());
    for (size_t i = 0; i < whole_answer.size(); ++i) {
      GameObject* o = whole_answer[i];
      whole_placed[i] = {o, o->position, o->radius};
      whole_placed_at[i] = &whole_placed[i];
    }
    return {whole_placed_at.data(), whole_placed_at.size()};
  }
  if (reach_ <= 0) return {};
  const int32_t cx = cx_, cy = cy_;
  const GameObject* const self = self_;
  // Where the units are now, each offset below the reach as one unsigned comparison.
  const int64_t low_x = int64_t{centre_.x} - reach_ + 1, low_y = int64_t{centre_.y} - reach_ + 1;
  const auto across = static_cast<uint64_t>(2 * int64_t{reach_} - 1);
  auto scan = [&](auto cell_known) {
    return scan_own_list<decltype(cell_known)::value>(
        next_, end_, low_x, low_y, across, cx, cy, self, [](uint16_t order) -> const Place& { return places[order]; },
        [this](size_t slot, const Place& p) { placed_[slot] = &p.unit; });
  };
  return {placed_, cell_known_ ? scan(std::true_type{}) : scan(std::false_type{})};
}

bool Cell_Units_Near(int cell, FixVector centre, int32_t reach, const GameObject* self,
                     std::vector<GameObject*>& out) {
  CellUnits search;
  if (!search.Start(cell, centre, reach, self)) return false;
  out.clear();
  for (auto batch = search.Next(); !batch.empty(); batch = search.Next()) out.insert(out.end(), batch.begin(), batch.end());
  return true;
}

#ifdef VD_CHECK_UNIT_INDEX
void unit_index_mismatch(const char* search) {
  std::fprintf(stderr, "unit index: the %s differs from the walk\n", search);
  std::abort();
}
#endif
