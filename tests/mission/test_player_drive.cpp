// The player's bot of every chassis driven on the starter test ground (world 1, mission 5) by a
// scripted controls record, through the real object passes: walking, running, turning on the
// spot, twisting the torso, climbing the ridge, bumping a unit and a building, and taking a
// weapon from the ground, leaving the old one there. Chase-view pictures of the seven chassis
// are kept as reviewed references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/objects.h"
#include "objects/pickup.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/fade.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"
#include "tools/animation_writer.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
constexpr int32_t START_X = 256 * CELL, START_Y = 150 * CELL;

class Drive : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    start_headless_machine();
    graphics_init();
    svga_mode = 1;
    set_graphics_mode(1);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 199};
    dir_ = fresh_test_dir("vd_drive");
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    saved_dirs_ = std::vector<std::string>(std::begin(data_dirs), std::end(data_dirs));
    for (std::string& d : data_dirs) d = datagen::dos_name_of_host_path(dir_.string());

    const datagen::StarterTerrain* ground = nullptr;
    for (const auto& t : datagen::starter_terrains())
      if (t.world == 1 && t.mission == 5) ground = &t;
    ASSERT_NE(ground, nullptr);
    sky_index_ = ground->sky;
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(ground->kind),
                                       datagen::sky_palette(sky_index_)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_LIGHT);
    const auto tables =
        datagen::make_shade_tables(datagen::sky_palette(sky_index_), datagen::sky_shade_rule(sky_index_));
    std::copy(tables.begin(), tables.end(), shade_block);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
    vd_test::write_fixture(dir_ / "expl128.lib", datagen::encode_sprite_library(datagen::explosion_sprites(128)));
    load_sprite_library("expl128.lib", 0);
    vd_test::write_fixture(dir_ / "weapons.lib", datagen::encode_billboard_library(datagen::weapon_billboards()));
    load_billboard_library("weapons.lib", 0);
    // Every model of the starter library.
    const datagen::PolyLibrary library = datagen::starter_poly_library();
    for (int i = 0; i < MAX_POLYHEDRA; ++i) {
      saved_models_[i] = poly_list[i];
      if (i < int(library.size()) && !library[size_t(i)].empty()) {
        models_.push_back(rendertest::make_poly(library[size_t(i)]));
        poly_list[i] = models_.back().get();
      }
    }
    sky_ = datagen::make_sky_picture(sky_index_, 640, 480);
    ASSERT_TRUE(datagen::write_starter_animations(dir_.string()));
    Load_Animations();

    Init_World_Lists();
    damage_reset();
    weapons_reset();
    Init_Damage_Table();
    New_Game();
    player_reset();
    layout_reset();
    controls = Controls{};
    rtl_srand(1);
    team_count = 2;
    time_step = 1024;
    play_mode = 0;
    own_index = 0;
    local_player = nullptr;
  }

  void TearDown() override {
    damage_reset();
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    scene_list_draw_all();
    free_bitmap_libraries();
    Free_Animations();
    for (int i = 0; i < MAX_POLYHEDRA; ++i) poly_list[i] = saved_models_[i];
    for (size_t i = 0; i < saved_dirs_.size(); ++i) data_dirs[i] = saved_dirs_[i];
    New_Game();
    player_reset();
    layout_reset();
    controls = Controls{};
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  // The chase camera: behind the bot and above it, looking down at it.
  void place_camera(const Player* p) {
    const int32_t yaw = p->heading + 2048 - 400;  // seen from ahead and to its right
    camera.basis = mat_from_angles(yaw, -120, 0);
    const int32_t back = p->chase_distance * 2 / 3;
    camera.position = vec_sub(p->position, vec_scale(camera.basis.axis1, back));
    camera.position.z = p->position.z + p->radius + 800;
    const FixMatrix& b = camera.basis;
    camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x,
                                b.axis2.y, b.axis2.z);
  }

  // One mission frame's object passes, then the controls' previous states.
  void frame(Player* p) {
    place_camera(p);
    terrain_view_window();
    Remove_Dead_Objects();
    clear_lights();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Clear_Building_Grid();
    Fill_Building_Grid();
    Update_World_Objects();
    Update_Radar();  // marks what is on screen, as the view does
    scene_list_draw_all();
    for (int b = 0; b < NUM_BINDINGS; ++b) controls.previous_state[b] = controls.bindings[b].state;
  }

  void draw(Player* p) {
    place_camera(p);
    std::memset(frame_memory, 0, FRAME_BYTES);
    draw_sky(sky_.data(), 0, 140 + ((camera.basis.axis1.z * 184) >> 10));
    Update_Radar();
    render_terrain_high();
    scene_list_draw_all();
    restore_map_rect();
    present_frame();
  }

  // The picture without its last columns, which the terrain leaves unpainted on near rows.
  static constexpr int KEPT_WIDTH = HIGH_WIDTH - 8;
  std::vector<uint8_t> frame_rgb() const {
    const auto pal = datagen::sky_palette(sky_index_);
    std::vector<uint8_t> rgb(size_t(KEPT_WIDTH) * HIGH_HEIGHT * 3);
    for (int y = 0; y < HIGH_HEIGHT; ++y)
      for (int x = 0; x < KEPT_WIDTH; ++x)
        for (int c = 0; c < 3; ++c) {
          const uint8_t v = pal[size_t(frame_memory[y * HIGH_WIDTH + x]) * 3 + size_t(c)];
          rgb[(size_t(y) * KEPT_WIDTH + size_t(x)) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
        }
    return rgb;
  }

  void expect_golden(const std::string& name) {
    const std::vector<uint8_t> rgb = frame_rgb();
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/mission/golden/" + name;
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      fs::create_directories(fs::path(golden).parent_path());
      ASSERT_TRUE(png_write_rgb(golden, KEPT_WIDTH, HIGH_HEIGHT, rgb.data()));
    }
    if (!png_matches(golden, KEPT_WIDTH, HIGH_HEIGHT, rgb)) {
      const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
      png_write_rgb(actual, KEPT_WIDTH, HIGH_HEIGHT, rgb.data());
      ADD_FAILURE() << "the view differs from " << golden << "; see " << actual;
    }
  }

  static void stick(int32_t turn, int32_t throttle, int32_t twist = 0) {
    controls.axes[0] = turn;
    controls.axes[1] = throttle;
    controls.axes[2] = twist;
  }

  fs::path dir_;
  int sky_index_ = 0;
  std::vector<uint8_t> sky_;
  std::vector<std::string> saved_dirs_;
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

TEST_F(Drive, EveryChassisWalksRunsTurnsClimbsBumpsAndTakesAWeapon) {
  for (int c = 1; c <= 7; ++c) {
    SCOPED_TRACE(testing::Message() << "chassis " << c);
    Free_World_Lists();
    Init_World_Lists();
    squad[1].chassis = static_cast<uint8_t>(c);
    current_bot = 1;
    start_slot_x[0] = START_X / CELL;
    start_slot_y[0] = START_Y / CELL;
    Player* p = Spawn_Player_Bot(0, 0, 0, 10100, 0, 0);
    ASSERT_EQ(local_player, p);
    ASSERT_EQ(p->chassis, c);
    const int32_t flat = terrain_height(START_X, START_Y);
    frame(p);
    EXPECT_EQ(p->position.z, flat);

    // Walking: slowly ahead (+y) on the walk frames, feet down.
    std::set<int32_t> frames;
    const int32_t y0 = p->position.y;
    stick(0, -20);
    for (int f = 0; f < 60; ++f) {
      frame(p);
      frames.insert(p->walk_frame());
    }
    EXPECT_GT(p->position.y, y0 + 2000);
    EXPECT_LE(std::abs(p->speed), p->threshold);
    EXPECT_EQ(frames, (std::set<int32_t>{0, 1, 2, 3}));

    // Full throttle: past the running threshold where the chassis can reach it.
    frames.clear();
    stick(0, -128);
    for (int f = 0; f < 60; ++f) {
      frame(p);
      frames.insert(p->walk_frame());
    }
    if (p->threshold < 2048) {
      EXPECT_GT(p->speed, p->threshold);
      EXPECT_TRUE(frames.count(9) && frames.count(12));
    }

    // Turning on the spot: the heading swings, the bot stays near where it was.
    stick(0, 0);
    for (int f = 0; f < 60; ++f) frame(p);  // comes to rest
    const FixVector at = p->position;
    const int32_t heading = p->heading;
    stick(128, 0);
    for (int f = 0; f < 30; ++f) frame(p);
    EXPECT_EQ(p->turn_rate, -81);
    EXPECT_EQ(p->heading, heading - 29 * 81);  // the first frame moves by the turn rate before it
    EXPECT_LT(vec_length_fast(vec_sub(p->position, at)), 30 * 4 * 81 + 1);

    // The torso twists by the third axis, the guns follow.
    stick(0, 0, 50);
    frame(p);
    EXPECT_EQ(p->torso_yaw, -400);
    EXPECT_EQ(p->aim_yaw, -400);
    stick(0, 0, 0);
    frame(p);

    // The ridge across row 256 rises 6144 over six cells, more than 4096 within the four cells
    // ahead: the bot tips back on its foot and is thrown back by the rise.
    p->position = {START_X, 240 * CELL, flat};
    p->heading = 0;
    p->speed = 0;
    bool thrown_back = false;
    stick(0, -128);
    for (int f = 0; f < 150 && !thrown_back; ++f) {
      frame(p);
      thrown_back = p->speed < 0;
    }
    EXPECT_TRUE(thrown_back);
    EXPECT_LT(p->position.y, 251 * CELL);
    // Set down on its flank, it stands on the slope with its nose up.
    stick(0, 0);
    p->position = {START_X, 253 * CELL, flat};
    p->speed = 0;
    frame(p);
    EXPECT_GT(p->position.z, flat + 2048);
    EXPECT_GT(p->pitch, 0);

    // A unit in the way: the bot bounces back from it.
    p->position = {START_X, 180 * CELL, flat};
    p->speed = 0;
    stick(0, -60);
    auto* unit = new GroundBot;
    unit->team = 1;
    unit->radius = 1000;
    unit->net_id = 3000;
    unit->position = {START_X, 180 * CELL + p->radius + 4000, flat};
    Team_List_Add(unit, &world_lists[1]);
    bool bounced = false;
    for (int f = 0; f < 80 && !bounced; ++f) {
      frame(p);
      bounced = p->speed < 0;
    }
    EXPECT_TRUE(bounced);
    EXPECT_LT(p->position.y, unit->position.y - p->radius / 2);
    unit->remove = 1;

    // A building in the way: contact, and the bot is held off it.
    p->position = {START_X + 40 * CELL, 180 * CELL, flat};
    p->speed = 0;
    auto* building = new SyncedObject;
    building->team = 0;
    building->radius = 2000;
    building->box_min = {-2000, -2000, -2000};
    building->box_max = {2000, 2000, 4000};
    building->position = {START_X + 40 * CELL, 180 * CELL + p->radius + 6000, flat};
    building->body.model = 0;
    building->body.Fit_Bounds();
    building->body.scale = {4096, 4096, 4096};
    building->body.box_min = {-2000, -2000, -2000};
    building->body.box_max = {2000, 2000, 4000};
    building->body.position = building->position;
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    bool contact = false;
    for (int f = 0; f < 120 && !contact; ++f) {
      frame(p);
      contact = p->building_contact != 0;
    }
    EXPECT_TRUE(contact);
    EXPECT_LT(p->position.y, building->position.y);
    building->remove = 1;
    stick(0, 0);
    for (int f = 0; f < 40; ++f) frame(p);

    // A heavy laser on the ground: offered while the bot stands at it, taken with the key; the
    // light laser is left lying.
    Spawn_Pickup(3, p->position.x, p->position.y + 500, 0, -1);
    frame(p);
    frame(p);
    EXPECT_NE(p->offered_pickup, nullptr);
    controls.bindings[BIND_PICKUP_PRIMARY].state = 1;
    frame(p);
    controls.bindings[BIND_PICKUP_PRIMARY].state = 0;
    EXPECT_EQ(p->primary_mounts[0].weapon_type, 3);
    frame(p);
    bool left = false, taken_gone = true;
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]; n; n = n->next)
      if (auto* w = dynamic_cast<WeaponPickup*>(n->object)) {
        left = left || w->item == 1;
        taken_gone = taken_gone && w->item != 3;
      }
    EXPECT_TRUE(left);
    EXPECT_TRUE(taken_gone);
  }
}

TEST_F(Drive, ChaseViewOfEachChassis) {
  for (int c = 1; c <= 7; ++c) {
    SCOPED_TRACE(testing::Message() << "chassis " << c);
    Free_World_Lists();
    Init_World_Lists();
    squad[1].chassis = static_cast<uint8_t>(c);
    current_bot = 1;
    start_slot_x[0] = START_X / CELL;
    start_slot_y[0] = START_Y / CELL;
    Player* p = Spawn_Player_Bot(0, 0, 0, 10100, 0, 0);
    view_mode = 2;
    // A few walking steps, caught mid-stride.
    stick(0, -30);
    for (int f = 0; f < 24; ++f) frame(p);
    draw(p);
    expect_golden("chase_chassis" + std::to_string(c) + ".png");
  }
}

}  // namespace

namespace {

class DrawnParts : public Drive {
 protected:
  // A bot of the chassis in the chase view with every part hidden; the camera looks at it.
  Player* bare(int c) {
    Free_World_Lists();
    Init_World_Lists();
    squad[1].chassis = static_cast<uint8_t>(c);
    current_bot = 1;
    start_slot_x[0] = START_X / CELL;
    start_slot_y[0] = START_Y / CELL;
    Player* p = Spawn_Player_Bot(0, 0, 0, 10100, 0, 0);
    view_mode = 2;
    p->on_screen = 1;
    p->Animate(0, 0, 0);  // the legs stand apart
    p->body.hidden = 1;
    for (ModelPart& part : p->parts) part.hidden = 1;
    p->shield_generator.hidden = 1;
    place_camera(p);
    return p;
  }
  static int lit_pixels(Player* p) {
    std::memset(frame_memory, 0, FRAME_BYTES);
    p->Place_Parts();
    p->Draw();
    int n = 0;
    for (int i = 0; i < HIGH_WIDTH * HIGH_HEIGHT; ++i) n += frame_memory[i] != 0;
    return n;
  }
};

TEST_F(DrawnParts, HeavyChassisCarryTheirLaunchersInside) {
  Polyhedron empty(0, 0);
  Polyhedron* saved = poly_list[990];
  poly_list[990] = &empty;
  for (int c = 4; c <= 7; ++c) {
    SCOPED_TRACE(c);
    Player* p = bare(c);
    // Only the torso, drawn as nothing, and what hangs from it.
    p->parts[0].hidden = 0;
    p->parts[0].model = 990;
    for (int m = 0; m < p->primary_count; ++m) p->primary_mounts[m].hidden = 1;
    for (int m = 0; m < p->secondary_count; ++m) ASSERT_EQ(p->secondary_mounts[m].weapon_type == 0, m > 0);
    if (c <= 5) EXPECT_GT(lit_pixels(p), 0);
    else EXPECT_EQ(lit_pixels(p), 0);
  }
  poly_list[990] = saved;
}

TEST_F(DrawnParts, ALostLegPartHidesTheRestOfItsChain) {
  Player* p = bare(1);
  for (int i = 5; i <= 12; ++i) p->parts[i].hidden = 0;
  const int whole = lit_pixels(p);
  p->parts[7].hidden = 1;
  const int without_shin = lit_pixels(p);
  p->parts[9].hidden = p->parts[11].hidden = 1;
  EXPECT_LT(without_shin, whole);
  EXPECT_EQ(lit_pixels(p), without_shin);  // 9 and 11 were not drawn already
  EXPECT_EQ(p->parts[9].damage, 0);
}

TEST_F(DrawnParts, ShieldFlashWritesOnlyTheVerticesTheModelHas) {
  // A user's shield model of 8 vertices instead of 24.
  std::unique_ptr<Polyhedron> small = rendertest::make_poly(rendertest::box(800, 100, 800, {100}));
  ASSERT_EQ(small->vertex_count, 8);
  Polyhedron* saved = poly_list[SHIELD_MODEL];
  poly_list[SHIELD_MODEL] = small.get();
  Player* p = bare(1);
  p->shield_generator.hidden = 0;
  p->shield_flash = 3;
  lit_pixels(p);
  for (int v = 0; v < 8; ++v) EXPECT_GE(small->intensities[v], 31);
  EXPECT_EQ(small->lit, 0);
  for (int f = 0; f < small->face_count; ++f) EXPECT_EQ(small->faces[f].face_type, FACE_GOURAUD_SHADED);
  EXPECT_EQ(p->shield_flash, 2);
  poly_list[SHIELD_MODEL] = saved;
}

}  // namespace
