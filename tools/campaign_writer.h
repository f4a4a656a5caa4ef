// The campaign's files: the mission descriptions "misdesc.txt" of a world folder and the
// custom world's branch file "branch.dat"; and the starter campaign's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// One line per mission from 1; false when a line is longer than 199 characters or holds a
// line break.
bool write_mission_descriptions(const std::string& path, const std::vector<std::string>& lines);

// One record of "branch.dat": the marker, the two missions a win opens and the two it closes
// (0: none), and the four rewards.
struct BranchRecord {
  int32_t x = 0, y = 0;
  int32_t open_a = 0, open_b = 0, close_a = 0, close_b = 0;
  int32_t reward[4] = {};
};
// The count, then ten int32 a record, little-endian.
std::string encode_branch_file(const std::vector<BranchRecord>& records);
bool write_branch_file(const std::string& path, const std::vector<BranchRecord>& records);

// The missions of every world the campaign can open: 24 in world 1, 27 in world 2, 5 in the
// anarchy world 4, 20 in the cooperative world 5 and the 3 custom missions of world 6.
constexpr int STARTER_WORLDS[] = {1, 2, 4, 5, 6};
int starter_mission_count(int world);
// The description of a starter mission.
std::string starter_mission_description(int world, int mission);
// The starter custom world's branches: 1 opens 2, 2 opens 3.
std::vector<BranchRecord> starter_branches();
// "misdesc.txt" in every starter world folder and world 6's "branch.dat".
bool write_starter_campaign(const std::string& data_folder);

}  // namespace datagen
