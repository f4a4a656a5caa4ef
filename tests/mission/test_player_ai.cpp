// Computer players' AI, one operation at a time on flat ground: when they fire, give a target
// up, retreat, step back, how they choose targets and pickups, and how they steer.
#include <climits>
#include <vector>

#include "mission/profiles.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "render/terrain.h"
#include "tests/mission/player_fixture.h"

namespace playertest {
namespace {

// Two hundred cells of 1024 from the origin on each axis, so every point the tests use stays on
// positive coordinates: 100 cells behind is Y0 - 102400 = 102400, and the far enemy at Y0 - 200000
// sits at 4800.
constexpr int32_t X0 = 200 * 1024, Y0 = 200 * 1024;

class PlayerAi : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    profiles_reset();
    team_count = 2;
  }
  // Tests hand ai_profiles[0] a profile that lives on their own stack, so the profile table is
  // reset before the base teardown runs.
  void TearDown() override {
    profiles_reset();
    PlayerTest::TearDown();
  }

  // A computer bot of chassis 1 at (X0, Y0) facing +y, its parts placed and its guns ready.
  static Player* computer_bot() {
    auto* p = add(new Player(101), {X0, Y0, 0});
    ready(p);
    return p;
  }

  // A network computer player (roster 1 after one human) with this profile.
  Player* network_player(AiProfile* profile) {
    // Roster entry 1 gets the state, team and profile slot that the computer player is checked
    // against; the profile pointer must outlive every call the test makes on the player.
    play_mode = 1;
    roster_count = 2;
    roster[0].state = 7;
    roster[1].state = 9;
    roster[1].team = 0;
    ai_profiles[0] = profile;
    auto* p = add(new Player(1), {X0, Y0, 0});
    ready(p);
    return p;
  }

  static void ready(Player* p) {
    p->Place_Parts();
    // Half of INT_MAX puts every mount well past any refire interval, so each gun counts as
    // recharged, yet leaves room for the timer to grow by a step without overflowing.
    for (WeaponMount& m : p->primary_mounts) m.refire_timer = INT_MAX / 2;
    for (WeaponMount& m : p->secondary_mounts) m.refire_timer = INT_MAX / 2;
  }

  // An enemy unit (a chassis 1 computer bot of team 1) at a point.
  static Player* enemy(FixVector at) {
    auto* e = new Player(101);
    e->position = at;
    e->team = 1;
    // Tests compare this id against the target id the player sends, as in the unit-in-sight case.
    e->net_id = 77;
    // Listing it in team 1's world list is what makes the searches and the attack see it.
    Team_List_Add(e, &world_lists[1]);
    return e;
  }

  static WeaponPickup* pickup(int32_t item, FixVector at) {
    auto* o = new WeaponPickup(item);
    o->position = at;
    // A distinct id, so that the sent target id shows the pickup rather than an enemy was chosen.
    o->net_id = 555;
    List_Push(o, world_lists[LIST_EFFECTS]);
    return o;
  }

  // A ridge of cells across the x axis at rows y0..y1, `height` units of 64 high.
  static void ridge(int row0, int row1, uint8_t height) {
    // Row index is the y coordinate shifted right by 10, and every column of each row is set, so
    // the ridge spans the whole x range.
    for (int y = row0; y <= row1; ++y)
      for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = height;
  }
};

TEST_F(PlayerAi, AComputerPlayerGivesUpItsTargetAfterFourTimesItsSkillInShots) {
  // Skill 7: the 29th shot is one too many (29 > 28); the target stays through the 28th.
  struct Case {
    int32_t shots;
    bool keeps;
  };
  for (const Case& c : {Case{28, true}, Case{29, false}}) {
    SCOPED_TRACE(c.shots);
    Player* p = computer_bot();
    Player* e = enemy({X0, Y0 + 20000, 0});
    ASSERT_EQ(p->skill, 7);
    p->target = e;
    p->ai_mode = AI_ATTACK;
    // shot_count() returns a reference, so the count can be set directly before Attack compares it
    // with four times the skill.
    p->shot_count() = c.shots;
    p->Attack();
    if (c.keeps) {
      EXPECT_EQ(p->target, e);
      EXPECT_EQ(p->ai_mode, AI_ATTACK);
    } else {
      EXPECT_EQ(p->target, nullptr);
      EXPECT_EQ(p->ai_mode, AI_DEFAULT);
      EXPECT_EQ(p->shot_count(), 0);
      EXPECT_EQ(p->net_state.target_id, NO_NET_ID);
      EXPECT_EQ(p->send_now, 1);
    }
    // Clearing and rebuilding the world lists between cases leaves the next case's bot and enemy
    // as the only units.
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(PlayerAi, AComputerPlayerRetreatsWhenItsFirstGunRunsDryUnlessItIsADrone) {
  for (int32_t drone : {0, 1}) {
    SCOPED_TRACE(drone);
    Player* p = computer_bot();
    Player* e = enemy({X0, Y0 + 20000, 0});
    // A drone (remote_owned 1) keeps attacking with an empty first gun; only the other case
    // retreats.
    p->remote_owned = drone;
    p->target = e;
    p->ai_mode = AI_ATTACK;
    p->primary_mounts[0].ammo = 0;
    p->shot_count() = 5;
    p->Attack();
    if (drone) {
      EXPECT_EQ(p->ai_mode, AI_ATTACK);
      EXPECT_EQ(p->target, e);
    } else {
      EXPECT_EQ(p->ai_mode, AI_MODE_TWO);
      EXPECT_EQ(p->net_state.ai_mode, AI_MODE_TWO);
      EXPECT_EQ(p->target, nullptr);
      // 102400 is 100 times 1024, the same span as the 100-cell retreat distance.
      EXPECT_EQ(p->wait_timer, 102400);
      // 100 cells straight behind (it faces +y).
      EXPECT_EQ(p->destination.x, X0);
      EXPECT_EQ(p->destination.y, Y0 - 102400);
      EXPECT_EQ(p->shot_count(), 0);
    }
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(PlayerAi, ATargetAboveTheGunsReachMakesTheBotStepBack) {
  Player* p = computer_bot();
  // Straight ahead and far above: the guns are at their highest already.
  Player* e = enemy({X0, Y0 + 8000, 60000});
  p->target = e;
  p->ai_mode = AI_ATTACK;
  // 256 is taken as the top of the guns' pitch; Attack leaves it unchanged and instead sets a
  // destination 6144, six cells, behind.
  p->torso_pitch = 256;
  p->Attack();
  EXPECT_EQ(p->torso_pitch, 256);
  EXPECT_EQ(p->destination.x, X0);
  EXPECT_EQ(p->destination.y, Y0 - 6144);
  EXPECT_EQ(p->net_state.destination.y, Y0 - 6144);
}

TEST_F(PlayerAi, GroundBetweenGunAndTargetStopsTheFireAndAUnitBetweenDoesNot) {
  struct Case {
    const char* what;
    bool ridge, unit_between, fires;
  };
  const Case cases[] = {
      {"clear", false, false, true},
      {"ridge", true, false, false},
      {"unit between", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Heights are cleared before each case, and again after the loop, so a ridge never leaks into
    // the next case or test.
    std::fill(std::begin(terrain_heights), std::end(terrain_heights), uint8_t{0});
    // With Y0 = 204800 the rows are 212800 >> 10 = 207 through 214800 >> 10 = 209; the bot stands
    // on row 200 and the enemy on row 219.
    if (c.ridge) ridge((Y0 + 8000) >> 10, (Y0 + 10000) >> 10, 120);  // 7680 high, 8 to 10 cells ahead
    Player* p = computer_bot();
    Player* e = enemy({X0, Y0 + 20000, 0});
    if (c.unit_between) {
      Player* between = enemy({X0, Y0 + 10000, 0});
      // Changed to team 0 after being listed, so e stays the only team 1 unit in the line of fire.
      between->team = 0;
    }
    p->target = e;
    p->ai_mode = AI_ATTACK;
    p->Attack();
    // A shot raises the count to 1 and resets the mount's refire timer to 0; a blocked shot leaves
    // both untouched.
    EXPECT_EQ(p->shot_count(), c.fires ? 1 : 0);
    EXPECT_EQ(p->primary_mounts[1].refire_timer == 0, c.fires);
    EXPECT_EQ(trace_probe, 0);
    Free_World_Lists();
    Init_World_Lists();
  }
  std::fill(std::begin(terrain_heights), std::end(terrain_heights), uint8_t{0});
}

TEST_F(PlayerAi, LaunchersFireInTheNarrowConeAndGunsInTheWideOne) {
  // The light rapidfire recharges, so it fires whenever it may. A target 20000 ahead and 2000
  // to the side lies about 100 of 1024 off the axis: guns yes, launchers no.
  struct Case {
    int32_t side;
    bool guns, launcher;
  };
  // Side 0 is on the axis, 2000 falls inside the wide cone only, and 8000 is outside both.
  for (const Case& c : {Case{0, true, true}, Case{2000, true, false}, Case{8000, false, false}}) {
    SCOPED_TRACE(c.side);
    Player* p = computer_bot();
    // Secondary mount 0 is refitted with item 66, so ready() is called again to prime the new
    // mount's refire timer.
    Set_Secondary_Weapon(p, 0, 66, -1);
    ready(p);
    Player* e = enemy({X0 + c.side, Y0 + 20000, 0});
    p->target = e;
    p->ai_mode = AI_ATTACK;
    p->Attack();
    EXPECT_EQ(p->primary_mounts[0].refire_timer == 0, c.guns);
    EXPECT_EQ(p->secondary_mounts[0].refire_timer == 0, c.launcher);
    EXPECT_EQ(fire_target, nullptr);
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(PlayerAi, OnTheFullMapANetworkComputerPlayerChasesTheNearestEnemyAnywhere) {
  AiProfile profile;
  Player* p = network_player(&profile);
  // Both out of the units' own search range; the nearer one is behind.
  enemy({X0, Y0 - 200000, 0})->net_id = 81;
  enemy({X0, Y0 + 300000, 0})->net_id = 82;
  p->Run_AI();
  ASSERT_NE(p->target, nullptr);
  EXPECT_EQ(p->target->net_id, 81);
  EXPECT_EQ(p->ai_mode, AI_ATTACK);
  // net_state still holds the mode from before the switch, while the unit-in-sight case below
  // sends AI_ATTACK.
  EXPECT_EQ(p->net_state.ai_mode, AI_DEFAULT);  // the mode before the switch
  EXPECT_EQ(p->net_state.target_id, 81);
  // 10240 short of it, on the line from the bot.
  EXPECT_EQ(p->destination.x, X0);
  // Y0 - 200000 + 10240 = 15040, which is 10240 short of the enemy on the bot's side.
  EXPECT_EQ(p->destination.y, Y0 - 200000 + 10240);
}

TEST_F(PlayerAi, WithoutTheFullMapANetworkComputerPlayerFindingNothingWandersWithoutLimit) {
  AiProfile profile;
  Player* p = network_player(&profile);
  // With this mode the distant enemy is not found, so Run_AI falls back to wandering.
  net_map_mode = 1;
  enemy({X0, Y0 - 200000, 0});
  p->Run_AI();
  EXPECT_EQ(p->target, nullptr);
  EXPECT_EQ(p->ai_mode, AI_WANDER);
  EXPECT_EQ(p->wait_timer, WAIT_FOREVER);
  // 204800 is 200 cells of 1024.
  EXPECT_EQ(p->wander_range, 204800);
  EXPECT_EQ(p->arrived, 1);
}

TEST_F(PlayerAi, AUnitInSightBecomesTheTargetWithModeOneSent) {
  AiProfile profile;
  Player* p = network_player(&profile);
  enemy({X0, Y0 + 30000, 0});
  p->Run_AI();
  ASSERT_NE(p->target, nullptr);
  EXPECT_EQ(p->target->net_id, 77);
  EXPECT_EQ(p->ai_mode, AI_ATTACK);
  EXPECT_EQ(p->net_state.ai_mode, AI_ATTACK);
  // Y0 + 30000 - 10240: the same 10240 stand-off as for the far target.
  EXPECT_EQ(p->destination.y, Y0 + 30000 - 10240);
}

TEST_F(PlayerAi, ANetworkComputerPlayerSeeksOnlyAPickupItsProfileWants) {
  // It holds the light laser (1) and prefers the heavy combat laser (3).
  AiProfile profile;
  // The profile lists 3 before 1, so a pickup of item 3 ranks above the light laser the bot
  // already holds.
  profile.primary[0] = 3;
  profile.primary[1] = 1;
  struct Case {
    const char* what;
    int32_t item;
    FixVector at;
    int32_t pickup_timer;
    bool computer_bot, chosen;
  };
  const Case cases[] = {
      {"wanted, ahead", 3, {X0, Y0 + 20000, 0}, 0, false, true},
      {"wanted, to the side", 3, {X0 + 20000, Y0, 0}, 0, false, true},
      {"not listed", 2, {X0, Y0 + 20000, 0}, 0, false, false},
      {"straight behind", 3, {X0, Y0 - 20000, 0}, 0, false, false},
      {"out of reach", 3, {X0, Y0 + 70000, 0}, 0, false, false},
      {"pickups paused", 3, {X0, Y0 + 20000, 0}, 1024, false, false},
      {"a computer bot", 3, {X0, Y0 + 20000, 0}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player* p = c.computer_bot ? computer_bot() : network_player(&profile);
    // Every case needs the bot to hold item 1, since whether a pickup is wanted is judged against
    // the gun already carried.
    ASSERT_EQ(p->primary_mounts[0].weapon_type, 1);
    p->pickup_timer = c.pickup_timer;
    WeaponPickup* o = pickup(c.item, c.at);
    EXPECT_EQ(Seek_Pickup(p), c.chosen ? 1 : 0);
    if (c.chosen) {
      EXPECT_EQ(p->target, o);
      EXPECT_EQ(p->ai_mode, AI_MODE_TWO);
      EXPECT_EQ(p->wait_timer, 102400);
      EXPECT_EQ(p->destination.x, c.at.x);
      EXPECT_EQ(p->destination.y, c.at.y);
      EXPECT_EQ(p->net_state.target_id, 555);
    } else {
      EXPECT_EQ(p->target, nullptr);
    }
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(PlayerAi, ANetworkComputerPlayerTakesTheGunItWasAfterAndSearchesAgain) {
  AiProfile profile;
  profile.primary[0] = 3;
  profile.primary[1] = 1;
  Player* p = network_player(&profile);
  WeaponPickup* o = pickup(3, {X0, Y0, 0});
  ASSERT_EQ(Seek_Pickup(p), 1);
  // Set by hand, as if the bot had driven over the pickup, so that Update takes the gun.
  p->touched_pickup = o;
  p->Update();
  EXPECT_EQ(p->primary_mounts[0].weapon_type, 3);
  EXPECT_EQ(o->remove, 1);
  EXPECT_EQ(p->ai_mode, AI_DEFAULT);
  EXPECT_EQ(p->net_state.target_id, NO_NET_ID);
}

TEST_F(PlayerAi, ATargetThatGoesIsNeverLeftBehindInTheComputerPlayer) {
  AiProfile profile;
  profile.primary[0] = 3;
  Player* p = network_player(&profile);
  WeaponPickup* o = pickup(3, {X0, Y0 + 20000, 0});
  ASSERT_EQ(Seek_Pickup(p), 1);
  o->remove = 1;  // another bot took it
  // This pass must clear the player's target pointer; otherwise the target would point at a freed
  // object.
  Remove_Dead_Objects();
  EXPECT_EQ(p->target, nullptr);
  p->Run_AI();  // the pickup mode searches again and finds nothing
  EXPECT_EQ(p->target, nullptr);

  Player* e = enemy({X0, Y0 + 20000, 0});
  p->target = e;
  p->ai_mode = AI_ATTACK;
  e->remove = 1;
  Remove_Dead_Objects();
  EXPECT_EQ(p->target, nullptr);
}

TEST_F(PlayerAi, NoPickupReachedInTimeSendsTheBotWanderingWithPickupsPaused) {
  AiProfile profile;
  Player* p = network_player(&profile);
  p->ai_mode = AI_MODE_TWO;
  p->wait_timer = 100;
  p->Run_AI();
  EXPECT_EQ(p->ai_mode, AI_WANDER);
  // 20480 is 20 times 1024.
  EXPECT_EQ(p->pickup_timer, 20480);
  EXPECT_EQ(p->wait_timer, WAIT_FOREVER);
  EXPECT_EQ(p->wander_range, 204800);
}

TEST_F(PlayerAi, SteeringArrivesCloserForANetworkComputerPlayerAndDrivesAtFullPower) {
  AiProfile profile;
  struct Case {
    bool network;
    int32_t ahead;
    bool arrived;
    int32_t throttle;
  };
  // Drive share 100 and speed factor 1024: (128 x 200 x 5) >> 10 = 125, reversed -125 (the
  // shift rounds toward minus infinity).
  const Case cases[] = {
      {true, 2047, true, 125}, {true, 2049, false, 125}, {false, 5119, true, 125},
      {false, 5121, false, 125}, {false, -6000, false, -125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.network << " " << c.ahead);
    Player* p = c.network ? network_player(&profile) : computer_bot();
    p->reactor.drive_share = 100;
    p->speed_factor = 1024;
    p->destination = {X0, Y0 + c.ahead, 0};
    p->arrived = 0;
    p->Steer_To(0);
    EXPECT_EQ(p->arrived, c.arrived ? 1 : 0);
    EXPECT_EQ(p->throttle, c.throttle);
    EXPECT_EQ(p->turn_rate, 0);
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(PlayerAi, ADropAheadWhileGoingForAPickupDropsItAndPausesPickups) {
  AiProfile profile;
  profile.primary[0] = 3;
  Player* p = network_player(&profile);
  pickup(3, {X0, Y0 + 20000, 0});
  ASSERT_EQ(Seek_Pickup(p), 1);
  p->blocked = 1;
  p->wander_range = 4096;
  p->Steer_To(0);
  EXPECT_EQ(p->target, nullptr);
  // The pause here is 50 times 1024, longer than the 20480 pause set when a pickup timer runs out.
  EXPECT_EQ(p->pickup_timer, 51200);
  EXPECT_EQ(p->ai_mode, AI_WANDER);
  EXPECT_EQ(p->destination.x, X0 + 4096);  // to its right
  // The wait is 30720 plus a random share of at most 63 << 10 = 64512, so only the bounds are
  // checked.
  EXPECT_GE(p->wait_timer, 30720);
  EXPECT_LE(p->wait_timer, 30720 + (63 << 10));
}

TEST_F(PlayerAi, AComputerPlayerStandsWhileItWaits) {
  Player* p = computer_bot();
  p->speed = 700;
  p->wait_timer = 4096;
  p->Wait();
  EXPECT_EQ(p->speed, 0);
  // Wait counts down by one time step and zeroes the speed while it does.
  EXPECT_EQ(p->wait_timer, 4096 - time_step);
}

}  // namespace
}  // namespace playertest
