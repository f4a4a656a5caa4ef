// The briefing files of a mission folder: the summary "info.txt", the camera's key points
// "brief.dat", the spoken pages' lines "abrief.txt" and the debriefing texts "winbrief.txt" and
// "losbrief.txt"; and the general loss text of the text folder. The starter missions'
// texts come from the missions' design records (tools/mission_design.h), the camera's flight from
// where each mission puts its forces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mission_writer.h"

namespace datagen {

struct KeyPoint {
  int32_t x = 0, y = 0, z = 0;  // map coordinates, 1024 a cell
  int32_t yaw = 0, pitch = 0;   // 12-bit angles
  int32_t zoom = 8;             // depth scale, 6..48
  int32_t page = 0;             // the spoken page and the line of "abrief.txt"
};

// "brief.dat": the count, then count + 1 records of 28 bytes (the last one is never flown to).
std::string encode_key_points(const std::vector<KeyPoint>& points);

struct MissionBriefing {
  std::string summary;               // "info.txt"
  std::vector<KeyPoint> key_points;  // "brief.dat"
  std::vector<std::string> pages;    // "abrief.txt", page 1 first
  std::string win, loss;             // "winbrief.txt", "losbrief.txt"; not written when empty
};
bool write_mission_briefing(const std::string& folder, const MissionBriefing& briefing);

// The briefing of a starter mission.
MissionBriefing starter_briefing(int world, int mission, const MissionFolder& design);
// The briefing of every starter mission folder of worlds 1, 2, 4 and 5 under the data folder,
// and the general loss text "text\losbrief.txt".
bool write_starter_briefings(const std::string& data_folder);

}  // namespace datagen
