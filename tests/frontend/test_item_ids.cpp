// The item-id ranges as every check that takes an id from outside sees them: a saved game's or
// a design file's bot, a network loadout, a pickup, and the weapon table. Each id at and beside
// a range's ends goes through all of them.
#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/savegame.h"
#include "frontend/squad.h"
#include "net/roster.h"
#include "objects/weapons.h"

namespace {

enum Kind { NONE, GUN, LAUNCHER, SHIELD, REACTOR };

struct Id {
  int32_t id;
  Kind kind;
};
// Guns 1..10, launchers 50..75, shields 100..102, reactors 103..105.
constexpr Id IDS[] = {{1, GUN},       {10, GUN},      {11, NONE},  {49, NONE},    {50, LAUNCHER},
                      {75, LAUNCHER}, {76, NONE},     {99, NONE},  {100, SHIELD}, {102, SHIELD},
                      {103, REACTOR}, {105, REACTOR}, {106, NONE}, {255, NONE}};

TEST(ItemIds, EveryCheckTakesTheSameIdsInEachPlace) {
  for (const Id& c : IDS) {
    SCOPED_TRACE(testing::Message() << "id " << c.id);
    // A design of chassis 1 with the id in one place, the others empty.
    for (Kind place : {GUN, LAUNCHER, SHIELD, REACTOR}) {
      SCOPED_TRACE(testing::Message() << "place " << place);
      BotLoadout design;
      design.chassis = 1;
      int32_t* slot = place == GUN        ? &design.gun
                      : place == LAUNCHER ? &design.mount[2]
                      : place == SHIELD   ? &design.shield
                                          : &design.reactor;
      *slot = c.id;
      EXPECT_EQ(Design_Valid(design), c.kind == place);
      uint8_t mounts[4] = {};
      const uint8_t id = static_cast<uint8_t>(c.id);
      if (place == LAUNCHER) mounts[2] = id;
      EXPECT_EQ(Loadout_In_Range(1, place == GUN ? id : 0, mounts, place == SHIELD ? id : 0, place == REACTOR ? id : 0),
                c.kind == place);
    }
    const bool weapon = c.kind == GUN || c.kind == LAUNCHER;
    EXPECT_EQ(Pickup_Item_In_Range(c.id), weapon);
    EXPECT_EQ(Weapon_Spec(c.id) != nullptr, weapon);
  }
}

TEST(ItemIds, ChassisTypesRunToSeven) {
  const uint8_t none[4] = {};
  for (int chassis : {0, 7, 8}) {
    SCOPED_TRACE(testing::Message() << "chassis " << chassis);
    BotLoadout design;
    design.chassis = static_cast<uint8_t>(chassis);
    EXPECT_EQ(Design_Valid(design), chassis <= 7);
    EXPECT_EQ(Loadout_In_Range(static_cast<uint8_t>(chassis), 0, none, 0, 0), chassis <= 7);
  }
}

}  // namespace
