// When a device's host sockets are worth reading. The program may poll a device thousands of
// times within one machine moment (a loop under the virtual clock); the sockets are read again
// only once machine time has moved, after the device sent something (the answer may come from
// this same machine at once), or after a little real time. What arrives meanwhile takes effect
// at the same machine time whichever turn reads it, and under the lockstep everything due by a
// moment is read when time reaches it.
#pragma once

#include <chrono>
#include <cstdint>

class SocketLook {
 public:
  // True when the sockets should be read now; the look then counts as made.
  bool due(int64_t now_us) {
    const auto real = std::chrono::steady_clock::now();
    if (now_us == at_us_ && !sent_ && real - real_ < STILL_INTERVAL) return false;
    at_us_ = now_us;
    real_ = real;
    sent_ = false;
    return true;
  }
  void sent() { sent_ = true; }
  // The next look is due whatever the times.
  void force() { at_us_ = -1; }

 private:
  static constexpr auto STILL_INTERVAL = std::chrono::microseconds(200);
  int64_t at_us_ = -1;
  std::chrono::steady_clock::time_point real_{};
  bool sent_ = false;
};
