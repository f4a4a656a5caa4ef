// The real program dials a modem from the multi-player login as a player would: the number
// asked for, the modem checked, the call made to a far modem that answers (played by this
// test over TCP on 127.0.0.1), and on to the serial login.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/comwire.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/serial_ports.h"

namespace {

using namespace programrun;

// A far modem: takes one call, answers it at 14400 once the caller's greeting is in, and
// holds the line until the test ends (at most 60 s of real time).
class AnsweringModem {
 public:
  explicit AnsweringModem(int port) {
    listening_ = listener_.listen("127.0.0.1", port);
    thread_ = std::thread([this] { serve(); });
  }
  ~AnsweringModem() {
    stop_ = true;
    thread_.join();
  }
  bool listening() const { return listening_; }
  bool answered() const { return answered_; }

 private:
  void serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    TcpStream call;
    std::vector<uint8_t> in;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (!call.is_open()) {
        const int fd = listener_.accept();
        if (fd >= 0) call.adopt(fd);
      } else if (!answered_) {
        ComRecord hello;
        if (!call.read(in)) break;
        if (com_take_record(in, hello) == 1 && hello.kind == ComRecord::Hello) {
          std::vector<uint8_t> answer;
          com_put_record(answer, ComRecord{ComRecord::Answer, hello.time_us, {0x40, 0x38, 0, 0}});
          call.write(answer);
          answered_ = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  TcpListener listener_;
  bool listening_ = false;
  std::atomic<bool> stop_{false}, answered_{false};
  std::thread thread_;
};

class ModemRun : public ProgramRun {};

TEST_F(ModemRun, DiallingFromTheLoginReachesTheFarModemAndGoesOnToTheSerialLogin) {
  const int far = free_tcp_port();
  AnsweringModem modem(far);
  ASSERT_TRUE(modem.listening());
  const std::string com2 = "modem:" + local(free_tcp_port());
  const std::string book = "5550100=" + local(far);
  ScopedEnv no_ipx("VD_IPX", "off");
  ScopedEnv port("VD_COM2", com2.c_str());
  ScopedEnv phonebook("VD_PHONEBOOK", book.c_str());
  std::ofstream(start_ / "vdrake.ini") << "-ipxgame\n-handle ACE\n";
  // The quick start's search finds no driver and leaves the login; from the corner (10, 10) to
  // "Dial Modem" (300, 182), a click, and the number typed.
  std::string script = std::string(VD_SKIP_INTRO) +
                       "4 mouse move -2000 -2000\n4.5 mouse move 580 344\n5 mouse left down\n5.1 mouse left up\n";
  const std::string number = "5550100";
  for (size_t i = 0; i < number.size(); ++i) {
    const double at = 6 + 0.2 * double(i);
    script += std::to_string(at) + " key " + number[i] + " down\n" + std::to_string(at + 0.1) + " key " + number[i] +
              " up\n";
  }
  script += "8 key Return down\n8.1 key Return up\n";
  ASSERT_EQ(run(script, 14), 0) << console_;
  EXPECT_TRUE(modem.answered());
  const auto log = text_log();
  const std::vector<int> verifying = frames_at(log, 240, 220, 47, "Please Wait, Verifying Modem");
  const std::vector<int> dialling = frames_at(log, 240, 235, 47, "DIALING 5550100");
  const std::vector<int> waiting = frames_at(log, 240, 250, 47, "Waiting for Connection");
  ASSERT_EQ(verifying.size(), 1u) << console_;
  ASSERT_EQ(dialling.size(), 1u);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_LT(verifying[0], dialling[0]);
  EXPECT_LE(dialling[0], waiting[0]);
  // The serial login then waits for the far machine, which never logs in.
  const std::vector<int> login = frames_at(log, 200, 160, 252, "WAITING FOR OTHER PLAYER TO LOGIN");
  ASSERT_FALSE(login.empty()) << console_;
  EXPECT_LT(waiting[0], login[0]);
}

}  // namespace
