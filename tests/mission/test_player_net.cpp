// A player's bot's state for the other machines: what it sends (torso, pilot's axes, ten parts'
// damage) and what a drone takes from a received state.
#include "net/net.h"
#include "objects/world.h"
#include "tests/mission/player_fixture.h"

namespace playertest {
namespace {

using NetState = PlayerTest;

// The record's ten damage words, by the part behind each.
ModelPart* word_part(Player& p, int i) {
  ModelPart* parts[10] = {&p.body,     &p.parts[0],  &p.parts[5], &p.parts[7],          &p.parts[9],
                          &p.parts[6], &p.parts[8], &p.parts[10], &p.shield_generator, &p.parts[3]};
  return parts[i];
}

TEST_F(NetState, HumanSendsTorsoAxesAndTenPartsInTheirOrder) {
  play_mode = 1;
  Player p(0);
  p.position = {300000, 310000, 2000};
  p.heading = 700;
  p.speed = 55;
  p.torso_yaw = -300;
  p.torso_pitch = 40;
  p.aim_yaw = 9;  // the unit's own aim is not what travels
  p.velocity = {5, 6, 7};
  controls.axes[0] = -37;
  controls.axes[1] = 90;
  for (int i = 0; i < 10; ++i) word_part(p, i)->damage = 100 * (i + 1);
  p.parts[11].damage = 5000;  // no word for the lowest segments
  p.Export_Net_Damage();
  p.Fill_Net_State();
  const BotNetState& s = p.net_state;
  EXPECT_EQ(s.position.x, 300000);
  EXPECT_EQ(s.position.z, 2000);
  EXPECT_EQ(s.velocity.x, 0);
  EXPECT_EQ(s.heading, 700);
  EXPECT_EQ(s.speed, 55);
  EXPECT_EQ(s.aim_yaw, -300);
  EXPECT_EQ(s.aim_pitch, 40);
  EXPECT_EQ(s.extra_a, -37);
  EXPECT_EQ(s.extra_b, 90);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.part_damage[i], 100 * (i + 1)) << i;
}

TEST_F(NetState, ComputerPlayersSendNoAxes) {
  play_mode = 1;
  controls.axes[0] = -37;
  controls.axes[1] = 90;
  for (int code : {101, 107}) {
    Player p(code);
    p.Export_Net_Damage();
    p.Fill_Net_State();
    EXPECT_EQ(p.net_state.extra_a, 0);
    EXPECT_EQ(p.net_state.extra_b, 0);
  }
}

TEST_F(NetState, DamageBeyondAWordStaysAtTheTop) {
  Player p(0);
  p.shield_generator.damage = 70000;  // a shield loaded far past its capacity
  p.Export_Net_Damage();
  EXPECT_EQ(p.net_state.part_damage[8], 0xFFFF);
}

TEST_F(NetState, ApplyTable) {
  struct Case {
    const char* what;
    int32_t remote;
    FixVector at;
    bool moves, merges;
  };
  const Case cases[] = {
      {"drone", 1, {300000, 310000, 2000}, true, true},
      {"drone, x 0", 1, {0, 310000, 2000}, false, true},
      {"drone, off the map", 1, {0x80001, 310000, 2000}, false, false},
      {"drone, too high", 1, {300000, 310000, 0x8001}, false, false},
      {"simulated here", 0, {300000, 310000, 2000}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player p(101);
    p.remote_owned = c.remote;
    p.position = {100000, 100000, 500};
    p.torso_yaw = 11;
    p.parts[7].damage = 700;
    BotNetState r;
    r.position = c.at;
    r.aim_yaw = -250;
    r.aim_pitch = 30;
    r.heading = 99;
    for (int i = 0; i < 10; ++i) r.part_damage[i] = 500;
    p.Apply_Net_State(r);
    EXPECT_EQ(p.position.y, c.moves ? 310000 : 100000);
    EXPECT_EQ(p.torso_yaw, c.remote && c.merges ? -250 : 11);
    EXPECT_EQ(p.heading, c.remote && c.merges ? 99 : 0);
    EXPECT_EQ(p.body.damage, c.merges ? 500 : 0);
    EXPECT_EQ(p.shield_generator.damage, c.merges ? 500 : 0);
    EXPECT_EQ(p.parts[3].damage, c.merges ? 500 : 0);
    EXPECT_EQ(p.parts[7].damage, 700);  // a lower damage never heals
    EXPECT_EQ(p.parts[11].damage, 0);
  }
}

TEST_F(NetState, HumansDroneSteersByTheAxesOfMessageZero) {
  play_mode = 1;
  Player owner(0);
  owner.net_id = 4321;
  owner.position = {300000, 310000, 2000};
  owner.torso_pitch = -20;
  owner.parts[9].damage = 1234;
  controls.axes[0] = -100;
  controls.axes[1] = 0;  // throttle centred
  owner.Export_Net_Damage();
  owner.Fill_Net_State();
  owner.net_state.id = owner.net_id;
  uint8_t message[BOT_STATE_MESSAGE_BYTES];
  Encode_Bot_State(owner.net_state, message);

  auto* drone = add(new Player(0));
  drone->net_id = 4321;
  drone->remote_owned = 1;
  drone->net_throttle_axis = 77;  // from an earlier message
  Apply_Bot_State(message, BOT_STATE_MESSAGE_BYTES);
  EXPECT_EQ(drone->position.x, 300000);
  EXPECT_EQ(drone->torso_pitch, -20);
  EXPECT_EQ(drone->parts[9].damage, 1234);
  EXPECT_EQ(drone->net_turn_axis, -100);
  EXPECT_EQ(drone->net_throttle_axis, 0);
}

// Whoever simulates it, a player's bot leaves a received state inside the map's inner square,
// x and y 5120..0x7F000, as every unit does: a drone placed at the map's rim by its owner, and a
// bot simulated here that stood outside the square.
TEST_F(NetState, AStateReceivedLeavesTheBotInsideTheMapsInnerSquare) {
  struct Case {
    const char* what;
    int32_t remote;
    FixVector before, sent, after;
  } const cases[] = {
      {"drone sent to the low rim", 1, {100000, 100000, 500}, {2000, 300, 3000}, {5120, 5120, 3000}},
      {"drone sent to the high rim", 1, {100000, 100000, 500}, {0x7F800, 0x80000, 0x8000}, {0x7F000, 0x7F000, 0x8000}},
      {"simulated here, outside", 0, {1000, 0x7FFFF, 500}, {300000, 310000, 2000}, {5120, 0x7F000, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player* p = add(new Player(0), c.before);
    p->net_id = 4321;
    p->remote_owned = c.remote;
    BotNetState r;
    r.id = 4321;
    r.position = c.sent;
    uint8_t message[BOT_STATE_MESSAGE_BYTES];
    Encode_Bot_State(r, message);
    Apply_Bot_State(message, BOT_STATE_MESSAGE_BYTES);
    EXPECT_EQ(p->position, c.after);
    p->remove = 1;
    Remove_Dead_Objects();
  }
}

}  // namespace
}  // namespace playertest
