// The rising object: it climbs ever faster and goes above the world, or six updates after it
// is shot to pieces.
#include <gtest/gtest.h>

#include "objects/rising.h"
#include "tests/objects/world_fixture.h"

namespace {

class Rising : public worldtest::World {
 protected:
  // The object goes straight onto the effects list, so frame() both updates it and later deletes
  // it once removed.
  static RisingObject* launch(int32_t height) {
    auto* r = new RisingObject;
    r->position = {100000, 100000, height};
    List_Push(r, world_lists[LIST_EFFECTS]);
    return r;
  }
  static bool listed(const GameObject* o) {
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
      if (n->object == o) return true;
    return false;
  }
  static void frame() {
    Remove_Dead_Objects();
    Update_World_Objects();
  }
};

TEST_F(Rising, FromFiveThousandItPassesTheTopAfter42NominalFrames) {
  RisingObject* r = launch(5000);
  // The nth update climbs 32n, so after n updates the climb is 16 x n x (n + 1): 27552 after 41
  // leaves z at 32552, under 0x8000, and 28896 after 42 reaches 33896, above it.
  for (int n = 1; n <= 41; ++n) r->Update();
  // 16 x 41 x 42 climbed.
  EXPECT_EQ(r->position.z, 5000 + 16 * 41 * 42);
  EXPECT_EQ(r->remove, 0);
  r->Update();
  EXPECT_EQ(r->position.z, 5000 + 16 * 42 * 43);
  EXPECT_EQ(r->remove, 1);
}

TEST_F(Rising, MadeAtTheTopItGoesAfterOneUpdate) {
  RisingObject* r = launch(0x8000);
  frame();
  EXPECT_EQ(r->remove, 1);
  frame();
  EXPECT_FALSE(listed(r));
}

// With time_step 0 no update climbs, so the object neither rises nor reaches the top.
TEST_F(Rising, AtTimeStepZeroItHangs) {
  time_step = 0;
  RisingObject* r = launch(7000);
  for (int n = 0; n < 10; ++n) r->Update();
  EXPECT_EQ(r->position.z, 7000);
  EXPECT_EQ(r->remove, 0);
}

TEST_F(Rising, ShotToPiecesItGoesSixUpdatesLater) {
  RisingObject* r = launch(1000);
  frame();
  EXPECT_EQ(r->Blast_Hit(r->body.position, 100, 10241), 1);
  for (int n = 1; n <= 5; ++n) {
    frame();
    EXPECT_TRUE(listed(r)) << n;
  }
  // Set to remove during the fifth frame after the blast and still below the top, it is deleted by
  // the sixth frame's Remove_Dead_Objects.
  EXPECT_EQ(r->remove, 1);
  EXPECT_LT(r->position.z, 0x8000);
  frame();
  EXPECT_FALSE(listed(r));
}

}  // namespace
