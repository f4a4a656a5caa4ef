// The intelligence screen: a live model of each unit type the player has met, turning beside
// its written report.
#pragma once

#include <cstdint>

#include "frontend/holo_panel.h"
#include "frontend/screen.h"
#include "platform/fixmath.h"

class Bot;

constexpr int NUM_INTEL_TYPES = 142;
constexpr int INTEL_TEXT_BYTES = 2000;
constexpr int32_t INTEL_FIRST_TYPE = 131;  // the first chassis, always known
// The frame time's ceiling (1/1024 s units): one keyframe a frame at most, however slow.
constexpr int32_t MAX_INTEL_SPEED = 32 * 1024;
// A whole turn of the spin (angle x 1024).
constexpr int32_t INTEL_SPIN_TURN = 4096 * 1024;

// Whether the spawn type has a report and a model on the screen.
bool Has_Intel_Entry(int32_t type);
// Where the type's model stands, per unit of distance (right, depth, up; 1024 = 1.0).
FixVector Intel_Placement(int32_t type);
// Marks the first chassis known and forgets every type without a report (on entering the screen).
void Forget_Unlisted_Types(uint8_t* seen);
// The known type after `from` going by `step` (+1 or -1) through 0..141, wrapping; `from`
// itself when no other is known.
int32_t Next_Known_Type(const uint8_t* seen, int32_t from, int32_t step);

class IntelScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  void Frame();
  void Build_Intel_Model(int32_t type);
  // The keyframe blend's step for one frame.
  void Advance_Animation();
  // The model's turn for one frame, whole turns dropped.
  void Advance_Spin();
  // Every 11th frame: the frame time from the clock ticks since the last measurement.
  void Count_Frame(int32_t now);

  char* texts[NUM_INTEL_TYPES] = {};
  int32_t current_type = INTEL_FIRST_TYPE;
  Bot* model = nullptr;
  FixVector placement = {0, 0, 0};
  int32_t distance = 3072;
  int32_t speed = 2048;
  int32_t frame_count = 0;
  int32_t measured_at = 0;
  HoloPictures pictures;
  int32_t spin = 0;
  int32_t previous_keyframe = 0, keyframe = 0, blend = 0;

 private:
  void click(int32_t button, bool fresh);
  void caption();
};

extern IntelScreen intel_screen;

// Back to the start state (tests and benchmarks).
void intel_reset();
