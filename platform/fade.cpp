/*
 * Runs full-screen palette flashes back to the normal palette: each starter fills fade_palette
 * with a flash, copies palette into fade_target and sets fade_time. palette_fade_step, called each
 * frame, then moves fade_palette toward fade_target, spends 2 * time_step and shows palette again
 * once no time remains.
 */
#include "platform/fade.h"

#include <algorithm>
#include <cstring>

#include "platform/video.h"

uint8_t fade_palette[768];
uint8_t fade_target[768];
int32_t fade_time = 0;

// Defined here until the mission runtime, which measures it, takes it over.
int32_t time_step = 512;

namespace {
constexpr int32_t TINT_TIME = 0x4000;
constexpr int32_t BRIGHTEN_TIME = 0x5000;
constexpr int MAX_COMPONENT = 63;

int32_t clamp_time(int64_t t) { return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); }
}  // namespace

void palette_fade_white(int32_t length) {
  // The product is taken in 64 bits and clamped, so a huge length saturates; length 10 gives
  // 10240, ten steps at time_step 512.
  fade_time = clamp_time(int64_t(length) * 1024);
  std::memset(fade_palette, MAX_COMPONENT, sizeof fade_palette);
  std::memcpy(fade_target, palette, sizeof fade_target);
}

void palette_fade_tint() {
  fade_time = TINT_TIME;
  for (int i = 0; i < 768; ++i) fade_palette[i] = static_cast<uint8_t>(std::min(palette[i] + 16, MAX_COMPONENT));
  std::memcpy(fade_target, palette, sizeof fade_target);
}

void palette_fade_brighten() {
  fade_time = BRIGHTEN_TIME;
  // Starts from fade_palette's current contents: red goes halfway to 63, green a quarter of the
  // way, and blue is left as it is.
  for (int i = 0; i < 768; i += 3) {
    int red = fade_palette[i], green = fade_palette[i + 1];
    fade_palette[i] = static_cast<uint8_t>(std::min(red + (MAX_COMPONENT - red) / 2, MAX_COMPONENT));
    fade_palette[i + 1] = static_cast<uint8_t>(std::min(green + (MAX_COMPONENT - green) / 4, MAX_COMPONENT));
  }
  std::memcpy(fade_target, palette, sizeof fade_target);
}

void palette_fade_step() {
  if (fade_time <= 0) {
    fade_time = 0;
    return;
  }
  for (int i = 0; i < 768; ++i) {
    int c = fade_palette[i], t = fade_target[i];
    // A component within 1 of its target stays put, so the two-unit steps never overshoot.
    if (c > t + 1) c -= 2;
    if (c < t - 1) c += 2;
    fade_palette[i] = static_cast<uint8_t>(c);
  }
  fade_time = clamp_time(int64_t(fade_time) - 2 * int64_t(time_step));
  if (fade_time > 0) {
    set_palette(fade_palette);
  } else {
    fade_time = 0;
    set_palette(palette);
  }
}

void fade_reset() {
  std::memset(fade_palette, 0, sizeof fade_palette);
  std::memset(fade_target, 0, sizeof fade_target);
  fade_time = 0;
  time_step = 512;
}
