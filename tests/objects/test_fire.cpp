// Firing by weapon id: what each id makes and with which numbers, the guns' rays and tracers,
// ids without a shot, and the fire message that carries a discharge to the other machines.
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/effects.h"
#include "objects/fire.h"
#include "objects/shots.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// Every test starts with the damage and fire state reset and the damage table built after those
// resets, and ends with play_mode back at 0 and the same state reset again, so that a network test
// or a leftover shot does not carry into the next test.
class Firing : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    damage_reset();
    fire_reset();
    Init_Damage_Table();
  }
  // play_mode is cleared here as well as in the tests, because an ASSERT that fails returns early
  // from the test body, while TearDown still runs.
  void TearDown() override {
    play_mode = 0;
    damage_reset();
    fire_reset();
    World::TearDown();
  }
  // Walks the projectile list from the node after its head, so the head itself is never collected;
  // the tests read the result's size and its first entry.
  static std::vector<GameObject*> shots() {
    std::vector<GameObject*> out;
    for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next) out.push_back(n->object);
    return out;
  }
  static int effects() {
    int count = 0;
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next) ++count;
    return count;
  }
  // Counts every node reachable from each of the MAX_TEAMS team list entries; a test expects 0
  // when firing has added no unit to any team.
  static int team_units() {
    int count = 0;
    for (int t = 0; t < MAX_TEAMS; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) ++count;
    return count;
  }
};

// Firing along +y from high above flat ground, so that nothing is hit.
constexpr FixVector ORIGIN = {200000, 200000, 9000};

// One value per projectile class; class_of maps each value to the typeid of its class.
enum Kind { LASER, PLASMA, ROCKET, HOMING, RADAR, NUKE, MORTAR, FUEL_AIR, NOVA, FLAME, PSYCHO, ZAP, ALIEN };

// The expected numbers for one weapon id: the shot's velocity is speed along the forward axis plus
// up on z; width, edge, core and object_sound are checked only for lasers, width alone for plasma,
// and object_sound for rockets.
struct ShotCase {
  int32_t id;
  Kind kind;
  int32_t variant;  // -1: the class has none
  int32_t speed, up, damage;
  int32_t width, edge, core, object_sound;  // lasers (plasma: width)
};

// The typeid(void) fallback never equals a projectile's dynamic type, so a Kind missing from the
// switch fails the class check.
const std::type_info& class_of(Kind k) {
  switch (k) {
    case LASER: return typeid(LaserBolt);
    case PLASMA: return typeid(PlasmaBolt);
    case ROCKET: return typeid(Rocket);
    case HOMING: return typeid(HomingMissile);
    case RADAR: return typeid(RadarMissile);
    case NUKE: return typeid(NukeMissile);
    case MORTAR: return typeid(MortarShell);
    case FUEL_AIR: return typeid(FuelAirShell);
    case NOVA: return typeid(NovaBlast);
    case FLAME: return typeid(FlameBurst);
    case PSYCHO: return typeid(PsychoShot);
    case ZAP: return typeid(ZapShot);
    case ALIEN: return typeid(AlienShot);
  }
  return typeid(void);
}

// Gives -1 for any class other than the three that carry a variant, which matches the cases' -1
// entries.
int32_t variant_of(GameObject* o) {
  if (auto* r = dynamic_cast<Rocket*>(o)) return r->variant;
  if (auto* h = dynamic_cast<HomingMissile*>(o)) return h->variant;
  if (auto* a = dynamic_cast<AlienShot*>(o)) return a->variant;
  return -1;
}

TEST_F(Firing, EachShotIdMakesItsClassWithItsSpeedDamageAndLook) {
  const ShotCase cases[] = {
      {1, LASER, -1, 6144, 0, 200, 42, 209, 205, 10},
      {2, LASER, -1, 6144, 0, 300, 42, 210, 205, 13},
      {3, LASER, -1, 6144, 0, 400, 42, 211, 205, 15},
      {8, PLASMA, -1, 3072, 0, 1800, 128, 0, 0, 0},
      {10, PLASMA, -1, 3072, 0, 2200, 128, 0, 0, 0},
      {50, ROCKET, 1, 3072, 0, 3072, 0, 0, 0, 52},
      {51, ROCKET, 0, 4096, 0, 1024, 0, 0, 0, 52},
      {52, ROCKET, 0, 4096, 0, 250, 0, 0, 0, 52},
      {53, ROCKET, 1, 3072, 0, 3072, 0, 0, 0, 52},
      {54, HOMING, 1, 2048, 0, 3072, 0, 0, 0, 0},
      {55, RADAR, -1, 2048, 0, 3072, 0, 0, 0, 0},
      {56, NUKE, -1, 512, 0, 45056, 0, 0, 0, 0},
      {57, MORTAR, -1, 900, 500, 4096, 0, 0, 0, 0},
      {58, FUEL_AIR, -1, 1000, 600, 8192, 0, 0, 0, 0},
      {59, NOVA, -1, 3072, 0, 6144, 0, 0, 0, 0},
      {60, NOVA, -1, 3072, 0, 8192, 0, 0, 0, 0},
      {63, FLAME, -1, 2048, 0, 1024, 0, 0, 0, 0},
      {64, ROCKET, 7, 12288, 0, 3072, 0, 0, 0, 25},
      {65, ROCKET, 7, 12288, 0, 5120, 0, 0, 0, 27},
      {66, LASER, -1, 8192, 0, 200, 64, 134, 120, 10},
      {67, LASER, -1, 8192, 0, 512, 64, 137, 130, 13},
      {68, PSYCHO, -1, 3072, 0, 2048, 0, 0, 0, 0},
      {69, ZAP, -1, 2048, 0, 5120, 0, 0, 0, 0},
      {70, ALIEN, 0, 512, 0, 8192, 0, 0, 0, 0},
      {71, ALIEN, 1, 3072, 0, 2048, 0, 0, 0, 0},
      {72, ALIEN, 2, 3072, 0, 2048, 0, 0, 0, 0},
      {73, ALIEN, 3, 3072, 0, 2048, 0, 0, 0, 0},
      {74, ALIEN, 4, 3072, 0, 2048, 0, 0, 0, 0},
      {75, HOMING, 2, 4096, 0, 2048, 0, 0, 0, 0},
  };
  // Turned a quarter to the left: forward is -x.
  const FixMatrix m = mat_from_angles(1024, 0, 0);
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Owner 123 and the turned matrix let the test check that the id, owner, origin and
    // orientation are all copied onto the shot.
    Fire_Projectile(c.id, ORIGIN, m, 123);
    const auto listed = shots();
    ASSERT_EQ(listed.size(), 1u);
    auto* p = dynamic_cast<Projectile*>(listed[0]);
    ASSERT_NE(p, nullptr);
    // Compares exact dynamic types, so a shot of a derived or base class in place of the expected
    // one fails.
    EXPECT_TRUE(typeid(*p) == class_of(c.kind)) << typeid(*p).name();
    EXPECT_EQ(variant_of(p), c.variant);
    EXPECT_EQ(p->type, c.id);
    EXPECT_EQ(p->owner_id, 123);
    EXPECT_EQ(p->position, ORIGIN);
    EXPECT_EQ(p->orientation, m);
    EXPECT_EQ(p->damage, c.damage);
    // The velocity is the forward axis scaled by the case's speed plus the upward part; for
    // example, the mortar (57) gets 900 forward and 500 up.
    EXPECT_EQ(p->shot_velocity, vec_add(vec_scale(m.axis1, c.speed), FixVector{0, 0, c.up}));
    EXPECT_EQ(p->remove, 0);
    // Local firing leaves the network id at 0.
    EXPECT_EQ(p->net_id, 0);
    if (auto* laser = dynamic_cast<LaserBolt*>(p)) {
      EXPECT_EQ(laser->width, c.width);
      EXPECT_EQ(laser->edge_colour, c.edge);
      EXPECT_EQ(laser->core_colour, c.core);
      EXPECT_EQ(laser->object_sound, c.object_sound);
      // Every laser id lands with ground sound 11 and radius 5120, plasma with radius 3072, and
      // every other class with 6144.
      EXPECT_EQ(laser->ground_sound, 11);
      EXPECT_EQ(laser->radius, 5120);
    } else if (c.kind == PLASMA) {
      EXPECT_EQ(p->width, c.width);
      EXPECT_EQ(p->radius, 3072);
    } else {
      EXPECT_EQ(p->radius, 6144);
    }
    if (auto* rocket = dynamic_cast<Rocket*>(p)) {
      EXPECT_EQ(rocket->object_sound, c.object_sound);
    }
    // Removing the shot before the next case keeps the list at exactly one shot, as the size check
    // at the top of the loop needs.
    p->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Firing, IdsWithoutAShotMakeNothing) {
  // The cases cover zero, negative ids, gaps in the table (11, 30, 49) and ids past 75; none may
  // add a projectile, an effect or a unit.
  for (int32_t id : {0, -1, -56, 11, 30, 49, 76, 100, 255}) {
    Fire_Projectile(id, ORIGIN, mat_identity, 5);
    EXPECT_TRUE(shots().empty()) << id;
  }
  EXPECT_EQ(effects(), 0);
  EXPECT_EQ(team_units(), 0);
}

TEST_F(Firing, AGunRayHitsAtOnceByItsRateAndTimeStepAndLeavesATracerOnItsFirstStretch) {
  const struct {
    int32_t id, time_step, damage;
  } cases[] = {{4, 1024, 85}, {5, 1024, 130}, {6, 512, 117}, {7, 1024, 3072}, {9, 300, 900}, {4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    time_step = c.time_step;
    // The unit stands 40000 ahead along +y, the identity's forward direction; the parts are placed
    // and the grid is filled so the ray can find it.
    GroundBot* u = add_unit(1, {200000, 240000, 0});
    u->armour_class = 9;
    u->Place_Parts();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    const FixVector origin = {200000, 200000, 1024};
    Fire_Projectile(c.id, origin, mat_identity, 321);
    EXPECT_EQ(u->body.damage, c.damage);
    EXPECT_EQ(u->last_attacker, 321);
    const auto listed = shots();
    ASSERT_EQ(listed.size(), 1u);
    auto* tracer = dynamic_cast<CannonTracer*>(listed[0]);
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(tracer->type, c.id);
    EXPECT_EQ(tracer->owner_id, 321);
    EXPECT_EQ(tracer->position.x, origin.x);
    EXPECT_GE(tracer->position.y, origin.y);
    // The tracer starts somewhere on the ray's first 32767 units.
    EXPECT_LE(tracer->position.y, origin.y + 32767);
    // The tracer moves 16 × time_step per update along the ray.
    EXPECT_EQ(tracer->shot_velocity, (FixVector{0, 16 * c.time_step, 0}));
    tracer->remove = 1;
    u->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Firing, TracersStartAllOverTheRaysFirstStretch) {
  // A fixed seed makes the 200 random start points repeat from run to run.
  rtl_srand(7);
  int32_t lowest = INT32_MAX, highest = 0;
  for (int i = 0; i < 200; ++i) {
    Fire_Projectile(5, ORIGIN, mat_identity, 0);
    // shots()[0] is the only shot, because each tracer is removed before the next one is fired.
    const int32_t along = shots()[0]->position.y - ORIGIN.y;
    lowest = std::min(lowest, along);
    highest = std::max(highest, along);
    shots()[0]->remove = 1;
    Remove_Dead_Objects();
  }
  EXPECT_LT(lowest, 2000);
  EXPECT_GT(highest, 30000);
  EXPECT_LE(highest, 32767);
}

// --- The fire message ---

TEST_F(Firing, ADischargeInANetworkGameIsAnnouncedOnceThenFiredHere) {
  // With play_mode 1, a discharge queues one 27-byte message (type byte 1, then the weapon id) and
  // also fires here.
  play_mode = 1;
  const FixMatrix m = mat_from_angles(300, 100, 0);
  Fire_Projectile_Net(2, ORIGIN, m, 107);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  const auto& msg = Queued_Messages()[0];
  ASSERT_EQ(msg.size(), 27u);
  EXPECT_EQ(msg[0], 1);
  EXPECT_EQ(msg[1], 2);
  EXPECT_EQ(shots().size(), 1u);
  // An id without a shot is still announced, and makes nothing anywhere.
  Fire_Projectile_Net(30, ORIGIN, m, 107);
  EXPECT_EQ(Queued_Messages().size(), 2u);
  EXPECT_EQ(shots().size(), 1u);
  // Outside a network game, nothing is queued and the shot is only fired here.
  play_mode = 0;
  Fire_Projectile_Net(2, ORIGIN, m, 107);
  EXPECT_EQ(Queued_Messages().size(), 2u);
  EXPECT_EQ(shots().size(), 2u);
}

TEST(FireMessage, IsLaidOutFieldByFieldLittleEndian) {
  const FireRecord record = {67, {0x01020304, -2, 0x7FFF0000}, {{1024, -1024, 0}, {15, 16, -17}, {1023, -1, 7}}, 0x12345};
  uint8_t m[FIRE_MESSAGE_BYTES];
  // Filling the buffer with 0xAA first shows any byte the encoder leaves unwritten.
  std::memset(m, 0xAA, sizeof m);
  Encode_Fire_Record(record, m);
  // Each orientation entry is shifted right by 3 and held to a signed byte: 1024 gives 128, held
  // to 127; -17 gives -3 (0xFD); 7 gives 0. The owner 0x12345 keeps only 0x2345.
  const uint8_t expected[FIRE_MESSAGE_BYTES] = {
      1,    67,                                           // type, weapon
      0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F,  // origin
      127,  0x80, 0,    1,    2,    0xFD, 127,  0xFF, 0,  // orientation >> 3, held to a byte
      0,    0,                                            // carries nothing
      0x45, 0x23};                                        // owner's low 16 bits
  for (int i = 0; i < FIRE_MESSAGE_BYTES; ++i) EXPECT_EQ(m[i], expected[i]) << "byte " << i;
}

// On reading, the type byte is signed (200 becomes -56), each orientation byte is multiplied by 8
// (127 gives 1016, and 13 → 1 → 8), and the owner is read as unsigned 16 bits (-1 gives 65535).
TEST(FireMessage, ReadsTypeSignedOrientationTimesEightAndOwnerFrom16Bits) {
  const struct {
    int32_t type, entry, owner;
    int32_t type_read, entry_read, owner_read;
  } cases[] = {
      {1, 1024, 105, 1, 1016, 105},       // a full axis stays pointing the same way
      {66, -1024, 0x12345, 66, -1024, 0x2345},
      {75, 13, 0x18000, 75, 8, 32768},    // rounded down to a multiple of 8; owner read unsigned
      {200, -13, -1, -56, -16, 65535},    // type 200 reads as -56
      {4, 7, 0, 4, 0, 0},
  };
  for (const auto& c : cases) {
    const FixVector e = {c.entry, c.entry, c.entry};
    const FireRecord record = {c.type, {1, 2, 3}, {e, e, e}, c.owner};
    uint8_t m[FIRE_MESSAGE_BYTES];
    Encode_Fire_Record(record, m);
    FireRecord back;
    ASSERT_TRUE(Decode_Fire_Record(m, FIRE_MESSAGE_BYTES, &back));
    EXPECT_EQ(back.weapon_type, c.type_read) << c.type;
    EXPECT_EQ(back.origin.x, 1);
    EXPECT_EQ(back.origin.z, 3);
    const FixVector read = {c.entry_read, c.entry_read, c.entry_read};
    EXPECT_EQ(back.orientation, (FixMatrix{read, read, read})) << c.entry;
    EXPECT_EQ(back.owner_id, c.owner_read) << c.owner;
    FireRecord untouched;
    untouched.weapon_type = 99;
    // A message one byte short is refused and leaves the record as it was.
    EXPECT_FALSE(Decode_Fire_Record(m, FIRE_MESSAGE_BYTES - 1, &untouched));
    EXPECT_EQ(untouched.weapon_type, 99);
  }
}

TEST_F(Firing, AReceivedDischargeFliesHereAsItsOwnCopyWithoutAnnouncingAgain) {
  play_mode = 1;
  // The owner 0x10105 is sent so the test can see it come back cut to its low 16 bits.
  Fire_Projectile_Net(1, ORIGIN, mat_identity, 0x10105);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  const std::vector<uint8_t> msg = Queued_Messages()[0];
  // The queued message and the local shot are both cleared, so that only the received copy is
  // counted afterwards.
  Clear_Queued_Messages();
  shots()[0]->remove = 1;
  Remove_Dead_Objects();

  Apply_Fire_Message(msg.data(), int(msg.size()));
  EXPECT_TRUE(Queued_Messages().empty());
  ASSERT_EQ(shots().size(), 1u);
  auto* bolt = dynamic_cast<LaserBolt*>(shots()[0]);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->position, ORIGIN);
  EXPECT_EQ(bolt->owner_id, 0x0105);
  // 1024 arrives as 1016: forward still, a shade shorter.
  EXPECT_EQ(bolt->orientation.axis1, (FixVector{0, 1016, 0}));
  // The laser's speed of 6144 along an axis of 1016 out of 1024 gives 6096.
  EXPECT_EQ(bolt->shot_velocity, (FixVector{0, 6096, 0}));

  // A type byte that reads negative, and a short message, make nothing.
  std::vector<uint8_t> odd = msg;
  // 0xC8 is 200, which reads as -56: an id without a shot.
  odd[1] = 0xC8;
  Apply_Fire_Message(odd.data(), int(odd.size()));
  Apply_Fire_Message(msg.data(), int(msg.size()) - 1);
  EXPECT_EQ(shots().size(), 1u);
}

TEST_F(Firing, TheFiringTargetIsDroppedWithItsObject) {
  GroundBot* u = add_unit(1, {200000, 240000, 0});
  fire_target = u;
  Remove_Dead_Objects();
  // The target stays while its object lives; it is cleared in the pass that removes the object.
  EXPECT_EQ(fire_target, u);
  u->remove = 1;
  Remove_Dead_Objects();
  EXPECT_EQ(fire_target, nullptr);
}

}  // namespace

TEST_F(Firing, AReceivedDischargeFromOutsideTheMapIsIgnored) {
  // As a received unit state: x and y within 0..0x80000, z within 0..0x8000.
  struct Case {
    int32_t type;
    FixVector origin;
    size_t shots;
  } cases[] = {
      {1, {0, 0, 0}, 1},
      {1, {0x80000, 0x80000, 0x8000}, 1},
      {1, {-1, 1000, 1000}, 0},
      {1, {1000, 0x80001, 1000}, 0},
      {1, {1000, 1000, -1}, 0},
      {1, {1000, 1000, 0x8001}, 0},
      {57, {0x7FFFF000, 0x7FFFF000, 0x7FFFF000}, 0},  // a mortar shell's scatter would overflow
      {58, {0x7FFFFFF0, -0x7FFFFFF0, 0x7FFFFFF0}, 0},  // and a fuel-air shell's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " at " << c.origin.x << "," << c.origin.y << "," << c.origin.z);
    const FireRecord record = {c.type, c.origin, mat_identity, 5};
    uint8_t m[FIRE_MESSAGE_BYTES];
    Encode_Fire_Record(record, m);
    Apply_Fire_Message(m, FIRE_MESSAGE_BYTES);
    EXPECT_EQ(shots().size(), c.shots);
    // Any shot a case made is removed, so the next case's count starts from zero.
    for (GameObject* s : shots()) s->remove = 1;
    Remove_Dead_Objects();
  }
}
