// seeds:
// What the far end of a stand-in serial port sends over TCP: records, and the settings that
// name far ends and the phone book.
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "machine/comwire.h"

FUZZ_BYTES(data, size) {
  std::vector<uint8_t> in(data, data + size);
  ComRecord r;
  for (int i = 0; i < 1000 && com_take_record(in, r) == 1; ++i) {
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  ComFarEnd far;
  com_parse_far_end(text, far);
  std::vector<PhoneBookEntry> book;
  com_parse_phonebook(text, book);
}
