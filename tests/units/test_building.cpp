// Buildings: layouts with their fallbacks and refusals, draw-order trees (and the starter
// trees, checked plane by plane where the game places the pieces), collapse by support,
// landings, dying, the part-state words on the network, and the factory's type check.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "mission/mission.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "render/camera.h"
#include "platform/video.h"
#include "tests/render/render_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/scene_fixture.h"
#include "tests/units/units_fixture.h"
#include "tools/building_writer.h"
#include "tools/ebt_writer.h"
#include "tools/models.h"
#include "units/build.h"

namespace {

using datagen::BuiLayout;
using datagen::BuiPart;
using unittest::UnitsTest;

class Buildings : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    building_reset();
  }
  void TearDown() override {
    for (int n = 500; n <= 523 && !kit_.empty(); ++n) poly_list[n] = poly_list[0];
    kit_.clear();
    building_reset();
    UnitsTest::TearDown();
  }
  // The building kit's models in the model table and the starter buildings' files in the bot
  // folder, as the game has them; the models leave the table at the end of the test.
  void install_starter_buildings() {
    const datagen::PolyLibrary library = datagen::starter_poly_library();
    for (int n = 500; n <= 523; ++n) {
      kit_.push_back(rendertest::make_poly(library[size_t(n)]));
      poly_list[n] = kit_.back().get();
    }
    ASSERT_TRUE(datagen::write_starter_buildings(dir_.string()));
  }
  std::vector<std::unique_ptr<Polyhedron>> kit_;
  std::string bot(const std::string& name) { return (dir_ / "bot" / name).string(); }
  void text(const std::string& name, const std::string& body) { vd_test::write_fixture(bot(name), body); }
  // A layout of `parts` with the given models and supports, whose parts stand 2000 up.
  void layout(int32_t type, int32_t body_model, const std::vector<BuiPart>& parts, int32_t body_hp = 4) {
    BuiLayout b;
    b.body_model = body_model;
    b.body_hit_points = body_hp;
    b.parts = parts;
    b.layout_name = "bot\\l" + std::to_string(type) + ".ebt";
    ASSERT_TRUE(datagen::write_bui(bot("build" + std::to_string(type) + ".bui"), b));
    std::vector<datagen::EbtRecord> records(parts.size() + 1);
    for (size_t i = 1; i < records.size(); ++i) records[i].position = {int32_t(3000 * i), 0, 2000};
    ASSERT_TRUE(datagen::write_ebt(bot("l" + std::to_string(type) + ".ebt"), records));
  }
  // The parts in the order the draw list holds them, head first (the body is -1).
  static std::vector<int> drawn(Building& b) {
    std::vector<int> out;
    for (DrawListNode* n = draw_list; n; n = n->next) out.push_back(n->item->part == &b.body ? -1 : int(n->item->part - b.parts));
    draw_list_flush();
    return out;
  }
};

// --- layouts ---

TEST_F(Buildings, ATypeWithoutALayoutTakesTheFallbackOfItsSide) {
  layout(1, 7, {{11, 0, 1}});
  layout(162, 8, {{12, 0, 1}, {13, 0, 1}});
  struct Case {
    int32_t type, body_model, parts;
  } cases[] = {{40, 7, 1}, {100, 7, 1}, {101, 8, 2}, {140, 8, 2}, {1, 7, 1}, {162, 8, 2}};
  for (const Case& c : cases) {
    Building b(c.type);
    EXPECT_EQ(b.body.model, c.body_model) << c.type;
    EXPECT_EQ(b.part_count, c.parts) << c.type;
  }
  std::filesystem::remove(bot("build1.bui"));
  Building none(40);
  EXPECT_EQ(none.body.model, 0);
  EXPECT_EQ(none.part_count, 0);
  EXPECT_EQ(none.body.offset, zero_vector);
}

TEST_F(Buildings, HitPointsComeInUnitsOf1024WithZeroMeaningTen) {
  struct Case {
    int32_t units, limit;
  } cases[] = {{0, 10240}, {1, 1024}, {63, 64512}, {3000000, INT32_MAX}, {-3000000, INT32_MIN}};
  for (const Case& c : cases) {
    layout(5, 3, {{4, 0, c.units}}, c.units);
    Building b(5);
    EXPECT_EQ(b.body.damage_limit, c.limit) << c.units;
    EXPECT_EQ(b.parts[0].damage_limit, c.limit) << c.units;
  }
}

TEST_F(Buildings, ASupportNamingNoCountedPartOrItselfMeansTheBody) {
  // Parts 0..3: on part 2, on itself, on part 51 (none), on a negative number.
  layout(6, 3, {{4, 3, 1}, {4, 2, 1}, {4, 52, 1}, {4, -1, 1}});
  Building b(6);
  ASSERT_EQ(b.part_count, 4);
  EXPECT_EQ(b.support[0], 3);
  EXPECT_EQ(b.support[1], 0);
  EXPECT_EQ(b.support[2], 0);
  EXPECT_EQ(b.support[3], 0);
}

TEST_F(Buildings, ADamagedLayoutIsRefusedWholeAndTheFallbackTaken) {
  layout(1, 7, {{11, 0, 1}});
  const char* broken[] = {
      "",                                   // empty
      "one\n3,0,2\n4,0,1\nbot\\l1.ebt\n",     // count not a number
      "1\n3,0\n4,0,1\nbot\\l1.ebt\n",        // body line short
      "2\n3,0,2\n4,0,1\nbot\\l1.ebt\n",      // a part line missing: the name is read as one
      "1\n3,0,2\n4,0,1\n",                   // no layout name
      "1\n3,0,2\n4;0;1\nbot\\l1.ebt\n",      // wrong separators
      "1\n3,0,2\n4,0,99999999999\nbot\\l1.ebt\n",  // a number past 32 bits
  };
  for (const char* file : broken) {
    text("build9.bui", file);
    testing::internal::CaptureStdout();
    Building b(9);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.body.model, 7) << file;  // type 1's
    EXPECT_EQ(b.part_count, 1) << file;
    EXPECT_NE(said.find("build9.bui is damaged"), std::string::npos) << file;
  }
  // A count past 50 is held to 50 and needs its 50 lines.
  std::string fifty = "70\n3,0,2\n";
  for (int i = 0; i < 50; ++i) fifty += "4,0,1\n";
  text("build9.bui", fifty + "bot\\none.ebt\n");
  Building b(9);
  EXPECT_EQ(b.body.model, 3);
  EXPECT_EQ(b.part_count, 0);  // the part layout file is missing
}

TEST_F(Buildings, ALongLayoutNameIsCutNotOverrun) {
  text("build9.bui", "0\n3,0,2\n" + std::string(5000, 'a') + "\n");
  Building b(9);
  EXPECT_EQ(b.body.model, 3);
  EXPECT_EQ(b.part_count, 0);
}

TEST_F(Buildings, BuildingFilesWithoutEndAreRefusedInBoundedTime) {
  // A device in a file's place is no file: the layout falls back to its side's and the tree
  // is drawn without.
  layout(1, 7, {{11, 0, 1}});
  layout(8, 3, {{4, 0, 1}});
  std::filesystem::create_symlink("/dev/zero", bot("build9.bui"));
  std::filesystem::remove(bot("build8.bsp"));
  std::filesystem::create_symlink("/dev/zero", bot("build8.bsp"));
  testing::internal::CaptureStdout();
  Building b(9);
  Building c(8);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(b.body.model, 7);
  EXPECT_EQ(bsp_trees[8], nullptr);
  EXPECT_NE(said.find("build9.bui is not a file"), std::string::npos) << said;
  EXPECT_NE(said.find("build8.bsp is not a file"), std::string::npos) << said;
}

// --- draw-order trees ---

TEST_F(Buildings, TheViewerSideOfEachPlaneIsDrawnLastAndOnThePlaneTheBackSideIsNear) {
  layout(7, 3, {{4, 0, 1}, {4, 0, 1}});
  // Split x = 1000: front (x > 1000) part 1 (leaf 2), back part 0 (leaf 1); the body first in
  // a leaf under the back side.
  text("build7.bsp", "1 1 0 0 -1000\n0 2\n1 0 0 1 -10\n0 1\n0 0\n");
  Building b(7);
  ASSERT_NE(bsp_trees[7], nullptr);
  struct Case {
    float x;
    std::vector<int> order;  // drawn first to last
  } cases[] = {
      // Seen from above z = 10, part 0 is nearer than the body in the back subtree.
      {5000, {-1, 0, 1}},   // viewer in front: the back side first
      {-5000, {1, -1, 0}},  // viewer behind: the front side first
      {1000, {1, -1, 0}},   // on the plane: as behind
  };
  for (const Case& c : cases) {
    Draw_Bsp_Tree(bsp_trees[7], &b, c.x, 0, 100);
    EXPECT_EQ(drawn(b), c.order) << c.x;
  }
  // Hidden pieces and leaves past the 50th part draw nothing.
  b.parts[0].hidden = 1;
  Draw_Bsp_Tree(bsp_trees[7], &b, 5000, 0, 100);
  EXPECT_EQ(drawn(b), (std::vector<int>{-1, 1}));
  BspNode far;
  far.part = 51;
  Draw_Bsp_Tree(&far, &b, 0, 0, 0);
  EXPECT_TRUE(drawn(b).empty());
}

TEST_F(Buildings, ADamagedTreeIsSaidOnceAndTheBuildingDrawsSorted) {
  layout(8, 3, {{4, 0, 1}});
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "1 1 0 0 0\n";
  for (int i = 0; i <= 70; ++i) deep += "0 0\n";
  const std::string broken[] = {
      "",                         // no node
      "2 0\n",                    // kind neither 0 nor 1
      "0 -1\n",                   // a negative part
      "0\n",                      // a leaf without its part
      "1 1 0 0\n0 0\n0 1\n",      // a plane short of a number
      "1 1 0 0 0\n0 0\n",         // no back subtree
      "1 1 0 0 0\n",              // no front subtree
      deep,                       // nested past the limit
  };
  for (const std::string& file : broken) {
    building_reset();
    text("build8.bsp", file);
    testing::internal::CaptureStdout();
    { Building a(8); }
    Building b(8);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(bsp_trees[8], nullptr) << file;
    size_t count = 0;
    for (size_t at = said.find("build8.bsp is damaged"); at != std::string::npos; at = said.find("build8.bsp", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << file;
  }
}

TEST_F(Buildings, AMissingTreeIsLookedForAgainByTheNextBuilding) {
  layout(8, 3, {{4, 0, 1}});
  { Building a(8); }
  EXPECT_EQ(bsp_trees[8], nullptr);
  text("build8.bsp", "0 0\n");
  Building b(8);
  ASSERT_NE(bsp_trees[8], nullptr);
  EXPECT_EQ(bsp_trees[8]->part, 0);
}

// A building file that a mission's buildings go without is said once for its type in each
// mission, with what the buildings do instead; files that are there say nothing.
TEST_F(Buildings, AMissingFileIsSaidOnceForItsTypeInEachMission) {
  layout(1, 7, {{11, 0, 1}});
  text("build1.bsp", "0 0\n");
  struct Case {
    int32_t type;
    std::vector<std::string> said;  // each line after the folder's path
  } cases[] = {
      {1, {}},
      {40,
       {"build40.bsp not found; type 40 is drawn in depth order, without its tree",
        "build40.bui not found; type 40 takes the layout of type 1"}},
      {140,
       {"build140.bsp not found; type 140 is drawn in depth order, without its tree",
        "build140.bui not found; type 140 stands as a bare body, without the layout of type 162 either"}},
      {162,
       {"build162.bsp not found; type 162 is drawn in depth order, without its tree",
        "build162.bui not found; type 162 stands as a bare body"}},
  };
  // The lines said while `make` runs, each without its path.
  const auto lines_said = [](const std::function<void()>& make) {
    testing::internal::CaptureStdout();
    make();
    std::vector<std::string> lines;
    std::istringstream said(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(said, line);) lines.push_back(line.substr(line.rfind('\\') + 1));
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Three buildings of the type in one mission, then one in the next.
    EXPECT_EQ(lines_said([&] {
                for (int i = 0; i < 3; ++i) Building b(c.type);
              }),
              c.said);
    Forget_Missing_Building_Files();
    EXPECT_EQ(lines_said([&] { Building b(c.type); }), c.said);
  }
}

// Every plane of every starter tree parts the pieces where the game places them (the boxes of
// the real models), so the order is right from every side.
TEST_F(Buildings, EveryStarterTreeIsRightFromEverySide) {
  ASSERT_NO_FATAL_FAILURE(install_starter_buildings());
  for (int32_t type : datagen::starter_building_types()) {
    Building b(type);
    b.position = {100000, 100000, 0};
    b.Place_Parts();
    const BspNode* tree = bsp_trees[type];
    if (type == datagen::STARTER_BUILDING_WITHOUT_TREE) {
      EXPECT_EQ(tree, nullptr);
      continue;
    }
    ASSERT_NE(tree, nullptr) << type;
    // Vertices of a leaf's model where the game puts them, in building axes.
    std::function<void(const BspNode*, std::vector<FixVector>&, int&)> leaves = [&](const BspNode* n, std::vector<FixVector>& out, int& count) {
      if (n->part >= 0) {
        ++count;
        ModelPart* p = b.Numbered_Part(n->part);
        ASSERT_NE(p, nullptr);
        const Polyhedron* poly = poly_list[p->model];
        for (int32_t v = 0; v < poly->vertex_count; ++v)
          out.push_back(vec_sub(vec_add(p->position, mat_mul_vec(p->orientation, poly->vertices[v])), b.position));
        return;
      }
      leaves(n->front, out, count);
      leaves(n->back, out, count);
    };
    int total = 0;
    std::function<void(const BspNode*)> check = [&](const BspNode* n) {
      if (n->part >= 0) return;
      std::vector<FixVector> front, back;
      int f = 0, k = 0;
      leaves(n->front, front, f);
      leaves(n->back, back, k);
      const auto s = [n](FixVector v) { return n->nx * v.x + n->ny * v.y + n->nz * v.z + n->dist; };
      for (FixVector v : front) EXPECT_GE(s(v), -2.0f) << "type " << type;
      for (FixVector v : back) EXPECT_LE(s(v), 2.0f) << "type " << type;
      check(n->front);
      check(n->back);
    };
    std::vector<FixVector> all;
    leaves(tree, all, total);
    check(tree);
    EXPECT_EQ(total, b.part_count + 1) << type;  // every piece once
  }
}

// The buildings a mission sends a pilot to destroy (types below 100) stand until their body is
// destroyed, so the body is the structure he shoots at: at least 900 high, never a foundation
// slab (250) that passes for rubble once the rest is down. With the body gone, everything on it
// or beside it falls, lands and explodes, and the building dies.
TEST_F(Buildings, EveryEnemyStarterBuildingIsItsBodyAndFallsWithIt) {
  ASSERT_NO_FATAL_FAILURE(install_starter_buildings());
  time_step = 1024;
  int enemy_types = 0;
  for (int32_t type : datagen::starter_building_types()) {
    if (type >= 100) continue;
    SCOPED_TRACE("type " + std::to_string(type));
    ++enemy_types;
    Building b(type);
    b.position = {100000, 100000, 0};
    b.Place_Parts();
    const Polyhedron* body = poly_list[b.body.model];
    int32_t low = 1 << 30, high = -(1 << 30);
    for (int32_t v = 0; v < body->vertex_count; ++v) {
      low = std::min(low, body->vertices[v].z);
      high = std::max(high, body->vertices[v].z);
    }
    EXPECT_GE(high - low, 900) << "body model " << b.body.model;
    b.body.damage = b.body.damage_limit + 1;
    for (int frame = 0; frame < 100 && b.dying_time == 0; ++frame) b.Update();
    EXPECT_NE(b.dying_time, 0);
    for (int i = 0; i < b.part_count; ++i) EXPECT_NE(b.parts[i].explode_time, 0) << "part " << i;
  }
  EXPECT_EQ(enemy_types, 12);  // types 0 to 11
}

// --- collapse ---

TEST_F(Buildings, APartFallsWhenWhatItStandsOnGoesHigherNumbersInTheSameFrame) {
  // Part 2 on the body, part 1 on part 2, part 0 on part 1.
  layout(10, 3, {{4, 2, 1}, {4, 3, 1}, {4, 0, 1}});
  Building b(10);
  b.Place_Parts();
  b.body.explode_time = 1024;
  b.body.hidden = 1;
  const int32_t z2 = b.parts[2].offset.z, z1 = b.parts[1].offset.z;
  b.Update();
  EXPECT_EQ(b.fall_state[2], 1);
  EXPECT_EQ(b.fall_state[1], 1);  // marked by part 2 later in the same pass
  EXPECT_EQ(b.fall_state[0], 0);  // part 0 was passed before part 1 fell
  EXPECT_EQ(b.parts[2].offset.z, z2 - 256);
  EXPECT_EQ(b.parts[1].offset.z, z1);  // moves from the next frame
  b.Update();
  EXPECT_EQ(b.fall_state[0], 1);
  EXPECT_EQ(b.parts[1].offset.z, z1 - 256);
}

TEST_F(Buildings, ALandedPartIsDestroyedOnlyOnTheOwningMachine) {
  struct Case {
    int32_t play_mode;
    uint8_t remote;
    bool destroyed;
  } cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, false}};
  for (const Case& c : cases) {
    layout(10, 3, {{4, 0, 2}, {4, 0, 2}}, 8);
    Building b(10);
    play_mode = c.play_mode;
    b.remote_owned = c.remote;
    b.parts[0].offset.z = 0;  // at ground level
    b.Place_Parts();
    b.fall_state[0] = 1;
    b.Update();
    EXPECT_EQ(b.fall_state[0], 255);
    // Set past its limit (2048 + 2), the part explodes and holds at limit + 1.
    EXPECT_EQ(b.parts[0].damage, c.destroyed ? 2048 + 1 : 0);
    EXPECT_EQ(b.parts[0].explode_time != 0, c.destroyed);
    EXPECT_EQ(b.body.damage, c.destroyed ? 8192 / 2 : 0);
    Clear_Queued_Messages();
    play_mode = 0;
  }
}

TEST_F(Buildings, TheRiseOfTheRisingTypeIsUndoneByTheGroundInTheSameUpdate) {
  layout(104, 3, {});
  Building b(104);
  b.position = {100000, 100000, 0};
  b.dying_time = 1;
  b.Update();
  EXPECT_EQ(b.position.z, 0);
  EXPECT_EQ(b.dying_time, 1 + 1024);
}

TEST_F(Buildings, ASegmentStartingInsideTheBoxIsStillTestedOnTheParts) {
  layout(11, 3, {{4, 0, 1}});
  Building b(11);
  b.position = {100000, 100000, 0};
  b.Place_Parts();
  FixVector at;
  // From inside the building's box, between the body and part 0, into part 0.
  const FixVector inside = vec_add(b.body.position, {1500, 0, 2000});
  ASSERT_LT(1500, b.box_max.x);
  EXPECT_EQ(b.Hit_Segment(inside, vec_add(inside, {3000, 0, 0}), &at), 1);
  EXPECT_EQ(b.Hit_Segment(vec_add(inside, {0, 0, 20000}), vec_add(inside, {0, 0, 30000}), &at), 0);
}

// --- network words ---

TEST_F(Buildings, ADroneTakesOnlyTheWordsTheMessageCarried) {
  struct Case {
    uint8_t remote;
    int words;
    int32_t body, part0, part1;
  } cases[] = {
      {1, 3, 900, 800, 700}, {1, 2, 900, 800, 5}, {1, 1, 900, 5, 5}, {1, 0, 5, 5, 5}, {0, 3, 5, 5, 5},
  };
  for (const Case& c : cases) {
    layout(12, 3, {{4, 0, 1}, {4, 0, 1}});
    Building b(12);
    b.remote_owned = c.remote;
    b.body.damage = b.parts[0].damage = b.parts[1].damage = 5;
    uint8_t list[PART_STATE_BYTES] = {};
    le::store_u16(list + 4, 900);
    le::store_u16(list + 6, 800);
    le::store_u16(list + 8, 700);
    b.Apply_Part_States(list, c.words);
    EXPECT_EQ(b.body.damage, c.body) << c.words;
    EXPECT_EQ(b.parts[0].damage, c.part0) << c.words;
    EXPECT_EQ(b.parts[1].damage, c.part1) << c.words;
  }
}

TEST_F(Buildings, PartStatesGoOutWhenAWordChangesAndSaturate) {
  layout(12, 3, {{4, 0, 1}, {4, 0, 1}});
  Building b(12);
  b.net_id = 0x00030007;
  play_mode = 1;
  b.Update();  // the first list is news
  ASSERT_EQ(Queued_Messages().size(), 1u);
  Clear_Queued_Messages();
  b.Update();
  EXPECT_TRUE(Queued_Messages().empty());
  // A hit that changes no word sends nothing.
  FixVector at;
  b.Hit_Segment(vec_add(b.body.position, {0, -5000, 0}), vec_add(b.body.position, {0, 5000, 0}), &at);
  b.Update();
  EXPECT_TRUE(Queued_Messages().empty());
  b.parts[1].damage = 70000;
  b.Update();
  ASSERT_EQ(Queued_Messages().size(), 1u);
  const std::vector<uint8_t>& m = Queued_Messages()[0];
  ASSERT_EQ(m.size(), 2u * 3 + 4);
  EXPECT_EQ(le::get_u16(&m[1]), 7);
  EXPECT_EQ(le::get_u16(&m[7]), 0xFFFF);  // part 1: more than a word holds
  Clear_Queued_Messages();
  play_mode = 0;
}

TEST_F(Buildings, TheFactoryRefusesTypesOutsideTheTable) {
  for (int32_t type : {-1, 200, 100000}) {
    testing::internal::CaptureStdout();
    Spawn_Building(type, 100000, 100000, 0, 0, 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(listed(LIST_PLAYER_BUILDINGS).empty()) << type;
    EXPECT_TRUE(listed(LIST_ENEMY_BUILDINGS).empty()) << type;
  }
  Spawn_Building(199, 100000, 100000, 0, 0, 0, 0);
  EXPECT_EQ(listed(LIST_PLAYER_BUILDINGS).size(), 1u);
}

// --- type 0's show ---

class ShowBuilding : public Buildings {
 protected:
  void SetUp() override {
    Buildings::SetUp();
    saved_hook_ = run_event_hook;
    run_event_hook = Run_Event;
    std::vector<BuiPart> parts(36, BuiPart{4, 0, 1});
    layout(0, 3, parts);
    rtl_srand(7);
  }
  void TearDown() override {
    std::fill(std::begin(mission_counters), std::end(mission_counters), 0);
    run_event_hook = saved_hook_;
    Buildings::TearDown();
  }
  // Rows fired by a type-0 building over `frames` updates.
  std::vector<int32_t> run(int32_t c9, int32_t c10, int32_t c11, int frames) {
    mission_counters[9] = c9;
    mission_counters[10] = c10;
    mission_counters[11] = c11;
    Building b(0);
    b.position = {100000, 100000, 0};
    b.Place_Parts();
    Clear_Fired_Events();
    for (int f = 0; f < frames; ++f) b.Update();
    std::vector<int32_t> rows;
    for (const EventCall& e : Fired_Events()) rows.push_back(e.row);
    return rows;
  }
  void (*saved_hook_)(int32_t, int32_t, int32_t) = nullptr;
};

TEST_F(ShowBuilding, FiresNothingOutsideTheCounterWindowWhenPausedOrWithNoRows) {
  struct Case {
    int32_t c9, c10, c11, step;
  } cases[] = {
      {10, 3, 6, 1024}, {100, 3, 6, 1024}, {0, 3, 6, 1024},  // counter 9 at or outside the window
      {20, 3, 6, 0},                                        // paused frames
      {20, 6, 6, 1024}, {20, 6, 3, 1024},                   // no rows in the range
      {20, 80, 90, 1024}, {20, -9, -3, 1024},               // rows outside the table
  };
  for (const Case& c : cases) {
    time_step = c.step;
    EXPECT_TRUE(run(c.c9, c.c10, c.c11, 3000).empty()) << c.c9 << " " << c.c10 << " " << c.c11 << " " << c.step;
  }
}

TEST_F(ShowBuilding, FiresAboutOnceEveryCounterNineNominalFramesWhateverTheFrameRate) {
  struct Case {
    int32_t c9, step;
    int frames;
  } cases[] = {
      {50, 1024, 10000},  // 10000 nominal frames: about 200 events
      {50, 512, 20000},   // twice the frames at half the step: the same
      {20, 1024, 4000},
  };
  for (const Case& c : cases) {
    time_step = c.step;
    const std::vector<int32_t> rows = run(c.c9, 3, 6, c.frames);
    const double expected = double(c.frames) * c.step / 1024 / c.c9;
    EXPECT_GT(rows.size(), expected * 0.75) << c.c9 << " " << c.step;
    EXPECT_LT(rows.size(), expected * 1.25) << c.c9 << " " << c.step;
    for (int32_t row : rows) {
      EXPECT_GE(row, 3);
      EXPECT_LT(row, 6);
    }
  }
}

TEST_F(Buildings, ADyingBuildingWithoutRadiusExplodesAtItsPosition) {
  layout(13, 3, {});
  Building b(13);
  b.radius = 0;
  b.position = {100000, 100000, 500};
  b.dying_time = 1;
  death_blasts_enabled = 0;
  for (int i = 0; i < 20; ++i) b.Dying_Step();  // no division by the radius
  int found = 0;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]; n; n = n->next)
    if (n->object) {
      ++found;
      EXPECT_EQ(n->object->position.x, 100000);
      EXPECT_EQ(n->object->position.y, 100000);
    }
  EXPECT_GT(found, 0);
}


// --- bolts as drawn ---

// Draws one building into the 640x480 frame from a camera 12000 south of it, and counts the
// pixels of the bolts' colour.
class DrawnBolts : public Buildings {
 protected:
  void SetUp() override {
    Buildings::SetUp();
    graphics_init();
    svga_mode = 1;
    set_graphics_mode(1);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    scenefixture::load_shades(0);
    rtl_srand(3);
  }
  void TearDown() override {
    std::fill(std::begin(mission_counters), std::end(mission_counters), 0);
    svga_mode = 0;
    set_graphics_mode(0);
    Buildings::TearDown();
  }
  // A layout of `count` cube parts close round the body, 1000 up.
  void close_layout(int32_t type, int count) {
    BuiLayout b;
    b.body_model = 3;
    b.body_hit_points = 4;
    b.parts.assign(size_t(count), BuiPart{4, 0, 1});
    b.layout_name = "bot\\c" + std::to_string(type) + ".ebt";
    ASSERT_TRUE(datagen::write_bui(bot("build" + std::to_string(type) + ".bui"), b));
    std::vector<datagen::EbtRecord> records(size_t(count) + 1);
    for (int i = 1; i <= count; ++i) records[size_t(i)].position = {(i % 6) * 700 - 1750, (i / 6) * 700 - 1750, 1000};
    ASSERT_TRUE(datagen::write_ebt(bot("c" + std::to_string(type) + ".ebt"), records));
  }
  // Bolt pixels, and the leftmost and rightmost columns they reach.
  struct Bolts {
    int pixels = 0, left = HIGH_WIDTH, right = -1;
  };
  static Bolts draw(Building& b) {
    scenefixture::look_from({b.position.x, b.position.y - 12000, b.position.z + 2000}, 0, 0);
    b.Place_Parts();
    std::memset(frame_memory, 0, FRAME_BYTES);
    b.draw_far = 0;
    b.Draw();
    Bolts out;
    for (int i = 0; i < HIGH_WIDTH * HIGH_HEIGHT; ++i)
      if (frame_memory[i] == 255) {
        ++out.pixels;
        out.left = std::min(out.left, i % HIGH_WIDTH);
        out.right = std::max(out.right, i % HIGH_WIDTH);
      }
    return out;
  }
};

TEST_F(DrawnBolts, TheMastTypesLightningStandsAboveTheBodyWhileItsMastStands) {
  close_layout(161, 1);
  Building b(161);
  b.position = {100000, 100000, 0};
  const Bolts lit = draw(b);
  EXPECT_GT(lit.pixels, 50);
  // A vertical bolt straight ahead of the camera: near the middle column.
  EXPECT_GT(lit.left, 320 - 40);
  EXPECT_LT(lit.right, 320 + 40);
  b.parts[0].hidden = 1;
  EXPECT_EQ(draw(b).pixels, 0);
}

TEST_F(DrawnBolts, TheGatesBoltsStandOnlyOnShownPartsWithTheVerticesTheyJoin) {
  // A model of one vertex: nothing for a bolt to join, nor an outline for the gate's loop.
  Polyhedron dot(1, 0);
  dot.vertices[0] = {0, 0, 0};
  poly_list[7] = &dot;
  struct Case {
    const char* name;
    int32_t counter;
    std::function<void(Building&)> change;
    bool bolts;
  } cases[] = {
      {"running", 20, [](Building&) {}, true},
      {"counter at its low end", 10, [](Building&) {}, false},
      {"counter at its high end", 100, [](Building&) {}, false},
      {"every part gone", 20, [](Building& b) { for (int i = 0; i < b.part_count; ++i) b.parts[i].hidden = 1; }, false},
      {"one part left", 20,
       [](Building& b) {
         for (int i = 0; i < b.part_count; ++i) b.parts[i].hidden = i == 5 ? 0 : 1;
       },
       true},
      {"no model with two vertices", 20, [](Building& b) { for (int i = 0; i < b.part_count; ++i) b.parts[i].model = 7; },
       false},
  };
  close_layout(0, 36);
  for (const Case& c : cases) {
    mission_counters[9] = c.counter;
    Building b(0);
    b.position = {100000, 100000, 0};
    c.change(b);
    EXPECT_EQ(draw(b).pixels > 0, c.bolts) << c.name;
  }
  poly_list[7] = poly_list[4];
}

}  // namespace
