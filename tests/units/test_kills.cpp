// The pilot's kill count: a unit of every enemy kind, destroyed by each kind of the pilot's
// weapons (a mount carrying a player's owner id), is credited to the pilot once it is gone; and
// units still dying when the mission ends count too.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "mission/mission.h"
#include "mission/scripts.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/fire.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "render/terrain.h"
#include "tests/support/still_units.h"
#include "tests/units/units_fixture.h"
#include "units/factory.h"

namespace {

using unittest::UnitsTest;

constexpr int32_t CELL = 1024;
constexpr int32_t PILOT = 100;  // the owner id of the single player's mounts: player 0 + 100
constexpr FixVector AT = {200 * CELL, 200 * CELL, 0};
constexpr int32_t UNIT_ID = 700;
constexpr int MAX_FRAMES = 3000;  // some three minutes of nominal frames

// How the pilot brings each weapon to bear: level from a few cells off, or from above for the
// shells that fall onto their target, or dropped in a walker's path for the mines.
enum class Aim { Level, Above, InThePath };

struct Weapon {
  int32_t id;
  const char* kind;
  Aim aim;
  int32_t cells;  // how far off it is fired level, beyond the unit's own reach
};
// The guided missiles and the nova arm only some cells out of the muzzle.
constexpr Weapon WEAPONS[] = {
    {1, "laser bolt", Aim::Level, 8},         {4, "cannon ray", Aim::Level, 8},
    {8, "plasma bolt", Aim::Level, 8},        {51, "rocket", Aim::Level, 8},
    {54, "homing missile", Aim::Level, 30},   {55, "radar missile", Aim::Level, 30},
    {56, "nuclear missile", Aim::Level, 30},  {57, "mortar shell", Aim::Above, 3},
    {58, "fuel-air shell", Aim::Above, 3},    {59, "nova blast", Aim::Level, 30},
    {61, "mine", Aim::InThePath, 0},          {62, "rolling mine", Aim::InThePath, 0},
    {63, "flame", Aim::Level, 8},             {64, "howitzer shell", Aim::Level, 8},
};

struct Kind {
  int32_t type;
  const char* name;
  // Sent north over a mine, it treads on it. Turrets, the beacon and aircraft do not walk,
  // and the mantis steps round what lies in its way.
  bool treads_on_mines;
};
constexpr Kind KINDS[] = {
    {0, "light walker", true},  {3, "four-legged walker", true}, {9, "worker", true},
    {12, "hover craft", false}, {15, "gun turret", false},       {18, "scorpion", true},
    {19, "seeth", true},        {20, "mantis", false},            {23, "gunship", false},
    {28, "heavy walker", true}, {32, "beacon", false},
};

class Kills : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    Init_Damage_Table();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    play_mode = 0;
    game_mode = 1;
    team_count = 2;
    roster[0].team = 0;
    unlimited_ammo = 1;
  }

  // One mission frame's object passes.
  static void frame_passes() {
    Remove_Dead_Objects();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }

  // A fresh world with one enemy unit of the type at AT, its body all but spent so that the
  // test's time goes on the path of the kill, not on wearing the unit down. A walker sent over
  // a mine walks north across AT; every other unit holds its ground.
  static Bot* enemy(int32_t type, bool walking) {
    Free_World_Lists();
    Init_World_Lists();
    kill_counts[0] = 0;
    // Flat ground again: the last case's blasts left craters.
    std::fill(std::begin(terrain_heights), std::end(terrain_heights), 0);
    if (walking) {
      scripts_reset();
      bot_scripts[1 * NUM_BOT_SCRIPTS] = {SCRIPT_GO, 0, 0};
      bot_scripts[2 * NUM_BOT_SCRIPTS] = {SCRIPT_PATROL_WAIT, 1 << 30, 0};
      waypoints[0] = {AT.x, AT.y + 60 * CELL, 0};
    } else {
      stillunits::Hold_Units();
    }
    return place(type, walking ? vec_add(AT, {0, -12 * CELL, 0}) : AT, UNIT_ID);
  }

  // An enemy unit of the type, as a mission's layout sets it down.
  static Bot* place(int32_t type, FixVector at, int32_t id) {
    Bot* u = Create_Bot(type);
    if (!u) return nullptr;
    u->position = at;
    if (Is_Flying_Type(type)) u->position.z += 5 * CELL;
    u->team = 1;
    u->type = static_cast<uint16_t>(type);
    u->net_id = id;
    u->script_slot = 0;
    Team_List_Add(u, &world_lists[1]);
    u->body.damage = u->body.damage_limit - std::min(u->body.damage_limit / 16, 400);
    return u;
  }
};

TEST_F(Kills, EachWeaponKindKillsEachEnemyKindAndThePilotIsCreditedOnce) {
  WeaponMount mount;
  for (const Weapon& w : WEAPONS)
    for (const Kind& k : KINDS) {
      if (w.aim == Aim::InThePath && !k.treads_on_mines) continue;
      SCOPED_TRACE(std::string(w.kind) + " at a " + k.name);
      Bot* unit = enemy(k.type, w.aim == Aim::InThePath);
      ASSERT_NE(unit, nullptr);
      mount.Release_Sounds();
      mount.Set_Type(w.id);
      mount.owner_id = PILOT;
      int frame = 0, fired = 0;
      for (; frame < MAX_FRAMES && Find_Object_By_Id(UNIT_ID); ++frame) {
        frame_passes();
        unit = static_cast<Bot*>(Find_Object_By_Id(UNIT_ID));
        if (!unit || unit->dying_time != 0) continue;
        // Aimed afresh each time at the body as it stands (aircraft drift).
        const FixVector body = unit->body.position;
        // Off the exact cell grid, so that no step starts on the face of a box.
        FixVector from = vec_add(body, {0, -w.cells * CELL - unit->radius - 333, 0});
        FixVector ahead = {0, FIX_ONE, 0}, up = {0, 0, FIX_ONE};
        if (w.aim == Aim::Above) {
          from = vec_add(body, {0, 0, w.cells * CELL + unit->radius + 333});
          ahead = {0, 0, -FIX_ONE};
          up = {0, FIX_ONE, 0};
        } else if (w.aim == Aim::InThePath) {
          // Dropped ahead of the walker, once.
          if (fired) continue;
          from = {AT.x, AT.y, terrain_height(AT.x, AT.y) + 2 * CELL};
        }
        mount.position = from;
        mount.orientation = {vec_cross(ahead, up), ahead, up};
        mount.refire_timer = mount.refire_interval;
        fire_target = unit;
        fired += mount.Fire();
        fire_target = nullptr;
      }
      EXPECT_GT(fired, 0);
      EXPECT_EQ(Find_Object_By_Id(UNIT_ID), nullptr) << "still standing after " << frame << " frames";
      EXPECT_EQ(kill_counts[0], 1);
    }
  mount.Release_Sounds();
}

// The mission ends while the last unit the pilot destroyed is still in its death sequence: it
// is counted, once, and neither a unit he only damaged nor a pilot's own bot is.
TEST_F(Kills, AUnitStillDyingWhenTheMissionEndsIsCounted) {
  stillunits::Hold_Units();
  kill_counts[0] = 0;
  Bot* dying = place(0, AT, 701);
  Bot* hurt = place(0, vec_add(AT, {20 * CELL, 0, 0}), 706);
  Bot* removed = place(0, vec_add(AT, {40 * CELL, 0, 0}), 711);
  ASSERT_TRUE(dying && hurt && removed);
  for (Bot* u : {dying, hurt, removed}) u->last_attacker = PILOT;
  dying->dying_time = 5 * 1024;
  removed->dying_time = 30 * 1024;
  removed->remove = 1;
  Remove_Dead_Objects();  // the one whose death is over is counted as it goes
  EXPECT_EQ(kill_counts[0], 1);
  // A player's bot (network id above 10000) dying at the end is no unit of the count.
  Bot* own = place(0, vec_add(AT, {60 * CELL, 0, 0}), 10100);
  own->dying_time = 1024;
  own->last_attacker = PILOT;
  Credit_Dying_Units();
  EXPECT_EQ(kill_counts[0], 2);
}

}  // namespace
