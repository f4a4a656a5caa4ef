/*
 * Loads, updates, draws and networks buildings. A type's layout comes from its ".bui" file, which
 * gives body and part models, hit points and what each part rests on, and from a part layout file
 * named in it. A type without a readable ".bui" takes the layout of type 1 or 162. A ".bsp"
 * draw-order tree is read once per type and shared until building_reset. Each update sends changed
 * damage words, drops parts whose support is gone, and once everything has exploded runs
 * Dying_Step until removal. Type 0 adds a shaking gate and a lightning show driven by mission
 * counters.
 */
#include "units/build.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/events.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/fade.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/layout.h"
#include "units/unit.h"

// There is one tree per type, shared by every building of that type, owned here and freed only by
// building_reset.
BspNode* bsp_trees[MAX_NUM_BUILDINGS] = {};

namespace {

// Entry of the data-directory table that holds the bot files.
constexpr int BOT_DATA_DIR = 3;
// Layout types taken when a type has no ".bui": those above 100 take the second.
constexpr int32_t FALLBACK_LOW = 1, FALLBACK_HIGH = 162;
constexpr int32_t HIT_POINT_UNIT = 1024;
// Hit points are counted in units of 1024; a count of 0 in a file means 10 units, that is 10240.
constexpr int32_t ZERO_HIT_POINTS = 10 * HIT_POINT_UNIT;
constexpr int BSP_LINE_CHARS = 999;
constexpr int LAYOUT_NAME_CHARS = 80;
// A falling part tumbles this much (yaw units) about two axes every frame.
constexpr int32_t FALL_TUMBLE = 20;
// Type 161's lightning runs between these heights above the body.
constexpr int32_t MAST_BOLT_LOW = 1500, MAST_BOLT_HIGH = 3000;
constexpr int32_t BOLT_JITTER = 80;
// Part-state list: the net id in the first 4 bytes, then the body's word and one per part.
constexpr int STATE_WORDS_AT = 4;

// Types whose damaged ".bsp" has been reported; they are not read again.
bool bsp_refused[MAX_NUM_BUILDINGS] = {};
// Types whose missing ".bsp" or ".bui" has been said in this mission.
bool bsp_missing_told[MAX_NUM_BUILDINGS] = {};
bool bui_missing_told[MAX_NUM_BUILDINGS] = {};

bool valid_type(int32_t type) { return type >= 0 && type < MAX_NUM_BUILDINGS; }

std::string bot_file(const char* kind, int32_t type) {
  return data_dirs[BOT_DATA_DIR] + "\\bot\\build" + std::to_string(type) + kind;
}

// Builds the matrix from the axes as rows. Draw and Hit_Segment use it to take world vectors into
// the building's own axes.
FixMatrix transpose(const FixMatrix& m) {
  return mat_from_rows(m.axis0.x, m.axis0.y, m.axis0.z, m.axis1.x, m.axis1.y, m.axis1.z, m.axis2.x, m.axis2.y,
                       m.axis2.z);
}

void place_from(const ModelPart& parent, ModelPart& part) {
  part.position = vec_add(parent.position, mat_mul_vec(parent.orientation, part.offset));
  mat_mul_fast(&parent.orientation, &part.local_orientation, &part.orientation);
}

// Hit points in units of 1024 (0 means 10), held inside 32 bits.
int32_t hit_points_of(int32_t units) {
  // 3 gives 3072, 0 gives 10240, and 3000000 is held at INT32_MAX instead of wrapping.
  if (units == 0) return ZERO_HIT_POINTS;
  const int64_t points = int64_t{units} * HIT_POINT_UNIT;
  return static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
}

// A damage word for the network: damage past 65535 stays 65535, below 0 is 0.
uint16_t damage_word(int32_t damage) { return static_cast<uint16_t>(std::clamp<int32_t>(damage, 0, 0xFFFF)); }

constexpr int MAX_SKIPPED_BYTES = 4096;

// One line of the ".bui" file, read whole so a line that does not parse refuses the file.
bool read_line(FILE* file, char* line, int size) {
  if (!std::fgets(line, size, file)) return false;
  // No newline and no end of file means the buffer filled before the line ended. A last line
  // without a newline is still accepted.
  if (!std::strchr(line, '\n') && !std::feof(file)) {
    // Longer than any line of the format: skip its rest, within reason (a device without end
    // has no rest), and refuse it.
    int c;
    for (int skipped = 0; skipped < MAX_SKIPPED_BYTES && (c = std::fgetc(file)) != EOF && c != '\n'; ++skipped) {
    }
    return false;
  }
  return true;
}

bool read_triple(FILE* file, int32_t* a, int32_t* b, int32_t* c) {
  char line[128];
  if (!read_line(file, line, sizeof line)) return false;
  long long v[3];
  char end;
  // Exactly three conversions are required. The %c makes a fourth whenever anything but whitespace
  // trails, so "5, 0, 2" passes and "5, 0, 2 x" is refused.
  if (std::sscanf(line, "%lld ,%lld ,%lld %c", &v[0], &v[1], &v[2], &end) != 3) return false;
  // Values are checked in 64 bits before narrowing, so an out-of-range value refuses the file
  // instead of wrapping.
  for (long long x : v)
    if (x < INT32_MIN || x > INT32_MAX) return false;
  *a = static_cast<int32_t>(v[0]);
  *b = static_cast<int32_t>(v[1]);
  *c = static_cast<int32_t>(v[2]);
  return true;
}

struct PartLine {
  int32_t model, support, hit_points;
};

// Reads and checks a whole ".bui" file: count, body line, part lines and the layout name.
bool parse_layout(FILE* file, int32_t* count, PartLine* body, PartLine* parts, char* name) {
  char line[128];
  if (!read_line(file, line, sizeof line)) return false;
  long long n;
  char end;
  if (std::sscanf(line, "%lld %c", &n, &end) != 1) return false;
  *count = static_cast<int32_t>(std::clamp<long long>(n, 0, MAX_BUILDING_PARTS));
  int32_t ignored;
  if (!read_triple(file, &body->model, &ignored, &body->hit_points)) return false;
  for (int32_t i = 0; i < *count; ++i)
    if (!read_triple(file, &parts[i].model, &parts[i].support, &parts[i].hit_points)) return false;
  char format[16];
  // The format comes out as "%79s" so the name fits its 80-byte buffer. fscanf skips newlines, so
  // the name is the next word after the part lines.
  std::snprintf(format, sizeof format, "%%%ds", LAYOUT_NAME_CHARS - 1);
  return std::fscanf(file, format, name) == 1;
}

void report_bad_file(const std::string& path) { con_printf("%s is damaged and is not used\n", path.c_str()); }

// Says once a mission that a type's file is missing, and what the building does without it;
// a file that is there but is no file or is damaged has been named already.
void tell_missing(bool* told, int32_t type, const char* kind, const std::string& without) {
  // The function returns before touching the disk once a type has been told, so each type is told
  // at most once a mission.
  if (!valid_type(type) || told[type]) return;
  const std::string path = bot_file(kind, type);
  // A file that exists but failed to read was already named by report_bad_file, so it is not
  // called missing.
  if (dos_exists(path.c_str())) return;
  told[type] = true;
  con_printf("%s not found; %s\n", path.c_str(), without.c_str());
}

}  // namespace

// After this every type's files are read afresh, and damaged or missing ones are reported again.
void building_reset() {
  for (BspNode*& tree : bsp_trees) {
    Free_Bsp_Tree(tree);
    tree = nullptr;
  }
  std::fill(std::begin(bsp_refused), std::end(bsp_refused), false);
  Forget_Missing_Building_Files();
}

void Forget_Missing_Building_Files() {
  std::fill(std::begin(bsp_missing_told), std::end(bsp_missing_told), false);
  std::fill(std::begin(bui_missing_told), std::end(bui_missing_told), false);
}

// --- Draw-order trees ---

void Free_Bsp_Tree(BspNode* node) {
  if (!node) return;
  Free_Bsp_Tree(node->front);
  Free_Bsp_Tree(node->back);
  delete node;
}

// A tree is one node a line in preorder. "0 part" is a leaf; "1 nx ny nz dist" is a split,
// followed by its front subtree and then its back. Any failure, including passing BSP_MAX_DEPTH,
// returns null.
BspNode* Read_Bsp_Node(FILE* file, int depth) {
  if (depth > BSP_MAX_DEPTH) return nullptr;
  char line[BSP_LINE_CHARS + 1];
  if (!read_line(file, line, sizeof line)) return nullptr;
  int kind;
  if (std::sscanf(line, "%d", &kind) != 1) return nullptr;
  if (kind == 0) {
    int part;
    // A negative part is refused because part >= 0 is what marks a leaf to Draw_Bsp_Tree.
    if (std::sscanf(line, "%d %d", &kind, &part) != 2 || part < 0) return nullptr;
    auto* node = new BspNode;
    node->part = part;
    return node;
  }
  if (kind != 1) return nullptr;
  float plane[4];
  if (std::sscanf(line, "%d %f %f %f %f", &kind, &plane[0], &plane[1], &plane[2], &plane[3]) != 5) return nullptr;
  auto* node = new BspNode;
  node->nx = plane[0];
  node->ny = plane[1];
  node->nz = plane[2];
  node->dist = plane[3];
  node->front = Read_Bsp_Node(file, depth + 1);
  node->back = node->front ? Read_Bsp_Node(file, depth + 1) : nullptr;
  // A failed child frees the whole split, so the failure climbs to the root and no partial tree
  // survives.
  if (!node->front || !node->back) {
    Free_Bsp_Tree(node);
    return nullptr;
  }
  return node;
}

BspNode* Load_Bsp_Tree(int32_t type) {
  // A refused type never touches the disk again, and a loaded tree comes from the cache.
  if (!valid_type(type) || bsp_refused[type]) return nullptr;
  if (bsp_trees[type]) return bsp_trees[type];
  const std::string path = bot_file(".bsp", type);
  FILE* file = dos_fopen(path.c_str(), "rt");
  if (!file) {
    // Tried again by the next building of the type.
    tell_missing(bsp_missing_told, type, ".bsp",
                 "type " + std::to_string(type) + " is drawn in depth order, without its tree");
    return nullptr;
  }
  BspNode* tree = Read_Bsp_Node(file);
  std::fclose(file);
  if (!tree) {
    // Drawn depth-sorted instead, and said once.
    bsp_refused[type] = true;
    report_bad_file(path);
    return nullptr;
  }
  bsp_trees[type] = tree;
  return tree;
}

void Draw_Bsp_Tree(const BspNode* node, Building* building, float x, float y, float z) {
  if (!node) return;
  if (node->part >= 0) {
    // Numbered_Part takes 0 as the body and n as parts[n - 1]; a number out of range draws
    // nothing.
    ModelPart* part = building->Numbered_Part(node->part);
    if (part && !part->hidden) draw_list_push(part);
    return;
  }
  if (!node->front || !node->back) return;
  // x, y and z are the eye in the building's axes. With nx 1 and dist -100, an eye at x 50 gives s
  // = -50, so the back is pushed first.
  const float s = node->nx * x + node->ny * y + node->nz * z + node->dist;
  // Each leaf goes to the head of the list, so the side away from the viewer goes first.
  const BspNode* first = s <= 0 ? node->back : node->front;
  const BspNode* second = s <= 0 ? node->front : node->back;
  Draw_Bsp_Tree(first, building, x, y, z);
  Draw_Bsp_Tree(second, building, x, y, z);
}

// --- Layout ---

int Load_Building_Layout(Building* building, int32_t type) {
  // Returns 0 only when the ".bui" is missing or damaged, before the building is touched. A
  // missing part layout file still returns 1, with no parts.
  const std::string path = bot_file(".bui", type);
  FILE* file = dos_fopen(path.c_str(), "rt");
  if (!file) return 0;
  int32_t count = 0;
  PartLine body{}, lines[MAX_BUILDING_PARTS]{};
  char name[LAYOUT_NAME_CHARS] = {};
  const bool ok = parse_layout(file, &count, &body, lines, name);
  std::fclose(file);
  if (!ok) {
    report_bad_file(path);
    return 0;
  }
  Building& b = *building;
  // Nothing is written until the whole file has parsed, so a damaged file leaves the building as
  // it was.
  b.part_count = count;
  b.body.model = body.model;
  b.body.damage_limit = hit_points_of(body.hit_points);
  for (int32_t i = 0; i < count; ++i) {
    b.fall_state[i] = 0;
    b.parts[i].model = lines[i].model;
    // A support that names no counted part, or the part itself, means the body.
    const int32_t s = lines[i].support;
    // With count 4, part 2 (i = 1) may rest on 1, 3 or 4; a support of 2 or 5 becomes 0, the body.
    b.support[i] = static_cast<uint8_t>(s >= 1 && s <= count && s != i + 1 ? s : 0);
    b.parts[i].damage_limit = hit_points_of(lines[i].hit_points);
  }
  PartLayoutFile layout;
  if (!layout.Open(name)) {
    // The body's model stays, and returning 1 keeps the constructor from falling back.
    b.part_count = 0;
    return 1;
  }
  layout.Read_Pivot(b.body);
  const int32_t records = std::clamp(layout.Count(), int32_t{0}, count);
  for (int32_t i = 0; i < records; ++i) layout.Read_Part(b.parts[i]);
  return 1;
}

// --- Building ---

Building::Building(int32_t type_number) : building_type(type_number) {
  // The factory refuses other types; a building of one stays a plain body.
  if (valid_type(building_type) && !bsp_trees[building_type]) Load_Bsp_Tree(building_type);
  position = zero_vector;
  orientation = mat_identity;
  heading = pitch = roll = 0;
  net_id = 0;
  armour_class = 0;
  remove = 0;
  part_count = 0;
  // These are defaults for every slot; only the counted parts are unhidden once the layout is in.
  body.damage_limit = BUILDING_DEFAULT_HIT_POINTS;
  for (ModelPart& part : parts) {
    part.damage_limit = BUILDING_DEFAULT_PART_LIMIT;
    part.hidden = 1;
  }
  if (!Load_Building_Layout(this, building_type)) {
    // Type 104 falls back to 162 and type 100 to 1, since only types above 100 take the second.
    const int32_t fallback = building_type > 100 ? FALLBACK_HIGH : FALLBACK_LOW;
    const bool fell_back = Load_Building_Layout(this, fallback);
    if (!fell_back) {
      part_count = 0;
      body.model = 0;
      body.offset = zero_vector;
      body.local_orientation = mat_identity;
    }
    const std::string own = "type " + std::to_string(building_type), other = "type " + std::to_string(fallback);
    // fallback equals the type itself when type 1 or 162 is the one without a layout.
    tell_missing(bui_missing_told, building_type, ".bui",
                 fell_back                       ? own + " takes the layout of " + other
                 : fallback == building_type ? own + " stands as a bare body"
                                                 : own + " stands as a bare body, without the layout of " + other + " either");
  }
  for (int i = 0; i < part_count; ++i) {
    parts[i].damage = 0;
    parts[i].draw_kind = 0;
    parts[i].hidden = 0;
    parts[i].Fit_Bounds();
  }
  body.damage = 0;
  body.draw_kind = 0;
  body.Fit_Bounds();
  Compute_Extents();
  dying_time = 0;
  death_event_1 = death_event_2 = 0;
  dirty = 0;
  velocity = zero_vector;
  Request_Sound(SOUND_BUILDING_COLLAPSE);
}

Building::~Building() { Unrequest_Sound(SOUND_BUILDING_COLLAPSE); }

ModelPart* Building::Numbered_Part(int32_t n) {
  if (n == 0) return &body;
  if (n >= 1 && n <= MAX_BUILDING_PARTS) return &parts[n - 1];
  return nullptr;
}

// The box is the body's joined with each counted part's box moved by its offset. The radius is
// half the horizontal diagonal, so a box 2000 wide by 1000 deep gives about 1118.
void Building::Compute_Extents() {
  box_min = body.box_min;
  box_max = body.box_max;
  for (int i = 0; i < part_count; ++i) {
    const FixVector lo = vec_add(parts[i].box_min, parts[i].offset), hi = vec_add(parts[i].box_max, parts[i].offset);
    box_min = {std::min(box_min.x, lo.x), std::min(box_min.y, lo.y), std::min(box_min.z, lo.z)};
    box_max = {std::max(box_max.x, hi.x), std::max(box_max.y, hi.y), std::max(box_max.z, hi.z)};
  }
  FixVector size = vec_sub(box_max, box_min);
  size.z = 0;
  radius = vec_length_fast(size) / 2;
  // Positions wrap as everywhere in the world's fixed point: a damaged layout's far-off parts
  // give a strange building, not an overflow.
  using fixmath_detail::wrap_sub;
  // The body, and with it every part, moves by the box's centre in x and y, so position sits over
  // the middle of the footprint. A box from 0 to 4000 in x takes 2000 off offset.x.
  body.offset.x = wrap_sub(body.offset.x, static_cast<int32_t>((int64_t{box_max.x} + box_min.x) / 2));
  body.offset.y = wrap_sub(body.offset.y, static_cast<int32_t>((int64_t{box_max.y} + box_min.y) / 2));
}

void Building::Place_Part(int i) { place_from(body, parts[i]); }

void Building::Place_Parts() {
  // The body is placed first because every part is placed from it.
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  mat_mul_fast(&orientation, &body.local_orientation, &body.orientation);
  for (int i = 0; i < part_count; ++i) Place_Part(i);
}

void Building::Fill_Part_States() {
  uint8_t list[PART_STATE_BYTES] = {};
  // The net id goes in as two little-endian halves, low first. Then comes the body's word at byte
  // 4 and part i's word at 6 + 2i.
  le::store_u16(list, static_cast<uint16_t>(net_id));
  le::store_u16(list + 2, static_cast<uint16_t>(static_cast<uint32_t>(net_id) >> 16));
  le::store_u16(list + STATE_WORDS_AT, damage_word(body.damage));
  for (int i = 0; i < part_count; ++i) le::store_u16(list + STATE_WORDS_AT + 2 + 2 * i, damage_word(parts[i].damage));
  // Only a change is news: hits that leave every word as it was send nothing.
  if (std::memcmp(list, part_states, sizeof list) != 0) dirty = 1;
  std::memcpy(part_states, list, sizeof list);
}

void Building::Update() {
  if (play_mode != 0) {
    Fill_Part_States();
    Send_Part_States();
  }
  // Dying starts only once the body and every counted part have exploded; with no parts, the body
  // alone decides.
  bool all_burst = body.explode_time != 0;
  for (int i = 0; i < part_count && all_burst; ++i) all_burst = parts[i].explode_time != 0;
  if (all_burst && dying_time == 0) {
    Play_Sound_3D(SOUND_BUILDING_COLLAPSE, position, 8, 50, 0);
    dying_time += time_step;
  }
  if (dying_time > 0) Dying_Step();
  // fall_state is 0 standing, 1 falling and 255 landed. A lost body drops every part resting on
  // it.
  if (body.explode_time != 0)
    for (int i = 0; i < part_count; ++i)
      if (support[i] == 0 && fall_state[i] == 0) fall_state[i] = 1;
  for (int i = 0; i < part_count; ++i) {
    // support is 1-based, hence i + 1. A part numbered below the one it rests on is marked here
    // but first moves next frame, as the loop has passed it.
    if (parts[i].explode_time != 0 || fall_state[i] == 1)
      for (int j = 0; j < part_count; ++j)
        if (support[j] == i + 1 && fall_state[j] == 0) fall_state[j] = 1;
    if (fall_state[i] != 1) continue;
    if (terrain_height(parts[i].position.x, parts[i].position.y) >= parts[i].position.z) {
      // Only the owner, or a game without a network, damages on landing. The part goes just past
      // its limit and the body takes its limit over part_count, so four parts landing add one
      // whole limit.
      if (play_mode == 0 || !remote_owned) {
        parts[i].damage = fixmath_detail::wrap_add(parts[i].damage_limit, 2);
        if (part_count > 0) body.damage = fixmath_detail::wrap_add(body.damage, body.damage_limit / part_count);
      }
      fall_state[i] = 255;
    } else {
      // The part sinks time_step / 4 a frame and its tumble compounds; it is then placed again
      // from the body.
      parts[i].offset.z -= time_step / 4;
      const FixMatrix tumble = mat_from_angles(0, FALL_TUMBLE, FALL_TUMBLE);
      FixMatrix turned;
      mat_mul_fast(&parts[i].local_orientation, &tumble, &turned);
      parts[i].local_orientation = turned;
      Place_Part(i);
    }
  }
  if (!body.hidden) body.Update();
  for (int i = 0; i < part_count; ++i)
    if (!parts[i].hidden) parts[i].Update();
  const int32_t ground = terrain_height(position.x, position.y);
  if (ground != position.z) {
    position.z = ground;
    Place_Parts();
  }
  if (building_type == 0) Type_0_Update();
}

void Building::Draw() {
  light_level_at(position.x, position.y, position.z);
  const BspNode* tree = valid_type(building_type) ? bsp_trees[building_type] : nullptr;
  if (tree) {
    // The eye is taken relative to position, not body.position, in the building's axes, the frame
    // the tree's planes are tested in.
    const FixVector eye = mat_mul_vec(transpose(orientation), vec_sub(camera.position, position));
    Draw_Bsp_Tree(tree, this, static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z));
  } else {
    if (!body.hidden) draw_list_insert(&body);
    for (int i = 0; i < part_count; ++i)
      if (!parts[i].hidden) draw_list_insert(&parts[i]);
  }
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
  // Type 161 shows a vertical bolt from 1500 to 3000 above the body while part 0 stands.
  if (building_type == 161 && part_count > 0 && !parts[0].hidden)
    draw_lightning({body.position.x, body.position.y, body.position.z + MAST_BOLT_LOW},
                   {body.position.x, body.position.y, body.position.z + MAST_BOLT_HIGH}, BOLT_JITTER);
  if (building_type == 0) Type_0_Draw();
}

int Building::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixMatrix into = transpose(orientation);
  const FixVector q0 = mat_mul_vec(into, vec_sub(p0, body.position));
  const FixVector q1 = mat_mul_vec(into, vec_sub(p1, body.position));
  // The box test on the extents, in the building's axes around body.position, comes first. Every
  // visible part is then tested in world coordinates, all sharing hit.
  if (!segment_box_entry_inside(q0, q1, box_min, box_max, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, true)) any = true;
  for (int i = 0; i < part_count; ++i)
    if (!parts[i].hidden && parts[i].Hit_Segment(p0, p1, hit, true)) any = true;
  if (!any) return 0;
  if (remote_owned) hit_part = &drone_hit_part;
  hit_armour = armour_class;
  return 1;
}

int Building::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  const int64_t distance = vec_length_fast(vec_sub(centre, body.position));
  // An owner adds the full amount to every visible part, with no falloff over distance. A drone
  // takes none but still reports the hit.
  if (distance >= int64_t{blast_radius} + radius) return 0;
  if (!remote_owned) {
    if (!body.hidden) body.damage = fixmath_detail::wrap_add(body.damage, amount);
    for (int i = 0; i < part_count; ++i)
      if (!parts[i].hidden) parts[i].damage = fixmath_detail::wrap_add(parts[i].damage, amount);
  }
  return 1;
}

void Building::Dying_Step() {
  const int32_t k = dying_time >> 10;
  const int32_t r = std::max(radius, int32_t{1});
  // About half the frames, judged on the low 10 bits, add an explosion near the building, at least
  // r / 2 in size.
  if ((rtl_rand() & 1023) < 512)
    Spawn_Effect(EffectKind::Explosion, position.x + rtl_rand() % r - r / 2, position.y + rtl_rand() % r - r / 2,
                 position.z + rtl_rand() % r, r / 2 + (rtl_rand() & 1023), No_Effect_Owner);
  if (death_blasts_enabled) {
    // A limit of 10240 at time_step 1024 deals 10240 * 16 >> 10 = 160 a frame, over twice the
    // radius.
    const int64_t damage = (int64_t{body.damage_limit} * (time_step >> 6)) >> 10;
    Area_Damage(position.x, position.y, position.z, fixmath_detail::wrap_add(radius, radius),
                static_cast<int32_t>(damage), No_Damage_Owner, Blast_Damage_Class);
  }
  Fire_Death_Events(*this, position.x, position.y);
  // Removal comes once dying_time reaches 8192, and building_grid_dirty is raised with it.
  if (k > 7) {
    remove = 1;
    building_grid_dirty = 1;
  }
  // Undone by the terrain step of the same update; kept as the game has always done it.
  if (building_type == 104) position.z = fixmath_detail::wrap_add(position.z, time_step);
  if (k < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, k + 5);
  if (ipx_link && (k < 2 || k > 5)) dirty = 1;
  dying_time = fixmath_detail::wrap_add(dying_time, time_step);
}

void Building::Apply_Part_States(const uint8_t* record, int words) {
  // Only a drone takes them, and only the words the message carried.
  if (!remote_owned) return;
  // Damage only rises from a message, so an old or repeated record never mends a part.
  const auto raise = [](ModelPart& part, uint16_t word) {
    if (int32_t{word} > part.damage) part.damage = word;
  };
  if (words >= 1) raise(body, le::get_u16(record + STATE_WORDS_AT));
  // words counts the body's word, so 3 words raise the body and parts 0 and 1. With 0 words the
  // count is -1 and no parts are raised.
  const int count = std::min(std::clamp(part_count, 0, MAX_BUILDING_PARTS), words - 1);
  for (int i = 0; i < count; ++i) raise(parts[i], le::get_u16(record + STATE_WORDS_AT + 2 + 2 * i));
}

namespace {

// Type 0's show runs while mission counter 9 lies strictly between these.
constexpr int32_t SHOW_COUNTER = 9, SHOW_FIRST_ROW = 10, SHOW_END_ROW = 11;
constexpr int32_t SHOW_LOW = 10, SHOW_HIGH = 100;
constexpr int GATE_PART = 33;
// The field gate's outline: vertices 0, 1, 5 and 4 in a closed loop.
constexpr int GATE_LOOP[4] = {0, 1, 5, 4};
constexpr int RANDOM_BOLTS = 16;

bool show_running() {
  const int32_t c = mission_counters[SHOW_COUNTER];
  return c > SHOW_LOW && c < SHOW_HIGH;
}

FixVector vertex_in_world(const ModelPart& part, const Polyhedron& poly, int v) {
  return vec_add(part.position, mat_mul_vec(part.orientation, poly.vertices[v]));
}

}  // namespace

void Building::Type_0_Update() {
  ModelPart& gate = parts[GATE_PART];
  const int32_t yaw = rtl_rand() % 100 - 50;
  const int32_t pitch = rtl_rand() % 100 - 50;
  gate.local_orientation = mat_from_angles(yaw, pitch, 0);
  Place_Part(GATE_PART);
  if (!show_running()) return;
  terrain_paint_shadow(gate.position.x >> 10, gate.position.y >> 10, 10 + rtl_rand() % 15);
  // A paused frame or an empty range of rows fires nothing.
  const int32_t first = mission_counters[SHOW_FIRST_ROW], end = mission_counters[SHOW_END_ROW];
  if (time_step <= 0 || end <= first) return;
  // g is counter 9 times 1024 over time_step, and a row fires on about one frame in g, so the rate
  // per time unit holds whatever the frame length. Counter 50 at time_step 1024 gives g = 50. At g
  // = 1 the remainder is always 0 and nothing fires.
  const int64_t g = int64_t{mission_counters[SHOW_COUNTER]} * 1024 / time_step;
  if (g <= 0 || rtl_rand() % g != 1) return;
  const int64_t row = first + rtl_rand() % (int64_t{end} - first);
  if (row >= 0 && row < MAX_EVENTS) run_event_hook(position.x, position.y, static_cast<int32_t>(row));
}

void Building::Type_0_Draw() {
  if (!show_running()) return;
  const ModelPart& gate = parts[GATE_PART];
  const Polyhedron* outline = gate.hidden ? nullptr : find_polyhedron(gate.model);
  // A model without the outline's vertices shows no loop.
  if (outline && outline->vertex_count > 5)
    for (int i = 0; i < 4; ++i)
      draw_lightning(vertex_in_world(gate, *outline, GATE_LOOP[i]),
                     vertex_in_world(gate, *outline, GATE_LOOP[(i + 1) % 4]), BOLT_JITTER);
  // Bolts stand only on visible parts whose models have two vertices to join.
  int candidates[MAX_BUILDING_PARTS];
  int count = 0;
  for (int i = 0; i < part_count - 2; ++i) {
    const Polyhedron* poly = parts[i].hidden ? nullptr : find_polyhedron(parts[i].model);
    if (poly && poly->vertex_count >= 2) candidates[count++] = i;
  }
  if (count == 0) return;
  for (int b = 0; b < RANDOM_BOLTS; ++b) {
    const ModelPart& part = parts[candidates[rtl_rand() % count]];
    const Polyhedron& poly = *find_polyhedron(part.model);
    // from is a remainder of vertex_count - 1 and to of vertex_count. When they meet, from moves
    // up one, so the ends always differ: with two vertices, 0 and 0 become 1 and 0.
    int from = rtl_rand() % (poly.vertex_count - 1);
    const int to = rtl_rand() % poly.vertex_count;
    if (from == to) ++from;
    draw_lightning(vertex_in_world(part, poly, from), vertex_in_world(part, poly, to), BOLT_JITTER);
  }
}
