// The ground wave of a nuclear blast: a ring that runs outward over the height map from the
// blast point, lifting the cells it passes, with a rumble that follows the part of the ring
// nearest the camera. It draws nothing itself: the terrain shows it.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "objects/gameobject.h"

// The ring's cross-section from the outer edge inward; the last two are spare.
extern const int8_t ring_profile[7];

class ShockRing : public GameObject {
 public:
  // Lists itself among the effects and holds the rumble.
  ShockRing(uint8_t amplitude_steps, uint8_t growth, int16_t maximum_radius, int32_t x, int32_t y, int32_t z);
  ~ShockRing() override;

  void Update() override;
  void Draw() override {}

  // Adds a band of radius r cells and signed amplitude a to the height map around the ring's
  // cell, clamped to 0..255; cells off the map are left alone.
  void Apply_Ring(int32_t r, int16_t a);

  int16_t amplitude;
  int16_t applied_amplitude = 0;
  uint8_t speed;
  int16_t ring_radius = 1;
  int16_t applied_radius = 0;
  int16_t max_radius;
  FixVector sound_point;
  LoopSoundHandle loop_sound{};
};
