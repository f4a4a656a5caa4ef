// The camera, the depth-sorted scene list and the part draw list.
#include "render/camera.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "objects/gameobject.h"
#include "objects/modelpart.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/effects.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/terrain.h"

Camera camera = {zero_vector, mat_identity, mat_identity};
int32_t row_depth_step = 0;
SceneListNode* scene_list = nullptr;
DrawListNode* draw_list = nullptr;

namespace {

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

// Nodes freed by the lists wait for their next use on lists of their own, linked through their
// `next`: a frame lists thousands of them, and a heap call for each cost more than the listing
// itself. A part draw list node keeps its item there, as the two are always taken and freed
// together. Every field of a node or item taken from here is set by its taker.
// (Never freed: the kept nodes stay reachable to the end, and nothing runs on them at exit.)
SceneListNode* spare_scene_nodes = nullptr;
DrawListNode* spare_draw_nodes = nullptr;

template <typename T>
T* make_new() {
  T* p = new (std::nothrow) T{};
  if (!p) fatal_error("unable to allocate memory");
  return p;
}

SceneListNode* take_scene_node() {
  SceneListNode* node = spare_scene_nodes;
  if (!node) return make_new<SceneListNode>();
  spare_scene_nodes = node->next;
  return node;
}

void release(SceneListNode* node) {
  node->next = spare_scene_nodes;
  spare_scene_nodes = node;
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

// The scene list's nodes in its order from `listed[listed_first]` on, so that a new node finds
// its place by a binary search over their keys instead of a walk along the list. Nodes leave
// the list only from its front. Their keys lie in order beside them in `listed_keys`, so that
// the search reads one array rather than a node, mostly out of the cache, at every step.
std::vector<SceneListNode*> listed;
std::vector<int32_t> listed_keys;
size_t listed_first = 0;

// Frees the node taken off the front of the scene list.
void unlist(SceneListNode* node) {
  if (listed_first < listed.size() && listed[listed_first] == node) ++listed_first;
  if (listed_first == listed.size()) listed.clear(), listed_keys.clear(), listed_first = 0;
  release(node);
}

// A node whose item is the part placed in camera space.
DrawListNode* make_node(ModelPart* part) {
  DrawListNode* node = take_draw_node();
  DrawListItem* item = node->item;
  item->position = to_camera(part->position);
  mat_mul_fast(&camera.view, &part->orientation, &item->orientation);
  item->part = part;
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
    else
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

  SceneListNode* node = take_scene_node();
  node->object = object;
  node->key = key;
  // Keys fall along the list; a new node goes before the nodes with its own key, so after
  // every node with a greater key. The search halves its range by a select rather than a
  // branch: which way each step goes is a coin toss, and a mispredicted step cost more than it.
  size_t place = listed_first;
  if (size_t len = listed.size() - listed_first; len > 0) {
    // The place lies in [place, place + len].
    const int32_t* const keys = listed_keys.data();
    for (; len > 1; len -= len / 2) {
      const size_t half = len / 2;
      place += half * (keys[place + half - 1] > key);
    }
    place += keys[place] > key;
  }
  if (place == listed_first) {
    node->next = scene_list;
    scene_list = node;
  } else {
    SceneListNode* const before = listed[place - 1];
    node->next = before->next;
    before->next = node;
  }
  listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(place), node);
  listed_keys.insert(listed_keys.begin() + static_cast<std::ptrdiff_t>(place), key);
}

namespace {

// Takes the front node off the scene list and draws its object, asking meanwhile for the next
// object and the node after it: a drawing lasts long enough for them to arrive.
void draw_front() {
  SceneListNode* node = scene_list;
  scene_list = node->next;
  GameObject* object = node->object;
  unlist(node);
  if (const SceneListNode* after = scene_list) {
    Prefetch_Object(after->object);
    if (after->next) __builtin_prefetch(after->next);
  }
  object->Draw();
}

}  // namespace

void scene_list_draw_until(int32_t limit) {
  while (scene_list && scene_list->key > limit) draw_front();
}

void scene_list_draw_all() {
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
  while (SceneListNode* node = scene_list) {
    scene_list = node->next;
    unlist(node);
  }
  while (DrawListNode* node = draw_list) {
    draw_list = node->next;
    release(node);
  }
  camera = {zero_vector, mat_identity, mat_identity};
  row_depth_step = 0;
}
