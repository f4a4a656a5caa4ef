// The mission's message pump over one frame of a sixteen-player game: 400 units shared among
// the machines, each of the 15 others sending the states of a third of its 25 units (as the
// units' send timers spread them), in the datagrams its card would receive. Frames a second,
// and messages a second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "mission/dispatch.h"
#include "mission/mission.h"
#include "net/ipx.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/dpmi.h"
#include "tests/support/net_ports.h"
#include "tests/support/wire_peer.h"

namespace {

constexpr int PEERS = 15;
constexpr int UNITS = UnitField::kUnits;
constexpr int NODE = 8;
constexpr int STATES_PER_DATAGRAM = 6;  // 6 x (82 + 4) + 1 bytes fit the card's 542

struct Delivery {
  int node;
  std::vector<uint8_t> data;
};

// Puts a datagram into listen `slot` and completes it, as the card does.
void deliver(int slot, const Delivery& d) {
  uint8_t* p = ipx_packet_bytes(slot);
  if (!p) return;
  uint8_t* fragment = p + IpxPacket::HEADER;
  const int length = 34 + static_cast<int>(d.data.size());
  fragment[2] = static_cast<uint8_t>(length >> 8);
  fragment[3] = static_cast<uint8_t>(length);
  fragment[22] = static_cast<uint8_t>(d.node);
  std::memcpy(fragment + 34, d.data.data(), d.data.size());
  p[IpxPacket::IN_USE] = 0;
  p[IpxPacket::CODE] = 0;
}

void BM_process_messages_15_peers_400_units(benchmark::State& state) {
  UnitField field;
  for (int i = 0; i < UNITS; ++i) field.units[size_t(i)]->net_id = i + 1;
  MachineSettings s = machine_settings();
  s.net_port_base = test_port_base();
  machine_init(s);
  dpmi_init();
  if (ipx_init(IPX_SOCKET_BASE) != IPX_OK) {
    state.SkipWithError("no IPX card");
    return;
  }
  ipx_link = 1;
  play_mode = 1;
  game_mode = 2;
  roster_count = human_count = PEERS + 1;
  for (int i = 0; i <= PEERS; ++i) {
    roster[i].id = static_cast<int16_t>(i + 1);
    roster[i].state = PLAYER_IN_MISSION;
    roster[i].send_address[0] = static_cast<uint8_t>(NODE + i);
  }
  own_index = 0;
  own_id = 1;
  team_count = 2;
  Assign_Drones(0, own_index);

  // Three frames' worth of traffic: in frame f a peer sends its units whose id / 16 is f mod 3.
  std::vector<std::vector<Delivery>> frames(3);
  int per_frame = 0;
  for (int f = 0; f < 3; ++f) {
    for (int peer = 1; peer <= PEERS; ++peer) {
      std::vector<std::vector<uint8_t>> states;
      for (int id = 1; id <= UNITS; ++id) {
        if (id % (PEERS + 1) != peer || (id / (PEERS + 1)) % 3 != f) continue;
        BotNetState r;
        r.id = id;
        r.position = {100000 + 500 * id, 200000 + f, 0};
        std::vector<uint8_t> m(BOT_STATE_MESSAGE_BYTES);
        Encode_Bot_State(r, m.data());
        states.push_back(std::move(m));
        if (f == 0) ++per_frame;
        if (states.size() == STATES_PER_DATAGRAM) {
          frames[size_t(f)].push_back({NODE + peer, WirePeer::datagram(states, static_cast<uint16_t>(peer + 1))});
          states.clear();
        }
      }
      states.push_back({PKT_KEEP_ALIVE, static_cast<uint8_t>(peer + 1), 0});
      frames[size_t(f)].push_back({NODE + peer, WirePeer::datagram(states, static_cast<uint16_t>(peer + 1))});
    }
  }
  int64_t messages = 0;
  int frame = 0;
  for (auto _ : state) {
    const auto& traffic = frames[size_t(frame++ % 3)];
    for (size_t i = 0; i < traffic.size(); ++i) deliver(static_cast<int>(i) + 1, traffic[i]);
    frame_clock = rtl_clock();
    Process_Messages();
    messages += per_frame + PEERS;
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
  ipx_close_socket();
  dpmi_exit();
}
BENCHMARK(BM_process_messages_15_peers_400_units)->Unit(benchmark::kMicrosecond);

}  // namespace
