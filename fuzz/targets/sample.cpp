// seeds: GAMEDATA/SOUND8/*.wav GAMEDATA/CUES/*.wav
#include "fuzz/harness.h"
#include "media/sounddrv.h"

FUZZ_FILE("sample.wav") {
  SampleRecord* record = Load_Sample_File("sample.wav");
  if (!record) return;
  // Every byte the record says it holds must be there.
  volatile uint32_t sum = 0;
  for (uint32_t i = 0; i < record->length; ++i) sum = sum + record->data[i];
  Free_Sample(record);
}
