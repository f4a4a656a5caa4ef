// The shapes the unit classes share: parts placed from the body, the segment and blast tests
// with their drone rule, the death with its events fired once, and the ten damage words; and
// the same for the building.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "tests/units/units_fixture.h"
#include "units/beacon.h"
#include "units/build.h"
#include "units/gunturret.h"
#include "units/jetfighter.h"
#include "units/unarmedvehicle.h"

namespace {

using unittest::UnitsTest;

// A quarter turn: right is +y, forward is -x.
constexpr FixMatrix QUARTER = {{0, 1024, 0}, {-1024, 0, 0}, {0, 0, 1024}};

class Shapes : public UnitsTest {};

// A unit of the shared shell alone: its body, no parts, the shell's death.
class ShellUnit : public WalkerSlots<GroundBot> {
 public:
  ShellUnit() {
    Set_Body(0, body.damage_limit);
    Fit_All();
    Reset_AI(AI_DEFAULT);
  }
};

TEST_F(Shapes, PartsHangFromTheBodyWhichHangsFromTheUnit) {
  UnarmedVehicle unit(0);
  unit.position = {100000, 200000, 3000};
  unit.orientation = QUARTER;
  unit.body.offset = {0, 0, 1024};
  unit.body.local_orientation = QUARTER;
  unit.parts[2].offset = {100, 200, 0};
  unit.parts[4].offset = {0, 0, 500};
  unit.parts[4].local_orientation = QUARTER;
  unit.Place_Parts();

  EXPECT_EQ(unit.body.position, (FixVector{100000, 200000, 4024}));
  // Two quarter turns: right is -x, forward is -y.
  const FixMatrix half = {{-1024, 0, 0}, {0, -1024, 0}, {0, 0, 1024}};
  EXPECT_EQ(unit.body.orientation, half);
  // 100 along the body's right (-x) and 200 along its forward (-y).
  EXPECT_EQ(unit.parts[2].position, (FixVector{99900, 199800, 4024}));
  EXPECT_EQ(unit.parts[2].orientation, half);
  EXPECT_EQ(unit.parts[4].position, (FixVector{100000, 200000, 4524}));
  EXPECT_EQ(unit.parts[4].orientation, (FixMatrix{{0, -1024, 0}, {1024, 0, 0}, {0, 0, 1024}}));
}

// A beacon at a known place with its part 3 off to the side.
struct Target {
  Beacon beacon{0};
  Target() {
    beacon.position = {100000, 100000, 2000};
    beacon.box_min = {-2048, -2048, -2048};
    beacon.box_max = {2048, 2048, 2048};
    beacon.parts[3].offset = {1500, 0, -1024};
    beacon.armour_class = 7;
    beacon.Place_Parts();
  }
};

TEST_F(Shapes, ASegmentThroughTheUnitHitsAndPublishesItsArmour) {
  Target t;
  hit_part = nullptr;
  hit_armour = 0;
  FixVector at;
  // Along x through the body (at the unit's height + 1024) from the -x side.
  EXPECT_EQ(t.beacon.Hit_Segment({95000, 100000, 3024}, {105000, 100000, 3024}, &at), 1);
  EXPECT_EQ(hit_part, &t.beacon.body);  // tested first of the parts in its place
  EXPECT_EQ(hit_armour, 7);
  EXPECT_EQ(t.beacon.send_now, 2);

  // Only part 3 lies on this line.
  hit_part = nullptr;
  EXPECT_EQ(t.beacon.Hit_Segment({101500, 95000, 2000}, {101500, 105000, 2000}, &at), 1);
  EXPECT_EQ(hit_part, &t.beacon.parts[3]);
  // The beacon's shots test its parts whether they show or not.
  t.beacon.parts[3].hidden = 1;
  hit_part = nullptr;
  EXPECT_EQ(t.beacon.Hit_Segment({101500, 95000, 2000}, {101500, 105000, 2000}, &at), 1);
  EXPECT_EQ(hit_part, &t.beacon.parts[3]);

  // Outside the unit's box nothing is tested.
  hit_part = nullptr;
  t.beacon.send_now = 0;
  EXPECT_EQ(t.beacon.Hit_Segment({95000, 103000, 2000}, {105000, 103000, 2000}, &at), 0);
  EXPECT_EQ(hit_part, nullptr);
  EXPECT_EQ(t.beacon.send_now, 0);
}

TEST_F(Shapes, ALineOfFireProbeOnlyAsksWhetherSomethingIsInTheWay) {
  Target t;
  t.beacon.body.damage = 300;
  t.beacon.remote_owned = 1;
  hit_part = nullptr;
  hit_armour = 0;
  FixVector at;
  trace_probe = 1;
  EXPECT_EQ(t.beacon.Hit_Segment({95000, 100000, 3024}, {105000, 100000, 3024}, &at), 1);
  trace_probe = 0;
  // No damage bookkeeping: the part hit stays the real one, nothing is published or sent.
  EXPECT_EQ(hit_part, &t.beacon.body);
  EXPECT_EQ(hit_armour, 0);
  EXPECT_EQ(t.beacon.send_now, 0);
  EXPECT_EQ(t.beacon.net_state.part_damage[0], 0);
  // A miss is still a miss.
  trace_probe = 1;
  EXPECT_EQ(t.beacon.Hit_Segment({95000, 103000, 2000}, {105000, 103000, 2000}, &at), 0);
  trace_probe = 0;
}

TEST_F(Shapes, AHitOnADroneLandsOnTheSparePart) {
  Target t;
  t.beacon.remote_owned = 1;
  hit_part = nullptr;
  FixVector at;
  EXPECT_EQ(t.beacon.Hit_Segment({95000, 100000, 3024}, {105000, 100000, 3024}, &at), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
  EXPECT_EQ(t.beacon.body.damage, 0);
}

TEST_F(Shapes, BlastsDamageTheBodyAndTheNamedPartsOnlyWhenOwnedHere) {
  Target t;  // radius 2048 from the ground base
  t.beacon.parts[0].damage = 5;
  // 4000 away with a 3000 blast: 4000 < 3000 + 2048.
  EXPECT_EQ(t.beacon.Blast_Hit({104000, 100000, 2000}, 3000, 600), 1);
  EXPECT_EQ(t.beacon.body.damage, 600);
  EXPECT_EQ(t.beacon.parts[0].damage, 605);
  EXPECT_EQ(t.beacon.parts[1].damage, 0);  // not named
  EXPECT_EQ(t.beacon.net_state.part_damage[0], 600);
  EXPECT_EQ(t.beacon.net_state.part_damage[1], 605);
  EXPECT_EQ(t.beacon.send_now, 2);

  // Exactly at the reach: no hit.
  EXPECT_EQ(t.beacon.Blast_Hit({105048, 100000, 2000}, 3000, 600), 0);
  EXPECT_EQ(t.beacon.body.damage, 600);

  t.beacon.remote_owned = 1;
  EXPECT_EQ(t.beacon.Blast_Hit({104000, 100000, 2000}, 3000, 600), 1);
  EXPECT_EQ(t.beacon.body.damage, 600);
}

TEST_F(Shapes, TheTurretsDamageWordsCarryBodyFiveHeadPartsAndTheBase) {
  GunTurret turret(1);
  turret.body.damage = 1000;
  for (int j = 0; j < TURRET_HEAD_PARTS; ++j) turret.head[j].damage = 10 + j;
  for (int k = 0; k < TURRET_BASE_PARTS; ++k) turret.base_parts[k].damage = 20 + k;
  turret.Export_Net_Damage();
  const uint16_t expected[10] = {1000, 10, 11, 12, 13, 14, 20, 21, 22, 23};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(turret.net_state.part_damage[w], expected[w]) << w;

  // Received words raise damage and never lower it; a word is read unsigned.
  BotNetState in;
  const uint16_t words[10] = {500, 15, 0xFFFF, 12, 0, 0, 20, 30, 0, 0};
  std::copy(words, words + 10, in.part_damage);
  turret.Merge_Net_Damage(in);
  EXPECT_EQ(turret.body.damage, 1000);
  EXPECT_EQ(turret.head[0].damage, 15);
  EXPECT_EQ(turret.head[1].damage, 65535);
  EXPECT_EQ(turret.head[2].damage, 12);
  EXPECT_EQ(turret.head[5].damage, 15);  // not carried
  EXPECT_EQ(turret.base_parts[1].damage, 30);
  EXPECT_EQ(turret.base_parts[0].damage, 20);
}

TEST_F(Shapes, AUnitWithoutPartsCarriesOnlyItsBody) {
  ShellUnit biped;
  biped.body.damage = 0x12345;
  biped.Export_Net_Damage();
  EXPECT_EQ(biped.net_state.part_damage[0], 0xFFFF);  // saturates, never wraps to little
  for (int w = 1; w < 10; ++w) EXPECT_EQ(biped.net_state.part_damage[w], 0) << w;
}

TEST_F(Shapes, DyingFiresEachDeathEventOnceAndEndsByTheTimeLimit) {
  ShellUnit biped;
  biped.position = {300000, 310000, 0};
  biped.death_event_1 = 12;
  biped.death_event_2 = 13;
  biped.dying_time = 1;
  for (int frame = 0; frame < 8; ++frame) {
    biped.Dying_Step();
    EXPECT_EQ(biped.remove, 0) << frame;
  }
  EXPECT_EQ(biped.dying_time, 1 + 8 * 1024);
  biped.Dying_Step();  // 8193: past the limit
  EXPECT_EQ(biped.remove, 1);
  const auto& fired = Fired_Events();
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].row, 12);
  EXPECT_EQ(fired[1].row, 13);
  EXPECT_EQ(fired[0].x, 300000);
  EXPECT_EQ(fired[0].y, 310000);
}

TEST_F(Shapes, DyingEndsAtOnceWhenTheBodyBurntOutAndStandsStillWhilePaused) {
  ShellUnit biped;
  biped.dying_time = 1;
  time_step = 0;
  biped.Dying_Step();
  EXPECT_EQ(biped.dying_time, 1);
  EXPECT_EQ(biped.remove, 0);
  biped.body.hidden = 1;
  biped.Dying_Step();
  EXPECT_EQ(biped.remove, 1);
}

TEST_F(Shapes, ADyingUnitAsksToSendOnlyOverIpx) {
  ShellUnit biped;
  biped.dying_time = 1;
  biped.Dying_Step();
  EXPECT_EQ(biped.send_now, 0);
  ipx_link = 1;
  biped.Dying_Step();
  EXPECT_EQ(biped.send_now, 1);
}

TEST_F(Shapes, AircraftStandOnTheFlyingBase) {
  JetFighter jet(2);
  AirBot* base = &jet;
  EXPECT_EQ(jet.variant, 2);
  EXPECT_EQ(base->body.model, 65);
}

// --- the building ---

TEST_F(Shapes, ANewBuildingIsABodyWithFiftyHiddenParts) {
  Building b(42);
  EXPECT_EQ(b.building_type, 42);
  EXPECT_EQ(b.body.model, 0);
  EXPECT_EQ(b.body.damage_limit, 20480);
  EXPECT_EQ(b.part_count, 0);
  for (const ModelPart& part : b.parts) {
    EXPECT_EQ(part.hidden, 1);
    EXPECT_EQ(part.damage_limit, 15360);
  }
  // The cube's box is 1200/1024 of 512 on each side; its footprint is 2 x 600 square.
  EXPECT_EQ(b.box_max.x, -b.box_min.x);
  EXPECT_EQ(b.radius, vec_length_fast({b.box_max.x - b.box_min.x, b.box_max.y - b.box_min.y, 0}) / 2);
}

TEST_F(Shapes, ABuildingTakesReceivedPartStatesOnlyWhenLarger) {
  Building b(3);
  b.part_count = 2;
  b.body.damage = 100;
  b.parts[0].damage = 50;
  b.parts[1].damage = 70;
  b.remote_owned = 1;
  // net id, then body, part 0, part 1.
  uint8_t record[106] = {0x10, 0x27, 0, 0, 90, 0, 0xFF, 0xFF, 60, 0};
  b.Apply_Part_States(record, 3);
  EXPECT_EQ(b.body.damage, 100);
  EXPECT_EQ(b.parts[0].damage, 65535);
  EXPECT_EQ(b.parts[1].damage, 70);
}

TEST_F(Shapes, ADyingBuildingFiresItsEventsOnceAndGoesAfter8192) {
  Building b(3);
  b.position = {200000, 210000, 0};
  b.death_event_1 = 40;
  b.dying_time = 1;
  building_grid_dirty = 0;
  for (int frame = 0; frame < 8; ++frame) b.Dying_Step();
  EXPECT_EQ(b.remove, 0);
  EXPECT_EQ(building_grid_dirty, 0);
  b.Dying_Step();
  EXPECT_EQ(b.remove, 1);
  EXPECT_EQ(building_grid_dirty, 1);
  ASSERT_EQ(Fired_Events().size(), 1u);
  EXPECT_EQ(Fired_Events()[0].row, 40);
}

TEST_F(Shapes, ABuildingHitOnAnotherMachinesCopyLandsOnTheSparePart) {
  Building b(3);
  b.position = {200000, 210000, 0};
  b.Place_Parts();
  b.remote_owned = 1;
  hit_part = nullptr;
  FixVector at;
  EXPECT_EQ(b.Hit_Segment({195000, 210000, 0}, {205000, 210000, 0}, &at), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
  EXPECT_EQ(b.dirty, 0);  // a hit alone changes no word
  EXPECT_EQ(b.Blast_Hit({200500, 210000, 0}, 100, 900), 1);
  EXPECT_EQ(b.body.damage, 0);
}

}  // namespace
