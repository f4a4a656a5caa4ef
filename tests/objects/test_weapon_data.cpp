// The starter data holds every picture and model the weapon table and the shots name.
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/weapons.h"
#include "tools/bitmap_writer.h"
#include "tools/models.h"

namespace {

// True when any texel is nonzero, so a picture left all zero counts as unfilled; an empty vector
// gives false.
bool any_texel(const std::vector<uint8_t>& texels) {
  return std::any_of(texels.begin(), texels.end(), [](uint8_t t) { return t != 0; });
}

// The 36 weapon ids the table covers: the main guns 1..10 and the others 50..75.
std::vector<int32_t> weapon_ids() {
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 10; ++id) ids.push_back(id);
  for (int32_t id = 50; id <= 75; ++id) ids.push_back(id);
  return ids;
}

TEST(WeaponData, EveryIconSlotOfTheTableHoldsAPictureAtBothSizes) {
  for (int texels : {64, 128}) {
    const auto icons = datagen::cockpit_weapon_sprites(texels);
    for (int32_t id : weapon_ids()) {
      const WeaponSpec* spec = Weapon_Spec(id);
      ASSERT_NE(spec, nullptr) << id;
      for (int frame = 0; frame < 3; ++frame) {
        // Each id owns three consecutive icon frames, starting at its `icon` slot; subtracting the
        // first cockpit slot turns that slot number into an index into the generated sprite
        // vector.
        const int index = spec->icon + frame - datagen::COCKPIT_WEAPON_FIRST_SLOT;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, int(icons.size())) << id;
        EXPECT_TRUE(any_texel(icons[size_t(index)].texels)) << "id " << id << " frame " << frame;
      }
    }
  }
}

// The even main-gun mounts show their icon three slots on: the same gun seen from the other
// side, its frames mirrored left to right.
TEST(WeaponData, EveryMainGunHasItsOtherSideThreeSlotsOn) {
  for (int texels : {64, 128}) {
    const auto icons = datagen::cockpit_weapon_sprites(texels);
    for (int32_t id = 1; id <= 10; ++id) {
      const int first = Weapon_Spec(id)->icon - datagen::COCKPIT_WEAPON_FIRST_SLOT;
      // The three frames and their three mirrored copies take six slots, first..first+5, so the
      // last must lie inside the vector before any of them is read.
      ASSERT_LT(first + 5, int(icons.size())) << id;
      for (int frame = 0; frame < 3; ++frame) {
        const auto& near = icons[size_t(first + frame)].texels;
        const auto& other = icons[size_t(first + 3 + frame)].texels;
        ASSERT_EQ(other.size(), near.size());
        // Row by row, texel x of the copy must equal texel texels-1-x of the near frame; at 64
        // texels, x = 0 pairs with 63 and x = 63 with 0.
        for (int y = 0; y < texels; ++y)
          for (int x = 0; x < texels; ++x)
            ASSERT_EQ(other[size_t(y * texels + x)], near[size_t(y * texels + texels - 1 - x)])
                << "id " << id << " frame " << frame << " at " << x << "," << y;
      }
    }
  }
}

TEST(WeaponData, EveryMountLookAndFlashIsFilled) {
  const auto models = datagen::starter_poly_library();
  const auto billboards = datagen::weapon_billboards();
  for (int32_t id : weapon_ids()) {
    const WeaponSpec* spec = Weapon_Spec(id);
    // `model_look` decides which store `look` indexes: the polyhedron library when set, the
    // billboard pictures otherwise.
    if (spec->model_look) {
      ASSERT_LT(size_t(spec->look), models.size()) << id;
      EXPECT_FALSE(models[size_t(spec->look)].empty()) << "model " << spec->look << " of id " << id;
    } else {
      ASSERT_LT(size_t(spec->look), billboards.size()) << id;
      EXPECT_TRUE(any_texel(billboards[size_t(spec->look)])) << "billboard " << spec->look << " of id " << id;
    }
  }
  // The muzzle flash alternates between billboards 3 and 4.
  EXPECT_TRUE(any_texel(billboards[3]));
  EXPECT_TRUE(any_texel(billboards[4]));
}

TEST(WeaponData, TheShotsModelsAndSpritesAreFilled) {
  const auto models = datagen::starter_poly_library();
  for (int32_t model : {16, 337, 338, 339, 423, 424, 425, 426, 427, 711, 712})
    EXPECT_FALSE(models[size_t(model)].empty()) << model;
  for (int texels : {64, 128}) {
    const auto sprites = datagen::explosion_sprites(texels);
    // The count is checked before the loop, so a short vector fails here instead of leaving
    // missing slots unchecked; both sizes must give 44.
    ASSERT_EQ(sprites.size(), 44u);
    for (size_t slot = 0; slot < sprites.size(); ++slot) EXPECT_TRUE(any_texel(sprites[slot].texels)) << slot;
  }
}

}  // namespace
