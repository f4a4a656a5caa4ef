// The starter missions, each built from its designer's record (tools/mission_design.h): the
// base and the side's buildings at the start, the enemy's site ahead of it, and the units in
// the roles their types and the mission's kind give them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/air_mission.h"
#include "tools/mission_design.h"
#include "tools/mission_writer.h"
#include "tools/showcase_mission.h"
#include "tools/sky_writer.h"
#include "tools/walker_mission.h"

namespace datagen {

namespace {

struct Cell {
  int32_t x, y;
};

// Everything a folder holds, put together row by row.
class Builder {
 public:
  MissionFolder m;

  int32_t row(const EventLine& e) {
    m.events.push_back(e);
    return static_cast<int32_t>(m.events.size());
  }
  int32_t cue(const std::string& text, int32_t voice = 0) {
    m.cues.push_back(text);
    return row({"text", static_cast<int32_t>(m.cues.size()), voice, 0, 0, 0, 1, 0, 0, ""});
  }
  int32_t objective(int32_t current, int32_t target, int32_t must_hold, const std::string& text) {
    m.objectives.push_back({current, target, must_hold, text});
    return static_cast<int32_t>(m.objectives.size());
  }
  // A row that adds to (or takes from) an objective.
  int32_t count_row(int32_t objective, bool down = false, int32_t limit = 99) {
    return row({"mission", objective, down ? 1 : 0, 1, 0, 0, limit, 0, 0, ""});
  }
  int32_t waypoint(Cell c) {
    for (size_t i = 0; i < m.layout.waypoints.size(); ++i)
      if (m.layout.waypoints[i].x == c.x && m.layout.waypoints[i].y == c.y) return static_cast<int32_t>(i);
    m.layout.waypoints.push_back({c.x, c.y});
    return static_cast<int32_t>(m.layout.waypoints.size() - 1);
  }
  // The slot of the script, shared with a unit that runs the same lines.
  int32_t script(const std::vector<ScriptLine>& lines) {
    for (size_t i = 0; i < m.scripts.size(); ++i)
      if (same(m.scripts[i], lines)) return static_cast<int32_t>(i);
    m.scripts.push_back(lines);
    return static_cast<int32_t>(m.scripts.size() - 1);
  }
  void bot(int32_t type, Cell c, int32_t script, int32_t row1, int32_t row2, int32_t heading) {
    m.layout.bots.push_back({type, c.x, c.y, script, row1, row2, heading});
  }
  void building(int32_t type, Cell c, int32_t row1, int32_t heading, int32_t row2 = 0) {
    m.layout.buildings.push_back({type, c.x, c.y, row1, row2, heading});
  }

 private:
  static bool same(const std::vector<ScriptLine>& a, const std::vector<ScriptLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].letter != b[i].letter || a[i].a != b[i].a || a[i].b != b[i].b) return false;
    return true;
  }
};

// A wait before a unit sets off, its target search off so that it starts no fight before its
// warning shows: at most 999 nominal frames (a minute) a line.
std::vector<ScriptLine> wait_lines(int32_t frames) {
  std::vector<ScriptLine> out;
  while (frames > 0) {
    out.push_back({'P', std::min(frames, 999), -1});
    frames -= 999;
  }
  return out;
}

constexpr int32_t FRAMES_PER_SECOND = 16;  // nominal frames of 60 ms, rounded down
// A raid's first wave sets off this many seconds in, the next ones this far apart, and each
// gathers this long half way.
constexpr int RAID_FIRST = 30, RAID_GAP = 45, RAID_GATHER = 20;

// Where things stand: the base at the start, the site ahead, along the forward axis f and the
// side axis s (f turned a quarter to the left).
struct Ground {
  Cell base;
  double fx, fy, sx, sy;
  int32_t distance;
  double spread = 40;  // degrees off the forward axis that raiders may come from
  Cell at(double forward, double side) const {
    return {static_cast<int32_t>(std::lround(base.x + fx * forward + sx * side)),
            static_cast<int32_t>(std::lround(base.y + fy * forward + sy * side))};
  }
  Cell site(double forward = 0, double side = 0) const { return at(distance + forward, side); }
  // Heading 0 faces +y, 1024 faces -x.
  int32_t heading(double dx, double dy) const {
    const double turn = std::atan2(-dx, dy) / (2 * M_PI);
    return static_cast<int32_t>(std::lround(turn * 4096 + 4096)) % 4096;
  }
  int32_t ahead() const { return heading(fx, fy); }
  int32_t back() const { return heading(-fx, -fy); }
};

Ground ground_of(const MissionDesign& d) {
  Ground g{};
  if (d.kind == MissionKind::Training || d.kind == MissionKind::Arena) {
    g.base = {256, 150};
    g.fx = 0, g.fy = 1;
  } else if (d.landscape == 5) {
    // The test ground's ridge (rows 251..261) is too steep to walk: base and site share a side
    // of it, the way between them running along it.
    const bool north = (d.world + d.mission) % 2 == 0;
    g.base = north ? Cell{120, 384} : Cell{392, 128};
    g.fx = north ? 1 : -1, g.fy = 0;
    g.spread = 18;
  } else {
    static const Cell corners[4] = {{140, 140}, {372, 140}, {372, 372}, {140, 372}};
    const int corner = (d.world * 5 + d.mission) % 4;
    g.base = corners[corner];
    g.fx = (g.base.x < 256 ? 1 : -1) * M_SQRT1_2;
    g.fy = (g.base.y < 256 ? 1 : -1) * M_SQRT1_2;
  }
  g.sx = -g.fy, g.sy = g.fx;
  // The first missions of world 1 keep the site close; later the walk grows.
  const bool early = d.world == 1 && (d.mission <= 3 || d.mission == 22 || d.mission == 20);
  g.distance = d.kind == MissionKind::Training ? 40 : early ? 90 : 130 + (d.mission % 3) * 20;
  // The mantis sees 150 cells: its ground lies beyond that, so it does not come for a pilot who
  // has not gone looking for it.
  if (force_count(d, 20) > 0) g.distance = 200;
  return g;
}

int fog_of(const MissionDesign& d) {
  if (d.kind == MissionKind::Night) return 2;
  switch (d.sky) {
    case SKY_OVERCAST: return 4;
    case SKY_NIGHT: return 0;
    default: return 1;
  }
}

const char* const COMPASS[8] = {"north", "north-west", "west", "south-west", "south", "south-east", "east",
                                "north-east"};
const char* compass(const Ground& g, Cell from) {
  const int32_t h = g.heading(from.x - g.base.x, from.y - g.base.y);
  return COMPASS[((h + 256) / 512) % 8];
}

constexpr int32_t PICKUP_ITEMS[] = {51, 1, 4, 50, 61, 2};

// The row that says, as one of `count` buildings to be destroyed falls, that the map marks the
// others; it is spent before the last one falls, which the mission's end announces. None for one.
int32_t building_down_row(Builder& b, int32_t count) {
  if (count < 2) return 0;
  const int32_t row = b.cue("Building destroyed. The map view (F4) marks those still standing.");
  b.m.events[static_cast<size_t>(row - 1)].limit = count - 1;
  return row;
}

void build_showcase(const MissionDesign& d, Builder& b) {
  MissionFolder shown = d.mission == 1 ? showcase::mission() : d.mission == 2 ? walkermission::mission()
                                                                                : airmission::mission();
  b.m = shown;
  // Units without a script of their own stand guard.
  if (b.m.scripts.empty()) b.m.scripts.push_back({{'W', 999, -1}, {'L', 1, -1}});
  b.m.events.clear();
  b.m.objectives.clear();
  b.m.cues.clear();
  // The pilot watches from the south, clear of both sides; at the walkers' show from behind the
  // side's buildings, within sight and radar reach of the walkers' row.
  for (int i = 0; i < 16; ++i) b.m.layout.slots[i] = {150 + (i % 4) * 8, 150 + (i / 4) * 6, 0};
  if (d.mission == 2)
    for (int i = 0; i < 16; ++i)
      b.m.layout.slots[i] = {196 + (i % 4) * 8, walkermission::BUILDING_ROW - 18 - (i / 4) * 6, 0};
  if (d.mission == 3)
    for (int i = 0; i < 16; ++i) b.m.layout.slots[i] = {80 + (i % 4) * 6, 160 + (i / 4) * 6, 0};
  const int32_t open = b.cue(opening_cue(d));
  b.m.timed.push_back({0, open});
  const DesignObjective goal = mission_objectives(d).front();
  const int32_t obj = b.objective(0, 0, 0, goal.text);
  const int32_t r = b.count_row(obj);
  int32_t targets = 0;
  if (goal.role == ObjectiveRole::Units) {
    for (LayoutBot& bot : b.m.layout.bots)
      if (bot.type < 100) bot.row1 = r, ++targets;
  } else {
    for (LayoutBuilding& bl : b.m.layout.buildings)
      if (bl.type < 100) bl.row1 = r, ++targets;
    const int32_t down = building_down_row(b, targets);
    for (LayoutBuilding& bl : b.m.layout.buildings)
      if (bl.type < 100) bl.row2 = down;
  }
  b.m.objectives[static_cast<size_t>(obj - 1)].target = targets;
}

}  // namespace

MissionFolder starter_mission(int world, int mission) {
  const MissionDesign* design = mission_design(world, mission);
  Builder b;
  if (!design) return b.m;
  const MissionDesign& d = *design;
  b.m.sky = d.sky;
  if (d.kind == MissionKind::Showcase) {
    build_showcase(d, b);
    return b.m;
  }
  b.m.layout.fog_mode = fog_of(d);
  const Ground g = ground_of(d);
  const bool voiced = world == 1 && mission <= 5;

  // The squad's slots behind the base, facing the site; in the network worlds they spread out.
  for (int i = 0; i < 16; ++i) {
    const Cell c = d.kind == MissionKind::Arena ? Cell{120 + (i % 4) * 90, 120 + (i / 4) * 90}
                                                : g.at(-6 - (i / 4) * 6, (i % 4) * 6 - 9);
    b.m.layout.slots[i] = {c.x, c.y, g.ahead()};
  }
  if (d.kind != MissionKind::Arena) b.m.layout.slots[0] = {g.base.x, g.base.y, g.ahead()};

  // The opening, at once; a tip a minute later.
  b.m.timed.push_back({0, b.cue(opening_cue(d), voiced ? 1 : 0)});

  // The objectives as the design lists them, each with the row that moves it.
  int32_t marker_row = 0, units_row = 0, building_row = 0, beacon_row = 0, crossing_row = 0, delivered_row = 0,
          post_row = 0, convoy_row = 0, cargo_lost = 0;
  for (const DesignObjective& o : mission_objectives(d)) {
    const int32_t n = b.objective(o.start, o.target, o.must_hold ? 1 : 0, o.text);
    switch (o.role) {
      case ObjectiveRole::Marker: marker_row = b.count_row(n, false, 1); break;
      case ObjectiveRole::Units: units_row = b.count_row(n); break;
      case ObjectiveRole::Buildings: building_row = b.count_row(n); break;
      case ObjectiveRole::Beacon: beacon_row = b.count_row(n); break;
      case ObjectiveRole::Crossing: crossing_row = b.count_row(n, false, 1); break;
      case ObjectiveRole::Delivered: delivered_row = b.count_row(n, false, o.target); break;
      case ObjectiveRole::Post: post_row = b.count_row(n, true, 1); break;
      case ObjectiveRole::Convoy: convoy_row = b.count_row(n, true); break;
      case ObjectiveRole::Cargo: cargo_lost = b.count_row(n, true); break;
    }
  }

  // The side's buildings: the command post beside the start, the others in a row behind it.
  std::vector<int32_t> own_buildings, enemy_buildings;
  for (int32_t t : d.buildings) (t >= 100 ? own_buildings : enemy_buildings).push_back(t);
  Cell depot = g.site(-25, 30);
  for (size_t i = 0; i < own_buildings.size(); ++i) {
    const int32_t t = own_buildings[i];
    const int k = static_cast<int>(i) - 1;
    Cell c = i == 0 ? g.at(4, 14) : g.at(-22.0 - 14 * (k / 4), 14 * (k % 4 - 1.5));
    if (d.kind == MissionKind::Escort && i == 1) c = depot;  // the depot the vehicles drive to
    b.building(t, c, t == 100 ? post_row : 0, g.back());
  }
  // Supplies at the base, a burning wreck on the way.
  for (int i = 0; i < 3; ++i) {
    const Cell c = g.at(-4, -16 - 8 * i);
    b.m.layout.objects.push_back({200 + PICKUP_ITEMS[(mission + i) % 6], c.x, c.y});
  }
  {
    const Cell c = g.at(g.distance / 2, -50);
    b.m.layout.objects.push_back({330 + (mission % 5) * 10, c.x, c.y});
  }

  // The enemy's buildings at the site, the wide core behind them.
  const int32_t down_row = building_row ? building_down_row(b, static_cast<int32_t>(enemy_buildings.size())) : 0;
  for (size_t i = 0; i < enemy_buildings.size(); ++i) {
    const int32_t t = enemy_buildings[i];
    const double side = 18.0 * (static_cast<double>(i) - (enemy_buildings.size() - 1) / 2.0);
    b.building(t, t == 0 ? g.site(35, 0) : g.site(0, side), building_row, g.back(), down_row);
  }
  if (!enemy_buildings.empty()) {
    const Cell c = g.site(-10, 10);
    b.m.layout.objects.push_back({350 + (mission % 3) * 10, c.x, c.y});  // a fuel fire at the site
  }

  // Units by role, one entry a unit.
  std::vector<int32_t> units, walkers, craft;
  for (const Force& f : d.units)
    for (int k = 0; k < f.count; ++k) units.push_back(f.type);
  for (int32_t t : units)
    if (is_walker(t)) walkers.push_back(t);
    else if (is_enemy_craft(t)) craft.push_back(t);

  const int32_t hold = b.script({{'W', 999, -1}, {'L', 1, -1}});
  // Each wave's own warning, shown as it sets off.
  auto warning_row = [&](const std::string& text) { return b.cue("Warning: " + text, voiced ? 3 : 0); };
  // A patrol ring round a point.
  auto ring_script = [&](Cell centre, int32_t r) {
    const int32_t w0 = b.waypoint({centre.x + r, centre.y}), w1 = b.waypoint({centre.x, centre.y + r});
    const int32_t w2 = b.waypoint({centre.x - r, centre.y}), w3 = b.waypoint({centre.x, centre.y - r});
    return b.script({{'G', w0, -1}, {'G', w1, -1}, {'G', w2, -1}, {'G', w3, -1}, {'L', 1, -1}});
  };
  // Units that set off in turn go in at most three waves (or one each when there are no more):
  // a wave shares its script, its warning and its way.
  auto wave_of = [](size_t i, size_t n) {
    const size_t per_wave = (n + 2) / 3;
    return static_cast<int>(i / per_wave);
  };
  auto wave_size = [](int wave, size_t n) {
    const size_t per_wave = (n + 2) / 3;
    return static_cast<int>(std::min(per_wave, n - static_cast<size_t>(wave) * per_wave));
  };

  // The walkers.
  if (!walkers.empty()) {
    switch (d.kind) {
      case MissionKind::Training: {
        const Cell marker = g.at(20, 0);
        b.m.layout.zones.push_back({marker_row, marker.x, marker.y, 4});
        b.m.layout.objects.push_back({200 + 51, marker.x, marker.y});
        const int32_t passive = b.script({{'P', 999, -1}, {'L', 1, -1}});
        for (size_t i = 0; i < walkers.size(); ++i)
          b.bot(walkers[i], g.site(12.0 * static_cast<double>(i), 0), passive, units_row, 0, g.back());
        break;
      }
      case MissionKind::Hold: {
        const int32_t lose = b.row({"lose", 0, 0, 0, 0, 0, 99, 0, 0, "A raider reached the base."});
        const int32_t gate = b.waypoint(g.at(10, 0));
        std::vector<int32_t> scripts;
        for (size_t i = 0; i < walkers.size(); ++i) {
          const int wave = wave_of(i, walkers.size());
          const int in_wave = static_cast<int>(i) - wave * ((static_cast<int>(walkers.size()) + 2) / 3);
          // The waves come from different quarters, each on its own line to the base.
          const double QUARTERS[] = {-g.spread, g.spread, 0};
          const double a = QUARTERS[wave % 3] * M_PI / 180, reach = g.distance + 20 + 8.0 * in_wave;
          const Cell from = g.at(reach * std::cos(a), reach * std::sin(a));
          if (static_cast<size_t>(wave) == scripts.size()) {
            const int32_t mid = b.waypoint(g.at(g.distance / 2.0 * std::cos(a), g.distance / 2.0 * std::sin(a)));
            const int n = wave_size(wave, walkers.size());
            char text[120];
            std::snprintf(text, sizeof text, "%s set off for the base from the %s. Intercept %s.",
                          n == 1 ? "a raider has" : "raiders have", compass(g, from), n == 1 ? "it" : "them");
            std::vector<ScriptLine> s = wait_lines(static_cast<int32_t>(RAID_FIRST + RAID_GAP * wave) * FRAMES_PER_SECOND);
            s.push_back({'T', warning_row(text), -1});
            s.push_back({'G', mid, -1});
            // It gathers half way before the last push: the pilot who sets out at the warning
            // meets it there.
            s.push_back({'W', RAID_GATHER * FRAMES_PER_SECOND, -1});
            s.push_back({'G', gate, -1});
            s.push_back({'T', lose, -1});
            s.push_back({'W', 999, -1});
            s.push_back({'L', static_cast<int32_t>(s.size()), -1});
            scripts.push_back(b.script(s));
          }
          b.bot(walkers[i], from, scripts[static_cast<size_t>(wave)], units_row, 0, g.back());
        }
        break;
      }
      case MissionKind::Convoy:
      case MissionKind::Escort: {
        const bool convoy = d.kind == MissionKind::Convoy;
        const Cell target = convoy ? g.at(40, 0) : g.at(g.distance / 2.0, 15);
        const int32_t meet = b.waypoint(target);
        std::vector<int32_t> scripts;
        for (size_t i = 0; i < walkers.size(); ++i) {
          const int wave = wave_of(i, walkers.size());
          const double side = (wave % 2 ? 1 : -1) * (45.0 + 8 * wave) + 6.0 * static_cast<double>(i % 2);
          const Cell from = g.site(0, side);
          if (static_cast<size_t>(wave) == scripts.size()) {
            char text[120];
            std::snprintf(text, sizeof text, "walkers from the %s are heading for the %s.", compass(g, from),
                          convoy ? "convoy" : "supply road");
            std::vector<ScriptLine> s = wait_lines(static_cast<int32_t>(20 + 30 * wave) * FRAMES_PER_SECOND);
            s.push_back({'T', warning_row(text), -1});
            s.push_back({'G', meet, -1});
            s.push_back({'R', 40, -1});
            s.push_back({'L', static_cast<int32_t>(s.size() - 1), -1});
            scripts.push_back(b.script(s));
          }
          b.bot(walkers[i], from, scripts[static_cast<size_t>(wave)], convoy ? units_row : 0, 0, g.back());
        }
        break;
      }
      case MissionKind::Beacon: {
        // The beacon calls them in waves, a minute apart, each after its warning.
        const Cell at = g.site(-10, 0);
        const int32_t wave = ring_script(g.site(-30, 0), 14);
        int minute = 2;
        for (const Force& f : d.units) {
          if (!is_walker(f.type)) continue;
          char text[120];
          std::snprintf(text, sizeof text, "the beacon has called in %s from the %s.",
                        f.count == 1 ? "another walker" : "more walkers", compass(g, at));
          const int32_t w = b.cue("Warning: " + std::string(text));
          b.m.timed.push_back({minute, w});
          for (int k = 0; k < f.count; ++k)
            b.m.timed.push_back({minute, b.row({"spawn_bot", f.type, wave, 0, 0, 0, 1, at.x + 6 * k, at.y, ""})});
          ++minute;
        }
        break;
      }
      default: {
        // Hunt, Night, and the guards of a site: a group on its patrol ring.
        const bool hunted = d.kind == MissionKind::Hunt || d.kind == MissionKind::Night;
        const int32_t patrol = ring_script(g.site(-12, 0), 16);
        for (size_t i = 0; i < walkers.size(); ++i)
          b.bot(walkers[i], g.site(-12 + 6 * static_cast<double>(i), -8 + 8 * static_cast<double>(i % 3)), patrol,
                hunted ? units_row : 0, 0, g.back());
        break;
      }
    }
  }

  // The enemy's aircraft strike the base in waves, each after its warning.
  if (!craft.empty()) {
    const bool raid = d.kind == MissionKind::AirRaid;
    const int32_t over = b.waypoint(g.at(12, -6)), away = b.waypoint(g.site(-20, 0));
    std::vector<int32_t> scripts;
    for (size_t i = 0; i < craft.size(); ++i) {
      const int wave = wave_of(i, craft.size());
      const Cell from = g.site(-10, (wave % 2 ? 1 : -1) * (20.0 + 10 * wave) + 8.0 * static_cast<double>(i % 2));
      if (static_cast<size_t>(wave) == scripts.size()) {
        char text[120];
        std::snprintf(text, sizeof text, "enemy aircraft from the %s are heading for the base.", compass(g, from));
        std::vector<ScriptLine> s = wait_lines(static_cast<int32_t>(25 + 45 * wave) * FRAMES_PER_SECOND);
        s.push_back({'T', warning_row(text), -1});
        const int32_t loop = static_cast<int32_t>(s.size() + 1);
        s.push_back({'G', over, -1});
        s.push_back({'S', 1, -1});
        s.push_back({'W', 40, -1});
        s.push_back({'G', away, -1});
        s.push_back({'L', loop, -1});
        scripts.push_back(b.script(s));
      }
      b.bot(craft[i], from, scripts[static_cast<size_t>(wave)], raid || d.kind == MissionKind::Convoy ? units_row : 0,
            0, g.back());
    }
  }

  // The rest by type.
  int cargo_count = 0, tank_index = 0, tripod_index = 0, craft_index = 0, turret_index = 0, mine_index = 0,
      cargo_index = 0, worker_index = 0, convoy_index = 0, mate_index = 0;
  for (int32_t t : units)
    if (is_cargo(t)) ++cargo_count;
  const int32_t mines_at = 45;
  int32_t column = 0;  // the tanks' shared script
  for (int32_t t : units) {
    if (is_walker(t) || is_enemy_craft(t)) continue;
    if (is_turret(t)) {
      const int i = turret_index++;
      b.bot(t, g.site(-16, (i % 2 ? 1 : -1) * (14.0 + 6 * (i / 2))), hold, 0, 0, g.back());
    } else if (is_worker(t)) {
      const int i = worker_index++;
      const int32_t wander = b.script({{'G', b.waypoint(g.site(-5, 0)), -1}, {'R', 60, -1}, {'L', 1, -1}});
      b.bot(t, g.site(-4, 8.0 * i - 4), wander, 0, 0, g.back());
    } else if (is_mine(t)) {
      // A field across the way, three rows deep, the kinds mixed.
      const int row = mine_index % 3, at_column = mine_index / 3;
      ++mine_index;
      b.bot(t, g.at(mines_at + row * 10, (at_column - 2) * 9 + (row % 2) * 4), hold, 0, 0, 0);
    } else if (t == 32) {
      b.bot(t, g.site(-10, 0), hold, beacon_row, 0, g.back());
    } else if (is_tank(t)) {
      const int i = tank_index++;
      if (d.kind == MissionKind::TankColumn) {
        // In column: one behind another on the way to the site, all on the one route.
        if (column == 0)
          column = b.script({{'W', 60, -1},
                             {'G', b.waypoint(g.at(g.distance / 2.0, 10.0)), -1},
                             {'G', b.waypoint(g.site(-28, 10.0)), -1},
                             {'W', 999, -1},
                             {'L', 4, -1}});
        b.bot(t, g.at(6 - 10.0 * i, 12), column, 0, 0, g.ahead());
      } else {
        b.bot(t, g.at(6 + 8 * (i / 2), (i % 2 ? 1 : -1) * 12.0), hold, 0, 0, g.ahead());
      }
    } else if (is_tripod(t)) {
      const int i = tripod_index++;
      b.bot(t, g.at(14, (i % 2 ? 1 : -1) * (20.0 + 8 * (i / 2))), hold, 0, 0, g.ahead());
    } else if (is_own_craft(t)) {
      const int i = craft_index++;
      const int32_t s = b.script({{'G', b.waypoint(g.at(25, -20)), -1}, {'G', b.waypoint(g.at(25, 20)), -1},
                                  {'G', b.waypoint(g.at(-10, 0)), -1}, {'L', 1, -1}});
      b.bot(t, g.at(-12, -20 + 10.0 * i), s, 0, 0, g.ahead());
    } else if (is_segmented(t)) {
      // The convoy's loop in front of the base.
      const int32_t w0 = b.waypoint(g.at(15, 35)), w1 = b.waypoint(g.at(70, 35));
      const int32_t w2 = b.waypoint(g.at(70, -35)), w3 = b.waypoint(g.at(15, -35));
      const int32_t s = b.script({{'G', w0, -1}, {'G', w1, -1}, {'G', w2, -1}, {'G', w3, -1}, {'L', 1, -1}});
      // In line on the loop's last leg, the first at its first corner, each behind the one
      // before, so that none has to pass another to reach the corner.
      const int i = convoy_index++;
      b.bot(t, g.at(15, 35 - 12.0 * i), s, convoy_row, 0, g.heading(g.sx, g.sy));
    } else if (is_squad_mate(t)) {
      // Beside the pilot's start, facing the site; it finds its own targets.
      const int i = mate_index++;
      b.bot(t, g.at(-2, (i % 2 ? 1 : -1) * (8.0 + 6 * (i / 2))), hold, 0, 0, g.ahead());
    } else if (is_cargo(t)) {
      const int i = cargo_index++;
      std::vector<ScriptLine> s = wait_lines(30 * FRAMES_PER_SECOND);
      s.push_back({'G', b.waypoint(g.at(g.distance / 2.0, 15)), -1});
      s.push_back({'G', b.waypoint({depot.x, depot.y}), -1});
      s.push_back({'T', delivered_row, -1});
      s.push_back({'P', 999, -1});
      s.push_back({'L', static_cast<int32_t>(s.size()), -1});
      b.bot(t, g.at(-4 - 8.0 * i, 8), b.script(s), cargo_lost, 0, g.ahead());
    }
  }
  (void)cargo_count;

  // Nearing buildings to destroy, the pilot is told what brings one down.
  if (building_row && !enemy_buildings.empty()) {
    const Cell c = g.site();
    b.m.layout.zones.push_back({b.cue("Tip: " + building_advice()), c.x, c.y, 45});
  }

  // The far side of a mine field.
  if (d.kind == MissionKind::MineField) {
    const Cell far = g.at(mines_at + 35, 0);
    b.m.layout.zones.push_back({crossing_row, far.x, far.y, 12});
  }

  // Timed rows, each placed in play: a tip after a minute, lightning over the site in the
  // night and at dusk, supplies dropped at the base at minute four.
  const char* tip = d.kind == MissionKind::Night ? "Tip: the map view (F4) shows walkers before the fog does."
                    : d.kind == MissionKind::Hold ? "Tip: the map view (F4) shows where the raiders are."
                                                  : "Tip: T targets the nearest enemy; your guns follow it.";
  b.m.timed.push_back({1, b.cue(tip, voiced ? 2 : 0)});
  if (d.sky == SKY_NIGHT || d.sky == SKY_DUSK) {
    const Cell c = g.site(-20, 0);
    b.m.timed.push_back({3, b.row({"effect", 30, 0, 0, 0, 0, 3, c.x, c.y, ""})});
  }
  {
    const Cell c = g.at(-4, 16);
    b.m.timed.push_back({4, b.row({"spawn_debris", 200 + PICKUP_ITEMS[mission % 6], 0, 0, 0, 0, 1, c.x, c.y, ""})});
  }
  return b.m;
}

int starter_landscape_of(int world, int mission) {
  const MissionDesign* d = mission_design(world, mission);
  return d ? d->landscape : 1;
}

}  // namespace datagen
