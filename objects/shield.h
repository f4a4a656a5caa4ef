// Two equipment parts of a bot: the shield generator, a load counter that the owner fills with
// absorbed damage and drains again, and the reactor, which turns its level into power shares,
// heats with its output setting and trips back to safe settings when too hot for too long.
#pragma once

#include <cstdint>

#include "net/item_ids.h"
#include "objects/modelpart.h"

class ShieldGenerator : public ModelPart {
 public:
  ShieldGenerator();

  // Holds the load at 0 and above and pushes a full shield 1024 past its capacity once.
  void Update() override;
  // The shield part's box, without the exact polygon test.
  virtual int Hit_Box(FixVector p0, FixVector p1, FixVector* hit);

  // Capacity of the item, with the difficulty bonus outside a free-for-all network game.
  void Set_Type(int32_t item);
  void Fit_Bounds() { ModelPart::Fit_Bounds(); }

  // damage is the load, damage_limit the capacity (0: no shield).
  uint8_t overloaded = 0;
};

class Reactor : public ModelPart {
 public:
  Reactor();

  // Drive share, heating, cooling, the shown temperature and tripping.
  void Update() override;
  void Set_Type(int32_t item);

  int32_t output = 0;
  int32_t shield_share = 0;  // percent
  int32_t weapon_share = 0;  // percent
  int32_t drive_share = 0;   // output_setting - shield_share / 4 - weapon_share / 4
  int32_t output_setting = 100;  // percent
  int32_t temperature = 2000;
  int32_t overheat_time = 0;
  int32_t shown_temperature = 2000;
  int32_t item_id = 103;  // 0: no reactor
};
