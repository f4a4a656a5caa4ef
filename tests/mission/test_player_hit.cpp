// A player's bot under fire: the shield takes shots and blasts first, the parts and the leg
// chains a shot can reach, protection of the human, drones and the cues.
#include <vector>

#include "frontend/campaign_state.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/mission/combat_fixture.h"

namespace playertest {
namespace {

constexpr FixVector AT = {200 * 1024, 200 * 1024, 10000};
// A shot along the bot's forward axis through its centre.
constexpr FixVector FROM = {AT.x, AT.y - 20000, AT.z}, TO = {AT.x, AT.y + 20000, AT.z};
constexpr FixVector AWAY = {AT.x, AT.y, AT.z + 100000};

using Hits = CombatTest;

// Every part away from the shot's line; then `on_line` parts centred on it.
void stage(Player& p, const std::vector<int>& on_line = {}) {
  p.position = AT;
  p.body.position = AWAY;
  p.body.orientation = p.orientation = mat_identity;
  for (ModelPart& part : p.parts) {
    part.position = AWAY;
    part.orientation = mat_identity;
  }
  for (int i : on_line) p.parts[i].position = AT;
  p.body.position = AT;  // the frame of the box test
  p.shield_generator.damage_limit = 1000;
  p.shield_generator.damage = 1000;  // down
  hit_part = nullptr;
}

// The body takes no hit in these tables: only its frame is used.
void body_off_line(Player& p) {
  p.body.box_min = {-1, -1, 100000};
  p.body.box_max = {1, 1, 100001};
}

int shoot(Player& p) {
  hit_part = nullptr;
  FixVector hit{};
  return p.Hit_Segment(FROM, TO, &hit);
}

TEST_F(Hits, ShotOnePointBelowCapacityIsAbsorbedAndTheNextReachesTheHip) {
  Player p(101);
  stage(p, {0});
  body_off_line(p);
  p.shield_generator.damage = 999;
  ASSERT_EQ(shoot(p), 1);
  EXPECT_EQ(hit_part, &p.shield_generator);
  hit_part->damage += 400;  // what the shot deals
  ASSERT_EQ(shoot(p), 1);
  EXPECT_EQ(hit_part, &p.parts[0]);
  EXPECT_EQ(hit_armour, p.armour_class);
}

TEST_F(Hits, SegmentTable) {
  struct Case {
    const char* what;
    std::vector<int> on_line;
    std::vector<int> hidden;  // 99: the shield
    int32_t play, shields, load;
    int expect;  // -1 no hit, 100 the shield, else the part
  };
  const Case cases[] = {
      {"empty shield in a network game without shields", {0}, {}, 1, 0, 0, 0},
      {"empty shield in a network game with shields", {0}, {}, 1, 1, 0, 100},
      {"hidden shield", {0}, {99}, 0, 1, 0, 0},
      {"lowest left segment", {11}, {}, 0, 1, 1000, 11},
      {"left thigh gone", {11}, {5}, 0, 1, 1000, -1},
      {"left knee gone", {11}, {7}, 0, 1, 1000, -1},
      {"right shin with the left leg gone", {12}, {5, 7}, 0, 1, 1000, 12},
      {"right knee gone", {12}, {8}, 0, 1, 1000, -1},
      {"pods and hip", {2}, {}, 0, 1, 1000, 2},
      {"parts 4 and 13 to 31", {4, 13, 14, 15, 16, 17, 18, 19, 20, 25, 31}, {}, 0, 1, 1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play_mode = c.play;
    network_shields = c.shields;
    Player p(101);
    stage(p, c.on_line);
    body_off_line(p);
    p.shield_generator.damage = c.load;
    for (int i : c.hidden) (i == 99 ? static_cast<ModelPart&>(p.shield_generator) : p.parts[i]).hidden = 1;
    const int r = shoot(p);
    if (c.expect < 0) {
      EXPECT_EQ(r, 0);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(hit_part, c.expect == 100 ? static_cast<ModelPart*>(&p.shield_generator) : &p.parts[c.expect]);
    }
  }
}

TEST_F(Hits, BodyIsHitWhileItStands) {
  Player p(101);
  stage(p);
  ASSERT_EQ(shoot(p), 1);
  EXPECT_EQ(hit_part, &p.body);
  p.body.hidden = 1;
  EXPECT_EQ(shoot(p), 0);
}

TEST_F(Hits, InvulnerableProtectsOnlyTheHuman) {
  invulnerable = 1;
  Player human(0), computer(101);
  for (Player* p : {&human, &computer}) {
    stage(*p, {0});
    p->shield_generator.damage = 0;  // up
  }
  EXPECT_EQ(shoot(human), 0);
  EXPECT_EQ(human.Blast_Hit(AT, 1000, 5000), 0);
  EXPECT_EQ(human.shield_generator.damage, 0);
  EXPECT_EQ(shoot(computer), 1);
  EXPECT_EQ(computer.Blast_Hit(AT, 1000, 5000), 1);
  EXPECT_EQ(computer.shield_generator.damage, 5000);
  invulnerable = 0;
}

TEST_F(Hits, ShieldFlashMovesOntoItsSphereFacingTheShot) {
  Player p(101);  // radius 1000, box -768..1024 along y
  stage(p);
  p.shield_generator.damage = 0;
  FixVector hit{};
  ASSERT_EQ(p.Hit_Segment(FROM, TO, &hit), 1);
  // Entered at the box's back face (y -768): straight behind, level.
  EXPECT_NEAR(hit.y, AT.y - 768, 2);
  EXPECT_EQ(hit_point.y, hit.y);
  const ShieldGenerator& s = p.shield_generator;
  EXPECT_NEAR(s.offset.y, -1000, 2);
  EXPECT_EQ(s.offset.z, 0);
  EXPECT_NEAR(s.local_orientation.axis1.y, -1024, 2);  // outward
  EXPECT_NEAR(s.local_orientation.axis0.x, -1024, 2);  // a quarter turn clockwise of outward
  EXPECT_NEAR(s.local_orientation.axis2.z, 1024, 2);   // up
  EXPECT_EQ(p.shield_flash, 6);
}

TEST_F(Hits, DroneReportsTheSpareDamagePartButItsOwnShield) {
  Player p(101);
  p.remote_owned = 1;
  stage(p, {0});
  body_off_line(p);
  ASSERT_EQ(shoot(p), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
  p.shield_generator.damage = 0;
  ASSERT_EQ(shoot(p), 1);
  EXPECT_EQ(hit_part, &p.shield_generator);
}

TEST_F(Hits, HumanCuesAndTheComputerProbeKeepingThemQuiet) {
  auto* p = add(new Player(0), AT);
  ASSERT_TRUE(p->local_human());
  listen_at(AT);
  stage(*p, {0});
  body_off_line(*p);
  p->shield_generator.damage = 0;
  // A probe: nothing shows or sounds.
  trace_probe = 1;
  clear_played();
  ASSERT_EQ(shoot(*p), 1);
  EXPECT_EQ(p->shield_flash, 0);
  EXPECT_FALSE(played(20));
  EXPECT_EQ(fade_time, 0);
  trace_probe = 0;
  ASSERT_EQ(shoot(*p), 1);
  EXPECT_TRUE(played(20));
  EXPECT_EQ(p->shield_flash, 6);
  EXPECT_EQ(p->send_now, 2);
  EXPECT_GT(fade_time, 0);
  // Through a full shield onto a damaged hip: the part sound and the damage cue once.
  fade_time = 0;
  p->shield_generator.damage = p->shield_generator.damage_limit;
  p->parts[0].damage = 1;
  p->warning_latches[DAMAGE_CUE_LATCH] = 0;
  clear_played();
  ASSERT_EQ(shoot(*p), 1);
  EXPECT_TRUE(played(21));
  EXPECT_TRUE(played(91));
  EXPECT_EQ(p->warning_latches[DAMAGE_CUE_LATCH], 1);
  clear_played();
  ASSERT_EQ(shoot(*p), 1);
  EXPECT_FALSE(played(91));
}

TEST_F(Hits, BlastTable) {
  struct Case {
    const char* what;
    int32_t play, shields, load, amount, distance;
    int result;
    int32_t load_after, part_damage;
  };
  // Capacity 4000; the bot's radius is 1000 and the blast reaches 1000.
  const Case cases[] = {
      {"3000 with 1000 left", 0, 1, 3000, 3000, 0, 1, 6000, 2000},
      {"less than is left", 0, 1, 3000, 500, 0, 1, 3500, 0},
      {"full shield", 0, 1, 4000, 700, 0, 1, 4000, 700},
      {"network game without shields", 1, 0, 0, 3000, 0, 1, 0, 3000},
      {"network game with shields", 1, 1, 3000, 3000, 0, 1, 6000, 2000},
      {"just out of reach", 0, 1, 0, 3000, 2000, 0, 0, 0},
      {"just in reach", 0, 1, 4000, 3000, 1999, 1, 4000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play_mode = c.play;
    network_shields = c.shields;
    Player p(101);
    stage(p);
    p.shield_generator.damage_limit = 4000;
    p.shield_generator.damage = c.load;
    EXPECT_EQ(p.Blast_Hit({AT.x + c.distance, AT.y, AT.z}, 1000, c.amount), c.result);
    EXPECT_EQ(p.shield_generator.damage, c.load_after);
    EXPECT_EQ(p.body.damage, c.part_damage);
    for (int i : {0, 3, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(p.parts[i].damage, c.part_damage) << i;
    for (int i : {1, 2, 4, 11, 12, 13}) EXPECT_EQ(p.parts[i].damage, 0) << i;
  }
}

TEST_F(Hits, BlastOnADroneLoadsItsShieldButLeavesItsPartsToTheOwner) {
  Player p(101);
  p.remote_owned = 1;
  stage(p);
  p.shield_generator.damage_limit = 4000;
  p.shield_generator.damage = 3000;
  ASSERT_EQ(p.Blast_Hit(AT, 1000, 3000), 1);
  EXPECT_EQ(p.shield_generator.damage, 6000);
  EXPECT_EQ(p.body.damage, 0);
  EXPECT_EQ(p.parts[0].damage, 0);
  EXPECT_EQ(p.send_now, 2);
}

}  // namespace
}  // namespace playertest
