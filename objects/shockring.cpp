/*
 * Sends a raised band outward over the terrain height map from the ring's cell. Each Update grows
 * the radius and takes off the previous update's band. Until max_radius it then adds a new band,
 * whose height falls linearly toward zero, and moves the rumble onto the ring toward the camera.
 * At max_radius it only marks itself for removal.
 */
#include "objects/shockring.h"

#include <algorithm>
#include <cmath>

#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/terrain.h"

const int8_t ring_profile[7] = {1, 2, 2, 2, 1, 1, 1};

namespace {

constexpr int PROFILE_CELLS = 5;
constexpr int32_t RUMBLE_BIAS = 6;
constexpr int32_t RUMBLE_LOUDNESS = 70;

// (amplitude * (max - radius)) / max, truncated toward zero, as 16 bits.
int16_t scaled(int32_t amplitude, int32_t radius, int32_t max) {
  if (max == 0) return 0;
  // Worked: amplitude 20, radius 30, max 100 gives 20 * 70 / 100 = 14; the 64-bit product keeps
  // large amplitudes from overflowing.
  return static_cast<int16_t>(static_cast<int64_t>(amplitude) * (int64_t{max} - radius) / max);
}

}  // namespace

ShockRing::ShockRing(uint8_t amplitude_steps, uint8_t growth, int16_t maximum_radius, int32_t x, int32_t y,
                     int32_t z)
    : amplitude(amplitude_steps), speed(growth), max_radius(maximum_radius), sound_point{x, y, z} {
  position = {x, y, z};
  net_id = 0;
  remove = 0;
  radius = 0;
  if (world_lists[LIST_EFFECTS]) List_Push(this, world_lists[LIST_EFFECTS]);
  Request_Sound(SOUND_SHOCK_RING);
}

ShockRing::~ShockRing() {
  Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_SHOCK_RING);
}

void ShockRing::Update() {
  // The ring grows at least one cell per update: speed 64 with time_step 1024 gives 64, but speed
  // 4 with time_step 100 gives 400 >> 10 = 0, raised to 1.
  const int32_t step = std::max<int32_t>((int64_t{speed} * time_step) >> 10, 1);
  ring_radius = static_cast<int16_t>(ring_radius + step);
  // Subtracts a band at the last update's radius, using the last amplitude negated but scaled by
  // the new radius.
  if (applied_radius > 0) Apply_Ring(applied_radius, scaled(-applied_amplitude, ring_radius, max_radius));
  if (ring_radius < max_radius) {
    const FixVector toward_camera = vec_normalize_fast(vec_sub(camera.position, position));
    // ring_radius is counted in cells, and Apply_Ring maps position to cells by >> 10, hence the
    // shift here.
    sound_point = vec_add(position, vec_scale(toward_camera, int32_t{ring_radius} << 10));
    Play_Loop_Sound_3D(SOUND_SHOCK_RING, sound_point, &loop_sound, RUMBLE_BIAS, RUMBLE_LOUDNESS);
    Apply_Ring(ring_radius, scaled(amplitude, ring_radius, max_radius));
  } else {
    remove = 1;
  }
  applied_radius = ring_radius;
  applied_amplitude = amplitude;
}

void ShockRing::Apply_Ring(int32_t r, int16_t a) {
  const int32_t cx = (position.x >> 10) & TERRAIN_MASK, cy = (position.y >> 10) & TERRAIN_MASK;
  int32_t delta[PROFILE_CELLS];
  for (int i = 0; i < PROFILE_CELLS; ++i) delta[i] = ring_profile[i] * int32_t{a};
  // t is about r / sqrt 2, the diagonal where the column bands stop and the row bands take over.
  const auto t = static_cast<int32_t>(std::trunc(r * 0.707));
  auto lift = [&](int32_t i, int32_t x, int32_t y) {
    if (x < 0 || x > TERRAIN_MASK || y < 0 || y > TERRAIN_MASK) return;
    uint8_t& h = terrain_heights[y * TERRAIN_SIZE + x];
    h = static_cast<uint8_t>(std::clamp(int32_t{h} + delta[i], 0, 255));
  };
  // A midpoint circle thickened inward, cut at the diagonals so the octants do not overlap.
  int32_t x = 0, y = r, d = 3 - 2 * r;
  while (x <= y) {
    for (int i = 0; i < PROFILE_CELLS; ++i) {
      // For r = 10, t = 7: at x = 0 the band covers y = 10, 9, 8, 7 and skips 6.
      if (y - i < t) continue;
      lift(i, cx + x, cy + (y - i));
      lift(i, cx + x, cy - (y - i));
    }
    // The row bands: x is fixed within one step, so this is a test, not a loop.
    if (x != y && x < t)
      for (int i = 0; i < PROFILE_CELLS; ++i) {
        lift(i, cx + (y - i), cy + x);
        lift(i, cx - (y - i), cy + x);
      }
    // At x = 0 the mirrored column cx - x is the same cell, so it is skipped rather than lifted
    // twice.
    if (x != 0) {
      for (int i = 0; i < PROFILE_CELLS; ++i) {
        if (y - i < t) continue;
        lift(i, cx - x, cy + (y - i));
        lift(i, cx - x, cy - (y - i));
      }
      if (x != y && x < t)
        for (int i = 0; i < PROFILE_CELLS; ++i) {
          lift(i, cx + (y - i), cy - x);
          lift(i, cx - (y - i), cy - x);
        }
    }
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      y -= 1;
    }
    x += 1;
  }
}
