// The squad's files: a saved game "sav<n>.sav" and the chamber names "filename.sav" (for test
// fixtures), the bot design files "<name>.chs" and a custom mission's "equip.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct DesignRecord {
  int32_t gun = 0;
  int32_t mount[4] = {};
  int32_t shield = 0;
  int32_t reactor = 0;
  uint8_t chassis = 0;
};

struct SavedGame {
  int32_t current_bot = 0;
  DesignRecord bots[4];
  uint8_t count[150] = {};    // by item id; ids 1..10 and 50..105 are stored
  int32_t weight[150] = {};   // the three low bytes are stored
  int32_t world = 1;
  std::vector<int32_t> states;  // missions 1..n
  int32_t current_mission = 1;
  uint8_t parents[32] = {};
  uint8_t types_seen[142] = {};
  int32_t team_score[2] = {};
};

// 574 + 4n bytes: current_bot, each bot as gun, four mounts, shield, reactor (int32) and the
// chassis byte, the stock records (count, three weight bytes), the world, the n states, the
// current mission, the parents, the types seen and the team scores.
std::string encode_saved_game(const SavedGame& game);
bool write_saved_game(const std::string& path, const SavedGame& game);
// Six records of 40 bytes, each a name and zeros; names beyond six are left out.
std::string encode_save_names(const std::vector<std::string>& names);

// 29 bytes: the chassis byte, the four mounts, the gun, the reactor, the shield (int32).
std::string encode_design_file(const DesignRecord& design);
bool write_design_file(const std::string& path, const DesignRecord& design);

// Four int32 chassis types for bots 1..4, then 150 int32 stock counts by item id.
std::string encode_equipment_file(const int32_t (&chassis)[4], const std::vector<int32_t>& counts);
bool write_equipment_file(const std::string& path, const int32_t (&chassis)[4], const std::vector<int32_t>& counts);

// The starter designs in the start folder: "light.chs" (the default bot) and "heavy.chs" (the
// heaviest chassis), and "equip.dat" of the custom missions 1..3.
bool write_starter_designs(const std::string& start_folder, const std::string& data_folder);

}  // namespace datagen
