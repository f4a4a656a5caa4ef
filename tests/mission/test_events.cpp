// Mission events: the event line grammar, the tables' readers and their limits, firing rows,
// timed events, objectives and the outcome.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/net.h"
#include "tests/mission/mission_fixture.h"

namespace {

using missiontest::MissionTest;

struct ParseCase {
  const char* line;
  int32_t type, a, b, c, d, e, limit, x, y;
};

TEST_F(MissionTest, EventLinesParseByTheirGrammar) {
  const ParseCase cases[] = {
      // The example line: 1024 is four digits, so the heading keeps the row's value (0).
      {"spawn_bot,12,3,0,1024,0,2,x=100,y=200;", EVENT_SPAWN_BOT, 12, 3, 0, 0, 0, 2, 102400, 204800},
      {"spawn_building,7,5,0,512,9,1,x=10,y=20;", EVENT_SPAWN_BUILDING, 7, 5, 0, 512, 9, 1, 10240, 20480},
      {"spawn_debris,205;", EVENT_SPAWN_DEBRIS, 205, 0, 0, 0, 0, 99, 0, 0},
      {"SPAWN_DEBRIS,301,0,0,0,0,5,X=1,Y=2;", EVENT_SPAWN_DEBRIS, 301, 0, 0, 0, 0, 5, 1024, 2048},
      {"counter,4,10;", EVENT_COUNTER, 4, 10, 0, 0, 0, 99, 0, 0},
      {"mission,2,1,3,0,0,1;", EVENT_OBJECTIVE, 2, 1, 3, 0, 0, 1, 0, 0},
      {"text,7,2;", EVENT_CUE, 7, 2, 0, 0, 0, 99, 0, 0},
      {"void,1;", EVENT_NOTHING, 1, 0, 0, 0, 0, 99, 0, 0},
      {"effect,30,0,0,0,0,3,x=5,y=6;", EVENT_LIGHTNING, 30, 0, 0, 0, 0, 3, 5120, 6144},
      // An unknown word does nothing.
      {"quake,5,5;", EVENT_NOTHING, 5, 5, 0, 0, 0, 99, 0, 0},
      // A field that does not start with x is not read.
      {"effect,1,0,0,0,0,2,q=5,y=6;", EVENT_LIGHTNING, 1, 0, 0, 0, 0, 2, 0, 6144},
      // A number must end in ',' or ';': the last one keeps the row's value.
      {"counter,3,8", EVENT_COUNTER, 3, 0, 0, 0, 0, 99, 0, 0},
  };
  for (const ParseCase& k : cases) {
    SCOPED_TRACE(k.line);
    Parse_Event_Line(k.line, 10);
    const EventRow& r = event_rows[10];
    EXPECT_EQ(r.type, k.type);
    EXPECT_EQ(r.a, k.a);
    EXPECT_EQ(r.b, k.b);
    EXPECT_EQ(r.c, k.c);
    EXPECT_EQ(r.d, k.d);
    EXPECT_EQ(r.e, k.e);
    EXPECT_EQ(r.limit, k.limit);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.x, k.x);
    EXPECT_EQ(r.y, k.y);
    EXPECT_EQ(r.text, nullptr);
  }
}

TEST_F(MissionTest, WinAndLoseLinesKeepAtMostFiftyCharacters) {
  Parse_Event_Line("win,Well done;", 3);
  ASSERT_NE(event_rows[3].text, nullptr);
  EXPECT_STREQ(event_rows[3].text, "Well done");
  EXPECT_EQ(event_rows[3].type, EVENT_WIN);
  const std::string long_text(70, 'z');
  Parse_Event_Line(("LOSE," + long_text + ";").c_str(), 3);
  EXPECT_EQ(event_rows[3].type, EVENT_LOSE);
  EXPECT_EQ(std::string(event_rows[3].text), std::string(50, 'z'));
  // A comment line leaves the row alone.
  Parse_Event_Line(";counter,1,1;", 3);
  EXPECT_EQ(event_rows[3].type, EVENT_LOSE);
}

TEST_F(MissionTest, EventTableCountsItsLinesAndStopsAtTheTable) {
  text("trig.dat", "LINES: 03\n; a comment does not count\ncounter,1,1;\n;\nmission,1,0,1;\nwin,Done;\n");
  Load_Events("trig.dat");
  EXPECT_EQ(event_rows[1].type, EVENT_COUNTER);
  EXPECT_EQ(event_rows[2].type, EVENT_OBJECTIVE);
  EXPECT_EQ(event_rows[3].type, EVENT_WIN);
  // A row the file did not fill never fires.
  EXPECT_EQ(event_rows[4].limit, 0);

  // A count of 99 with 80 lines fills rows 1..68 and leaves the console's row alone.
  Parse_Event_Line("counter,9,9;", CONSOLE_EVENT_ROW);
  std::string many = "LINES: 99\n";
  for (int i = 1; i <= 80; ++i) many += "counter,1," + std::to_string(i) + ";\n";
  text("trig.dat", many);
  Load_Events("trig.dat");
  EXPECT_EQ(event_rows[68].b, 68);
  EXPECT_EQ(event_rows[CONSOLE_EVENT_ROW].limit, 0);

  // A first line shorter than nine characters reads count 0; a missing file leaves no rows.
  for (const char* first : {"LINES: 5", ""}) {
    text("trig.dat", std::string(first) + "\ncounter,1,1;\n");
    Load_Events("trig.dat");
    EXPECT_EQ(event_rows[1].limit, 0) << first;
  }
  Load_Events("none.dat");
  EXPECT_EQ(event_rows[1].limit, 0);
}

// A table that ends before the rows its count gives is damaged, whichever table it is: its
// reader names it and refuses it. Comment lines are no rows, before or after the last one.
TEST_F(MissionTest, ATableThatEndsBeforeItsCountIsRefusedNamed) {
  struct Case {
    const char* name;
    const char* row;
    std::function<bool(const char*)> load;
  };
  const Case cases[] = {
      {"trig.dat", "counter,1,1;", [](const char* n) { return Load_Events(n); }},
      {"time.dat", "3,12;", [](const char* n) { return Load_Timed_Events(n); }},
      {"winc.dat", "0,1,0,Reach the beacon;", [](const char* n) { return Load_Objectives(n); }},
      {"4bot.dat", "W,60;", [](const char* n) { return Load_Bot_Script(n, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = std::string(c.row) + "\n";
    struct Form {
      std::string contents;
      bool whole;
    } forms[] = {
        {"LINES: 02\n; a comment\n" + row, false},
        {"LINES: 02\n" + row + "; the second row is only a comment\n", false},
        {"LINES: 02\n", false},
        {"LINES: 02\n" + row + ";\n" + row + "; a comment after the last row\n", true},
        {"LINES: 00\n", true},
    };
    for (const Form& f : forms) {
      text(c.name, f.contents);
      testing::internal::CaptureStdout();
      EXPECT_EQ(c.load(c.name), f.whole) << f.contents;
      const std::string said = testing::internal::GetCapturedStdout();
      const int rows = f.contents.find(c.row) == std::string::npos ? 0 : 1;
      const std::string named = std::string(c.name) + " ends after " + std::to_string(rows) + " of its 2 rows\n";
      EXPECT_EQ(said, f.whole ? "" : named) << f.contents;
    }
  }
}

// Every row of these tables ends at its ';' and holds the fields its table's rows all have
// before it: an event its word, a timed event its minute, an objective its three numbers and
// its text, a script line its letter and a. A number is ended by ',' or ';', so a row whose
// last number lost its ';' would take that field from elsewhere (the row before, in the timed
// events and the scripts). Such a row, one the file's end cuts (no ';', no line end) or one
// that ends before those fields is damaged: its reader names it and refuses it, as a table cut
// before a row.
TEST_F(MissionTest, ARowThatEndsEarlyIsRefusedNamed) {
  struct Case {
    const char* name;
    const char* first;      // a whole row before the last
    const char* row;        // the last row, whole
    const char* short_row;  // a row, with its ';' and line end, that stops before its table's fields
    std::function<bool(const char*)> load;
  };
  const Case cases[] = {
      {"trig.dat", "text,1,1,0,0,0,1,x=0,y=0;", "spawn_debris,201,0,0,0,0,1,x=240,y=146;", "",
       [](const char* n) { return Load_Events(n); }},
      {"trig.dat", "text,2,2,0,0,0,1,x=0,y=0;", "win,Keep the command post;", "",
       [](const char* n) { return Load_Events(n); }},
      {"time.dat", "1,4;", "4,5;", "", [](const char* n) { return Load_Timed_Events(n); }},
      {"winc.dat", "0,1,0,Walk to the marker.;", "0,1,0,Keep the command post;", "0,1;",
       [](const char* n) { return Load_Objectives(n); }},
      {"4bot.dat", "W,999;", "L,1;", "D;", [](const char* n) { return Load_Bot_Script(n, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string row = c.row, head = "LINES: 02\n" + std::string(c.first) + "\n";
    // The last row cut in its middle, and just before its ';', where no field is lost but the
    // ';' that ends the last one.
    const std::string half = row.substr(0, row.size() / 2), all_but_end = row.substr(0, row.size() - 1);
    struct Form {
      std::string contents;
      bool whole;
    } forms[] = {
        {head + row, true},  // a last line without its line end, but whole
        {head + row + "\r\n", true},
        {head + row + " a remark after the row\n", true},
        {head + all_but_end + "\n", false},  // its line end kept
        {head + all_but_end + "\r\n", false},
        {head + all_but_end, false},
        {head + half, false},
        {head + c.short_row + "\n", false},
        {"LINES: 02\n" + std::string(c.short_row) + "\n" + row + "\n", false},
    };
    for (const Form& f : forms) {
      text(c.name, f.contents);
      testing::internal::CaptureStdout();
      EXPECT_EQ(c.load(c.name), f.whole) << f.contents;
      const std::string said = testing::internal::GetCapturedStdout();
      const int bad_row = f.contents.rfind(head, 0) == 0 ? 2 : 1;
      const std::string named = std::string(c.name) + " row " + std::to_string(bad_row) + " of its 2 ends early\n";
      EXPECT_EQ(said, f.whole ? "" : named) << f.contents;
    }
  }
}

// The examples of a last number without its ';': the row that would play as another
// mission, each refused, so no field holds another row's number (mission 1's pickup drop at
// minute 4 under row 4's number, the event's y as 0, the loop back to line 999).
TEST_F(MissionTest, ALastNumberWithoutItsSemicolonIsNeverTakenFromAnotherRow) {
  struct Case {
    const char* name;
    const char* contents;
    std::function<bool(const char*)> load;
    const char* said;
  } cases[] = {
      {"time.dat", "LINES: 03\n; minute,row;\n0,1;\n1,4;\n4,5\n", [](const char* n) { return Load_Timed_Events(n); },
       "time.dat row 3 of its 3 ends early\n"},
      {"trig.dat", "LINES: 01\nspawn_debris,201,0,0,0,0,1,x=240,y=146\n", [](const char* n) { return Load_Events(n); },
       "trig.dat row 1 of its 1 ends early\n"},
      {"0bot.dat", "LINES: 02\n; command,a,b;\nW,999;\nL,1\n", [](const char* n) { return Load_Bot_Script(n, 0); },
       "0bot.dat row 2 of its 2 ends early\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text(c.name, c.contents);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.load(c.name));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
  }
  // Nothing of the refused rows was stored.
  EXPECT_EQ(timed_events[2].row, 0);
  EXPECT_EQ(event_rows[1].limit, 0);
  EXPECT_EQ(bot_scripts[2 * NUM_BOT_SCRIPTS].a, 0);
}

// Outside the events, whose Part lets a longer field keep the row's own (empty) value, a field
// that is no number of 1 to 3 digits would keep the line before's value, or change a count:
// the row is refused, named.
TEST_F(MissionTest, ANumberOfMoreThanThreeDigitsRefusesItsRow) {
  struct Case {
    const char* name;
    const char* rows;
    std::function<bool(const char*)> load;
  } cases[] = {
      {"time.dat", "1,4;\n4,1005;\n", [](const char* n) { return Load_Timed_Events(n); }},
      {"time.dat", "1,4;\n4,;\n", [](const char* n) { return Load_Timed_Events(n); }},
      {"time.dat", "1,4;\nfour,5;\n", [](const char* n) { return Load_Timed_Events(n); }},
      {"winc.dat", "0,1,0,Walk to the marker.;\n0,1000,0,Hold;\n", [](const char* n) { return Load_Objectives(n); }},
      {"winc.dat", "0,1,0,Walk to the marker.;\n0, 2,0,Hold;\n", [](const char* n) { return Load_Objectives(n); }},
      {"4bot.dat", "W,999;\nL,1000;\n", [](const char* n) { return Load_Bot_Script(n, 4); }},
      {"4bot.dat", "W,999;\nC,5,3,7;\n", [](const char* n) { return Load_Bot_Script(n, 4); }},
      {"4bot.dat", "W,999;\nG,-1;\n", [](const char* n) { return Load_Bot_Script(n, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    text(c.name, std::string("LINES: 02\n") + c.rows);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.load(c.name));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(c.name) + " row 2 of its 2 holds a number that is not 1 to 3 digits\n");
  }
  // The script's first line was whole; its second was not stored.
  EXPECT_EQ(bot_scripts[1 * NUM_BOT_SCRIPTS + 4].a, 999 * 1024);
  EXPECT_EQ(bot_scripts[2 * NUM_BOT_SCRIPTS + 4].command, 0);
}

// A line longer than its table's lines: a comment or the first line is passed over whole, so
// that its tail is no row; a row is refused, named. One just as long as the lines is whole.
TEST_F(MissionTest, ALineLongerThanItsTablesLinesIsNoRow) {
  const std::string long_remark(300, 'r');
  struct Case {
    std::string contents;
    bool whole;
    const char* said;
  } cases[] = {
      {"LINES: 01 " + long_remark + "\n3,12;\n", true, ""},
      {"LINES: 01\n; " + long_remark + "\n3,12;\n", true, ""},
      {"LINES: 01\n3,12; " + long_remark + "\n", true, ""},
      {"LINES: 01\n3,12" + long_remark + ";\n", false, "time.dat row 1 of its 1 is longer than 119 characters\n"},
      {"LINES: 01\n3,1" + std::string(115, '0') + ";\n", false,  // 119 characters: the number is too long
       "time.dat row 1 of its 1 holds a number that is not 1 to 3 digits\n"},
      {"LINES: 01\n3,12;" + std::string(114, ' ') + "\r\n", true, ""},
      {"LINES: 01\n3,12" + std::string(115, ' ') + "\r\n", false, "time.dat row 1 of its 1 ends early\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    text("time.dat", c.contents);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load_Timed_Events("time.dat"), c.whole);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    if (c.whole) {
      ASSERT_EQ(timed_event_count, 1);
      EXPECT_EQ(timed_events[0].minute, 3);
      EXPECT_EQ(timed_events[0].row, 12);
    }
  }
}

// The objectives' table ends with the sky line, whose number is two digits: one digit with
// nothing after it was cut by the file's end and may not be the sky the mission was made with.
TEST_F(MissionTest, ASkyLineCutByTheFilesEndIsRefused) {
  struct Case {
    const char* sky_line;
    bool whole;
    int32_t sky;  // the sky number after the load; 7 stands for the one before
  } cases[] = {
      {"03\n", true, 3}, {"03", true, 3}, {"3\n", true, 3}, {"0", false, 7}, {"", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sky_line);
    sky_number = 7;
    text("winc.dat", std::string("LINES: 01\n0,1,0,Hold the ridge;\n") + c.sky_line);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load_Objectives("winc.dat"), c.whole);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.whole ? "" : "winc.dat ends inside its sky line\n");
    EXPECT_EQ(sky_number, c.sky);
  }
}

// Without its events or timed events a mission plays on, told on the console; without its
// objectives it would be complete at once and is refused; a missing script leaves its slot.
TEST_F(MissionTest, AMissingTableIsToldAndOnlyMissingObjectivesRefuseTheMission) {
  struct Case {
    const char* name;
    std::function<bool(const char*)> load;
    bool read;
    const char* said;
  } cases[] = {
      {"trig.dat", [](const char* n) { return Load_Events(n); }, true,
       "trig.dat not found; the mission has no events\n"},
      {"time.dat", [](const char* n) { return Load_Timed_Events(n); }, true,
       "time.dat not found; the mission has no timed events\n"},
      {"winc.dat", [](const char* n) { return Load_Objectives(n); }, false,
       "winc.dat not found; a mission without its objectives is not played\n"},
      {"5bot.dat", [](const char* n) { return Load_Bot_Script(n, 5); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.load(c.name), c.read);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
  }
}

// The mission names the first table it refused, and whether it was missing, for the results.
TEST_F(MissionTest, TheMissionNamesTheFirstTableItRefused) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // a null text: no file
    bool read;
    const char* refused;
    int32_t missing;
  } cases[] = {
      {"whole", {}, true, "", 0},
      {"no events, no timed events", {{"trig.dat", nullptr}, {"time.dat", nullptr}}, true, "", 0},
      {"no objectives", {{"winc.dat", nullptr}}, false, "winc.dat", 1},
      {"objectives cut in a row", {{"winc.dat", "LINES: 01\n0,1,0,Hold the ri"}}, false, "winc.dat", 0},
      {"a script cut, then no objectives", {{"2bot.dat", "LINES: 02\nW,60;\n"}, {"winc.dat", nullptr}}, false,
       "2bot.dat", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text("trig.dat", "LINES: 01\ncounter,1,1;\n");
    text("time.dat", "LINES: 01\n3,1;\n");
    text("winc.dat", "LINES: 01\n0,1,0,Hold the ridge;\n00\n");
    std::filesystem::remove(dir_ / "2bot.dat");
    for (const auto& [name, contents] : c.files) {
      if (contents) text(name, contents);
      else std::filesystem::remove(dir_ / name);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load_Mission_Data(), c.read);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(refused_mission_file, c.refused);
    EXPECT_EQ(refused_file_missing, c.missing);
  }
}

TEST_F(MissionTest, SpawnRowFiresUpToItsLimitWithItsIds) {
  Parse_Event_Line("spawn_bot,1,0,0,0,0,3,x=100,y=100;", 5);
  for (int i = 0; i < 4; ++i) Run_Event(0, 0, 5);
  const std::vector<Bot*> spawned = units();
  ASSERT_EQ(spawned.size(), 3u);
  std::vector<int32_t> ids;
  for (Bot* b : spawned) {
    EXPECT_EQ(b->type, 1);
    ids.push_back(b->net_id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{1504, 1508, 1512}));
}

TEST_F(MissionTest, RowWithoutPointKeepsTheFirstPointChosen) {
  Parse_Event_Line("spawn_debris,204;", 6);
  Run_Event(200000, 300000, 6);
  const int32_t x = event_rows[6].x, y = event_rows[6].y;
  EXPECT_LE(std::abs(x - 200000), 512);
  EXPECT_LE(std::abs(y - 300000), 512);
  Run_Event(10000, 10000, 6);
  EXPECT_EQ(event_rows[6].x, x);
  EXPECT_EQ(event_rows[6].y, y);
  const auto effects = listed(LIST_EFFECTS);
  ASSERT_EQ(effects.size(), 2u);
  for (GameObject* o : effects) {
    EXPECT_EQ(o->position.x, x);
    EXPECT_EQ(o->position.y, y);
  }
}

TEST_F(MissionTest, RowFiredAtTheEdgeOfTheNumbersStaysDefined) {
  Parse_Event_Line("effect,5;", 6);
  Run_Event(INT32_MAX, INT32_MIN, 6);
  EXPECT_EQ(listed(LIST_EFFECTS).size(), 1u);
}

TEST_F(MissionTest, ALossStandsWhateverTheOrder) {
  Parse_Event_Line("win,Won it;", 1);
  Parse_Event_Line("lose,Lost it;", 2);
  for (const auto& order : {std::pair{1, 2}, std::pair{2, 1}}) {
    mission_outcome = 0;
    outcome_text[0] = 0;
    event_rows[1].count = event_rows[2].count = 0;
    Run_Event(0, 0, order.first);
    Run_Event(0, 0, order.second);
    EXPECT_EQ(mission_outcome, -1);
    EXPECT_STREQ(outcome_text, "Lost it");
    EXPECT_EQ(Check_Mission_Outcome(), -1);
    local_team = 1;
    EXPECT_EQ(Check_Mission_Outcome(), 1);
    local_team = 0;
  }
}

TEST_F(MissionTest, ObjectivesDecideTheOutcome) {
  text("winc.dat", "LINES: 02\n0,1,0,Reach the beacon;\n5,5,1,Keep the depot;\n2\n");
  Load_Objectives("winc.dat");
  ASSERT_EQ(objective_count, 2);
  EXPECT_STREQ(objectives[1].text, "Reach the beacon");
  EXPECT_EQ(sky_number, 2);
  Parse_Event_Line("mission,1,0,1;", 1);
  Parse_Event_Line("mission,2,1,1;", 2);
  EXPECT_EQ(Check_Mission_Outcome(), 0);
  Run_Event(0, 0, 1);
  EXPECT_EQ(Check_Mission_Outcome(), 1);
  Run_Event(0, 0, 2);
  EXPECT_EQ(Check_Mission_Outcome(), -1);
  local_team = 1;
  EXPECT_EQ(Check_Mission_Outcome(), 1);
  local_team = 0;
  // No objectives at all: complete at once.
  Load_Objectives("none.dat");
  EXPECT_EQ(Check_Mission_Outcome(), 1);
  EXPECT_EQ(sky_number, 2);
}

TEST_F(MissionTest, ObjectiveTableStopsAtNineteenAndCutsLongTexts) {
  std::string file = "LINES: 99\n";
  const std::string long_text(120, 'o');
  for (int i = 1; i <= 25; ++i) file += "7,1,0," + long_text + ";\n";
  text("winc.dat", file);
  Load_Objectives("winc.dat");
  EXPECT_EQ(objective_count, 19);
  EXPECT_EQ(objectives[19].current, 7);
  EXPECT_EQ(std::strlen(objectives[19].text), 99u);
  EXPECT_EQ(std::strlen(objectives[0].text), 81u);
  // The line after the nineteenth is taken as the sky line.
  EXPECT_EQ(sky_number, 7);
}

TEST_F(MissionTest, TimedEventAtMinuteThreeFiresOnce) {
  text("time.dat", "LINES: 02\n; minute,row;\n3,12;\n5;\n");
  Load_Timed_Events("time.dat");
  ASSERT_EQ(timed_event_count, 2);
  // A line ended after its minute keeps the row of the line before.
  EXPECT_EQ(timed_events[1].row, 12);
  Parse_Event_Line("counter,2,1;", 12);
  for (int32_t minute : {0, 2, 3, 3, 4}) {
    mission_minutes = minute;
    Run_Timed_Events();
  }
  EXPECT_EQ(mission_counters[2], 1);
  mission_minutes = 5;
  Run_Timed_Events();
  EXPECT_EQ(mission_counters[2], 2);
  Run_Timed_Events();
  EXPECT_EQ(mission_counters[2], 2);
}

TEST_F(MissionTest, TimedTableStopsAtFifty) {
  std::string file = "LINES: 99\n";
  for (int i = 0; i < 70; ++i) file += std::to_string(i) + ",1;\n";
  text("time.dat", file);
  Load_Timed_Events("time.dat");
  EXPECT_EQ(timed_event_count, 50);
  EXPECT_EQ(timed_events[49].minute, 49);
}

TEST_F(MissionTest, CounterRowWithoutLimitAddsNinetyNineTimes) {
  Parse_Event_Line("counter,4,10;", 7);
  for (int i = 0; i < 120; ++i) Run_Event(0, 0, 7);
  EXPECT_EQ(mission_counters[4], 990);
}

TEST_F(MissionTest, RowsCheckWhatTheyIndex) {
  text("winc.dat", "LINES: 01\n0,1,0,One;\n");
  Load_Objectives("winc.dat");
  Parse_Event_Line("counter,20,5;", 1);
  Parse_Event_Line("mission,0,0,5;", 2);
  Parse_Event_Line("mission,2,0,5;", 3);
  Parse_Event_Line("text,50,0;", 4);
  Parse_Event_Line("text,0,27;", 5);
  for (int row = 1; row <= 5; ++row) Run_Event(0, 0, row);
  for (int32_t c : mission_counters) EXPECT_EQ(c, 0);
  EXPECT_EQ(objectives[1].current, 0);
  EXPECT_EQ(objectives[2].current, 0);
  EXPECT_EQ(message_text[0], 0);
  for (int s = VOICE_SOUND; s < NUM_SOUNDS; ++s) EXPECT_EQ(sound_requests[s], 0) << s;
  // Rows outside the table are ignored.
  Run_Event(0, 0, -1);
  Run_Event(0, 0, MAX_EVENTS);
}

TEST_F(MissionTest, LightningAndBuildingRowsSpawnAtTheirPoint) {
  Parse_Event_Line("effect,25,0,0,0,0,1,x=50,y=60;", 1);
  Parse_Event_Line("spawn_building,3,4,0,0,5,1,x=70,y=80;", 2);
  Run_Event(0, 0, 1);
  Run_Event(0, 0, 2);
  ASSERT_EQ(listed(LIST_EFFECTS).size(), 1u);
  EXPECT_EQ(listed(LIST_EFFECTS)[0]->position.x, 50 * 1024);
  std::vector<GameObject*> buildings = listed(LIST_PLAYER_BUILDINGS);
  for (GameObject* o : listed(LIST_ENEMY_BUILDINGS)) buildings.push_back(o);
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(buildings[0]->position.x, 70 * 1024);
  EXPECT_EQ(buildings[0]->position.y, 80 * 1024);
}

TEST_F(MissionTest, EventMessageCarriesRowAndPoint) {
  Net_Send_Event(-2, 0x01020304, 68);
  ASSERT_FALSE(Queued_Messages().empty());
  const std::vector<uint8_t>& m = Queued_Messages().back();
  EXPECT_EQ(m, (std::vector<uint8_t>{3, 68, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
}

}  // namespace
