// What a machine sends a peer heard again after a silence in a mission: the messages that change
// the world for good and left since the peer was last heard, directly, in one datagram; never
// what the send buffer still holds (the flush brings that), nor what left before.
#include <vector>

#include "mission/state.h"
#include "net/catchup.h"
#include "net/roster.h"
#include "tests/net/net_fixture.h"

namespace {

class CatchUp : public NetMachine {
 protected:
  void SetUp() override {
    NetMachine::SetUp();
    send_interval = 200;  // the stall time is 10 s, the drop time 40 s
    net_timeout = 20;
    mission_running = 1;
  }
  // A message of `type` naming object `id`, as net_send_all takes it.
  static std::vector<uint8_t> removed(uint8_t id) { return {PKT_OBJECT_REMOVED, id, 0, 0, 0, 0}; }
  static void queue(const std::vector<uint8_t>& m) { net_send_all(m.data(), static_cast<int>(m.size()), 0); }
  // Everything waiting at the peer, datagram by datagram.
  static std::vector<std::vector<uint8_t>> drain(WirePeer& p) {
    std::vector<std::vector<uint8_t>> got;
    for (std::vector<uint8_t> d; p.receive(d, nullptr, nullptr, 100);) got.push_back(d);
    return got;
  }
};

// One datagram of messages, each with this machine's id behind it.
std::vector<uint8_t> datagram(const std::vector<std::vector<uint8_t>>& messages) {
  return WirePeer::datagram(messages, OWN_ID);
}

// Peer 1 is heard at 1 s and then not until 13 s; peer 2 at 1 s and 9 s. Object 7 goes at 0 s,
// 8 at 3 s and 9 at 12.5 s (both flushed); a unit state and a removal of 10 wait to be flushed
// as peer 1 is heard again. Peer 1 gets the waiting datagram as everybody does, then 8 and 9
// directly; peer 2, heard 4 s before, only the waiting datagram.
TEST_F(CatchUp, APeerHeardAgainGetsWhatLeftSinceItsSilenceAndNothingTwice) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(3);
  Forget_Kept_Messages();
  queue(removed(7));
  net_flush();
  machine_advance_us(1'000'000);
  Heard_From(1);
  Heard_From(2);
  machine_advance_us(2'000'000);
  queue(removed(8));
  net_flush();
  machine_advance_us(6'000'000);
  Heard_From(2);
  machine_advance_us(3'500'000);
  queue(removed(9));
  net_flush();
  drain(one);
  drain(two);
  const std::vector<uint8_t> state = {PKT_KEEP_ALIVE, OWN_ID & 0xFF, OWN_ID >> 8};
  queue(state);
  queue(removed(10));
  EXPECT_EQ(Kept_Message_Count(), 4);

  machine_advance_us(500'000);
  Heard_From(2);
  Heard_From(1);
  const auto waiting = datagram({state, removed(10)});
  EXPECT_EQ(drain(one), (std::vector<std::vector<uint8_t>>{waiting, datagram({removed(8), removed(9)})}));
  EXPECT_EQ(drain(two), (std::vector<std::vector<uint8_t>>{waiting}));
}

// Nobody is heard from 1 s to 16 s; object 8 goes at 5 s and 9 at 17 s. A player added at 18 s
// gets both, directly: it was not in the roster when they went, and the world it was handed was
// made without them.
TEST_F(CatchUp, APlayerAddedAfterThisMachinesSilenceGetsWhatWentOutDuringIt) {
  WirePeer one(base, 1), late(base, 2);
  ASSERT_TRUE(one.bound() && late.bound());
  open_link(2);
  Forget_Kept_Messages();
  machine_advance_us(1'000'000);
  Heard_From(1);
  machine_advance_us(4'000'000);
  queue(removed(8));
  net_flush();
  machine_advance_us(11'000'000);
  Heard_From(1);  // silent as long, it is sent 8 again
  drain(one);
  machine_advance_us(1'000'000);
  queue(removed(9));
  net_flush();
  drain(one);
  machine_advance_us(1'000'000);
  RosterEntry joiner;
  joiner.state = PLAYER_IN_MISSION;
  joiner.id = OWN_ID + 5;
  net_slot_node(2, joiner.send_address);
  ASSERT_EQ(Add_Player(joiner), 2);
  EXPECT_EQ(drain(late), (std::vector<std::vector<uint8_t>>{datagram({removed(8), removed(9)})}));

  // Heard every second for longer than the drop time, this machine has no silence to make up
  // for: a player added then gets nothing, though object 10 went a second before.
  Remove_Player(2);
  for (int s = 0; s < 41; ++s) {
    machine_advance_us(1'000'000);
    Heard_From(1);
  }
  queue(removed(10));
  net_flush();
  machine_advance_us(1'000'000);
  Heard_From(1);
  drain(one);
  ASSERT_EQ(Add_Player(joiner), 2);
  EXPECT_TRUE(drain(late).empty());
}

}  // namespace
