// ScriptedBot: what the ground and the flying unit bases share. Both run one AI: a dispatcher
// on the AI mode and, in the default mode, the bot script line by line; both place, draw and
// hit-test their plain body alike and fire their death events once. Each base moves, steers,
// waits and evades in its own way, and the few places where the flying units' AI differs are
// named here.
#pragma once

#include <cstdint>

#include "objects/bot.h"

// Units keep x and y in this range (5120 inside the network records' 0x7F000).
constexpr int32_t UNIT_MAP_MIN = 5120;
constexpr int32_t UNIT_MAP_MAX = 0x7E400;

// wait_timer of a timed AI state without a limit.
constexpr int32_t WAIT_FOREVER = 999999;

class ScriptedBot : public Bot {
 public:
  void Draw() override;
  void Place_Parts() override;
  void Run_AI() override;

  virtual void Default_Behaviour() = 0;
  // A drone's mode 0: it steers toward the destination its owner sent while the line moves.
  virtual void Follow_Script();
  virtual void Go_To_Waypoint();
  virtual void Evade() = 0;
  virtual void Wander();
  virtual void Steer_To(int32_t speed) = 0;
  virtual void Wait() = 0;
  virtual void Mode_Two_Behaviour();
  virtual void Follow_Terrain() = 0;

  int32_t destination_distance = 0;  // measured by the last steering step
  int32_t waypoint = 0;  // of the current move; stored, not read
  uint8_t step_done = 0;  // the current script command has finished
  int32_t arrived = 0;
  int32_t wait_timer = 0;  // countdown of timed AI states; WAIT_FOREVER = no limit

 protected:
  // The start both bases share: at the origin, intact, in the default mode on script 1, line 1,
  // simulated here, skill 6.
  ScriptedBot();

  // One frame of the script in the default mode. A P command raises `marker`, the path
  // marker of the unit's base.
  void Run_Script(int32_t& marker);
  // Held inside the map, then the network state filled and its timer run: the opening of
  // every frame update.
  void Hold_And_Sync();
  // The body's segment test and, when it is met by a real shot, the hit report.
  int Body_Hit(FixVector p0, FixVector p1, FixVector* hit);

  // A drone in the default mode follows its owner over any link, not only over IPX.
  bool follows_owner_on_any_link_ = false;
};
