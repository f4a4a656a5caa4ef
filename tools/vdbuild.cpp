// Writes the starter data set: vdbuild <start directory>. vdbuild --missions prints the table
// of the starter missions (tools/MISSIONS.md) from their design records.
#include <cstdio>
#include <cstring>

#include "tools/datagen.h"
#include "tools/mission_design.h"

namespace {
constexpr const char* USAGE = "usage: vdbuild <start directory> | vdbuild --missions | vdbuild --help\n";
}

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--missions") == 0) {
    std::fputs(datagen::missions_table().c_str(), stdout);
    return 0;
  }
  // A mistyped option must not become a folder full of starter data.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (!datagen::build_starter_data(argv[1])) return 1;
  std::printf("starter data written to %s\n", argv[1]);
  return 0;
}
