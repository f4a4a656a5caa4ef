// The files of a mission folder: the layout "miss.mis", the event table "trig.dat", the timed
// events "time.dat", the objectives "winc.dat", the bot scripts "0bot.dat".."9bot.dat" and the
// message cues "cues.txt"; and the starter missions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct LayoutSlot {
  int32_t x = 0, y = 0, heading = 0;  // cells, angle units
};
struct LayoutBot {
  int32_t type = 0, x = 0, y = 0, script = 0, row1 = 0, row2 = 0, heading = 0;
};
struct LayoutBuilding {
  int32_t type = 0, x = 0, y = 0, row1 = 0, row2 = 0, heading = 0;
};
struct LayoutObject {
  int32_t type = 0, x = 0, y = 0;  // 200 + item: a pickup; 300 and up: a ground fire
};
struct LayoutWaypoint {
  int32_t x = 0, y = 0;
};
struct LayoutZone {
  int32_t row = 0, x = 0, y = 0, half_size = 0;
};
struct MissionLayout {
  int32_t fog_mode = 0;
  LayoutSlot slots[16];
  std::vector<LayoutBot> bots;
  std::vector<LayoutBuilding> buildings;
  std::vector<LayoutObject> objects;
  std::vector<LayoutWaypoint> waypoints;
  std::vector<LayoutZone> zones;
};

// The bytes of "miss.mis": the six counts' header, 16 start slots, then the records.
std::string encode_mission_layout(const MissionLayout& layout);
bool write_mission_layout(const std::string& path, const MissionLayout& layout);

// A text table with its count: the first line holds the count of the lines that are not
// comments (those beginning with ';') at its 8th and 9th characters, then the lines. False when
// more than 99 lines would not fit the two digits.
bool write_text_table(const std::string& path, const std::vector<std::string>& lines);

// One event line; every number must be 0..999 (false otherwise).
struct EventLine {
  std::string word;  // "spawn_bot", "spawn_building", "spawn_debris", "counter", "mission",
                     // "text", "void", "win", "lose", "effect"
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  int32_t limit = 99;
  int32_t x = 0, y = 0;  // cells; 0, 0: near where it fires
  std::string text;      // win and lose lines
};
bool format_event_line(const EventLine& line, std::string* out);

struct TimedLine {
  int32_t minute = 0, row = 0;
};
struct ObjectiveLine {
  int32_t current = 0, target = 0, must_hold = 0;
  std::string text;
};
struct ScriptLine {
  char letter = 'G';
  int32_t a = 0;
  int32_t b = -1;  // -1: the line has no b
};

bool write_event_table(const std::string& path, const std::vector<EventLine>& rows);
bool write_timed_events(const std::string& path, const std::vector<TimedLine>& events);
// The objectives, then the sky line.
bool write_objectives(const std::string& path, const std::vector<ObjectiveLine>& objectives, int32_t sky);
bool write_bot_script(const std::string& path, const std::vector<ScriptLine>& lines);
bool write_cues(const std::string& path, const std::vector<std::string>& lines);

// Everything one mission folder holds besides its terrain pictures.
struct MissionFolder {
  MissionLayout layout;
  std::vector<EventLine> events;  // rows 1, 2, ...
  std::vector<TimedLine> timed;
  std::vector<ObjectiveLine> objectives;
  int32_t sky = 0;
  std::vector<std::vector<ScriptLine>> scripts;  // slots 0, 1, ...
  std::vector<std::string> cues;                 // cues 1, 2, ...
};
bool write_mission_folder(const std::string& folder, const MissionFolder& mission);

// The starter missions: world 1 has 24, world 2 has 27, each on one of the five starter
// landscapes.
constexpr int STARTER_WORLD_1_MISSIONS = 24;
constexpr int STARTER_WORLD_2_MISSIONS = 27;
MissionFolder starter_mission(int world, int mission);
// The landscape folder ("world_1\miss<k>", k = 1..5) whose pictures a starter mission uses.
int starter_landscape_of(int world, int mission);
// Writes the folder of every mission the campaign's worlds can open (worlds 1, 2, 4, 5 and 6,
// tools/campaign_writer.h) under the data folder; the five landscapes must be written first.
bool write_starter_missions(const std::string& data_folder);

}  // namespace datagen
