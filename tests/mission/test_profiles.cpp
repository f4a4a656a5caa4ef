// Computer-player profiles: slots, the profile file, the weapon choices, and the fit a network
// computer player takes from its profile.
#include <unistd.h>

#include <cstring>
#include <string>

#include "machine/machine.h"
#include "mission/profiles.h"
#include "tests/mission/player_fixture.h"
#include "tests/support/fixture_file.h"
#include "tools/profile_writer.h"

namespace playertest {
namespace {

// Each test starts and ends with profiles_reset(), so slot flags and the profile count from one
// test never reach the next; the reset runs after the base SetUp and before the base TearDown.
class Profiles : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    profiles_reset();
  }
  void TearDown() override {
    profiles_reset();
    PlayerTest::TearDown();
  }

  // Slot 5 becomes dir_/bot/AI5.CPU, the same file name the loader reports, as in "AI2.CPU is
  // damaged".
  void write_profile(int slot, const std::string& text) {
    write_file(dir_ / "bot" / ("AI" + std::to_string(slot) + ".CPU"), text);
  }

  // A seed whose first draw starts the slot search at `start`.
  static void seed_start(int start) {
    // Tries seeds 1, 2, 3 and so on until the first draw modulo PROFILE_SLOTS equals `start`, then
    // seeds with it again so the picker's own first draw repeats that value.
    for (uint32_t seed = 1;; ++seed) {
      rtl_srand(seed);
      if (rtl_rand() % PROFILE_SLOTS == start) {
        rtl_srand(seed);
        return;
      }
    }
  }

  // A network game of one human (roster 0) and one computer player (roster 1) whose profile
  // is `profile`.
  void one_computer_player(AiProfile* profile) {
    // ai_profiles keeps only the pointer, so the caller's profile must outlive the Player built
    // from it.
    play_mode = 1;
    roster_count = 2;
    roster[0].state = 7;
    roster[1].state = 9;
    ai_profiles[0] = profile;
  }

  // Only the given entries are copied; the tests expect the entry after the last given one to end
  // the list.
  static AiProfile listed(std::initializer_list<uint8_t> guns, std::initializer_list<uint8_t> launchers) {
    AiProfile p;
    std::copy(guns.begin(), guns.end(), p.primary);
    std::copy(launchers.begin(), launchers.end(), p.secondary);
    return p;
  }
};

// The search goes upward and wraps: start 3 with 3 and 4 taken gives 5, and start 15 with 15 taken
// gives 0. With all sixteen taken it gives NO_PROFILE_SLOT. profile_count matches the flags so the
// picker does not treat them as stale.
TEST_F(Profiles, PickProfileSlotTakesTheNextFreeSlotFromARandomStart) {
  struct Case {
    int start;
    std::vector<int> used;
    int expected;
  };
  const Case cases[] = {
      {3, {3, 4}, 5},
      {15, {15}, 0},
      {7, {}, 7},
      {9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, NO_PROFILE_SLOT},
  };
  for (const Case& c : cases) {
    // The flags are global, so every case clears them before marking its own.
    std::fill(std::begin(profile_slot_used), std::end(profile_slot_used), uint8_t{0});
    for (int s : c.used) profile_slot_used[s] = 1;
    profile_count = static_cast<int32_t>(c.used.size());
    seed_start(c.start);
    EXPECT_EQ(Pick_Profile_Slot(), c.expected) << "start " << c.start;
  }
}

// Every flag is set but profile_count is 0, so the picker clears all flags and takes the start
// slot 6 itself.
TEST_F(Profiles, PickProfileSlotForgetsStaleFlagsOnceNoProfileIsInUse) {
  std::fill(std::begin(profile_slot_used), std::end(profile_slot_used), uint8_t{1});
  profile_count = 0;
  seed_start(6);
  EXPECT_EQ(Pick_Profile_Slot(), 6);
  for (uint8_t used : profile_slot_used) EXPECT_EQ(used, 0);
}

// The cases admit an item when its size_class is at most weapon_class + 1. In class 0, gun 4 (size
// 2) is skipped and 1 is given. In class 1, launcher 55 (size 3) is skipped for 50. In class 2, 55
// and then 50 are both given. An `after` of 0 starts at the head, and the last entry gives 0.
TEST_F(Profiles, NextWeaponWalksTheListSkippingWhatTheWeaponClassForbids) {
  inventory[4].size_class = 2;
  inventory[1].size_class = 1;
  inventory[55].size_class = 3;
  inventory[50].size_class = 1;
  const AiProfile p = listed({4, 1}, {55, 50});
  struct Case {
    int32_t weapon_class;
    bool primary;
    uint8_t after, expected;
  };
  const Case cases[] = {
      {0, true, 0, 1},   {1, true, 0, 4},   {1, true, 4, 1},  {1, true, 1, 0},
      {1, true, 9, 0},  // an `after` missing from the list ends it
      {1, false, 0, 50}, {2, false, 0, 55}, {2, false, 55, 50}, {2, false, 50, 0},
  };
  for (const Case& c : cases) {
    weapon_class = c.weapon_class;
    const uint8_t got = c.primary ? Next_Primary_Weapon(&p, c.after) : Next_Secondary_Weapon(&p, c.after);
    EXPECT_EQ(got, c.expected) << "class " << c.weapon_class << (c.primary ? " gun" : " launcher") << " after "
                               << int(c.after);
  }
}

// All twenty gun entries are filled. The call after the final 4 must give 0, not read the launcher
// list's 7 that follows in memory.
TEST_F(Profiles, AFullListOfTwentyEndsWithoutATerminator) {
  AiProfile p;
  for (int i = 0; i < PROFILE_LIST_ENTRIES; ++i) p.primary[i] = 1;
  p.primary[PROFILE_LIST_ENTRIES - 1] = 4;
  p.secondary[0] = 7;  // lies right behind the gun list
  weapon_class = 2;
  EXPECT_EQ(Next_Primary_Weapon(&p, 4), 0);
}

// The cases give 1 only when the offered item ranks ahead of the fitted gun in the list, or when
// the mount is empty or spent. A mount with ammo 0 counts as spent only if it does not recharge.
// If the fitted gun is not listed, a listed item is refused.
TEST_F(Profiles, WeaponInProfileListWantsOnlyAPreferredGunOrAnyForAnEmptyMount) {
  const AiProfile p = listed({4, 1}, {});
  WeaponMount mount;
  struct Case {
    int32_t type, ammo, recharges, item, expected;
  };
  const Case cases[] = {
      {1, 50, 1, 4, 1},  // preferred
      {1, 50, 1, 1, 0},  // the same
      {1, 50, 1, 2, 0},  // not listed
      {0, 0, 0, 2, 1},   // empty mount
      {4, 0, 0, 2, 1},   // spent
      {4, 0, 1, 1, 0},   // a recharging gun is never spent
      {7, 50, 1, 1, 0},  // the fitted gun is not in the list
  };
  for (const Case& c : cases) {
    mount.weapon_type = c.type;
    mount.ammo = c.ammo;
    mount.recharges = c.recharges;
    EXPECT_EQ(Weapon_In_Profile_List(&p, mount, c.item), c.expected)
        << "holding " << c.type << " offered " << c.item;
  }
}

// The result is the 1-based number of a mount among the first `count`, or 0 for none. With 51 and
// 50 fitted and item 55 offered, both rank below 55 and 50 ranks higher, so the result is 2 (mount
// 1). Offering the unlisted 52 gives 0. An empty or spent mount is taken even for 52.
TEST_F(Profiles, ChooseProfileMountGivesTheMountOfTheBestRankedWeaponBelowTheItem) {
  const AiProfile p = listed({}, {55, 50, 51});
  WeaponMount mounts[2];
  auto hold = [&](int32_t first, int32_t second) {
    mounts[0].weapon_type = first;
    mounts[1].weapon_type = second;
    for (WeaponMount& m : mounts) {
      m.ammo = 5;
      m.recharges = 0;
    }
  };
  hold(51, 50);
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 55), 2);
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 52), 0);
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 50), 1);  // only 51 ranks below 50
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 51), 0);
  hold(51, 0);
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 52), 2);
  hold(51, 50);
  mounts[0].ammo = 0;
  EXPECT_EQ(Choose_Profile_Mount(&p, 2, mounts, 52), 1);
  EXPECT_EQ(Choose_Profile_Mount(&p, 1, mounts + 1, 55), 1);  // only the count's mounts
}

// The lines are: name, skill, the gun list ended by 0, the launcher list ended by 0, then three
// values each for chassis, reactor level and shield level, indexed by class. Reactor level n
// becomes item 103 + n and shield level n becomes 100 + n. The roster entry takes the chassis for
// chassis_class 1, which is 4.
TEST_F(Profiles, LoadReadsTheProfileIntoTheTableAndTheRosterEntry) {
  write_profile(5, "Ada Quillon\r\n6\r\n3 2 1 0\r\n56 51 0\r\n2 4 7\r\n0 1 2\r\n2 1 0\r\n");
  chassis_class = 1;
  AiProfile p;
  ASSERT_EQ(Load_AI_Profile(&p, 5, 3), &p);
  EXPECT_STREQ(roster[3].name, "Ada Quillon");
  EXPECT_EQ(p.number, 5);
  EXPECT_EQ(p.skill, 6);
  EXPECT_EQ(p.primary[0], 3);
  EXPECT_EQ(p.primary[2], 1);
  EXPECT_EQ(p.primary[3], 0);
  EXPECT_EQ(p.secondary[0], 56);
  EXPECT_EQ(p.secondary[1], 51);
  EXPECT_EQ(p.secondary[2], 0);
  const uint8_t chassis[3] = {2, 4, 7}, reactor[3] = {103, 104, 105}, shield[3] = {102, 101, 100};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(p.chassis[c], chassis[c]);
    EXPECT_EQ(p.reactor[c], reactor[c]);
    EXPECT_EQ(p.shield[c], shield[c]);
  }
  EXPECT_EQ(roster[3].chassis, 4);
  EXPECT_EQ(profile_slot_used[5], 1);
  EXPECT_EQ(profile_count, 1);

  Free_Profile_Slot(&p);
  EXPECT_EQ(profile_slot_used[5], 0);
  EXPECT_EQ(profile_count, 0);
}

// The cases fix these bounds: skill is held to 9, chassis to at least 1, and reactor and shield
// levels to 0..2. In the first range case, shield "5" becomes 102 and reactor "200" becomes 105.
// In the twenty-entry case, the 21st "4" becomes the first launcher.
TEST_F(Profiles, LoadHoldsWhatAFileGetsWrong) {
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    uint8_t skill, first_gun, first_launcher, chassis0, reactor2, shield1;
    bool damaged = false;  // a number is missing: the console names the file
  };
  std::string twenty_one;
  for (int i = 0; i < 21; ++i) twenty_one += "4 ";
  const Case cases[] = {
      {"a name of 25 characters keeps 17", "ABCDEFGHIJKLMNOPQRSTUVWXY\n5 1 0 50 0 1 1 1 0 0 0 0 0 0\n",
       "ABCDEFGHIJKLMNOPQ", 5, 1, 50, 1, 103, 100},
      {"the name ends at a carriage return", "Vex\rtail\n6 1 0 50 0 1 1 1 0 0 0 0 0 0\n", "Vex", 6, 1, 50, 1, 103, 100},
      {"out-of-range values are held", "X\n12 1 0 50 0 0 9 3 7 7 200 -1 5 1\n", "X", 9, 1, 50, 1, 105, 102},
      {"numbers keep their low 8 bits", "X\n259 257 0 306 0 1 1 1 0 0 0 0 0 0\n", "X", 3, 1, 50, 1, 103, 100},
      {"a file that ends early gives 0", "Short\n7 2\n", "Short", 7, 2, 0, 1, 103, 100, true},
      {"a list stops at 20 entries", "X\n4 " + twenty_one + "0 2 2 2 1 1 1 1 1 1\n", "X", 4, 4, 4, 2, 104, 101},
      {"a word that is no number ends the numbers", "X\n8 1 0 fifty 50 0\n", "X", 8, 1, 0, 1, 103, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profiles_reset();
    // Filling the name with 'Z' makes STREQ prove that the loader writes its own terminator after
    // the name.
    std::memset(roster[0].name, 'Z', sizeof roster[0].name);
    write_profile(2, c.text);
    AiProfile p;
    // The "damaged" notice goes to stdout, so it is captured and searched for.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Load_AI_Profile(&p, 2, 0), &p);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find("AI2.CPU is damaged: a number is missing\n") != std::string::npos, c.damaged) << said;
    EXPECT_STREQ(roster[0].name, c.name);
    EXPECT_EQ(p.skill, c.skill);
    EXPECT_EQ(p.primary[0], c.first_gun);
    EXPECT_EQ(p.secondary[0], c.first_launcher);
    EXPECT_EQ(p.chassis[0], c.chassis0);
    EXPECT_EQ(p.reactor[2], c.reactor2);
    EXPECT_EQ(p.shield[1], c.shield1);
  }
}

TEST_F(Profiles, AProfileWithoutEndIsReadInBoundedTime) {
  // A megabyte of zeros without a line end: the name line is given up within a few
  // kilobytes, and the numbers, all missing, are held to their lowest; the file is named.
  vd_test::write_fixture(dir_ / "bot" / "AI2.CPU", std::string(1 << 20, '\0'));
  AiProfile p;
  testing::internal::CaptureStdout();
  ASSERT_EQ(Load_AI_Profile(&p, 2, 0), &p);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("AI2.CPU is damaged: a number is missing\n"), std::string::npos) << said;
  EXPECT_STREQ(roster[0].name, "");
  EXPECT_EQ(p.skill, 0);
  EXPECT_EQ(p.primary[0], 0);
  EXPECT_EQ(p.chassis[0], 1);
  // A device in the file's place is no file, and a profile that is not there stops the program.
  std::filesystem::remove(dir_ / "bot" / "AI2.CPU");
  std::filesystem::create_symlink("/dev/zero", dir_ / "bot" / "AI2.CPU");
  // Death tests match their pattern against stderr, so the child points stdout at stderr to bring
  // the "is not a file" line into the match.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Load_AI_Profile(&p, 2, 0);
      },
      testing::ExitedWithCode(1), "AI2\\.CPU is not a file\nCould not open .*AI2\\.CPU");
}

// Both an unset slot and one past the table are refused with nullptr before any slot is counted.
TEST_F(Profiles, LoadRefusesASlotOutsideTheTable) {
  AiProfile p;
  EXPECT_EQ(Load_AI_Profile(&p, NO_PROFILE_SLOT, 1), nullptr);
  EXPECT_EQ(Load_AI_Profile(&p, PROFILE_SLOTS, 1), nullptr);
  EXPECT_EQ(profile_count, 0);
}

// No file was written for slot 11, so the open fails and the process exits with code 1.
TEST_F(Profiles, AMissingProfileFileStopsTheProgramNamingIt) {
  AiProfile p;
  EXPECT_EXIT(Load_AI_Profile(&p, 11, 1), testing::ExitedWithCode(1), "Could not open .*BOT.AI11\\.CPU");
}

TEST_F(Profiles, ANetworkComputerPlayerFitsTheFirstWeaponsOfItsListsThatKeepItsWeight) {
  // Chassis 2 allows 5500: shield and reactor 2000, the light laser 500 (the heavy plasma gun is
  // beyond the medium class), mount 0 the 64-pack (2000, the nova cannon forbidden), mount 1
  // from behind it: 18-pack large (2000) would weigh 6500, the light rapidfire (1000) fits.
  AiProfile p = listed({10, 1}, {59, 52, 53, 66});
  p.chassis[1] = 2;
  p.reactor[1] = 103;
  p.shield[1] = 100;
  p.skill = 4;
  one_computer_player(&p);
  chassis_class = 1;
  weapon_class = 1;
  // Building the Player is what reads ai_profiles and fits the bot. The profile's entry at index 1
  // is used because chassis_class is 1.
  Player bot(1);
  EXPECT_EQ(bot.controller, CONTROLLER_NET_COMPUTER);
  EXPECT_EQ(bot.chassis, 2);
  EXPECT_EQ(roster[1].chassis, 2);
  EXPECT_EQ(bot.skill, 4);
  EXPECT_EQ(bot.primary_mounts[0].weapon_type, 1);
  EXPECT_EQ(bot.secondary_mounts[0].weapon_type, 52);
  EXPECT_EQ(bot.secondary_mounts[1].weapon_type, 66);
  // 2000 for shield and reactor, 500 for the laser, 2000 for the 64-pack and 1000 for the
  // rapidfire reach exactly the chassis limit of 5500.
  EXPECT_EQ(bot.total_weight, 5500);
  EXPECT_TRUE(Set_Weights(&bot));
}

TEST_F(Profiles, AComputerPlayerTooHeavyForItsChassisStepsDownToTheLightestPower) {
  // Chassis 1 allows 4500; the profile's level 3 shield and reactor weigh 6000.
  AiProfile p = listed({1}, {51});
  p.chassis[0] = 1;
  p.reactor[0] = 105;
  p.shield[0] = 102;
  one_computer_player(&p);
  // The fresh build and the respawn build both step down to shield 100 and reactor 103. respawning
  // is cleared at once so no later construction sees it.
  for (int32_t respawn : {0, 1}) {
    SCOPED_TRACE(respawn);
    respawning = respawn;
    Player bot(1);
    respawning = 0;
    EXPECT_EQ(bot.shield_item, 100);
    EXPECT_EQ(bot.reactor_item, 103);
    EXPECT_EQ(bot.reactor.item_id, 103);
    EXPECT_EQ(bot.primary_mounts[0].weapon_type, 1);
    EXPECT_EQ(bot.secondary_mounts[0].weapon_type, 51);
    EXPECT_TRUE(Set_Weights(&bot));
  }
}

// Each generated starter profile is checked for every class and both build paths. profiles_reset
// in each pass frees the slot the previous load marked. The fit must keep the profile's own shield
// and reactor for that class, never the step-down.
TEST_F(Profiles, EveryStarterProfileLoadsAndFitsEveryClass) {
  ASSERT_TRUE(datagen::write_starter_profiles(dir_.string()));
  for (int slot = 0; slot < datagen::STARTER_PROFILE_COUNT; ++slot) {
    for (int32_t cls = 0; cls < 3; ++cls) {
      for (int32_t respawn : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "profile " << slot << " class " << cls << " respawn " << respawn);
        profiles_reset();
        chassis_class = weapon_class = cls;
        AiProfile p;
        ASSERT_EQ(Load_AI_Profile(&p, slot, 1), &p);
        EXPECT_GE(p.skill, 3);
        EXPECT_LE(p.skill, 9);
        EXPECT_GT(std::strlen(roster[1].name), 0u);
        one_computer_player(&p);
        respawning = respawn;
        Player bot(1);
        respawning = 0;
        // The profile's own shield and reactor, not the step-down, and a gun.
        EXPECT_EQ(bot.shield_item, p.shield[cls]);
        EXPECT_EQ(bot.reactor_item, p.reactor[cls]);
        EXPECT_NE(bot.primary_mounts[0].weapon_type, 0);
        EXPECT_TRUE(Set_Weights(&bot));
      }
    }
  }
}

}  // namespace
}  // namespace playertest
