// GameObject: what the root constructor sets, the box and blast tests, drawing through the
// part draw list, and dispatch of the virtual operations to derived classes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "mission/mission.h"
#include "objects/gameobject.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/render.h"

namespace {

class Objects : public testing::Test {
 protected:
  void SetUp() override {
    init_trig_tables();
    init_scale_tables();
    hit_part = nullptr;
    saved_clock_ = frame_clock;
    saved_interval_ = send_interval;
  }
  void TearDown() override {
    hit_part = nullptr;
    frame_clock = saved_clock_;
    send_interval = saved_interval_;
  }

 private:
  int32_t saved_clock_ = 0, saved_interval_ = 0;
};

// Records which operations ran, in order, and its own destruction.
struct Probe : GameObject {
  std::vector<int>* log;
  explicit Probe(std::vector<int>* l) : log(l) {}
  void Update() override { log->push_back(0); }
  void Draw() override { log->push_back(1); }
  int Hit_Segment(FixVector, FixVector, FixVector*) override { return log->push_back(2), 0; }
  int Blast_Hit(FixVector, int32_t, int32_t) override { return log->push_back(3), 0; }
  void Dying_Step() override { log->push_back(4); }
  void Spare_Hook() override { log->push_back(5); }
  ~Probe() override { log->push_back(6); }
};

}  // namespace

TEST_F(Objects, RootConstructorSetsItsFieldsAndGivesTenIntervalsOfGrace) {
  frame_clock = 5000;
  send_interval = 200;
  GameObject o;
  EXPECT_EQ(o.team, 0xFF);
  EXPECT_EQ(o.remove, 0);
  EXPECT_EQ(o.dying_time, 0);
  EXPECT_EQ(o.velocity, zero_vector);
  EXPECT_EQ(o.type, 0);
  EXPECT_EQ(o.last_heard, 5000 + 10 * 200);
  EXPECT_EQ(o.net_id, 10000);  // no id until its creator gives one; 0 would be a real one
  EXPECT_EQ(o.body.damage_limit, 10);  // the body is a default part
  EXPECT_EQ(o.body.size, 1024);
}

TEST_F(Objects, OperationsReachTheDerivedClassThroughTheRoot) {
  std::vector<int> log;
  GameObject* o = new Probe(&log);
  o->Update();
  o->Draw();
  FixVector hit{};
  o->Hit_Segment(zero_vector, zero_vector, &hit);
  o->Blast_Hit(zero_vector, 0, 0);
  o->Dying_Step();
  o->Spare_Hook();
  delete o;
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(Objects, BlastHitsOnlyWithinRadiusPlusBlastRadius) {
  GameObject o;
  o.position = {10000, 10000, 0};
  o.radius = 1500;
  struct Case {
    int32_t distance;
    int result;
  } cases[] = {{3500, 0}, {3499, 1}, {0, 1}, {9000, 0}};
  for (const Case& c : cases) {
    o.body.damage = 100;
    EXPECT_EQ(o.Blast_Hit({10000 + c.distance, 10000, 0}, 2000, 40), c.result) << c.distance;
    EXPECT_EQ(o.body.damage, c.result ? 140 : 100) << c.distance;
  }
}

TEST_F(Objects, SegmentMustEnterTheObjectsBoxAndThenItsBody) {
  GameObject o;
  o.position = {50000, 50000, 1000};
  o.orientation = mat_from_angles(1024, 0, 0);  // turned a quarter: its long x side along world y
  o.box_min = {-3000, -500, -500};
  o.box_max = {3000, 500, 500};
  o.body.position = o.position;
  o.body.orientation = o.orientation;
  o.body.box_min = {-3000, -500, -500};
  o.body.box_max = {3000, 500, 500};
  FixVector hit{};

  // Along world y into the long side: a hit on the body, recorded as the nearest.
  EXPECT_EQ(o.Hit_Segment({50000, 60000, 1000}, {50000, 40000, 1000}, &hit), 1);
  EXPECT_NEAR(hit.y, 53000, 4);
  EXPECT_EQ(hit_part, &o.body);

  // 2000 to the side of the centre: inside an unturned box, outside this one.
  hit_part = nullptr;
  EXPECT_EQ(o.Hit_Segment({52000, 60000, 1000}, {52000, 40000, 1000}, &hit), 0);
  // Starting inside the object's box is no entry.
  EXPECT_EQ(o.Hit_Segment({50000, 50000, 1000}, {50000, 40000, 1000}, &hit), 0);
  EXPECT_EQ(hit_part, nullptr);

  // Entering the object's box but passing beside a smaller body: no hit.
  o.body.box_min = {-3000, 300, -100};
  o.body.box_max = {3000, 480, 100};
  EXPECT_EQ(o.Hit_Segment({50000, 60000, 1000}, {50000, 40000, 1000}, &hit), 0);
  EXPECT_EQ(hit_part, nullptr);
}

TEST_F(Objects, DrawQueuesTheBodyAndLeavesTheListEmpty) {
  const Camera saved_camera = camera;
  uint8_t* saved_slot = sprite_bitmaps[7];
  const int32_t saved_mode = svga_mode;
  const ClipWindow saved_window = clip_window;
  uint8_t* saved_buffer = frame_buffer;
  std::vector<uint8_t> sprite(SPRITE64_BYTES, 90);
  sprite_bitmaps[7] = sprite.data();
  camera = {zero_vector, mat_identity, mat_identity};
  svga_mode = 0;
  clip_window = {0, 319, 0, 198};
  frame_buffer = frame_memory;

  for (int far : {1, 0}) {
    std::memset(frame_memory, 0, 64000);
    GameObject o;
    o.position = {0, 8000, 0};
    o.body.position = o.position;
    o.body.draw_kind = 4;
    o.body.frame = 7;
    o.body.size = 1000;
    o.draw_far = far;
    o.Draw();
    EXPECT_EQ(draw_list, nullptr) << far;
    EXPECT_EQ(frame_memory[85 * 320 + 160], 90) << far;
  }

  camera = saved_camera;
  sprite_bitmaps[7] = saved_slot;
  svga_mode = saved_mode;
  clip_window = saved_window;
  frame_buffer = saved_buffer;
}
