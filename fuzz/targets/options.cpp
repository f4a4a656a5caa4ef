// seeds:
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "machine/dosfs.h"
#include "game/startup.h"

// The input is "vdrake.ini", then after its first zero byte the command line, one word after
// each further zero byte.
FUZZ_BYTES(data, size) {
  const uint8_t* end = data + size;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  fuzz_write("vdrake.ini", data, split ? size_t(split - data) : size);
  std::vector<std::string> words = {"vandrake"};
  if (split) {
    for (const uint8_t* p = split + 1; p <= end; ++p) {
      const uint8_t* stop = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
      if (!stop) stop = end;
      words.emplace_back(reinterpret_cast<const char*>(p), size_t(stop - p));
      p = stop;
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  reset_options();
  FILE* ini = dos_fopen("vdrake.ini", "r");
  read_options(ini, int(words.size()), argv.data());
  if (ini) std::fclose(ini);
}
