// The mission's message pump on a small world: each message type from the peers of a
// four-player game, what it refuses from the wrong sender or with values out of range, the kill
// counts of a cooperative game, and the ways it ends the game.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/ipx.h"
#include "machine/machine.h"
#include "mission/dispatch.h"
#include "mission/frame.h"
#include "mission/layout.h"
#include "mission/transfer.h"
#include "net/ipx.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/pickup.h"
#include "objects/projectile.h"
#include "objects/world.h"
#include "platform/dpmi.h"
#include "render/terrain.h"
#include "tests/mission/player_fixture.h"
#include "tests/support/net_ports.h"
#include "tests/support/test_support.h"
#include "tests/support/wire_peer.h"
#include "tools/pcx_writer.h"

namespace playertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Message 1: a shot credited to object 10201.
Bytes shot() {
  const FireRecord r = {1, {100000, 100000, 2000}, mat_identity, 10201};
  uint8_t m[FIRE_MESSAGE_BYTES];
  Encode_Fire_Record(r, m);
  return Bytes(m, m + sizeof m);
}

// Roster: 0 HOST (rank 0), 1 ONE (this machine, rank 1), 2 TWO (rank 2), computer players 3
// (hosted by HOST) and 4 (hosted here). Each has a bot; a drone unit 41 of team 1 and a drone
// building 43 of list 17 stand in the world.
class Dispatch : public PlayerTest {
 protected:
  static constexpr int32_t UNIT = 41, BUILDING = 43;
  static constexpr int NODE = 8;  // the first byte of roster entry i's node is NODE + i

  void SetUp() override {
    PlayerTest::SetUp();
    MachineSettings s = headless_machine();
    s.net_port_base = port_base_ = test_port_base();
    machine_init(s);
    dpmi_init();
    net_reset();
    session_reset();
    dispatch_reset();
    ASSERT_EQ(ipx_init(IPX_SOCKET_BASE), IPX_OK);
    ipx_link = 1;
    ipx_socket_open = 1;
    play_mode = 1;
    game_mode = 2;
    team_count = 2;
    current_world = 4;
    current_mission = 1;
    mission_checksum = 1234;
    const char* names[5] = {"HOST", "ONE", "TWO", "CPU3", "CPU4"};
    for (int i = 0; i < 5; ++i) {
      RosterEntry& e = roster[i];
      std::snprintf(e.name, sizeof e.name, "%s", names[i]);
      e.id = static_cast<int16_t>(i + 1);
      e.state = i < 3 ? PLAYER_IN_MISSION : PLAYER_COMPUTER;
      e.send_address[0] = static_cast<uint8_t>(i < 3 ? NODE + i : 0);
      e.chassis = 1;
      e.team = static_cast<uint8_t>(i == 1 || i == 2 ? 1 : 0);
    }
    roster_count = 5;
    human_count = 3;
    own_index = 1;
    own_id = 2;
    Assign_Drones(0, own_index);
    for (int r = 0; r < 5; ++r)
      bots_[r] = Spawn_Player_Bot(roster[r].id, static_cast<uint8_t>(r), r == own_index ? 0 : 1, bot_id(r) - 1, 0, r);
    unit_ = new Bot();
    unit_->net_id = UNIT;
    unit_->team = 1;
    unit_->remote_owned = 1;
    Team_List_Add(unit_, &world_lists[1]);
    building_ = new SyncedObject();
    building_->net_id = BUILDING;
    building_->remote_owned = 1;
    List_Push(building_, world_lists[LIST_ENEMY_BUILDINGS]);
    // A joiner's start reloads the height map of world 4, mission 1.
    std::filesystem::create_directories(dir_ / "world_4" / "miss1");
    ASSERT_TRUE(datagen::write_pcx((dir_ / "world_4" / "miss1" / "topo.pcx").string(), TERRAIN_SIZE, TERRAIN_SIZE,
                                   std::vector<uint8_t>(TERRAIN_CELLS, 50), datagen::Palette{}));
    data_dirs[15] = datagen::dos_name_of_host_path(dir_.string());
    std::memset(terrain_heights, 50, TERRAIN_CELLS);
    machine_advance_us(1000000);  // clock readings of 0 would not show
    frame_clock = 777;
    local_team = 0;
    mission_outcome = 0;
    last_status_time = 0;
    message_text[0] = 0;
    Clear_Queued_Messages();
    Clear_Fired_Events();
  }
  void TearDown() override {
    ipx_close_socket();
    transfer_running = 0;
    PlayerTest::TearDown();
    dpmi_exit();
  }

  // The bots' object ids (none a multiple of 100, which the spawn would move 5000 on).
  static int32_t bot_id(int r) { return 20001 + 100 * r; }

  // One datagram from roster entry `from`'s node claiming `id`, then one pump.
  static void deliver(int from_node, uint16_t id, const std::vector<Bytes>& messages) {
    const Bytes d = WirePeer::datagram(messages, id);
    uint8_t* p = ipx_packet_bytes(1);
    ASSERT_NE(p, nullptr);
    uint8_t* fragment = p + IpxPacket::HEADER;
    std::memset(fragment, 0, IpxPacket::FRAGMENT_BYTES);
    const int length = 34 + static_cast<int>(d.size());
    fragment[2] = static_cast<uint8_t>(length >> 8);
    fragment[3] = static_cast<uint8_t>(length);
    fragment[22] = static_cast<uint8_t>(from_node);
    std::memcpy(fragment + 34, d.data(), d.size());
    p[IpxPacket::IN_USE] = 0;
    p[IpxPacket::CODE] = 0;
    Process_Messages();
  }
  // What a machine's network caught of this machine's answers since it last looked, message by
  // message: drop notices naming `named`, keep-alives, anything else (each with the own id 2).
  struct Caught {
    int notices = 0, answers = 0, others = 0;
  };
  static Caught caught(WirePeer& network, uint16_t named) {
    Caught c;
    Bytes d;
    while (network.receive(d, nullptr, nullptr, 50)) {
      size_t at = 1;
      for (int k = 0; k < d[0] && at + 2 <= d.size(); ++k) {
        const size_t length = d[at] | d[at + 1] << 8;
        if (at + 2 + length > d.size()) break;
        const uint8_t* m = d.data() + at + 2;
        const bool own = length == 5 && (m[3] | m[4] << 8) == 2;
        if (own && m[0] == PKT_DROPPED && (m[1] | m[2] << 8) == named)
          ++c.notices;
        else if (own && m[0] == PKT_KEEP_ALIVE && (m[1] | m[2] << 8) == 2)
          ++c.answers;
        else
          ++c.others;
        at += 2 + length;
      }
    }
    return c;
  }
  // From roster entry `r` as itself.
  static void from(int r, const Bytes& message) { deliver(NODE + r, static_cast<uint16_t>(r + 1), {message}); }

  static void put16(Bytes& b, int32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void put32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  static Bytes id_message(uint8_t type, int32_t id) {
    Bytes b{type};
    put16(b, id);
    return b;
  }
  static Bytes kill(int victim_id, int killer_id) {
    Bytes b = id_message(PKT_KILL, victim_id);
    put16(b, killer_id);
    return b;
  }
  static Bytes crater(int32_t x, int32_t y, int16_t radius) {
    Bytes b{PKT_CRATER};
    put32(b, x);
    put32(b, y);
    put32(b, 0);
    put16(b, radius);
    return b;
  }
  static Bytes pickup_taken(int32_t object, int32_t item, uint8_t team, uint8_t mount) {
    Bytes b{PKT_PICKUP_TAKEN};
    put32(b, object);
    put32(b, item);
    b.push_back(team);
    b.push_back(mount);
    put32(b, 0);
    return b;
  }
  static Bytes removed(uint8_t type, int32_t object, uint8_t team) {
    Bytes b{type};
    put32(b, object);
    b.push_back(team);
    return b;
  }
  struct Status {
    uint8_t chassis = 2;
    int32_t mission = 1, world = 4, object = 0;
    uint8_t team = 1, reactor = 104, shield = 101, gun = 3;
    uint8_t mounts[4] = {51, 0, 60, 0};
    uint32_t checksum = 1234;
  };
  static Bytes status(const Status& s) {
    Bytes b{PKT_MISSION_STATUS, s.chassis};
    put32(b, s.mission);
    put32(b, s.world);
    put32(b, s.object);
    b.insert(b.end(), {s.team, s.reactor, s.shield, s.gun});
    b.insert(b.end(), s.mounts, s.mounts + 4);
    put32(b, static_cast<int32_t>(s.checksum));
    return b;
  }
  static Bytes spawn(int32_t player, int32_t object, int32_t slot) {
    Bytes b = id_message(PKT_SPAWN_PLAYER_BOT, player);
    put32(b, object);
    put32(b, slot);
    return b;
  }
  static int count(int list) {
    int n = 0;
    for (ObjectListNode* l = world_lists[list]; l; l = l->next) n += l->object ? 1 : 0;
    return n;
  }
  static int players_with(int32_t id) {
    int n = 0;
    for (int t = 0; t < MAX_TEAMS; ++t)
      for (ObjectListNode* l = world_lists[t]; l; l = l->next) n += l->object->net_id == id ? 1 : 0;
    return n;
  }
  static int pickups() {
    int n = 0;
    for (ObjectListNode* l = world_lists[LIST_EFFECTS]; l; l = l->next) n += dynamic_cast<WeaponPickup*>(l->object) ? 1 : 0;
    return n;
  }
  static bool queued(uint8_t type) {
    for (const auto& m : Queued_Messages())
      if (!m.empty() && m[0] == type) return true;
    return false;
  }

  Player* bots_[5] = {};
  int port_base_ = 0;
  Bot* unit_ = nullptr;
  SyncedObject* building_ = nullptr;
};

TEST_F(Dispatch, EachTypeFromItsRightfulSender) {
  WeaponPickup* lying = nullptr;
  struct Case {
    const char* what;
    std::function<void()> send;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"0 a unit's state",
       [] {
         BotNetState s;
         s.id = UNIT;
         uint8_t m[BOT_STATE_MESSAGE_BYTES];
         Encode_Bot_State(s, m);
         from(0, Bytes(m, m + sizeof m));
       },
       [this] { return unit_->last_heard == 777; }},
      {"1 a shot",
       [] {
         const FireRecord r = {1, {100000, 100000, 2000}, mat_identity, 10201};
         uint8_t m[FIRE_MESSAGE_BYTES];
         Encode_Fire_Record(r, m);
         from(0, Bytes(m, m + sizeof m));
       },
       [] { return count(LIST_PROJECTILES) == 1; }},
      {"2 a building's state",
       [] {
         uint8_t list[DRONE_STATE_RECORD_BYTES] = {BUILDING};
         uint8_t m[DRONE_STATE_RECORD_BYTES];
         const int n = Encode_Drone_State(2, list, m);
         from(2, Bytes(m, m + n));
       },
       [this] { return building_->last_heard == 777; }},
      {"3 an event",
       [] {
         Bytes b{PKT_TRIGGER, 7};
         put32(b, 5000);
         put32(b, 6000);
         from(0, b);
       },
       [] { return Fired_Events().size() == 1 && Fired_Events()[0].row == 7 && Fired_Events()[0].y == 6000; }},
      {"4 a pickup",
       [] {
         Bytes b{PKT_PICKUP, 51};
         put32(b, 100000);
         put32(b, 100000);
         put32(b, 0);
         put16(b, 3);
         from(2, b);
       },
       [] { return pickups() == 1; }},
      {"5 a kill told by the victim's machine", [] { from(2, kill(3, 1)); },
       [] { return kill_matrix[2 * 16 + 0] == 1 && scores[0] == 1 && std::string(message_text) == "TWO killed by HOST"; }},
      {"5 a kill of a computer player told by its host", [] { from(0, kill(4, 3)); },
       [] { return kill_matrix[3 * 16 + 2] == 1; }},
      {"6 a comment",
       [] {
         Bytes b = id_message(PKT_COMMENT, 3);
         const char text[60] = "HELLO";
         b.insert(b.end(), text, text + 60);
         from(2, b);
       },
       [] { return std::string(player_comments[2]) == "HELLO" && comment_time[2] != 0; }},
      {"10 a keep-alive", [] { from(2, id_message(PKT_KEEP_ALIVE, 3)); }, [] { return roster_last_heard[2] != 0; }},
      {"11 exited the mission", [] { from(2, id_message(PKT_EXITED_MISSION, 3)); },
       [this] {
         return roster[2].state == PLAYER_EXITED && bots_[2]->dying_time != 0 && bots_[0]->dying_time == 0 &&
                std::string(message_text) == "TWO exited mission";
       }},
      {"14 a drop by the host", [] { from(0, id_message(PKT_DROPPED, 3)); },
       [this] {
         return roster_count == 4 && std::string(message_text) == "Received packet - TWO timed out" &&
                bots_[2]->dying_time != 0;
       }},
      {"15 a player added by the host",
       [] {
         Bytes b{PKT_PLAYER_ADDED, 5};
         RosterEntry e;
         std::snprintf(e.name, sizeof e.name, "%s", "NEW");
         e.state = PLAYER_JOINING;
         e.id = 9;
         uint8_t record[ROSTER_RECORD_BYTES];
         Encode_Roster_Entry(e, record);
         b.insert(b.end(), record, record + sizeof record);
         from(0, b);
       },
       [] { return roster_count == 6 && roster[3].id == 9; }},
      {"16 its own team",
       [] {
         Bytes b = id_message(PKT_TEAM, 3);
         b.push_back(5);
         from(2, b);
       },
       [] { return roster[2].team == 5 && team_count == 6; }},
      {"16 a computer player's team from its host",
       [] {
         Bytes b = id_message(PKT_TEAM, 4);
         b.push_back(1);
         from(0, b);
       },
       [] { return roster[3].team == 1; }},
      {"17 left the game", [] { from(2, id_message(PKT_LEAVE, 3)); },
       [this] { return roster_count == 4 && std::string(message_text) == "TWO exited game" && bots_[2]->dying_time != 0; }},
      {"21 a mission vote", [] { from(2, {PKT_MISSION_VOTE, 3, 0, 4, 2, 5, 2, 51, 0, 0, 0, 104, 101}); },
       [] {
         return roster[2].chassis == 4 && roster[2].main_gun == 2 && roster[2].mounts[0] == 51 &&
                roster[2].reactor == 104 && roster[2].shield == 101 && votes[2].mission == 2 && votes[2].difficulty == 3;
       }},
      {"23 a crater from rank 0", [] { from(0, crater(100 * 1024, 100 * 1024, 3)); },
       [] { return terrain_heights[100 * TERRAIN_SIZE + 100] < 50 && play_mode == 1 && !queued(PKT_CRATER); }},
      {"26 the transfer's end from rank 0",
       [] {
         transfer_running = 1;
         from(0, {PKT_GAME_DATA_END});
       },
       [] { return transfer_running == 0; }},
      {"27 a joiner named by rank 0, then the transfer's end",
       [] {
         roster[2].state = PLAYER_LOADING;
         deliver(NODE, 1, {id_message(PKT_JOINER, 3), {PKT_GAME_DATA_END}});
       },
       [] {
         return std::string(message_text) == "TWO joining game, terraforming" && roster[2].state == PLAYER_IN_MISSION &&
                transfer_running == 0;
       }},
      {"28 a victory", [] { from(2, {PKT_VICTORY, 1}); }, [] { return net_victory == 1 && mission_outcome == 1; }},
      {"28 a defeat seen from side 1",
       [] {
         local_team = 1;
         from(2, {PKT_VICTORY, 0xFF});
       },
       [] { return net_victory == -1 && mission_outcome == 1; }},
      {"29 a ping", [] { from(0, {PKT_PING}); }, [] { return queued(PKT_KEEP_ALIVE); }},
      {"32 a gun taken",
       [&lying, this] {
         lying = new WeaponPickup(3);
         lying->position = bots_[2]->position;
         List_Push(lying, world_lists[LIST_EFFECTS]);
         from(2, pickup_taken(bot_id(2), 3, 0, 0));
       },
       [&lying, this] { return bots_[2]->primary_mounts[0].weapon_type == 3 && lying->remove == 1; }},
      {"32 a launcher into the first secondary mount", [] { from(2, pickup_taken(bot_id(2), 60, 0, 1)); },
       [this] { return bots_[2]->secondary_mounts[0].weapon_type == 60 && roster[2].mounts[0] == 60; }},
      {"33 a unit removed", [] { from(0, removed(PKT_OBJECT_REMOVED, UNIT, 1)); },
       [this] { return unit_->dying_time == 1024; }},
      {"34 a building removed", [] { from(0, removed(PKT_DRONE_REMOVED, BUILDING, 1)); },
       [this] { return building_->dying_time == 1024; }},
      {"37 in the mission",
       [] {
         roster[2].state = PLAYER_LOADING;
         from(2, id_message(PKT_IN_MISSION, 3));
       },
       [] { return roster[2].state == PLAYER_IN_MISSION; }},
      {"38 a status naming a missing bot, by its very id",
       [] {
         Status s;
         s.object = 30000;  // a multiple of 100, as a player's bot's id is
         from(2, status(s));
       },
       [] {
         return players_with(30000) == 1 && roster[2].chassis == 2 && roster[2].team == 1 && roster[2].shield == 101 &&
                roster[2].main_gun == 3 && roster[2].mounts[2] == 60 && last_status_time == 777;
       }},
      {"38 a status naming a bot that exists",
       [] {
         Status s;
         s.object = bot_id(2);
         from(2, status(s));
       },
       [] { return players_with(bot_id(2)) == 1; }},
      {"39 its own bot", [] { from(2, spawn(3, 60000, 4)); }, [] { return players_with(60001) == 1; }},
      {"39 a computer player's bot from its host", [] { from(0, spawn(4, 60099, 4)); },
       [] { return players_with(65100) == 1; }},  // a multiple of 100 moves 5000 on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.send();
    EXPECT_TRUE(c.done());
  }
}

TEST_F(Dispatch, BadTypesAreReportedAndDropped) {
  for (int type : {40, 41, 255, 8, 12, 13, 18, 19, 20, 22, 30, 31, 35}) {
    from(2, Bytes(20, static_cast<uint8_t>(type)));
    EXPECT_EQ(std::string(message_text), "Bad packet received: type " + std::to_string(type));
  }
  EXPECT_EQ(roster_count, 5);
  // A stranger's, or one under a player's id from another node, is dropped unseen.
  message_text[0] = 0;
  deliver(20, 99, {Bytes(20, 40)});
  deliver(NODE + 2, 1, {Bytes(20, 41)});
  EXPECT_EQ(std::string(message_text), "");
}

// Every message a peer sends shows it alive, not only its keep-alives: a human whose machine
// only shoots and steers is not timed out. A stranger's shot refreshes nobody.
TEST_F(Dispatch, AnyMessageFromAPeerRefreshesItsLastHeardTime) {
  struct Case {
    const char* what;
    int node;
    uint16_t id;
    Bytes message;
    int heard;  // the roster entry refreshed, -1 none
  };
  const Case cases[] = {
      {"1 a shot from HOST", NODE + 0, 1, shot(), 0},
      {"3 an event from TWO", NODE + 2, 3, {PKT_TRIGGER, 7, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
      {"23 a crater TWO may not make", NODE + 2, 3, crater(100 * 1024, 100 * 1024, 3), 2},
      {"1 a shot from an unknown node", 20, 3, shot(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(std::begin(roster_last_heard), std::end(roster_last_heard), 0);
    deliver(c.node, c.id, {c.message});
    for (int r = 0; r < roster_count; ++r) EXPECT_EQ(roster_last_heard[r] != 0, r == c.heard) << r;
  }
}

// Snapshot of what no refused message may change.
struct World {
  std::vector<Bytes> roster_records;
  Bytes kills;
  std::vector<int32_t> scores_deaths;
  std::vector<std::vector<int32_t>> lists;
  Bytes votes_cast;
  int32_t outcome, victory, joiner, running;
  std::vector<uint8_t> terrain;

  static World take() {
    World w;
    for (int i = 0; i < MAX_PLAYERS; ++i) {
      uint8_t b[ROSTER_RECORD_BYTES];
      Encode_Roster_Entry(roster[i], b);
      w.roster_records.emplace_back(b, b + sizeof b);
    }
    w.roster_records.push_back({static_cast<uint8_t>(roster_count), static_cast<uint8_t>(human_count)});
    w.kills.assign(kill_matrix, kill_matrix + sizeof kill_matrix);
    w.kills.insert(w.kills.end(), kill_counts, kill_counts + sizeof kill_counts);
    w.scores_deaths.assign(scores, scores + MAX_PLAYERS);
    w.scores_deaths.insert(w.scores_deaths.end(), deaths, deaths + MAX_PLAYERS);
    for (int l = 0; l < WORLD_LIST_COUNT; ++l) {
      std::vector<int32_t> objects;
      for (ObjectListNode* n = world_lists[l]; n; n = n->next)
        if (n->object) {
          objects.push_back(n->object->net_id);
          objects.push_back(n->object->dying_time);
          objects.push_back(n->object->remove);
          objects.push_back(n->object->team);
        }
      w.lists.push_back(objects);
    }
    for (const VoteRecord& v : votes) {
      uint8_t b[VOTE_RECORD_BYTES];
      Encode_Vote_Record(v, b);
      w.votes_cast.insert(w.votes_cast.end(), b, b + sizeof b);
    }
    w.outcome = mission_outcome;
    w.victory = net_victory;
    w.joiner = transfer_joiner;
    w.running = transfer_running;
    w.terrain.assign(terrain_heights, terrain_heights + TERRAIN_CELLS);
    return w;
  }
  bool operator==(const World&) const = default;
};

TEST_F(Dispatch, ForgedOrOutOfRangeMessagesChangeNothing) {
  Status team16, chassis8, gun11, mount49;
  team16.team = 16;
  chassis8.chassis = 8;
  gun11.gun = 11;
  mount49.mounts[1] = 49;
  for (Status* s : {&team16, &chassis8, &gun11, &mount49}) s->object = 55555;
  struct Case {
    const char* what;
    int node;
    uint16_t id;
    Bytes message;
  };
  const Case cases[] = {
      {"0 from another's node", 8, 3, [] {
         Bytes b(BOT_STATE_MESSAGE_BYTES, 0);
         b[0] = PKT_BOT_STATE;
         b[1] = UNIT;
         return b;
       }()},
      {"1 a mortar shell from far off the map", 10, 3, [] {
         const FireRecord r = {57, {0x7FFFF000, 100000, 2000}, mat_identity, 10301};
         uint8_t m[FIRE_MESSAGE_BYTES];
         Encode_Fire_Record(r, m);
         return Bytes(m, m + sizeof m);
       }()},
      {"1 a shot from below the ground", 10, 3, [] {
         const FireRecord r = {1, {100000, 100000, -1}, mat_identity, 10301};
         uint8_t m[FIRE_MESSAGE_BYTES];
         Encode_Fire_Record(r, m);
         return Bytes(m, m + sizeof m);
       }()},
      {"4 from an unknown id", 10, 99, [] {
         Bytes b{PKT_PICKUP, 51};
         b.resize(16, 1);
         return b;
       }()},
      {"5 a kill of another's bot", 10, 3, kill(1, 3)},
      {"5 naming an unknown player", 10, 3, kill(3, 77)},
      {"5 too short", 10, 3, {PKT_KILL, 3, 0, 1}},
      {"11 from an unknown id", 10, 99, id_message(PKT_EXITED_MISSION, 99)},
      {"14 a drop of the host by another", 10, 3, id_message(PKT_DROPPED, 1)},
      {"15 a player added by another than the host", 10, 3, [] {
         Bytes b{PKT_PLAYER_ADDED, 5};
         b.resize(49, 0);
         b[2 + 38] = 9;
         return b;
       }()},
      {"16 another human's team", 10, 3, {PKT_TEAM, 1, 0, 5}},
      {"16 a team past 15", 10, 3, {PKT_TEAM, 3, 0, 16}},
      {"16 a computer player hosted elsewhere", 10, 3, {PKT_TEAM, 4, 0, 1}},
      {"17 from an unknown node", 20, 3, id_message(PKT_LEAVE, 3)},
      {"21 a chassis past the last", 10, 3, {PKT_MISSION_VOTE, 3, 0, 8, 2, 5, 2, 51, 0, 0, 0, 104, 101}},
      {"21 a gun in a mount", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 2, 5, 2, 5, 0, 0, 0, 104, 101}},
      // World 4 has five missions.
      {"21 a mission past the world's", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 6, 1, 2, 51, 0, 0, 0, 104, 101}},
      {"21 mission 0", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 0, 1, 2, 51, 0, 0, 0, 104, 101}},
      {"21 chassis 0", 10, 3, {PKT_MISSION_VOTE, 3, 0, 0, 2, 1, 2, 51, 0, 0, 0, 104, 101}},
      {"21 no reactor", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 2, 1, 2, 51, 0, 0, 0, 0, 101}},
      {"21 no shield", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 2, 1, 2, 51, 0, 0, 0, 104, 0}},
      {"21 too short", 10, 3, {PKT_MISSION_VOTE, 3, 0, 4, 2, 1, 2, 51, 0, 0, 0, 104}},
      {"23 a crater from rank 2", 10, 3, crater(100 * 1024, 100 * 1024, 3)},
      {"23 a crater of radius 21", 8, 1, crater(100 * 1024, 100 * 1024, 21)},
      {"23 a crater of radius 2", 8, 1, crater(100 * 1024, 100 * 1024, 2)},
      {"23 a crater off the map", 8, 1, crater(600 * 1024, 100 * 1024, 5)},
      {"23 a crater left of the map", 8, 1, crater(-1, 100 * 1024, 5)},
      {"24 asking a machine of rank 1", 10, 3, id_message(PKT_REQUEST_GAME_DATA, 3)},
      {"26 from rank 2", 10, 3, {PKT_GAME_DATA_END}},
      {"27 from rank 2", 10, 3, id_message(PKT_JOINER, 1)},
      {"27 naming nobody", 8, 1, id_message(PKT_JOINER, 77)},
      {"28 from an unknown id", 10, 99, {PKT_VICTORY, 1}},
      {"28 a value of 0", 10, 3, {PKT_VICTORY, 0}},
      {"28 a value of 5", 10, 3, {PKT_VICTORY, 5}},
      {"32 for another's bot", 10, 3, pickup_taken(bot_id(0), 3, 0, 0)},
      {"32 an item of 11", 10, 3, pickup_taken(bot_id(2), 11, 0, 0)},
      {"32 an item of 76", 10, 3, pickup_taken(bot_id(2), 76, 0, 1)},
      {"32 a mount past the bot's", 10, 3, pickup_taken(bot_id(2), 60, 0, 9)},
      {"32 a launcher into the main mounts", 10, 3, pickup_taken(bot_id(2), 60, 0, 0)},
      {"33 a team past the mines'", 8, 1, removed(PKT_OBJECT_REMOVED, UNIT, 17)},
      {"33 a unit simulated here", 8, 1, removed(PKT_OBJECT_REMOVED, bot_id(1), 0)},
      {"33 too short", 8, 1, {PKT_OBJECT_REMOVED, UNIT, 0}},
      {"34 from an unknown id", 8, 99, removed(PKT_DRONE_REMOVED, BUILDING, 1)},
      {"38 team 16", 10, 3, status(team16)},
      {"38 chassis 8", 10, 3, status(chassis8)},
      {"38 gun 11", 10, 3, status(gun11)},
      {"38 launcher 49", 10, 3, status(mount49)},
      {"38 too short", 10, 3, Bytes(20, PKT_MISSION_STATUS)},
      {"39 another human's bot", 10, 3, spawn(1, 60000, 0)},
      {"39 an unknown player", 10, 3, spawn(77, 60000, 0)},
  };
  // Each case above changes nothing on a fresh world, with the status time stamped before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    last_status_time = 1;
    const World before = World::take();
    deliver(c.node, c.id, {c.message});
    EXPECT_TRUE(World::take() == before);
    EXPECT_EQ(mission_done, 0);
  }
}

// Telling a stranger that it is not in the game is the receive loop's: ids 6 and 7 were handed
// out and are no longer here (a dropped player), id 8 is not added yet. A dropped player's message
// of each type the rows answer (RosterAnswered, and the keep-alive and the ping) gets exactly one
// drop notice naming it, sent at once to everybody; its shots, kills and leave get none, nor
// does a player not added yet. A ping is answered all the same, to its sender alone. The program's own echoes (its id,
// its node; no join request) change nothing and send nothing. Nothing a stranger sends changes
// the world. The notices are caught on the network by a machine in slot 19.
TEST_F(Dispatch, AStrangerIsToldOfOneMessageAndAnOwnEchoChangesNothing) {
  constexpr int STRANGER_NODE = 20, STRANGER_SLOT = STRANGER_NODE - 1, OWN_NODE = NODE + 1;
  constexpr uint16_t DROPPED = 6, NOT_ADDED = 8, OWN = 2;
  const auto unit_state = [] {
    BotNetState s;
    s.id = UNIT;
    uint8_t m[BOT_STATE_MESSAGE_BYTES];
    Encode_Bot_State(s, m);
    return Bytes(m, m + sizeof m);
  };
  const auto comment = [](int id) {
    Bytes b = id_message(PKT_COMMENT, id);
    b.resize(b.size() + 60, 'A');
    return b;
  };
  const auto vote = [](int id) {
    Bytes b = id_message(PKT_MISSION_VOTE, id);
    b.insert(b.end(), {4, 2, 5, 2, 51, 0, 0, 0, 104, 101});
    return b;
  };
  Status own_status;
  own_status.object = bot_id(1);
  own_status.chassis = 5;
  struct Case {
    const char* what;
    int node;
    uint16_t id;
    Bytes message;
    int notices;  // message 14s naming the id
  };
  const Case cases[] = {
      {"0 a dropped player's unit state", STRANGER_NODE, DROPPED, unit_state(), 1},
      {"6 a dropped player's comment", STRANGER_NODE, DROPPED, comment(DROPPED), 1},
      {"10 a dropped player's keep-alive", STRANGER_NODE, DROPPED, id_message(PKT_KEEP_ALIVE, DROPPED), 1},
      {"10 the other dropped player's keep-alive", STRANGER_NODE, 7, id_message(PKT_KEEP_ALIVE, 7), 1},
      {"11 a dropped player exited the mission", STRANGER_NODE, DROPPED, id_message(PKT_EXITED_MISSION, DROPPED), 1},
      {"21 a dropped player's mission vote", STRANGER_NODE, DROPPED, vote(DROPPED), 1},
      {"24 a dropped player asks for the world", STRANGER_NODE, DROPPED, id_message(PKT_REQUEST_GAME_DATA, DROPPED), 1},
      {"29 a dropped player's ping", STRANGER_NODE, DROPPED, {PKT_PING}, 1},
      {"37 a dropped player in the mission", STRANGER_NODE, DROPPED, id_message(PKT_IN_MISSION, DROPPED), 1},
      {"38 a dropped player's status", STRANGER_NODE, DROPPED, status(Status{}), 1},
      {"1 a dropped player's shot", STRANGER_NODE, DROPPED, shot(), 0},
      {"5 a dropped player's kill", STRANGER_NODE, DROPPED, kill(DROPPED, 1), 0},
      {"17 a dropped player leaves", STRANGER_NODE, DROPPED, id_message(PKT_LEAVE, DROPPED), 0},
      {"0 a unit state of one not added yet", STRANGER_NODE, NOT_ADDED, unit_state(), 0},
      {"6 a comment of one not added yet", STRANGER_NODE, NOT_ADDED, comment(NOT_ADDED), 0},
      {"10 a keep-alive of one not added yet", STRANGER_NODE, NOT_ADDED, id_message(PKT_KEEP_ALIVE, NOT_ADDED), 0},
      {"29 a ping of one not added yet", STRANGER_NODE, NOT_ADDED, {PKT_PING}, 0},
      {"10 TWO's id from another node", STRANGER_NODE, 3, id_message(PKT_KEEP_ALIVE, 3), 0},
      {"29 TWO's id from another node", STRANGER_NODE, 3, {PKT_PING}, 0},
      {"0 an own echo", OWN_NODE, OWN, unit_state(), 0},
      {"10 an own echo", OWN_NODE, OWN, id_message(PKT_KEEP_ALIVE, OWN), 0},
      {"11 an own echo", OWN_NODE, OWN, id_message(PKT_EXITED_MISSION, OWN), 0},
      {"14 an own echo naming itself", OWN_NODE, OWN, id_message(PKT_DROPPED, OWN), 0},
      {"17 an own echo", OWN_NODE, OWN, id_message(PKT_LEAVE, OWN), 0},
      {"21 an own echo", OWN_NODE, OWN, vote(OWN), 0},
      {"29 an own echo", OWN_NODE, OWN, {PKT_PING}, 0},
      {"38 an own echo", OWN_NODE, OWN, status(own_status), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    last_player_id = 7;
    last_status_time = 1;
    WirePeer network(port_base_, STRANGER_SLOT);
    ASSERT_TRUE(network.bound());
    const World before = World::take();
    deliver(c.node, c.id, {c.message});
    EXPECT_TRUE(World::take() == before);
    EXPECT_EQ(mission_done, 0);
    EXPECT_EQ(net_abort, 0);
    // Only a stranger's ping is answered: a keep-alive to it alone, nothing for the players.
    const bool own = c.id == OWN;
    EXPECT_TRUE(Queued_Messages().empty());
    // What went out at once, before any flush.
    const Caught out = caught(network, c.id);
    EXPECT_EQ(out.notices, c.notices);
    EXPECT_EQ(out.answers, !own && c.message[0] == PKT_PING ? 1 : 0);
    EXPECT_EQ(out.others, 0);
  }
}

// A stranger's datagrams full of messages: whatever they hold, it gets at most one drop notice
// and one answer to its pings a send interval (100 ticks), and the players nothing but the
// notice (sent to everybody). Two datagrams of 60 to 100 messages come 50 ticks apart, a third
// 100 ticks after the first. Id 6 was handed out and is no longer here; -1 and 8 (above the last
// handed out, 7) are nobody's: no notice names them. The network of slot 19 (the stranger's)
// and of slot 7 (the host's node) catch what went out.
TEST_F(Dispatch, AStrangerIsAnsweredAtMostOnceASendIntervalWhateverItsDatagramsHold) {
  constexpr int STRANGER_NODE = 20;
  const auto many = [](const Bytes& m, int n) { return std::vector<Bytes>(size_t(n), m); };
  const auto mixed = [](int id) {
    std::vector<Bytes> v;
    for (int k = 0; k < 10; ++k)
      for (uint8_t type : {PKT_KEEP_ALIVE, PKT_EXITED_MISSION, PKT_IN_MISSION, PKT_REQUEST_GAME_DATA})
        v.push_back(id_message(type, id));
    for (int k = 0; k < 20; ++k) v.push_back({PKT_PING});
    return v;
  };
  struct Case {
    const char* what;
    uint16_t id;
    std::vector<Bytes> messages;
    int notices;  // per datagram: first, second (50 ticks on), third (100 ticks after the first)
    bool pings;
  };
  const Case cases[] = {
      {"100 pings of a dropped player", 6, many({PKT_PING}, 100), 1, true},
      {"100 pings under -1", 0xFFFF, many({PKT_PING}, 100), 0, true},
      {"100 pings under an id above the last", 8, many({PKT_PING}, 100), 0, true},
      {"70 keep-alives of a dropped player", 6, many(id_message(PKT_KEEP_ALIVE, 6), 70), 1, false},
      {"70 keep-alives under -1", 0xFFFF, many(id_message(PKT_KEEP_ALIVE, -1), 70), 0, false},
      {"answered types and pings of a dropped player", 6, mixed(6), 1, true},
      {"answered types and pings under -1", 0xFFFF, mixed(-1), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    last_player_id = 7;
    last_status_time = 1;
    WirePeer stranger(port_base_, STRANGER_NODE - 1), host(port_base_, NODE - 1);
    ASSERT_TRUE(stranger.bound());
    ASSERT_TRUE(host.bound());
    const World before = World::take();
    for (int datagram = 0; datagram < 3; ++datagram) {
      SCOPED_TRACE(datagram);
      deliver(STRANGER_NODE, c.id, c.messages);
      const bool anew = datagram != 1;
      const Caught to_stranger = caught(stranger, c.id), to_host = caught(host, c.id);
      EXPECT_EQ(to_stranger.notices, anew ? c.notices : 0);
      EXPECT_EQ(to_stranger.answers, anew && c.pings ? 1 : 0);
      EXPECT_EQ(to_stranger.others, 0);
      EXPECT_EQ(to_host.notices, anew ? c.notices : 0);
      EXPECT_EQ(to_host.answers + to_host.others, 0);
      EXPECT_TRUE(Queued_Messages().empty());
      machine_advance_us(500000);
    }
    EXPECT_TRUE(World::take() == before);
    EXPECT_EQ(mission_done, 0);
  }
}

TEST_F(Dispatch, KillCountsOfACooperativeGame) {
  // Teams 0, 0, 1 of three humans; this machine is 0.
  roster_count = human_count = 3;
  roster[0].team = roster[1].team = 0;
  roster[2].team = 1;
  own_index = 0;
  own_id = 1;
  game_mode = 1;
  Clear_Kill_Tables();
  const auto destroy = [](int player, uint8_t team) {
    Bot* u = new Bot();
    u->team = team;
    u->net_id = 300;
    u->remote_owned = 1;
    u->last_attacker = roster[player].id + 100;
    u->remove = 1;
    Team_List_Add(u, &world_lists[team]);
    Remove_Dead_Objects();
  };
  const auto counts = [] { return std::vector<int>{Get_Player_Kills(0), Get_Player_Kills(1), Get_Player_Kills(2)}; };
  destroy(0, 1);
  destroy(0, 1);
  EXPECT_EQ(counts(), (std::vector<int>{2, 0, 0}));
  from(2, kill(3, 1));  // 0 kills 2, told by 2's machine
  EXPECT_EQ(counts(), (std::vector<int>{2, 0, 0}));
  EXPECT_EQ(kill_matrix[2 * 16 + 0], 1);
  EXPECT_EQ(scores[0], 1);
  destroy(1, 0);
  EXPECT_EQ(counts(), (std::vector<int>{2, -1, 0}));
  Bytes exited = id_message(PKT_EXITED_MISSION, 3);
  exited.push_back(5);
  from(2, exited);
  EXPECT_EQ(counts(), (std::vector<int>{2, -1, 5}));

  // Anarchy: 0 kills 1 twice; the matrix has it, the counts do not.
  Clear_Kill_Tables();
  game_mode = 2;
  roster[1].state = PLAYER_IN_MISSION;
  for (int i = 0; i < 2; ++i) from(1, kill(2, 1));
  EXPECT_EQ(kill_matrix[1 * 16 + 0], 2);
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0}));
}

// Datagrams lost to a full receive queue (IPX error 1) in frames that follow each other with no
// calm spell of more than half a send interval, for two send intervals, end the game; a burst,
// runs parted by a calm spell, or listens found full while nothing is lost (the card keeps what
// they cannot take) do not. Frames come every 10 ticks; the send interval is 100, so the game
// ends at the overrun 200 ticks after the first, and a spell of 50 ticks without one is not yet
// calm. What overran before the mission's start counts for nothing.
TEST_F(Dispatch, LossesGoingOnForTwoSendIntervalsEndTheGame) {
  constexpr size_t FRAMES = 40;
  struct Case {
    const char* what;
    std::vector<int> full, lost;  // per frame, the rise of each counter
    bool ends;
  };
  const std::vector<int> calm(FRAMES, 0);
  // Frames first, first + every, ... before `end` lose datagrams.
  const auto losses = [](size_t first, size_t end, size_t every = 1) {
    std::vector<int> v(FRAMES, 0);
    for (size_t f = first; f < end; f += every) v[f] = 1;
    return v;
  };
  const auto parted = [&](size_t gap_frames) {
    std::vector<int> v = losses(0, 16);
    for (size_t f = 16 + gap_frames - 1; f < FRAMES; ++f) v[f] = 1;
    return v;
  };
  const Case cases[] = {
      {"lost in every frame for 200 ticks", calm, losses(2, 23), true},
      {"lost in every frame for 190 ticks", calm, losses(2, 22), false},
      {"lost in every third frame for 210 ticks", calm, losses(0, 22, 3), true},
      {"lost in every sixth frame", calm, losses(0, FRAMES, 6), false},
      {"150 ticks of losses, 50 ticks without, and on", calm, parted(5), true},
      {"150 ticks of losses, 60 ticks without, and 180 more", calm, parted(6), false},
      {"listens full in every frame, nothing lost", losses(0, FRAMES), calm, false},
      {"a burst of three frames", calm, losses(5, 8), false},
      {"nothing", calm, calm, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dispatch_reset();
    // What the lobby left on the counters.
    ipx_error_counts[0] = 40;
    ipx_error_counts[1] = 3;
    Start_Overload_Watch();
    mission_done = net_abort = 0;
    Clear_Queued_Messages();
    for (size_t f = 0; f < FRAMES && !mission_done; ++f) {
      ipx_error_counts[0] += c.full[f];
      ipx_error_counts[1] += c.lost[f];
      Process_Messages();
      machine_advance_us(100000);
    }
    EXPECT_EQ(mission_done, c.ends ? 1 : 0);
    EXPECT_EQ(net_abort, c.ends ? 1 : 0);
    EXPECT_EQ(queued(PKT_LEAVE), c.ends);
  }
  ipx_error_counts[0] = ipx_error_counts[1] = 0;
}

// The overrun exit counts the frames whose datagrams came mostly from the game's players: a
// stranger overrunning the queue every frame for three send intervals is thrown away and ends
// nothing, nor does it break a player's run. Each frame (every 20 ticks) 70 datagrams come over
// the network from one peer, and the frame loses datagrams to the full queue (counted here by
// hand: in a pump the stand-in card hands over no more than the listens take).
TEST_F(Dispatch, OnlyThePlayersOwnTrafficOverrunningEndsTheGame) {
  constexpr int TWO_SLOT = NODE + 2 - 1, STRANGER_SLOT = 19;  // node = slot + 1
  constexpr int FRAMES = 16;
  struct Case {
    const char* what;
    std::vector<int> slots;  // per frame (in turn), the slot that floods it
    bool ends;
  };
  const Case cases[] = {
      {"a player's", {TWO_SLOT}, true},
      {"a stranger's", {STRANGER_SLOT}, false},
      {"a player's every other frame, a stranger's between", {TWO_SLOT, STRANGER_SLOT}, true},
      {"a stranger's, and a player's every fourth frame", {STRANGER_SLOT, STRANGER_SLOT, STRANGER_SLOT, TWO_SLOT},
       false},
  };
  int32_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dispatch_reset();
    Start_Overload_Watch();
    mission_done = net_abort = 0;
    Clear_Queued_Messages();
    for (int frame = 0; frame < FRAMES && !mission_done; ++frame) {
      const int slot = c.slots[size_t(frame) % c.slots.size()];
      WirePeer peer(port_base_, slot);
      ASSERT_TRUE(peer.bound());
      const uint16_t id = slot == TWO_SLOT ? 3 : 99;
      for (int k = 0; k < 70; ++k)
        peer.send_ipx(0, IPX_SOCKET_BASE, ++sequence, WirePeer::datagram({id_message(PKT_KEEP_ALIVE, id)}, id));
      usleep(30000);
      ipx_pump();
      ++ipx_error_counts[1];
      Process_Messages();
      machine_advance_us(200000);
    }
    EXPECT_EQ(mission_done, c.ends ? 1 : 0);
    EXPECT_EQ(queued(PKT_LEAVE), c.ends);
  }
}

// The others have gone: this machine is the one human left, with the computer players it runs.
// A drop notice naming it counts only from a player of the game, which no stranger is, not even
// the host it dropped.
TEST_F(Dispatch, NoStrangerDropsALonePlayer) {
  Remove_Player(2);
  Remove_Player(0);
  ASSERT_EQ(own_index, 0);
  ASSERT_EQ(human_count, 1);
  struct Case {
    const char* what;
    int node;
    uint16_t id;
  };
  const Case cases[] = {
      {"the host it dropped, from its node", NODE + 0, 1},
      {"a machine nobody knows", 20, 99},
      {"under a computer player's id", 20, 4},
  };
  const World before = World::take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deliver(c.node, c.id, {id_message(PKT_DROPPED, 2)});
    EXPECT_TRUE(World::take() == before);
    EXPECT_EQ(mission_done, 0);
    EXPECT_EQ(net_abort, 0);
  }
}

TEST_F(Dispatch, AStatusFromAnotherMissionOrTheHostsOtherLayoutEndsTheGame) {
  struct Case {
    const char* what;
    int from;
    int32_t mission, world;
    uint32_t checksum;
    bool ends;
  };
  const Case cases[] = {
      {"another mission", 2, 2, 4, 1234, true},
      {"another world", 2, 1, 5, 1234, true},
      {"the host's other layout", 0, 1, 4, 99, true},
      {"another's other layout", 2, 1, 4, 99, false},
      {"the same", 0, 1, 4, 1234, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Status s;
    s.mission = c.mission;
    s.world = c.world;
    s.checksum = c.checksum;
    s.object = bot_id(c.from);
    from(c.from, status(s));
    EXPECT_EQ(mission_done, c.ends ? 1 : 0);
    EXPECT_EQ(net_abort, c.ends ? 1 : 0);
    EXPECT_EQ(queued(PKT_LEAVE), c.ends);
  }
}

TEST_F(Dispatch, OnlyTheFirstStatusStampsTheStartTime) {
  last_status_time = 0;
  Status s;
  s.object = bot_id(2);
  from(2, status(s));
  EXPECT_EQ(last_status_time, 777);
  frame_clock = 999;
  from(2, status(s));
  EXPECT_EQ(last_status_time, 777);
}

TEST_F(Dispatch, TheRankZeroHumanServesEachJoinerOnce) {
  // This machine becomes rank 0; TWO asks from outside the mission.
  roster[0].state = PLAYER_EXITED;
  roster[2].state = PLAYER_LOADING;
  Assign_Drones(0, own_index);
  ASSERT_EQ(own_rank, 0);
  roster[0].state = PLAYER_IN_MISSION;
  from(2, id_message(PKT_REQUEST_GAME_DATA, 3));
  EXPECT_EQ(std::string(message_text), "TWO joining game, terraforming");
  EXPECT_EQ(roster[2].state, PLAYER_IN_MISSION);
  // Asked again (as if still loading), it sends nothing more.
  roster[2].state = PLAYER_LOADING;
  message_text[0] = 0;
  Clear_Queued_Messages();
  from(2, id_message(PKT_REQUEST_GAME_DATA, 3));
  EXPECT_EQ(roster[2].state, PLAYER_LOADING);
  EXPECT_FALSE(queued(PKT_GAME_DATA_END));
  // One already in the mission is no joiner.
  from(0, id_message(PKT_REQUEST_GAME_DATA, 1));
  EXPECT_FALSE(queued(PKT_GAME_DATA_END));
}

// A message as a peer tells it: behind its fields the id of the player who first told it and
// that player's number for it.
Bytes told(Bytes m, int16_t origin, uint16_t number) {
  for (uint16_t v : {static_cast<uint16_t>(origin), number}) {
    m.push_back(static_cast<uint8_t>(v));
    m.push_back(static_cast<uint8_t>(v >> 8));
  }
  return m;
}

// What the host told (CPU3, which it hosts, killed by ONE; a pickup laid; CPU3's new bot) comes
// again from the host after a silence and from TWO for it: the world changes once.
TEST_F(Dispatch, AMessageToldAgainChangesTheWorldOnce) {
  Bytes pickup{PKT_PICKUP, 3};
  for (int32_t v : {5000, 6000, 0}) put32(pickup, v);
  put16(pickup, 9);
  const std::vector<Bytes> messages = {told(kill(4, 2), 1, 7), told(pickup, 1, 8), told(spawn(4, 30000, 2), 1, 9)};
  const int pickups_before = pickups();
  for (int teller : {0, 0, 2}) {
    SCOPED_TRACE(teller);
    for (const Bytes& m : messages) from(teller, m);
    EXPECT_EQ(deaths[3], 1);
    EXPECT_EQ(pickups(), pickups_before + 1);
    EXPECT_EQ(players_with(30001), 1);
  }
}

// A pickup taken is told (by the host, for CPU3) before the pickup was laid here (by TWO):
// the pickup goes as it comes; a second of the item stays.
TEST_F(Dispatch, APickupTakenBeforeItWasLaidGoesAsItComes) {
  Bytes pickup{PKT_PICKUP, 7};
  for (int32_t v : {5000, 6000, 0}) put32(pickup, v);
  put16(pickup, 9);
  const int before = pickups();
  from(0, pickup_taken(bot_id(3), 7, 0, 0));
  from(2, pickup);
  EXPECT_EQ(pickups(), before);
  from(2, pickup);
  EXPECT_EQ(pickups(), before + 1);
}

// CPU3's bot 20301 still stands here when its new bot 30001 is told: this machine never heard
// of its end (cut off meanwhile), so the old one goes.
TEST_F(Dispatch, ANewBotReplacesAPlayersBotThatStillStands) {
  from(0, spawn(4, 30000, 2));
  EXPECT_EQ(bots_[3]->remove, 1);
  EXPECT_EQ(players_with(30001), 1);
  EXPECT_EQ(bots_[4]->remove, 0);
}

// TWO joined the running mission; this machine missed the end of its world's transfer. Its
// status starts it here (in the mission, no second bot); during the wait for the transfer it
// ends the wait, which starts it.
TEST_F(Dispatch, AJoinerHeardPlayingIsStartedOnceItsTransferEndWasMissed) {
  Status s;
  s.object = bot_id(2);
  roster[2].state = PLAYER_VOTED;
  transfer_running = 1;
  transfer_joiner = 2;
  from(2, status(s));
  EXPECT_EQ(transfer_running, 0);
  EXPECT_EQ(roster[2].state, PLAYER_VOTED);

  transfer_joiner = NO_ROSTER_SLOT;
  from(2, status(s));
  EXPECT_EQ(roster[2].state, PLAYER_IN_MISSION);
  EXPECT_EQ(players_with(bot_id(2)), 1);
  int bots_of_two = 0;
  for (int t = 0; t < MAX_TEAMS; ++t)
    for (ObjectListNode* l = world_lists[t]; l; l = l->next)
      if (auto* p = dynamic_cast<Player*>(l->object); p && p->player_id == 3 && !p->remove) ++bots_of_two;
  EXPECT_EQ(bots_of_two, 1);
  EXPECT_STREQ(message_text, "TWO joining game, terraforming");
}

}  // namespace
}  // namespace playertest
