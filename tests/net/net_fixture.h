// A machine of slot 0 on the stand-in network with its IPX driver open, and peers in the same
// process (tests/support/wire_peer.h) on the other slots.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "machine/ipx.h"
#include "machine/machine.h"
#include "net/ipx.h"
#include "net/net.h"
#include "net/session.h"
#include "platform/dpmi.h"
#include "tests/support/net_ports.h"
#include "tests/support/reset.h"
#include "tests/support/test_support.h"
#include "tests/support/wire_peer.h"

constexpr uint16_t TEST_SOCKET = 0x6900;

// The exit code with which `step` ends the program, or -1 when it returns.
template <typename Step>
int exit_code_of(Step step) {
  struct ExitCalled : std::runtime_error {
    int code;
    explicit ExitCalled(int c) : std::runtime_error("exit"), code(c) {}
  };
  rtl_set_exit_hook([](int code) { throw ExitCalled(code); });
  int code = -1;
  try {
    step();
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  rtl_set_exit_hook(nullptr);
  return code;
}
constexpr uint16_t OWN_ID = 0x0107;

class NetMachine : public testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    MachineSettings s = headless_machine();
    s.net_port_base = base;
    machine_init(s);
    dpmi_init();
  }
  void TearDown() override {
    reset_modules();
    dpmi_exit();
    machine_shutdown();
  }

  // The IPX link up, with `humans` humans in the roster: this machine (slot 0) first, then
  // slots 1, 2, ...
  void open_link(int humans) {
    ASSERT_EQ(ipx_init(TEST_SOCKET), IPX_OK);
    ipx_socket_open = 1;
    ipx_link = 1;
    play_mode = 1;
    own_id = OWN_ID;
    own_index = 0;
    human_count = humans;
    roster_count = humans;
    for (int i = 0; i < humans; ++i) {
      net_slot_node(i, roster[i].send_address);
      roster[i].id = static_cast<int16_t>(OWN_ID + i);
      roster[i].state = 7;
    }
  }

  // Lets what the peers sent reach the card's listens.
  static void arrive() {
    usleep(30000);
    ipx_pump();
  }

  int base = test_port_base();
};
