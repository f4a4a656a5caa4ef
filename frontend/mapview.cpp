/*
 * Builds and draws the briefing map. It parses the mission layout into markers, briefing key
 * points from brief.dat, and one page of text per line of abrief.txt into global tables. The Parse
 * functions take byte buffers and the Load or Read functions feed them through read_prefix.
 * Drawing projects the terrain height grid as a shaded wireframe with a compass, then markers and
 * the player, using the shared camera's view matrix and position. Init_Briefing_Text must null the
 * page pointers before the first load, because parsing reuses any non-null slot;
 * Free_Briefing_Pages and mapview_reset release them.
 */
#include "frontend/mapview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/campaign_state.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/terrain.h"

// Filled by Parse_Map_Markers, which resets the count first.
MapMarker map_markers[MAX_MAP_MARKERS];
int32_t map_marker_count = 0;
BriefKeyPoint brief_key_points[MAX_KEY_POINTS];
int32_t brief_key_point_count = 0;
// Page texts live at index 1 upward; slot 0 is never filled.
char* briefing_pages[MAX_BRIEF_PAGES];
int32_t briefing_page_count = 0;

namespace {
// Map units per terrain cell; the terrain and markers both multiply cell coordinates by it.
constexpr int32_t CELL = 1024;
constexpr int32_t GRID_STEP = 8;  // cells between grid points
constexpr int32_t GRID_POINTS = TERRAIN_SIZE / GRID_STEP;
constexpr int32_t HEIGHT_SCALE = 128;  // map z of one height byte
constexpr int32_t NEAREST = 1024;      // points at this depth or nearer are not drawn
// A point whose shade band reaches this value is too far to draw.
constexpr int32_t FAR_BAND = 28;
constexpr int32_t COORDINATE_LIMIT = 0x100000;
constexpr int32_t MIN_ZOOM = 6, MAX_ZOOM = 48;
// Layout: two 32-bit counts (units, then buildings) at the header start, then 16 start slots; the
// first slot's x and y are the player start.
constexpr int32_t LAYOUT_HEADER_BYTES = 24;
constexpr int32_t START_SLOT_BYTES = 12;
constexpr int32_t UNIT_RECORD_BYTES = 28;
constexpr int32_t BUILDING_RECORD_BYTES = 24;
constexpr int32_t PAGE_LINE_CHARS = 498;
// The count field plus every key point record.
constexpr size_t KEY_FILE_LIMIT = 4 + MAX_KEY_POINTS * KEY_POINT_BYTES;

// Kept at least 1, so band_of never divides by zero.
int32_t depth_scale() { return std::max(map_cell_step, 1); }

// The shade band of a depth; nearer is brighter.
int32_t band_of(int32_t depth) { return int32_t(int64_t(depth) * 2 / depth_scale() / 1024); }

// A nearer point uses a higher table: band 5 reads table 27. A table out of range or absent leaves
// the base colour.
uint8_t shaded(uint8_t base, int32_t band) {
  const int32_t table = 32 - band;
  if (table < 0 || table >= NUM_SHADE_TABLES || !shade_tables[table]) return base;
  return shade_tables[table][base];
}

FixVector to_camera(FixVector p) { return mat_mul_vec(camera.view, vec_sub(p, camera.position)); }

struct ScreenPoint {
  int32_t x, y;
};

// Perspective divide by depth c.y, centred on (centre_x, 100) with z up. For c = {1024, 4096, 0}
// and centre 100, x = 100 + 240*1024/4096 = 160 and y = 100. Callers reject small depths first.
ScreenPoint project(FixVector c, int32_t centre_x) {
  return {int32_t(centre_x + int64_t(240) * c.x / c.y), int32_t(100 - int64_t(200) * c.z / c.y)};
}

bool strictly_inside(ScreenPoint p) {
  return p.x > clip_window.x0 && p.x < clip_window.x1 && p.y > clip_window.y0 && p.y < clip_window.y1;
}

// A hollow 3-by-3 outline centred on p.
void square(ScreenPoint p, uint8_t colour) {
  draw_hline(p.x - 1, p.x + 1, p.y - 1, colour);
  draw_hline(p.x - 1, p.x + 1, p.y + 1, colour);
  draw_vline(p.y - 1, p.y + 1, p.x - 1, colour);
  draw_vline(p.y - 1, p.y + 1, p.x + 1, colour);
}

void player_mark(ScreenPoint p) {
  const uint8_t colour = map_colours[MAP_PLAYER];
  square(p, colour);
  draw_text("YOU", p.x - 5, p.y - 10, colour);
}

// A marker at a camera-space point, shaded from a base colour; false when it is not drawn.
bool marker(FixVector c, uint8_t base, ScreenPoint* at) {
  // Both depth tests come before project, so no division by a depth of 1024 or less ever happens.
  if (c.y <= NEAREST || band_of(c.y) >= FAR_BAND) return false;
  const ScreenPoint p = project(c, 100);
  if (!strictly_inside(p)) return false;
  square(p, shaded(base, band_of(c.y)));
  if (at) *at = p;
  return true;
}

// Also folds negatives into 0..4095: -1 becomes 4095.
int32_t wrap_angle(int32_t a) { return ((a % 4096) + 4096) % 4096; }

// Every slot is reset, not just the counted ones, to the map centre (128 cells each way, 50 high)
// with zoom 8.
void default_key_points() {
  for (BriefKeyPoint& k : brief_key_points)
    k = BriefKeyPoint{{128 * CELL, 128 * CELL, 50 * CELL}, 0, 0, 8, 0};
  brief_key_point_count = 0;
}

// At most `limit` bytes from the start of the file; none when it is missing. `*file_size`
// (when given) gets the whole file's size, -1 when it did not open.
std::vector<uint8_t> read_prefix(const char* name, size_t limit, long* file_size = nullptr) {
  std::vector<uint8_t> bytes;
  if (file_size) *file_size = -1;
  FILE* f = dos_fopen(name, "rb");
  if (!f) return bytes;
  std::fseek(f, 0, SEEK_END);
  const long whole = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (file_size) *file_size = whole;
  // An empty or unreadable size gives an empty buffer; otherwise the buffer is capped at limit.
  bytes.resize(whole > 0 ? std::min(size_t(whole), limit) : 0);
  // Trims to the bytes actually read.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

// Cell coordinates become map units, with the height taken from the height map: x = 10, y = 20
// gives (10240, 20480, height*128). A type below 100 sets unit_flag.
void add_marker(int32_t x, int32_t y, int32_t type, int32_t kind) {
  if (map_marker_count >= MAX_MAP_MARKERS) return;
  // A record outside the map would index beyond the height map.
  if (x < 0 || x >= TERRAIN_SIZE || y < 0 || y >= TERRAIN_SIZE) return;
  map_markers[map_marker_count++] = MapMarker{
      {x * CELL, y * CELL, terrain_heights[y * TERRAIN_SIZE + x] * HEIGHT_SCALE}, type < 100 ? 1 : 0, kind};
}
}  // namespace

// --- Files ---

void Parse_Map_Markers(const uint8_t* data, size_t size) {
  // Cleared first, so a missing or short file leaves no markers.
  map_marker_count = 0;
  if (size < size_t(LAYOUT_HEADER_BYTES + START_SLOT_BYTES)) return;
  // Negative counts read as zero records.
  const int32_t units = std::max(le::get_i32(data), 0);
  const int32_t buildings = std::max(le::get_i32(data + 4), 0);
  const uint8_t* p = data + LAYOUT_HEADER_BYTES;
  const uint8_t* end = data + size;
  add_marker(le::get_i32(p), le::get_i32(p + 4), 0, MARKER_PLAYER_START);
  // Skips all 16 start slots; only the first was used.
  p += 16 * START_SLOT_BYTES;
  for (int32_t i = 0; i < units && map_marker_count < MAX_MAP_MARKERS; ++i, p += UNIT_RECORD_BYTES) {
    // A cut-short record ends the parse, and earlier markers stay.
    if (end - p < UNIT_RECORD_BYTES) return;
    add_marker(le::get_i32(p + 4), le::get_i32(p + 8), le::get_i32(p), MARKER_UNIT);
  }
  for (int32_t i = 0; i < buildings && map_marker_count < MAX_MAP_MARKERS; ++i, p += BUILDING_RECORD_BYTES) {
    if (end - p < BUILDING_RECORD_BYTES) return;
    add_marker(le::get_i32(p + 4), le::get_i32(p + 8), le::get_i32(p), MARKER_BUILDING);
  }
}

void Read_Map_Markers() {
  // The buildings follow every unit record, however many; no layout comes near this size.
  std::vector<uint8_t> bytes = read_prefix("miss.mis", size_t(1) << 22);
  Parse_Map_Markers(bytes.data(), bytes.size());
}

void Init_Brief_Key_Points() { default_key_points(); }

// The file's count is the last index, so count + 1 records are read. Count 3 with four records
// gives count 3; with only two records present, both are read and the count becomes 2. A buffer
// under 4 bytes changes nothing. Slots past the records read keep their earlier values.
void Parse_Brief_Key_Points(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int32_t count = std::clamp(le::get_i32(data), 0, MAX_KEY_POINTS - 1);
  const int32_t whole = int32_t(std::min<size_t>((size - 4) / KEY_POINT_BYTES, MAX_KEY_POINTS));
  const int32_t records = std::min(count + 1, whole);
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* r = data + 4 + i * KEY_POINT_BYTES;
    BriefKeyPoint& k = brief_key_points[i];
    k.position = {std::clamp(le::get_i32(r), -COORDINATE_LIMIT, COORDINATE_LIMIT),
                  std::clamp(le::get_i32(r + 4), -COORDINATE_LIMIT, COORDINATE_LIMIT),
                  std::clamp(le::get_i32(r + 8), -COORDINATE_LIMIT, COORDINATE_LIMIT)};
    k.yaw = wrap_angle(le::get_i32(r + 12));
    k.pitch = wrap_angle(le::get_i32(r + 16));
    // Zoom is held to 6..48 and the page to a valid page index.
    k.zoom = std::clamp(le::get_i32(r + 20), MIN_ZOOM, MAX_ZOOM);
    k.page = std::clamp(le::get_i32(r + 24), 0, MAX_BRIEF_PAGES - 1);
  }
  // A file cut short flies only over the records it holds.
  brief_key_point_count = std::min(count, records);
}

void Load_Brief_Key_Points() {
  long size = 0;
  std::vector<uint8_t> bytes = read_prefix("brief.dat", KEY_FILE_LIMIT, &size);
  // The flight takes what the file holds; a file that is not its count's size is named.
  if (size >= 0 && bytes.size() < 4) {
    con_printf("brief.dat ends before its count\n");
  } else if (size >= 0) {
    const int32_t count = le::get_i32(bytes.data());
    // Count 2 expects 4 + 3 * KEY_POINT_BYTES.
    const long wanted = 4 + (long(count) + 1) * KEY_POINT_BYTES;
    if (count < 0 || count >= MAX_KEY_POINTS)
      con_printf("brief.dat counts %d key points, not 0..%d\n", count, MAX_KEY_POINTS - 1);
    else if (size != wanted)
      con_printf("brief.dat holds %ld bytes; its %d key points take %ld\n", size, count, wanted);
  }
  Parse_Brief_Key_Points(bytes.data(), bytes.size());
}

// Each line fills the next page from 1 upward. A longer line is split: 600 characters give a page
// of 498, then one of 102. A line of exactly 498 characters leaves its newline unread, and that
// newline yields an empty next page. A failed allocation stops with the pages filled so far.
void Parse_Briefing_Pages(const char* text, size_t size) {
  size_t at = 0;
  int32_t n = 1;
  for (; n < MAX_BRIEF_PAGES && at < size; ++n) {
    // One line as a 499-byte read takes it: up to 498 characters or its line end.
    size_t len = 0;
    while (at + len < size && len < size_t(PAGE_LINE_CHARS) && text[at + len] != '\n') ++len;
    const bool has_end = at + len < size && text[at + len] == '\n' && len < size_t(PAGE_LINE_CHARS);
    std::string line(text + at, len);
    at += len + (has_end ? 1 : 0);
    while (!line.empty() && (line.back() == '\r')) line.pop_back();
    line.erase(std::find(line.begin(), line.end(), '\0'), line.end());
    // An existing buffer is reused; only a null slot is allocated.
    if (!briefing_pages[n]) briefing_pages[n] = static_cast<char*>(std::malloc(BRIEF_PAGE_BYTES));
    if (!briefing_pages[n]) break;
    std::memcpy(briefing_pages[n], line.c_str(), line.size() + 1);
  }
  briefing_page_count = n - 1;
}

void Load_Briefing_Pages() {
  // Room for every page at full length plus its line end.
  std::vector<uint8_t> bytes = read_prefix("abrief.txt", size_t(MAX_BRIEF_PAGES - 1) * (PAGE_LINE_CHARS + 1));
  Parse_Briefing_Pages(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Free_Briefing_Pages() {
  for (char*& p : briefing_pages) {
    std::free(p);
    p = nullptr;
  }
  briefing_page_count = 0;
}

// Nulls without freeing, so it belongs before the first load only.
void Init_Briefing_Text() {
  for (char*& p : briefing_pages) p = nullptr;
}

const char* Briefing_Page(int32_t page) {
  // Never returns null: an absent page reads as an empty string.
  if (page < 1 || page > briefing_page_count || page >= MAX_BRIEF_PAGES || !briefing_pages[page]) return "";
  return briefing_pages[page];
}

// --- Drawing ---

void Draw_Map_Terrain() {
  // Walks the grid from the far edge toward the viewer. When a line's first point falls behind the
  // near limit, later lines are nearer still and the walk stops.
  const FixVector forward = camera.basis.axis1;
  const bool x_far = forward.x > 0, y_far = forward.y > 0;
  const int32_t x0 = x_far ? TERRAIN_SIZE - 1 : 0, dx = x_far ? -GRID_STEP : GRID_STEP;
  const int32_t y0 = y_far ? TERRAIN_SIZE - 1 : 0, dy = y_far ? -GRID_STEP : GRID_STEP;
  // The outer walk follows the axis the view looks along most; on a tie the lines run along x.
  const bool outer_x = std::abs(forward.x) > std::abs(forward.y);
  const FixVector outer_step = outer_x ? FixVector{dx * CELL, 0, 0} : FixVector{0, dy * CELL, 0};
  const FixVector inner_step = outer_x ? FixVector{0, dy * CELL, 0} : FixVector{dx * CELL, 0, 0};
  // Because the view is linear, stepping in camera space costs one vec_add per point instead of a
  // matrix product. Heights are added along the camera's image of up.
  const FixVector inner_delta = mat_mul_vec(camera.view, inner_step);
  const FixVector up = mat_mul_vec(camera.view, FixVector{0, 0, FIX_ONE});
  const uint8_t base = map_colours[MAP_TERRAIN];

  // Hold the previous line's projected point per column, so each point joins to it as well as to
  // its neighbour in the line.
  bool column_valid[GRID_POINTS] = {};
  ScreenPoint column_point[GRID_POINTS] = {};
  FixVector line_start = {x0 * CELL, y0 * CELL, 0};
  bool walking = true;
  for (int32_t line = 0; line < GRID_POINTS && walking; ++line, line_start = vec_add(line_start, outer_step)) {
    FixVector flat = to_camera(line_start);
    bool has_previous = false;
    ScreenPoint previous = {};
    for (int32_t i = 0; i < GRID_POINTS; ++i, flat = vec_add(flat, inner_delta)) {
      const int32_t gx = outer_x ? x0 + line * dx : x0 + i * dx;
      const int32_t gy = outer_x ? y0 + i * dy : y0 + line * dy;
      const FixVector c = vec_add(flat, vec_scale(up, terrain_heights[gy * TERRAIN_SIZE + gx] * HEIGHT_SCALE));
      // A near point breaks both the row link and the column link.
      if (c.y <= NEAREST) {
        column_valid[i] = false;
        has_previous = false;
        // Every further line lies nearer still, behind the viewer.
        if (i == 0) {
          walking = false;
          break;
        }
        continue;
      }
      const int32_t band = band_of(c.y);
      // A far point leaves the links untouched, so the next drawn point joins the last one drawn
      // in its row and column.
      if (band >= FAR_BAND) continue;
      const ScreenPoint p = project(c, 100);
      const uint8_t colour = shaded(base, band);
      if (column_valid[i]) draw_line(column_point[i].x, column_point[i].y, p.x, p.y, colour);
      if (has_previous) draw_line(previous.x, previous.y, p.x, p.y, colour);
      previous = p;
      has_previous = true;
      column_point[i] = p;
      column_valid[i] = true;
    }
  }

  // The compass: ten units ahead and 1.4 below the eye, its arms the map's axes.
  const FixVector centre = {0, 10 * FIX_ONE, -1434};
  if (centre.y <= 0) return;
  // The compass is centred at x 160, not at the 100 used by the terrain.
  const ScreenPoint middle = project(centre, 160);
  const uint8_t colour = map_colours[MAP_PLAYER];
  struct Arm {
    FixVector axis;
    const char* letter;
  };
  const Arm arms[4] = {{{0, FIX_ONE, 0}, "N"}, {{0, -FIX_ONE, 0}, "S"}, {{FIX_ONE, 0, 0}, "E"}, {{-FIX_ONE, 0, 0}, "W"}};
  for (const Arm& arm : arms) {
    // Each map axis is rotated into camera space and added to the centre. An arm ending behind the
    // eye is skipped, and only north gets a line.
    const FixVector end = vec_add(centre, mat_mul_vec(camera.view, arm.axis));
    if (end.y <= 0) continue;
    const ScreenPoint p = project(end, 160);
    if (arm.letter[0] == 'N') draw_line(middle.x, middle.y, p.x, p.y, colour);
    draw_text(arm.letter, p.x - 2, p.y - 6, colour);
  }
}

// Sets the terrain colour entry to 98. unit_flag picks the enemy colour, and the player start is
// labelled "YOU".
void Draw_Briefing_Markers() {
  map_colours[MAP_TERRAIN] = 98;
  for (int32_t i = 0; i < std::min(map_marker_count, int32_t(MAX_MAP_MARKERS)); ++i) {
    const MapMarker& m = map_markers[i];
    ScreenPoint at;
    const uint8_t base = m.unit_flag ? map_colours[MAP_ENEMY] : map_colours[MAP_BUILDING];
    if (marker(to_camera(m.position), base, &at) && m.kind == MARKER_PLAYER_START)
      draw_text("YOU", at.x - 5, at.y - 10, map_colours[MAP_PLAYER]);
  }
}

namespace {
// The heights of the world are half the map's.
FixVector map_point(const GameObject* o) { return {o->position.x, o->position.y, o->position.z * 2}; }

// Starts after the head node; the team lists below start at their head.
void building_markers(int list, uint8_t base) {
  ObjectListNode* head = world_lists[list];
  for (ObjectListNode* n = head ? head->next : nullptr; n; n = n->next)
    if (n->object) marker(to_camera(map_point(n->object)), base, nullptr);
}
}  // namespace

void Draw_Map_Markers() {
  building_markers(LIST_PLAYER_BUILDINGS, map_colours[MAP_BUILDING]);
  building_markers(LIST_ENEMY_BUILDINGS, map_colours[MAP_BUILDING2]);
  // A network game may keep the other players' positions off the map.
  const bool units_hidden = play_mode != 0 && net_map_mode != 0;
  if (!units_hidden) {
    for (int32_t t = 0; t < std::min(team_count, int32_t(MAX_TEAMS)); ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
        const GameObject* o = n->object;
        // Objects with an out-of-range team, and the giant walker type, get no marker.
        if (!o || o->team >= MAX_TEAMS || o->type == GIANT_WALKER_TYPE) continue;
        marker(to_camera(map_point(o)), o->team == local_team ? map_colours[MAP_OWN] : map_colours[MAP_ENEMY], nullptr);
      }
  }
  if (!local_player) return;
  const FixVector c = to_camera(map_point(local_player));
  // The player mark has its own far limit. With a scale of 1, a depth of 36863 gives 8 and is
  // drawn, while 36864 gives 9 and is not; other markers stop at 14336.
  if (c.y <= NEAREST || int64_t(c.y) / 4 / depth_scale() / 1024 > 8) return;
  const ScreenPoint p = project(c, 100);
  if (strictly_inside(p)) player_mark(p);
}

// Frees the pages, drops the markers and resets every key point slot.
void mapview_reset() {
  Free_Briefing_Pages();
  map_marker_count = 0;
  default_key_points();
}
