// ModelPart: the explosion step, segment tests with the nearest-hit record, and the fitting
// of boxes and scales to models.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "objects/modelpart.h"
#include "platform/fade.h"
#include "platform/fixmath.h"
#include "platform/video.h"
#include "render/poly.h"

namespace {

constexpr int MODEL_SLOT = 990;

// A model from vertices and faces of vertex indices.
Polyhedron* make_model(const std::vector<FixVector>& vertices, const std::vector<std::vector<int>>& faces) {
  auto* p = new Polyhedron(int32_t(vertices.size()), int32_t(faces.size()));
  for (size_t i = 0; i < vertices.size(); ++i) p->vertices[i] = vertices[i];
  for (size_t f = 0; f < faces.size(); ++f) {
    p->faces[f].vertex_count = int32_t(faces[f].size());
    for (size_t k = 0; k < faces[f].size(); ++k) p->faces[f].corner[k] = uint8_t(faces[f][k]);
  }
  return p;
}

// An octahedron of radius r: it touches the middle of each face of its bounding cube and
// leaves the cube's corners empty. Faces clockwise seen from outside.
Polyhedron* octahedron(int32_t r) {
  return make_model({{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}},
                    {{0, 4, 2}, {2, 4, 1}, {1, 4, 3}, {3, 4, 0}, {0, 2, 5}, {2, 1, 5}, {1, 3, 5}, {3, 0, 5}});
}

class Parts : public testing::Test {
 protected:
  void SetUp() override {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    init_trig_tables();
    saved_step_ = time_step;
    saved_mode_ = svga_mode;
    hit_part = nullptr;
    hit_point = zero_vector;
  }
  void TearDown() override {
    delete poly_list[MODEL_SLOT];
    poly_list[MODEL_SLOT] = nullptr;
    time_step = saved_step_;
    svga_mode = saved_mode_;
    hit_part = nullptr;
  }
  void install(Polyhedron* p) {
    delete poly_list[MODEL_SLOT];
    poly_list[MODEL_SLOT] = p;
  }

 private:
  int32_t saved_step_ = 0, saved_mode_ = 0;
};

}  // namespace

TEST_F(Parts, NewPartHasTheDefaults) {
  ModelPart part;
  EXPECT_EQ(part.position, zero_vector);
  EXPECT_EQ(part.orientation, mat_identity);
  EXPECT_EQ(part.local_orientation, mat_identity);
  EXPECT_EQ(part.scale, (FixVector{1024, 1024, 1024}));
  EXPECT_EQ(part.size, 1024);
  EXPECT_EQ(part.damage_limit, 10);
  EXPECT_EQ(part.box_min, (FixVector{-1024, -1024, -1024}));
  EXPECT_EQ(part.box_max, (FixVector{1024, 1024, 1024}));
  EXPECT_EQ(part.explode_time, 0);
  EXPECT_EQ(part.draw_kind, 0);
  EXPECT_EQ(part.hidden, 0);
  // The shared part for drone hits starts out the same.
  EXPECT_EQ(drone_hit_part.damage_limit, 10);
  EXPECT_EQ(drone_hit_part.hidden, 0);
}

TEST_F(Parts, DeletingADerivedPartThroughThePartRunsItsDestructor) {
  // Weapon mounts and shields are owned and deleted as parts.
  struct Mount : ModelPart {
    bool* gone;
    explicit Mount(bool* g) : gone(g) {}
    ~Mount() override { *gone = true; }
  };
  bool gone = false;
  ModelPart* part = new Mount(&gone);
  delete part;
  EXPECT_TRUE(gone);
}

TEST_F(Parts, DamageAtTheLimitIsIntactOneMoreStartsTheExplosion) {
  time_step = 1024;
  ModelPart part;
  part.damage = 10;
  part.Update();
  EXPECT_EQ(part.explode_time, 0);
  EXPECT_EQ(part.damage, 10);

  part.damage = 500;
  part.Update();
  EXPECT_EQ(part.damage, 11);  // pinned just past the limit
  EXPECT_EQ(part.explode_time, 1024 + 512);
  EXPECT_EQ(part.draw_kind, 0);  // the model still shows in the frame it was destroyed
}

TEST_F(Parts, ExplosionShowsFramesOneToSevenThenHides) {
  for (int mode : {0, 1}) {
    svga_mode = mode;
    time_step = 1024;
    ModelPart part;
    part.frame = 33;
    part.damage = 11;
    // Update n (from 1): frame shown afterwards, or 0 while still the model; hidden from 15.
    struct Step {
      int update, frame, hidden;
    } steps[] = {{1, 33, 0}, {2, 1, 0}, {3, 2, 0}, {4, 2, 0}, {5, 3, 0},  {13, 7, 0},
                 {14, 7, 0}, {15, 7, 1}, {16, 7, 1}};
    int done = 0;
    for (const Step& s : steps) {
      while (done < s.update) part.Update(), ++done;
      EXPECT_EQ(part.frame, s.frame) << "update " << s.update;
      EXPECT_EQ(part.hidden, s.hidden) << "update " << s.update;
      if (s.update > 1) {
        EXPECT_EQ(part.draw_kind, mode ? 6 : 4);
      }
    }
  }
}

TEST_F(Parts, PausedExplosionKeepsItsFrame) {
  time_step = 1024;
  ModelPart part;
  part.damage = 11;
  for (int i = 0; i < 5; ++i) part.Update();
  const int frame = part.frame;
  const int32_t clock = part.explode_time;
  time_step = 0;
  for (int i = 0; i < 10; ++i) part.Update();
  EXPECT_EQ(part.frame, frame);
  EXPECT_EQ(part.explode_time, clock);
  EXPECT_EQ(part.hidden, 0);
}

TEST_F(Parts, SegmentEntersTheBoxInThePartsOwnFrame) {
  ModelPart part;
  part.position = {10000, 20000, 500};
  part.orientation = mat_from_angles(1024, 0, 0);  // a quarter turn about the height axis
  part.box_min = {-2048, -512, -512};
  part.box_max = {2048, 512, 512};
  FixVector hit{};
  // The long side of the box lies along the world's y after the turn.
  EXPECT_EQ(part.Hit_Segment({10000, 20000 + 10000, 500}, {10000, 20000, 500}, &hit, false), 1);
  EXPECT_NEAR(hit.y, 20000 + 2048, 4);
  EXPECT_NEAR(hit.x, 10000, 4);
  EXPECT_EQ(hit_part, &part);
  EXPECT_EQ(hit_point, hit);
  // Passing 1500 to the side misses what would be inside an unturned box.
  hit_part = nullptr;
  EXPECT_EQ(part.Hit_Segment({10000 + 1500, 20000 - 10000, 500}, {10000 + 1500, 20000 + 10000, 500}, &hit, false), 0);
  EXPECT_EQ(hit_part, nullptr);
  // A segment that starts inside the box is not an entry.
  EXPECT_EQ(part.Hit_Segment({10000, 20000, 500}, {10000, 30000, 500}, &hit, false), 0);
}

TEST_F(Parts, ExactTestMissesTheBoxCornersAndKeepsTheBoxEntryPoint) {
  install(octahedron(1000));
  ModelPart part;
  part.model = MODEL_SLOT;
  part.box_min = {-1000, -1000, -1000};
  part.box_max = {1000, 1000, 1000};
  FixVector hit{};
  // Through a corner region of the box: in the box, outside every face.
  const FixVector c0 = {900, -3000, 900}, c1 = {900, 3000, 900};
  EXPECT_EQ(part.Hit_Segment(c0, c1, &hit, false), 1);
  hit_part = nullptr;
  EXPECT_EQ(part.Hit_Segment(c0, c1, &hit, true), 0);
  EXPECT_EQ(hit_part, nullptr);
  // Through the middle: a hit, entering at the box's face, not the model's surface.
  EXPECT_EQ(part.Hit_Segment({100, -3000, 100}, {100, 3000, 100}, &hit, true), 1);
  EXPECT_EQ(hit.y, -1000);
  // A sprite part has no faces to test: the box decides.
  part.draw_kind = 4;
  EXPECT_EQ(part.Hit_Segment(c0, c1, &hit, true), 1);
}

TEST_F(Parts, NearestHitWinsWhicheverIsTestedFirst) {
  ModelPart near_part, far_part, level_part;
  near_part.position = {0, 5000, 0};
  far_part.position = {0, 9000, 0};
  level_part.position = {0, 5000, 0};
  const FixVector p0 = {0, 0, 0}, p1 = {0, 20000, 0};
  FixVector hit{};
  const std::vector<std::vector<ModelPart*>> orders = {{&near_part, &far_part}, {&far_part, &near_part}};
  for (const auto& order : orders) {
    hit_part = nullptr;
    for (ModelPart* part : order) EXPECT_EQ(part->Hit_Segment(p0, p1, &hit, false), 1);
    EXPECT_EQ(hit_part, &near_part);
    EXPECT_EQ(hit_point, (FixVector{0, 5000 - 1024, 0}));
  }
  // At equal distance the first one tested stays.
  hit_part = nullptr;
  level_part.Hit_Segment(p0, p1, &hit, false);
  near_part.Hit_Segment(p0, p1, &hit, false);
  EXPECT_EQ(hit_part, &level_part);
}

TEST_F(Parts, FitBoundsFromTheModel) {
  // Extent 2000 along x, 1000 along y, 4096 along z.
  install(make_model({{-1000, -400, 0}, {1000, 600, 0}, {0, 0, 4096}}, {{0, 1, 2}}));
  ModelPart part;
  part.model = MODEL_SLOT;
  part.Fit_Bounds();
  EXPECT_EQ(part.scale, (FixVector{fix_div(2048, 2000), fix_div(2048, 1000), 512}));
  EXPECT_EQ(part.box_min, vec_scale({-1000, -400, 0}, 1200));
  EXPECT_EQ(part.box_max, vec_scale({1000, 600, 4096}, 1200));
  EXPECT_EQ(part.size, fix_mul(600, 1200) - fix_mul(-400, 1200));  // about 1000 * 1200 / 1024
  EXPECT_NEAR(part.size, 1000 * 1200 / 1024, 1);
}

TEST_F(Parts, FitBoundsKeepsScaleOneOnAnAxisWithoutExtent) {
  // A flat model: every vertex at height 300.
  install(make_model({{-1000, -1000, 300}, {1000, -1000, 300}, {0, 1000, 300}}, {{0, 1, 2}}));
  ModelPart part;
  part.model = MODEL_SLOT;
  part.Fit_Bounds();
  EXPECT_EQ(part.scale.z, 1024);
  EXPECT_EQ(part.scale.x, fix_div(2048, 2000));
  EXPECT_EQ(part.box_min.z, part.box_max.z);
}

TEST_F(Parts, FitBoundsOfSpritesAndBillboards) {
  ModelPart billboard;
  billboard.draw_kind = 2;
  billboard.size = 1025;
  billboard.scale = {7, 7, 7};
  billboard.Fit_Bounds();
  EXPECT_EQ(billboard.box_min, (FixVector{-513, -1025, -513}));  // arithmetic shift of -1025
  EXPECT_EQ(billboard.box_max, (FixVector{512, 1025, 512}));
  EXPECT_EQ(billboard.scale, (FixVector{1024, 512, 1024}));

  ModelPart sprite;
  sprite.draw_kind = 4;
  sprite.size = 3000;
  sprite.scale = {7, 8, 9};
  sprite.Fit_Bounds();
  EXPECT_EQ(sprite.box_min, (FixVector{-3000, -3000, -3000}));
  EXPECT_EQ(sprite.box_max, (FixVector{3000, 3000, 3000}));
  EXPECT_EQ(sprite.scale, (FixVector{7, 8, 9}));
}

TEST_F(Parts, FitBoundsOfAMissingModelStopsTheProgram) {
  ModelPart part;
  part.model = MODEL_SLOT;
  EXPECT_EXIT((dup2(2, 1), part.Fit_Bounds()), testing::ExitedWithCode(1), "poly_list\\[990\\]==NULL");
}
