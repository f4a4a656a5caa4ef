#include "objects/world.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "mission/state.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/fire.h"
#include "objects/unit_index.h"
#include "platform/sanitized.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "render/terrain.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// Sanitized builds take every node from the heap, so that a node used after its free is caught.
constexpr bool POOLED_NODES = !ADDRESS_SANITIZED;

union FreeNode {
  FreeNode* next;
  ObjectListNode node;
};
constexpr std::size_t NODES_PER_BLOCK = 4096;
FreeNode* free_nodes = nullptr;

void* take_node() noexcept {
  if (!free_nodes) {
    // Blocks stay for the program's life (reachable from here, so no leak is reported).
    static std::vector<std::unique_ptr<FreeNode[]>> blocks;
    auto* block = new (std::nothrow) FreeNode[NODES_PER_BLOCK];
    if (!block) return nullptr;
    blocks.emplace_back(block);
    for (std::size_t i = NODES_PER_BLOCK; i-- > 0;) {
      block[i].next = free_nodes;
      free_nodes = &block[i];
    }
  }
  FreeNode* node = free_nodes;
  free_nodes = node->next;
  return node;
}

}  // namespace

void* ObjectListNode::operator new(std::size_t size) {
  if (!POOLED_NODES || size != sizeof(ObjectListNode)) return ::operator new(size);
  if (void* node = take_node()) return node;
  throw std::bad_alloc();
}

void* ObjectListNode::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (!POOLED_NODES || size != sizeof(ObjectListNode)) return ::operator new(size, std::nothrow);
  return take_node();
}

void ObjectListNode::operator delete(void* node, std::size_t size) noexcept {
  if (!node) return;
  if (!POOLED_NODES || size != sizeof(ObjectListNode)) {
    ::operator delete(node);
    return;
  }
  auto* free = static_cast<FreeNode*>(node);
  free->next = free_nodes;
  free_nodes = free;
}

ObjectListNode* world_lists[WORLD_LIST_COUNT] = {};
int32_t team_count = 2;
void Grow_Team_Lists(int32_t count) { team_count = std::clamp(std::max(team_count, count), 0, MAX_TEAMS); }
void (*run_event_hook)(int32_t, int32_t, int32_t) = [](int32_t, int32_t, int32_t) {};

void Fire_Death_Events(GameObject& object, int32_t x, int32_t y) {
  for (int32_t* row : {&object.death_event_1, &object.death_event_2}) {
    if (*row == 0) continue;
    const int32_t fired = *row;
    *row = 0;
    run_event_hook(x, y, fired);
  }
}

ObjectListNode* sector_grid[2 * GRID_LAYER] = {};
int32_t building_grid_dirty = 0;
RadarBlip radar_blips[MAX_RADAR_BLIPS] = {};
int32_t radar_blip_count = 0;
uint8_t no_enemy_near = 1;
int32_t nearest_fire_distance = 0xFFFF;
LoopSoundHandle fire_loop;

namespace {

// A drone silent for this many network intervals is taken for lost and dies in place.
constexpr int64_t SILENT_INTERVALS = 20;
// How long the debug notice of such a kill shows, in nominal frames.
constexpr int32_t KILL_NOTICE_FRAMES = 100;
// Teams from this one up are thrown mines: no radar blip.
constexpr uint8_t MINE_TEAM = 16;
// Radar offsets are turned into blip units by two shifts of 10 bits.
constexpr int BLIP_SHIFT = 10;
// The box around the player within which an enemy blip counts as near (in units of 4096).
constexpr int32_t NEAR_ACROSS = 35, NEAR_AHEAD = 25;

ObjectListNode* new_node(GameObject* object, ObjectListNode* next) {
  auto* node = new (std::nothrow) ObjectListNode{object, next};
  if (!node) fatal_error("unable to allocate memory");
  return node;
}

int active_teams() { return std::clamp<int32_t>(team_count, 0, MAX_TEAMS); }

Bot* unit_of(ObjectListNode* node) { return static_cast<Bot*>(node->object); }

// Frees every node after a dummy head, leaving the objects alone.
void free_nodes_after(ObjectListNode* head) {
  if (!head) return;
  ObjectListNode* n = head->next;
  head->next = nullptr;
  while (n) {
    ObjectListNode* next = n->next;
    delete n;
    n = next;
  }
}

void fresh_dummy(ObjectListNode*& head) {
  if (head) {
    free_nodes_after(head);
    return;
  }
  head = new_node(nullptr, nullptr);
}

// The unit layer is built anew every frame, nine nodes a unit: its nodes come from blocks of
// their own, handed out in turn and all taken back when the layer is cleared, instead of being
// freed one by one and taken again from wherever the free list left them. A node that anything
// else puts on a unit cell (List_Push) is an ordinary node and is freed as one. Sanitized builds
// poison the nodes taken back, so that a node used after the clear is caught.
class LayerNodes {
 public:
  // `count` nodes in a row, their contents unset: a unit's block takes its nine at once.
  ObjectListNode* take_run(std::size_t count) {
    if (static_cast<std::size_t>(end_ - free_) < count) next_block();
    ObjectListNode* run = free_;
    free_ += count;
    ASAN_UNPOISON_MEMORY_REGION(run, count * sizeof *run);
    return run;
  }

  bool owns(const ObjectListNode* node) const {
    const auto at = reinterpret_cast<uintptr_t>(node);
    for (const auto& block : blocks_) {
      const auto first = reinterpret_cast<uintptr_t>(block.get());
      if (at >= first && at < first + BLOCK * sizeof(ObjectListNode)) return true;
    }
    return false;
  }

  void take_all_back() {
    for (const auto& block : blocks_) ASAN_POISON_MEMORY_REGION(block.get(), BLOCK * sizeof(ObjectListNode));
    block_ = 0;
    free_ = end_ = nullptr;
  }

 private:
  static constexpr std::size_t BLOCK = 4096;

  // Hands out the block after the one in use, made if there is none yet.
  void next_block() {
    if (free_) ++block_;
    if (block_ == blocks_.size()) {
      blocks_.push_back(std::make_unique<ObjectListNode[]>(BLOCK));
      ASAN_POISON_MEMORY_REGION(blocks_.back().get(), BLOCK * sizeof(ObjectListNode));
    }
    free_ = blocks_[block_].get();
    end_ = free_ + BLOCK;
  }

  std::vector<std::unique_ptr<ObjectListNode[]>> blocks_;
  std::size_t block_ = 0;                          // the block being handed out
  ObjectListNode *free_ = nullptr, *end_ = nullptr;  // its next node and its end (none before the first take)
};

// Never destroyed, so that a clear run by a destructor at exit still finds it.
LayerNodes& unit_layer_nodes = *new LayerNodes;
// Per unit cell: the first layer node put on it since it was last cleared. Nodes are only ever
// put at a cell's front, so the layer's nodes of a cell run together, from its front (or behind
// what was put on it after the fill) down to this one, followed by what it held before the fill.
std::array<ObjectListNode*, GRID_LAYER> unit_layer_bottom{};
// Something was put on a unit cell in front of layer nodes: a later fill may have put layer nodes
// in front of it, so the clear walks the cells whole.
bool unit_layer_mixed = false;

// The cells of an object's block, as offsets from the centre's: x steps of GRID_SIDE and y steps
// of 1, in the order the object is put on them.
constexpr int BLOCK_OFFSETS[9] = {0, GRID_SIDE, -GRID_SIDE, 1, -1, GRID_SIDE + 1, GRID_SIDE - 1, -GRID_SIDE + 1,
                                  -GRID_SIDE - 1};

int block_of(const GameObject* o) { return block_centre(o->position.x) * GRID_SIDE + block_centre(o->position.y); }

void fill_building_block(GameObject* o) {
  const int centre = block_of(o);
  for (const int off : BLOCK_OFFSETS)
    if (ObjectListNode* cell = sector_grid[GRID_LAYER + centre + off]) List_Push(o, cell);
}

void fill_unit_block(GameObject* o) {
  const int centre = block_of(o);
  ObjectListNode* node = unit_layer_nodes.take_run(std::size(BLOCK_OFFSETS));
  for (const int off : BLOCK_OFFSETS) {
    const int at = centre + off;
    ObjectListNode* cell = sector_grid[at];
    if (!cell) continue;
    *node = {o, cell->next};
    cell->next = node;
    if (!unit_layer_bottom[at]) unit_layer_bottom[at] = node;
    ++node;
  }
}

// Frees the nodes of a list's chain from `n` on that are not the layer's.
void free_others(ObjectListNode* n) {
  while (n) {
    ObjectListNode* next = n->next;
    if (!unit_layer_nodes.owns(n)) delete n;
    n = next;
  }
}

// Empties every cell of the unit layer.
void clear_unit_layer() {
  for (int i = 0; i < GRID_LAYER; ++i) {
    ObjectListNode* head = sector_grid[i];
    if (!head) continue;
    if (unit_layer_mixed || !unit_layer_bottom[i]) {
      free_others(head->next);
    } else {
      // What was put on it after the fill, then what it held before.
      ObjectListNode* n = head->next;
      while (n && !unit_layer_nodes.owns(n)) {
        ObjectListNode* next = n->next;
        delete n;
        n = next;
      }
      free_others(unit_layer_bottom[i]->next);
    }
    head->next = nullptr;
  }
  unit_layer_bottom.fill(nullptr);
  unit_layer_mixed = false;
  unit_layer_nodes.take_all_back();
}

void clear_layer(int layer) {
  if (layer == 0) {
    clear_unit_layer();
    return;
  }
  for (int i = 0; i < GRID_LAYER; ++i) free_nodes_after(sector_grid[layer + i]);
}

void update_list(ObjectListNode* head) {
  if (!head) return;
  for (ObjectListNode* n = head->next; n; n = n->next) n->object->Update();
}

void kill_silent_drone(Bot* unit) {
  if (debug_mode) {
    char text[MESSAGE_TEXT_SIZE];
    std::snprintf(text, sizeof text, "killing dead bot %d", unit->net_id);
    Show_Message(text, KILL_NOTICE_FRAMES, 1);
  }
  unit->dying_time = 1;
  unit->body.damage = unit->body.damage_limit + 1;
}

// Asks for the ground the next unit's update reads (its terrain following samples up to two cells
// around it) while this one updates: among many units it is seldom still at hand.
void prefetch_ground(const GameObject* o) {
  const FixVector p = o->position;
  const int32_t cx = (p.x >> 10) & TERRAIN_MASK, cy = (p.y >> 10) & TERRAIN_MASK;
  for (int32_t row = cy - 2; row <= cy + 3; ++row) {
    const int32_t r = row & TERRAIN_MASK;
    __builtin_prefetch(&terrain_heights[r * TERRAIN_SIZE + ((cx - 2) & TERRAIN_MASK)]);
    __builtin_prefetch(&terrain_heights[r * TERRAIN_SIZE + ((cx + 3) & TERRAIN_MASK)]);
  }
}

void update_team_list(ObjectListNode* head) {
  for (ObjectListNode* n = head; n; n = n->next) {
    Bot* unit = unit_of(n);
    if (n->next) {
      Prefetch_Object(n->next->object);
      prefetch_ground(n->next->object);
    }
    if (play_mode != 0) {
      if (!unit->remote_owned) {
        unit->last_heard = frame_clock;
      } else if (int64_t{unit->last_heard} + SILENT_INTERVALS * send_interval < frame_clock &&
                 unit->dying_time == 0) {
        kill_silent_drone(unit);
      }
    }
    unit->Update();
    Unit_Index_Unit_Updated(unit);
  }
}

// x right, y forward of the local player, each product taken in 32 bits.
void radar_offset(const GameObject* o, int32_t* x, int32_t* y) {
  const FixMatrix& m = local_player->orientation;
  const FixVector d = vec_sub(o->position, camera.position);
  auto dot32 = [](FixVector a, FixVector b) {
    auto mul = [](int32_t p, int32_t q) {
      return static_cast<int32_t>(static_cast<uint32_t>(p) * static_cast<uint32_t>(q)) >> 10;
    };
    return fixmath_detail::wrap_add(fixmath_detail::wrap_add(mul(a.x, b.x), mul(a.y, b.y)), mul(a.z, b.z));
  };
  *x = dot32(m.axis0, d);
  *y = dot32(m.axis1, d);
}

void store_blip(int32_t x, int32_t y, int32_t kind) {
  radar_blips[radar_blip_count] = {x >> BLIP_SHIFT, y >> BLIP_SHIFT, kind};
  ++radar_blip_count;
}

void radar_scan_list(ObjectListNode* head, int32_t kind) {
  if (!head) return;
  for (ObjectListNode* n = head->next; n; n = n->next) {
    GameObject* o = n->object;
    if (o->radius != 0) scene_list_add(o);
    if (kind < 0 || !local_player || radar_blip_count >= MAX_RADAR_BLIPS) continue;
    int32_t x, y;
    radar_offset(o, &x, &y);
    store_blip(x, y, kind);
  }
}

void radar_scan_team_list(int team) {
  for (ObjectListNode* n = world_lists[team]; n; n = n->next) {
    GameObject* o = n->object;
    scene_list_add(o);
    if (!local_player || radar_blip_count >= MAX_RADAR_BLIPS) continue;
    if (o == local_player || o->team >= MINE_TEAM || o->type == GIANT_WALKER_TYPE) continue;
    int32_t x, y;
    radar_offset(o, &x, &y);
    const int32_t kind = team == local_team ? 0 : 1;
    store_blip(x, y, kind);
    if (kind == 1 && no_enemy_near && std::abs(x >> 12) < NEAR_ACROSS && std::abs(y >> 12) < NEAR_AHEAD)
      no_enemy_near = 0;
  }
}

// {net id 4 bytes, team 1 byte} to every other machine.
void announce_removal(uint8_t type, const GameObject* o) {
  uint8_t id[4];
  const uint32_t u = static_cast<uint32_t>(o->net_id);
  for (int i = 0; i < 4; ++i) id[i] = static_cast<uint8_t>(u >> (8 * i));
  Send_Message_All(Build_Message(type, 2, id, 4, &o->team, 1));
}

// A player's shots carry its player id + 100.
void credit_kill(const Bot* unit) {
  if (play_mode != 0 && game_mode != 1) return;
  // A mine is no kill, or a chain through one's own thrown mines would count one per mine.
  if (unit->team >= MINE_TEAM) return;
  const int32_t player_id = unit->last_attacker - 100;
  int slot;
  if (play_mode != 0) {
    last_sender_id = player_id;
    slot = Find_Player_Index(player_id);
  } else {
    slot = static_cast<int16_t>(player_id) == 0 ? 0 : NO_ROSTER_SLOT;
  }
  if (slot < 0 || slot >= NO_ROSTER_SLOT) return;
  uint8_t& kills = kill_counts[slot];
  if (unit->team != roster[slot].team) ++kills;
  else --kills;
}

void purge_building(GameObject* o) {
  const auto* building = dynamic_cast<SyncedObject*>(o);
  if (play_mode != 0 && building && !building->remote_owned) announce_removal(PKT_DRONE_REMOVED, o);
  // The building layer must not keep a deleted building.
  building_grid_dirty = 1;
}

void purge_unit(GameObject* o) {
  const Bot* unit = static_cast<Bot*>(o);
  credit_kill(unit);
  if (play_mode != 0 && !unit->remote_owned) announce_removal(PKT_OBJECT_REMOVED, o);
}

// Walks a list with a dummy head once, deleting what is flagged.
void purge_list(ObjectListNode* head, void (*before_delete)(GameObject*)) {
  if (!head) return;
  ObjectListNode* prev = head;
  while (ObjectListNode* n = prev->next) {
    if (!n->object->remove) {
      prev = n;
      continue;
    }
    if (before_delete) before_delete(n->object);
    prev->next = n->next;
    delete n->object;
    delete n;
  }
}

void purge_team_list(ObjectListNode** head) {
  ObjectListNode** link = head;
  while (ObjectListNode* n = *link) {
    if (!n->object->remove) {
      link = &n->next;
      continue;
    }
    purge_unit(n->object);
    Unit_Index_Lists_Changed();
    *link = n->next;
    delete n->object;
    delete n;
  }
}

void free_list(ObjectListNode* head) {
  if (!head) return;
  ObjectListNode* n = head->next;
  head->next = nullptr;
  while (n) {
    ObjectListNode* next = n->next;
    delete n->object;
    delete n;
    n = next;
  }
}

}  // namespace

int Grid_Cell(FixVector p) {
  const int cx = std::clamp(p.x >> GRID_CELL_SHIFT, 0, GRID_SIDE - 1);
  const int cy = std::clamp(p.y >> GRID_CELL_SHIFT, 0, GRID_SIDE - 1);
  return cx * GRID_SIDE + cy;
}

void Init_World_Lists() {
  for (int t = 0; t < MAX_TEAMS; ++t) world_lists[t] = nullptr;
  for (int l = MAX_TEAMS; l < WORLD_LIST_COUNT; ++l) fresh_dummy(world_lists[l]);
  clear_unit_layer();
  for (auto& cell : sector_grid) fresh_dummy(cell);
  Unit_Index_Lists_Changed();
  Unit_Index_Cleared();
  Building_Index_Cleared();
}

void List_Push(GameObject* object, ObjectListNode* list) {
  if (list->next && unit_layer_nodes.owns(list->next)) unit_layer_mixed = true;
  list->next = new_node(object, list->next);
}

void Team_List_Add(Bot* object, ObjectListNode** head) {
  Unit_Index_Lists_Changed();
  if (!*head) *head = new_node(object, nullptr);
  else (*head)->next = new_node(object, (*head)->next);
}

void Clear_Unit_Grid() {
  clear_layer(0);
  Unit_Index_Cleared();
}
void Clear_Building_Grid() {
  clear_layer(GRID_LAYER);
  Building_Index_Cleared();
}

void Fill_Unit_Grid() {
  const bool was_empty = std::all_of(sector_grid, sector_grid + GRID_LAYER, [](const ObjectListNode* c) { return !c || !c->next; });
  const int teams = active_teams();
  for (int t = 0; t < teams; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) fill_unit_block(n->object);
  Unit_Index_Filled(was_empty);
}

void Refill_Unit_Grid() {
  if (Unit_Index_Fill_Stands()) return;
  Clear_Unit_Grid();
  Fill_Unit_Grid();
}

void Fill_Building_Grid() {
  for (int l : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS}) {
    if (!world_lists[l]) continue;
    for (ObjectListNode* n = world_lists[l]->next; n; n = n->next) fill_building_block(n->object);
  }
  Building_Index_Filled();
}

void Update_World_Objects() {
  nearest_fire_distance = 0xFFFF;
  update_list(world_lists[LIST_PLAYER_BUILDINGS]);
  update_list(world_lists[LIST_ENEMY_BUILDINGS]);
  const int teams = active_teams();
  {
    const Unit_Pass_Scope searches;
    for (int t = 0; t < teams; ++t) update_team_list(world_lists[t]);
  }
  update_list(world_lists[LIST_PROJECTILES]);
  update_list(world_lists[LIST_EFFECTS]);
  Unit_Index_World_Updated();
  if (nearest_fire_distance == 0xFFFF) Stop_Loop_Sound(&fire_loop);
}

void Update_Radar() {
  radar_scan_list(world_lists[LIST_PLAYER_BUILDINGS], 2);
  radar_scan_list(world_lists[LIST_ENEMY_BUILDINGS], 3);
  no_enemy_near = 1;
  const int teams = active_teams();
  for (int t = 0; t < teams; ++t) radar_scan_team_list(t);
  radar_scan_list(world_lists[LIST_PROJECTILES], -1);
  radar_scan_list(world_lists[LIST_EFFECTS], -1);
}

namespace {

// Whether an object of the lists is flagged for removal. Most frames none is: then nothing is
// purged, and no reference is dropped either, since what a reference names is on the lists.
bool any_flagged() {
  for (int l = 0; l < WORLD_LIST_COUNT; ++l)
    for (const ObjectListNode* n = world_lists[l]; n; n = n->next)
      if (n->object && n->object->remove) return true;
  return false;
}

}  // namespace

void Credit_Dying_Units() {
  const int teams = active_teams();
  for (int t = 0; t < teams; ++t)
    for (const ObjectListNode* n = world_lists[t]; n; n = n->next) {
      const auto* unit = static_cast<const Bot*>(n->object);
      if (unit && unit->net_id <= NO_NET_ID && (unit->remove || unit->dying_time != 0)) credit_kill(unit);
    }
}

void Remove_Dead_Objects() {
  if (!any_flagged()) return;
  Drop_Dead_References(false);
  purge_list(world_lists[LIST_PLAYER_BUILDINGS], purge_building);
  purge_list(world_lists[LIST_ENEMY_BUILDINGS], purge_building);
  const int teams = active_teams();
  for (int t = 0; t < teams; ++t) purge_team_list(&world_lists[t]);
  purge_list(world_lists[LIST_PROJECTILES], nullptr);
  purge_list(world_lists[LIST_EFFECTS], nullptr);
}

void Free_World_Lists() {
  Drop_Dead_References(true);
  Unit_Index_Lists_Changed();
  // Every team list, so that none outlives a change of team_count.
  for (int t = 0; t < MAX_TEAMS; ++t) {
    ObjectListNode* n = world_lists[t];
    world_lists[t] = nullptr;
    while (n) {
      ObjectListNode* next = n->next;
      delete n->object;
      delete n;
      n = next;
    }
  }
  free_list(world_lists[LIST_PLAYER_BUILDINGS]);
  free_list(world_lists[LIST_ENEMY_BUILDINGS]);
  free_list(world_lists[LIST_EFFECTS]);
  free_list(world_lists[LIST_PROJECTILES]);
}

GameObject* Find_Object_By_Id(int32_t id) {
  if (id == NO_NET_ID) return nullptr;
  const int teams = active_teams();
  for (int t = 0; t < teams; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next)
      if (n->object->net_id == id) return n->object;
  for (int l : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS}) {
    if (!world_lists[l]) continue;
    for (ObjectListNode* n = world_lists[l]->next; n; n = n->next)
      if (n->object->net_id == id) return n->object;
  }
  return nullptr;
}

void Drop_Dead_References(bool all) {
  auto gone = [all](const GameObject* o) { return o && (all || o->remove); };
  for (int t = 0; t < MAX_TEAMS; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      Bot* unit = unit_of(n);
      if (gone(unit->target)) unit->target = nullptr;
      if (gone(unit->touched_pickup)) unit->touched_pickup = nullptr;
    }
  if (gone(local_player)) local_player = nullptr;
  if (gone(fire_target)) fire_target = nullptr;
  drop_references_hook(all);
}

void world_reset() {
  Free_World_Lists();
  for (int l = MAX_TEAMS; l < WORLD_LIST_COUNT; ++l) {
    delete world_lists[l];
    world_lists[l] = nullptr;
  }
  clear_unit_layer();
  for (auto& cell : sector_grid) {
    free_nodes_after(cell);
    delete cell;
    cell = nullptr;
  }
  Unit_Index_Cleared();
  Building_Index_Cleared();
  team_count = 2;
  building_grid_dirty = 0;
  std::fill(std::begin(radar_blips), std::end(radar_blips), RadarBlip{});
  radar_blip_count = 0;
  no_enemy_near = 1;
  nearest_fire_distance = 0xFFFF;
  fire_loop = LoopSoundHandle{};
}

void (*drop_references_hook)(bool all) = [](bool) {};
