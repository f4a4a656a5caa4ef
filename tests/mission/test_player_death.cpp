// A player's bot's end (explosion, kill credit, drops, the rising pod, removal, respawn and the
// end of the mission) and its choice of targets and trigger zones.
#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/pickup.h"
#include "objects/rising.h"
#include "objects/world.h"
#include "tests/mission/combat_fixture.h"

namespace playertest {
namespace {

using Dying = CombatTest;
using Targets = CombatTest;

// A fixed spot on the test ground. With 1024 units to a cell, as the trigger-zone test counts
// them, it lies at the corner of cell (200, 200).
constexpr FixVector HERE = {200 * 1024, 200 * 1024, 0};

// Walks one world list's linked nodes and keeps only the objects whose dynamic type is T or
// derives from it, in list order. Other objects are skipped, and an empty list gives an empty
// vector.
template <typename T>
std::vector<T*> in_list(int list) {
  std::vector<T*> out;
  for (ObjectListNode* n = world_lists[list]; n; n = n->next)
    if (auto* o = dynamic_cast<T*>(n->object)) out.push_back(o);
  return out;
}

// Item codes of the weapon pickups now in the effects list. List order says nothing about drop
// order, so callers sort before comparing.
std::vector<int32_t> dropped_items() {
  std::vector<int32_t> items;
  for (WeaponPickup* w : in_list<WeaponPickup>(LIST_EFFECTS)) items.push_back(w->item);
  return items;
}

// Runs dying frames of one nominal frame each until death time t has had its frame.
void die_until(Player* p, int32_t t) {
  while ((p->dying_time >> 10) <= t && !p->remove) p->Die_Step();
}

// Sums Player objects over every team list, so a respawn shows up as a second player while the
// wreck still stands.
int count_players() {
  int n = 0;
  for (int t = 0; t < MAX_TEAMS; ++t) n += static_cast<int>(in_list<Player>(t).size());
  return n;
}

// A first byte of 5 marks the kill message, as in the full message {5, 10, 0, 11, 0} checked in
// the anarchy test. Other messages are ignored.
bool kill_message_sent() {
  for (const auto& m : Queued_Messages())
    if (!m.empty() && m[0] == 5) return true;
  return false;
}

TEST_F(Dying, SinglePlayerPilotsBotExplodesDropsOnceAndEndsTheMission) {
  Player* p = add(new Player(0), HERE);
  local_player = p;
  listen_at(HERE);
  Set_Primary_Weapon(p, 2, -1);
  Set_Secondary_Weapon(p, 0, 52, 4);
  p->Place_Parts();
  // A dying_time of 1 starts the death at its first frame. die_until then counts frames by
  // dying_time >> 10.
  p->dying_time = 1;
  // Both are reset beforehand so the switch to view mode 2 and sound 88 are seen to come from this
  // one step.
  view_mode = 0;
  clear_played();
  p->Die_Step();
  // The first frame: the chase view, the pod on its way from the hip, the death cue.
  EXPECT_EQ(view_mode, 2);
  auto pods = in_list<RisingObject>(LIST_EFFECTS);
  ASSERT_EQ(pods.size(), 1u);
  // The pod starts at part 0's x and z; its y is not checked.
  EXPECT_EQ(pods[0]->position.x, p->parts[0].position.x);
  EXPECT_EQ(pods[0]->position.z, p->parts[0].position.z);
  EXPECT_TRUE(played(88));
  // Nothing drops through frame 35. Both weapons, primary 2 and secondary 52, land together on
  // frame 36.
  die_until(p, 35);
  EXPECT_TRUE(dropped_items().empty());
  die_until(p, 36);
  std::vector<int32_t> items = dropped_items();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<int32_t>{2, 52}));
  // Frames 37 to 60 add no second drop and no second pod, and the wreck still stands.
  die_until(p, 60);
  EXPECT_EQ(dropped_items().size(), 2u);
  EXPECT_EQ(in_list<RisingObject>(LIST_EFFECTS).size(), 1u);
  EXPECT_EQ(p->remove, 0);
  EXPECT_EQ(mission_done, 0);
  // Frame 61 removes the local pilot's bot and, in this play mode, ends the mission with the bot
  // counted as lost.
  die_until(p, 61);
  EXPECT_EQ(p->remove, 1);
  EXPECT_EQ(mission_done, 1);
  EXPECT_EQ(bot_lost, 1);
}

TEST_F(Dying, ComputerBotFiresItsRowsOnTheFirstFrameOnly) {
  Player* p = add(new Player(103), HERE);
  p->death_event_1 = 7;
  p->death_event_2 = 9;
  p->dying_time = 1;
  Clear_Fired_Events();
  // Both death event rows fire on this first dying frame, row 1 before row 2, at the bot's own x.
  // Later frames fire nothing more.
  p->Die_Step();
  ASSERT_EQ(Fired_Events().size(), 2u);
  EXPECT_EQ(Fired_Events()[0].row, 7);
  EXPECT_EQ(Fired_Events()[1].row, 9);
  EXPECT_EQ(Fired_Events()[0].x, HERE.x);
  // This bot leaves no pickups and no pod. It is removed on frame 61 without ending the mission or
  // counting as a lost bot.
  die_until(p, 60);
  EXPECT_EQ(Fired_Events().size(), 2u);
  EXPECT_TRUE(dropped_items().empty());
  EXPECT_TRUE(in_list<RisingObject>(LIST_EFFECTS).empty());
  EXPECT_EQ(p->remove, 0);
  die_until(p, 61);
  EXPECT_EQ(p->remove, 1);
  EXPECT_EQ(mission_done, 0);
  EXPECT_EQ(bot_lost, 0);
}

// Two roster entries with ids 10 and 11, on teams 0 and 1, with the same loadout. Entry 0 is
// own_index, and a Player(0) takes id 10 from it.
class Anarchy : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    play_mode = 1;
    game_mode = 2;
    roster_count = 2;
    own_index = 0;
    in_game_humans = 1;
    for (int i = 0; i < 2; ++i) {
      roster[i].id = static_cast<int16_t>(10 + i);
      roster[i].state = 7;
      roster[i].team = static_cast<uint8_t>(i);
      roster[i].chassis = 3;
      roster[i].main_gun = 4;
      roster[i].mounts[0] = roster[i].mounts[1] = 53;
    }
    Clear_Queued_Messages();
  }
};

TEST_F(Anarchy, KilledPilotIsCreditedKeepsNoLightLaserAndComesBackWhenItFires) {
  Player* p = add(new Player(0), HERE);
  local_player = p;
  ASSERT_EQ(p->player_id, 10);
  Set_Primary_Weapon(p, 1, -1);
  Set_Secondary_Weapon(p, 0, 52, 4);
  // An attacker value of 111 is credited to roster id 11 in the kill message below.
  p->last_attacker = 111;
  p->dying_time = 1;
  die_until(p, 36);
  const std::vector<uint8_t> kill = {5, 10, 0, 11, 0};
  bool sent = false;
  for (const auto& m : Queued_Messages()) sent = sent || m == kill;
  EXPECT_TRUE(sent);
  // Death resets the pilot's own roster loadout to main gun 1 and mounts 51 and 0, while the
  // killer's entry stays as it was.
  EXPECT_EQ(roster[0].main_gun, 1);
  EXPECT_EQ(roster[0].mounts[0], 51);
  EXPECT_EQ(roster[0].mounts[1], 0);
  EXPECT_EQ(roster[1].main_gun, 4);  // the killer's untouched
  // The drops are 52 and 53; primary 1 is not among them.
  std::vector<int32_t> items = dropped_items();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<int32_t>{52, 53}));

  // The wreck waits for its pilot, mostly gone.
  die_until(p, 64);
  EXPECT_EQ(p->remove, 0);
  EXPECT_EQ(p->body.hidden, 1);
  EXPECT_EQ(p->parts[5].hidden, 1);
  EXPECT_EQ(p->shield_generator.hidden, 1);
  EXPECT_EQ(p->parts[1].hidden, 0);
  EXPECT_EQ(count_players(), 1);
  // Primary fire on the next step removes the wreck and spawns a fresh local Player. Its mounts
  // follow the reset roster loadout, and the mission goes on.
  controls.bindings[BIND_PRIMARY_FIRE].state = 1;
  p->Die_Step();
  EXPECT_EQ(p->remove, 1);
  EXPECT_EQ(bot_lost, 1);
  EXPECT_EQ(mission_done, 0);
  ASSERT_EQ(count_players(), 2);
  ASSERT_NE(local_player, p);
  auto* fresh = dynamic_cast<Player*>(local_player);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->primary_mounts[0].weapon_type, 1);
  EXPECT_EQ(fresh->secondary_mounts[0].weapon_type, 51);
}

TEST_F(Anarchy, WithoutRegenerationThePilotsMissionEndsWithTheWreck) {
  // With no_regeneration set, the wreck waits past frame 61 until the exit binding ends the
  // mission. No new player appears and the roster loadout is left alone.
  no_regeneration = 1;
  Player* p = add(new Player(0), HERE);
  local_player = p;
  p->last_attacker = 111;
  p->dying_time = 1;
  die_until(p, 61);
  EXPECT_EQ(p->remove, 0);  // waits for the pilot
  controls.bindings[BIND_EXIT_MISSION].state = 1;
  p->Die_Step();
  EXPECT_EQ(p->remove, 1);
  EXPECT_EQ(mission_done, 1);
  EXPECT_EQ(bot_lost, 1);
  EXPECT_EQ(count_players(), 1);
  EXPECT_EQ(roster[0].main_gun, 4);
}

TEST_F(Anarchy, UnfoundEntriesBookNothing) {
  // Each case sets the killer code, own id, own roster state and no_regeneration. It then expects
  // whether a kill goes out, whether the loadout resets and whether the chassis is cleared to 0.
  struct Case {
    const char* what;
    int32_t attacker, own_id, state, no_regen;
    bool kill_sent, reset, out;
  };
  const Case cases[] = {
      {"killed by the other player", 111, 10, 7, 0, true, true, false},
      {"killed by a unit", 5, 10, 7, 0, false, true, false},
      {"killer not in the roster", 199, 10, 7, 0, false, true, false},
      {"own id not in the roster", 111, 77, 7, 0, false, false, false},
      {"computer player out", 111, 10, 9, 1, true, false, true},
      {"computer player with its id not in the roster", 111, 77, 9, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is rebuilt for every case so the roster, lists and messages start over. The last
    // SetUp after the loop leaves state for the framework's own TearDown.
    SetUp();
    no_regeneration = c.no_regen;
    roster[0].state = static_cast<uint8_t>(c.state);
    Player* p = add(new Player(0), HERE);
    p->player_id = static_cast<int16_t>(c.own_id);
    p->last_attacker = c.attacker;
    // A copy of entry 0, so the fields a case must not touch can be compared afterwards.
    const RosterEntry before = roster[0];
    std::memset(kill_matrix, 0, sizeof kill_matrix);
    p->dying_time = 1;
    die_until(p, 36);
    EXPECT_EQ(kill_message_sent(), c.kill_sent);
    EXPECT_EQ(roster[0].main_gun, c.reset ? 1 : before.main_gun);
    EXPECT_EQ(roster[0].mounts[0], c.reset ? 51 : before.mounts[0]);
    EXPECT_EQ(roster[0].mounts[1], c.reset ? 0 : before.mounts[1]);
    EXPECT_EQ(roster[0].chassis, c.out ? 0 : before.chassis);
    // A kill found in the roster is booked once: victim 0, killer 1.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(kill_matrix[k], c.kill_sent && k == 1 ? 1 : 0) << k;
    Free_World_Lists();
    TearDown();
  }
  SetUp();
}

// Units in team lists at offsets from a bot at HERE facing +y.
struct Field {
  Player* self;
  std::vector<Player*> units;
};

// Builds the searching bot on team 0 with identity orientation, then one Player(101) per entry at
// HERE plus its offset, in the list of its team. units[i] matches the i-th entry.
Field field(std::initializer_list<std::pair<int, FixVector>> at) {
  Field f;
  f.self = new Player(0);
  f.self->position = HERE;
  f.self->team = 0;
  Team_List_Add(f.self, &world_lists[0]);
  f.self->parts[0].orientation = mat_identity;
  for (const auto& [team, d] : at) {
    auto* u = new Player(101);
    u->position = vec_add(HERE, d);
    u->team = static_cast<uint8_t>(team);
    Team_List_Add(u, &world_lists[team]);
    f.units.push_back(u);
  }
  return f;
}

TEST_F(Targets, TargetCyclesToTheNextBestAndKeepsItWhenNothingElseIsAhead) {
  // Cosines by hand, over the fast length (largest component plus a quarter of the others):
  // straight ahead 1024; (5000, 10000) 10000 * 1024 / 11250 = 910; (20000, 10000) 455, outside
  // 750.
  Field f = field({{1, {0, 10000, 0}}, {1, {5000, 10000, 0}}, {1, {20000, 10000, 0}}, {1, {0, 70000, 0}},
                   {1, {0, -10000, 0}}});
  Player* self = f.self;
  local_team = 0;
  // The unit 70000 ahead, the one behind and the one at cosine 455 are never picked. Picks cycle
  // between the cosine-1024 and cosine-910 units, best first. A fresh pick sets colour 254 and
  // lock timer 4096.
  self->Select_Next_Target();
  EXPECT_EQ(self->target, f.units[0]);
  EXPECT_EQ(self->target_colour, 254);
  EXPECT_EQ(self->target_lock_timer, 4096);
  self->Select_Next_Target();
  EXPECT_EQ(self->target, f.units[1]);
  self->Select_Next_Target();
  EXPECT_EQ(self->target, f.units[0]);
  // Only the current target ahead: it stays.
  f.units[1]->dying_time = 1;
  self->Select_Next_Target();
  EXPECT_EQ(self->target, f.units[0]);
  // Nothing at all: none.
  self->target = nullptr;
  f.units[0]->dying_time = 1;
  self->Select_Next_Target();
  EXPECT_EQ(self->target, nullptr);
  EXPECT_EQ(self->target_node, nullptr);
}

TEST_F(Targets, HighestTeamListWithACandidateWinsAndTheGiantIsNeverTargeted) {
  Field f = field({{0, {0, 10000, 0}}, {1, {5000, 10000, 0}}});
  local_team = 1;
  f.self->Select_Next_Target();
  // The list-1 unit wins over the one straight ahead in list 0. The colour is 252 here, with the
  // target in local_team's list, against 254 for list 0.
  EXPECT_EQ(f.self->target, f.units[1]);
  EXPECT_EQ(f.self->target_colour, 252);
  f.self->target = nullptr;
  f.units[1]->type = GIANT_WALKER_TYPE;
  f.self->Select_Next_Target();
  EXPECT_EQ(f.self->target, f.units[0]);
  EXPECT_EQ(f.self->target_colour, 254);
  // The aim follows the giant all the same, from the highest list.
  f.self->target = nullptr;
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, f.units[1]);
  EXPECT_EQ(f.self->target_colour, 151);
}

TEST_F(Targets, APlacedMineIsNeverTargetedNorAimedAt) {
  // A mine (team byte 16, kept in list 0) straight ahead; a unit of list 0 off to the side at a
  // cosine of 910 (see above).
  Field f = field({{0, {0, 10000, 0}}, {0, {5000, 10000, 0}}});
  // Only the team byte marks the mine; it stays in list 0.
  f.units[0]->team = 16;
  local_team = 1;
  f.self->Select_Next_Target();
  EXPECT_EQ(f.self->target, f.units[1]);
  f.self->target = nullptr;
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, f.units[1]);
  // The mine alone ahead: nothing.
  f.units[1]->dying_time = 1;
  f.self->Select_Next_Target();
  f.self->target = nullptr;
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, nullptr);
}

TEST_F(Targets, AimFollowsTheTargetElseTheBestAheadElseNothing) {
  Field f = field({{1, {0, 10000, 0}}, {0, {-3000, -9000, 0}}});
  local_team = 0;
  // With no target, aim takes the best unit ahead, with colour 196.
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, f.units[0]);
  EXPECT_EQ(f.self->target_colour, 196);
  f.self->target = f.units[1];  // behind, but chosen
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, f.units[1]);
  f.self->target = nullptr;
  // At 66000 ahead the unit is out of aim range, and with no target nothing is aimed at.
  f.units[0]->position = vec_add(HERE, {0, 66000, 0});
  Find_Aim_Target(f.self);
  EXPECT_EQ(f.self->aim_target, nullptr);
}

TEST_F(Targets, TriggerZoneFiresOnceAndOnlyInside) {
  trigger_zone_count = 2;
  trigger_zones[0] = {200, 203, 3, 12};  // reaches y cells 201..205
  trigger_zones[1] = {197, 200, 3, 13};  // x 197 + 3 is the edge: outside
  // The bot stands in cell (200, 200), inside neither zone, so the two checks fire nothing.
  Player* p = add(new Player(0), {200 * 1024 + 500, 200 * 1024 + 700, 0});
  Clear_Fired_Events();
  Check_Trigger_Zones(p);
  Check_Trigger_Zones(p);
  ASSERT_EQ(Fired_Events().size(), 0u);
  p->position.y = 201 * 1024;
  // In cell y 201 zone 0 fires. Its row is cleared to 0, so the second check does not fire it
  // again, while zone 1 keeps its row.
  Check_Trigger_Zones(p);
  Check_Trigger_Zones(p);
  ASSERT_EQ(Fired_Events().size(), 1u);
  EXPECT_EQ(Fired_Events()[0].row, 12);
  EXPECT_EQ(trigger_zones[0].row, 0);
  EXPECT_EQ(trigger_zones[1].row, 13);
}

TEST_F(Targets, RemovedObjectsLeaveNoTargetAimOrOffer) {
  Field f = field({{1, {0, 10000, 0}}, {1, {0, 12000, 0}}});
  auto* pickup = new WeaponPickup(2);
  List_Push(pickup, world_lists[LIST_EFFECTS]);
  Player* self = f.self;
  self->target = self->target_node = f.units[0];
  self->aim_target = f.units[1];
  self->offered_pickup = pickup;
  // other holds a target that is removed in the same pass as other itself.
  Player* other = f.units[1];
  other->target = f.units[0];
  f.units[0]->remove = 1;
  f.units[1]->remove = 1;
  pickup->remove = 1;
  // One pass clears every pointer self held to a removed object, target_node and the offered
  // pickup included.
  Remove_Dead_Objects();
  EXPECT_EQ(self->target, nullptr);
  EXPECT_EQ(self->target_node, nullptr);
  EXPECT_EQ(self->aim_target, nullptr);
  EXPECT_EQ(self->offered_pickup, nullptr);
}

}  // namespace
}  // namespace playertest
