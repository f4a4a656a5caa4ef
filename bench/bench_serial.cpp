// The serial link between two COM ports of one machine joined by the stand-in null-modem
// cable (TCP on 127.0.0.1), on the virtual clock: a unit's state message (82 bytes) queued as
// fast as the link takes it for five machine seconds at 9600, 19200 and 38400 baud. Messages a
// machine second that arrive whole, and the real time the simulation takes.
#include <benchmark/benchmark.h>

#include <thread>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "machine/uart.h"
#include "net/net.h"
#include "net/serial.h"
#include "tests/support/serial_ports.h"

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
