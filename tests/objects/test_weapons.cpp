// Weapon mounts: what each weapon id makes of a mount, names, ammunition by shot and by time,
// recharging, refire timing and the icon's heat, the rotary cannons' sounds and barrel, the
// howitzer's recoil, and the sounds a mount holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objects/weapons.h"
#include "platform/fade.h"
#include "platform/packed.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "tests/objects/weapons_fixture.h"

namespace {

using weapontest::Armed;
using weapontest::TEST_SOUNDS;

// --- The table ---

struct MountRow {
  int32_t id;
  int32_t load, refire, recharge_cost, recharges, icon;
  uint8_t draw_kind;
  int32_t look;  // frame for billboards, model for polyhedra
  int32_t size;
  bool flash;
  int32_t flash_size, flash_offset;
  const char* name;
};

TEST_F(Armed, EachWeaponIdGivesTheMountItsLoadTimingIconLookAndFlash) {
  const MountRow rows[] = {
      {1, 50, 3072, 100, 1, 100, 2, 1, 220, false, 0, 0, "LtLaser"},
      {4, 750, 0, 0, 0, 118, 2, 0, 256, true, 500, 512, "30mm"},
      {5, 750, 0, 0, 0, 142, 2, 0, 355, true, 800, 768, "50mm"},
      {8, 50, 7168, 512, 1, 130, 2, 6, 500, false, 0, 0, "Plasma"},
      {10, 50, 7168, 1024, 1, 136, 2, 6, 500, false, 0, 0, "H.Plas"},
      {50, 8, 15360, 0, 0, 103, 0, 338, 256, true, 512, -768, "L8Pack"},
      {56, 1, 61440, 0, 0, 103, 0, 711, 256, true, 1024, -1024, "NUKE"},
      {59, 5, 81920, 8192, 1, 103, 2, 6, 256, false, 0, 0, "NOVA"},
      {64, 30, 15360, 0, 0, 100, 2, 5, 512, true, 1500, 1700, "120mm"},
      {67, 50, 2048, 150, 1, 103, 2, 1, 256, false, 0, 0, "HRpd.Las"},
      {69, 500, 15360, 150, 1, 100, 2, 6, 220, false, 0, 0, "bzzap"},
      {73, 20, 14336, 0, 0, 103, 0, 426, 256, false, 0, 0, "Alien4"},
      {75, 20, 14336, 0, 0, 103, 0, 337, 256, false, 0, 0, "Torpedo"},
  };
  for (const MountRow& r : rows) {
    WeaponMount m;
    m.side = 1;
    m.owner_id = 105;
    m.Set_Type(r.id);
    SCOPED_TRACE(r.id);
    EXPECT_EQ(m.weapon_type, r.id);
    EXPECT_STREQ(m.name, r.name);
    EXPECT_EQ(m.ammo, r.load);
    EXPECT_EQ(m.max_ammo, r.load);
    EXPECT_EQ(m.refire_interval, r.refire);
    EXPECT_EQ(m.recharge_cost, r.recharge_cost);
    EXPECT_EQ(m.recharges, r.recharges);
    EXPECT_EQ(m.icon, r.icon);
    EXPECT_EQ(m.draw_kind, r.draw_kind);
    EXPECT_EQ(r.draw_kind == 0 ? m.model : m.frame, r.look);
    EXPECT_EQ(m.size, r.size);
    EXPECT_EQ(m.hidden, 0);
    EXPECT_EQ(m.muzzle.hidden, 1);
    EXPECT_EQ(m.flash.hidden, 1);  // until it fires
    if (r.flash) {
      EXPECT_EQ(m.flash.draw_kind, 3);
      EXPECT_EQ(m.flash.frame, 3);
      EXPECT_EQ(m.flash.size, r.flash_size);
      EXPECT_EQ(m.flash.offset, (FixVector{0, r.flash_offset, 0}));
    }
    // Continuous-fire guns keep their load in 22.10 as well.
    EXPECT_EQ(m.reserve, r.refire == 0 ? r.load * 1024 : 0);
    EXPECT_EQ(m.side, 0);
    EXPECT_EQ(m.owner_id, 0);
    m.Release_Sounds();
  }
}

TEST_F(Armed, IdsThatAreNoWeaponGiveAnEmptyHiddenMountThatNeverFires) {
  for (int32_t id : {0, 11, 49, 76, 100, -3}) {
    WeaponMount m;
    m.Set_Type(4);  // something to clear
    m.Release_Sounds();
    m.Set_Type(id);
    SCOPED_TRACE(id);
    EXPECT_EQ(m.hidden, 1);
    EXPECT_EQ(m.muzzle.hidden, 1);
    EXPECT_EQ(m.flash.hidden, 1);
    EXPECT_EQ(m.ammo, 0);
    EXPECT_EQ(m.max_ammo, 0);
    EXPECT_EQ(m.reserve, 0);
    EXPECT_EQ(m.icon, 100);
    EXPECT_EQ(m.recharge_cost, 150);
    EXPECT_EQ(m.size, 0);
    EXPECT_STREQ(m.name, "EMPTY");
    for (int frame = 0; frame < 5; ++frame) {
      m.Update();
      EXPECT_EQ(m.Fire(), 0);
    }
    EXPECT_EQ(shots(), 0);
    m.Release_Sounds();
  }
}

TEST_F(Armed, ShortNamesCoverEveryWeaponAndNothingElse) {
  EXPECT_STREQ(weapon_short_names[0], "EMPTY");
  EXPECT_STREQ(weapon_short_names[36], "Torpedo");
  struct {
    int32_t id;
    const char* name;
  } cases[] = {{0, "EMPTY"},   {1, "LtLaser"}, {6, "70mm"},     {10, "H.Plas"}, {50, "L8Pack"},
               {60, "S.NOVA"}, {66, "Rpd.Las"}, {68, "psycho"}, {75, "Torpedo"},
               // No weapon: never another table's entry or memory past the table.
               {11, "EMPTY"},  {30, "EMPTY"},  {49, "EMPTY"},   {76, "EMPTY"},  {105, "EMPTY"}, {-1, "EMPTY"}};
  for (const auto& c : cases) EXPECT_STREQ(Weapon_Short_Name(c.id), c.name) << c.id;
  // The rail guns' placeholders: four letters each.
  EXPECT_EQ(std::strlen(Weapon_Short_Name(7)), 4u);
  EXPECT_EQ(std::strlen(Weapon_Short_Name(9)), 4u);
}

// --- Ammunition ---

TEST_F(Armed, AGunOf750RoundsSpendsHalfARoundPerFrameAndStopsAfter1499Frames) {
  WeaponMount m;
  m.Set_Type(4);
  m.orientation = mat_identity;
  m.position = {100000, 100000, 2000};
  ASSERT_EQ(m.Fire(), 1);  // a continuous gun may fire at once
  EXPECT_EQ(m.ammo, 749);
  EXPECT_EQ(m.reserve, 750 * 1024 - 512);
  int fired = 1;
  while (fired < 2000 && m.Fire()) {
    ++fired;
    m.Update();
  }
  // reserve 768000 - 512 k stays at least 1024 for k = 0..1498.
  EXPECT_EQ(fired, 1499);
  EXPECT_LT(m.reserve, 1024);
  EXPECT_EQ(m.ammo, 0);
}

TEST_F(Armed, UnlimitedAmmunitionSpendsNothingButKeepsTheRefireInterval) {
  unlimited_ammo = 1;
  WeaponMount laser, gun;
  laser.Set_Type(1);
  gun.Set_Type(5);
  laser.Set_Ammo(1);
  int laser_shots = 0;
  for (int frame = 0; frame < 30; ++frame) {
    laser.Update();
    gun.Update();
    laser_shots += laser.Fire();
    EXPECT_EQ(gun.Fire(), 1);
  }
  EXPECT_EQ(laser_shots, 10);  // every third frame
  EXPECT_EQ(laser.ammo, 1);
  EXPECT_EQ(gun.ammo, 750);
  EXPECT_EQ(gun.reserve, 750 * 1024);
}

TEST_F(Armed, SetAmmoGivesAContinuousGunItsReserveToo) {
  WeaponMount gun, launcher;
  gun.Set_Type(6);
  launcher.Set_Type(51);
  gun.Set_Ammo(3);
  launcher.Set_Ammo(3);
  EXPECT_EQ(gun.reserve, 3072);
  EXPECT_EQ(launcher.reserve, 0);
  EXPECT_EQ(launcher.ammo, 3);
}

TEST_F(Armed, ARechargingWeaponGainsOneShotEachTimeItsEnergyPassesTheCostUpToItsLoad) {
  WeaponMount m;
  m.Set_Type(1);  // cost 100
  m.ammo = 48;
  const struct {
    int32_t energy;
    int32_t ammo_after;
    int32_t reserve_after;
  } steps[] = {{100, 48, 100}, {101, 49, 0}, {5000, 50, 0}, {101, 50, 0}};
  for (const auto& s : steps) {
    m.reserve = s.energy;
    m.Update();
    EXPECT_EQ(m.ammo, s.ammo_after) << s.energy;
    EXPECT_EQ(m.reserve, s.reserve_after) << s.energy;
  }
  // A launcher does not recharge whatever is fed to it.
  WeaponMount rack;
  rack.Set_Type(52);
  rack.ammo = 10;
  rack.reserve = 100000;
  rack.Update();
  EXPECT_EQ(rack.ammo, 10);
}

// --- Timing and the icon ---

// Row-run sprites of one colour each (slot + 1), so that the icon frame drawn can be read off the
// frame. The sprites and the display mode in use before are put back however a test ends.
class IconSprites : public Armed {
 protected:
  void SetUp() override {
    Armed::SetUp();
    saved_mode_ = svga_mode;
    for (int slot = 0; slot < NUM_SPRITE_SLOTS; ++slot) saved_[slot] = sprite_bitmaps[slot];
  }
  void TearDown() override {
    for (int slot = 0; slot < NUM_SPRITE_SLOTS; ++slot) sprite_bitmaps[slot] = saved_[slot];
    svga_mode = saved_mode_;
    Armed::TearDown();
  }
  // Sprites of side x side texels with a square block from a sixth to a third of the way in, in
  // the display mode they belong to.
  void Install(int side, int32_t mode) {
    svga_mode = mode;
    frame_buffer = frame_memory;
    const int from = side * 10 / 64, to = side * 20 / 64;
    for (int slot = 0; slot < NUM_SPRITE_SLOTS; ++slot) {
      pictures_[slot].assign(size_t(side * side), 0);
      for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x) pictures_[slot][size_t(y * side + x)] = uint8_t(std::min(slot + 1, 255));
      if (side == 64) pack_sprite64(pictures_[slot].data());
      else pack_sprite128(pictures_[slot].data());
      sprite_bitmaps[slot] = pictures_[slot].data();
    }
  }

 private:
  std::vector<uint8_t> pictures_[NUM_SPRITE_SLOTS];
  uint8_t* saved_[NUM_SPRITE_SLOTS] = {};
  int32_t saved_mode_ = 0;
};

class Icons : public IconSprites {
 protected:
  void SetUp() override {
    IconSprites::SetUp();
    Install(64, 0);
  }
  // The slot drawn with its top left at (x, y), or -1.
  static int slot_at(int32_t x, int32_t y) {
    const uint8_t c = frame_buffer[(y + 15) * 320 + x + 15];
    return c == 0 ? -1 : c - 1;
  }
  static void clear() { std::memset(frame_memory, 0, 320 * 200); }
};

TEST_F(Icons, ALaserFiresOncePerThreeFramesAndItsIconCoolsFromFrame2To0) {
  WeaponMount m;
  m.Set_Type(1);  // icon slots 100..102
  std::string fired, icon;
  for (int frame = 0; frame < 9; ++frame) {
    m.Update();
    fired += m.Fire() ? 'F' : '.';
    clear();
    m.Draw_Icon(100, 50);
    icon += char('0' + slot_at(100, 50) - 100);
  }
  EXPECT_EQ(fired, "..F..F..F");
  EXPECT_EQ(icon, "002102102");
}

TEST_F(Icons, AFiringGunShowsItsFlashBesideTheIconOnItsOwnSide) {
  WeaponMount m;
  m.Set_Type(4);
  m.side = 1;
  clear();
  m.Draw_Icon(100, 50);
  EXPECT_EQ(slot_at(137, 33), -1);  // not firing: no flash
  EXPECT_EQ(slot_at(100, 50), 118);
  ASSERT_EQ(m.Fire(), 1);
  clear();
  m.Draw_Icon(100, 50);
  EXPECT_EQ(slot_at(137, 33), 40);
  m.side = 0;
  clear();
  m.Draw_Icon(100, 50);
  EXPECT_EQ(slot_at(63, 33), 42);
  // An empty mount draws nothing.
  WeaponMount empty;
  clear();
  empty.Draw_Icon(100, 50);
  EXPECT_EQ(slot_at(100, 50), -1);
}

TEST_F(Icons, ABarrelSpinningForLongStaysWithinItsSixIconStepsAndKeepsDrawingItsIcon) {
  WeaponMount m;
  m.Set_Type(5);  // icon slots 142..144
  m.cycle = 6000;
  for (int frame = 0; frame < 20000; ++frame) {
    ASSERT_EQ(m.Fire(), 1);
    m.Update();
    ASSERT_GE(m.cycle, 0);
    ASSERT_LT(m.cycle, 6144);
    if (frame == 0) {
      EXPECT_EQ(m.cycle, 7024 - 6144);
    }
    m.ammo = 750;
    m.reserve = 750 * 1024;
  }
  clear();
  m.Draw_Icon(100, 50);
  const int slot = slot_at(100, 50);
  EXPECT_GE(slot, 142);
  EXPECT_LE(slot, 144);
}

TEST_F(IconSprites, TheHighResolutionIconDrawsUpsideDownWithItsFlashBelowAndBeside) {
  Install(128, 1);
  std::memset(frame_memory, 0, 640 * 480);
  WeaponMount m;
  m.Set_Type(4);
  m.side = 1;
  ASSERT_EQ(m.Fire(), 1);
  m.Draw_Icon_Hi(100, 50);
  // At (100, 50) the sprite's top left is (200, 120) of the 640x480 screen; upside down, its
  // block of rows 20..39 lands on rows 88..107. The flash is at (130, 70): (260, 168).
  auto slot_at = [](int x, int y) { return frame_memory[y * 640 + x] - 1; };
  EXPECT_EQ(slot_at(200 + 30, 120 + 98), 118);
  EXPECT_EQ(slot_at(200 + 30, 120 + 30), -1);
  EXPECT_EQ(slot_at(260 + 30, 168 + 98), 40);
}

// --- Sounds ---

TEST_F(Armed, AnEmptyRotaryCannonRestartsItsDrySpinWhileHeldAndWindsDownOnRelease) {
  WeaponMount m;
  m.Set_Type(4);
  m.player_weapon = 1;
  m.Set_Ammo(0);
  m.position = {1000, 3000, 5000};
  for (int frame = 0; frame < 3; ++frame) {
    clear_played();
    EXPECT_EQ(m.Fire(), 0);
    EXPECT_EQ(m.spin, 1024);
    m.Update();
    EXPECT_TRUE(m.loop_sound.active);
    EXPECT_TRUE(played(8)) << frame;  // the dry spin, started afresh
    EXPECT_EQ(m.spin, 1023);
  }
  clear_played();
  m.Update();  // trigger released
  EXPECT_TRUE(played(1));  // the 30mm's wind-down
  EXPECT_FALSE(m.loop_sound.active);
  EXPECT_EQ(m.spin, 1023 - 64);
  m.Update();
  EXPECT_EQ(m.spin, 1023 - 128);
}

TEST_F(Armed, AFiringRotaryCannonLoopsItsBarrelAndOnlyAPlayersMountWindsDown) {
  for (int player : {1, 0}) {
    WeaponMount m;
    m.Set_Type(6);
    m.player_weapon = player;
    m.position = {1000, 3000, 5000};
    clear_played();
    ASSERT_EQ(m.Fire(), 1);
    m.Update();
    EXPECT_TRUE(played(6));  // the 70mm's barrel loop
    EXPECT_TRUE(m.loop_sound.active);
    EXPECT_EQ(m.flash.hidden, 0);
    EXPECT_EQ(m.cycle, 1024);
    m.Update();  // the flash count runs out
    clear_played();
    m.Update();
    EXPECT_EQ(played(7), player == 1) << player;
    EXPECT_FALSE(m.loop_sound.active);
    EXPECT_EQ(m.flash.hidden, 1);
  }
}

TEST_F(Armed, AMountHoldsItsTypesSoundsAndSound36UntilReleased) {
  const struct {
    int32_t id;
    std::vector<int> sounds;
  } cases[] = {{1, {9, 10, 11, 36}}, {4, {0, 2, 3, 1, 8, 36}}, {57, {28, 29, 36}}, {60, {36}}, {7, {36}}};
  for (const auto& c : cases) {
    WeaponMount m;
    m.Set_Type(c.id);
    for (int n = 0; n < TEST_SOUNDS; ++n) {
      int expected = 0;
      for (int s : c.sounds) expected += s == n;
      if (c.id == 57 && n == 36) expected = 2;  // the mortar lists 36 among its own
      EXPECT_EQ(held(n), expected) << "id " << c.id << " sound " << n;
    }
    m.Release_Sounds();
    EXPECT_EQ(m.weapon_type, 0);
    for (int n = 0; n < TEST_SOUNDS; ++n) EXPECT_EQ(held(n), 0) << "id " << c.id << " sound " << n;
  }
}

TEST_F(Armed, TypeZeroIsAHiddenEmptyMountHoldingNoSounds) {
  {
    WeaponMount m;
    m.Set_Type(0);
    EXPECT_EQ(m.hidden, 1);
    EXPECT_STREQ(m.name, "EMPTY");
    for (int n = 0; n < TEST_SOUNDS; ++n) EXPECT_EQ(held(n), 0);
    m.Release_Sounds();
  }  // and its destructor releases nothing either
  for (int n = 0; n < TEST_SOUNDS; ++n) EXPECT_EQ(held(n), 0);
}

TEST_F(Armed, TheSuperNovaAndTheRailGunsFireSilentlyAndRailGunsDoNotSpin) {
  for (int32_t id : {60, 7, 9}) {
    WeaponMount m;
    m.Set_Type(id);
    m.position = {1000, 3000, 5000};
    m.refire_timer = m.refire_interval;
    clear_played();
    ASSERT_EQ(m.Fire(), 1) << id;
    m.Update();
    m.Update();
    for (int n = 0; n < TEST_SOUNDS; ++n) EXPECT_FALSE(played(n)) << "id " << id << " sound " << n;
    EXPECT_FALSE(m.loop_sound.active);
    EXPECT_EQ(m.cycle, 0) << id;
  }
  // The nova cannon does sound.
  WeaponMount nova;
  nova.Set_Type(59);
  nova.position = {1000, 3000, 5000};
  nova.refire_timer = nova.refire_interval;
  clear_played();
  ASSERT_EQ(nova.Fire(), 1);
  EXPECT_TRUE(played(37));
}

// --- Look ---

TEST_F(Armed, AMortarChangedToAFlamethrowerKeepsItsFlashPitch) {
  WeaponMount m;
  m.Set_Type(57);
  const FixMatrix pitched = mat_from_angles(0, 200, 0);
  EXPECT_EQ(m.flash.local_orientation, pitched);
  m.Release_Sounds();
  m.Set_Type(63);
  EXPECT_EQ(m.flash.local_orientation, pitched);
  EXPECT_EQ(m.flash.size, 1000);
  EXPECT_EQ(m.flash.offset, (FixVector{0, 1100, 0}));
}

TEST_F(Armed, The210mmRecoilsAUnitBackAndSlidesTowardsItsRestPosition) {
  WeaponMount m;
  m.Set_Type(65);  // refire 12288
  m.offset = {300, 5000, 100};
  m.refire_timer = 12288;
  ASSERT_EQ(m.Fire(), 1);
  EXPECT_EQ(m.reserve, 5000);
  EXPECT_EQ(m.offset.y, 3976);
  m.Update();  // timer 0: still a full unit back
  EXPECT_EQ(m.offset.y, 3976);
  m.Update();  // 5000 + (1024 - 12288) * 1024 / 12288, truncated toward zero
  EXPECT_EQ(m.offset.y, 5000 - 938);
  for (int i = 0; i < 20; ++i) m.Update();
  EXPECT_EQ(m.offset.y, 5000 - 85);  // the last step before the interval ends
  EXPECT_EQ(m.offset.x, 300);
}

TEST_F(Armed, FiringLightsTheMuzzleFlashesAndLeavesTheFlashFrameByTheBarrel) {
  WeaponMount m;
  m.Set_Type(61);  // a flash part; mines themselves make nothing yet
  m.refire_timer = m.refire_interval;
  ASSERT_EQ(m.Fire(), 1);
  EXPECT_EQ(m.flash_count, 2);
  EXPECT_EQ(m.refire_timer, 0);
  EXPECT_EQ(m.ammo, 24);
  EXPECT_EQ(m.flash.frame, 3);
  m.Update();
  EXPECT_EQ(m.flash.hidden, 0);
  m.Update();
  EXPECT_EQ(m.flash.hidden, 0);
  m.Update();
  EXPECT_EQ(m.flash.hidden, 1);
}

TEST_F(Armed, FiringLightsAPointOneUnitAheadOfTheMount) {
  WeaponMount m;
  m.Set_Type(1);
  m.refire_timer = m.refire_interval;
  m.position = {100000, 100000, 5000};
  m.orientation = {{0, FIX_ONE, 0}, {-FIX_ONE, 0, 0}, {0, 0, FIX_ONE}};  // facing -x
  clear_lights();
  ASSERT_EQ(m.Fire(), 1);
  int lights = 0;
  for (const auto& row : light_grid.cells)
    for (const LightCell& cell : row)
      for (int i = 0; i < cell.count && i < LIGHT_SLOTS; ++i) {
        ++lights;
        EXPECT_EQ(cell.positions[i], (FixVector{100000 - 1024, 100000, 5000}));
        EXPECT_GE(cell.intensities[i], 32);
        EXPECT_LE(cell.intensities[i], 63);
      }
  EXPECT_GT(lights, 0);
  clear_lights();
}

TEST_F(Armed, DrawingQueuesTheMountAndItsVisibleFlashPlacedInTheMountsFrame) {
  WeaponMount m;
  m.Set_Type(4);  // flash 500 at 512 ahead
  m.position = {100000, 100000, 5000};
  m.orientation = {{0, FIX_ONE, 0}, {-FIX_ONE, 0, 0}, {0, 0, FIX_ONE}};
  auto queued = [] {
    int n = 0;
    for (DrawListNode* node = draw_list; node; node = node->next) ++n;
    return n;
  };
  m.Draw();
  EXPECT_EQ(queued(), 1);  // the flash and the muzzle are hidden
  draw_list_flush();
  ASSERT_EQ(m.Fire(), 1);
  m.Update();
  m.Draw();
  EXPECT_EQ(queued(), 2);
  EXPECT_EQ(m.flash.position, (FixVector{100000 - 512, 100000, 5000}));
  EXPECT_EQ(m.flash.orientation, m.orientation);
  draw_list_flush();
  // A hidden mount queues nothing.
  WeaponMount empty;
  empty.Draw();
  EXPECT_EQ(queued(), 0);
}

}  // namespace
