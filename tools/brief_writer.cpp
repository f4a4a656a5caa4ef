#include "tools/brief_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/campaign_writer.h"
#include "tools/datagen.h"
#include "tools/mission_design.h"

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

// The installations the briefing shows: the enemy's buildings (types below 100); where the enemy
// has none, the side's own round the base, but the last of them.
Spot centre_of_installations(const MissionLayout& l) {
  Spot s{0, 0};
  int n = 0;
  for (const LayoutBuilding& b : l.buildings)
    if (b.type < 100) s.x += b.x, s.y += b.y, ++n;
  if (n == 0)
    for (size_t i = 0; i + 1 < l.buildings.size(); ++i) s.x += l.buildings[i].x, s.y += l.buildings[i].y, ++n;
  if (n) s.x /= n, s.y /= n;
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

  const MissionDesign* d = mission_design(world, mission);
  if (d) {
    b.summary = briefing_summary(*d);
    b.pages = briefing_pages(*d);
    b.win = won_debriefing(*d);
    b.loss = lost_debriefing(*d);
  }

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

  return b;
}

bool write_starter_briefings(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (int world : STARTER_WORLDS)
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
