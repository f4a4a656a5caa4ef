// Part layout files (".ebt"): a count, then per part its position and orientation relative
// to the unit's origin, as the unit classes read them to place their parts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct EbtRecord {
  std::array<int32_t, 3> position{};  // x, y, z, 1024 to a map cell
  // axis0 x, y, z, then axis1 (forward), then axis2 (up); 1024 = 1.0
  std::array<int32_t, 9> orientation{1024, 0, 0, 0, 1024, 0, 0, 0, 1024};
};

// `count` is what the file claims; it may differ from the records written, as in damaged or
// hand-made files.
std::string encode_ebt(int32_t count, const std::vector<EbtRecord>& records);
inline std::string encode_ebt(const std::vector<EbtRecord>& records) {
  return encode_ebt(static_cast<int32_t>(records.size()), records);
}
bool write_ebt(const std::string& path, int32_t count, const std::vector<EbtRecord>& records);
inline bool write_ebt(const std::string& path, const std::vector<EbtRecord>& records) {
  return write_ebt(path, static_cast<int32_t>(records.size()), records);
}

// The starter layouts of the unit classes that read one ("beacon", "agun", "tank", "hover",
// "bull", "eb"), into "<bot_data_dir>\bot", each in its reader's record order.
bool write_starter_unit_layouts(const std::string& bot_data_dir);

}  // namespace datagen
