// seeds: hmiset.cfg
#include "fuzz/harness.h"
#include "platform/ini.h"

FUZZ_FILE("hmiset.cfg") {
  IniFile ini;
  // A file that does not open ends the input.
  if (!ini_open(ini, "hmiset.cfg")) return;
  for (const char* section : {"DIGITAL", "MIDI"}) {
    // A missing section is skipped and the other is still looked for.
    if (!ini_find_section(ini, section)) continue;
    for (const char* key : {"DeviceID", "DevicePort", "DeviceDMA", "DeviceIRQ"}) {
      int32_t value = 0;
      // Each key starts from 0, and the result is not used.
      ini_get_int(ini, key, &value);
    }
  }
  ini_close(ini);
}
