#include "tools/brief_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int32_t CELL = 1024;
constexpr double PI = 3.14159265358979323846;
constexpr int32_t LAST_MISSION = 31;

std::string join(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

struct Spot {
  double x, y;  // cells
};

Spot centre_of_bots(const MissionLayout& l) {
  Spot s{0, 0};
  for (const LayoutBot& b : l.bots) s.x += b.x, s.y += b.y;
  if (!l.bots.empty()) s.x /= double(l.bots.size()), s.y /= double(l.bots.size());
  return s;
}

// The enemy's installations: every building but the last, which is the players' own post.
Spot centre_of_installations(const MissionLayout& l) {
  Spot s{0, 0};
  const size_t n = l.buildings.size() > 1 ? l.buildings.size() - 1 : l.buildings.size();
  for (size_t i = 0; i < n; ++i) s.x += l.buildings[i].x, s.y += l.buildings[i].y;
  if (n) s.x /= double(n), s.y /= double(n);
  return s;
}

// A camera `height` cells up and `back` cells short of the target, looking at it from `from`'s side.
KeyPoint looking_at(Spot target, Spot from, double back, double height, int32_t zoom, int32_t page) {
  double dx = target.x - from.x, dy = target.y - from.y;
  const double len = std::hypot(dx, dy);
  if (len < 1) dx = 0, dy = 1;
  else dx /= len, dy /= len;
  KeyPoint k;
  k.x = int32_t((target.x - dx * back) * CELL);
  k.y = int32_t((target.y - dy * back) * CELL);
  k.z = int32_t(height * CELL);
  k.yaw = (int32_t(std::lround(std::atan2(-dx, dy) * 2048 / PI)) + 4096) % 4096;
  k.pitch = (4096 - int32_t(std::lround(std::atan2(height, back) * 2048 / PI))) % 4096;
  k.zoom = zoom;
  k.page = page;
  return k;
}

const char* place_in_campaign(int world, int mission) {
  if (world == 1 && mission == 1) return "Your first drop on this world. Learn the ground before the enemy learns you.";
  if (world == 1 && mission == 19) return "The last stronghold on this world. Win here and the fleet moves on.";
  if (world == 2 && mission == 1) return "The fleet has reached a new world. The enemy here is better armed.";
  if (world == 2 && mission == 27) return "The enemy's final stand. Everything has led to this.";
  if (world == 4) return "A training ground: no campaign rides on it.";
  if (world == 5) return "A proving ground: the rewards are yours, the graph stays as it is.";
  return "Each win opens the way to the missions beyond it.";
}

std::string count_word(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string encode_key_points(const std::vector<KeyPoint>& points) {
  std::string out;
  le::put_i32(out, int32_t(points.size()));
  std::vector<KeyPoint> records = points;
  // One record more than the count; the flight never reaches it.
  records.push_back(points.empty() ? KeyPoint{} : points.front());
  for (const KeyPoint& k : records)
    for (int32_t v : {k.x, k.y, k.z, k.yaw, k.pitch, k.zoom, k.page}) le::put_i32(out, v);
  return out;
}

bool write_mission_briefing(const std::string& folder, const MissionBriefing& b) {
  std::string pages;
  for (const std::string& p : b.pages) pages += p + "\r\n";
  bool ok = write_file(join(folder, "info.txt"), b.summary);
  ok = ok && write_file(join(folder, "brief.dat"), encode_key_points(b.key_points));
  ok = ok && write_file(join(folder, "abrief.txt"), pages);
  if (!b.win.empty()) ok = ok && write_file(join(folder, "winbrief.txt"), b.win);
  if (!b.loss.empty()) ok = ok && write_file(join(folder, "losbrief.txt"), b.loss);
  return ok;
}

MissionBriefing starter_briefing(int world, int mission, const MissionFolder& design) {
  const MissionLayout& l = design.layout;
  MissionBriefing b;
  const Spot start{double(l.slots[0].x), double(l.slots[0].y)};
  const Spot enemy = l.bots.empty() ? Spot{256, 256} : centre_of_bots(l);
  const Spot installations = l.buildings.size() > 1 ? centre_of_installations(l) : enemy;

  b.summary = "WORLD " + std::to_string(world) + "  MISSION " + std::to_string(mission) + "\n\n" +
              place_in_campaign(world, mission) + "\n\nObjectives:\n";
  for (const ObjectiveLine& o : design.objectives) {
    b.summary += "- " + o.text;
    if (o.target > 1) b.summary += " (" + std::to_string(o.target) + ")";
    b.summary += "\n";
  }
  const size_t installation_count = l.buildings.size() > 1 ? l.buildings.size() - 1 : 0;
  // The side's own units (types 100 and up) are no enemies.
  const size_t enemy_count =
      static_cast<size_t>(std::count_if(l.bots.begin(), l.bots.end(), [](const LayoutBot& u) { return u.type < 100; }));
  b.summary += "\nIntelligence reports " + count_word(enemy_count, "enemy unit", "enemy units") + " and " +
               count_word(installation_count, "installation", "installations") +
               ". Your command post stands near the drop zone.\n";

  const std::string first_goal = design.objectives.empty() ? "Survive." : design.objectives.front().text;
  b.pages = {"Drop zone. " + first_goal,
             "Enemy forces: " + count_word(enemy_count, "unit", "units") + " on patrol.",
             "Targets: " + count_word(installation_count, "installation", "installations") + ". Keep the post standing."};

  // Over the drop zone towards the enemy, along to the patrols, over the installations, and
  // home to a wide view of the drop zone: three to six key points; world 4's last mission a
  // single still view. The camera mostly looks one way, so that the legs turn little.
  const Spot middle{(start.x + enemy.x) / 2, (start.y + enemy.y) / 2};
  auto beyond = [](Spot a, Spot b) { return Spot{2 * a.x - b.x, 2 * a.y - b.y}; };  // a, seen from past b
  const std::vector<KeyPoint> route = {
      looking_at(start, beyond(start, enemy), 40, 40, 16, 1),
      looking_at(middle, beyond(middle, enemy), 40, 36, 14, 1),
      looking_at(enemy, beyond(enemy, middle), 40, 32, 12, 2),
      looking_at(installations, beyond(installations, middle), 40, 32, 12, 3),
      looking_at(middle, beyond(middle, installations), 50, 40, 14, 3),
      looking_at(start, beyond(start, enemy), 70, 50, 16, 3)};
  const size_t count = world == 4 && mission == 5 ? 1 : size_t(3 + mission % 4);
  b.key_points.assign(route.begin(), route.begin() + long(count));
  // The legs start at key points 0 .. count - 2, which show the pages in turn, as many as fit.
  static const std::vector<int32_t> PAGES[7] = {{}, {1}, {}, {1, 2, 2}, {1, 2, 3, 3}, {1, 1, 2, 3, 3}, {1, 1, 2, 3, 3, 3}};
  for (size_t i = 0; i < count; ++i) b.key_points[i].page = PAGES[count][i];

  if (world == 1 || world == 2) {
    b.win = "Well done, pilot. The patrols are scrap and the installations burn.\n\n"
            "The command post held. Command is already planning the next drop.\n\n" +
            std::string(world == 1 && mission == 19 ? "This world is ours. The fleet is leaving orbit."
                                                    : "Check the holoprojector for the missions now open.");
    b.loss = "The mission failed.\n\nThe enemy still holds the ground. Repair, rearm and try again: "
             "the command post must not fall a second time.";
  }
  return b;
}

bool write_starter_briefings(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int world : {1, 2, 4, 5})
    for (int mission = 1; mission <= LAST_MISSION && ok; ++mission) {
      const fs::path folder = fs::path(data_folder) / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
      if (!fs::exists(folder / "miss.mis")) continue;
      ok = write_mission_briefing(folder.string(), starter_briefing(world, mission, starter_mission(world, mission)));
    }
  std::error_code error;
  fs::create_directories(fs::path(data_folder) / "text", error);
  ok = ok && write_file((fs::path(data_folder) / "text" / "losbrief.txt").string(),
                        "The mission failed.\n\nFall back, regroup and return when the squad is ready.");
  return ok;
}

}  // namespace datagen
