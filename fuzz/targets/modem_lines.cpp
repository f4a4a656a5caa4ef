// seeds:
// A modem's reply line as the modem dialogue judges it, and a command line as the stand-in
// modem reads it.
#include <string>

#include "fuzz/harness.h"
#include "machine/hayes.h"
#include "net/modem.h"

FUZZ_BYTES(data, size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  int32_t rate = 0;
  const char* shown = nullptr;
  modem_result_of_line(line.c_str(), &rate, &shown);
  hayes_read_command(line);
}
