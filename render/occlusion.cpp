#include "render/occlusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "objects/modelpart.h"
#include "platform/fixmath.h"
#include "platform/raster.h"
#include "platform/spans.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"

bool occlusion_enabled = true;

namespace occlusion_detail {
uint32_t plan_now = 0;
}
using occlusion_detail::plan_now;

namespace {

uint32_t next_plan = 1;
// The window and frame the plan's rows were listed for.
ClipWindow plan_window{};
uint8_t* plan_frame = nullptr;
OcclusionCounts counts;

// Every recording of the plan, one after another, and where each one's rows lie there.
RowRecording kept;
struct Entry {
  uint32_t first, count;  // its steps
};
std::vector<Entry> entries;

// The pixels the recorded rows paint, and those painted after the scene: those holding the
// plan's mark. The marks run 1..255, and the cover is cleared when they start again.
alignas(64) uint8_t cover[FRAME_BYTES];
uint8_t mark = 0;
int cover_low = HIGH_HEIGHT, cover_high = -1;  // the rows the recorded objects marked
// Rows [0, whole_low) and [whole_high, height) are painted whole after the scene: they are not
// marked, and hold any box's pixels there. The rows between are marked from the plan's start.
int whole_low = 0, whole_high = HIGH_HEIGHT;
int after_low = HIGH_HEIGHT, after_high = -1;

// The pixels painted over the scene after it (see occlusion_cover_after), for the frame and the
// mode they were given in.
const OpaqueRuns* after = nullptr;
const uint8_t* after_frame = nullptr;
int32_t after_mode = 0;

// How far beyond the projection of a model's corners its pixels may reach, in device pixels:
// the drawer's screen points are rounded down to 320x200 pixels (two device pixels across,
// 2.4 down), and its edges reach half a pixel beyond them.
constexpr double OUTSET = 3.5;
// Objects smaller than this on the screen (device pixels each way) seldom cover a whole
// object, and are drawn as they come rather than kept.
constexpr int MIN_COVER = 48;

// What the plan needs of a model, worked out once for each model as loaded.
struct ShapeSlot {
  bool made = false;
  bool usable = false;  // a model with vertices and faces within the drawers' limits
  // Every face flat or textured: the recording keeps its drawing, and nothing it paints
  // depends on what lies under it.
  bool flat = false;
  float centre[3] = {}, half[3] = {};  // the box around the vertices, model units
};
std::array<ShapeSlot, MAX_POLYHEDRA> shapes;

ShapeSlot make_shape(const Polyhedron& model) {
  ShapeSlot slot;
  slot.made = true;
  const int32_t vertex_count = model.vertex_count, face_count = model.face_count;
  if (vertex_count <= 0 || face_count <= 0 || vertex_count > MAX_MODEL_VERTICES || face_count > MAX_MODEL_FACES ||
      !model.vertices || !model.faces)
    return slot;
  FixVector low = model.vertices[0], high = low;
  for (int32_t v = 0; v < vertex_count; ++v) {
    const FixVector& p = model.vertices[v];
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const int32_t l[3] = {low.x, low.y, low.z}, h[3] = {high.x, high.y, high.z};
  for (int i = 0; i < 3; ++i)
    slot.centre[i] = float((double(l[i]) + h[i]) / 2), slot.half[i] = float((double(h[i]) - l[i]) / 2) + 1;
  slot.flat = true;
  for (int32_t f = 0; f < face_count; ++f) {
    const uint8_t t = model.faces[f].face_type;
    if (t != FACE_FLAT && t != FACE_TEXTURED) slot.flat = false;
  }
  slot.usable = true;
  return slot;
}

// The shape of a model part's model; null for a part of another kind or an empty slot.
const ShapeSlot* part_shape(const ModelPart& part) {
  if (part.draw_kind != 0 || part.model < 0 || part.model >= MAX_POLYHEDRA) return nullptr;
  ShapeSlot& slot = shapes[size_t(part.model)];
  if (!slot.made) {
    const Polyhedron* model = find_polyhedron(part.model);
    if (!model) return nullptr;
    slot = make_shape(*model);
  }
  return slot.usable ? &slot : nullptr;
}

struct Box {
  int x0, y0, x1, y1;
};

// The three ways of camera space (across, depth, up) side by side; the fourth lane is unused.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t IntLanes __attribute__((vector_size(16)));

Lanes lanes_of(const FixVector& v) { return __builtin_convertvector(IntLanes{v.x, v.y, v.z, 0}, Lanes); }
Lanes all(float f) { return Lanes{f, f, f, f}; }

// The box around a part's vertices in camera space, as the part draw list places them: the
// part's origin and axes in camera space, and the model's box about its centre turned by them.
struct Extent {
  Lanes low = all(1e30f), high = all(-1e30f);
  // view: camera.view's axes as lanes; m: the part's orientation in camera space. Each lane
  // takes the products and sums in one order, the same for every part.
  void add(const ModelPart& part, const ShapeSlot& shape, const Lanes (&view)[3], const FixMatrix& m) {
    const float rx = float(int64_t(part.position.x) - camera.position.x),
                ry = float(int64_t(part.position.y) - camera.position.y),
                rz = float(int64_t(part.position.z) - camera.position.z);
    const Lanes k = all(1.0f / 1024);
    const Lanes m0 = lanes_of(m.axis0), m1 = lanes_of(m.axis1), m2 = lanes_of(m.axis2);
    const Lanes c = (view[0] * all(rx) + view[1] * all(ry) + view[2] * all(rz) + m0 * all(shape.centre[0]) +
                     m1 * all(shape.centre[1]) + m2 * all(shape.centre[2])) *
                    k;
    const IntLanes magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    auto abs = [&](Lanes v) { return Lanes(IntLanes(v) & magnitude); };
    const Lanes e =
        (abs(m0) * all(shape.half[0]) + abs(m1) * all(shape.half[1]) + abs(m2) * all(shape.half[2])) * k;
    add(c - e, c + e);
  }
  void add(const Extent& e) { add(e.low, e.high); }
  void add(Lanes l, Lanes h) { low = l < low ? l : low, high = high < h ? h : high; }
};

// The box (device pixels, inclusive) that the pixels of vertices inside the extent lie in;
// false when some may lie near or behind the near plane, where the drawer cuts faces. A vertex
// projects between what it does at its depth 2 farther and 18 nearer (the projection tables'
// step of 16, and the rounding of the drawer's own placing), 2 units either way across; four
// units more each way cover the float sums here.
// The products by the two reciprocals are within a part in 1e15 of the quotients: nothing
// against these margins.
bool screen_box(const Extent& e, Box& box) {
  const double near = double(e.low[1]) - 22, far = double(e.high[1]) + 6;
  if (near < NEAR_PLANE + 16) return false;
  // Both reciprocals by one division of two lanes.
  typedef double Pair __attribute__((vector_size(16)));
  const Pair to = Pair{1, 1} / Pair{near, far};
  const double to_near = to[0], to_far = to[1];
  const double xl = double(e.low[0]) - 6, xh = double(e.high[0]) + 6, zl = double(e.low[2]) - 6,
               zh = double(e.high[2]) + 6;
  const double sxl = xl * (xl < 0 ? to_near : to_far), sxh = xh * (xh > 0 ? to_near : to_far);
  const double szl = zl * (zl < 0 ? to_near : to_far), szh = zh * (zh > 0 ? to_near : to_far);
  double x0 = 160 + sxl * 240, x1 = 160 + sxh * 240, y0 = 85 - szh * 200, y1 = 85 - szl * 200;
  if (svga_mode) x0 *= 2, x1 *= 2, y0 *= 2457.0 / 1024, y1 *= 2457.0 / 1024;
  // Far beyond the screen the box means nothing more than that.
  x0 = std::clamp(x0, -1e6, 1e6), x1 = std::clamp(x1, -1e6, 1e6), y0 = std::clamp(y0, -1e6, 1e6),
  y1 = std::clamp(y1, -1e6, 1e6);
  // Within these bounds the cut toward zero, stepped down or up where it moved, is the floor or
  // the ceiling.
  auto floor = [](double v) { const int i = int(v); return i - (v < i); };
  auto ceil = [](double v) { const int i = int(v); return i + (v > i); };
  box = {floor(x0 - OUTSET), floor(y0 - OUTSET), ceil(x1 + OUTSET), ceil(y1 + OUTSET)};
  return true;
}

// Whether the cover holds every pixel of the box within the frame: the drawers clip to the
// window, inside the frame, so an object paints nothing beyond it.
bool covered(Box b, int width, int height) {
  b.x0 = std::max(b.x0, 0), b.x1 = std::min(b.x1, width - 1);
  const int y0 = std::max(b.y0, 0), y1 = std::min(b.y1, height - 1);
  if (b.x0 > b.x1 || y0 > y1) return false;
  b.y0 = std::max(y0, whole_low), b.y1 = std::min(y1, whole_high - 1);
  if (b.y0 > b.y1) return true;  // all its rows painted whole
  if (b.y0 < std::min(cover_low, after_low) || b.y1 > std::max(cover_high, after_high)) return false;
  const uint8_t* const top = cover + size_t(b.y0) * size_t(width) + size_t(b.x0);
  const size_t n = size_t(b.x1 - b.x0 + 1), below = size_t(b.y1 - b.y0) * size_t(width);
  // Most boxes that are not covered have a corner that is not: those four first.
  if ((top[0] ^ mark) | (top[n - 1] ^ mark) | (top[below] ^ mark) | (top[below + n - 1] ^ mark)) return false;
  // Boxes across the cockpit's frame have their corners in it and their middles in the view.
  if (top[size_t((b.y1 - b.y0) / 2) * size_t(width) + n / 2] != mark) return false;
  return rows_hold(top, size_t(width), b.y1 - b.y0 + 1, n, mark);
}

// The drawers' state that drawing during the plan changes, put back afterwards.
struct DrawState {
  int32_t level, second, term;
  FixVector direction, sun;
  int32_t x0, x1, y0, y1, c0, c1, u0, u1, v0, v1;
  const uint8_t* source;
  DrawState()
      : level(light_level),
        second(second_light),
        term(sun_term),
        direction(light_direction),
        sun(sun_direction),
        x0(span_x0),
        x1(span_x1),
        y0(span_y0),
        y1(span_y1),
        c0(span_colour0),
        c1(span_colour1),
        u0(span_u0),
        u1(span_u1),
        v0(span_v0),
        v1(span_v1),
        source(span_source) {}
  ~DrawState() {
    light_level = level, second_light = second, sun_term = term, light_direction = direction, sun_direction = sun;
    span_x0 = x0, span_x1 = x1, span_y0 = y0, span_y1 = y1, span_colour0 = c0, span_colour1 = c1;
    span_u0 = u0, span_u1 = u1, span_v0 = v0, span_v1 = v1, span_source = source;
  }
};

}  // namespace

void occlusion_models_changed() {
  for (ShapeSlot& slot : shapes) slot.made = false;
}

OcclusionCounts occlusion_counts() { return counts; }

void occlusion_cover_after(const OpaqueRuns* runs) {
  after = runs;
  after_frame = frame_buffer;
  after_mode = svga_mode;
}

void occlusion_plan(SceneListNode* list) {
  plan_now = 0;
  if (!occlusion_enabled || !list) return;
  plan_now = next_plan++;
  if (next_plan == 0) next_plan = 1;
  plan_window = clip_window;
  plan_frame = frame_buffer;
  counts = {};
  const int width = svga_mode ? HIGH_WIDTH : LOW_WIDTH, height = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
  static std::vector<GameObject*> objects;
  objects.clear();
  for (SceneListNode* n = list; n; n = n->next) objects.push_back(n->object);
  kept.clear();
  entries.clear();
  if (++mark == 0) {
    std::memset(cover, 0, sizeof cover);
    mark = 1;
  }
  cover_low = HIGH_HEIGHT, cover_high = -1;
  whole_low = 0, whole_high = height, after_low = HIGH_HEIGHT, after_high = -1;
  if (after && !after->place.empty() && after->place.size() == after->count.size() && after_frame == frame_buffer &&
      after_mode == svga_mode) {
    const uint32_t* const place = after->place.data();
    const uint32_t* const count = after->count.data();
    const size_t n = after->place.size();
    const uint32_t w = uint32_t(width), pixels = w * uint32_t(height);
    // The runs are in order: the last one ends after the others.
    if (place[n - 1] + count[n - 1] <= pixels) {
      // The runs without a gap from the first pixel on, and back from the last.
      size_t i = 0, j = n;
      uint32_t top_end = 0, bottom_start = pixels;
      while (i < n && place[i] == top_end) top_end += count[i++];
      while (j > i && place[j - 1] + count[j - 1] == bottom_start) bottom_start = place[--j];
      if (top_end == pixels) {
        whole_low = whole_high = height;
      } else {
        whole_low = int(top_end / w), whole_high = int((bottom_start + w - 1) / w);
        // The rows between are marked: the parts of those runs that reach into them, and the rest.
        const uint32_t low = uint32_t(whole_low) * w, high = uint32_t(whole_high) * w;
        if (top_end > low) std::memset(cover + low, mark, top_end - low);
        mark_rows(cover, sizeof cover, place + i, count + i, j - i, mark);
        if (high > bottom_start) std::memset(cover + bottom_start, mark, high - bottom_start);
        after_low = whole_low, after_high = whole_high - 1;
      }
    }
  }
  const DrawState state;
  const FixMatrix& cv = camera.view;
  // Each part's own extent, with its bit as in GameObject::parts_covered: made once for the
  // plan, each one in use set afresh.
  Extent part_extent[65];
  uint64_t part_bit[65];
  const Lanes view_axes[3] = {lanes_of(cv.axis0), lanes_of(cv.axis1), lanes_of(cv.axis2)};
  // From the front: each object against what the nearer ones paint, then its own rows kept.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    GameObject& object = **it;
    // Units lie far apart in memory, and the plan reads each of them only once: the one after
    // next is asked for now.
    if (objects.rend() - it > 2) Prefetch_Object(it[2]);
    if (object.drawn_part_count < 0) continue;
    const int32_t parts = std::min(object.drawn_part_count, 64);
    Extent extent;
    int part_count = 0;
    bool flat = true, boxed = true;
    // Parts turned as the body is share its orientation in camera space.
    FixMatrix body_view;
    bool body_turned = false;
    auto part = [&](const ModelPart& p, uint64_t bit) {
      const ShapeSlot* shape = part_shape(p);
      if (!shape) return false;
      Extent& own = part_extent[part_count];
      own = Extent{};
      FixMatrix m;
      if (body_turned && p.orientation == object.body.orientation)
        m = body_view;
      else
        mat_mul_fast(&camera.view, &p.orientation, &m);
      own.add(p, *shape, view_axes, m);
      if (&p == &object.body) body_view = m, body_turned = true;
      part_bit[part_count++] = bit;
      extent.add(own);
      flat &= shape->flat;
      return true;
    };
    if (!object.body.hidden) boxed = part(object.body, uint64_t{1} << 63);
    for (int32_t i = 0; i < parts && boxed; ++i)
      if (!object.drawn_parts[i]->hidden) boxed = part(*object.drawn_parts[i], i < 63 ? uint64_t{1} << i : 0);
    Box box;
    if (!boxed || extent.low[0] > extent.high[0] || !screen_box(extent, box)) continue;
    if (covered(box, width, height)) {
      object.plan_stamp = plan_now;
      object.plan_entry = -1;
      ++counts.hidden;
      continue;
    }
    // Not all of it painted over: perhaps some of its parts, each within its own box. Only a
    // box reaching the cover's rows can be.
    if (part_count > 1 && box.y1 >= cover_low && box.y0 <= cover_high) {
      // Every box first, then the tests: the boxes' sums do not wait on the tests' branches.
      Box own[65];
      bool placed[65];
      for (int k = 0; k < part_count; ++k) placed[k] = screen_box(part_extent[k], own[k]);
      uint64_t covered_parts = 0;
      for (int k = 0; k < part_count; ++k) {
        if (part_bit[k] && placed[k] && covered(own[k], width, height)) {
          covered_parts |= part_bit[k];
          ++counts.parts;
        }
      }
      if (covered_parts) object.parts_stamp = plan_now, object.parts_covered = covered_parts;
    }
    if (!flat || box.x1 - box.x0 < MIN_COVER || box.y1 - box.y0 < MIN_COVER || box.x0 < 0 || box.y0 < 0 || box.x1 >= width || box.y1 >= height) continue;
    const size_t first = kept.place.size(), first_cover = kept.cover_place.size(),
                 first_polygon = kept.polygons.size(), first_step = kept.steps.size();
    kept.failed = false;
    row_recording = &kept;
    object.Draw();
    row_recording = nullptr;
    if (kept.failed) {
      kept.place.resize(first), kept.pixels.resize(first);
      kept.cover_place.resize(first_cover), kept.cover_count.resize(first_cover);
      kept.polygons.resize(first_polygon), kept.steps.resize(first_step);
      ++counts.failed;
      continue;
    }
    mark_rows(cover, sizeof cover, kept.place.data() + first, kept.pixels.data() + first, kept.place.size() - first, mark);
    mark_rows(cover, sizeof cover, kept.cover_place.data() + first_cover, kept.cover_count.data() + first_cover,
              kept.cover_place.size() - first_cover, mark);
    // Its rows lie inside its box.
    cover_low = std::min(cover_low, box.y0), cover_high = std::max(cover_high, box.y1);
    object.plan_stamp = plan_now;
    object.plan_entry = int32_t(entries.size());
    entries.push_back({uint32_t(first_step), uint32_t(kept.steps.size() - first_step)});
    ++counts.recorded;
  }
}

void occlusion_end() { plan_now = 0; }

bool occlusion_detail::plan_holds() {
  // What was worked out for another window or frame does not hold for this one.
  if (clip_window.x0 != plan_window.x0 || clip_window.x1 != plan_window.x1 || clip_window.y0 != plan_window.y0 ||
      clip_window.y1 != plan_window.y1 || frame_buffer != plan_frame) {
    plan_now = 0;
    return false;
  }
  return true;
}

bool occlusion_detail::replay(const GameObject& object) {
  if (!plan_holds()) return false;
  if (object.plan_entry < 0) return true;
  const Entry& e = entries[size_t(object.plan_entry)];
  replay_recorded(kept, e.first, e.count);
  return true;
}
