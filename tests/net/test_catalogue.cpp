// The message catalogue: every type at its stated length with its fields where the layouts put
// them, read back through the IPX link; the parser's length check; ids past 32767 in the
// decoders; and a unit's state between two machines.
#include <cstring>
#include <numeric>
#include <vector>

#include "objects/bot.h"
#include "tests/net/net_fixture.h"
#include "tests/objects/world_fixture.h"

namespace {

using Catalogue = NetMachine;

// A field is a byte offset into a message and its size in bytes.
struct Field {
  int offset, size;
};

// length counts the type byte at offset 0 as well as the fields.
struct Layout {
  uint8_t type;
  int length;
  std::vector<Field> fields;
};

// The fields of each message from byte 1 on, as the layouts give them (offsets by hand).
const std::vector<Layout>& layouts() {
  // There are 39 rows, and type 13 has none. Type 1, for example, adds up to 1 + 1 + 12 + 9 + 2 +
  // 2 = 27 bytes.
  static const std::vector<Layout> table = {
      {0, 82, {{1, 2}, {3, 12}, {15, 2}, {17, 4}, {21, 1}, {22, 1}, {23, 1}, {24, 2}, {26, 12}, {38, 2}, {40, 2},
               {42, 12}, {54, 2}, {56, 2}, {58, 2}, {60, 20}, {80, 1}, {81, 1}}},
      {1, 27, {{1, 1}, {2, 12}, {14, 9}, {23, 2}, {25, 2}}},
      {2, 8, {{1, 2}, {3, 5}}},  // one part: 2 x (1 + 1) + 4
      {3, 10, {{1, 1}, {2, 4}, {6, 4}}},
      {4, 16, {{1, 1}, {2, 12}, {14, 2}}},
      {5, 5, {{1, 2}, {3, 2}}},
      {6, 63, {{1, 2}, {3, 60}}},
      {7, 15, {{1, 12}, {13, 2}}},
      {8, 13, {{1, 12}}},
      {9, 32, {{1, 1}, {2, 6}, {8, 4}, {12, 18}, {30, 2}}},
      {10, 3, {{1, 2}}},
      {11, 4, {{1, 2}, {3, 1}}},
      {12, 5, {{1, 4}}},
      {14, 3, {{1, 2}}},
      {15, 49, {{1, 1}, {2, 47}}},
      {16, 4, {{1, 2}, {3, 1}}},
      {17, 3, {{1, 2}}},
      {18, 494, {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 192}, {198, 12}, {210, 282}, {492, 2}}},
      {19, 494, {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 192}, {198, 12}, {210, 282}, {492, 2}}},
      {20, 494, {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 192}, {198, 12}, {210, 282}, {492, 2}}},
      {21, 13, {{1, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 4}, {11, 1}, {12, 1}}},
      {22, 471, {{1, 470}}},
      {23, 15, {{1, 12}, {13, 2}}},
      {24, 3, {{1, 2}}},
      {25, 386, {{1, 1}, {2, 256}, {258, 64}, {322, 64}}},  // sub-type 5, the kill tables
      {26, 1, {}},
      {27, 3, {{1, 2}}},
      {28, 2, {{1, 1}}},
      {29, 1, {}},
      {30, 3, {{1, 2}}},
      {31, 148, {{1, 147}}},  // one state word
      {32, 14, {{1, 4}, {5, 4}, {9, 1}, {10, 1}, {11, 3}}},
      {33, 6, {{1, 4}, {5, 1}}},
      {34, 6, {{1, 4}, {5, 1}}},
      {35, 1, {}},
      {36, 63, {{1, 2}, {3, 60}}},
      {37, 3, {{1, 2}}},
      {38, 26, {{1, 1}, {2, 4}, {6, 4}, {10, 4}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 4}, {22, 4}}},
      {39, 11, {{1, 2}, {3, 4}, {7, 4}}},
  };
  // The table is built once, on the first call, and shared by every test.
  return table;
}

TEST(CatalogueTable, EveryTypeHasItsLengthAndRoute) {
  // Besides checking the count, each row's length must lie within its kind's min and max, and
  // every row must have a route.
  EXPECT_EQ(layouts().size(), 39u) << "40 types, 13 never sent";
  for (const Layout& l : layouts()) {
    const MessageKind& k = MESSAGE_KINDS[l.type];
    EXPECT_GE(l.length, k.min_length) << int(l.type);
    EXPECT_LE(l.length, k.max_length) << int(l.type);
    EXPECT_NE(k.route, Route::None) << int(l.type);
    // The fields follow each other from byte 1 to the stated length.
    int at = 1;
    for (const Field& f : l.fields) {
      EXPECT_EQ(f.offset, at) << int(l.type);
      at += f.size;
    }
    EXPECT_EQ(at, l.length) << int(l.type);
  }
  // Type 13, the one missing from the table, is the only type checked here to have no route.
  EXPECT_EQ(MESSAGE_KINDS[13].route, Route::None);
  EXPECT_EQ(MESSAGE_KINDS[PKT_JOIN_REQUEST].route, Route::Now);
  EXPECT_EQ(MESSAGE_KINDS[PKT_JOINER].route, Route::InMission);
  EXPECT_EQ(MESSAGE_KINDS[PKT_REJECTED].route, Route::Direct);
}

TEST_F(Catalogue, EachTypeTravelsAtItsLengthAndParsesBack) {
  // The mirror on slot 1 reflects the datagram back to slot 0, so this machine receives what it
  // sent.
  WirePeer mirror(base, 1);
  ASSERT_TRUE(mirror.bound());
  open_link(2);
  for (const Layout& l : layouts()) {
    // Field i holds bytes 0x10 * (i + 1) + k.
    std::vector<std::vector<uint8_t>> values;
    for (size_t i = 0; i < l.fields.size(); ++i) {
      std::vector<uint8_t> v(size_t(l.fields[i].size));
      // Field 1 of type 3, for example, gets bytes 0x20 to 0x23. Long fields wrap modulo 256
      // through the uint8_t cast.
      for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(0x10 * (i + 1) + k);
      values.push_back(v);
    }
    int length = 1;
    net_message[0] = l.type;
    for (size_t i = 0; i < values.size(); ++i) {
      std::memcpy(net_message + l.fields[i].offset, values[i].data(), values[i].size());
      length += int(values[i].size());
    }
    // The summed field sizes plus the type byte must equal the stated length. This catches a row
    // whose sizes don't add up.
    ASSERT_EQ(length, l.length);
    Send_Message_All(l.length);
    net_flush();
    ASSERT_EQ(mirror.reflect(0, TEST_SOCKET), 1) << int(l.type);
    arrive();
    // Filling the buffer with 0xEE keeps stale bytes from passing as received ones.
    std::memset(net_message, 0xEE, NET_MESSAGE_SIZE);
    const int received = net_receive(net_message);
    ASSERT_EQ(received, l.length) << int(l.type);
    EXPECT_EQ(net_message[0], l.type);
    // OWN_ID 0x0107 comes back whole, so the sender id travels in 16 bits.
    EXPECT_EQ(last_sender_id, int16_t(OWN_ID)) << "16-bit sender id";
    // The buffer gets l.length bytes, which leaves room for the second call asking one byte more
    // than arrived after the type.
    std::vector<uint8_t> all(size_t(l.length - 1) + 1);
    // This is one field of length - 1 bytes read from byte 1. It fits exactly, and one byte more
    // must fail.
    ASSERT_TRUE(Parse_Message(received, 1, all.data(), l.length - 1)) << int(l.type);
    EXPECT_FALSE(Parse_Message(received, 1, all.data(), l.length)) << int(l.type);
    for (size_t i = 0; i < values.size(); ++i) {
      // all starts at message byte 1, so the field at offset o begins at index o - 1.
      const auto from = all.begin() + (l.fields[i].offset - 1);
      EXPECT_EQ(std::vector<uint8_t>(from, from + l.fields[i].size), values[i])
          << int(l.type) << " field at " << l.fields[i].offset;
    }
  }
}

// Over the serial link a message travels coded with the low byte of the sender's id behind it;
// every type that fits in 100 bytes, id included, decodes back to its fields.
TEST_F(Catalogue, ShortTypesCrossTheSerialCodingWithAnEightBitSender) {
  int crossed = 0;
  for (const Layout& l : layouts()) {
    // Six types are skipped here: 18, 19, 20, 22, 25 and 31, whose lengths start at 148. The
    // longest type that crosses is type 0, at 82 + 1 bytes.
    if (l.length + 1 > SERIAL_MESSAGE_MAX) continue;
    uint8_t frame[2 * NET_BUFFER_BYTES] = {};
    frame[0] = l.type;
    for (size_t i = 0; i < l.fields.size(); ++i)
      for (int k = 0; k < l.fields[i].size; ++k)  // zeros among the bytes, so runs are coded too
        frame[l.fields[i].offset + k] = static_cast<uint8_t>(k % 4 == 0 ? 0 : 0x10 * (i + 1) + k);
    const std::vector<uint8_t> sent(frame, frame + l.length);
    // The low byte of OWN_ID 0x0107, which is 0x07, follows the message's last byte.
    frame[l.length] = static_cast<uint8_t>(OWN_ID);
    // Coding happens in place. The coded length is returned and also stored in frame[0].
    const int coded = net_compress(frame, l.length + 1);
    ASSERT_GT(coded, 0) << int(l.type);
    EXPECT_EQ(frame[0], coded) << int(l.type);
    ASSERT_EQ(net_expand(frame, coded), l.length + 1) << int(l.type);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + l.length), sent) << int(l.type);
    EXPECT_EQ(frame[l.length], 0x07) << "the id's low byte, type " << int(l.type);
    ++crossed;
  }
  EXPECT_EQ(crossed, 33) << "all but the join answers, the roster tail, game data 5 and the mission states";
}

TEST_F(Catalogue, ParseMessageTakesFieldsInOrderAndFailsPastTheReceivedLength) {
  const uint8_t message[] = {PKT_KILL, 0x34, 0x12, 0x78, 0x56};
  std::memcpy(net_message, message, sizeof message);
  uint16_t victim = 0, killer = 0;
  // Parse_Message gets the received length, the field count, then a pointer and size for each
  // field, all read from byte 1. The bytes are little-endian, so 0x34, 0x12 give 0x1234.
  ASSERT_TRUE(Parse_Message(5, 2, &victim, 2, &killer, 2));
  EXPECT_EQ(victim, 0x1234);
  EXPECT_EQ(killer, 0x5678);
  victim = killer = 0;
  // With 4 bytes received, the fields need 5. The call fails before copying anything, so even the
  // victim, which did arrive, stays 0.
  EXPECT_FALSE(Parse_Message(4, 2, &victim, 2, &killer, 2)) << "the killer's second byte never arrived";
  EXPECT_EQ(victim, 0) << "nothing copied";
}

TEST(Decoders, IdsPast32767AreReadUnsigned) {
  BotNetState r;
  // Ids from 32768 up must come back as themselves. Read as signed 16 bits, 40000 would be -24536.
  r.id = 40000;
  r.target_id = 40001;
  r.heading = 40002;
  uint8_t m[BOT_STATE_MESSAGE_BYTES];
  Encode_Bot_State(r, m);
  BotNetState back;
  ASSERT_TRUE(Decode_Bot_State(m, sizeof m, &back));
  EXPECT_EQ(back.id, 40000);
  EXPECT_EQ(back.target_id, 40001);
  EXPECT_EQ(back.heading, 40002);

  FireRecord fire;
  fire.owner_id = 50100;
  uint8_t f[FIRE_MESSAGE_BYTES];
  Encode_Fire_Record(fire, f);
  FireRecord fire_back;
  ASSERT_TRUE(Decode_Fire_Record(f, sizeof f, &fire_back));
  EXPECT_EQ(fire_back.owner_id, 50100);

  uint8_t list[DRONE_STATE_RECORD_BYTES] = {}, d[DRONE_STATE_RECORD_BYTES];
  le::store_u16(list, 45000);
  const int n = Encode_Drone_State(2, list, d);
  uint8_t list_back[DRONE_STATE_RECORD_BYTES];
  ASSERT_TRUE(Decode_Drone_State(d, n, list_back));
  // The round trip must give the 32-bit value 45000, not -20536, the signed 16-bit reading of the
  // same two bytes.
  EXPECT_EQ(le::get_i32(list_back), 45000);
}

// Message 0 of unit 40000 aiming at unit 40001, sent by another machine, reaches the drone
// copy of unit 40000 here.
class TwoMachines : public worldtest::World {
 protected:
  // The World fixture gets a machine and DPMI like NetMachine's. base is set when the fixture is
  // constructed, so it is ready before SetUp uses it.
  void SetUp() override {
    World::SetUp();
    MachineSettings s = headless_machine();
    s.net_port_base = base;
    machine_init(s);
    dpmi_init();
  }
  void TearDown() override {
    // Teardown runs in this order: the world, then DPMI, then the machine.
    World::TearDown();
    dpmi_exit();
    machine_shutdown();
  }
  int base = test_port_base();
};

TEST_F(TwoMachines, AUnitsStateUpdatesItsDroneAndTarget) {
  WirePeer other(base, 1);
  ASSERT_TRUE(other.bound());
  ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
  ipx_link = 1;
  GroundBot* unit = add_unit(1, {100000, 100000, 0}, 40000);
  // Marked as owned by another machine, the unit is the drone copy that the message must update.
  unit->remote_owned = 1;
  GroundBot* target = add_unit(0, {120000, 100000, 0}, 40001);
  // frame_clock is set so last_heard can be seen taking its value.
  frame_clock = 777;

  BotNetState r;
  r.id = 40000;
  r.target_id = 40001;
  r.position = {101000, 102000, 0};
  r.heading = 300;
  r.path_marker = 0;
  std::vector<uint8_t> message(BOT_STATE_MESSAGE_BYTES);
  Encode_Bot_State(r, message.data());
  // The datagram carries sender id 2, and last_sender_id must report it.
  other.send_ipx(0, TEST_SOCKET, 0, WirePeer::datagram({message}, 2));
  // This waits and pumps the way NetMachine::arrive does, since this fixture does not derive from
  // NetMachine.
  usleep(30000);
  ipx_pump();
  const int length = net_receive(net_message);
  ASSERT_EQ(length, BOT_STATE_MESSAGE_BYTES);
  EXPECT_EQ(last_sender_id, 2);
  // Applying the message moves the drone, sets its heading, stamps last_heard with frame_clock,
  // and turns target id 40001 into a pointer to that unit.
  Apply_Bot_State(net_message, length);
  EXPECT_EQ(unit->position.x, 101000);
  EXPECT_EQ(unit->position.y, 102000);
  EXPECT_EQ(unit->heading, 300);
  EXPECT_EQ(unit->last_heard, 777);
  EXPECT_EQ(unit->target, target);
}

}  // namespace
