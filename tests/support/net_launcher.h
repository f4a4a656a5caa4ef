// Runs several programs side by side on the stand-in network: the game (or the vdpeer tool) in
// start directories of their own, each on its slot of a port base this run alone uses, with
// their text logs, captures, input scripts and console output kept in their folders. Every
// program ends by itself (VD_QUIT_AFTER, or the tool's own time); one still running past the
// real-time limit is ended by its process id. Only 127.0.0.1 is used.
//
//   netlaunch::Launcher run(2);                        // slots 0 and 1, a fresh port base
//   run.add_start_dirs(starter);                       // copies of one start directory
//   run.start(0, VD_TEST_BINARY_DIR "/vandrake", {}, {"VD_QUIT_AFTER=30"});
//   ...
//   ASSERT_TRUE(run.wait(60)) << run.logs();           // real seconds
//
// A copied start directory's "dir.flt" is rewritten to name the copy, and its "vdrake.ini"
// gets "-handle PLAYERn" (n = slot + 1), so the machines tell their players apart.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/netwire.h"
#include "tests/support/net_ports.h"
#include "tools/datagen.h"
#include "tests/support/fixture_file.h"
#include "tests/support/start_dir.h"

namespace netlaunch {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int fresh_port_base() {
  static int runs = 0;
  return test_port_base(++runs);
}

class Launcher {
 public:
  explicit Launcher(int machines, const std::string& name = "vd_net")
      : port_base_(fresh_port_base()),
        pids_(size_t(machines), -1),
        status_(size_t(machines), -1),
        processor_seconds_(size_t(machines), 0) {
    static int runs = 0;
    root_ = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(root_);
    for (int i = 0; i < machines; ++i) fs::create_directories(dir(i));
  }
  ~Launcher() {
    kill_all();
    if (!std::getenv("VD_KEEP")) fs::remove_all(root_);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  int machines() const { return static_cast<int>(pids_.size()); }
  int port_base() const { return port_base_; }
  fs::path dir(int slot) const { return root_ / ("m" + std::to_string(slot)); }

  // Fills every machine's folder with a copy of the start directory `from`.
  bool add_start_dirs(const fs::path& from) {
    const std::string old_dos = datagen::dos_name_of_host_path(from.string());
    for (int i = 0; i < machines(); ++i) {
      if (!vd_test::copy_start_dir(from, dir(i))) return false;
      std::string flt = slurp(dir(i) / "dir.flt");
      const std::string new_dos = datagen::dos_name_of_host_path(dir(i).string());
      for (size_t at = 0; (at = flt.find(old_dos, at)) != std::string::npos; at += new_dos.size())
        flt.replace(at, old_dos.size(), new_dos);
      vd_test::write_fixture(dir(i) / "dir.flt", flt);
      vd_test::write_fixture(dir(i) / "vdrake.ini", "\r\n-handle PLAYER" + std::to_string(i + 1) + "\r\n", true);
    }
    return true;
  }

  // Writes the input script the machine of `slot` plays (VD_INPUT).
  void script(int slot, const std::string& text) { vd_test::write_fixture(dir(slot) / "script.txt", text); }

  // Starts `program` in the machine's folder: headless, its slot and the run's port base,
  // VD_TEXT_LOG=text.log, VD_CAPTURE=captures, the script when one was written, then `env`
  // ("NAME=value", which may override those); console output goes to console.log.
  bool start(int slot, const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    std::vector<std::string> vars = {"VD_DISPLAY=headless", "VD_NET_SLOT=" + std::to_string(slot),
                                     "VD_NET_PORT_BASE=" + std::to_string(port_base_), "VD_TEXT_LOG=text.log",
                                     "VD_CAPTURE=captures"};
    if (fs::exists(dir(slot) / "script.txt")) vars.push_back("VD_INPUT=script.txt");
    vars.insert(vars.end(), env.begin(), env.end());
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      if (::chdir(dir(slot).c_str()) != 0) ::_exit(127);
      std::FILE* out = std::freopen("console.log", "w", stdout);
      if (!out || ::dup2(::fileno(stdout), 2) < 0) ::_exit(127);
      for (const std::string& v : vars) ::putenv(const_cast<char*>(v.c_str()));
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    pids_[size_t(slot)] = pid;
    return true;
  }

  // Waits for every started program; past `real_seconds` the rest are ended. True when all
  // ended by themselves.
  bool wait(double real_seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    bool all_by_themselves = true;
    for (;;) {
      bool running = false;
      for (size_t i = 0; i < pids_.size(); ++i) {
        if (pids_[i] <= 0) continue;
        int status = 0;
        rusage usage{};
        const pid_t done = ::wait4(pids_[i], &status, WNOHANG, &usage);
        if (done == pids_[i]) {
          status_[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
          processor_seconds_[i] = seconds(usage.ru_utime) + seconds(usage.ru_stime);
          pids_[i] = -1;
        } else {
          running = true;
        }
      }
      if (!running) return all_by_themselves;
      if (std::chrono::steady_clock::now() > limit) {
        all_by_themselves = false;
        kill_all();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Stops the machine's program where it is, as a machine that stalls, and lets it go on.
  bool pause(int slot) { return signal(slot, SIGSTOP); }
  bool resume(int slot) { return signal(slot, SIGCONT); }

  // Exit code of the machine's program (-1 while running, or when it was ended).
  int exit_code(int slot) const { return status_[size_t(slot)]; }
  // Processor seconds (user and system) the machine's program used, once it has ended.
  double processor_seconds(int slot) const { return processor_seconds_[size_t(slot)]; }
  std::string console(int slot) const { return slurp(dir(slot) / "console.log"); }
  // Every machine's console, for a failing test's message.
  std::string logs() const {
    std::string all;
    for (int i = 0; i < machines(); ++i) all += "--- machine " + std::to_string(i) + "\n" + console(i);
    return all;
  }

 private:
  bool signal(int slot, int sig) { return pids_[size_t(slot)] > 0 && ::kill(pids_[size_t(slot)], sig) == 0; }
  void kill_all() {
    for (size_t i = 0; i < pids_.size(); ++i) {
      if (pids_[i] <= 0) continue;
      ::kill(pids_[i], SIGKILL);
      int status = 0;
      ::waitpid(pids_[i], &status, 0);
      pids_[i] = -1;
    }
  }

  fs::path root_;
  int port_base_;
  std::vector<pid_t> pids_;
  std::vector<int> status_;
  std::vector<double> processor_seconds_;
};

}  // namespace netlaunch
