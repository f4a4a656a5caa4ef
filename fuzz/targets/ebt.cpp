// seeds:
#include "fuzz/harness.h"
#include "units/layout.h"

// As the classes read it: the body's record, then as many part records as the count asks
// for, held to the unit's own number of parts.
FUZZ_FILE("layout.ebt") {
  constexpr int32_t PARTS = 50;
  ModelPart body, parts[PARTS];
  PartLayoutFile file;
  if (!file.Open("layout.ebt")) return;
  file.Read_Pivot(body);
  const int32_t count = file.Count() < 0 ? 0 : (file.Count() > PARTS ? PARTS : file.Count());
  for (int32_t i = 0; i < count; ++i) file.Read_Part(parts[i]);
  // Readers whose pivot comes later take records as the file holds them.
  ModelPart unpivoted;
  file.Read_Unpivoted(unpivoted);
}
