// The scene list (culling, keys, order, draw-until limits), the part draw list and its flushes,
// and a whole scene of lit, textured models seen from a scripted camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "objects/gameobject.h"
#include "objects/modelpart.h"
#include "platform/raster.h"
#include "platform/row_path.h"
#include "render/occlusion.h"
#include "tests/render/render_fixture.h"
#include "units/unit.h"

using namespace rendertest;
using drawtest::changed_pixels;
using drawtest::SENTINEL;

namespace {

// Records the order in which the scene list draws objects.
std::vector<int> draw_order;

struct Probe : GameObject {
  explicit Probe(int id_, FixVector at, int32_t r) : id(id_) {
    position = at;
    radius = r;
  }
  void Draw() override { draw_order.push_back(id); }
  int id;
};

std::vector<int32_t> scene_keys() {
  std::vector<int32_t> keys;
  for (const SceneListNode* n = scene_list_head(); n; n = n->next) keys.push_back(n->key);
  return keys;
}

std::vector<const ModelPart*> queued_parts() {
  std::vector<const ModelPart*> parts;
  for (const DrawListNode* n = draw_list; n; n = n->next) parts.push_back(n->item->part);
  return parts;
}

// Looking from `eye` with the given yaw and pitch.
void aim_camera(FixVector eye, int32_t yaw, int32_t pitch) {
  camera.position = eye;
  camera.basis = mat_from_angles(yaw, pitch, 0);
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y,
                              b.axis2.z);
}

class Scene : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    draw_order.clear();
    std::copy(std::begin(poly_list), std::end(poly_list), saved_models_);
  }
  void TearDown() override {
    scene_list_draw_all();
    draw_list_flush();
    std::copy(std::begin(saved_models_), std::end(saved_models_), poly_list);
    RenderTest::TearDown();
  }
  // Puts a model into a slot for this test.
  void place_model(int slot, const PolyModel& m) {
    models_.push_back(make_poly(m));
    poly_list[slot] = models_.back().get();
  }

 private:
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

}  // namespace

TEST_F(Scene, CullingByDepthAndSide) {
  const int32_t r = 1000;
  struct Case {
    const char* what;
    FixVector at;
    bool listed;
    int32_t draw_far;  // -1: left as it was
  } cases[] = {
      {"exactly -radius deep", {0, -r, 0}, true, 0},
      {"one unit further behind", {0, -r - 1, 0}, false, -1},
      {"at the far limit", {0, 63 * 1024, 0}, true, 1},
      {"one unit beyond", {0, 63 * 1024 + 1, 0}, false, -1},
      {"2r deep counts as near, inside 4r", {4 * r - 1, 2 * r, 0}, true, 0},
      {"2r deep, at 4r to the side", {4 * r, 2 * r, 0}, false, -1},
      {"2r deep, at -4r", {-4 * r, 2 * r, 0}, false, -1},
      {"far, just inside the left edge", {-8600, 10000, 0}, true, 1},
      {"far, just off the left edge", {-8700, 10000, 0}, false, 1},
      {"far, just inside the right edge", {8600, 10000, 0}, true, 1},
      {"far, just off the right edge", {8700, 10000, 0}, false, 1},
  };
  for (const Case& c : cases) {
    Probe object(1, c.at, r);
    object.draw_far = -1;
    scene_list_add(&object);
    EXPECT_EQ(scene_list_head() != nullptr, c.listed) << c.what;
    EXPECT_EQ(object.on_screen, c.listed ? 1 : 0) << c.what;
    EXPECT_EQ(object.draw_far, c.draw_far) << c.what;
    scene_list_draw_all();
  }
}

TEST_F(Scene, ObjectsBeyondTheTerrainLimitHiddenByAHillAreNotListed) {
  std::vector<uint8_t> saved(terrain_heights, terrain_heights + TERRAIN_CELLS);
  camera.position = {100000, 100000, 1500};
  REAR_CLIPPING_PLANE = 10;
  POLY_CLIPPING_PLANE = 40;
  Probe beyond(1, {100000, 100000 + 20 * 1024, 600}, 500);
  Probe before(2, {100000, 100000 + 8 * 1024, 600}, 500);
  struct Case {
    bool hill;
    std::vector<int> listed;
  } cases[] = {{false, {1, 2}}, {true, {2}}};
  for (const Case& c : cases) {
    // A ridge across the view between the two objects.
    for (int row = 107; row <= 110; ++row)
      for (int col = 90; col <= 105; ++col) terrain_heights[row * TERRAIN_SIZE + col] = c.hill ? 200 : 0;
    scene_list_add(&beyond);
    scene_list_add(&before);
    draw_order.clear();
    scene_list_draw_all();
    EXPECT_EQ(draw_order, c.listed) << c.hill;
  }
  std::copy(saved.begin(), saved.end(), terrain_heights);
}

TEST_F(Scene, KeysFromDepthHeightRadiusAndTheRowStep) {
  aim_camera({100000, 100000, 4000}, 0, -300);  // looking down: forward has a height component
  ASSERT_LT(camera.basis.axis1.z, 0);
  Probe object(1, vec_add(camera.position, vec_scale(camera.basis.axis1, 20 * 1024)), 700);
  object.position = vec_add(object.position, {3000, 0, 2000});
  const FixVector c = mat_mul_vec(camera.view, vec_sub(object.position, camera.position));
  for (int32_t step : {0, 300, -1024}) {
    row_depth_step = step;
    scene_list_add(&object);
    ASSERT_EQ(scene_keys().size(), 1u);
    EXPECT_NEAR(scene_keys()[0], c.y - fix_mul(c.x, step) - fix_mul(c.z, camera.basis.axis1.z) - 700, 2) << step;
    scene_list_draw_all();
  }
}

TEST_F(Scene, FarthestFirstEqualKeysLaterFirstAndDrawUntil) {
  // Keys are depth - radius here: 9000, 4000, 9000, 6000, 4000.
  std::vector<std::unique_ptr<Probe>> objects;
  const int32_t depths[] = {10000, 5000, 10000, 7000, 5000};
  for (int i = 0; i < 5; ++i) objects.push_back(std::make_unique<Probe>(i, FixVector{0, depths[i], 0}, 1000));
  for (auto& o : objects) scene_list_add(o.get());
  EXPECT_EQ(scene_keys(), (std::vector<int32_t>{9000, 9000, 6000, 4000, 4000}));

  scene_list_draw_until(9000);  // above every key: nothing
  EXPECT_TRUE(draw_order.empty());
  scene_list_draw_until(8999);
  EXPECT_EQ(draw_order, (std::vector<int>{2, 0}));  // the later of equal keys first
  scene_list_draw_until(4000);
  EXPECT_EQ(draw_order, (std::vector<int>{2, 0, 3}));
  scene_list_draw_all();
  EXPECT_EQ(draw_order, (std::vector<int>{2, 0, 3, 4, 1}));
  EXPECT_EQ(scene_list_head(), nullptr);

  // A limit below every key drains the list.
  draw_order.clear();
  for (auto& o : objects) scene_list_add(o.get());
  scene_list_draw_until(-100000);
  EXPECT_EQ(draw_order, (std::vector<int>{2, 0, 3, 4, 1}));
  EXPECT_EQ(scene_list_head(), nullptr);
}

TEST_F(Scene, ObjectsListedAfterADrawTakeTheirPlacesAmongTheRest) {
  // Keys are depth - radius: 9000, 4000, 6000 first; then 4000, 6000, 29000 and -1500.
  std::vector<std::unique_ptr<Probe>> objects;
  const int32_t depths[] = {10000, 5000, 7000, 5000, 7000, 30000, -500};
  for (int i = 0; i < 7; ++i) objects.push_back(std::make_unique<Probe>(i, FixVector{0, depths[i], 0}, 1000));
  for (int i = 0; i < 3; ++i) scene_list_add(objects[i].get());
  scene_list_draw_until(8999);
  EXPECT_EQ(draw_order, (std::vector<int>{0}));
  for (int i = 3; i < 7; ++i) scene_list_add(objects[i].get());
  // Of equal keys the later listed goes first, also before those listed before the draw.
  EXPECT_EQ(scene_keys(), (std::vector<int32_t>{29000, 6000, 6000, 4000, 4000, -1500}));
  scene_list_draw_all();
  EXPECT_EQ(draw_order, (std::vector<int>{0, 5, 4, 2, 3, 1, 6}));
  EXPECT_EQ(scene_list_head(), nullptr);
}

TEST_F(Scene, DrawListOrdersPartsFarToNearAndPushGoesFirst) {
  aim_camera({50000, 50000, 2000}, 512, 0);
  ModelPart near, middle, far, pushed;
  auto along_view = [](int32_t depth, int32_t side) {
    return vec_add(vec_add(camera.position, vec_scale(camera.basis.axis1, depth)), vec_scale(camera.basis.axis0, side));
  };
  near.position = along_view(3000, 200);
  middle.position = along_view(6000, -500);
  far.position = along_view(12000, 0);
  pushed.position = along_view(1000, 0);
  middle.orientation = mat_from_angles(700, 100, 0);

  const DrawListItem* item = draw_list_insert(&middle);
  EXPECT_NEAR(item->position.y, 6000, 3);
  EXPECT_NEAR(item->position.x, -500, 3);
  EXPECT_EQ(item->part, &middle);
  FixMatrix expected;
  mat_mul_fast(&camera.view, &middle.orientation, &expected);
  EXPECT_EQ(item->orientation, expected);

  draw_list_insert(&near);
  draw_list_insert(&far);
  EXPECT_EQ(queued_parts(), (std::vector<const ModelPart*>{&far, &middle, &near}));
  EXPECT_TRUE(draw_item_behind(draw_list->item, draw_list->next->item));
  EXPECT_FALSE(draw_item_behind(draw_list->next->item, draw_list->item));
  draw_list_push(&pushed);  // nearest of all, yet drawn first
  EXPECT_EQ(queued_parts(), (std::vector<const ModelPart*>{&pushed, &far, &middle, &near}));
  draw_list_flush_wire();
  EXPECT_EQ(draw_list, nullptr);
}

TEST_F(Scene, FlushesDrawByKindAndEmptyTheList) {
  place_model(5, box(800, 800, 800, {40}));
  static uint8_t sprite[128 * 128];
  std::fill(std::begin(sprite), std::end(sprite), uint8_t(90));
  static uint8_t billboard[BILLBOARD_BYTES];
  std::fill(std::begin(billboard), std::end(billboard), uint8_t(91));
  uint8_t* saved_sprite = sprite_bitmaps[3];
  uint8_t* saved_billboard = billboard_bitmaps[2];
  sprite_bitmaps[3] = sprite;
  billboard_bitmaps[2] = billboard;

  struct Case {
    const char* what;
    uint8_t kind;
    int32_t model, frame;
    bool drawn;
  } cases[] = {
      {"polyhedron", 0, 5, 0, true},   {"empty model slot", 0, 6, 0, false}, {"model out of range", 0, 5000, 0, false},
      {"sprite 64 shaded", 1, 0, 3, true}, {"lit billboard", 2, 0, 2, true},  {"billboard", 3, 0, 2, true},
      {"sprite 64", 4, 0, 3, true},    {"sprite 128 shaded", 5, 0, 3, true}, {"sprite 128", 6, 0, 3, true},
      {"empty sprite slot", 4, 0, 4, false}, {"sprite slot out of range", 4, 0, 150, false},
      {"billboard slot out of range", 3, 0, -1, false}, {"kind 7", 7, 5, 3, false}, {"kind 255", 255, 5, 3, false},
  };
  for (const Case& c : cases)
    for (int flush = 0; flush < 2; ++flush) {
      clear();
      ModelPart part;
      part.position = {0, 8000, 0};
      part.draw_kind = c.kind;
      part.model = c.model;
      part.frame = c.frame;
      part.size = 600;
      draw_list_insert(&part);
      if (flush == 0)
        draw_list_flush();
      else
        draw_list_flush_clipped();
      EXPECT_EQ(draw_list, nullptr) << c.what;
      EXPECT_EQ(!changed_pixels().empty(), c.drawn) << c.what << " flush " << flush;
    }

  // Beyond the far limit only the clipped flush draws a polyhedron: it has no far test.
  POLY_CLIPPING_PLANE = 5;
  ModelPart part;
  part.position = {0, 8000, 0};
  part.model = 5;
  clear();
  draw_list_insert(&part);
  draw_list_flush();
  EXPECT_TRUE(changed_pixels().empty());
  draw_list_insert(&part);
  draw_list_flush_clipped();
  EXPECT_FALSE(changed_pixels().empty());

  // The wire flush outlines every item in its part's colour.
  clear();
  part.wire_colour = 12;
  part.draw_kind = 4;  // the wireframe ignores the kind
  draw_list_insert(&part);
  draw_list_insert(&part);
  draw_list_flush_wire();
  EXPECT_EQ(draw_list, nullptr);
  std::set<int> values;
  for (int i = 0; i < FRAME_BYTES; ++i)
    if (frame_memory[i] != SENTINEL) values.insert(frame_memory[i]);
  EXPECT_EQ(values, (std::set<int>{12}));
  sprite_bitmaps[3] = saved_sprite;
  billboard_bitmaps[2] = saved_billboard;
}

namespace {

// A scene of lit, textured models: a row of crates, a tower and a pyramid on a ground slab.
std::vector<const GameObject*> things_drawn;

struct Thing : GameObject {
  Thing(FixVector at, int32_t model, int32_t r, int32_t yaw) {
    position = at;
    radius = r;
    body.model = model;
    body.position = at;
    body.orientation = mat_from_angles(yaw, 0, 0);
  }
  void Draw() override {
    things_drawn.push_back(this);
    GameObject::Draw();
  }
};

PolyModel pyramid(int32_t half, int32_t height) {
  PolyModel m;
  m.vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}, {0, 0, height}};
  m.faces = {datagen::poly_face({0, 1, 4}, 0, FACE_GOURAUD_RAMP),
             datagen::poly_face({1, 2, 4}, 0, FACE_GOURAUD_RAMP),
             datagen::poly_face({2, 3, 4}, 0, FACE_GOURAUD_RAMP),
             datagen::poly_face({3, 0, 4}, 0, FACE_GOURAUD_RAMP),
             datagen::poly_face({0, 3, 2, 1}, 0, FACE_GOURAUD_RAMP)};
  for (auto& v : m.vertices) v.z -= height / 3;
  face_outwards(m);
  return m;
}

}  // namespace

// The pictures go to <build>/render/scene_320.png and scene_640.png; the reviewed ones are kept
// in tests/render/golden/. The test checks properties, not the pictures' bytes.
TEST_F(Scene, LitTexturedSceneFromAScriptedCamera) {
  use_general_palette();
  static TexturePage crate;  // planks with a dark frame
  for (int v = 0; v < 64; ++v)
    for (int u = 0; u < 64; ++u) {
      const bool frame = u < 5 || u > 58 || v < 5 || v > 58 || std::abs(u - v) < 4;
      crate[v * 64 + u] = uint8_t(frame ? 250 : ((v / 8) % 2 ? 253 : 252));
    }
  texture_pages[0] = &crate;
  texture_page_count = std::max(texture_page_count, 1);

  place_model(10, box(1200, 1200, 1200, {0}, FACE_TEXTURED, 0));
  place_model(11, box(900, 900, 3500, {254, 251, 248}, FACE_FLAT));
  place_model(12, pyramid(1800, 3000));

  std::vector<std::unique_ptr<Thing>> things;
  for (int i = 0; i < 4; ++i)
    things.push_back(std::make_unique<Thing>(FixVector{196000 + i * 2900, 206000 + i * 1500, 2000}, 10, 2100, i * 300));
  things.push_back(std::make_unique<Thing>(FixVector{205500, 214000, 4300}, 11, 3800, 200));
  things.push_back(std::make_unique<Thing>(FixVector{201000, 216500, 3000}, 12, 3200, 500));

  const std::filesystem::path out_dir = std::filesystem::path(VD_TEST_BINARY_DIR) / "render";
  std::filesystem::create_directories(out_dir);
  light_direction = vec_normalize({-500, -700, 900});
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clear();
    clip_window = {8, 311, 6, 190};
    aim_camera({197000, 194500, 5500}, 3950, -110);
    // Offered in an order unrelated to depth; the scene list puts them far to near.
    for (auto it = things.rbegin(); it != things.rend(); ++it) scene_list_add(it->get());
    std::vector<int32_t> keys = scene_keys();
    EXPECT_EQ(keys.size(), things.size());
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    std::vector<const GameObject*> listed;
    for (const SceneListNode* n = scene_list_head(); n; n = n->next) listed.push_back(n->object);
    light_level = 26;
    things_drawn.clear();
    scene_list_draw_all();
    EXPECT_EQ(things_drawn, listed);
    // The tower and the pyramid, farthest, are drawn before the crates in front of them.
    EXPECT_EQ(things_drawn.front()->body.model == 11 || things_drawn.front()->body.model == 12, true);
    EXPECT_EQ(draw_list, nullptr);
    ASSERT_TRUE(write_png((out_dir / (mode ? "scene_640.png" : "scene_320.png")).string()));

    // Nothing outside the window; the scene fills a good part of it.
    const int x0 = mode ? 16 : 8, x1 = mode ? 624 : 312, y0 = mode ? scale_y(6) : 6, y1 = mode ? scale_y(191) : 191;
    const auto pixels = changed_pixels();
    EXPECT_GT(pixels.size(), size_t((x1 - x0) * (y1 - y0) / 8));
    for (auto [x, y] : pixels) {
      ASSERT_TRUE(x >= x0 && x < x1 && y >= y0 && y < y1) << x << "," << y;
    }
    // The textured crates show their planks and frame through the light's shade tables.
    std::set<int> values;
    for (auto [x, y] : pixels) values.insert(frame_memory[y * drawtest::pitch() + x]);
    EXPECT_GT(values.size(), 12u);
  }
}

namespace {

// A unit drawn as its body alone: one model at `at`.
struct BodyUnit : UnitShell<GroundBot> {
  BodyUnit(int32_t model, FixVector at, int32_t r) {
    Set_Body(model, 100);
    position = at;
    radius = r;
    Place_Parts();
  }
};

// A unit of a body and one part hung from it, `below` under the body's centre.
struct HungUnit : UnitShell<GroundBot> {
  ModelPart low;
  HungUnit(int32_t body_model, int32_t part_model, int32_t below, FixVector at, int32_t r) {
    Set_Body(body_model, 100);
    low.model = part_model;
    low.offset = {0, 0, -below};
    Hang_Parts(&low, 1);
    position = at;
    radius = r;
    Place_Parts();
  }
};

// The frame after a scene of the given units, drawn from the origin along +y.
std::vector<uint8_t> scene_of(std::initializer_list<GameObject*> objects) {
  std::memset(frame_memory, drawtest::SENTINEL, FRAME_BYTES);
  for (GameObject* o : objects) scene_list_add(o);
  scene_list_draw_all();
  return {frame_memory, frame_memory + FRAME_BYTES};
}

}  // namespace

// A small unit wholly behind a wide opaque one at 6000 is left out: in 320x200 the wall's front
// spans columns 160 +- 2000 / 5600 * 240 (74..246) and rows 85 -+ 1500 / 5600 * 200 (31..139);
// the small unit straight behind it at 12000 spans about 12 columns at the centre. One as far
// whose middle lies under the wall's right edge (4300 across: column 246) stays. The picture is
// the one drawn without leaving anything out, on every row path the processor has.
TEST_F(Scene, AUnitWhollyBehindANearerOpaqueOneIsLeftOutAndThePictureStays) {
  place_model(0, box(100, 100, 100, {1}));  // a unit's body starts as model 0
  place_model(5, box(2000, 400, 1500, {40, 41, 42, 43, 44, 45}));
  place_model(6, box(300, 300, 300, {60, 61, 62, 63, 64, 65}));
  // A ground unit's body stands 1024 above its position: the bodies' centres at height 0.
  BodyUnit wall(5, {0, 6000, -1024}, 1500), behind(6, {0, 12000, -1024}, 400), at_edge(6, {4300, 12000, -1024}, 400);
  const bool was = occlusion_enabled;
  occlusion_enabled = false;
  const std::vector<uint8_t> whole = scene_of({&wall, &behind, &at_edge});
  // Alone, the unit behind paints pixels of its own.
  EXPECT_NE(scene_of({&behind}), scene_of({}));
  occlusion_enabled = true;
  for (int path : {64, 32, 16, ROWS_SPANS}) {
    if (!raster_store_width(path)) continue;
    EXPECT_EQ(scene_of({&wall, &behind, &at_edge}), whole) << row_path_name(path);
    EXPECT_EQ(occlusion_counts().hidden, 1) << row_path_name(path);
    // Without the wall nothing is left out.
    scene_of({&behind, &at_edge});
    EXPECT_EQ(occlusion_counts().hidden, 0) << row_path_name(path);
  }
  raster_store_width(0);
  occlusion_enabled = was;
}

// A unit rising above the wall of the test before, 12000 away: its body's centre 4000 up spans
// rows 85 - 4300 / 12000 * 200 .. 85 - 3700 / 12000 * 200 (about 13..23), above the wall's
// top row 31, so the unit is not left out; its part hung 4000 lower spans rows about 80..90 and
// columns 160 +- 300 / 12000 * 240 (154..166), wholly inside the wall's front, and is the one
// thing left out. The picture is the one drawn without leaving anything out, on every row path
// the processor has.
TEST_F(Scene, APartWhollyBehindANearerOpaqueUnitIsLeftOutAndThePictureStays) {
  place_model(0, box(100, 100, 100, {1}));
  place_model(5, box(2000, 400, 1500, {40, 41, 42, 43, 44, 45}));
  place_model(6, box(300, 300, 300, {60, 61, 62, 63, 64, 65}));
  place_model(7, box(300, 300, 300, {70, 71, 72, 73, 74, 75}));
  BodyUnit wall(5, {0, 6000, -1024}, 1500);
  HungUnit tall(6, 7, 4000, {0, 12000, 4000 - 1024}, 4000);
  const bool was = occlusion_enabled;
  occlusion_enabled = false;
  const std::vector<uint8_t> whole = scene_of({&wall, &tall});
  // Alone, the unit's body and its part each paint pixels of their own.
  const std::vector<uint8_t> alone = scene_of({&tall});
  tall.low.hidden = 1;
  EXPECT_NE(scene_of({&tall}), alone);
  tall.low.hidden = 0;
  tall.body.hidden = 1;
  EXPECT_NE(scene_of({&tall}), alone);
  tall.body.hidden = 0;
  occlusion_enabled = true;
  for (int path : {64, 32, 16, ROWS_SPANS}) {
    if (!raster_store_width(path)) continue;
    EXPECT_EQ(scene_of({&wall, &tall}), whole) << row_path_name(path);
    EXPECT_EQ(occlusion_counts().hidden, 0) << row_path_name(path);
    EXPECT_EQ(occlusion_counts().parts, 1) << row_path_name(path);
    // Without the wall nothing is left out.
    scene_of({&tall});
    EXPECT_EQ(occlusion_counts().parts, 0) << row_path_name(path);
  }
  raster_store_width(0);
  occlusion_enabled = was;
}

// Pixels painted over the scene after it (a cockpit's frame) cover as nearer units do. In
// 320x200 the unit straight ahead at 12000 spans columns 160 +- 300 / 11700 * 240 (154..166)
// and rows 85 -+ 300 / 11700 * 200 (80..90); the one 7800 to the left spans columns 4 -+ 6, half
// beyond the frame's left edge, where nothing is painted. A unit wholly under the painted pixels
// is left out, and a one-pixel hole over it keeps it; whole rows painted from the frame's top or
// down to its bottom count as well. The picture, with those pixels painted, is the one drawn
// without leaving anything out.
TEST_F(Scene, UnitsWhollyUnderPixelsPaintedAfterTheSceneAreLeftOutAndThePictureStays) {
  place_model(0, box(100, 100, 100, {1}));
  place_model(6, box(300, 300, 300, {60, 61, 62, 63, 64, 65}));
  BodyUnit middle(6, {0, 12000, -1024}, 400), left(6, {-7800, 12000, -1024}, 400);
  const bool was = occlusion_enabled;
  occlusion_enabled = false;
  // Alone, each paints pixels of its own.
  EXPECT_NE(scene_of({&middle}), scene_of({}));
  EXPECT_NE(scene_of({&left}), scene_of({}));
  const int pitch = drawtest::pitch(), height = 200;
  const std::vector<std::pair<int, int>> panels = {{0, 20}, {140, 180}}, whole = {{0, pitch - 1}};
  struct Case {
    const char* what;
    int first_row, last_row;                      // painted rows, none when first > last
    std::vector<std::pair<int, int>> columns;     // painted in each, inclusive
    std::vector<std::pair<int, int>> holes;       // column, row
    int hidden;
  };
  const Case cases[] = {
      {"nothing painted after", 1, 0, {}, {}, 0},
      {"both under two panels", 70, 100, panels, {}, 2},
      {"a pixel of the middle one shows", 70, 100, panels, {{160, 85}}, 1},
      {"a pixel of the left one shows", 70, 100, panels, {{3, 85}}, 1},
      {"both under whole rows from the top", 0, 100, whole, {}, 2},
      {"a pixel of the middle one shows under rows from the top", 0, 100, whole, {{160, 85}}, 1},
      {"both under whole rows to the bottom", 60, height - 1, whole, {}, 2},
      {"a pixel of the left one shows under rows to the bottom", 60, height - 1, whole, {{3, 85}}, 1},
  };
  for (const Case& c : cases) {
    OpaqueRuns runs;
    for (int y = c.first_row; y <= c.last_row; ++y) {
      std::vector<bool> row(size_t(pitch), false);
      for (auto [x0, x1] : c.columns) std::fill(row.begin() + x0, row.begin() + x1 + 1, true);
      for (auto [x, hy] : c.holes)
        if (hy == y) row[size_t(x)] = false;
      for (int x = 0; x < pitch; ++x) {
        if (!row[size_t(x)]) continue;
        const uint32_t at = uint32_t(y * pitch + x);
        if (!runs.place.empty() && runs.place.back() + runs.count.back() == at) {
          ++runs.count.back();
        } else {
          runs.place.push_back(at);
          runs.count.push_back(1);
        }
      }
    }
    auto picture = [&](bool occlude) {
      occlusion_enabled = occlude;
      occlusion_cover_after(runs.place.empty() ? nullptr : &runs);
      std::vector<uint8_t> frame = scene_of({&middle, &left});
      occlusion_cover_after(nullptr);
      for (size_t r = 0; r < runs.place.size(); ++r) std::fill_n(frame.begin() + runs.place[r], runs.count[r], uint8_t(9));
      return frame;
    };
    const std::vector<uint8_t> drawn = picture(false);
    EXPECT_EQ(picture(true), drawn) << c.what;
    EXPECT_EQ(occlusion_counts().hidden, c.hidden) << c.what;
  }
  occlusion_enabled = was;
}
