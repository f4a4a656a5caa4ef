/*
 * Builds and writes the starter campaign's data files. write_starter_campaign walks
 * STARTER_WORLDS, collects one description per mission into that world folder's misdesc.txt, then
 * encodes starter_branches into world 6's branch.dat. Results are chained with &&, so after the
 * first failure no later file is written.
 */
#include "tools/campaign_writer.h"

#include <cstdio>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/datagen.h"
#include "tools/mission_design.h"

namespace datagen {

bool write_mission_descriptions(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The whole file is refused before anything is written. A 199-character line still passes.
    if (line.size() > 199 || line.find_first_of("\r\n") != std::string::npos) return false;
    text += line + "\n";
  }
  return write_file(path, text);
}

std::string encode_branch_file(const std::vector<BranchRecord>& records) {
  std::string out;
  // The record count comes first as an int32, so a reader knows how many ten-int32 records follow.
  le::put_i32(out, static_cast<int32_t>(records.size()));
  for (const BranchRecord& r : records) {
    for (int32_t v : {r.x, r.y, r.open_a, r.open_b, r.close_a, r.close_b}) le::put_i32(out, v);
    for (int32_t v : r.reward) le::put_i32(out, v);
  }
  return out;
}

bool write_branch_file(const std::string& path, const std::vector<BranchRecord>& records) {
  return write_file(path, encode_branch_file(records));
}

int starter_mission_count(int world) {
  switch (world) {
    case 1: return 24;
    case 2: return 27;
    case 4: return 5;
    case 5: return 20;
    case 6: return 3;
    default: return 0;
  }
}

std::string starter_mission_description(int world, int mission) {
  const MissionDesign* d = mission_design(world, mission);
  // A mission with no design yields an empty line, so line n still belongs to mission n.
  return d ? mission_line(*d) : "";
}

std::vector<BranchRecord> starter_branches() {
  std::vector<BranchRecord> r(3);
  r[0] = {120, 140, 2, 0, 0, 0, {51, 0, 0, 0}};
  r[1] = {260, 110, 3, 0, 0, 0, {4, 202, 0, 0}};
  r[2] = {400, 150, 0, 0, 0, 0, {54, 101, 0, 0}};
  return r;
}

bool write_starter_campaign(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int world : STARTER_WORLDS) {
    std::vector<std::string> lines;
    for (int m = 1; m <= starter_mission_count(world); ++m) lines.push_back(starter_mission_description(world, m));
    const fs::path folder = fs::path(data_folder) / ("world_" + std::to_string(world));
    ok = ok && write_mission_descriptions((folder / "misdesc.txt").string(), lines);
  }
  // This file is attempted only when every misdesc.txt was written.
  return ok && write_branch_file((fs::path(data_folder) / "world_6" / "branch.dat").string(), starter_branches());
}

}  // namespace datagen
