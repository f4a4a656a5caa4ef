// Computer players at work on the starter test ground (world 1, mission 5) through the real
// object passes, headless: a fixture layout of computer bots of the seven chassis (spawn types
// 131 to 137) with an enemy unit each, one more facing an enemy across the ridge, one whose
// cannon holds five rounds, one below an enemy on the ridge's crest; and, with a fixture network
// roster, a network computer player with a starter profile and a gun it prefers on the ground.
// Views every ten seconds are kept as reviewed references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/profiles.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/damage.h"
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
#include "tests/support/png_read.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/animation_writer.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/profile_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/unit.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
// A nominal frame is 6 clock ticks of 1/100 s: ten seconds are 167 of them.
constexpr int FRAMES_PER_10_S = 167;
// The layout spawns the enemies as this type (so the spawn's draws stay as they were); each is
// then swapped for a HarmlessEnemy.
constexpr int32_t ENEMY_TYPE = 18;
// Enemies that outlast every shot of the run, so that the bots give them up rather than kill.
constexpr int32_t TOUGH = 1 << 28;

// A unit of the shared frame alone, a body at its foot point, that neither walks nor fires: the
// hunt's rule (no shot while the ground hides the target) is then the ground between gun and
// foot point.
class HarmlessEnemy : public WalkerSlots<GroundBot> {
 public:
  HarmlessEnemy() {
    Set_Body(0, body.damage_limit);
    Fit_All();
    Reset_AI(AI_DEFAULT);
  }
};

class AiWorld : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_ai_world"));
    saved_dirs_ = std::vector<std::string>(std::begin(data_dirs), std::end(data_dirs));
    for (std::string& d : data_dirs) d = datagen::dos_name_of_host_path(dir_.string());

    const datagen::StarterTerrain* ground = scenefixture::test_ground();
    ASSERT_NE(ground, nullptr);
    sky_index_ = ground->sky;
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(ground->kind),
                                       datagen::sky_palette(sky_index_)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_LIGHT);
    scenefixture::load_shades(sky_index_);
    scenefixture::load_explosions(dir_);
    ASSERT_NO_FATAL_FAILURE(scenefixture::load_weapon_art(dir_));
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
    scripts_reset();
    profiles_reset();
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
    scripts_reset();
    profiles_reset();
    net_reset();
    controls = Controls{};
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    RenderTest::TearDown();
  }

  // Writes the folder, loads it and takes the single player's own bot out (it stands aside).
  void load(datagen::MissionFolder& m, bool keep_players) {
    ASSERT_TRUE(datagen::write_mission_folder(dir_.string(), m));
    ASSERT_TRUE(Load_Mission_Layout());
    Load_Mission_Data();
    if (!keep_players && local_player) {
      local_player->remove = 1;
      Remove_Dead_Objects();
    }
    swap_enemies();
  }

  // Each spawned enemy becomes a HarmlessEnemy in its place in the list, so that the update
  // order is as spawned.
  static void swap_enemies() {
    for (ObjectListNode* n = world_lists[1]; n; n = n->next) {
      auto* spawned = dynamic_cast<Bot*>(n->object);
      if (!spawned || spawned->type != ENEMY_TYPE) continue;
      auto* enemy = new HarmlessEnemy();
      enemy->position = spawned->position;
      enemy->heading = spawned->heading;
      enemy->team = spawned->team;
      enemy->script_slot = spawned->script_slot;
      enemy->death_event_1 = spawned->death_event_1;
      enemy->death_event_2 = spawned->death_event_2;
      enemy->remote_owned = spawned->remote_owned;
      enemy->net_id = spawned->net_id;
      enemy->type = spawned->type;
      n->object = enemy;
      delete spawned;
    }
  }

  // One mission frame's object passes, with the view's marking of what is on screen (a bot
  // places its limbs only then).
  void frame() {
    scenefixture::look_from(eye_, yaw_, pitch_);
    terrain_view_window();
    Remove_Dead_Objects();
    clear_lights();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Clear_Building_Grid();
    Fill_Building_Grid();
    Update_World_Objects();
    Update_Radar();
    scene_list_draw_all();
  }

  // The view the frames mark and the captures draw: `back` behind the unit along a view of
  // that yaw, raised, so that the unit is in the middle.
  void watch(const Bot* u, int32_t yaw, int32_t back) {
    eye_ = vec_sub(u->position, vec_scale(mat_from_angles(yaw, 0, 0).axis1, back));
    eye_.z = u->position.z + 3500;
    yaw_ = yaw;
    pitch_ = -90;
  }

  void capture(const std::string& name) {
    scenefixture::look_from(eye_, yaw_, pitch_);
    terrain_view_window();
    scenefixture::draw_view(sky_, ((yaw_ * 6) >> 4) % 320);
    expect_golden(name);
  }

  // The picture without its last columns, which the terrain leaves unpainted on near rows.
  static constexpr int KEPT_WIDTH = HIGH_WIDTH - 8;
  void expect_golden(const std::string& name) const {
    const std::vector<uint8_t> full = scenefixture::frame_rgb(sky_index_);
    std::vector<uint8_t> rgb(size_t(KEPT_WIDTH) * HIGH_HEIGHT * 3);
    for (int y = 0; y < HIGH_HEIGHT; ++y)
      std::copy_n(full.begin() + ptrdiff_t(y) * HIGH_WIDTH * 3, KEPT_WIDTH * 3, rgb.begin() + ptrdiff_t(y) * KEPT_WIDTH * 3);
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/mission/golden/" + name;
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      ASSERT_TRUE(png_write_rgb(golden, KEPT_WIDTH, HIGH_HEIGHT, rgb.data()));
    }
    if (!png_matches(golden, KEPT_WIDTH, HIGH_HEIGHT, rgb)) {
      const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
      png_write_rgb(actual, KEPT_WIDTH, HIGH_HEIGHT, rgb.data());
      ADD_FAILURE() << "the view differs from " << golden << "; see " << actual;
    }
  }

  static std::vector<Player*> computer_players() {
    std::vector<Player*> out;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (auto* p = dynamic_cast<Player*>(n->object); p && p->controller != CONTROLLER_HUMAN) out.push_back(p);
    return out;
  }

  // The unit standing nearest a cell.
  static Bot* unit_near(int32_t x, int32_t y) {
    Bot* best = nullptr;
    int32_t best_d = INT32_MAX;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
        const int32_t d = vec_length_fast(vec_sub(n->object->position, {x * CELL, y * CELL, n->object->position.z}));
        if (d < best_d) {
          best_d = d;
          best = static_cast<Bot*>(n->object);
        }
      }
    return best;
  }

  static bool ground_between(FixVector a, FixVector b) {
    FixVector ground;
    return terrain_line_hit(a.x, a.y, a.z, b.x, b.y, b.z, &ground) != 0;
  }

  fs::path dir_;
  FixVector eye_ = zero_vector;
  int32_t yaw_ = 0, pitch_ = 0;
  int sky_index_ = 0;
  std::vector<uint8_t> sky_;
  std::vector<std::string> saved_dirs_;
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

// Every bot waits on its script line for the whole run, so that only its searches move it.
std::vector<datagen::ScriptLine> stand_script() { return {{'W', 999, -1}, {'L', 1, -1}}; }

struct Cell {
  int32_t x, y;
};
// The seven chassis in a row, each 30 cells south of its enemy.
constexpr int32_t HUNT_ROW = 150, ENEMY_ROW = 180;
int32_t hunt_column(int chassis) { return 110 + 40 * (chassis - 1); }
// South of the ridge (rows 251..261), its enemy north of it.
constexpr Cell RIDGE_BOT = {200, 238}, RIDGE_ENEMY = {200, 274};
// Its cannon runs dry against its enemy.
constexpr Cell DRY_BOT = {440, 330}, DRY_ENEMY = {440, 355};
// At the foot of the ridge, below an enemy on its crest.
constexpr Cell FOOT_BOT = {320, 247}, CREST_ENEMY = {320, 256};

TEST_F(AiWorld, ComputerBotsHuntFireWithTheGroundClearGiveUpRetreatAndStepBack) {
  datagen::MissionFolder m;
  m.scripts.resize(2);
  m.scripts[1] = stand_script();
  for (int c = 1; c <= 7; ++c) {
    m.layout.bots.push_back({130 + c, hunt_column(c), HUNT_ROW, 1, 0, 0, 0});
    m.layout.bots.push_back({ENEMY_TYPE, hunt_column(c), ENEMY_ROW, 1, 0, 0, 0});
  }
  m.layout.bots.push_back({131, RIDGE_BOT.x, RIDGE_BOT.y, 1, 0, 0, 0});
  m.layout.bots.push_back({ENEMY_TYPE, RIDGE_ENEMY.x, RIDGE_ENEMY.y, 1, 0, 0, 0});
  m.layout.bots.push_back({133, DRY_BOT.x, DRY_BOT.y, 1, 0, 0, 0});
  m.layout.bots.push_back({ENEMY_TYPE, DRY_ENEMY.x, DRY_ENEMY.y, 1, 0, 0, 0});
  m.layout.bots.push_back({132, FOOT_BOT.x, FOOT_BOT.y, 1, 0, 0, 0});
  m.layout.bots.push_back({ENEMY_TYPE, CREST_ENEMY.x, CREST_ENEMY.y, 1, 0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(load(m, false));

  // Exactly on their cells, without the spawn's scatter, facing north; the enemies tough.
  const std::vector<Cell> placed = [] {
    std::vector<Cell> cells;
    for (int c = 1; c <= 7; ++c) {
      cells.push_back({hunt_column(c), HUNT_ROW});
      cells.push_back({hunt_column(c), ENEMY_ROW});
    }
    for (Cell cell : {RIDGE_BOT, RIDGE_ENEMY, DRY_BOT, DRY_ENEMY, FOOT_BOT, CREST_ENEMY}) cells.push_back(cell);
    return cells;
  }();
  for (Cell cell : placed) {
    Bot* u = unit_near(cell.x, cell.y);
    ASSERT_NE(u, nullptr);
    u->position = {cell.x * CELL, cell.y * CELL, terrain_height(cell.x * CELL, cell.y * CELL)};
    u->heading = 0;
    u->Place_Parts();
    if (u->team == 1) u->body.damage_limit = TOUGH;
  }
  std::map<int, Player*> hunters;  // by chassis
  for (int c = 1; c <= 7; ++c) hunters[c] = static_cast<Player*>(unit_near(hunt_column(c), HUNT_ROW));
  auto* ridge_bot = static_cast<Player*>(unit_near(RIDGE_BOT.x, RIDGE_BOT.y));
  auto* dry_bot = static_cast<Player*>(unit_near(DRY_BOT.x, DRY_BOT.y));
  auto* foot_bot = static_cast<Player*>(unit_near(FOOT_BOT.x, FOOT_BOT.y));
  Bot* ridge_enemy = unit_near(RIDGE_ENEMY.x, RIDGE_ENEMY.y);
  Bot* dry_enemy = unit_near(DRY_ENEMY.x, DRY_ENEMY.y);
  ASSERT_EQ(computer_players().size(), 10u);
  for (auto& [c, p] : hunters) ASSERT_EQ(p->chassis, c);
  // The ridge bot was told of its enemy behind the ridge, as a hit would have made it search.
  ridge_bot->target = ridge_enemy;
  ridge_bot->ai_mode = AI_ATTACK;
  Set_Primary_Weapon(dry_bot, 4, 5);  // a 30mm cannon with five rounds

  struct Track {
    bool targeted = false, fired = false, gave_up = false, blocked_frames = false;
    int32_t fired_blind = 0;
  };
  std::map<Player*, Track> track;
  int dry_switch_frame = -1;
  int32_t dry_distance_at_switch = 0;
  bool dry_backed_off = false, dry_wanders_on = false, foot_stepped_back = false;

  const int frames = 3 * FRAMES_PER_10_S;
  for (int f = 1; f <= frames; ++f) {
    // The third chassis's hunter from the west, its enemy to the left.
    watch(hunters[3], 3072 + 120, 14 * CELL);
    // Before the frame: whether the ground stands between each bot's first gun and its target.
    std::map<Player*, bool> blocked_before;
    std::map<Player*, GameObject*> target_before;
    std::map<Player*, int32_t> shots_before;
    std::map<Player*, bool> ready_before;
    for (Player* p : computer_players()) {
      target_before[p] = p->target;
      shots_before[p] = p->shot_count();
      ready_before[p] = p->primary_mounts[0].refire_timer >= p->primary_mounts[0].refire_interval;
      blocked_before[p] = p->target && ground_between(p->primary_mounts[0].position, p->target->position);
    }
    frame();
    for (Player* p : computer_players()) {
      Track& t = track[p];
      GameObject* was = target_before[p];
      if (p->target) t.targeted = true;
      // A shot restarts the refire timer, which the frame's weapon update then moves on by one step.
      const bool fired = ready_before[p] && p->primary_mounts[0].refire_timer == time_step;
      if (fired) t.fired = true;
      if (was && blocked_before[p]) {
        const bool still = p->target == was && ground_between(p->primary_mounts[0].position, was->position);
        if (still) {
          t.blocked_frames = true;
          if (fired) ++t.fired_blind;
        }
      }
      // More than 4 x skill shots at a target that still stands: it is given up.
      if (shots_before[p] > 4 * p->skill && p->shot_count() == 0 && was && was->remove == 0 && was->dying_time == 0 &&
          p->target != was)
        t.gave_up = true;
    }
    if (dry_switch_frame < 0 && dry_bot->ai_mode == AI_MODE_TWO) {
      EXPECT_EQ(dry_bot->primary_mounts[0].ammo, 0);
      dry_switch_frame = f;
      dry_distance_at_switch = vec_length_fast(vec_sub(dry_enemy->position, dry_bot->position));
    }
    if (dry_switch_frame > 0 && f == dry_switch_frame + 90)
      dry_backed_off = vec_length_fast(vec_sub(dry_enemy->position, dry_bot->position)) > dry_distance_at_switch + 5 * CELL;
    if (dry_switch_frame > 0 && f > dry_switch_frame + 101 && dry_bot->ai_mode == AI_WANDER &&
        dry_bot->wait_timer == WAIT_FOREVER)
      dry_wanders_on = true;
    // Guns at their highest and a point 6144 straight behind: the step back from the crest.
    if (foot_bot->torso_pitch == 256 && foot_bot->target) {
      const FixVector behind = vec_sub(foot_bot->position, vec_scale(foot_bot->orientation.axis1, 6144));
      if (vec_length_fast(vec_sub(foot_bot->destination, behind)) < CELL) foot_stepped_back = true;
    }
    if (f % FRAMES_PER_10_S == 0) {
      const int s = f / FRAMES_PER_10_S * 10;
      capture("ai_hunt_" + std::to_string(s) + "s.png");
    }
  }

  for (auto& [c, p] : hunters) {
    SCOPED_TRACE(testing::Message() << "chassis " << c);
    EXPECT_TRUE(track[p].targeted);
    EXPECT_TRUE(track[p].fired);
    EXPECT_TRUE(track[p].gave_up);
  }
  for (auto& [p, t] : track) EXPECT_EQ(t.fired_blind, 0) << "chassis " << int(p->chassis);
  EXPECT_TRUE(track[ridge_bot].blocked_frames);
  EXPECT_GT(dry_switch_frame, 0);
  EXPECT_TRUE(dry_backed_off);
  EXPECT_TRUE(dry_wanders_on);
  EXPECT_TRUE(foot_stepped_back);
}

TEST_F(AiWorld, ANetworkComputerPlayerGoesForAGunItsProfileWants) {
  // The host (a human, roster 0) and one computer player with starter profile 0, which on the
  // light classes fits the 30mm cannon and prefers the heavy plasma gun to it.
  ASSERT_TRUE(datagen::write_starter_profiles(dir_.string()));
  play_mode = 1;
  game_mode = 1;
  roster_count = 2;
  own_index = 0;
  in_game_humans = 1;
  roster[0].state = 7;
  roster[0].id = 1;
  roster[1].state = 9;
  roster[1].id = 2;
  static AiProfile profile;
  ASSERT_EQ(Load_AI_Profile(&profile, 0, 1), &profile);
  ai_profiles[0] = &profile;

  datagen::MissionFolder m;
  m.layout.slots[0] = {150, 120, 0};
  m.layout.slots[1] = {200, 120, 0};
  m.layout.objects.push_back({210, 200, 136});  // the heavy plasma gun, 16 cells ahead
  ASSERT_NO_FATAL_FAILURE(load(m, true));
  Player* bot = nullptr;
  for (Player* p : computer_players()) bot = p;
  ASSERT_NE(bot, nullptr);
  ASSERT_EQ(bot->controller, CONTROLLER_NET_COMPUTER);
  bot->remote_owned = 0;
  ASSERT_EQ(bot->primary_mounts[0].weapon_type, 4);

  bool chose = false;
  int taken_at = 0;
  for (int f = 1; f <= 2 * FRAMES_PER_10_S; ++f) {
    watch(bot, 3072 + 400, 7 * CELL);
    frame();
    if (bot->ai_mode == AI_MODE_TWO && bot->target && bot->target->type == 210) chose = true;
    if (!taken_at && bot->primary_mounts[0].weapon_type == 10) taken_at = f;
    if (f % FRAMES_PER_10_S == 0)
      capture("ai_pickup_" + std::to_string(f / FRAMES_PER_10_S * 10) + "s.png");
  }
  EXPECT_TRUE(chose);
  EXPECT_GT(taken_at, 0);
  // The cannon it carried lies where it took the new gun.
  bool dropped = false;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
    if (n->object->type == 204) dropped = true;
  EXPECT_TRUE(dropped);
}

}  // namespace
