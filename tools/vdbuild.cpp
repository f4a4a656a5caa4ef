// Writes the starter data set: vdbuild <start directory>
#include <cstdio>

#include "tools/datagen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vdbuild <start directory>\n");
    return 2;
  }
  if (!datagen::build_starter_data(argv[1])) return 1;
  std::printf("starter data written to %s\n", argv[1]);
  return 0;
}
