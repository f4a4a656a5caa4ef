// The world lists, the sector grid and the per-frame object passes: list and grid order, the
// update order, drone staleness, the radar, removal with its messages and kill credit, lookup
// by id, and references that never outlive their object.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// Records its updates into a shared log and counts its destruction.
struct ProbeUnit : Bot {
  // When set, each Update appends the unit's name, so a test can read the exact order in which the
  // world pass visits units.
  std::vector<std::string>* log;
  // Bumped in the destructor, so a test can count how many probes the world code has actually
  // deleted.
  int* deaths;
  std::string name;
  bool remove_on_update = false;
  ProbeUnit(std::vector<std::string>* l, int* d, std::string n) : log(l), deaths(d), name(std::move(n)) {}
  void Update() override {
    if (log) log->push_back(name);
    // Only marks the unit; the test at the frame boundary shows it is deleted at the next
    // Remove_Dead_Objects, not during the pass.
    if (remove_on_update) remove = 1;
  }
  ~ProbeUnit() override {
    if (deaths) ++*deaths;
  }
};

// The non-unit counterpart of ProbeUnit, for the lists that start with a dummy node (shots,
// effects and the like).
struct ProbeObject : GameObject {
  std::vector<std::string>* log;
  int* deaths;
  std::string name;
  // Pushes this object into a list when it is updated (shots and effects do that).
  ObjectListNode* spawn_into = nullptr;
  ProbeObject(std::vector<std::string>* l, int* d, std::string n) : log(l), deaths(d), name(std::move(n)) {}
  void Update() override {
    if (log) log->push_back(name);
    // Spawns one child named with a trailing "+" that shares the log and counter. Clearing
    // spawn_into afterwards keeps later updates from spawning again.
    if (spawn_into) {
      List_Push(new ProbeObject(log, deaths, name + "+"), spawn_into);
      spawn_into = nullptr;
    }
  }
  ~ProbeObject() override {
    if (deaths) ++*deaths;
  }
};

// Has no Update of its own; it only counts its deletion, which is all the building tests need.
struct ProbeBuilding : SyncedObject {
  int* deaths;
  explicit ProbeBuilding(int* d) : deaths(d) {}
  ~ProbeBuilding() override {
    if (deaths) ++*deaths;
  }
};

// Returns the indices 0..GRID_LAYER-1 of the cells in the layer starting at sector_grid[layer]
// whose list holds o. The unit layer starts at 0 and the building layer at GRID_LAYER.
std::set<int> unit_cells_of(const GameObject* o, int layer = 0) {
  std::set<int> cells;
  for (int i = 0; i < GRID_LAYER; ++i)
    for (ObjectListNode* n = sector_grid[layer + i]->next; n; n = n->next)
      if (n->object == o) cells.insert(i);
  return cells;
}

// Cell indices of the inclusive column range x0..x1 by row range y0..y1, as x * 16 + y; block(0,
// 2, 0, 2) is {0, 1, 2, 16, 17, 18, 32, 33, 34}.
std::set<int> block(int x0, int x1, int y0, int y1) {
  std::set<int> cells;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) cells.insert(x * 16 + y);
  return cells;
}

// Team lists have no dummy: the head node itself holds the first unit, and an empty team list is a
// null pointer.
std::vector<GameObject*> team_list(int team) {
  std::vector<GameObject*> out;
  for (ObjectListNode* n = world_lists[team]; n; n = n->next) out.push_back(n->object);
  return out;
}

}  // namespace

// Team lists 0..15 start empty and null, while lists 16..19 and every grid cell start as a lone
// dummy node with no object.
TEST_F(World, InitialListsHaveDummiesOnlyWhereTheyShould) {
  for (int t = 0; t < 16; ++t) EXPECT_EQ(world_lists[t], nullptr) << t;
  for (int l = 16; l < 20; ++l) {
    ASSERT_NE(world_lists[l], nullptr) << l;
    EXPECT_EQ(world_lists[l]->object, nullptr);
    EXPECT_EQ(world_lists[l]->next, nullptr);
  }
  for (auto* cell : sector_grid) {
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->next, nullptr);
  }
}

TEST_F(World, TeamListAddMakesTheFirstUnitHeadAndPutsLaterOnesSecond) {
  Bot a, b, c;
  ObjectListNode* head = nullptr;
  Team_List_Add(&a, &head);
  Team_List_Add(&b, &head);
  Team_List_Add(&c, &head);
  std::vector<GameObject*> order;
  for (ObjectListNode* n = head; n; n = n->next) order.push_back(n->object);
  // a stays the head and each later unit goes right behind it, so adding a, b, c yields a, c, b.
  EXPECT_EQ(order, (std::vector<GameObject*>{&a, &c, &b}));
  // head is a local list rather than a world list, so its nodes belong to the test; the objects
  // live on the stack and are not deleted.
  while (head) {
    ObjectListNode* next = head->next;
    delete head;
    head = next;
  }
}

// List_Push inserts right after the dummy, so the list reads newest first: b, then a.
TEST_F(World, ListPushPutsTheObjectRightAfterTheDummy) {
  GameObject a, b;
  List_Push(&a, world_lists[LIST_EFFECTS]);
  List_Push(&b, world_lists[LIST_EFFECTS]);
  ObjectListNode* n = world_lists[LIST_EFFECTS]->next;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->object, &b);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->next->object, &a);
  EXPECT_EQ(n->next->next, nullptr);
  // Not owned by the lists: unlink before the fixture frees them.
  delete n->next;
  delete n;
  // Restores the dummy to its empty state so the fixture finds the list as it left it.
  world_lists[LIST_EFFECTS]->next = nullptr;
}

TEST_F(World, AUnitFillsTheThreeByThreeBlockAroundItsCellClampedToTheGrid) {
  struct Case {
    int32_t x, y;
    std::set<int> cells;
  };
  // Positions map to cells of 32768 units each: 8 * 32768 + 5 is column 8 and 3 * 32768 + 32767 is
  // row 3, which gives block 7..9 by 2..4. The centre is clamped so the block stays inside the
  // grid, so -70000 acts as column 0, and 0x90000, which is row 18, acts as row 14.
  const Case cases[] = {
      {0, 0, block(0, 2, 0, 2)},                       // corner cell 0 counts as 1
      {0x7FFFF, 0x7FFFF, block(13, 15, 13, 15)},       // cell 15 counts as 14
      {0x7FFFF, 0, block(13, 15, 0, 2)},
      {8 * 32768 + 5, 3 * 32768 + 32767, block(7, 9, 2, 4)},
      {-70000, 0x90000, block(0, 2, 13, 15)},          // off the map: still on the grid
  };
  for (const Case& c : cases) {
    Bot* u = add_unit(0, {c.x, c.y, 0});
    // Fill only adds entries, so the layer is cleared first to leave just this unit's nine
    // entries.
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    EXPECT_EQ(unit_cells_of(u), c.cells) << c.x << "," << c.y;
    // A unit never shows up in the building layer.
    EXPECT_TRUE(unit_cells_of(u, GRID_LAYER).empty());
    // Each case removes its unit, so the next case's unit is alone on the grid.
    u->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(World, ACellListsTheObjectsFilledLastFirst) {
  // Team lists are filled 0, 1, ...; within a list from its head.
  Bot* a = add_unit(0, {100000, 100000, 0});
  Bot* b = add_unit(0, {110000, 100000, 0});  // second in list 0
  Bot* c = add_unit(1, {100000, 110000, 0});
  // Fill order is a, b (list 0 from its head), then c. Each fill pushes right after the cell's
  // dummy, so the cell reads c, b, a.
  Fill_Unit_Grid();
  std::vector<GameObject*> cell;
  for (ObjectListNode* n = sector_grid[Grid_Cell({100000, 100000, 0})]->next; n; n = n->next) cell.push_back(n->object);
  EXPECT_EQ(cell, (std::vector<GameObject*>{c, b, a}));
}

TEST_F(World, ObjectsPutOnAUnitCellAroundTheFillsKeepTheirPlacesAndGoWithTheClear) {
  Bot* a = add_unit(0, {100000, 100000, 0});
  Bot before, between, after;
  ObjectListNode* cell = sector_grid[Grid_Cell({100000, 100000, 0})];
  auto listed = [cell] {
    std::vector<GameObject*> out;
    for (ObjectListNode* n = cell->next; n; n = n->next) out.push_back(n->object);
    return out;
  };
  List_Push(&before, cell);
  Fill_Unit_Grid();
  List_Push(&between, cell);
  Fill_Unit_Grid();
  List_Push(&after, cell);
  // Fill leaves earlier entries in place, so after two fills a appears twice, interleaved with the
  // pushed objects in newest-first order.
  EXPECT_EQ(listed(), (std::vector<GameObject*>{&after, a, &between, a, &before}));
  // Clear empties whole cells, which also drops the objects that other code pushed there.
  Clear_Unit_Grid();
  for (int i = 0; i < GRID_LAYER; ++i) EXPECT_EQ(sector_grid[i]->next, nullptr) << i;
  Fill_Unit_Grid();
  EXPECT_EQ(listed(), (std::vector<GameObject*>{a}));
  EXPECT_EQ(unit_cells_of(a).size(), 9u);
}

TEST_F(World, ARefillLeavesTheLayerAsAClearAndAFillWouldWhateverChangedSinceTheLastFill) {
  // a and b start in cell (3, 3), a first in list 0: the block around it is cells 2..4 x 2..4,
  // and the cell lists b, then a.
  struct Case {
    const char* change;
    std::function<void(Bot* a, Bot* b)> apply;
    std::vector<int> cell_33;  // who cell (3, 3) lists, by name: 0 a, 1 b, 2 the newcomer
    std::set<int> a_cells;
  };
  // The capture-less lambda below can refer to it only because it has static storage.
  static GameObject stranger;
  const Case cases[] = {
      {"nothing", [](Bot*, Bot*) {}, {1, 0}, block(2, 4, 2, 4)},
      {"a steps within its cell", [](Bot* a, Bot*) { a->position.x = 120000; }, {1, 0}, block(2, 4, 2, 4)},
      {"a steps into cell (4, 3)", [](Bot* a, Bot*) { a->position.x = 140000; }, {1, 0}, block(3, 5, 2, 4)},
      {"a steps into cell (1, 3)", [](Bot* a, Bot*) { a->position.x = 40000; }, {1}, block(0, 2, 2, 4)},
      {"something was put on the cell",
       [](Bot*, Bot*) { List_Push(&stranger, sector_grid[3 * GRID_SIDE + 3]); }, {1, 0}, block(2, 4, 2, 4)},
      {"a unit joined list 1", [this](Bot*, Bot*) { add_unit(1, {100000, 110000, 0}); }, {2, 1, 0},
       block(2, 4, 2, 4)},
      {"b was removed",
       [](Bot*, Bot* b) {
         b->remove = 1;
         Remove_Dead_Objects();
       },
       {0}, block(2, 4, 2, 4)},
  };
  for (const Case& c : cases) {
    Bot* a = add_unit(0, {100000, 100000, 0});
    Bot* b = add_unit(0, {110000, 100000, 0});
    // This first refill sets up the "last fill" state that the change is then measured against.
    Refill_Unit_Grid();
    c.apply(a, b);
    Refill_Unit_Grid();
    std::vector<GameObject*> names = {a, b};
    // In the "joined list 1" case the newcomer is the only unit in list 1, so it is that list's
    // head.
    if (world_lists[1]) names.push_back(world_lists[1]->object);
    std::vector<GameObject*> expected, listed;
    for (int k : c.cell_33) expected.push_back(names[static_cast<size_t>(k)]);
    for (ObjectListNode* n = sector_grid[3 * GRID_SIDE + 3]->next; n; n = n->next) listed.push_back(n->object);
    EXPECT_EQ(listed, expected) << c.change;
    EXPECT_EQ(unit_cells_of(a), c.a_cells) << c.change;
    // Removes every unit in both team lists and clears the layer, so the next case starts from an
    // empty grid.
    for (int t = 0; t < 2; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) n->object->remove = 1;
    Remove_Dead_Objects();
    Clear_Unit_Grid();
  }
}

TEST_F(World, UnitsBeyondTeamCountAreNotInTheGrid) {
  // Only lists 0..team_count-1 are filled, so the unit in list 2 appears only after team_count
  // becomes 3.
  team_count = 2;
  Bot* u = add_unit(2, {100000, 100000, 0});
  Fill_Unit_Grid();
  EXPECT_TRUE(unit_cells_of(u).empty());
  team_count = 3;
  Fill_Unit_Grid();
  EXPECT_EQ(unit_cells_of(u).size(), 9u);
}

TEST_F(World, BuildingsFillTheirOwnLayerAndClearingOneLayerKeepsTheOther) {
  auto* b = new ProbeBuilding(nullptr);
  b->position = {0x40000, 0x40000, 0};
  List_Push(b, world_lists[LIST_ENEMY_BUILDINGS]);
  Bot* u = add_unit(0, {0x40000, 0x40000, 0});
  Fill_Building_Grid();
  Fill_Unit_Grid();
  // 0x40000 is cell 8 on both axes, so the building covers block 7..9 by 7..9, in the layer
  // starting at GRID_LAYER.
  EXPECT_EQ(unit_cells_of(b, GRID_LAYER), block(7, 9, 7, 9));
  EXPECT_TRUE(unit_cells_of(b, 0).empty());
  // Clearing the unit layer leaves the building layer intact, and the reverse clear then empties
  // the building layer.
  Clear_Unit_Grid();
  EXPECT_TRUE(unit_cells_of(u).empty());
  EXPECT_EQ(unit_cells_of(b, GRID_LAYER).size(), 9u);
  Clear_Building_Grid();
  EXPECT_TRUE(unit_cells_of(b, GRID_LAYER).empty());
}

TEST_F(World, UpdateRunsBuildingsThenTeamsThenShotsThenEffects) {
  std::vector<std::string> log;
  team_count = 3;
  auto add = [&](int list, const std::string& name) {
    if (list < 16) {
      auto* u = new ProbeUnit(&log, nullptr, name);
      Team_List_Add(u, &world_lists[list]);
    } else {
      List_Push(new ProbeObject(&log, nullptr, name), world_lists[list]);
    }
  };
  // Objects are added in roughly reverse order, so the log shows the pass's fixed order rather
  // than the insertion order. List 3 lies beyond team_count 3 and is never updated.
  add(LIST_EFFECTS, "fx");
  add(LIST_PROJECTILES, "shot");
  add(2, "team2");
  add(1, "team1");
  add(0, "team0");
  add(LIST_ENEMY_BUILDINGS, "enemy");
  add(LIST_PLAYER_BUILDINGS, "own");
  add(3, "team3 (not in use)");
  Update_World_Objects();
  EXPECT_EQ(log, (std::vector<std::string>{"own", "enemy", "team0", "team1", "team2", "shot", "fx"}));
}

// The child is pushed right after the dummy, ahead of the node being updated, so this frame's pass
// has already gone past it. It leads the list in the next frame, which is why "shot+" is logged
// first there.
TEST_F(World, AnObjectAddedDuringThePassIsFirstUpdatedInTheNextFrame) {
  std::vector<std::string> log;
  auto* shot = new ProbeObject(&log, nullptr, "shot");
  shot->spawn_into = world_lists[LIST_PROJECTILES];
  List_Push(shot, world_lists[LIST_PROJECTILES]);
  Update_World_Objects();
  EXPECT_EQ(log, (std::vector<std::string>{"shot"}));
  log.clear();
  Update_World_Objects();
  EXPECT_EQ(log, (std::vector<std::string>{"shot+", "shot"}));
}

TEST_F(World, ASilentDroneDiesInPlaceAndADyingOneIsLeftAlone) {
  play_mode = 1;
  send_interval = 100;
  // A drone is killed once frame_clock - last_heard exceeds 2000. With last_heard 7999 the gap is
  // 2001, so it dies; with 8000 the gap is exactly 2000, so it lives.
  frame_clock = 10000;  // 20 intervals are 2000 ticks
  struct Case {
    const char* what;
    int32_t remote_owned, last_heard, dying_time;
    bool killed;
    int32_t heard_after;
  };
  const Case cases[] = {
      {"silent just over 20 intervals", 1, 7999, 0, true, 7999},
      {"silent exactly 20 intervals", 1, 8000, 0, false, 8000},
      {"already dying", 1, 0, 5, false, 0},
      {"simulated here", 0, 0, 0, false, 10000},
  };
  for (const Case& c : cases) {
    auto* u = new Bot;  // Bot's own update does nothing, so only the pass acts
    u->team = 0;
    u->net_id = 77;
    u->remote_owned = c.remote_owned;
    u->last_heard = c.last_heard;
    u->dying_time = c.dying_time;
    u->body.damage_limit = 100;
    Team_List_Add(u, &world_lists[0]);
    Update_World_Objects();
    // A kill sets dying_time to 1 and damage to damage_limit + 1, here 101. A drone already dying
    // keeps its values, and a unit simulated here has last_heard refreshed to frame_clock.
    EXPECT_EQ(u->dying_time, c.killed ? 1 : c.dying_time) << c.what;
    EXPECT_EQ(u->body.damage, c.killed ? 101 : 0) << c.what;
    EXPECT_EQ(u->last_heard, c.heard_after) << c.what;
    u->remove = 1;
    Remove_Dead_Objects();
  }
}

// play_mode is not set to 1 here, so a drone that has been silent for 100000 ticks is neither
// killed nor refreshed.
TEST_F(World, StalenessIsOnlyWatchedInANetworkGame) {
  frame_clock = 100000;
  auto* u = new Bot;
  u->remote_owned = 1;
  u->last_heard = 0;
  Team_List_Add(u, &world_lists[1]);
  Update_World_Objects();
  EXPECT_EQ(u->dying_time, 0);
  EXPECT_EQ(u->last_heard, 0);
}

TEST_F(World, InDebugModeTheKillIsShownOnTheMessageLine) {
  play_mode = 1;
  debug_mode = 1;
  frame_clock = 5000;
  auto* u = new Bot;
  u->net_id = 4321;
  u->remote_owned = 1;
  u->last_heard = 0;
  Team_List_Add(u, &world_lists[0]);
  Update_World_Objects();
  // The message names the drone by its net_id, and the message line's timer is set to 102400.
  EXPECT_STREQ(message_text, "killing dead bot 4321");
  EXPECT_EQ(message_timer, 102400);
}

TEST_F(World, AnObjectRemovedInFrameNIsDrawnInNAndDeletedAtTheStartOfNPlusOne) {
  int deaths = 0;
  // The unit is placed 10000 units ahead of a camera with identity orientation, and radius 1000
  // keeps it in view.
  camera = {{100000, 100000, 1000}, mat_identity, mat_identity};
  auto* u = new ProbeUnit(nullptr, &deaths, "u");
  u->position = {100000, 110000, 1000};  // ahead of the camera
  u->radius = 1000;
  u->remove_on_update = true;
  Team_List_Add(u, &world_lists[1]);

  // Frame N.
  Remove_Dead_Objects();
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  Update_World_Objects();
  ASSERT_EQ(u->remove, 1);
  Update_Radar();
  EXPECT_EQ(u->on_screen, 1);
  ASSERT_NE(scene_list_head(), nullptr);
  EXPECT_EQ(scene_list_head()->object, u);
  scene_list_draw_all();
  // The unit already has remove set but is still drawn, because nothing is deleted until the next
  // removal pass.
  EXPECT_EQ(deaths, 0);

  // Frame N + 1.
  Remove_Dead_Objects();
  EXPECT_EQ(deaths, 1);
  // It was the only unit in list 1, so removing it leaves the head null.
  EXPECT_EQ(world_lists[1], nullptr);
}

TEST_F(World, RemovalKeepsTheOthersInOrderInEveryList) {
  int deaths = 0;
  for (int i = 0; i < 4; ++i) {
    auto* u = new ProbeUnit(nullptr, &deaths, "u");
    u->net_id = i;
    Team_List_Add(u, &world_lists[0]);
  }
  // List order is 0, 3, 2, 1; remove the head and the tail.
  Find_Object_By_Id(0)->remove = 1;
  Find_Object_By_Id(1)->remove = 1;
  std::vector<ProbeObject*> effects;
  for (int i = 0; i < 3; ++i) {
    effects.push_back(new ProbeObject(nullptr, &deaths, "fx"));
    List_Push(effects.back(), world_lists[LIST_EFFECTS]);
  }
  // Effects read 2, 1, 0 after pushing, so this removes the middle one and should leave 2, 0.
  effects[1]->remove = 1;
  Remove_Dead_Objects();
  // Two units plus one effect are deleted.
  EXPECT_EQ(deaths, 3);
  std::vector<int32_t> ids;
  for (GameObject* o : team_list(0)) ids.push_back(o->net_id);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 2}));
  ObjectListNode* n = world_lists[LIST_EFFECTS]->next;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->object, effects[2]);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->next->object, effects[0]);
  EXPECT_EQ(n->next->next, nullptr);
}

TEST_F(World, RemovalAnnouncesUnitsAndBuildingsSimulatedHere) {
  play_mode = 1;
  game_mode = 2;  // no kill credit
  // The third argument is the net_id: the local unit's is 0x01020304, and the drone's 99 is never
  // announced because drones are not announced.
  auto* local = add_unit(1, {10000, 10000, 0}, 0x01020304);
  auto* drone = add_unit(1, {10000, 10000, 0}, 99);
  drone->remote_owned = 1;
  auto* building = new ProbeBuilding(nullptr);
  building->net_id = 0x7F;
  building->team = 0;
  List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
  auto* drone_building = new ProbeBuilding(nullptr);
  drone_building->remote_owned = 1;
  List_Push(drone_building, world_lists[LIST_ENEMY_BUILDINGS]);
  for (GameObject* o : std::vector<GameObject*>{local, drone, building, drone_building}) o->remove = 1;

  Remove_Dead_Objects();
  // Buildings first, then units.
  const std::vector<std::vector<uint8_t>> expected = {
      {34, 0x7F, 0, 0, 0, 0},
      {33, 0x04, 0x03, 0x02, 0x01, 1},
  };
  EXPECT_EQ(Queued_Messages(), expected);
  // Removing a building marks the building grid for rebuilding.
  EXPECT_EQ(building_grid_dirty, 1);
}

// With play_mode left unset, removing a unit and a building queues nothing.
TEST_F(World, NothingIsAnnouncedInSinglePlayer) {
  add_unit(1, {10000, 10000, 0}, 5)->remove = 1;
  auto* building = new ProbeBuilding(nullptr);
  building->remove = 1;
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  Remove_Dead_Objects();
  EXPECT_TRUE(Queued_Messages().empty());
}

TEST_F(World, KillCreditGoesToTheAttackersRowByItsTeam) {
  struct Case {
    const char* what;
    int32_t play_mode, game_mode, last_attacker;
    uint8_t unit_team;
    int slot;     // row whose kill count changes, -1 none
    int change;
  };
  // The attacker id is 100 plus the roster id, which is borne out by 107 landing on row 1 (id 7).
  // Only the low 16 bits count, so 100 + 65536 still credits row 0. Killing a unit of the
  // attacker's own team takes a kill away instead. Game mode 2 and mines (team 16) give no credit.
  const Case cases[] = {
      {"single player, enemy unit", 0, 1, 100, 1, 0, +1},
      {"single player, own side", 0, 1, 100, 0, 0, -1},
      {"single player, no attacker", 0, 1, 0, 1, -1, 0},
      {"single player, another id", 0, 1, 107, 1, -1, 0},
      {"single player, id 0 in 16 bits", 0, 1, 100 + 65536, 1, 0, +1},
      {"cooperative, player 1's shot", 1, 1, 107, 0, 1, +1},
      {"cooperative, own team of player 1", 1, 1, 107, 1, 1, -1},
      {"cooperative, unknown id", 1, 1, 150, 0, -1, 0},
      {"anarchy", 1, 2, 107, 0, -1, 0},
      {"single player, a mine set off", 0, 1, 100, 16, -1, 0},
      {"cooperative, player 1's mine set off", 1, 1, 107, 16, -1, 0},
  };
  for (const Case& c : cases) {
    std::memset(kill_matrix, 0, sizeof kill_matrix);
    std::memset(kill_counts, 0, sizeof kill_counts);
    // Both rows start at 5 so that a -1 can be seen, and each case resets the counts and matrix so
    // no case inherits another's result.
    kill_counts[0] = kill_counts[1] = 5;
    play_mode = c.play_mode;
    game_mode = c.game_mode;
    roster_count = 2;
    roster[0].id = 0;
    roster[0].team = 0;
    roster[1].id = 7;
    roster[1].team = 1;
    // Mines lie in list 0 with team byte 16.
    Bot* u = add_unit(c.unit_team >= 16 ? 0 : c.unit_team, {10000, 10000, 0}, 3);
    u->team = c.unit_team;
    u->remote_owned = 1;  // no removal message in the way
    u->last_attacker = c.last_attacker;
    u->remove = 1;
    Remove_Dead_Objects();
    for (int s = 0; s < 2; ++s)
      EXPECT_EQ(kill_counts[s], s == c.slot ? 5 + c.change : 5) << c.what << ", row " << s;
  }
}

TEST_F(World, FindObjectByIdSearchesUnitsThenBuildingsButNeverShotsOrNoId) {
  Bot* first = add_unit(0, {10000, 10000, 0}, 42);
  add_unit(1, {10000, 10000, 0}, 42);
  add_unit(1, {10000, 10000, 0}, NO_NET_ID);
  auto* building = new ProbeBuilding(nullptr);
  building->net_id = 43;
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  auto* shot = new ProbeObject(nullptr, nullptr, "shot");
  shot->net_id = 44;
  List_Push(shot, world_lists[LIST_PROJECTILES]);

  // Two units share id 42; the one in list 0 is found because team lists are searched in order.
  // Buildings are searched after the units, and shots are not searched at all.
  EXPECT_EQ(Find_Object_By_Id(42), first);
  EXPECT_EQ(Find_Object_By_Id(43), building);
  EXPECT_EQ(Find_Object_By_Id(44), nullptr);
  // NO_NET_ID never matches, even though a unit carries it.
  EXPECT_EQ(Find_Object_By_Id(NO_NET_ID), nullptr);
  EXPECT_EQ(Find_Object_By_Id(45), nullptr);
}

TEST_F(World, ATargetNeverOutlivesItsObject) {
  Bot* hunter = add_unit(0, {10000, 10000, 0}, 1);
  Bot* prey = add_unit(1, {20000, 10000, 0}, 2);
  auto* building = new ProbeBuilding(nullptr);
  List_Push(building, world_lists[LIST_ENEMY_BUILDINGS]);
  Bot* other = add_unit(1, {30000, 10000, 0}, 3);
  hunter->target = prey;
  other->target = building;
  local_player = prey;

  prey->remove = 1;
  building->remove = 1;
  // Removal clears every target that pointed at a removed unit or building, and clears
  // local_player if it was one of them.
  Remove_Dead_Objects();
  EXPECT_EQ(hunter->target, nullptr);
  EXPECT_EQ(other->target, nullptr);
  EXPECT_EQ(local_player, nullptr);
}

TEST_F(World, ATargetOfALiveObjectStays) {
  Bot* hunter = add_unit(0, {10000, 10000, 0}, 1);
  Bot* prey = add_unit(1, {20000, 10000, 0}, 2);
  hunter->target = prey;
  Remove_Dead_Objects();
  // The removal pass with nothing marked leaves targets alone.
  EXPECT_EQ(hunter->target, prey);
}

TEST_F(World, FreeWorldListsDeletesEverythingAndEmptiesEveryList) {
  int deaths = 0;
  team_count = 2;
  Team_List_Add(new ProbeUnit(nullptr, &deaths, "a"), &world_lists[0]);
  Team_List_Add(new ProbeUnit(nullptr, &deaths, "b"), &world_lists[0]);
  Team_List_Add(new ProbeUnit(nullptr, &deaths, "c"), &world_lists[1]);
  for (int l = 16; l < 20; ++l) List_Push(new ProbeObject(nullptr, &deaths, "o"), world_lists[l]);
  auto* u = static_cast<Bot*>(world_lists[0]->object);
  // One unit targets another that is also being freed; deaths must still be exactly 7, one per
  // object.
  u->target = world_lists[1]->object;
  Free_World_Lists();
  EXPECT_EQ(deaths, 7);
  // Team lists end up null while lists 16..19 keep their empty dummies, so the world is ready for
  // reuse.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(world_lists[t], nullptr);
  for (int l = 16; l < 20; ++l) {
    ASSERT_NE(world_lists[l], nullptr);
    EXPECT_EQ(world_lists[l]->next, nullptr);
  }
}

TEST_F(World, ResetFreesEverythingAndPutsTheWorldGlobalsBack) {
  int deaths = 0;
  Team_List_Add(new ProbeUnit(nullptr, &deaths, "a"), &world_lists[0]);
  List_Push(new ProbeObject(nullptr, &deaths, "b"), world_lists[LIST_EFFECTS]);
  Fill_Unit_Grid();
  team_count = 5;
  building_grid_dirty = 1;
  radar_blip_count = 7;
  no_enemy_near = 0;
  nearest_fire_distance = 12;
  // Unlike Free_World_Lists, a reset also frees the dummies and grid cells, leaving every head
  // null. It also puts team_count back to 2, no_enemy_near to 1 and nearest_fire_distance to
  // 0xFFFF.
  world_reset();
  EXPECT_EQ(deaths, 2);
  for (auto* head : world_lists) EXPECT_EQ(head, nullptr);
  for (auto* cell : sector_grid) EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(team_count, 2);
  EXPECT_EQ(building_grid_dirty, 0);
  EXPECT_EQ(radar_blip_count, 0);
  EXPECT_EQ(no_enemy_near, 1);
  EXPECT_EQ(nearest_fire_distance, 0xFFFF);
  Init_World_Lists();  // as the fixture expects to find them
}

// --- Radar ---

namespace {

class Radar : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // The player is the head of list 0 and is the local player; the camera sits at the player's
    // position.
    player_ = add_unit(0, {200000, 200000, 0}, 10100);
    local_player = player_;
    camera = {player_->position, mat_identity, mat_identity};
  }
  void TearDown() override {
    while (scene_list_head()) scene_list_draw_all();
    World::TearDown();
  }
  Bot* player_ = nullptr;
};

}  // namespace

TEST_F(Radar, BlipsAreOffsetsInThePlayersFrameInMapCellsWithTheirKind) {
  auto* own_building = new ProbeBuilding(nullptr);
  // A map cell here is 1024 units, so this building lies 3 cells along x and -5 along y.
  own_building->position = {200000 + 3 * 1024, 200000 - 5 * 1024, 0};
  List_Push(own_building, world_lists[LIST_PLAYER_BUILDINGS]);
  auto* enemy_building = new ProbeBuilding(nullptr);
  // 1024 + 1023 still counts as 1 cell, and the enemy at y - 1 counts as -1, so offsets round down
  // rather than toward zero.
  enemy_building->position = {200000 + 1024 + 1023, 200000, 0};
  List_Push(enemy_building, world_lists[LIST_ENEMY_BUILDINGS]);
  add_unit(0, {200000 - 2048, 200000 + 40 * 1024, 0});
  add_unit(1, {200000, 200000 - 1, 0});
  List_Push(new ProbeObject(nullptr, nullptr, "shot"), world_lists[LIST_PROJECTILES]);

  Update_Radar();
  ASSERT_EQ(radar_blip_count, 4);
  // Blips follow list order (own buildings, enemy buildings, team 0, team 1) with kinds 2, 3, 0
  // and 1. The shot and the player itself give none.
  const int32_t expected[4][3] = {{3, -5, 2}, {1, 0, 3}, {-2, 40, 0}, {0, -1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(radar_blips[i].x, expected[i][0]) << i;
    EXPECT_EQ(radar_blips[i].y, expected[i][1]) << i;
    EXPECT_EQ(radar_blips[i].kind, expected[i][2]) << i;
  }
}

TEST_F(Radar, OffsetsTurnWithThePlayer) {
  player_->orientation = mat_from_angles(1024, 0, 0);
  const FixMatrix& m = player_->orientation;
  // 10 cells ahead and 4 to the right of where the player looks.
  add_unit(1, vec_add(player_->position, vec_add(vec_scale(m.axis1, 10 * 1024 + 512), vec_scale(m.axis0, 4 * 1024 + 512))));
  Update_Radar();
  ASSERT_EQ(radar_blip_count, 1);
  EXPECT_EQ(radar_blips[0].x, 4);
  EXPECT_EQ(radar_blips[0].y, 10);
}

TEST_F(Radar, ThePlayerMinesAndTheGiantWalkerShowNoBlip) {
  add_unit(1, {210000, 210000, 0})->type = GIANT_WALKER_TYPE;
  // Both a giant-walker unit and a team-16 object in list 0 are skipped.
  add_unit(0, {210000, 210000, 0})->team = 16;  // a thrown mine lives in list 0
  Update_Radar();
  EXPECT_EQ(radar_blip_count, 0);
}

TEST_F(Radar, AnEnemyWithinTheNearBoxClearsNoEnemyNear) {
  struct Case {
    int32_t dx, dy;
    uint8_t team;
    uint8_t expected;
  };
  // The box is measured in 4096-unit steps after an arithmetic shift. Ahead it reaches step 24,
  // behind step -24, and sideways step 34.
  const Case cases[] = {
      {0, 25 * 4096 - 1, 1, 0},   // just inside ahead
      {0, 25 * 4096, 1, 1},       // on the edge ahead
      {0, -24 * 4096, 1, 0},      // behind
      {0, -24 * 4096 - 1, 1, 1},  // the arithmetic shift gives -25
      {35 * 4096 - 1, 0, 1, 0},
      {35 * 4096, 0, 1, 1},
      {0, 1000, 0, 1},            // own side never counts
  };
  for (const Case& c : cases) {
    Bot* u = add_unit(c.team, {200000 + c.dx, 200000 + c.dy, 0});
    // Both values are reset so that each case shows only what this pass does.
    radar_blip_count = 0;
    no_enemy_near = 0;
    Update_Radar();
    EXPECT_EQ(no_enemy_near, c.expected) << c.dx << "," << c.dy;
    scene_list_draw_all();  // the frame's view ends before the next removal
    u->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Radar, OnlyAHundredBlipsAreStoredAndAFurtherEnemyCannotClearNoEnemyNear) {
  // These 99 enemies lie 60 steps away, outside the near box, and fill blips 2 to 100 after the
  // second own unit.
  for (int i = 0; i < 99; ++i) add_unit(1, {200000 + 60 * 4096, 200000 + 60 * 4096, 0});
  // The player is the head of list 0; with a second own unit list 0 gives one blip.
  add_unit(0, {200000 + 60 * 4096, 200000, 0});
  Update_Radar();
  ASSERT_EQ(radar_blip_count, 100);
  EXPECT_EQ(no_enemy_near, 1);

  // A near enemy after the cap, in a later list, is still offered to the scene but counts for
  // nothing on the radar.
  team_count = 3;
  Bot* near = add_unit(2, {200000, 200000 + 4096, 0});
  near->radius = 500;
  Update_Radar();
  EXPECT_EQ(radar_blip_count, 100);
  EXPECT_EQ(no_enemy_near, 1);
  // Past the cap the enemy is still offered to the scene and marked on screen.
  EXPECT_EQ(near->on_screen, 1);

  // With one far enemy fewer the near one gets the hundredth blip.
  scene_list_draw_all();
  // The head of list 1 is one of the far enemies; with it gone, list 1 yields 98 blips and the
  // near enemy becomes blip 100.
  world_lists[1]->object->remove = 1;
  Remove_Dead_Objects();
  radar_blip_count = 0;
  Update_Radar();
  EXPECT_EQ(radar_blip_count, 100);
  EXPECT_EQ(no_enemy_near, 0);
}

TEST_F(Radar, WithoutALocalPlayerNoBlipIsStoredButObjectsAreStillOffered) {
  // With no local player there is no frame for the offsets, yet the scene is still fed.
  local_player = nullptr;
  Bot* u = add_unit(1, {200000, 210000, 0});
  u->radius = 500;
  Update_Radar();
  EXPECT_EQ(radar_blip_count, 0);
  EXPECT_EQ(u->on_screen, 1);
}
