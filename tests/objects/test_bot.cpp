// The unit base's network state: message 0 on the wire and back, applying a received record,
// the send timer; the buildings' part states as message 2; and who simulates what.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "machine/machine.h"
#include "platform/bytes.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// A drone at a known place with known fields.
struct Drone : Bot {
  // Each field gets a distinct value that is not zero, so a test can tell which fields a received
  // record replaced. remote_owned 1 marks the unit as simulated on another machine.
  Drone() {
    remote_owned = 1;
    position = {100000, 200000, 3000};
    heading = 11;
    pitch = 12;
    roll = 13;
    speed = 14;
    aim_yaw = 15;
    aim_pitch = 16;
    ai_mode = AI_ATTACK;
    destination = {1, 2, 3};
    path_marker = 1;
    script_line = 9;
    velocity = {4, 5, 6};
    body.damage = 500;
    body.damage_limit = 10000;
  }
};

// This is the base record for the apply tests: only the fields a test sets carry anything.
BotNetState empty_record() {
  BotNetState r;
  r.path_marker = 0;  // carries nothing
  return r;
}

}  // namespace

// Message 0 is 82 bytes long, and every multi-byte field is written little-endian.
TEST_F(World, MessageZeroPutsEveryFieldAtItsOffsetLittleEndian) {
  BotNetState r;
  r.id = 0x1234;
  r.position = {0x01020304, 0x05060708, 0x00000A0B};
  r.heading = 0x0C0D;
  r.speed = -2;
  r.ai_mode = 4;
  r.path_marker = -1;
  r.script_line = 39;
  r.target_id = 0x2710;
  r.destination = {0x11, 0x22, 0x33};
  r.aim_yaw = 0x0102;
  r.aim_pitch = -1;
  r.velocity = {-1, 0x100, 7};
  r.pitch = 0x0304;
  r.roll = 0x0506;
  r.hover_height = 0x1800;
  for (int i = 0; i < 10; ++i) r.part_damage[i] = static_cast<uint16_t>(0xA000 + i);
  r.extra_a = -3;
  r.extra_b = 0x7F;
  Send_Bot_State(r);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  const std::vector<uint8_t>& m = Queued_Messages()[0];
  ASSERT_EQ(m.size(), 82u);
  // Offsets: type 0, id 1, position 3..14, heading 15, speed 17..20, ai_mode 21, path_marker 22,
  // script_line 23, target_id 24, destination 26..37, aim_yaw 38, aim_pitch 40, velocity 42..53,
  // pitch 54, roll 56, hover_height 58, part damage 60..79, extra_a 80, extra_b 81.
  const std::vector<uint8_t> head = {0,    0x34, 0x12, 4,    3,    2,    1,    8,    7,    6,    5,    0x0B, 0x0A, 0,
                                     0,    0x0D, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF, 4,    0xFF, 39,   0x10, 0x27, 0x11, 0,
                                     0,    0,    0x22, 0,    0,    0,    0x33, 0,    0,    0,    0x02, 0x01, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0,    1,    0,    0,    7,    0,    0,    0,    0x04, 0x03,
                                     0x06, 0x05, 0x00, 0x18};
  EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 60), head);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(m[size_t(60 + 2 * i)], i) << i;
    EXPECT_EQ(m[size_t(61 + 2 * i)], 0xA0) << i;
  }
  EXPECT_EQ(m[80], 0xFD);
  EXPECT_EQ(m[81], 0x7F);
}

// The 16-bit id and heading decode unsigned, so 0x9C40 gives 40000 and -5 gives 65531. Single
// bytes decode signed, so ai_mode 0xC8 and extra_b 200 come back as -56. The 4-byte speed keeps
// -123456.
TEST_F(World, MessageZeroRoundTripReadsIdsAndHeadingUnsignedAndWidensTheRest) {
  BotNetState r;
  r.id = 0x9C40;  // 40000: beyond 16 signed bits
  r.position = {0x7FFFF, 0, 0x8000};
  r.heading = -5;
  r.speed = -123456;
  r.ai_mode = 0xC8;  // 200 as a byte
  r.path_marker = -1;
  r.script_line = 5;
  r.target_id = NO_NET_ID;
  r.destination = {-7, 8, -9};
  r.aim_yaw = -300;
  r.aim_pitch = 0x12345;  // only the low 16 bits travel
  r.velocity = {-1000000, 2, -3};
  r.pitch = -512;
  r.roll = 256;
  r.hover_height = 6144;
  r.part_damage[0] = 0xFFFF;
  r.part_damage[9] = 0x8000;
  r.extra_a = -128;
  r.extra_b = 200;
  Send_Bot_State(r);
  BotNetState d;
  // A full 82-byte message decodes.
  ASSERT_TRUE(Decode_Bot_State(Queued_Messages()[0].data(), 82, &d));

  EXPECT_EQ(d.id, 40000);
  EXPECT_EQ(d.position, r.position);
  EXPECT_EQ(d.heading, 65536 - 5);
  EXPECT_EQ(d.speed, -123456);
  EXPECT_EQ(d.ai_mode, 200 - 256);
  EXPECT_EQ(d.path_marker, -1);
  EXPECT_EQ(d.script_line, 5);
  EXPECT_EQ(d.target_id, NO_NET_ID);
  EXPECT_EQ(d.destination, r.destination);
  EXPECT_EQ(d.aim_yaw, -300);
  EXPECT_EQ(d.aim_pitch, 0x2345);
  EXPECT_EQ(d.velocity, r.velocity);
  EXPECT_EQ(d.pitch, -512);
  EXPECT_EQ(d.roll, 256);
  EXPECT_EQ(d.hover_height, 6144);
  EXPECT_EQ(d.part_damage[0], 0xFFFF);  // damage words are copied as they are
  EXPECT_EQ(d.part_damage[9], 0x8000);
  EXPECT_EQ(d.part_damage[1], 0);
  EXPECT_EQ(d.extra_a, -128);
  EXPECT_EQ(d.extra_b, 200 - 256);
}

// An 81-byte message is refused, and the output record is left as it was.
TEST_F(World, AShortMessageZeroDecodesToNothing) {
  uint8_t m[82] = {};
  BotNetState d;
  d.speed = 77;
  EXPECT_FALSE(Decode_Bot_State(m, 81, &d));
  EXPECT_EQ(d.speed, 77);
}

TEST_F(World, AReceivedStateReachesTheFirstUnitWithItsIdAndStampsIt) {
  frame_clock = 4444;
  auto* first = new Drone;
  first->net_id = 300;
  Team_List_Add(first, &world_lists[1]);
  auto* second = new Drone;
  second->net_id = 300;
  Team_List_Add(second, &world_lists[1]);
  BotNetState r = empty_record();
  r.id = 300;
  r.heading = 99;
  // The record is encoded into the shared net_message buffer, and Apply_Bot_State then reads the
  // raw 82 bytes from there.
  Encode_Bot_State(r, net_message);
  Apply_Bot_State(net_message, 82);
  EXPECT_EQ(first->heading, 99);
  EXPECT_EQ(first->last_heard, 4444);
  EXPECT_EQ(second->heading, 11);

  // No unit has id 301, so the record changes nothing.
  r.id = 301;  // unknown: dropped
  r.heading = 5;
  Encode_Bot_State(r, net_message);
  Apply_Bot_State(net_message, 82);
  EXPECT_EQ(first->heading, 99);
}

// For a drone, an x or y of zero keeps the old position while the other fields are still taken. An
// x or y outside 0..0x80000, or a z outside 0..0x8000, rejects the whole record. Accepted x and y
// are held to 5120..0x7F000: 0x80000 becomes 0x7F000 and 1 becomes 5120, while z 0 passes.
TEST_F(World, ApplyingAStateToADrone) {
  struct Case {
    const char* what;
    FixVector sent;
    bool accepted;
    FixVector position_after;
  };
  const Case cases[] = {
      {"x 0: position kept, other fields taken", {0, 300000, 100}, true, {100000, 200000, 3000}},
      {"y 0: position kept", {300000, 0, 100}, true, {100000, 200000, 3000}},
      {"on the map", {300000, 400000, 100}, true, {300000, 400000, 100}},
      {"x at the map's edge, clamped", {0x80000, 0x80000, 0x8000}, true, {0x7F000, 0x7F000, 0x8000}},
      {"near the origin, clamped", {1, 1, 0}, true, {5120, 5120, 0}},
      {"x beyond the map", {0x80001, 300000, 100}, false, {100000, 200000, 3000}},
      {"y negative", {300000, -1, 100}, false, {100000, 200000, 3000}},
      {"z above the ceiling", {300000, 400000, 0x8001}, false, {100000, 200000, 3000}},
      {"z below the ground", {300000, 400000, -1}, false, {100000, 200000, 3000}},
  };
  // Each case starts from a fresh Drone, so rejected fields can be checked against its constructor
  // values.
  for (const Case& c : cases) {
    Drone u;
    BotNetState r = empty_record();
    r.position = c.sent;
    r.heading = 1000;
    r.speed = -50;
    r.part_damage[0] = 800;
    u.Apply_Net_State(r);
    EXPECT_EQ(u.position, c.position_after) << c.what;
    EXPECT_EQ(u.heading, c.accepted ? 1000 : 11) << c.what;
    EXPECT_EQ(u.speed, c.accepted ? -50 : 14) << c.what;
    EXPECT_EQ(u.body.damage, c.accepted ? 800 : 500) << c.what;
  }
}

// The empty record leaves every field as it was. A field that is not zero is taken on its own, and
// velocity is taken as a whole vector when any component is not zero.
TEST_F(World, ZeroFieldsCarryNothingAndEachOtherFieldIsTakenByItself) {
  Drone u;
  u.Apply_Net_State(empty_record());
  EXPECT_EQ(u.position, (FixVector{100000, 200000, 3000}));
  EXPECT_EQ(u.velocity, (FixVector{4, 5, 6}));
  EXPECT_EQ(u.heading, 11);
  EXPECT_EQ(u.pitch, 12);
  EXPECT_EQ(u.roll, 13);
  EXPECT_EQ(u.speed, 14);
  EXPECT_EQ(u.aim_yaw, 15);
  EXPECT_EQ(u.aim_pitch, 16);
  EXPECT_EQ(u.ai_mode, AI_ATTACK);
  EXPECT_EQ(u.destination, (FixVector{1, 2, 3}));
  EXPECT_EQ(u.path_marker, 1);
  EXPECT_EQ(u.script_line, 9);

  // heading and roll stay zero in this record, so they keep 11 and 13.
  BotNetState r = empty_record();
  r.velocity = {0, 0, -9};  // one component is enough, all three are taken
  r.pitch = -40;
  r.aim_pitch = 7;
  r.ai_mode = AI_WANDER;
  r.destination = {0, 0, 5};
  r.path_marker = -1;
  r.script_line = 20;
  u.Apply_Net_State(r);
  EXPECT_EQ(u.velocity, (FixVector{0, 0, -9}));
  EXPECT_EQ(u.pitch, -40);
  EXPECT_EQ(u.aim_pitch, 7);
  EXPECT_EQ(u.ai_mode, AI_WANDER);
  EXPECT_EQ(u.destination, (FixVector{0, 0, 5}));
  EXPECT_EQ(u.path_marker, -1);
  EXPECT_EQ(u.script_line, 20);
  EXPECT_EQ(u.heading, 11);
  EXPECT_EQ(u.roll, 13);
}

// For a unit simulated here, heading is ignored and damage merges (900 beats 500). The received
// position is not taken, but the unit's own position is held to the map: x 1000 becomes 5120 and y
// 0x7FFFF becomes 0x7F000.
TEST_F(World, AUnitSimulatedHereOnlyMergesDamageAndIsClamped) {
  Drone u;
  u.remote_owned = 0;
  u.position = {1000, 0x7FFFF, 100};
  BotNetState r = empty_record();
  r.position = {300000, 300000, 100};
  r.heading = 1000;
  r.part_damage[0] = 900;
  u.Apply_Net_State(r);
  EXPECT_EQ(u.heading, 11);
  EXPECT_EQ(u.body.damage, 900);
  EXPECT_EQ(u.position, (FixVector{5120, 0x7F000, 100}));
}

// Damage becomes the larger of the local and received values. The received word is an unsigned
// 16-bit value, so 0xFFFF gives 65535, and a local 70000 above that stays.
TEST_F(World, DamageOnlyGrowsThroughTheNetwork) {
  struct Case {
    int32_t local;
    uint16_t received;
    int32_t after;
  };
  // With local 500: 300 and 500 leave 500, and 501 raises it.
  const Case cases[] = {{500, 300, 500}, {500, 500, 500}, {500, 501, 501}, {500, 0xFFFF, 65535}, {70000, 0xFFFF, 70000}};
  for (const Case& c : cases) {
    Drone u;
    u.body.damage = c.local;
    BotNetState r = empty_record();
    r.part_damage[0] = c.received;
    u.Apply_Net_State(r);
    EXPECT_EQ(u.body.damage, c.after) << c.local << " <- " << c.received;
  }
}

// target_id 0 leaves the target as it is, NO_NET_ID clears it, and an id matching no unit (56)
// also clears it.
TEST_F(World, AReceivedTargetIdIsLookedUpAndNoIdDropsTheTarget) {
  Bot* prey = add_unit(0, {10000, 10000, 0}, 55);
  auto* u = new Drone;
  Team_List_Add(u, &world_lists[1]);
  BotNetState r = empty_record();
  r.target_id = 55;
  u->Apply_Net_State(r);
  EXPECT_EQ(u->target, prey);
  // The empty record carries target_id 0.
  u->Apply_Net_State(empty_record());  // 0: unchanged
  EXPECT_EQ(u->target, prey);
  r.target_id = NO_NET_ID;
  u->Apply_Net_State(r);
  EXPECT_EQ(u->target, nullptr);
  r.target_id = 55;
  u->Apply_Net_State(r);
  r.target_id = 56;  // unknown
  u->Apply_Net_State(r);
  EXPECT_EQ(u->target, nullptr);

  // A target set from the network is dropped with its object like any other.
  r.target_id = 55;
  u->Apply_Net_State(r);
  prey->remove = 1;
  Remove_Dead_Objects();
  EXPECT_EQ(u->target, nullptr);
}

// After Reset_Net_State, only the id (812, from net_id) and path_marker -1 remain. The check
// encodes both records and compares their bytes.
TEST_F(World, ResetLeavesOnlyTheIdAndTheFreePathMarker) {
  Drone u;
  u.net_id = 812;
  u.net_state.position = {1, 2, 3};
  u.net_state.heading = 5;
  u.net_state.target_id = 9;
  u.net_state.part_damage[4] = 7;
  u.net_state.extra_b = 1;
  u.Reset_Net_State();
  BotNetState expected;
  expected.id = 812;
  expected.path_marker = -1;
  Encode_Bot_State(expected, net_message);
  uint8_t got[82];
  Encode_Bot_State(u.net_state, got);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 82), std::vector<uint8_t>(net_message, net_message + 82));
}

// A call takes 1024 off the timer and sends only if the timer goes below zero, so 1000 sends and
// 1024 stops at 0 without sending. Any send_now that is not zero (1 or 2) sends at once. A send
// writes net_state with the body's damage put in at byte 60, then clears send_now and resets
// net_state.
TEST_F(World, TheSendTimerSendsWhenItRunsOutOrAtOnceWhenAsked) {
  struct Case {
    const char* what;
    int32_t timer, send_now;
    bool sends;
  };
  const Case cases[] = {
      {"timer runs out", 1000, 0, true},
      {"timer reaches zero exactly", 1024, 0, false},
      {"timer left, send asked", 50000, 1, true},
      {"timer left, hit", 50000, 2, true},
  };
  for (const Case& c : cases) {
    Clear_Queued_Messages();
    Drone u;
    u.remote_owned = 0;
    u.net_id = 0x0203;
    u.send_timer = c.timer;
    u.send_now = c.send_now;
    u.body.damage = 0x1234;
    u.net_state.heading = 33;
    u.Net_Sync_Timer();
    ASSERT_EQ(Queued_Messages().size(), c.sends ? 1u : 0u) << c.what;
    if (!c.sends) {
      EXPECT_EQ(u.send_timer, 0) << c.what;
      continue;
    }
    const std::vector<uint8_t>& m = Queued_Messages()[0];
    EXPECT_EQ(m.size(), 82u);
    EXPECT_EQ(le::get_u16(&m[1]), 0x0203) << c.what;
    EXPECT_EQ(le::get_u16(&m[15]), 33) << c.what;    // what the record held
    EXPECT_EQ(le::get_u16(&m[60]), 0x1234) << c.what;  // the body's damage, exported
    EXPECT_EQ(u.send_now, 0) << c.what;
    EXPECT_EQ(u.net_state.heading, 0) << c.what;  // reset after the send
    EXPECT_EQ(u.net_state.path_marker, -1) << c.what;
  }
}

// After a send, the timer is (period << 10), plus a random 0..1023, plus 250 per roster_count. For
// 16 players with period 5 that is 5120 + 4000 = 9120, up to 10143.
TEST_F(World, TheSendPeriodGrowsBy250TimeUnitsPerParticipant) {
  struct Case {
    int32_t players, period, low, high;
  };
  // 3 << 10 = 3072, plus 0..1023, plus 250 per participant.
  const Case cases[] = {{0, 3, 3072, 4095}, {1, 3, 3322, 4345}, {16, 3, 7072, 8095}, {16, 5, 9120, 10143}};
  for (const Case& c : cases) {
    roster_count = c.players;
    state_send_period = c.period;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    // Two thousand fresh drones each send at once, and the smallest and largest new timers are
    // recorded.
    for (int i = 0; i < 2000; ++i) {
      Drone u;
      u.remote_owned = 0;
      u.send_now = 1;
      u.Net_Sync_Timer();
      lo = std::min(lo, u.send_timer);
      hi = std::max(hi, u.send_timer);
    }
    EXPECT_GE(lo, c.low) << c.players;
    EXPECT_LE(hi, c.high) << c.players;
    EXPECT_GT(hi - lo, 900) << c.players;  // the random part spreads it
    Clear_Queued_Messages();
  }
}

// --- Buildings' part states ---

namespace {

// Synced records each Apply_Part_States call: the 106-byte list it received and the word count it
// was given.
struct Synced : SyncedObject {
  std::vector<std::vector<uint8_t>> applied;
  std::vector<int> words;
  void Apply_Part_States(const uint8_t* record, int carried) override {
    applied.emplace_back(record, record + 106);
    words.push_back(carried);
  }
};

}  // namespace

TEST_F(World, ANewSyncedObjectIsCleanLocalAndZeroed) {
  Synced s;
  EXPECT_EQ(s.dirty, 0);
  EXPECT_EQ(s.remote_owned, 0);
  EXPECT_EQ(std::vector<uint8_t>(s.part_states, s.part_states + 106), std::vector<uint8_t>(106, 0));
}

// A message 2 holds type 2, then the list's first two bytes (the id), then list bytes from 4
// onward. Its length is 2 x (parts + 1) + 4 with parts held to 0..50. For part_count 1 that gives
// 8 bytes: type, the id, the body word, one part word, and list byte 8.
TEST_F(World, MessageTwoCarriesTheIdTheBodyAndEachPartWordAndNothingPastTheList) {
  struct Case {
    int32_t part_count;
    size_t length;
  };
  // 2 x (parts + 1) + 4 bytes; the count is held to 0..50.
  const Case cases[] = {{0, 6}, {1, 8}, {49, 104}, {50, 106}, {51, 106}, {1000, 106}, {-3, 6}};
  // For counts of 50 or more the last message byte would come from list byte 106, just past the
  // list, and the test expects 0 there.
  for (const Case& c : cases) {
    Clear_Queued_Messages();
    play_mode = 1;
    Synced s;
    for (int i = 0; i < 106; ++i) s.part_states[i] = static_cast<uint8_t>(i + 1);
    s.part_count = c.part_count;
    s.dirty = 1;
    s.Send_Part_States();
    ASSERT_EQ(Queued_Messages().size(), 1u) << c.part_count;
    const std::vector<uint8_t>& m = Queued_Messages()[0];
    ASSERT_EQ(m.size(), c.length) << c.part_count;
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[1], 1);  // the list's first word: the low half of the id
    EXPECT_EQ(m[2], 2);
    for (size_t i = 3; i < m.size(); ++i) {
      const size_t from = i + 1;  // the list's words from its byte 4 on
      // The list holds the id, the body's word and 50 part words: 106 bytes.
      EXPECT_EQ(m[i], from < 106 ? from + 1 : 0) << c.part_count << " byte " << i;
    }
    EXPECT_EQ(s.dirty, 0);
  }
}

// Update sends only when play_mode is not zero, the object is dirty and it is not remote-owned.
// When nothing is sent, dirty keeps its value.
TEST_F(World, PartStatesAreSentOnlyWhenChangedInANetworkGameByTheOwner) {
  struct Case {
    int32_t play_mode, dirty;
    uint8_t remote_owned;
    bool sent;
  };
  const Case cases[] = {{1, 1, 0, true}, {0, 1, 0, false}, {1, 0, 0, false}, {1, 1, 1, false}};
  for (const Case& c : cases) {
    Clear_Queued_Messages();
    play_mode = c.play_mode;
    Synced s;
    s.dirty = c.dirty;
    s.remote_owned = c.remote_owned;
    s.Update();
    EXPECT_EQ(Queued_Messages().size(), c.sent ? 1u : 0u);
    EXPECT_EQ(s.dirty, c.sent ? 0 : c.dirty);
  }
}

// From 8 bytes, the id goes to list bytes 0..1 and bytes 2..3 stay zero. Message bytes 3..7 land
// at list bytes 4..8, and (8 - 3) / 2 = 2 words are reported. The building is found by id 0x0105
// among the enemy buildings, and it gets frame_clock 321 as last_heard.
TEST_F(World, AReceivedMessageTwoFillsTheListWithTheWordsItCarries) {
  auto* b = new Synced;
  b->net_id = 0x0105;
  b->remote_owned = 1;
  List_Push(b, world_lists[LIST_ENEMY_BUILDINGS]);
  frame_clock = 321;
  // id, the body's word and one part word, and the odd byte the length rule adds.
  const uint8_t m[] = {2, 0x05, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50};
  Apply_Drone_State(m, sizeof m);
  ASSERT_EQ(b->applied.size(), 1u);
  std::vector<uint8_t> expected(106, 0);
  expected[0] = 0x05;
  expected[1] = 0x01;
  for (int i = 0; i < 5; ++i) expected[size_t(4 + i)] = m[3 + i];
  EXPECT_EQ(b->applied[0], expected);
  EXPECT_EQ(b->words[0], 2);  // the odd byte is no word
  EXPECT_EQ(b->last_heard, 321);
  EXPECT_EQ(message_timer, 0);
}

// A building in the player list that is not remote-owned still has the record applied, but the
// error text is set.
TEST_F(World, AMessageTwoForABuildingSimulatedHereIsReported) {
  auto* b = new Synced;
  b->net_id = 7;
  List_Push(b, world_lists[LIST_PLAYER_BUILDINGS]);
  const uint8_t m[] = {2, 7, 0, 1, 0, 0};
  Apply_Drone_State(m, sizeof m);
  EXPECT_STREQ(message_text, "ERROR: received packet for a non drone\n");
  EXPECT_EQ(b->applied.size(), 1u);
}

// A full round trip of 51 words: the id decodes as a 32-bit word whose upper half is zero.
TEST_F(World, AFullMessageTwoRoundTripsFiftyParts) {
  play_mode = 1;
  Synced sender;
  le::store_u16(sender.part_states, 0x0077);
  // The 51 words sit at list bytes 4 + 2w, reaching byte 105, the list's last.
  for (int w = 0; w < 51; ++w) le::store_u16(sender.part_states + 4 + 2 * w, static_cast<uint16_t>(1000 + w));
  sender.part_count = 50;
  sender.dirty = 1;
  sender.Send_Part_States();
  uint8_t list[106];
  int words = 0;
  const std::vector<uint8_t>& m = Queued_Messages()[0];
  ASSERT_TRUE(Decode_Drone_State(m.data(), int(m.size()), list, &words));
  EXPECT_EQ(le::get_i32(list), 0x77);
  EXPECT_EQ(words, 51);
  // The body's word and all fifty parts', the last one too.
  for (int w = 0; w < 51; ++w) EXPECT_EQ(le::get_u16(list + 4 + 2 * w), 1000 + w) << w;
}

// With only one id byte, decoding fails and the list keeps 0xAA.
TEST_F(World, AMessageTwoTooShortForAnIdIsDropped) {
  uint8_t list[106];
  list[0] = 0xAA;
  const uint8_t m[] = {2, 7};
  EXPECT_FALSE(Decode_Drone_State(m, sizeof m, list));
  EXPECT_EQ(list[0], 0xAA);
}

// --- Who simulates what ---

TEST_F(World, AnObjectBelongsToTheHumanRankedByItsIdModuloTheHumans) {
  // The rank is id modulo the human count, and a count of zero or below gives rank 0.
  struct Case {
    int32_t humans, id, rank;
  };
  // 7 mod 3 = 1, 9 mod 3 = 0, 10133 mod 16 = 5.
  const Case cases[] = {{3, 7, 1}, {3, 9, 0}, {1, 12345, 0}, {16, 10133, 5}, {0, 7, 0}, {-2, 7, 0}};
  for (const Case& c : cases) {
    in_game_humans = c.humans;
    EXPECT_EQ(Owner_Rank(c.id), c.rank) << c.humans << " humans, id " << c.id;
  }
}

// With 3 humans, id 7 (rank 1) is simulated here and id 8 (rank 2) is not, for this machine at
// index 2 with the host flag set.
TEST_F(World, ThisMachineSimulatesTheObjectsOfItsOwnRank) {
  in_game_humans = 3;
  own_index = 2;
  roster[2].host = 1;
  EXPECT_TRUE(Simulated_Here(7));
  EXPECT_FALSE(Simulated_Here(8));
  in_game_humans = 0;  // no humans counted yet: one
  roster[2].host = 0;
  EXPECT_TRUE(Simulated_Here(8));
}
