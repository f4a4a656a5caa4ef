// The world handed to a player who joins a running anarchy game: the records of message 25,
// the sender's side, the joiner's side and the waits, on a small world in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "mission/transfer.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/fire.h"
#include "objects/mine.h"
#include "objects/pickup.h"
#include "render/terrain.h"
#include "tests/mission/player_fixture.h"
#include "tools/pcx_writer.h"

namespace playertest {
namespace {

constexpr int SENDER = 0, OTHER = 1, JOINER = 2;
constexpr int16_t IDS[3] = {4, 7, 9};

// The part of a digest line that every machine shares (the count run here is each one's own).
std::string shared(const std::string& digest) { return digest.substr(0, digest.find(" here ")); }

class Transfer : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    play_mode = 1;
    game_mode = 2;
    team_game = 0;
    team_count = 3;
    roster_count = 3;
    human_count = 3;
    const char* names[3] = {"ANNA", "BERT", "CLEO"};
    for (int i = 0; i < 3; ++i) {
      std::strcpy(roster[i].name, names[i]);
      roster[i].id = IDS[i];
      roster[i].team = static_cast<uint8_t>(i);
      roster[i].chassis = 1;
      roster[i].state = PLAYER_IN_MISSION;
      roster[i].host = static_cast<uint8_t>(i);
      roster[i].send_address[0] = static_cast<uint8_t>(0xA0 + i);
    }
    roster[JOINER].state = PLAYER_VOTED;
    roster[JOINER].host = 16;
    for (int s = 0; s < 16; ++s) {
      start_slot_x[s] = 100 + 10 * s;
      start_slot_y[s] = 200;
      start_slot_heading[s] = 1000 + s;
    }
    // The mission's height picture: every cell 10.
    current_world = 4;
    current_mission = 1;
    std::filesystem::create_directories(dir_ / "world_4" / "miss1");
    ASSERT_TRUE(datagen::write_pcx((dir_ / "world_4" / "miss1" / "topo.pcx").string(), TERRAIN_SIZE, TERRAIN_SIZE,
                                   std::vector<uint8_t>(TERRAIN_CELLS, 10), datagen::general_palette()));
    saved_world_dir_ = data_dirs[15];
    data_dirs[15] = datagen::dos_name_of_host_path(dir_.string());
    std::fill(terrain_heights, terrain_heights + TERRAIN_CELLS, uint8_t{10});
  }
  void TearDown() override {
    data_dirs[15] = saved_world_dir_;
    PlayerTest::TearDown();
  }

  // The sender's world: both in-mission players' bots, units in two copies (three players, no
  // teams), a placed and a thrown mine, a building of each side, a pickup, a ground fire, an
  // explosion, a rocket and a gun's tracer in flight, and some kills.
  void build_sender_world() {
    own_index = SENDER;
    own_id = IDS[SENDER];
    for (int i : {SENDER, OTHER}) {
      Player* p = Place_Player(i, i, roster[i].team, roster[i].id);
      p->remote_owned = i != SENDER;
      if (i == SENDER) local_player = p;
    }
    Spawn_Bot(0, 150000, 160000, 0, 3, 5, 6, 512, 1);
    Spawn_Bot(110, 170000, 160000, 0, 0, 0, 0, 0, 6);
    Spawn_Bot(FIRST_MINE_TYPE, 190000, 160000, 0, 0, 0, 0, 0, 11);
    Fire_Projectile(61, {200000, 200000, 5000}, mat_identity, 104);
    object_id_counter = 16;
    Spawn_Building(99, 120000, 130000, 0, 7, 8, 2048);
    Spawn_Building(100, 140000, 150000, 0, 0, 0, 0);
    Spawn_Pickup(3, 210000, 220000, 0, 40);
    Spawn_Debris(310, 230000, 220000, 0);
    Spawn_Effect(EffectKind::Explosion, 230000, 230000, 0, 100, 0);
    Fire_Projectile(50, {100000, 100000, 3000}, mat_identity, 107);
    Fire_Projectile(4, {100000, 110000, 3000}, mat_identity, 107);
    kill_matrix[OTHER * MAX_PLAYERS + SENDER] = 2;
    scores[SENDER] = 2;
    deaths[OTHER] = 2;
  }

  // Every message 25 the sender handed to net_send_to, without the address byte in front.
  static std::vector<std::vector<uint8_t>> records() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& m : Direct_Messages())
      if (m.size() > 1 && m[1] == PKT_GAME_DATA) out.emplace_back(m.begin() + 1, m.end());
    return out;
  }

  // The joiner's machine after loading the mission: nothing of the layout, the same roster.
  void become_joiner() {
    Free_World_Lists();
    Init_World_Lists();
    local_player = nullptr;
    std::memset(kill_matrix, 0, sizeof kill_matrix);
    std::fill(std::begin(scores), std::end(scores), 0);
    std::fill(std::begin(deaths), std::end(deaths), 0);
    object_id_counter = 0;
    play_mode = 2;
    own_index = JOINER;
    own_id = IDS[JOINER];
    roster[JOINER].state = PLAYER_LOADING;
  }

  static void apply(const std::vector<std::vector<uint8_t>>& all) {
    for (const auto& m : all) Apply_Game_Data(m.data(), static_cast<int>(m.size()));
  }

  static int count_type(const std::vector<std::vector<uint8_t>>& messages, uint8_t type) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [type](const auto& m) { return !m.empty() && m[0] == type; }));
  }

  std::string saved_world_dir_;
};

// --- The records ---

TEST_F(Transfer, EachKindTravelsInItsLengthAndComesBackWhole) {
  struct Case {
    uint8_t kind;
    int length;
  } cases[] = {{0, 23}, {1, 25}, {2, 24}, {3, 18}, {4, 56}, {5, 386}, {6, 6}};
  for (const Case& c : cases) {
    GameDataRecord r;
    r.kind = c.kind;
    r.index = 5;
    r.type = 0xBEEF;
    r.position = {123456, -7, 65536};
    r.script = 9;
    r.rows[0] = 69;
    r.rows[1] = 3;
    r.heading = -40000;
    r.id = 0xFFFE;
    r.amount = -1;
    r.orientation = {{1, -2, 3}, {-1024, 1024, 5}, {6, 7, -8}};
    r.owner = -123456789;
    r.counter = 70000;
    for (int i = 0; i < 256; ++i) r.kills[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 16; ++i) {
      r.scores[i] = -i;
      r.deaths[i] = 1000 * i;
    }
    uint8_t m[NET_MESSAGE_SIZE];
    ASSERT_EQ(Encode_Game_Data(r, m), c.length) << int(c.kind);
    EXPECT_EQ(m[0], PKT_GAME_DATA);
    EXPECT_EQ(m[1], c.kind);
    GameDataRecord back;
    ASSERT_TRUE(Decode_Game_Data(m, c.length, &back)) << int(c.kind);
    EXPECT_FALSE(Decode_Game_Data(m, c.length - 1, &back)) << int(c.kind);
    switch (c.kind) {
      case 0:
        EXPECT_EQ(back.index, 5);
        EXPECT_EQ(back.position, r.position);
        EXPECT_EQ(back.rows[0], 69);
        EXPECT_EQ(back.rows[1], 3);
        EXPECT_EQ(back.heading, -40000);
        EXPECT_EQ(back.id, 0xFFFE);
        break;
      case 1:
      case 2:
        EXPECT_EQ(back.type, 0xBEEF);
        EXPECT_EQ(back.position, r.position);
        EXPECT_EQ(back.script, c.kind == 1 ? 9 : 0);
        EXPECT_EQ(back.rows[0], 69);
        EXPECT_EQ(back.heading, -40000);
        EXPECT_EQ(back.id, 0xFFFE);
        break;
      case 3:
        EXPECT_EQ(back.type, 0xBEEF);
        EXPECT_EQ(back.amount, -1);
        break;
      case 4:
        EXPECT_EQ(back.orientation, r.orientation);
        EXPECT_EQ(back.owner, -123456789);
        break;
      case 5:
        EXPECT_EQ(0, std::memcmp(back.kills, r.kills, sizeof r.kills));
        EXPECT_EQ(back.scores[15], -15);
        EXPECT_EQ(back.deaths[15], 15000);
        break;
      default:
        EXPECT_EQ(back.counter, 70000);
    }
  }
}

TEST_F(Transfer, FieldsLieWhereTheLayoutPutsThem) {
  uint8_t m[NET_MESSAGE_SIZE];
  GameDataRecord unit;
  unit.kind = GAME_DATA_UNIT;
  unit.type = 0x0102;
  unit.position = {0x03040506, 0, 0};
  unit.script = 7;
  unit.rows[0] = 8;
  unit.rows[1] = 9;
  unit.heading = 0x0A0B0C0D;
  unit.id = 0x1234;
  Encode_Game_Data(unit, m);
  const uint8_t expected[25] = {25, 1, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0, 0, 0, 0, 0,
                                0,  0, 0,    7,    8,    9,    0x0D, 0x0C, 0x0B, 0x0A, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(m, expected, sizeof expected));

  GameDataRecord kills;
  kills.kind = GAME_DATA_KILLS;
  kills.kills[255] = 0x77;
  kills.scores[0] = 0x11;
  kills.deaths[0] = 0x22;
  Encode_Game_Data(kills, m);
  EXPECT_EQ(m[257], 0x77);
  EXPECT_EQ(m[258], 0x11);
  EXPECT_EQ(m[322], 0x22);

  GameDataRecord shot;
  shot.kind = GAME_DATA_SHOT;
  shot.owner = 0x44332211;
  Encode_Game_Data(shot, m);
  EXPECT_EQ(m[16], 0x00);  // axis0.x of the identity: 1024 = 00 04 00 00
  EXPECT_EQ(m[17], 0x04);
  EXPECT_EQ(m[52], 0x11);
  EXPECT_EQ(m[55], 0x44);
}

// Behind the counter's six bytes: the count, then per player its id, floor, top (16 bits each)
// and the 32 bits above the floor. A count that runs past the record leaves the numbers out and
// the counter stands; a record of six bytes has none.
TEST_F(Transfer, TheCounterCarriesTheNumbersTheWorldHolds) {
  GameDataRecord r;
  r.kind = GAME_DATA_COUNTER;
  r.counter = 0x01020304;
  r.numbered = 2;
  r.numbers[0] = {-2, 0x0506, 0x0708, 0x090A0B0C};
  r.numbers[1] = {0x0D0E, 0, 0, 0};
  uint8_t m[NET_MESSAGE_SIZE];
  ASSERT_EQ(Encode_Game_Data(r, m), 27);
  const uint8_t expected[27] = {25,   6,    0x04, 0x03, 0x02, 0x01, 2,    0xFE, 0xFF, 0x06, 0x05, 0x08, 0x07, 0x0C,
                                0x0B, 0x0A, 0x09, 0x0E, 0x0D, 0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(0, std::memcmp(m, expected, sizeof expected));
  GameDataRecord back;
  ASSERT_TRUE(Decode_Game_Data(m, 27, &back));
  EXPECT_EQ(back.counter, 0x01020304);
  ASSERT_EQ(back.numbered, 2);
  EXPECT_EQ(back.numbers[0].origin, -2);
  EXPECT_EQ(back.numbers[0].floor, 0x0506);
  EXPECT_EQ(back.numbers[0].top, 0x0708);
  EXPECT_EQ(back.numbers[0].above, 0x090A0B0Cu);
  EXPECT_EQ(back.numbers[1].origin, 0x0D0E);
  for (int length : {26, 6}) {
    ASSERT_TRUE(Decode_Game_Data(m, length, &back)) << length;
    EXPECT_EQ(back.counter, 0x01020304);
    EXPECT_EQ(back.numbered, 0) << length;
  }
  m[6] = HANDED_NUMBERS_MAX + 1;
  ASSERT_TRUE(Decode_Game_Data(m, NET_MESSAGE_SIZE, &back));
  EXPECT_EQ(back.numbered, 0);
  r.numbered = 0;
  EXPECT_EQ(Encode_Game_Data(r, m), 6);
}

TEST_F(Transfer, OtherTypesAndKindsAreNotRecords) {
  uint8_t m[NET_MESSAGE_SIZE] = {PKT_GAME_DATA, 7};
  GameDataRecord r;
  EXPECT_FALSE(Decode_Game_Data(m, 400, &r));
  m[0] = PKT_GAME_DATA_END;
  m[1] = GAME_DATA_COUNTER;
  EXPECT_FALSE(Decode_Game_Data(m, 6, &r));
  m[0] = PKT_GAME_DATA;
  EXPECT_FALSE(Decode_Game_Data(m, 1, &r));
}

// --- The whole transfer ---

TEST_F(Transfer, TheJoinerEndsWithTheSendersWorld) {
  build_sender_world();
  roster[SENDER].state = PLAYER_IN_MISSION;
  transfer_joiner = JOINER;
  Send_Game_Data();
  EXPECT_EQ(transfer_joiner, NO_ROSTER_SLOT);
  // The joiner's bot now stands here too, at its start slot, run by the joiner.
  Player* joiner_here = static_cast<Player*>(Find_Object_By_Id(IDS[JOINER] * 100 + 10100));
  ASSERT_NE(joiner_here, nullptr);
  EXPECT_EQ(joiner_here->remote_owned, 1);
  EXPECT_EQ(joiner_here->team, JOINER);
  EXPECT_EQ(joiner_here->position.x, (100 + 10 * JOINER) * 1024);
  EXPECT_EQ(joiner_here->heading, 1000 + JOINER);
  EXPECT_EQ(roster[JOINER].state, PLAYER_IN_MISSION);
  EXPECT_STREQ(message_text, "CLEO joining game, terraforming");
  const std::string sender_digest = World_Digest("transfer");
  const int32_t counter = object_id_counter;
  const FixVector unit_at = Find_Object_By_Id(1)->position;

  const auto sent = records();
  // Three bots, the biped's two copies and the tank, the placed mine's two copies and the thrown
  // one, two buildings, a pickup, a fire, a rocket, the kills and the counter: no explosion and
  // no tracer.
  ASSERT_EQ(sent.size(), 3u + 3 + 3 + 2 + 2 + 1 + 2);
  // The records go to the joiner alone, the notice to the other in-mission human.
  for (const auto& m : Direct_Messages())
    EXPECT_EQ(m[0], m[1] == PKT_JOINER ? 0xA0 + OTHER : 0xA0 + JOINER) << int(m[1]);
  const std::vector<uint8_t> notice = {0xA0 + OTHER, PKT_JOINER, static_cast<uint8_t>(IDS[JOINER]), 0};
  EXPECT_EQ(Direct_Messages()[0], notice);
  EXPECT_EQ(sent.back()[1], GAME_DATA_COUNTER);
  EXPECT_EQ(sent[sent.size() - 2][1], GAME_DATA_KILLS);
  // The others are told, and the end goes to all.
  EXPECT_EQ(count_type(Queued_Messages(), PKT_GAME_DATA_END), 1);

  become_joiner();
  apply(sent);
  EXPECT_EQ(shared(World_Digest("transfer")), shared(sender_digest));
  EXPECT_EQ(game_data_end, 1);
  EXPECT_EQ(object_id_counter, counter);
  EXPECT_EQ(kill_matrix[OTHER * MAX_PLAYERS + SENDER], 2);
  EXPECT_EQ(scores[SENDER], 2);
  EXPECT_EQ(deaths[OTHER], 2);
  // Its own bot is the local one; the others' bots are theirs.
  ASSERT_NE(local_player, nullptr);
  EXPECT_EQ(local_player->net_id, IDS[JOINER] * 100 + 10100);
  EXPECT_EQ(local_player->remote_owned, 0);
  auto* other = static_cast<Player*>(Find_Object_By_Id(IDS[OTHER] * 100 + 10100));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->remote_owned, 1);
  EXPECT_EQ(other->roster_index, OTHER);
  // Buildings keep the sender's ids; units stand where the sender had them.
  EXPECT_NE(Find_Object_By_Id(16), nullptr);
  EXPECT_NE(Find_Object_By_Id(21), nullptr);
  GameObject* unit = Find_Object_By_Id(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->position, unit_at);
  EXPECT_EQ(unit->death_event_1, 5);
  EXPECT_EQ(static_cast<Bot*>(unit)->script_slot, 3);
  // The pickup keeps its load.
  bool pickup = false;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
    if (auto* p = dynamic_cast<WeaponPickup*>(n->object)) {
      pickup = true;
      EXPECT_EQ(p->item, 3);
      EXPECT_EQ(p->weapon.ammo, 40);
    }
  EXPECT_TRUE(pickup);
}

TEST_F(Transfer, NothingIsSentUnlessTheSenderIsInTheMission) {
  build_sender_world();
  roster[SENDER].state = PLAYER_EXITED;
  transfer_joiner = JOINER;
  Send_Game_Data();
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(Find_Object_By_Id(IDS[JOINER] * 100 + 10100), nullptr);
}

TEST_F(Transfer, ALargeWorldPausesEveryBurstAndTellsEveryoneItStillSends) {
  own_index = SENDER;
  own_id = IDS[SENDER];
  team_game = 1;  // one copy of each unit
  for (int i = 0; i < 600; ++i) Spawn_Bot(0, 20000 + 700 * i, 150000, 0, 0, 0, 0, 0, 1 + 5 * i);
  transfer_joiner = JOINER;
  const int32_t before = rtl_clock();
  Send_Game_Data();
  const auto sent = records();
  // 600 units, the joiner's bot, the kills and the counter.
  ASSERT_EQ(sent.size(), 603u);
  // A pause of a second and a keep-alive after every 33 records.
  const int pauses = 603 / 33;
  EXPECT_EQ(count_type(Queued_Messages(), PKT_KEEP_ALIVE), pauses);
  EXPECT_GE(rtl_clock() - before, pauses * 100);
  EXPECT_LT(rtl_clock() - before, pauses * 100 + 100);
  EXPECT_EQ(net_packet_stats.sent.max, 33);
  const std::string sender_digest = World_Digest("transfer");

  become_joiner();
  apply(sent);
  EXPECT_EQ(game_data_end, 1);
  EXPECT_EQ(shared(World_Digest("transfer")), shared(sender_digest));
  EXPECT_NE(shared(sender_digest).find(" 1:600"), std::string::npos) << sender_digest;
}

// --- The joiner refuses what it cannot place ---

TEST_F(Transfer, RecordsOutOfRangeChangeNothing) {
  become_joiner();
  GameDataRecord player;
  player.kind = GAME_DATA_PLAYER;
  player.index = OTHER;
  player.position = {100000, 100000, 0};
  player.id = IDS[OTHER] * 100 + 10100;
  GameDataRecord unit;
  unit.kind = GAME_DATA_UNIT;
  unit.position = {100000, 100000, 0};
  unit.id = 1;
  GameDataRecord building = unit;
  building.kind = GAME_DATA_BUILDING;
  building.type = 5;
  GameDataRecord effect = unit;
  effect.kind = GAME_DATA_EFFECT;
  effect.type = 203;
  GameDataRecord shot = unit;
  shot.kind = GAME_DATA_SHOT;
  shot.type = 50;
  GameDataRecord counter;
  counter.kind = GAME_DATA_COUNTER;

  struct Case {
    const char* what;
    GameDataRecord record;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, GameDataRecord r, auto change) {
    change(r);
    cases.push_back({what, r});
  };
  add("roster index at the roster's count", player, [](GameDataRecord& r) { r.index = 3; });
  add("player death row 70", player, [](GameDataRecord& r) { r.rows[1] = 70; });
  add("spawn type 142", unit, [](GameDataRecord& r) { r.type = 142; });
  add("script 10", unit, [](GameDataRecord& r) { r.script = 10; });
  add("unit death row 70", unit, [](GameDataRecord& r) { r.rows[0] = 70; });
  add("unit off the map", unit, [](GameDataRecord& r) { r.position.x = -1; });
  add("building type 200", building, [](GameDataRecord& r) { r.type = 200; });
  add("building death row 255", building, [](GameDataRecord& r) { r.rows[1] = 255; });
  add("effect type 199", effect, [](GameDataRecord& r) { r.type = 199; });
  add("effect type 0", effect, [](GameDataRecord& r) { r.type = 0; });
  add("pickup off the map", effect, [](GameDataRecord& r) { r.position.y = 600 * 1024; });
  add("shot axis entry 1025", shot, [](GameDataRecord& r) { r.orientation.axis1.y = 1025; });
  add("negative counter", counter, [](GameDataRecord& r) { r.counter = -1; });

  const std::string empty = World_Digest("transfer");
  for (const Case& c : cases) {
    uint8_t m[NET_MESSAGE_SIZE];
    const int length = Encode_Game_Data(c.record, m);
    Apply_Game_Data(m, length);
    EXPECT_EQ(World_Digest("transfer"), empty) << c.what;
    EXPECT_EQ(world_lists[LIST_PROJECTILES]->next, nullptr) << c.what;
    EXPECT_EQ(object_id_counter, 0) << c.what;
    EXPECT_EQ(game_data_end, 0) << c.what;
    EXPECT_EQ(team_count, 3) << c.what;
  }
  // In range, the same records are placed.
  for (const GameDataRecord& r : {player, unit, building, effect, shot}) {
    uint8_t m[NET_MESSAGE_SIZE];
    Apply_Game_Data(m, Encode_Game_Data(r, m));
  }
  EXPECT_NE(World_Digest("transfer"), empty);
  EXPECT_NE(world_lists[LIST_PROJECTILES]->next, nullptr);
}

TEST_F(Transfer, ASecondBotForOneIndexIsIgnored) {
  become_joiner();
  GameDataRecord r;
  r.kind = GAME_DATA_PLAYER;
  r.index = JOINER;
  r.position = {100000, 100000, 0};
  r.id = 10400;
  uint8_t m[NET_MESSAGE_SIZE];
  Apply_Game_Data(m, Encode_Game_Data(r, m));
  Bot* first = local_player;
  ASSERT_NE(first, nullptr);
  r.id = 10401;
  r.position.x = 200000;
  Apply_Game_Data(m, Encode_Game_Data(r, m));
  EXPECT_EQ(local_player, first);
  EXPECT_EQ(local_player->position.x, 100000);
  int players = 0;
  for (int list = 0; list < MAX_TEAMS; ++list)
    for (ObjectListNode* n = world_lists[list]; n; n = n->next) players += dynamic_cast<Player*>(n->object) != nullptr;
  EXPECT_EQ(players, 1);
}

TEST_F(Transfer, ABotAStatusMadeWhileLoadingIsTakenNotDoubled) {
  become_joiner();
  Player* made = Place_Player(OTHER, OTHER, roster[OTHER].team, roster[OTHER].id);
  made->remote_owned = 1;
  GameDataRecord r;
  r.kind = GAME_DATA_PLAYER;
  r.index = OTHER;
  r.position = {300000, 100000, 0};
  r.heading = 77;
  r.id = IDS[OTHER] * 100 + 10100;
  uint8_t m[NET_MESSAGE_SIZE];
  Apply_Game_Data(m, Encode_Game_Data(r, m));
  EXPECT_EQ(made->position, r.position);
  EXPECT_EQ(made->heading, 77);
  EXPECT_EQ(shared(World_Digest("transfer")).substr(0, 26), "digest transfer: lists 1:1");
  EXPECT_EQ(shared(World_Digest("transfer")).size(), 26u);
}

// --- Joining and waiting ---

TEST_F(Transfer, StartingAJoinerFillsTheCratersAndMakesItsBot) {
  terrain_heights[300 * TERRAIN_SIZE + 200] = 0;
  object_id_counter = 50;
  Start_Joiner(JOINER);
  EXPECT_EQ(terrain_heights[300 * TERRAIN_SIZE + 200], 10);
  EXPECT_EQ(object_id_counter, 51);
  Player* p = static_cast<Player*>(Find_Object_By_Id(IDS[JOINER] * 100 + 10100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->roster_index, JOINER);
  EXPECT_EQ(p->remote_owned, 1);
  EXPECT_EQ(roster[JOINER].state, PLAYER_IN_MISSION);
  EXPECT_EQ(roster_last_heard[JOINER], rtl_clock());
}

TEST_F(Transfer, AJoinerThatHearsNothingLeavesWithABotOfItsOwn) {
  become_joiner();
  const int32_t before = rtl_clock();
  Receive_Game_Data();
  EXPECT_GE(rtl_clock() - before, TRANSFER_TIMEOUT_TICKS + 200);
  EXPECT_LT(rtl_clock() - before, TRANSFER_TIMEOUT_TICKS + 300);
  // The request went to the in-mission human of rank 0 alone.
  ASSERT_EQ(Direct_Messages().size(), 1u);
  const std::vector<uint8_t> request = {0xA0, PKT_REQUEST_GAME_DATA, static_cast<uint8_t>(IDS[JOINER]), 0};
  EXPECT_EQ(Direct_Messages()[0], request);
  ASSERT_NE(local_player, nullptr);
  EXPECT_EQ(local_player->remote_owned, 0);
  EXPECT_EQ(local_player->net_id, IDS[JOINER] * 100 + 10100);
  EXPECT_EQ(mission_done, 1);
  EXPECT_EQ(net_abort, 1);
  EXPECT_EQ(play_mode, 1);
  EXPECT_EQ(transfer_running, 0);
  EXPECT_EQ(transfer_joiner, NO_ROSTER_SLOT);
  EXPECT_EQ(count_type(Queued_Messages(), PKT_LEAVE), 1);
}

TEST_F(Transfer, TheWaitsCountFromTheSendersLastMessage) {
  // The sender's keep-alive arrived 10 s after the wait began: the wait runs 15 s from it.
  last_sender_id = IDS[SENDER];
  transfer_joiner = JOINER;
  const int32_t before = rtl_clock();
  roster_last_heard[SENDER] = before + 1000;
  Wait_For_Game_Data_Sent();
  EXPECT_GE(rtl_clock() - before, 1000 + TRANSFER_TIMEOUT_TICKS);
  EXPECT_LT(rtl_clock() - before, 1000 + TRANSFER_TIMEOUT_TICKS + 10);
  // Timed out: the joiner's bot is not made.
  EXPECT_EQ(Find_Object_By_Id(IDS[JOINER] * 100 + 10100), nullptr);
  EXPECT_EQ(transfer_running, 0);
  EXPECT_EQ(transfer_joiner, NO_ROSTER_SLOT);

  become_joiner();
  const int32_t start = rtl_clock();
  roster_last_heard[SENDER] = start + 500;
  Receive_Game_Data();
  EXPECT_GE(rtl_clock() - start, 500 + TRANSFER_TIMEOUT_TICKS + 200);
}

TEST_F(Transfer, TheDigestIsOneLineInItsFormat) {
  build_sender_world();
  const std::string digest = World_Digest("mission");
  // In list 0 the sender's bot, the tank, the placed mine's two copies and the thrown mine; in
  // list 1 the other player's bot and the biped's two copies; the buildings and the
  // pickup; run here: the own bot, three units, the placed mine's copies, two buildings (every
  // machine flies its own thrown mine).
  EXPECT_EQ(digest.substr(0, digest.find(" hash ")), "digest mission: lists 0:5 1:3 16:1 17:1 19:1 here 8");
  EXPECT_EQ(digest.size(), digest.find(" hash ") + 6 + 8);
}

}  // namespace
}  // namespace playertest
