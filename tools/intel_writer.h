// The intelligence reports "GAMEDATA\text\intel<type>.txt", one per unit type the intelligence
// screen shows: what the unit is, how it fights and how to beat it.
#pragma once

#include <string>
#include <vector>

namespace datagen {

struct IntelReport {
  int type;           // spawn type
  std::string text;   // lines of about 34 characters at most, CR LF between them
};

// The starter reports, one for every type with an entry on the screen.
std::vector<IntelReport> starter_intel_reports();
// Writes each report under data_folder\text.
bool write_intel_reports(const std::string& data_folder);

}  // namespace datagen
