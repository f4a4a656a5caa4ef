// seeds:
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "machine/machine.h"

FUZZ_BYTES(data, size) {
  std::vector<ScriptCommand> commands;
  std::string error;
  // The whole input is parsed as script text; the commands and error message are dropped.
  parse_input_script(std::string(reinterpret_cast<const char*>(data), size), commands, error);
}
