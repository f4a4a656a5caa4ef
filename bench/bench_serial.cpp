// The serial link between two COM ports of one machine joined by the stand-in null-modem
// cable (TCP on 127.0.0.1), on the virtual clock: a unit's state message (82 bytes) queued as
// fast as the link takes it for five machine seconds at 9600, 19200 and 38400 baud. Messages a
// machine second that arrive whole, and the real time the simulation takes.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "net/serial.h"
#include "tests/support/fixture_file.h"
#include "tests/support/net_launcher.h"
#include "tests/support/net_script.h"
#include "tests/support/serial_ports.h"
#include "tools/datagen.h"

namespace {

constexpr int MACHINE_SECONDS = 5;

void BM_serial_link_state_messages(benchmark::State& state) {
  const int32_t baud = static_cast<int32_t>(state.range(0));
  double received = 0;
  for (auto _ : state) {
    const int cable = free_tcp_port();
    MachineSettings s = headless_machine();
    s.pacing = false;
    s.com[0] = "connect:" + local(cable);
    s.com[1] = "listen:" + local(cable);
    machine_init(s);
    net_reset();
    serial_com_index = 0;
    serial_baud = baud;
    serial_open();
    ComKitPort* far = open_kit_port(1, baud);
    wait_machine([&] { return comkit_carrier(far) == 1 && comkit_carrier(serial_port) == 1; }, 3000);
    serial_link = 1;
    // The other end is the link of this machine too: what COM2 receives goes back out of it
    // unread, so only COM1's sends are counted, at COM2's frame reader.
    uint8_t message[BOT_STATE_MESSAGE_BYTES];
    for (int i = 0; i < BOT_STATE_MESSAGE_BYTES; ++i) message[i] = uint8_t(i * 37 + 11);
    message[0] = 0;
    int frames = 0;
    size_t marker = 0;
    const int64_t end = machine_time_us() + int64_t(MACHINE_SECONDS) * 1000000;
    while (machine_time_us() < end) {
      if (uart_tx_pending(0) < 32) net_send_all(message, BOT_STATE_MESSAGE_BYTES, 0);
      for (int b = comkit_read(far); b >= 0; b = comkit_read(far)) {
        // End markers: AAh 00h after an even run of escaped AAh bytes.
        if (b == 0xAA) {
          ++marker;
        } else {
          if (b == 0x00 && marker % 2 == 1) ++frames;
          marker = 0;
        }
      }
      rtl_delay(1);
      std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
    received += frames;
    serial_link = 0;
    net_reset();
    machine_shutdown();
  }
  state.counters["messages_per_machine_s"] = received / (MACHINE_SECONDS * double(state.iterations()));
}
BENCHMARK(BM_serial_link_state_messages)->Arg(9600)->Arg(19200)->Arg(38400)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// --- The whole program ---
// Two copies of the program on a null-modem cable at one rate, in lockstep on the virtual clock:
// each player sets the rate on the login's link page, logs in over the cable, and both play an
// anarchy mission. Lockstep runs repeat, so the messages of the mission's own seconds are those
// of a run quit late less those of the same run quit early: the messages the two machines sent
// a machine second of the mission, together and each.

namespace mission_run {

namespace fs = std::filesystem;
using netgame::click_at;

// The mission starts about 24 machine seconds in; from 25 s each player walks on and holds the
// primary fire to the end.
constexpr int EARLY_QUIT = 30, LATE_QUIT = 50;
constexpr const char* FIGHT = "25 key Up down\n25 mouse left down\n";

// The login's link page: "Options", a rate, "Return To Login".
constexpr netgame::Point LINK_PAGE{311, 252}, LINK_PAGE_BACK{320, 357}, SERIAL_LOGIN{311, 146};
netgame::Point rate_button(int baud) { return {199, baud == 9600 ? 218 : baud == 19200 ? 240 : 263}; }

std::string script(int slot, int baud) {
  const netgame::Point rate = rate_button(baud);
  // The two click "Login to Serial Game" apart, so their login bytes differ.
  return std::string(netgame::TO_LOGIN) + click_at(4, LINK_PAGE.x, LINK_PAGE.y) + click_at(4.6, rate.x, rate.y) +
         click_at(5.2, LINK_PAGE_BACK.x, LINK_PAGE_BACK.y) +
         click_at(slot == 0 ? 5.8 : 6.5, SERIAL_LOGIN.x, SERIAL_LOGIN.y) + netgame::anarchy_round(FIGHT);
}

// The messages a machine sent in its mission: over the serial link each goes as a frame of its
// own, which its "-debug" statistics count ("ACTUAL: <sent> <received>", the mission's frames).
bool mission_messages_sent(const fs::path& dir, long& sent) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "stats.log") continue;
    std::ifstream in(entry.path());
    long received = 0;
    for (std::string line; std::getline(in, line);)
      if (std::sscanf(line.c_str(), "ACTUAL: %ld %ld", &sent, &received) == 2) return true;
  }
  return false;
}

// Runs the two machines to `quit` machine seconds; the messages both sent in the mission.
bool play(const fs::path& starter, int baud, int quit, long& sent) {
  netlaunch::Launcher run(2, "vd_bench_serial");
  if (!run.add_start_dirs(starter)) return false;
  const int cable = free_tcp_port();
  const std::string ends[2] = {"VD_COM2=listen:" + local(cable), "VD_COM2=connect:" + local(cable)};
  for (int slot = 0; slot < 2; ++slot) {
    if (!vd_test::fixture_written(run.dir(slot) / "vdrake.ini", "-debug\r\n", true)) return false;
    run.script(slot, script(slot, baud));
    if (!run.start(slot, VD_BENCH_BINARY_DIR "/vandrake", {},
                   {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(quit), "VD_NET_SYNC=2", ends[slot]}))
      return false;
  }
  if (!run.wait(600)) return false;
  sent = 0;
  for (int slot = 0; slot < 2; ++slot) {
    long own = 0;
    if (!mission_messages_sent(run.dir(slot), own)) return false;
    sent += own;
  }
  return true;
}

}  // namespace mission_run

void BM_serial_anarchy_mission_messages(benchmark::State& state) {
  using namespace mission_run;
  const int baud = static_cast<int>(state.range(0));
  const fs::path starter = fs::temp_directory_path() / ("vd_bench_serial_starter_" + std::to_string(::getpid()));
  fs::remove_all(starter);
  datagen::build_starter_data(starter.string());
  double sent = 0;
  for (auto _ : state) {
    long early = 0, late = 0;
    if (!play(starter, baud, EARLY_QUIT, early) || !play(starter, baud, LATE_QUIT, late)) {
      state.SkipWithError("a run of the program failed");
      break;
    }
    sent += double(late - early);
  }
  fs::remove_all(starter);
  const double seconds = double(LATE_QUIT - EARLY_QUIT) * double(std::max<int64_t>(1, state.iterations()));
  state.counters["messages_per_s"] = sent / seconds;
  state.counters["messages_per_s_each"] = sent / seconds / 2;
}
BENCHMARK(BM_serial_anarchy_mission_messages)
    ->Arg(9600)
    ->Arg(19200)
    ->Arg(38400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
