#include "tools/mission_writer.h"

#include <cstdio>
#include <filesystem>

#include "tools/campaign_writer.h"
#include "tools/datagen.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace datagen {

namespace {

void put_i32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

bool short_number(int32_t v) { return v >= 0 && v <= 999; }

std::string join(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

std::string encode_mission_layout(const MissionLayout& l) {
  std::string out;
  put_i32(out, static_cast<int32_t>(l.bots.size()));
  put_i32(out, static_cast<int32_t>(l.buildings.size()));
  put_i32(out, static_cast<int32_t>(l.objects.size()));
  put_i32(out, static_cast<int32_t>(l.waypoints.size()));
  put_i32(out, static_cast<int32_t>(l.zones.size()));
  put_i32(out, l.fog_mode);
  for (const LayoutSlot& s : l.slots) {
    put_i32(out, s.x);
    put_i32(out, s.y);
    put_i32(out, s.heading);
  }
  for (const LayoutBot& b : l.bots)
    for (int32_t v : {b.type, b.x, b.y, b.script, b.row1, b.row2, b.heading}) put_i32(out, v);
  for (const LayoutBuilding& b : l.buildings)
    for (int32_t v : {b.type, b.x, b.y, b.row1, b.row2, b.heading}) put_i32(out, v);
  for (const LayoutObject& o : l.objects)
    for (int32_t v : {o.type, o.x, o.y}) put_i32(out, v);
  for (const LayoutWaypoint& w : l.waypoints)
    for (int32_t v : {w.x, w.y}) put_i32(out, v);
  for (const LayoutZone& z : l.zones)
    for (int32_t v : {z.row, z.x, z.y, z.half_size}) put_i32(out, v);
  return out;
}

bool write_mission_layout(const std::string& path, const MissionLayout& layout) {
  return write_file(path, encode_mission_layout(layout));
}

bool write_text_table(const std::string& path, const std::vector<std::string>& lines) {
  int count = 0;
  for (const std::string& line : lines)
    if (line.empty() || line[0] != ';') ++count;
  if (count > 99) {
    std::fprintf(stderr, "%s: %d lines do not fit the two-digit count\n", path.c_str(), count);
    return false;
  }
  char first[32];
  std::snprintf(first, sizeof first, "LINES: %02d\n", count);
  std::string text = first;
  for (const std::string& line : lines) text += line + "\n";
  return write_file(path, text);
}

bool format_event_line(const EventLine& line, std::string* out) {
  const char first = static_cast<char>(line.word.empty() ? 0 : line.word[0] | 0x20);
  if (first == 'w' || first == 'l') {
    if (line.text.size() > 50 || line.text.find_first_of(";\n") != std::string::npos) return false;
    *out = line.word + "," + line.text + ";";
    return true;
  }
  for (int32_t v : {line.a, line.b, line.c, line.d, line.e, line.limit, line.x, line.y})
    if (!short_number(v)) return false;
  char text[160];
  std::snprintf(text, sizeof text, "%s,%d,%d,%d,%d,%d,%d,x=%d,y=%d;", line.word.c_str(), line.a, line.b, line.c,
                line.d, line.e, line.limit, line.x, line.y);
  *out = text;
  return true;
}

bool write_event_table(const std::string& path, const std::vector<EventLine>& rows) {
  std::vector<std::string> lines = {"; word,a,b,c,d,e,limit,x=cell,y=cell;"};
  for (const EventLine& row : rows) {
    std::string line;
    if (!format_event_line(row, &line)) {
      std::fprintf(stderr, "%s: event \"%s\" has a number outside 0..999 or a bad text\n", path.c_str(),
                   row.word.c_str());
      return false;
    }
    lines.push_back(line);
  }
  return write_text_table(path, lines);
}

bool write_timed_events(const std::string& path, const std::vector<TimedLine>& events) {
  std::vector<std::string> lines = {"; minute,row;"};
  for (const TimedLine& t : events) {
    if (!short_number(t.minute) || !short_number(t.row)) return false;
    lines.push_back(std::to_string(t.minute) + "," + std::to_string(t.row) + ";");
  }
  return write_text_table(path, lines);
}

bool write_objectives(const std::string& path, const std::vector<ObjectiveLine>& objectives, int32_t sky) {
  if (objectives.size() > 19 || sky < 0 || sky > 99) return false;
  std::vector<std::string> lines = {"; current,target,must_hold,text;"};
  for (const ObjectiveLine& o : objectives) {
    if (!short_number(o.current) || !short_number(o.target) || !short_number(o.must_hold) || o.text.size() > 99 ||
        o.text.find_first_of(";\n") != std::string::npos)
      return false;
    lines.push_back(std::to_string(o.current) + "," + std::to_string(o.target) + "," + std::to_string(o.must_hold) +
                    "," + o.text + ";");
  }
  char sky_line[8];
  std::snprintf(sky_line, sizeof sky_line, "%02d", sky);
  // The sky line follows the counted lines.
  int count = 0;
  std::string text;
  for (const std::string& line : lines) {
    if (line[0] != ';') ++count;
    text += line + "\n";
  }
  char first[32];
  std::snprintf(first, sizeof first, "LINES: %02d\n", count);
  return write_file(path, first + text + sky_line + "\n");
}

bool write_bot_script(const std::string& path, const std::vector<ScriptLine>& lines) {
  if (lines.size() > 39) return false;
  std::vector<std::string> text = {"; command,a,b;"};
  for (const ScriptLine& s : lines) {
    if (!short_number(s.a) || (s.b != -1 && !short_number(s.b))) return false;
    std::string line = std::string(1, s.letter) + "," + std::to_string(s.a);
    if (s.b != -1) line += "," + std::to_string(s.b);
    text.push_back(line + ";");
  }
  return write_text_table(path, text);
}

bool write_cues(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.size() > 199 || line.find('\n') != std::string::npos) return false;
    text += line + "\n";
  }
  return write_file(path, text);
}

bool write_mission_folder(const std::string& folder, const MissionFolder& m) {
  bool ok = write_mission_layout(join(folder, "miss.mis"), m.layout);
  ok = ok && write_event_table(join(folder, "trig.dat"), m.events);
  ok = ok && write_timed_events(join(folder, "time.dat"), m.timed);
  ok = ok && write_objectives(join(folder, "winc.dat"), m.objectives, m.sky);
  for (size_t slot = 0; slot < m.scripts.size() && slot < 10 && ok; ++slot) {
    char name[16];
    std::snprintf(name, sizeof name, "%zubot.dat", slot);
    ok = write_bot_script(join(folder, name), m.scripts[slot]);
  }
  ok = ok && write_cues(join(folder, "cues.txt"), m.cues);
  return ok;
}

// --- The starter missions ---

int starter_landscape_of(int, int mission) { return (mission - 1) % 5 + 1; }

namespace {

// Rows of every starter mission's event table.
enum StarterRow {
  ROW_KILL_COUNT = 1,   // counter 0 += 1, fired by every enemy's death
  ROW_UNIT_DOWN = 2,    // objective 1 += 1
  ROW_BUILDING_DOWN = 3,  // objective 2 += 1
  ROW_CUE_START = 4,    // cue 1
  ROW_CUE_REINFORCE = 5,  // cue 2
  ROW_WIN = 6,
  ROW_LOSE = 7,
  ROW_REINFORCE = 8,    // two more enemies at the last waypoint
  ROW_LIGHTNING = 9,
  ROW_SUPPLIES = 10,    // a pickup near whoever fires it
  ROW_OUTPOST = 11,     // a building near whoever fires it
  ROW_CUE_WARNING = 12,  // cue 3
  ROW_BASE_LOST = 13,   // objective 3 -= 1 (the base must hold)
  ROW_NOTHING = 14,
};

constexpr int32_t ENEMY_TYPES[] = {0, 1, 2, 3, 4, 5, 15, 16, 18, 19, 20, 28};
constexpr int32_t PICKUP_ITEMS[] = {1, 2, 4, 50, 51, 61};

uint32_t mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

}  // namespace

MissionFolder starter_mission(int world, int mission) {
  MissionFolder m;
  uint32_t seed = mix(static_cast<uint32_t>(world * 100 + mission));
  auto next = [&seed](uint32_t n) {
    seed = mix(seed + 0x9e3779b9U);
    return static_cast<int32_t>(seed % n);
  };
  const int landscape = starter_landscape_of(world, mission);
  const StarterTerrain& terrain = starter_terrains()[static_cast<size_t>(landscape - 1)];
  m.sky = terrain.sky;
  m.layout.fog_mode = terrain.sky == SKY_OVERCAST ? 4 : mission % 3;

  // The players start in a block around (64, 64); every slot is at least 16 cells from an edge.
  const int32_t base_x = 56 + next(16), base_y = 56 + next(16);
  for (int i = 0; i < 16; ++i) m.layout.slots[i] = {base_x + (i % 4) * 6, base_y + (i / 4) * 6, 0};

  // Waypoints on a loop across the map's middle.
  const int32_t waypoint_count = 6 + next(3);
  for (int32_t i = 0; i < waypoint_count; ++i) {
    static const int32_t ring_x[8] = {256, 360, 420, 360, 256, 150, 110, 150};
    static const int32_t ring_y[8] = {120, 170, 256, 350, 400, 350, 256, 170};
    m.layout.waypoints.push_back({ring_x[i] + next(20) - 10, ring_y[i] + next(20) - 10});
  }

  // Enemies on the waypoints: the first patrols, the second waits and then wanders, the third
  // heads for the players' start and calls the loss when it gets there.
  const int32_t enemies = 3 + mission % 4;
  for (int32_t i = 0; i < enemies; ++i) {
    const LayoutWaypoint& w = m.layout.waypoints[static_cast<size_t>(i % waypoint_count)];
    const int32_t type = ENEMY_TYPES[next(sizeof ENEMY_TYPES / sizeof ENEMY_TYPES[0])];
    const int32_t script = i == 2 ? 2 : i % 2;
    m.layout.bots.push_back({type, w.x + 4, w.y + 4, script, ROW_KILL_COUNT, ROW_UNIT_DOWN, next(4096)});
  }
  const int32_t buildings = 2 + next(2);
  for (int32_t i = 0; i < buildings; ++i)
    m.layout.buildings.push_back({1 + next(5), 240 + i * 12, 240 + next(24), ROW_BUILDING_DOWN, 0, next(4096)});
  // A building at the players' start that must stand.
  m.layout.buildings.push_back({6, base_x + 10, base_y - 8, ROW_BASE_LOST, 0, 0});
  for (int32_t i = 0; i < 4; ++i)
    m.layout.objects.push_back({200 + PICKUP_ITEMS[next(6)], base_x + 30 + i * 20, base_y + 30 + next(40)});
  m.layout.objects.push_back({305, 300 + next(40), 300 + next(40)});
  m.layout.objects.push_back({100, 200, 200});  // below 200: not placed

  // A zone at the far waypoint brings reinforcements; in the first mission a zone 12 cells
  // ahead of slot 0 wins at once.
  const LayoutWaypoint& far = m.layout.waypoints[static_cast<size_t>(waypoint_count / 2)];
  m.layout.zones.push_back({ROW_REINFORCE, far.x, far.y, 6});
  if (world == 1 && mission == 1) m.layout.zones.push_back({ROW_WIN, base_x, base_y + 12, 3});

  const bool has_voice = world == 1 && mission <= 5;
  const int32_t reinforcement = ENEMY_TYPES[next(sizeof ENEMY_TYPES / sizeof ENEMY_TYPES[0])];
  m.events = {
      {"counter", 0, 1, 0, 0, 0, 99, 0, 0, ""},
      {"mission", 1, 0, 1, 0, 0, 99, 0, 0, ""},
      {"mission", 2, 0, 1, 0, 0, 99, 0, 0, ""},
      {"text", 1, has_voice ? 1 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"text", 2, has_voice ? 2 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"win", 0, 0, 0, 0, 0, 99, 0, 0, "The area is secure. Mission complete."},
      {"lose", 0, 0, 0, 0, 0, 99, 0, 0, "The enemy reached the base. Mission failed."},
      {"spawn_bot", reinforcement, 0, ROW_KILL_COUNT, 0, 0, 2, far.x, far.y, ""},
      {"effect", 20 + next(20), 0, 0, 0, 0, 3, 0, 0, ""},
      {"spawn_debris", 200 + PICKUP_ITEMS[next(6)], 0, 0, 0, 0, 4, 0, 0, ""},
      {"spawn_building", 1 + next(5), 0, 0, next(999), 0, 1, 0, 0, ""},
      {"text", 3, has_voice ? 3 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"mission", 3, 1, 1, 0, 0, 1, 0, 0, ""},
      {"void", 0, 0, 0, 0, 0, 99, 0, 0, ""},
  };
  // Reinforcements count toward the kill counter only, so the first objective stays reachable.
  m.timed = {{1, ROW_CUE_START}, {2, ROW_CUE_REINFORCE}, {3, ROW_REINFORCE}, {4, ROW_LIGHTNING}, {5, ROW_SUPPLIES}};
  m.objectives = {
      {0, enemies, 0, "Destroy the patrolling units."},
      {0, buildings, 0, "Destroy the enemy installations."},
      {1, 1, 1, "Keep the command post standing."},
  };
  m.scripts = {
      // 0: patrol the loop.
      {{'G', 0, -1}, {'G', 1, -1}, {'G', 2, -1}, {'G', 3, -1}, {'L', 1, -1}},
      // 1: wait, wander, and close in once the kill counter passes 10.
      {{'W', 60, -1}, {'R', 30, -1}, {'C', 5, 0}, {'L', 1, -1}, {'G', 1, -1}, {'P', 20, -1}, {'L', 5, -1}},
      // 2: a long wait, a warning, then the run on the base.
      {{'W', 999, -1}, {'T', ROW_CUE_WARNING, -1}, {'G', static_cast<int32_t>(waypoint_count - 1), -1},
       {'T', ROW_LOSE, -1}, {'D', 0, -1}},
  };
  char first[80];
  std::snprintf(first, sizeof first, "World %d, mission %d: destroy the patrols and their installations.", world,
                mission);
  m.cues = {first, "Enemy reinforcements are on their way.", "A raider is heading for the command post."};
  return m;
}

bool write_starter_missions(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int world : STARTER_WORLDS) {
    const int count = starter_mission_count(world);
    for (int mission = 1; mission <= count && ok; ++mission) {
      const fs::path folder =
          fs::path(data_folder) / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
      const fs::path landscape =
          fs::path(data_folder) / "world_1" / ("miss" + std::to_string(starter_landscape_of(world, mission)));
      std::error_code error;
      fs::create_directories(folder, error);
      if (folder != landscape) {
        for (const char* name : {"topo.pcx", "topc.pcx"}) {
          fs::copy_file(landscape / name, folder / name, fs::copy_options::overwrite_existing, error);
          if (error) {
            std::fprintf(stderr, "cannot copy %s into %s\n", name, folder.string().c_str());
            return false;
          }
        }
      }
      ok = write_mission_folder(folder.string(), starter_mission(world, mission));
    }
  }
  return ok;
}

}  // namespace datagen
