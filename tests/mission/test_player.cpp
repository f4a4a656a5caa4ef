// The player's bot: the chassis it builds, its weight rule, controls, pickups, walk pose,
// movement, collisions, respawn and dropped weapons.
#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/dosfs.h"
#include "objects/pickup.h"
#include "objects/unit_index.h"
#include "tools/datagen.h"
#include "tools/sound_writer.h"
#include "objects/world.h"
#include "tests/mission/player_fixture.h"

namespace playertest {
namespace {

// Counts the nodes of one world list that hold an object; a node with a null object is not
// counted.
int count_list(int list) {
  int n = 0;
  for (ObjectListNode* node = world_lists[list]; node; node = node->next)
    if (node->object) ++n;
  return n;
}

// Collects only the weapon pickups from the effects list and skips every other effect there.
std::vector<WeaponPickup*> pickups() {
  std::vector<WeaponPickup*> out;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]; n; n = n->next)
    if (auto* p = dynamic_cast<WeaponPickup*>(n->object)) out.push_back(p);
  return out;
}

using Players = PlayerTest;

TEST_F(Players, ComputerBotCodesBuildEachChassisAsTabled) {
  struct Row {
    int32_t chassis, secondaries, primaries, radius, body_model, hit_points, torso, mass, armour, damping, run, thresh,
        turret, footstep, box_min_z, box_max_z;
  };
  // One row per chassis 1 to 7, with every value the constructor sets from its table.
  const Row rows[] = {
      {1, 1, 2, 1000, 300, 4096, 304, 1024, 2, 150, 425, 400, 0, 38, -1280, 768},
      {2, 2, 2, 1300, 319, 5120, 322, 3072, 2, 175, 425, 400, 0, 38, -1792, 1280},
      {3, 2, 2, 2000, 440, 6144, 445, 1024, 2, 190, 520, 400, 1, 38, -2816, 1792},
      {4, 3, 2, 2500, 605, 9216, 606, 3072, 1, 210, 232, 6000, 1, 39, -2560, 2560},
      {5, 3, 2, 3000, 613, 7168, 615, 1024, 1, 100, 300, 400, 1, 38, -2560, 2560},
      {6, 4, 2, 4000, 624, 8192, 627, 1024, 1, 200, 350, 4000, 1, 39, -3584, 2560},
      {7, 4, 4, 4000, 929, 9216, 933, 1024, 1, 250, 508, 4000, 1, 39, -2560, 2560},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chassis);
    // Codes 101 to 107 build computer-controlled bots whose chassis is the code minus 100; code 0
    // builds a human bot from the squad design instead.
    Player p(100 + r.chassis);
    EXPECT_EQ(p.controller, CONTROLLER_COMPUTER);
    EXPECT_EQ(p.chassis, r.chassis);
    EXPECT_EQ(p.secondary_count, r.secondaries);
    EXPECT_EQ(p.primary_count, r.primaries);
    EXPECT_EQ(p.radius, r.radius);
    EXPECT_EQ(p.body.model, r.body_model);
    EXPECT_EQ(p.body.damage_limit, r.hit_points);
    EXPECT_EQ(p.parts[0].model, r.torso);
    EXPECT_EQ(p.mass, r.mass);
    EXPECT_EQ(p.armour_class, r.armour);
    EXPECT_EQ(p.damping, r.damping);
    EXPECT_EQ(p.run_correction, r.run);
    EXPECT_EQ(p.threshold, r.thresh);
    EXPECT_EQ(p.has_turret, r.turret);
    EXPECT_EQ(p.footstep_sound, r.footstep);
    EXPECT_EQ(p.box_min.z, r.box_min_z);
    EXPECT_EQ(p.box_max.z, r.box_max_z);
    // Computer bots take roster index 255, while a human built from code 0 takes 0.
    EXPECT_EQ(p.roster_index, 255);
    EXPECT_EQ(p.climb_limit, 700);
    // The chase distance is the radius plus 8192: for chassis 1, 1000 + 8192 = 9192.
    EXPECT_EQ(p.chase_distance, r.radius + 8192);
    EXPECT_EQ(p.shield_item, 102);
    EXPECT_EQ(p.reactor_item, 105);
    EXPECT_EQ(p.parts[FIRST_COCKPIT_PART].model, 330);
    EXPECT_EQ(p.parts[31].model, 335);
    // Every main mount carries the light laser, every secondary one an 18-pack.
    for (int m = 0; m < r.primaries; ++m) EXPECT_EQ(p.primary_mounts[m].weapon_type, 1);
    for (int m = 0; m < r.secondaries; ++m) EXPECT_EQ(p.secondary_mounts[m].weapon_type, 51);
    // The animation set comes from PLAYER_ANIMATION_SLOTS, indexed by chassis minus one.
    EXPECT_EQ(p.animation, animation_sets[PLAYER_ANIMATION_SLOTS[r.chassis - 1]]);
  }
  // The long-legged chassis: different models for its two thighs, its last leg parts hidden.
  Player five(105);
  EXPECT_EQ(five.parts[5].model, 616);
  EXPECT_EQ(five.parts[6].model, 619);
  EXPECT_EQ(five.parts[11].hidden, 1);
  EXPECT_EQ(five.parts[12].hidden, 1);
  EXPECT_EQ(five.parts[10].hidden, 0);
  // The mounts: main mount 0 right and low, 3 left and high; secondaries from the walk set.
  Player seven(107);
  EXPECT_EQ(seven.primary_mounts[0].offset.x, 256);
  EXPECT_EQ(seven.primary_mounts[0].offset.z, -133);
  EXPECT_EQ(seven.primary_mounts[3].offset.x, -256);
  EXPECT_EQ(seven.primary_mounts[3].offset.z, 122);
  // The secondary mounts take their offsets from the walk set: mount 2 of chassis 7 copies part 12
  // of frame 15 in animation set 10.
  EXPECT_EQ(seven.secondary_mounts[2].offset.x, animation_sets[10]->frames[15][12].offset.x);
  EXPECT_EQ(seven.secondary_mounts[2].offset.z, animation_sets[10]->frames[15][12].offset.z);
}

// current_bot selects squad[2]'s design. Its chassis byte 0 yields chassis 1, and a human gets
// climb limit 0 where a computer bot gets 700.
TEST_F(Players, DesignWithoutChassisBuildsChassisOne) {
  current_bot = 2;
  squad[2].chassis = 0;
  Player p(0);
  EXPECT_EQ(p.controller, CONTROLLER_HUMAN);
  EXPECT_EQ(p.chassis, 1);
  EXPECT_EQ(p.climb_limit, 0);
  EXPECT_EQ(p.roster_index, 0);
  squad[2].chassis = 9;  // a corrupt byte is held to 7
  EXPECT_EQ(Player(0).chassis, 7);
}

TEST_F(Players, WeightsCountLoadsAndSetTheSpeedFactor) {
  // Every item weighs nothing at first, so only the weights set below count toward the total.
  for (InventoryItem& item : inventory) item.weight = 0;
  Player p(0);  // the default design on chassis 1 (allowance 4500)
  p.reactor.output = 100;

  // 4500 kg at 100 output: q = 13000 * 1024 / 9000 = 1479, the factor half of it.
  inventory[1].weight = 4500;
  EXPECT_TRUE(Set_Weights(&p));
  EXPECT_EQ(p.total_weight, 4500);
  // 1479 / 2 rounds down to 739.
  EXPECT_EQ(p.speed_factor, 739);

  // Overweight: q = 13000 * 1024 / 18000 = 739; a human gets a quarter of it.
  inventory[1].weight = 13500;
  // Set_Weights returns false once the total passes the allowance, and the speed factor falls with
  // it.
  EXPECT_FALSE(Set_Weights(&p));
  EXPECT_EQ(p.speed_factor, 739 / 4);
  Player computer(101);
  computer.reactor.output = 100;
  EXPECT_FALSE(Set_Weights(&computer));
  // An overweight computer bot gets half of q, 739 / 2 = 369, where a human gets a quarter.
  EXPECT_EQ(computer.speed_factor, 739 / 2);

  // A launcher at half its load counts half; a recharging weapon counts whole however empty.
  inventory[1].weight = 0;
  inventory[51].weight = 800;
  WeaponMount& launcher = p.secondary_mounts[0];
  ASSERT_EQ(launcher.weapon_type, 51);
  launcher.ammo = launcher.max_ammo / 2;
  Set_Weights(&p);
  // The weight scales by ammo over max_ammo with integer division, so half the load gives half of
  // 800.
  EXPECT_EQ(p.total_weight, 800 * (launcher.max_ammo / 2) / launcher.max_ammo);
  launcher.recharges = 1;
  launcher.ammo = 0;
  Set_Weights(&p);
  // With recharges set, the full 800 counts even at ammo 0.
  EXPECT_EQ(p.total_weight, 800);

  // An id beyond the item table (a damaged roster byte) weighs nothing.
  p.primary_mounts[0].weapon_type = 200;
  p.shield_item = 250;
  Set_Weights(&p);
  EXPECT_EQ(p.total_weight, 800);
}

TEST_F(Players, DestructorReleasesItsOwnFootstepOnly) {
  // A running sound manager with the two footsteps on file.
  const std::string dos = datagen::dos_name_of_host_path(dir_.string());
  ASSERT_EQ(dos_chdir(dos.c_str()), 0);
  // data_dirs is saved first. The Restore object then puts it back and resets the sound manager
  // when the test function returns, including an early return from a failed ASSERT.
  std::vector<std::string> saved(std::begin(data_dirs), std::end(data_dirs));
  for (std::string& d : data_dirs) d = dos;
  ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
  sound_reset();
  testing::internal::CaptureStdout();
  Init_Game_Sound();
  testing::internal::GetCapturedStdout();
  datagen::Pcm pcm;
  pcm.values.assign(200, 8000);
  for (int n : {38, 39}) {
    const std::string name = "step" + std::to_string(n) + ".wav";
    ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / name).string(), pcm));
    Set_Sound_File(n, name.c_str());
  }
  struct Restore {
    std::vector<std::string> dirs;
    ~Restore() {
      sound_reset();
      for (size_t i = 0; i < dirs.size(); ++i) data_dirs[i] = dirs[i];
    }
  } restore{saved};
  // Building a Player raises the request count of its chassis' footstep sound by one: sound 38 for
  // chassis 1, sound 39 for chassis 4, as in the chassis table.
  const int16_t steps38 = sound_requests[38], steps39 = sound_requests[39];
  auto* light = new Player(101);
  auto* heavy = new Player(104);
  EXPECT_EQ(sound_requests[38], steps38 + 1);
  EXPECT_EQ(sound_requests[39], steps39 + 1);
  // Deleting the light bot releases sound 38 only, and the heavy bot's hold on 39 stays until it
  // is deleted too.
  delete light;
  EXPECT_EQ(sound_requests[38], steps38);
  EXPECT_EQ(sound_requests[39], steps39 + 1);
  delete heavy;
  EXPECT_EQ(sound_requests[39], steps39);
}

TEST_F(Players, ComputerAndDroneBotsLeaveTheRosterAlone) {
  play_mode = 0;
  // Filling the roster with 0xAA makes any write by a fit show up as a changed byte.
  std::memset(static_cast<void*>(roster), 0xAA, sizeof roster);
  Player computer(101);
  Player drone(101);
  drone.roster_index = NO_ROSTER_SLOT;  // a killed drone's
  Set_Primary_Weapon(&computer, 2, -1);
  Set_Secondary_Weapon(&computer, 0, 52, -1);
  Set_Primary_Weapon(&drone, 3, -1);
  Set_Secondary_Weapon(&drone, 0, 53, -1);
  // No entry is touched by either the computer bot or the drone.
  for (const RosterEntry& e : roster) {
    EXPECT_EQ(e.main_gun, 0xAA);
    EXPECT_EQ(e.mounts[0], 0xAA);
  }
  // A human's entry takes the fit.
  Player human(0);
  // The human bot built from code 0 has roster index 0, so its fit lands in roster[0].
  Set_Primary_Weapon(&human, 5, -1);
  EXPECT_EQ(roster[0].main_gun, 5);
}

// A chassis-1 human standing on flat ground, simulated here, in the cockpit view.
class Controlled : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    p = add(new Player(0));
    local_player = p;
    p->reactor.shield_share = 48;
    p->reactor.weapon_share = 48;  // the drive gets 100 - 12 - 12 = 76
    p->speed_factor = 1024;
    view_mode = 0;
  }
  // After each Update the bindings' states are copied into previous_state, so the next frame can
  // tell a held key from a new press; the pickup test depends on this.
  void frame() {
    p->Update();
    for (int b = 0; b < NUM_BINDINGS; ++b) controls.previous_state[b] = controls.bindings[b].state;
  }
  Player* p = nullptr;
};

// A full stick gives turn rate -81 or 81 with the sign inverted, and throttle 110 for axis 1
// pushed to -128.
TEST_F(Controlled, StickGivesTurnRateAndThrottle) {
  struct Case {
    int32_t axis0, axis1, turn, throttle;
  };
  for (const Case& c : {Case{128, 0, -81, 0}, Case{-128, 0, 81, 0}, Case{0, -128, 0, 110}, Case{0, 128, 0, -110}}) {
    controls.axes[0] = c.axis0;
    controls.axes[1] = c.axis1;
    frame();
    EXPECT_EQ(p->turn_rate, c.turn) << c.axis0;
    EXPECT_EQ(p->throttle, c.throttle) << c.axis1;
  }
}

// While the pitch-turret binding is held, axis 1 moves torso_pitch instead (50 gives 200, 64 gives
// 256) and the throttle keeps its last value of 110.
TEST_F(Controlled, PitchTurretFreezesTheThrottle) {
  controls.axes[1] = -128;
  frame();
  ASSERT_EQ(p->throttle, 110);
  controls.bindings[BIND_PITCH_TURRET].state = 1;
  controls.axes[1] = 50;
  frame();
  EXPECT_EQ(p->throttle, 110);
  EXPECT_EQ(p->torso_pitch, 200);  // the stick raises the guns instead
  controls.axes[1] = 64;
  frame();
  EXPECT_EQ(p->throttle, 110);
  EXPECT_EQ(p->torso_pitch, 256);
}

TEST_F(Controlled, PickupOnTheFireKeyDoesNotFire) {
  // Fire and primary pickup share key 0x39, so one press raises both bindings.
  for (int b : {BIND_PRIMARY_FIRE, BIND_PICKUP_PRIMARY}) set_binding(&controls.bindings[b], SOURCE_KEY, 0x39);
  auto* pickup = new WeaponPickup(2);
  pickup->position = p->position;
  // Ammo -1 is the value that pickups placed at a pickup point carry (see the drop rules below).
  pickup->weapon.ammo = -1;
  List_Push(pickup, world_lists[LIST_EFFECTS]);
  const int projectiles = count_list(LIST_PROJECTILES);

  p->touched_pickup = pickup;
  controls.bindings[BIND_PRIMARY_FIRE].state = controls.bindings[BIND_PICKUP_PRIMARY].state = 1;
  // The pickup wins that frame: weapon 2 goes into mount 0, the pickup is marked for removal, and
  // the old weapon is dropped.
  frame();
  EXPECT_EQ(p->primary_mounts[0].weapon_type, 2);
  EXPECT_EQ(pickup->remove, 1);
  // The old light laser lies beside the bot.
  bool dropped = false;
  for (WeaponPickup* w : pickups()) dropped = dropped || (w != pickup && w->item == 1);
  EXPECT_TRUE(dropped);
  frame();  // still held
  EXPECT_EQ(count_list(LIST_PROJECTILES), projectiles);
  controls.bindings[BIND_PRIMARY_FIRE].state = controls.bindings[BIND_PICKUP_PRIMARY].state = 0;
  frame();
  controls.bindings[BIND_PRIMARY_FIRE].state = 1;
  // The refire timers are set large so that only the new key press decides whether the mounts
  // fire.
  for (int m = 0; m < 2; ++m) p->primary_mounts[m].refire_timer = 1 << 20;
  frame();
  EXPECT_GT(count_list(LIST_PROJECTILES), projectiles);
}

// Weapon 60 is heavy enough to exceed chassis 1's allowance when fitted.
TEST_F(Controlled, StandingAtAPickupOffersItWithoutTheWeightMessage) {
  auto* pickup = new WeaponPickup(60);  // the heaviest launcher
  List_Push(pickup, world_lists[LIST_EFFECTS]);
  message_timer = 0;
  p->touched_pickup = pickup;
  frame();
  // Merely touching a pickup moves it from touched to offered and shows no message.
  EXPECT_EQ(p->offered_pickup, pickup);
  EXPECT_EQ(p->touched_pickup, nullptr);
  EXPECT_EQ(message_timer, 0);
  p->touched_pickup = pickup;
  controls.bindings[BIND_PICKUP_SECONDARY].state = 1;
  // Taking it with the secondary pickup key fits it into mount 0 and shows the weight message for
  // 51200.
  frame();
  EXPECT_EQ(p->secondary_mounts[0].weapon_type, 60);
  EXPECT_STREQ(message_text, "You have exceeded your weight allowance.");
  EXPECT_EQ(message_timer, 51200);
}

// Part 2 past its damage limit pushes the body's damage past the body's own limit within one
// frame.
TEST_F(Controlled, LosingAWeaponPodDestroysTheBot) {
  p->parts[2].damage = p->parts[2].damage_limit + 1;
  frame();
  EXPECT_GT(p->body.damage, p->body.damage_limit);
}

TEST_F(Players, WalkPoseBlendsTwoFramesAndKeepsTheHip) {
  Player p(101);
  AnimationSet set{};
  set.frames[2][2].angle_x = 100;
  set.frames[3][2].angle_x = 300;
  set.frames[2][2].offset = {0, 0, -1000};
  set.frames[3][2].offset = {0, 0, -2000};
  set.frames[2][1].angle_x = 400;  // the hip's pose only shows while dying
  set.frames[2][1].offset = {0, 0, 300};
  set.frames[3][1].offset = {0, 0, 500};
  p.animation = &set;
  p.on_screen = 1;
  // Weight 512 lands halfway between frames 2 and 3: angle x 100 and 300 give 200, and offset z
  // -1000 and -2000 give -1500 on part 5.
  p.Animate(2, 3, 512);
  const FixMatrix half = mat_from_angles(0, 200, 0);
  EXPECT_EQ(std::memcmp(&p.parts[5].local_orientation, &half, sizeof half), 0);
  EXPECT_EQ(p.parts[5].offset.z, -1500);
  // The hip takes the blended offset (300 + 500) / 2 = 400 but keeps the identity orientation.
  EXPECT_EQ(p.parts[0].offset.z, 400);
  EXPECT_EQ(std::memcmp(&p.parts[0].local_orientation, &mat_identity, sizeof mat_identity), 0);
}

// A turn with no throttle still moves the bot: from rest a rate of -50 gives speed -200, and a
// rate of 30 with speed 10 gives 120.
TEST_F(Players, TurningOnTheSpotSteps) {
  Player p(101);
  p.turn_rate = -50;
  p.Move();
  EXPECT_EQ(p.speed, -200);  // from rest: backwards
  p.turn_rate = 30;
  p.speed = 10;
  p.Move();
  EXPECT_EQ(p.speed, 120);
}

TEST_F(Players, LostLegsBleed) {
  Player p(101);
  p.parts[7].hidden = p.parts[8].hidden = 1;
  p.Move();
  // With both parts 7 and 8 hidden, one Move adds 2 * (1024 >> 5) = 64 damage.
  EXPECT_EQ(p.body.damage, 2 * (1024 >> 5));
  p.body.damage = 0;
  p.parts[7].hidden = p.parts[8].hidden = 0;
  p.parts[6].explode_time = 1024;
  p.Move();
  // A single exploding part 6 adds 1024 >> 1 = 512 instead.
  EXPECT_EQ(p.body.damage, 1024 >> 1);
}

TEST_F(Players, UnitsBlockButMinesNever) {
  Player* p = add(new Player(101));
  auto* other = new GroundBot();
  other->radius = 500;
  other->team = 1;
  // The unit is 800 ahead, inside the two radii (1000 + 500), so it touches.
  other->position = vec_add(p->position, {0, 800, 0});  // ahead
  Team_List_Add(other, &world_lists[1]);
  Fill_Unit_Grid();
  p->speed = 300;
  // Avoid_Collisions returns the number of units touched and reverses the forward speed, from 300
  // to -300.
  EXPECT_EQ(p->Avoid_Collisions(), 1);
  EXPECT_EQ(p->speed, -300);
  other->team = 16;  // a thrown mine
  p->speed = 300;
  // A unit on team 16 is passed through: nothing is counted and the speed is kept.
  EXPECT_EQ(p->Avoid_Collisions(), 0);
  EXPECT_EQ(p->speed, 300);
}

TEST_F(Players, EveryUnitTouchedTurnsThePlayerInTheCellsOrderInAndOutOfAPass) {
  Player* p = add(new Player(101));  // radius 1000, heading 0: ahead is +y
  auto unit = [p](int32_t dy, uint8_t team) {
    auto* u = new GroundBot();
    u->radius = 500;
    u->team = team;
    u->position = vec_add(p->position, {0, dy, 0});
    Team_List_Add(u, &world_lists[1]);
  };
  unit(1300, 1);   // a: ahead, within the two radii (1500) but not the player's alone
  unit(-1300, 1);  // b: behind; list 1 is now a, b
  unit(600, 16);   // a thrown mine ahead, never touched; list 1 is now a, mine, b
  // The grid is cleared before it is filled, so the units added above are placed in it afresh.
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  // The cell lists b before a. Behind b leaves the forward speed alone, then a turns it back,
  // and a's push is the last: backwards. Taken a first, b would turn it forward again.
  for (const bool in_pass : {false, true}) {
    SCOPED_TRACE(in_pass);
    p->speed = 300;
    p->push_force = zero_vector;
    int touched = 0;
    if (in_pass) {
      // The same result must come inside a unit pass scope and outside one.
      const Unit_Pass_Scope pass;
      touched = p->Avoid_Collisions();
    } else {
      touched = p->Avoid_Collisions();
    }
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(p->speed, -300);
    EXPECT_EQ(p->push_force.x, 0);
    EXPECT_LT(p->push_force.y, 0);
  }
}

TEST_F(Players, RespawnIdsSkipMultiplesOfAHundred) {
  // Given 10399, the next id would be a multiple of 100 and is not used: the result is 15400.
  // Given 10400, it is 10401.
  Player* a = Spawn_Player_Bot(3, 0, 0, 10399, 0, 2);
  EXPECT_EQ(a->net_id, 15400);
  Player* b = Spawn_Player_Bot(3, 0, 0, 10400, 0, 2);
  EXPECT_EQ(b->net_id, 10401);
  EXPECT_EQ(b->player_id, 3);
  // The mounts' owner id is 100 + player id: 3 gives 103.
  EXPECT_EQ(b->primary_mounts[0].owner_id, 103);
}

TEST_F(Players, RespawnTakesOddSlotsRosterIndicesAndTeams) {
  start_slot_x[2] = 100;
  start_slot_y[2] = 120;
  start_slot_heading[2] = 512;
  start_slot_x[15] = 300;
  start_slot_y[15] = 310;
  // Slot numbers wrap into the 16 slots: 18 gives 2 and -1 gives 15.
  Player* wrapped = Spawn_Player_Bot(1, 0, 1, 500, 0, 18);  // slot 18 is slot 2
  EXPECT_EQ(wrapped->heading, 512);
  EXPECT_EQ(wrapped->position.x, 100 * 1024);
  Player* negative = Spawn_Player_Bot(1, 0, 1, 600, 0, -1);  // slot -1 is slot 15
  EXPECT_EQ(negative->position.x, 300 * 1024);

  std::memset(static_cast<void*>(roster), 0, sizeof roster);
  play_mode = 1;
  // A team byte beyond the teams in play puts the bot on team 0 and in world_lists[0].
  roster[1].team = 7;  // beyond the two teams in play
  roster[1].chassis = 2;
  Player* team_less = Spawn_Player_Bot(1, 1, 1, 700, 0, 0);
  EXPECT_EQ(team_less->team, 0);
  bool listed = false;
  for (ObjectListNode* n = world_lists[0]; n; n = n->next) listed = listed || n->object == team_less;
  EXPECT_TRUE(listed);
  // A roster index with no entry leaves the bot's roster index at NO_ROSTER_INDEX.
  Player* outside = Spawn_Player_Bot(1, 200, 1, 800, 0, 0);  // no such roster entry
  EXPECT_EQ(outside->roster_index, NO_ROSTER_INDEX);
}

TEST_F(Players, RespawnOfTheLocalPlayerTakesTheViewAndAnnounces) {
  play_mode = 1;
  roster[0].chassis = 3;
  roster[0].state = 7;
  own_index = 0;
  view_mode = 2;
  Clear_Queued_Messages();
  // The respawn clears view mode 2 back to 0 and queues a spawn message.
  Player* p = Spawn_Player_Bot(4, 0, 0, 10100, 1, 9);
  EXPECT_EQ(local_player, p);
  EXPECT_EQ(view_mode, 0);
  ASSERT_FALSE(Queued_Messages().empty());
  const std::vector<uint8_t>& m = Queued_Messages().front();
  // The message holds its type byte, a 16-bit 4 at byte 1 and the 32-bit id 10100 at byte 3,
  // little-endian, then a 16-bit slot below 16 at byte 7.
  ASSERT_EQ(m.size(), 11u);
  EXPECT_EQ(m[0], PKT_SPAWN_PLAYER_BOT);
  EXPECT_EQ(m[1] | m[2] << 8, 4);
  EXPECT_EQ(m[3] | m[4] << 8 | m[5] << 16 | m[6] << 24, 10100);
  const int slot = m[7] | m[8] << 8;
  EXPECT_LT(slot, 16);
}

TEST_F(Players, AnarchyDropRules) {
  struct Case {
    int32_t game, mode, weapon, amount, no_regen;
    bool dropped, at_point;
  };
  const Case cases[] = {
      {2, 1, 1, 5, 0, false, false},     // every respawn carries a light laser
      {2, 1, 51, 3, 0, false, false},    // 3 <= 3 * 4 / 4
      {2, 1, 51, 4, 0, true, false},
      {2, 1, 51, 3, 1, true, false},     // without regeneration it stays
      {2, 1, 51, 0, 1, false, false},    // an empty 18-pack never
      {2, 1, 3, 0, 0, true, true},       // an empty heavy laser comes back full at a point
      {1, 1, 3, 0, 0, true, false},      // cooperative: beside the bot, empty
      {1, 0, 3, -2, 0, true, false},     // single player
      {1, 0, 0, 5, 0, false, false},     // an empty mount
      {1, 0, 100, 5, 0, false, false},   // shields are no weapon
      {1, 0, 76, 5, 0, false, false},
  };
  roster_count = 4;
  pickup_point_count = 1;
  pickup_point_x[0] = 100000;
  pickup_point_y[0] = 200000;
  const FixVector at = {300000, 300000, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " amount " << c.amount << " game " << c.game);
    // Fresh world lists for each case, so pickups() finds only this case's drop.
    Free_World_Lists();
    Init_World_Lists();
    game_mode = c.game;
    play_mode = c.mode;
    no_regeneration = c.no_regen;
    Drop_Weapon_Pickup(c.weapon, at, static_cast<int16_t>(c.amount));
    const std::vector<WeaponPickup*> found = pickups();
    ASSERT_EQ(found.size(), c.dropped ? 1u : 0u);
    if (!c.dropped) continue;
    const WeaponPickup* w = found[0];
    EXPECT_EQ(w->item, c.weapon);
    const FixVector centre = c.at_point ? FixVector{100000, 200000, 0} : at;
    // A drop at a pickup point lands within 1024 of that point; one beside the bot lands within
    // 2048.
    const int32_t scatter = c.at_point ? 1024 : 2048;
    EXPECT_LE(std::abs(w->position.x - centre.x), scatter);
    EXPECT_LE(std::abs(w->position.y - centre.y), scatter);
    EXPECT_EQ(w->weapon.ammo, c.at_point ? -1 : c.amount);
  }
}

// Drops near either corner are held to 1024..522240, that is cells 1 to 510 times 1024. Forty
// drops each must reach both edges.
TEST_F(Players, DropsStayOnTheMap) {
  int low = 0, high = 0;
  for (int i = 0; i < 40; ++i) {
    Drop_Weapon_Pickup(2, {0, 0, 0}, 5);
    Drop_Weapon_Pickup(2, {600000, 600000, 0}, 5);
  }
  for (WeaponPickup* w : pickups()) {
    for (int32_t v : {w->position.x, w->position.y}) {
      EXPECT_GE(v, 1024);
      EXPECT_LE(v, 522240);
      low += v == 1024;
      high += v == 522240;
    }
  }
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);
}

// Remove_Dead_Objects clears every pointer a player holds to an object it removes: targets and
// pickups alike.
TEST_F(Players, ReferencesToRemovedObjectsAreDropped) {
  Player* p = add(new Player(101));
  auto* unit = new GroundBot();
  unit->team = 1;
  Team_List_Add(unit, &world_lists[1]);
  auto* pickup = new WeaponPickup(2);
  List_Push(pickup, world_lists[LIST_EFFECTS]);
  p->target = p->aim_target = p->target_node = unit;
  p->touched_pickup = p->offered_pickup = pickup;
  unit->remove = 1;
  pickup->remove = 1;
  Remove_Dead_Objects();
  EXPECT_EQ(p->target, nullptr);
  EXPECT_EQ(p->aim_target, nullptr);
  EXPECT_EQ(p->target_node, nullptr);
  EXPECT_EQ(p->touched_pickup, nullptr);
  EXPECT_EQ(p->offered_pickup, nullptr);
}

// The same clearing must reach players of a derived class, while plain units share the lists with
// them.
TEST_F(Players, ReferencesOfPlayersOfEveryKindAreDropped) {
  // Players of the class and of one derived from it, listed among units that are not players.
  struct TrainingPlayer : Player {
    // A local class derived from Player, built as computer code 103.
    TrainingPlayer() : Player(103) {}
  };
  auto* target = new GroundBot();
  target->team = 1;
  Team_List_Add(target, &world_lists[1]);
  std::vector<Player*> players;
  for (int i = 0; i < 2; ++i) {
    auto* bystander = new GroundBot();
    bystander->team = 0;
    Team_List_Add(bystander, &world_lists[0]);
    players.push_back(add(i == 0 ? new Player(101 + i) : new TrainingPlayer()));
  }
  for (Player* p : players) p->aim_target = p->target_node = target;
  target->remove = 1;
  Remove_Dead_Objects();
  for (Player* p : players) {
    EXPECT_EQ(p->aim_target, nullptr);
    EXPECT_EQ(p->target_node, nullptr);
  }
}

}  // namespace
}  // namespace playertest

namespace playertest {
namespace {

TEST_F(PlayerTest, SpawnTypesOfComputerPlayersBuildTheirChassis) {
  // Spawn types 131 to 137 yield computer-controlled players of chassis type - 130.
  for (int32_t type = 131; type <= 137; ++type) {
    Bot* b = Create_Bot(type);
    auto* p = dynamic_cast<Player*>(b);
    ASSERT_NE(p, nullptr) << type;
    EXPECT_EQ(p->chassis, type - 130);
    EXPECT_EQ(p->controller, CONTROLLER_COMPUTER);
    delete b;
  }
}

}  // namespace
}  // namespace playertest

namespace playertest {
namespace {

TEST_F(PlayerTest, NetworkHumansDroneDrivesByTheReceivedAxes) {
  Player* p = add(new Player(0));
  p->remote_owned = 1;
  p->speed_factor = 1024;
  // A remote-owned bot steers by the axes received over the network.
  p->net_turn_axis = 128;
  p->net_throttle_axis = -128;
  p->reactor.shield_share = p->reactor.weapon_share = 0;
  controls.axes[0] = -128;  // the local stick plays no part
  p->Update();
  EXPECT_EQ(p->turn_rate, -64);  // -(128 * 128) >> 8
  // Shares 0: the drive has 100; (128 * 200 * 3) >> 10 = 75.
  EXPECT_EQ(p->throttle, 75);
  // The saved throttle follows the throttle just computed.
  EXPECT_EQ(p->saved_throttle, 75);
}

}  // namespace
}  // namespace playertest
