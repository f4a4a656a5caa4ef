#include "frontend/options.h"

#include <cstdio>

#include "machine/dosfs.h"
#include "media/sound.h"
#include "media/sounddrv.h"
#include "platform/joystick.h"

int32_t control_preset = 2;
int32_t effects_volume_setting = 0;
int32_t music_volume_setting = 0;
int32_t voice_cues_on = 1;
int32_t briefing_voices_on = 1;

namespace {
int32_t* const SETTINGS[] = {&reverse_stereo,  &control_preset, &effects_volume_setting,
                             &music_volume_setting, &pitch_shift_on, &sound_sample_bits,
                             &voice_cues_on,   &briefing_voices_on, &joy_dead_zone};
}  // namespace

void Read_Options_Cfg() {
  FILE* f = dos_fopen("options.cfg", "rb");
  if (!f) return;
  uint8_t bytes[OPTIONS_CFG_BYTES];
  const bool whole = std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
  std::fclose(f);
  // A damaged file changes nothing rather than half the settings.
  if (!whole) return;
  for (int i = 0; i < 9; ++i) {
    const uint8_t* b = bytes + 4 * i;
    *SETTINGS[i] = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
}

void options_reset() {
  control_preset = 2;
  effects_volume_setting = music_volume_setting = 0;
  voice_cues_on = briefing_voices_on = 1;
}
