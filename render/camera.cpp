// The camera, the depth-sorted scene list and the part draw list.
#include "render/camera.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "objects/gameobject.h"
#include "objects/modelpart.h"
#include "platform/raster.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/effects.h"
#include "render/marks.h"
#include "render/occlusion.h"
#include "render/poly.h"
#include "render/terrain.h"

Camera camera = {zero_vector, mat_identity, mat_identity};
int32_t row_depth_step = 0;
DrawListNode* draw_list = nullptr;

namespace {

// The ordered part of the scene list, from its front.
SceneListNode* scene_list = nullptr;

// `view` applied to a world point relative to the camera: each component the sum of three
// 32-bit products (wrapping) shifted right by 10 once. Inlined: a call returned the point packed
// through the stack, and its caller's wide read of the two narrow writes waited on them.
[[gnu::always_inline]] inline FixVector to_camera(FixVector world) {
  const FixVector rel = vec_sub(world, camera.position);
  const FixMatrix& v = camera.view;
  const uint32_t x = rel.x, y = rel.y, z = rel.z;
  auto row = [&](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(uint32_t(a) * x + uint32_t(b) * y + uint32_t(c) * z) >> 10;
  };
  return {row(v.axis0.x, v.axis1.x, v.axis2.x), row(v.axis0.y, v.axis1.y, v.axis2.y),
          row(v.axis0.z, v.axis1.z, v.axis2.z)};
}

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Nodes freed by the part draw list wait for their next use on a list of their own, linked
// through their `next`: a frame lists thousands of them, and a heap call for each cost more than
// the listing itself. A node keeps its item there, as the two are always taken and freed
// together. Every field of a node or item taken from here is set by its taker.
// (Never freed: the kept nodes stay reachable to the end, and nothing runs on them at exit.)
DrawListNode* spare_draw_nodes = nullptr;

template <typename T>
T* make_new() {
  T* p = new (std::nothrow) T{};
  if (!p) fatal_error("unable to allocate memory");
  return p;
}

// A draw list node with its item.
DrawListNode* take_draw_node() {
  DrawListNode* node = spare_draw_nodes;
  if (!node) {
    node = make_new<DrawListNode>();
    node->item = make_new<DrawListItem>();
    return node;
  }
  spare_draw_nodes = node->next;
  return node;
}

void release(DrawListNode* node) {
  node->next = spare_draw_nodes;
  spare_draw_nodes = node;
}

// Objects are listed hundreds a frame, all before the first is drawn, so they are kept unsorted
// as they come and put in order once, when the list is next read: an insert at each one's place
// cost a search and a move of the entries after it. The order is the one of those inserts: keys
// falling, and of equal keys the later listed first.
struct SceneEntry {
  int32_t key;
  GameObject* object;
};
std::vector<SceneEntry> unsorted;
// The ordered list's nodes, in order; scene_list points into them.
std::vector<SceneListNode> scene_nodes;
// Scratch for the sort.
std::vector<SceneEntry> sort_from, sort_to;

// Sorts `from` by key, highest first, keeping the order of equal keys (into `from`, with `to`
// as scratch). By bytes, lowest first, each a stable counting pass; a byte that all the keys
// share (most of the high ones) needs no pass.
void sort_by_key(std::vector<SceneEntry>& from, std::vector<SceneEntry>& to) {
  const size_t n = from.size();
  to.resize(n);
  // Ascending in this value is descending in the key.
  auto rank = [](int32_t key) { return ~(static_cast<uint32_t>(key) ^ 0x80000000u); };
  uint32_t counts[4][256] = {};
  for (const SceneEntry& e : from) {
    const uint32_t r = rank(e.key);
    for (int b = 0; b < 4; ++b) ++counts[b][(r >> (8 * b)) & 0xFF];
  }
  for (int b = 0; b < 4; ++b) {
    const int shift = 8 * b;
    if (counts[b][(rank(from[0].key) >> shift) & 0xFF] == n) continue;
    uint32_t start[256];
    uint32_t sum = 0;
    for (int d = 0; d < 256; ++d) start[d] = sum, sum += counts[b][d];
    for (const SceneEntry& e : from) to[start[(rank(e.key) >> shift) & 0xFF]++] = e;
    from.swap(to);
  }
}

// Puts the objects listed since the list was last read in their places among those not yet
// drawn.
void order_scene_list() {
  if (unsorted.empty()) return;
  // A list begun afresh is planned; objects merged into one being drawn are drawn in full.
  const bool fresh = scene_list == nullptr;
  // The later listed first, then those already in order: the stable sort keeps them so among
  // equal keys, as each insert went before the equal keys already there.
  sort_from.assign(unsorted.rbegin(), unsorted.rend());
  unsorted.clear();
  for (const SceneListNode* n = scene_list; n; n = n->next) sort_from.push_back({n->key, n->object});
  sort_by_key(sort_from, sort_to);
  const size_t count = sort_from.size();
  scene_nodes.resize(count);
  for (size_t i = 0; i < count; ++i)
    scene_nodes[i] = {sort_from[i].object, i + 1 < count ? &scene_nodes[i + 1] : nullptr, sort_from[i].key};
  scene_list = scene_nodes.data();
  if (fresh) occlusion_plan(scene_list);
}

// A node whose item is the part placed in camera space.
DrawListNode* make_node(ModelPart* part) {
  DrawListNode* node = take_draw_node();
  DrawListItem* item = node->item;
  item->position = to_camera(part->position);
  mat_mul_fast(&camera.view, &part->orientation, &item->orientation);
  item->part = part;
  item->skip = false;
  return node;
}

const uint8_t* sprite_at(int32_t frame) {
  return frame >= 0 && frame < NUM_SPRITE_SLOTS ? sprite_bitmaps[frame] : nullptr;
}
const uint8_t* billboard_at(int32_t frame) {
  return frame >= 0 && frame < NUM_BILLBOARD_SLOTS ? billboard_bitmaps[frame] : nullptr;
}

// Draws one item by its part's draw kind; an empty bitmap slot or model draws nothing.
void draw_item(const DrawListItem& item, bool clipped) {
  const ModelPart& part = *item.part;
  // A recording keeps the rows of models alone.
  if (row_recording && part.draw_kind != 0) [[unlikely]] {
    row_recording->failed = true;
    return;
  }
  const FixVector p = item.position;
  const FixMatrix& M = item.orientation;
  switch (part.draw_kind) {
    case 0:
      if (clipped)
        draw_polyhedron_clipped(find_polyhedron(part.model), p, M);
      else
        draw_polyhedron(find_polyhedron(part.model), p, M);
      return;
    case 2:
    case 3:
      if (const uint8_t* b = billboard_at(part.frame)) {
        if (part.draw_kind == 2)
          draw_billboard_lit(b, p, M, part.size);
        else
          draw_billboard(b, p, M, part.size);
      }
      return;
    case 1:
    case 4:
    case 5:
    case 6:
      if (const uint8_t* s = sprite_at(part.frame)) {
        switch (part.draw_kind) {
          case 1: draw_sprite_64_shaded(s, p, part.size); break;
          case 4: draw_sprite_64(s, p, part.size); break;
          case 5: draw_sprite_128_shaded(s, p, part.size); break;
          default: draw_sprite_128(s, p, part.size); break;
        }
      }
      return;
    default:
      return;  // 7..255 draw nothing
  }
}

enum class FlushKind { Far, Near, Wire };

void flush(FlushKind kind) {
  while (DrawListNode* node = draw_list) {
    draw_list = node->next;
    DrawListItem* item = node->item;
    if (kind == FlushKind::Wire)
      draw_polyhedron_wire(find_polyhedron(item->part->model), item->position, item->orientation,
                           item->part->wire_colour);
    else if (!item->skip)
      draw_item(*item, kind == FlushKind::Near);
    release(node);
  }
}

}  // namespace

void scene_list_add(GameObject* object) {
  const FixVector c = to_camera(object->position);
  const int64_t x = c.x, depth = c.y;
  const int64_t r = object->radius;
  if (depth < -r || depth > int64_t(POLY_CLIPPING_PLANE) * 1024) return;
  if (depth > int64_t(REAR_CLIPPING_PLANE) * 1024) {
    FixVector hit;
    const FixVector& from = object->position;
    if (terrain_line_hit(from.x, from.y, saturate(int64_t(from.z) + (r >> 1)), camera.position.x, camera.position.y,
                         camera.position.z, &hit))
      return;
  }
  if (depth > 2 * r) {
    // Here depth > 0: r >= 0 gives depth > 2r >= 0, r < 0 gives depth >= -r > 0.
    object->draw_far = 1;
    auto sx = [depth](int64_t v) { return 160 + ((v * 1024 / depth * 240) >> 10); };
    if (sx(x + 2 * r) < clip_window.x0 || sx(x - 2 * r) > clip_window.x1) return;
  } else {
    if (!(-4 * r < x && x < 4 * r)) return;
    object->draw_far = 0;
  }
  object->on_screen = 1;
  const int32_t key = saturate(depth - fix_mul(c.x, row_depth_step) - fix_mul(c.z, camera.basis.axis1.z) - r);

  unsorted.push_back({key, object});
}

namespace {

// Takes the front node off the scene list and draws its object, asking meanwhile for the next
// object: a drawing lasts long enough for it to arrive.
void draw_front() {
  GameObject* object = scene_list->object;
  scene_list = scene_list->next;
  if (const SceneListNode* after = scene_list) Prefetch_Object(after->object);
  object->Draw();
  if (!scene_list) occlusion_end();
}

}  // namespace

SceneListNode* scene_list_head() {
  order_scene_list();
  return scene_list;
}

void scene_list_draw_until(int32_t limit) {
  order_scene_list();
  while (scene_list && scene_list->key > limit) draw_front();
}

void scene_list_draw_all() {
  order_scene_list();
  while (scene_list) draw_front();
}

bool draw_item_behind(const DrawListItem* a, const DrawListItem* b) {
  return vec_dot(vec_sub(b->position, a->position), a->position) < 0;
}

DrawListItem* draw_list_insert(ModelPart* part) {
  DrawListNode* node = make_node(part);
  DrawListItem* const item = node->item;
  if (!draw_list || draw_item_behind(item, draw_list->item)) {
    node->next = draw_list;
    draw_list = node;
    return item;
  }
  DrawListNode* n = draw_list;
  while (n->next && !(draw_item_behind(n->item, item) && draw_item_behind(item, n->next->item))) n = n->next;
  node->next = n->next;
  n->next = node;
  return item;
}

DrawListItem* draw_list_push(ModelPart* part) {
  DrawListNode* node = make_node(part);
  node->next = draw_list;
  draw_list = node;
  return node->item;
}

void draw_list_flush() { flush(FlushKind::Far); }
void draw_list_flush_clipped() { flush(FlushKind::Near); }
void draw_list_flush_wire() { flush(FlushKind::Wire); }

void camera_reset() {
  // The listed objects are not drawn: only the list nodes are the lists' own.
  unsorted.clear();
  scene_list = nullptr;
  occlusion_end();
  while (DrawListNode* node = draw_list) {
    draw_list = node->next;
    release(node);
  }
  camera = {zero_vector, mat_identity, mat_identity};
  row_depth_step = 0;
}
