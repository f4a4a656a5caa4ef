// Mission events: the rows that scripts, dying units, trigger zones, the clock, the console and
// peers fire; the readers of the folder's event, timed-event and objective tables; the outcome.
#include "mission/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/cues.h"
#include "mission/mission.h"
#include "mission/text_tables.h"
#include "net/net.h"
#include "objects/factory.h"
#include "units/factory.h"

using namespace text_tables;

EventRow event_rows[MAX_EVENTS];
TimedEvent timed_events[MAX_TIMED_EVENTS];
int32_t timed_event_count = 0;
Objective objectives[MAX_OBJECTIVES];
int32_t objective_count = 0;

namespace {

constexpr size_t EVENT_LOG_LIMIT = 4096;
std::vector<EventCall> fired_events;

constexpr int EVENT_LINE_SIZE = 120;  // 119 characters and the terminator
constexpr int32_t DEFAULT_LIMIT = 99;
constexpr int32_t HIGHEST_SOUND = NUM_SOUNDS - 1;

void empty_row(EventRow& row) {
  std::free(row.text);
  row = EventRow{};
}

int32_t type_of_word(const char* line) {
  switch (line[0] | 0x20) {
    case 'c': return EVENT_COUNTER;
    case 'e': return EVENT_LIGHTNING;
    case 'l': return EVENT_LOSE;
    case 'm': return EVENT_OBJECTIVE;
    case 't': return EVENT_CUE;
    case 'v': return EVENT_NOTHING;
    case 'w': return EVENT_WIN;
    case 's': {
      // "spawn_bot", "spawn_building", "spawn_debris": the letter two after the first '_'.
      const char* under = std::strchr(line, '_');
      if (!under || !under[1] || !under[2]) return EVENT_SPAWN_DEBRIS;
      const char c = static_cast<char>(under[2] | 0x20);
      return c == 'o' ? EVENT_SPAWN_BOT : c == 'u' ? EVENT_SPAWN_BUILDING : EVENT_SPAWN_DEBRIS;
    }
    default: return EVENT_NOTHING;  // an unknown word does nothing
  }
}

void show_cue(const EventRow& row) {
  if (row.a >= 0 && row.a < MAX_CUES && cue_texts[row.a]) Show_Message(cue_texts[row.a], 200, 1);
  const int32_t sound = VOICE_SOUND + row.b;
  if (row.b > 0 && sound <= HIGHEST_SOUND && voice_option) Play_Voice_Cue(sound, true);
}

}  // namespace

const std::vector<EventCall>& Fired_Events() { return fired_events; }
void Clear_Fired_Events() { fired_events.clear(); }

void Run_Event(int32_t fx, int32_t fy, int32_t row_number) {
  if (fired_events.size() >= EVENT_LOG_LIMIT)
    fired_events.erase(fired_events.begin(), fired_events.begin() + EVENT_LOG_LIMIT / 2);
  fired_events.push_back({fx, fy, row_number});
  if (row_number < 0 || row_number >= MAX_EVENTS) return;
  EventRow& row = event_rows[row_number];

  const bool placed = row.type == EVENT_SPAWN_BOT || row.type == EVENT_SPAWN_BUILDING ||
                      row.type == EVENT_SPAWN_DEBRIS || row.type == EVENT_LIGHTNING;
  if (placed && row.x == 0 && row.y == 0) {
    // Near the firer, and kept: every later firing uses the same point.
    // A peer may send any point: the sums wrap rather than overflow.
    const int64_t offset = rtl_rand() % 1024 - 512;
    row.x = static_cast<int32_t>(static_cast<uint32_t>(fx) + static_cast<uint32_t>(offset));
    if (std::abs(offset) < 10)
      row.y = static_cast<int32_t>(static_cast<uint32_t>(fy) + 256u);
    else
      row.y = static_cast<int32_t>(static_cast<uint32_t>(fy) + static_cast<uint32_t>(rtl_rand() % 1024 - 512));
  }
  if (row.count >= row.limit) return;
  ++row.count;

  switch (row.type) {
    case EVENT_SPAWN_BOT:
      cd_save_position();
      Spawn_Bot(row.a, row.x, row.y, row.z, row.b, row.c, row.e, row.d, row_number * 100 + row.count * 4 + 1000);
      cd_done_play(1);
      break;
    case EVENT_SPAWN_BUILDING: Spawn_Building(row.a, row.x, row.y, row.z, row.b, row.e, row.d); break;
    case EVENT_SPAWN_DEBRIS: Spawn_Debris(row.a, row.x, row.y, row.z); break;
    case EVENT_COUNTER:
      if (row.a >= 0 && row.a < MAX_COUNTERS) mission_counters[row.a] += row.b;
      break;
    case EVENT_OBJECTIVE:
      if (row.a >= 1 && row.a <= objective_count) objectives[row.a].current += row.b ? -row.c : row.c;
      break;
    case EVENT_CUE: show_cue(row); break;
    case EVENT_WIN:
      // A loss stands: a win never replaces it.
      if (mission_outcome >= 0) {
        mission_outcome = 1;
        std::snprintf(outcome_text, sizeof outcome_text, "%s", row.text ? row.text : "");
      }
      break;
    case EVENT_LOSE:
      mission_outcome = -1;
      std::snprintf(outcome_text, sizeof outcome_text, "%s", row.text ? row.text : "");
      break;
    case EVENT_LIGHTNING: Spawn_Effect(EffectKind::Lightning, row.x, row.y, row.z, row.a, 0); break;
    default: break;
  }
}

void Net_Send_Event(int32_t x, int32_t y, int32_t row) {
  uint8_t body[9];
  body[0] = static_cast<uint8_t>(row);
  for (int i = 0; i < 4; ++i) {
    body[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i));
    body[5 + i] = static_cast<uint8_t>(static_cast<uint32_t>(y) >> (8 * i));
  }
  Send_Message_All(Build_Message(PKT_TRIGGER, 1, static_cast<const void*>(body), 9));
}

void Run_Timed_Events() {
  for (int i = 0; i < timed_event_count && i < MAX_TIMED_EVENTS; ++i) {
    if (timed_events[i].row != 0 && timed_events[i].minute <= mission_minutes) {
      const int32_t row = timed_events[i].row;
      timed_events[i].row = 0;
      Run_Event(0, 0, row);
    }
  }
}

void Parse_Event_Line(const char* line, int32_t row_number) {
  if (row_number < 0 || row_number >= MAX_EVENTS || !line || line[0] == ';' || line[0] == 0) return;
  EventRow& row = event_rows[row_number];
  const int32_t type = type_of_word(line);
  int at = 0;
  Skip_To(line, at, ",;");

  if (type == EVENT_WIN || type == EVENT_LOSE) {
    char* text = static_cast<char*>(std::calloc(OUTCOME_TEXT_CHARS + 1, 1));
    if (line[at] == ',') {
      const int from = at + 1;
      int end = from;
      Skip_To(line, end, ";\r\n");
      const int length = end - from < OUTCOME_TEXT_CHARS ? end - from : OUTCOME_TEXT_CHARS;
      if (text) std::memcpy(text, line + from, static_cast<size_t>(length));
    }
    std::free(row.text);
    row.text = text;
    row.type = type;
    row.a = row.b = row.c = row.d = row.e = 0;
    row.limit = DEFAULT_LIMIT;
    row.count = 0;
    row.x = row.y = 0;
    return;
  }

  // a, b, c, d, e, limit, then x and y in cells: a field of more than three digits keeps the
  // row's value, a ';' gives every later field its default.
  int32_t fields[8] = {row.a, row.b, row.c, row.d, row.e, row.limit, row.x / 1024, row.y / 1024};
  const int32_t defaults[8] = {0, 0, 0, 0, 0, DEFAULT_LIMIT, 0, 0};
  int field = 0;
  for (; field < 8 && line[at] == ','; ++field) {
    ++at;
    if (field >= 6) {
      const char want = field == 6 ? 'x' : 'y';
      if ((line[at] | 0x20) == want && line[at + 1] != 0) {
        at += 2;
        Short_Number(line, at, ",;", &fields[field]);
      }
    } else {
      Short_Number(line, at, ",;", &fields[field]);
    }
    Skip_To(line, at, ",;");
  }
  for (; field < 8; ++field) fields[field] = defaults[field];

  std::free(row.text);
  row.text = nullptr;
  row.type = type;
  row.a = fields[0];
  row.b = fields[1];
  row.c = fields[2];
  row.d = fields[3];
  row.e = fields[4];
  row.limit = fields[5];
  row.count = 0;
  row.x = fields[6] * 1024;
  row.y = fields[7] * 1024;
}

bool Load_Events(const char* name) {
  mission_outcome = 0;
  outcome_text[0] = 0;
  for (EventRow& row : event_rows) empty_row(row);
  bool unreadable = false;
  FILE* file = Open_Table(name, true, &unreadable);
  if (!file) {
    if (!unreadable) con_printf("%s not found; the mission has no events\n", name);
    return !unreadable;
  }
  char line[EVENT_LINE_SIZE];
  // Rows 1..68: the console owns the last one.
  int32_t count = Read_Count(file, line, sizeof line);
  if (count > CONSOLE_EVENT_ROW - 1) count = CONSOLE_EVENT_ROW - 1;
  // Fields after a ';' take their defaults: a row needs only its word. A field that is no
  // number keeps the row's own value, which the load emptied.
  const bool whole = Read_Rows(file, name, count, 1, line, sizeof line, [&](int32_t n) {
    Parse_Event_Line(line, n);
    return true;
  });
  std::fclose(file);
  return whole;
}

bool Load_Timed_Events(const char* name) {
  for (TimedEvent& t : timed_events) t = TimedEvent{};
  timed_event_count = 0;
  bool unreadable = false;
  FILE* file = Open_Table(name, true, &unreadable);
  if (!file) {
    if (!unreadable) con_printf("%s not found; the mission has no timed events\n", name);
    return !unreadable;
  }
  char line[EVENT_LINE_SIZE];
  int32_t count = Read_Count(file, line, sizeof line);
  if (count > MAX_TIMED_EVENTS) count = MAX_TIMED_EVENTS;
  timed_event_count = count;
  int32_t row = 0;
  // minute,row; or minute; which keeps the row of the line before. A field that is no number of
  // 1 to 3 digits would keep the line before's value: the line is refused instead.
  const bool whole = Read_Rows(file, name, count, 1, line, sizeof line, [&](int32_t n) {
    int at = 0;
    int32_t minute = 0;
    if (!Short_Number(line, at, ",;", &minute)) return false;
    if (line[at] == ',') {
      ++at;
      if (!Short_Number(line, at, ",;", &row)) return false;
    }
    timed_events[n - 1] = {minute, row};
    return true;
  });
  std::fclose(file);
  return whole;
}

bool Load_Objectives(const char* name) {
  objective_count = 0;
  for (Objective& o : objectives) {
    o = Objective{};
    std::memset(o.text, ' ', 81);
    o.text[81] = 0;
  }
  bool unreadable = false;
  FILE* file = Open_Table(name, true, &unreadable);
  if (!file) {
    // Without its objectives a mission would be complete at once.
    if (!unreadable) con_printf("%s not found; a mission without its objectives is not played\n", name);
    return false;
  }
  char line[EVENT_LINE_SIZE + 100];
  int32_t count = Read_Count(file, line, sizeof line);
  // Records 1..19: record 0 is unused.
  if (count > MAX_OBJECTIVES - 1) count = MAX_OBJECTIVES - 1;
  objective_count = count;
  // current, target, must_hold and the text: every row has all four, and its three numbers.
  bool whole = Read_Rows(file, name, count, 4, line, sizeof line, [&](int32_t n) {
    Objective& o = objectives[n];
    int at = 0;
    int32_t* values[3] = {&o.current, &o.target, &o.must_hold};
    for (int32_t* v : values) {
      if (!Short_Number(line, at, ",", v)) return false;
      ++at;
    }
    int end = at;
    Skip_To(line, end, ";");
    int length = end - at;
    if (length > OBJECTIVE_TEXT_SIZE - 1) length = OBJECTIVE_TEXT_SIZE - 1;
    std::memcpy(o.text, line + at, static_cast<size_t>(length));
    o.text[length] = 0;
    return true;
  });
  // The line after the objectives picks the sky. Its number is two digits: one digit with
  // nothing after it, not even a line end, is a line the file's end cut.
  if (whole && Read_Line(file, line, sizeof line) && line[0] >= '0' && line[0] <= '9') {
    if (line[1] == 0) {
      con_printf("%s ends inside its sky line\n", name);
      whole = false;
    } else {
      sky_number = line[0] - '0';
      if (line[1] >= '0' && line[1] <= '9') sky_number = sky_number * 10 + (line[1] - '0');
    }
  }
  std::fclose(file);
  return whole;
}

int32_t Check_Mission_Outcome() {
  // A mission refused before play is neither won nor lost, whatever of its tables was read.
  if (refused_mission_folder[0]) return 0;
  const int32_t side = local_team == 1 ? -1 : 1;
  if (mission_outcome != 0) return mission_outcome * side;
  bool failed = false, incomplete = false;
  for (int32_t n = 1; n <= objective_count && n < MAX_OBJECTIVES; ++n) {
    if (objectives[n].current >= objectives[n].target) continue;
    if (objectives[n].must_hold)
      failed = true;
    else
      incomplete = true;
  }
  if (failed) return -side;
  return incomplete ? 0 : side;
}

void events_reset() {
  for (EventRow& row : event_rows) empty_row(row);
  for (TimedEvent& t : timed_events) t = TimedEvent{};
  timed_event_count = 0;
  for (Objective& o : objectives) o = Objective{};
  objective_count = 0;
  mission_outcome = 0;
  outcome_text[0] = 0;
  std::memset(mission_counters, 0, sizeof mission_counters);
  sky_number = 0;
  mission_minutes = 0;
  fired_events.clear();
}
