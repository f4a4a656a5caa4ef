/*
 * Encodes the squad's binary files as little-endian records: saved games, save names, bot designs
 * and per-mission equipment lists. Each `write_*` function encodes into a string and writes it in
 * one binary stream. `write_starter_designs` combines them to lay down two design files and three
 * custom missions' equipment.
 */
#include "tools/save_writer.h"

#include <filesystem>
#include <fstream>

#include "platform/bytes.h"

namespace datagen {

namespace {
bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // The result reflects the stream state after the write; opening also truncates any existing
  // file.
  return bool(out);
}
}  // namespace

std::string encode_saved_game(const SavedGame& g) {
  std::string out;
  le::put_i32(out, g.current_bot);
  // 29 bytes per bot, so four bots take 116; this order differs from the design file's.
  for (const DesignRecord& d : g.bots) {
    le::put_i32(out, d.gun);
    for (int32_t m : d.mount) le::put_i32(out, m);
    le::put_i32(out, d.shield);
    le::put_i32(out, d.reactor);
    le::put_u8(out, d.chassis);
  }
  auto stock = [&](int id) {
    le::put_u8(out, g.count[id]);
    // Keeps the three low bytes of the weight, low first: 0x012345 is written as 45 23 01 and any
    // higher byte is dropped.
    for (int k = 0; k < 3; ++k) le::put_u8(out, uint8_t(uint32_t(g.weight[id]) >> (8 * k)));
  };
  for (int id = 1; id <= 10; ++id) stock(id);
  // 10 + 56 = 66 stock records of 4 bytes, 264 bytes in all.
  for (int id = 50; id <= 105; ++id) stock(id);
  le::put_i32(out, g.world);
  for (int32_t s : g.states) le::put_i32(out, s);
  le::put_i32(out, g.current_mission);
  out.append(reinterpret_cast<const char*>(g.parents), sizeof g.parents);
  out.append(reinterpret_cast<const char*>(g.types_seen), sizeof g.types_seen);
  le::put_i32(out, g.team_score[0]);
  le::put_i32(out, g.team_score[1]);
  return out;
}

bool write_saved_game(const std::string& path, const SavedGame& game) { return write_bytes(path, encode_saved_game(game)); }

std::string encode_save_names(const std::vector<std::string>& names) {
  std::string out;
  // Writes one 40-byte record per name up to six; fewer names give fewer records.
  for (size_t i = 0; i < names.size() && i < 6; ++i) {
    // Cutting to 39 characters leaves at least one zero byte ending each record.
    std::string record = names[i].substr(0, 39);
    record.resize(40, '\0');
    out += record;
  }
  return out;
}

std::string encode_design_file(const DesignRecord& d) {
  std::string out;
  // Chassis first and reactor before shield, unlike the saved game's bot entries.
  le::put_u8(out, d.chassis);
  for (int32_t m : d.mount) le::put_i32(out, m);
  le::put_i32(out, d.gun);
  le::put_i32(out, d.reactor);
  le::put_i32(out, d.shield);
  return out;
}

bool write_design_file(const std::string& path, const DesignRecord& design) {
  return write_bytes(path, encode_design_file(design));
}

std::string encode_equipment_file(const int32_t (&chassis)[4], const std::vector<int32_t>& counts) {
  std::string out;
  for (int32_t c : chassis) le::put_i32(out, c);
  // Always 150 counts: a short vector is padded with zeros and entries past 150 are ignored,
  // giving 616 bytes in all.
  for (size_t id = 0; id < 150; ++id) le::put_i32(out, id < counts.size() ? counts[id] : 0);
  return out;
}

bool write_equipment_file(const std::string& path, const int32_t (&chassis)[4], const std::vector<int32_t>& counts) {
  return write_bytes(path, encode_equipment_file(chassis, counts));
}

bool write_starter_designs(const std::string& start_folder, const std::string& data_folder) {
  namespace fs = std::filesystem;
  DesignRecord light;
  light.chassis = 1;
  light.gun = 1;
  light.mount[0] = 51;
  light.shield = 100;
  light.reactor = 103;
  DesignRecord heavy;
  heavy.chassis = 7;
  heavy.gun = 10;
  heavy.mount[0] = 56;
  heavy.mount[1] = 59;
  heavy.mount[2] = 55;
  heavy.mount[3] = 67;
  heavy.shield = 102;
  heavy.reactor = 105;
  // Once a write fails, `ok` short-circuits every later write, though the mission folders are
  // still created.
  bool ok = write_design_file((fs::path(start_folder) / "light.chs").string(), light);
  ok = ok && write_design_file((fs::path(start_folder) / "heavy.chs").string(), heavy);
  // The custom missions: a scout pair, a heavy lance, and a squad of four with a store of spares.
  struct Equipment {
    int32_t chassis[4];
    std::vector<std::pair<int, int32_t>> stock;
  };
  const Equipment missions[3] = {
      {{1, 2, 3, 4}, {{0, 4}, {1, 2}, {2, 1}, {4, 2}, {50, 2}, {51, 2}, {54, 1}, {100, 1}, {103, 1}}},
      {{5, 6, 7, 0}, {{0, 6}, {3, 2}, {6, 1}, {9, 1}, {52, 1}, {55, 2}, {57, 1}, {59, 1}, {101, 1}, {104, 1}}},
      // The mission of plenty: every item kept at 255, more than any bay can use.
      {{2, 4, 6, 7}, {}},
  };
  for (int m = 0; m < 3; ++m) {
    std::vector<int32_t> counts(150, 0);
    if (m == 2)
      for (int id = 0; id < 150; ++id) counts[size_t(id)] = (id <= 10 || (id >= 50 && id <= 67) || id >= 100) && id <= 105 ? 255 : 0;
    // Listed stock overwrites the default count for its id.
    for (auto [id, count] : missions[m].stock) counts[size_t(id)] = count;
    const fs::path dir = fs::path(data_folder) / "world_6" / ("miss" + std::to_string(m + 1));
    std::error_code error;
    // Errors here are ignored; a missing folder surfaces as a failed write of equip.dat.
    fs::create_directories(dir, error);
    ok = ok && write_equipment_file((dir / "equip.dat").string(), missions[m].chassis, counts);
  }
  return ok;
}

}  // namespace datagen
