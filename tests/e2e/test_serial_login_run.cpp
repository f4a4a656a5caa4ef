// Two copies of the real program on a null-modem cable (COM2, over TCP on 127.0.0.1, in
// lockstep on the virtual clock): each player opens "Login to Serial Game"; both wait for the
// other, order the two names alike and reach the setup screen with the same roster.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/net_launcher.h"
#include "tests/support/program_run.h"
#include "tests/support/serial_ports.h"
#include "tests/support/starter_cache.h"

namespace {

namespace fs = std::filesystem;
using programrun::frames_at;
using programrun::LoggedText;

// The intro skipped, the station's communications terminal opens the login; from the corner
// (10, 10) to "Login to Serial Game" (311, 146) at `t`.
std::string to_serial_login(double t) {
  char s[300];
  std::snprintf(s, sizeof s,
                "0.2 key Escape down\n1 key Escape up\n1.5 mouse move -2000 -2000\n2.5 mouse move 638 404\n"
                "3 mouse left down\n3.1 mouse left up\n%.2f mouse move -2000 -2000\n%.2f mouse move 602 272\n"
                "%.2f mouse left down\n%.2f mouse left up\n",
                t, t + 0.05, t + 0.1, t + 0.2);
  return s;
}

// The texts of a frame at one x, top to bottom.
std::vector<std::string> column(const std::vector<LoggedText>& log, int x, int colour, int frame) {
  std::map<int, std::string> by_y;
  for (const LoggedText& t : log)
    if (t.frame == frame && t.x == x && t.colour == colour) by_y[t.y] = t.text;
  std::vector<std::string> out;
  for (const auto& [y, text] : by_y) out.push_back(text);
  return out;
}

// The setup screen's roster rows (x 219, every 19 pixels from y 85) in the last frame with any.
std::vector<std::string> setup_rows(const std::vector<LoggedText>& log) {
  int frame = 0;
  for (const LoggedText& t : log)
    if (t.x == 219 && t.y >= 85 && (t.y - 85) % 19 == 0 && t.y < 85 + 19 * 16) frame = t.frame;
  std::map<int, std::string> by_row;
  for (const LoggedText& t : log)
    if (t.frame == frame && t.x == 219 && t.y >= 85 && (t.y - 85) % 19 == 0 && t.y < 85 + 19 * 16) by_row[t.y] = t.text;
  std::vector<std::string> out;
  for (const auto& [y, text] : by_row) out.push_back(text);
  return out;
}

TEST(SerialLoginRun, TwoMachinesOnACableLogInAndReachTheSetupScreenAlike) {
  netlaunch::Launcher run(2, "vd_serial_login");
  const fs::path starter = fs::path(VD_TEST_BINARY_DIR) / ("serial_login_starter_" + std::to_string(::getpid()));
  fs::remove_all(starter);
  ASSERT_TRUE(vd_test::install_starter_data(starter));
  ASSERT_TRUE(run.add_start_dirs(starter));
  fs::remove_all(starter);
  const int cable = free_tcp_port();
  // The players click a little apart, so their login bytes differ.
  run.script(0, to_serial_login(4.0));
  run.script(1, to_serial_login(4.7));
  const std::string ends[2] = {"VD_COM2=listen:" + local(cable), "VD_COM2=connect:" + local(cable)};
  for (int slot = 0; slot < 2; ++slot)
    ASSERT_TRUE(run.start(slot, VD_TEST_BINARY_DIR "/vandrake", {},
                          {"VD_CLOCK=virtual", "VD_QUIT_AFTER=10", "VD_NET_SYNC=2", ends[slot]}));
  ASSERT_TRUE(run.wait(240)) << run.logs();
  std::vector<std::string> names[2], rows[2];
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const auto log = programrun::read_text_log(run.dir(slot) / "text.log");
    const std::vector<int> waiting = frames_at(log, 200, 160, 252, "WAITING FOR OTHER PLAYER TO LOGIN");
    ASSERT_FALSE(waiting.empty()) << run.logs();
    // The ordered names, drawn once the login is done, then the setup screen's rows.
    int named = 0;
    for (const LoggedText& t : log)
      if (t.x == 160 && t.y == 120 && t.colour == 47 && t.frame > waiting[0]) named = t.frame;
    ASSERT_GT(named, 0) << run.logs();
    names[slot] = column(log, 160, 47, named);
    rows[slot] = setup_rows(log);
  }
  ASSERT_EQ(names[0].size(), 2u);
  EXPECT_EQ(names[0], names[1]);
  EXPECT_NE(names[0][0], names[0][1]);
  // The setup screen's roster rows, last drawn, are the same two on both machines.
  EXPECT_EQ(rows[0].size(), 2u) << run.logs();
  EXPECT_EQ(rows[0], rows[1]);
}

}  // namespace
