/*
 * Encodes a part layout as the count followed by each record's three position words and nine
 * orientation words, in record order; write_ebt passes those bytes to write_file.
 */
#include "tools/ebt_writer.h"

#include "platform/bytes.h"
#include "tools/datagen.h"

namespace datagen {

std::string encode_ebt(int32_t count, const std::vector<EbtRecord>& records) {
  std::string out;
  le::put_i32(out, count);
  for (const EbtRecord& r : records) {
    for (int32_t v : r.position) le::put_i32(out, v);
    for (int32_t v : r.orientation) le::put_i32(out, v);
  }
  return out;
}

bool write_ebt(const std::string& path, int32_t count, const std::vector<EbtRecord>& records) {
  return write_file(path, encode_ebt(count, records));
}

}  // namespace datagen
