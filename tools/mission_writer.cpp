/*
 * Turns mission data into the files of one mission folder: a binary layout of little-endian 32-bit
 * integers, plus text tables whose lines end in ';'. Most tables begin with a "LINES: NN" count of
 * their non-comment lines. Every writer checks its values against fixed widths (numbers 0..999,
 * line and text limits) and returns false before writing if one fails. write_mission_folder calls
 * the writers in a fixed order and stops at the first failure. write_starter_missions makes each
 * starter folder, copies its terrain pictures from a world_1 landscape folder, then fills it
 * through write_mission_folder.
 */
#include "tools/mission_writer.h"

#include <cstdio>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/campaign_writer.h"
#include "tools/datagen.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace datagen {

namespace {

// The three-digit range every numeric field of the text tables must fit.
bool short_number(int32_t v) { return v >= 0 && v <= 999; }

std::string join(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

// The five counts come first, in the same order as the record groups that follow, then the fog
// mode. For example, two bots and nothing else give 24 header bytes, 192 slot bytes and 56 bot
// bytes.
std::string encode_mission_layout(const MissionLayout& l) {
  std::string out;
  le::put_i32(out, static_cast<int32_t>(l.bots.size()));
  le::put_i32(out, static_cast<int32_t>(l.buildings.size()));
  le::put_i32(out, static_cast<int32_t>(l.objects.size()));
  le::put_i32(out, static_cast<int32_t>(l.waypoints.size()));
  le::put_i32(out, static_cast<int32_t>(l.zones.size()));
  le::put_i32(out, l.fog_mode);
  // slots is a fixed array, so all 16 are written even when unused.
  for (const LayoutSlot& s : l.slots) {
    le::put_i32(out, s.x);
    le::put_i32(out, s.y);
    le::put_i32(out, s.heading);
  }
  for (const LayoutBot& b : l.bots)
    for (int32_t v : {b.type, b.x, b.y, b.script, b.row1, b.row2, b.heading}) le::put_i32(out, v);
  for (const LayoutBuilding& b : l.buildings)
    for (int32_t v : {b.type, b.x, b.y, b.row1, b.row2, b.heading}) le::put_i32(out, v);
  for (const LayoutObject& o : l.objects)
    for (int32_t v : {o.type, o.x, o.y}) le::put_i32(out, v);
  for (const LayoutWaypoint& w : l.waypoints)
    for (int32_t v : {w.x, w.y}) le::put_i32(out, v);
  for (const LayoutZone& z : l.zones)
    for (int32_t v : {z.row, z.x, z.y, z.half_size}) le::put_i32(out, v);
  return out;
}

bool write_mission_layout(const std::string& path, const MissionLayout& layout) {
  return write_file(path, encode_mission_layout(layout));
}

bool write_text_table(const std::string& path, const std::vector<std::string>& lines) {
  // Comment lines (first character ';') are not counted, but empty lines are. {"; head", "a;",
  // "b;"} gives "LINES: 02".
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
  // OR-ing 0x20 lowercases an ASCII letter, so "Win" and "LOSE" take the text branch; an empty
  // word gives 0 and takes the numeric one.
  const char first = static_cast<char>(line.word.empty() ? 0 : line.word[0] | 0x20);
  if (first == 'w' || first == 'l') {
    // ';' ends a line in this table, so the text may not contain one or a newline.
    if (line.text.size() > 50 || line.text.find_first_of(";\n") != std::string::npos) return false;
    *out = line.word + "," + line.text + ";";
    return true;
  }
  // A default line prints as "counter,0,0,0,0,0,99,x=0,y=0;".
  for (int32_t v : {line.a, line.b, line.c, line.d, line.e, line.limit, line.x, line.y})
    if (!short_number(v)) return false;
  char text[160];
  std::snprintf(text, sizeof text, "%s,%d,%d,%d,%d,%d,%d,x=%d,y=%d;", line.word.c_str(), line.a, line.b, line.c,
                line.d, line.e, line.limit, line.x, line.y);
  *out = text;
  return true;
}

bool write_event_table(const std::string& path, const std::vector<EventLine>& rows) {
  // This heading is a comment line, so it is not counted.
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
    // Unlike write_event_table, this returns false without a message.
    if (!short_number(t.minute) || !short_number(t.row)) return false;
    lines.push_back(std::to_string(t.minute) + "," + std::to_string(t.row) + ";");
  }
  return write_text_table(path, lines);
}

bool write_objectives(const std::string& path, const std::vector<ObjectiveLine>& objectives, int32_t sky) {
  // At most 19 objectives, and the sky must fit the two digits written below.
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
    // Every line here is non-empty, since each ends in ';'.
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
    // A b of -1 drops the third field: {'G', 5, -1} gives "G,5;" and {'G', 5, 7} gives "G,5,7;".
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
    // Cues have no count line; each is limited to 199 characters.
    if (line.size() > 199 || line.find('\n') != std::string::npos) return false;
    text += line + "\n";
  }
  return write_file(path, text);
}

bool write_mission_folder(const std::string& folder, const MissionFolder& m) {
  // Each later step runs only while ok holds, so a failure leaves the files already written in
  // place and skips the rest.
  bool ok = write_mission_layout(join(folder, "miss.mis"), m.layout);
  ok = ok && write_event_table(join(folder, "trig.dat"), m.events);
  ok = ok && write_timed_events(join(folder, "time.dat"), m.timed);
  ok = ok && write_objectives(join(folder, "winc.dat"), m.objectives, m.sky);
  // Only slots 0..9 get a file, "0bot.dat" to "9bot.dat"; further scripts are ignored.
  for (size_t slot = 0; slot < m.scripts.size() && slot < 10 && ok; ++slot) {
    char name[16];
    std::snprintf(name, sizeof name, "%zubot.dat", slot);
    ok = write_bot_script(join(folder, name), m.scripts[slot]);
  }
  ok = ok && write_cues(join(folder, "cues.txt"), m.cues);
  return ok;
}

bool write_starter_missions(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int world : STARTER_WORLDS) {
    const int count = starter_mission_count(world);
    // Once ok is false, no further mission in any world is written.
    for (int mission = 1; mission <= count && ok; ++mission) {
      const fs::path folder =
          fs::path(data_folder) / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
      const fs::path landscape =
          fs::path(data_folder) / "world_1" / ("miss" + std::to_string(starter_landscape_of(world, mission)));
      std::error_code error;
      // A failure to create the folder is not checked here; it shows up in the copy or write that
      // follows.
      fs::create_directories(folder, error);
      // A mission that is itself the landscape folder already holds its pictures.
      if (folder != landscape) {
        for (const char* name : {"topo.pcx", "topc.pcx"}) {
          // Overwriting lets the tool run again over an existing data folder.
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
