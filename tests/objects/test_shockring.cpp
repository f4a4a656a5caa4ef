// The nuclear blast's ground ring: the band it lays, what each step leaves behind, its growth,
// its end, the map's edges and its rumble.
#include <gtest/gtest.h>

#include <cstring>

#include "objects/shockring.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/terrain.h"
#include "tests/objects/weapons_fixture.h"

namespace {

// The ring's rumble.
constexpr int SHOCK_RING_SOUND = 75;

constexpr uint8_t BASE = 100;

class Ring : public weapontest::Armed {
 protected:
  void SetUp() override {
    Armed::SetUp();
    std::memset(terrain_heights, BASE, sizeof terrain_heights);
    Set_Sound_File(SHOCK_RING_SOUND, "s00.wav");
  }
  static uint8_t& cell(int32_t x, int32_t y) { return terrain_heights[y * TERRAIN_SIZE + x]; }
  // A ring centred on map cell (cx, cy), in the effects list.
  static ShockRing* ring_at(int32_t cx, int32_t cy) {
    return new ShockRing(30, 1, 100, cx * 1024 + 512, cy * 1024 + 512, 5000);
  }
};

TEST_F(Ring, TheBandAtRadiusTenAndWhatTheNextStepLeaves) {
  ShockRing* r = ring_at(256, 256);
  r->ring_radius = 9;
  r->Update();
  ASSERT_EQ(r->ring_radius, 10);
  // 30 * 90 / 100 = 27 at the outer cell, twice that inside. With t = trunc(10 * 0.707) = 7
  // the column bands stop at 7 cells out; the row bands, taken whole while x < t, reach 6.
  const struct {
    int32_t out;
    int column, row;
  } laid[] = {{11, 0, 0}, {10, 27, 27}, {9, 54, 54}, {8, 54, 54}, {7, 54, 54}, {6, 0, 27}, {5, 0, 0}};
  for (const auto& c : laid) {
    EXPECT_EQ(cell(256, 256 + c.out), BASE + c.column) << "north " << c.out;
    EXPECT_EQ(cell(256, 256 - c.out), BASE + c.column) << "south " << c.out;
    EXPECT_EQ(cell(256 + c.out, 256), BASE + c.row) << "east " << c.out;
    EXPECT_EQ(cell(256 - c.out, 256), BASE + c.row) << "west " << c.out;
  }
  r->Update();
  ASSERT_EQ(r->ring_radius, 11);
  // Out with -(30 * 89 / 100) = -26 per profile unit: 1 and 2 steps stay; in with 26.
  const struct {
    int32_t out;
    int height;
  } after[] = {{12, BASE}, {11, BASE + 26}, {10, BASE + 1 + 52}, {9, BASE + 2 + 52}, {8, BASE + 2 + 52},
               {7, BASE + 2 + 26}, {6, BASE}};
  for (const auto& c : after) EXPECT_EQ(cell(256, 256 + c.out), c.height) << c.out;
}

TEST_F(Ring, GrowsOneCellAnUpdateAndEndsAfterNinetyNine) {
  for (int32_t step : {1024, 0}) {
    SCOPED_TRACE(step);
    time_step = step;
    ShockRing* r = ring_at(256, 256);
    int updates = 0;
    while (!r->remove && updates < 1000) {
      const int16_t before = r->ring_radius;
      r->Update();
      ++updates;
      EXPECT_EQ(r->ring_radius, before + 1);
    }
    EXPECT_EQ(updates, 99);
    Remove_Dead_Objects();
    time_step = 1024;
  }
}

TEST_F(Ring, CellsOffTheMapAreLeftAloneAndHeightsStayInRange) {
  for (uint8_t base : {uint8_t{250}, uint8_t{3}}) {
    SCOPED_TRACE(int{base});
    std::memset(terrain_heights, base, sizeof terrain_heights);
    // Centred one cell in from the west edge and two from the north: a row index would wrap
    // a cell at x = -9 onto the end of the row before.
    ShockRing* r = ring_at(1, 509);
    r->ring_radius = 9;
    r->Update();
    EXPECT_EQ(cell(1, 509 - 10), base == 250 ? 255 : base + 27);
    EXPECT_EQ(cell(1, 509 - 8), base == 250 ? 255 : base + 54);
    for (int32_t y = 490; y < 512; ++y)
      for (int32_t x = 495; x < 512; ++x) ASSERT_EQ(cell(x, y), base) << x << "," << y;
    for (int32_t x = 0; x < 512; ++x) ASSERT_EQ(cell(x, 0), base) << x;
    // Taking a band out of ground already at the bottom stops at 0.
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    r->Update();
    // 0 - 52 is held at 0 (not wrapped to 204), then radius 11's band adds 52.
    EXPECT_EQ(cell(1, 509 - 9), 52);
    r->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Ring, RumblesAtThePointNearestTheCameraAndLetsTheSoundGo) {
  camera.position = {256 * 1024 + 512 + 40000, 256 * 1024 + 512, 5000};
  ShockRing* r = ring_at(256, 256);
  EXPECT_EQ(held(SHOCK_RING_SOUND), 1);
  r->Update();
  r->Update();
  EXPECT_EQ(r->sound_point.x, 256 * 1024 + 512 + (3 << 10));
  EXPECT_EQ(r->sound_point.y, 256 * 1024 + 512);
  EXPECT_EQ(r->loop_sound.active, 1);
  r->remove = 1;
  Remove_Dead_Objects();
  EXPECT_EQ(held(SHOCK_RING_SOUND), 0);
}

}  // namespace
