// Every front-end test starts from the program's start state and puts it back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/squad.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/weapons.h"
#include "tests/support/test_support.h"
#include "units/factory.h"

class FrontEndTest : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    reset_all();
  }
  void TearDown() override { reset_all(); }

  static void reset_all() {
    frontend_reset();
    net_reset();
    unit_factory_reset();
    unlimited_ammo = 0;
    events_reset();
    local_team = 0;
  }
};
