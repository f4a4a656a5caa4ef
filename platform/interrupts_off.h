// Interrupts off for a scope, for code that shares data with an interrupt handler; they come
// back on only when they were on.
#pragma once

#include "machine/machine.h"

class InterruptsOff {
 public:
  InterruptsOff() : was_on_(machine_interrupts_enabled()) { machine_disable_interrupts(); }
  ~InterruptsOff() {
    if (was_on_) machine_enable_interrupts();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool was_on_;
};
