// A step run in a child process that is killed, as a power cut would stop the program, just
// before its k-th change to the disk (a file made or emptied, committed, renamed or removed).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "machine/dosfs.h"

namespace powercut {

inline int& changes_left() {
  static int left = 0;
  return left;
}

inline void cut_power() {
  if (--changes_left() == 0) raise(SIGKILL);
}

// Runs `step` in a child cut off before its k-th change. True when the child was cut off; false
// when it ran through, which the test fails unless `step` returned true.
inline bool cut_before_change(int k, const std::function<bool()>& step) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    changes_left() = k;
    dosfs_set_change_hook(cut_power);
    _exit(step() ? 0 : 3);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
  return killed;
}

}  // namespace powercut
