// Every text a pilot reads about a starter mission, as the starter data holds it: the
// holoprojector's line, the briefing's summary and spoken pages, the objectives, the cockpit's
// cues and the debriefings of a win and a loss. Each names its own mission's title and its
// objectives, and no other mission's title; a win's debriefing names the equipment it brings.
// The table of the missions in tools/MISSIONS.md is the one their records make.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/starter_cache.h"
#include "tools/campaign_writer.h"
#include "tools/mission_design.h"
#include "tools/mission_writer.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string lower_first(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}
std::string without_stop(std::string s) {
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

struct Titled {
  int world, mission;
  std::string title;
};

class MissionTexts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One copy of the starter data for the suite: its tests only read it.
    dir_ = new fs::path(fs::temp_directory_path() / ("vd_texts_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    ASSERT_TRUE(vd_test::install_starter_data(*dir_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }

  static std::vector<Titled> every_mission() {
    std::vector<Titled> out;
    for (int world : datagen::STARTER_WORLDS)
      for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) {
        const datagen::MissionDesign* d = datagen::mission_design(world, mission);
        out.push_back({world, mission, d ? d->name : ""});
      }
    return out;
  }

  static fs::path folder(int world, int mission) {
    return *dir_ / "GAMEDATA" / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
  }

  // The objectives as the folder's "winc.dat" lists them: "current,target,must_hold,text;".
  static std::vector<std::string> objectives(int world, int mission) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = lines_of(read_file(folder(world, mission) / "winc.dat"));
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.empty() || l[0] == ';' || l.find(',') == std::string::npos) continue;
      size_t at = 0;
      for (int field = 0; field < 3; ++field) at = l.find(',', at) + 1;
      out.push_back(l.substr(at, l.rfind(';') - at));
    }
    return out;
  }

  static fs::path* dir_;
};

fs::path* MissionTexts::dir_ = nullptr;

// A text that names no mission's title but its own's.
void expect_only_own_title(const std::string& text, const Titled& own, const std::vector<Titled>& all,
                           const char* what) {
  EXPECT_TRUE(has(text, own.title)) << what << " does not name " << own.title << ":\n" << text;
  for (const Titled& other : all)
    if (other.title != own.title) {
      EXPECT_FALSE(has(text, other.title)) << what << " names " << other.title << ":\n" << text;
    }
}

// The titles tell the missions apart: none is part of another.
TEST_F(MissionTexts, EveryMissionHasATitleOfItsOwn) {
  const std::vector<Titled> all = every_mission();
  for (const Titled& a : all) {
    EXPECT_FALSE(a.title.empty()) << "world " << a.world << " mission " << a.mission;
    for (const Titled& b : all)
      if (&a != &b) {
        EXPECT_FALSE(has(a.title, b.title)) << a.title << " holds " << b.title;
      }
  }
}

TEST_F(MissionTexts, EachTextNamesItsOwnMissionAndObjectivesAndNoOther) {
  const std::vector<Titled> all = every_mission();
  for (const Titled& m : all) {
    SCOPED_TRACE("world " + std::to_string(m.world) + " mission " + std::to_string(m.mission) + ", " + m.title);
    const datagen::MissionDesign* d = datagen::mission_design(m.world, m.mission);
    ASSERT_NE(d, nullptr);
    const fs::path f = folder(m.world, m.mission);
    const std::vector<std::string> orders = objectives(m.world, m.mission);
    ASSERT_FALSE(orders.empty());
    // The order the mission is won by is among them.
    EXPECT_NE(std::find(orders.begin(), orders.end(), std::string(d->goal)), orders.end());

    // The holoprojector's line, its title first, then every order. An arena's line is shown
    // only on the network setup screen, as the arena's name.
    const std::vector<std::string> descriptions =
        lines_of(read_file(f.parent_path() / "misdesc.txt"));
    ASSERT_GE(descriptions.size(), static_cast<size_t>(m.mission));
    const std::string line = descriptions[static_cast<size_t>(m.mission - 1)];
    if (m.world == 4) {
      EXPECT_EQ(line, m.title);
    } else {
      EXPECT_EQ(line.rfind(m.title + ":", 0), 0u) << line;
      expect_only_own_title(line, m, all, "the holoprojector's line");
      for (const std::string& o : orders) EXPECT_TRUE(has(line, lower_first(without_stop(o)))) << line << "\n" << o;
    }

    // The briefing's summary and its spoken pages.
    const std::string summary = read_file(f / "info.txt");
    expect_only_own_title(summary, m, all, "info.txt");
    for (const std::string& o : orders) EXPECT_TRUE(has(summary, o)) << summary << "\n" << o;
    const std::string pages = read_file(f / "abrief.txt");
    EXPECT_EQ(pages.rfind(m.title, 0), 0u) << pages;
    expect_only_own_title(pages, m, all, "abrief.txt");
    for (const std::string& o : orders) EXPECT_TRUE(has(pages, o)) << pages << "\n" << o;
    EXPECT_TRUE(has(pages, d->lost)) << pages;

    // The cockpit: the opening cue gives the title and the order; no cue names another mission.
    const std::vector<std::string> cues = lines_of(read_file(f / "cues.txt"));
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues[0].rfind(m.title, 0), 0u) << cues[0];
    EXPECT_TRUE(has(cues[0], d->goal)) << cues[0];
    for (const std::string& c : cues)
      for (const Titled& other : all)
        if (other.title != m.title) {
          EXPECT_FALSE(has(c, other.title)) << c;
        }

    // The debriefings.
    const std::string won = read_file(f / "winbrief.txt"), lost = read_file(f / "losbrief.txt");
    EXPECT_EQ(won.rfind(m.title, 0), 0u) << won;
    EXPECT_EQ(lost.rfind(m.title, 0), 0u) << lost;
    expect_only_own_title(won, m, all, "winbrief.txt");
    expect_only_own_title(lost, m, all, "losbrief.txt");
    for (const std::string& o : orders) EXPECT_TRUE(has(won, lower_first(without_stop(o)))) << won << "\n" << o;
    EXPECT_TRUE(has(lost, lower_first(d->goal))) << lost;
    EXPECT_TRUE(has(lost, d->lost)) << lost;
  }
}

// What a win's debriefing says it brings is what the campaign gives for it: worlds 1, 2 and 5
// by their graphs' reward lists, world 6 by its branch file.
TEST_F(MissionTexts, AWinsDebriefingNamesTheEquipmentItBrings) {
  struct Case {
    int world, mission;
    std::vector<std::string> names;  // empty: no new equipment
  } cases[] = {
      {1, 1, {"18 pack small rockets"}},
      {1, 22, {}},
      {1, 3, {"8 pack large rockets", "Light Laser"}},
      {1, 20, {"chassis 2"}},
      {2, 1, {"Light Plasma Gun", "8 pack large rockets"}},
      {4, 1, {}},
      {5, 1, {"chassis 2", "Lvl 2 Reactor", "Combat Laser", "120mm Howitzer"}},
      {6, 2, {"30mm Cannon", "chassis 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("world " + std::to_string(c.world) + " mission " + std::to_string(c.mission));
    const std::string won = read_file(folder(c.world, c.mission) / "winbrief.txt");
    if (c.names.empty()) {
      EXPECT_TRUE(has(won, "no new equipment")) << won;
    }
    for (const std::string& n : c.names) EXPECT_TRUE(has(won, n)) << won;
  }
}

// The line of a win's debriefing that lists what it brings, without its full stop; empty when
// there is none.
std::string added_line(const std::string& won) {
  const std::string lead = "Added to the squad: ";
  const size_t at = won.find(lead);
  if (at == std::string::npos) return "";
  const size_t end = won.find(".\n", at);
  return won.substr(at + lead.size(), end == std::string::npos ? std::string::npos : end - at - lead.size());
}

// The list of a debriefing: each reward once, in the campaign's slot order, counted where the
// list repeats it, a chassis by the number the arming bay shows on it.
TEST_F(MissionTexts, ARewardListNamesEachItemOnceAndAChassisByItsNumber) {
  struct Case {
    int world, mission;
    const char* line;
  } cases[] = {
      {2, 21, "18 pack large rockets and two Nukes"},                  // 53, 56, 56
      {2, 22, "18 pack large rockets, two Nukes and Lvl 3 Reactor"},   // 53, 56, 56, 105
      {1, 10, "chassis 3, 50mm Cannon, Mortars and Flamethrower"},     // 203, 5, 57, 63
      {2, 24, "chassis 7"},                                            // 207
      {1, 19, "Lvl 2 Shield Generator, Lvl 2 Reactor, IR Missiles and chassis 3"},  // 101, 104, 54, 203
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("world " + std::to_string(c.world) + " mission " + std::to_string(c.mission));
    EXPECT_EQ(added_line(read_file(folder(c.world, c.mission) / "winbrief.txt")), c.line);
  }
  // Over every mission: no name twice in a list, and no chassis called by a type.
  int lists = 0;
  for (const Titled& m : every_mission()) {
    SCOPED_TRACE(m.title);
    const fs::path won = folder(m.world, m.mission) / "winbrief.txt";
    if (!fs::exists(won)) continue;
    const std::string text = read_file(won), line = added_line(text);
    EXPECT_FALSE(has(text, "of type")) << text;
    if (line.empty()) continue;
    ++lists;
    std::vector<std::string> names;
    std::string rest = line;
    for (size_t cut; !rest.empty(); rest = cut == std::string::npos ? "" : rest.substr(cut)) {
      cut = std::min(rest.find(", "), rest.find(" and "));
      std::string name = rest.substr(0, cut);
      if (cut != std::string::npos) cut += rest.compare(cut, 2, ", ") == 0 ? 2 : 5;
      for (const char* count : {"two ", "three ", "four "})
        if (name.rfind(count, 0) == 0) name.erase(0, std::string(count).size());
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << line;
      names.push_back(name);
    }
  }
  EXPECT_GT(lists, 40);
}

// What a briefing says of the side's own units (the wingmen, the convoy, the tanks that roll with
// the pilot) is what the layout places: every "a fighter", "two of the side's tanks" or "a second
// fighter" in the summary and the spoken pages is counted against the units of that kind. A
// count after "if" is a condition ("lost if a supply vehicle is destroyed"), and where a
// sentence names bike or hover tanks apart, its "tanks" are the others.
TEST_F(MissionTexts, ABriefingCountsTheSidesUnitsAsTheLayoutPlacesThem) {
  struct Kind {
    std::vector<std::string> words;  // singular, lower case
    bool (*is)(int32_t);
    const Kind* within = nullptr;  // the wider kind it is named apart from
  };
  static const Kind TANK{{"tank"}, datagen::is_tank};
  static const Kind KINDS[] = {  // the longest first
      {{"transport", "aircraft"}, [](int32_t t) { return t == 112; }},
      {{"segmented", "transport"}, datagen::is_segmented},
      {{"missile", "gunship"}, [](int32_t t) { return t >= 118 && t <= 120; }},
      {{"supply", "vehicle"}, [](int32_t t) { return t >= 115 && t <= 117; }},
      {{"side's", "craft"}, [](int32_t t) { return datagen::is_own_craft(t) || t == 112; }},
      {{"squad", "mate"}, datagen::is_squad_mate},
      {{"bike", "tank"}, [](int32_t t) { return t == 139; }, &TANK},
      {{"hover", "tank"}, [](int32_t t) { return t == 140; }, &TANK},
      {{"transport"}, datagen::is_segmented},
      {{"fighter"}, [](int32_t t) { return t >= 103 && t <= 105; }},
      TANK,
      {{"tripod"}, datagen::is_tripod},
  };
  static const char* const COUNTS[] = {"no", "a", "two", "three", "four", "five", "six", "seven", "eight"};
  auto count_of = [](const std::string& w) -> int {
    if (w == "an" || w == "one") return 1;
    for (int n = 0; n < 9; ++n)
      if (w == COUNTS[n]) return n;
    return -1;
  };
  auto singular = [](std::string w) {
    if (w.size() > 3 && w.back() == 's' && w != "side's") w.pop_back();
    return w;
  };
  // The claims of one text: (kind, count, sentence), the count word's first noun within five
  // words of it, in the same sentence.
  struct Claim {
    const Kind* kind;
    int count, sentence;
  };
  auto claims = [&](const std::string& text) {
    std::vector<Claim> out;
    std::vector<std::string> words;
    std::string w;
    for (char c : text + ".") {
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        continue;
      }
      if (!w.empty()) words.push_back(w), w.clear();
      if (c == '.' || c == ';' || c == ':') words.push_back(".");
    }
    int sentence = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      sentence += words[i] == ".";
      int n = count_of(words[i]);
      if (n < 0 || (i > 0 && words[i - 1] == "if")) continue;
      size_t j = i + 1;
      if (n == 1 && j < words.size() && words[j] == "second") n = 2, ++j;
      for (size_t k = j; k < words.size() && k <= i + 5 && words[k] != "." && (k == j || count_of(words[k]) < 0);
           ++k) {
        const Kind* found = nullptr;
        for (const Kind& kind : KINDS) {
          bool match = k + kind.words.size() <= words.size();
          for (size_t q = 0; match && q < kind.words.size(); ++q) match = singular(words[k + q]) == kind.words[q];
          if (match) {
            found = &kind;
            break;
          }
        }
        if (found) {
          out.push_back({found, n, sentence});
          break;
        }
      }
    }
    return out;
  };

  // Worked by hand: the second hover patrol's fighter is the one the layout places, the third
  // air battle's "three of the side's craft" are its two fighters and missile gunship.
  ASSERT_EQ(claims("A second fighter flies with you.").size(), 1u);
  EXPECT_EQ(claims("A second fighter flies with you.")[0].count, 2);
  EXPECT_EQ(claims("Three of the side's tanks roll in column.")[0].count, 3);
  EXPECT_TRUE(claims("Two enemy gunships strike, one after the other. The side's missile gunship flies.").empty());
  EXPECT_TRUE(claims("Two kinds of hover craft strike the base.").empty());
  EXPECT_TRUE(claims("Lost if a supply vehicle is destroyed.").empty());

  int checked = 0;
  for (const Titled& m : every_mission()) {
    SCOPED_TRACE(m.title);
    const datagen::MissionFolder f = datagen::starter_mission(m.world, m.mission);
    auto placed = [&](const Kind* kind) {
      int n = 0;
      for (const datagen::LayoutBot& b : f.layout.bots) n += b.type >= 100 && kind->is(b.type);
      return n;
    };
    for (const char* name : {"info.txt", "abrief.txt"}) {
      const std::vector<Claim> all = claims(read_file(folder(m.world, m.mission) / name));
      for (const Claim& c : all) {
        int expected = placed(c.kind);
        for (const Claim& apart : all)
          if (apart.sentence == c.sentence && apart.kind->within && apart.kind->within->words == c.kind->words)
            expected -= placed(apart.kind);
        EXPECT_EQ(c.count, expected) << name << ": " << c.count << " " << c.kind->words.back();
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 40);
  const datagen::MissionFolder hover = datagen::starter_mission(1, 12), air = datagen::starter_mission(2, 15);
  EXPECT_EQ(std::count_if(hover.layout.bots.begin(), hover.layout.bots.end(),
                          [](const datagen::LayoutBot& b) { return b.type == 104; }),
            1);
  EXPECT_TRUE(has(read_file(folder(1, 12) / "info.txt"), "A fighter flies with you again.")) << "world 1 mission 12";
  EXPECT_EQ(std::count_if(air.layout.bots.begin(), air.layout.bots.end(),
                          [](const datagen::LayoutBot& b) { return b.type >= 100; }),
            3);
}

// tools/MISSIONS.md is the table the design records make (vdbuild --missions): what it lists
// for the first missions, and that it is the records' table as they stand.
TEST_F(MissionTexts, TheMissionTableIsMadeFromTheRecords) {
  const std::string table = read_file(fs::path(VD_TEST_SOURCE_DIR) / "tools" / "MISSIONS.md");
  EXPECT_TRUE(has(table, "| 1 | 1 | First Steps | Two light walkers | - | Walk to the survey marker. Destroy both "
                         "practice walkers. | day |"));
  EXPECT_TRUE(has(table, "| 1 | 4 | Outpost Defence | Two light walkers and a twin-laser walker | - | Destroy every "
                         "raider. Keep the command post standing. | dusk |"));
  EXPECT_EQ(table, datagen::missions_table()) << "run: vdbuild --missions > tools/MISSIONS.md";
}

}  // namespace
