// The viewer, and the two lists that put the 3D view's pieces in back-to-front order: the
// scene list of whole objects (interleaved with the terrain rows) and the part draw list of
// one object's parts.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

class GameObject;
class ModelPart;

// Camera space is (x to the right, depth along forward, height along up).
struct Camera {
  FixVector position;  // world space
  FixMatrix basis;     // axis0 right, axis1 forward, axis2 up (unit vectors)
  FixMatrix view;      // transpose of basis: world vector -> camera space
};

extern Camera camera;

// Change of a terrain row's depth per map-cell step along the row; set by the terrain renderer
// at the start of every row walk, 0 before the first.
extern int32_t row_depth_step;

// --- Scene list: whole objects, farthest (largest key) first ---

struct SceneListNode {
  GameObject* object;
  SceneListNode* next;
  int32_t key;
};

// Culls the object or lists it by depth; sets its draw_far and on_screen.
void scene_list_add(GameObject* object);
// The list's front (nullptr when it is empty), every object listed so far in its place.
SceneListNode* scene_list_head();
// Draws and frees the listed objects whose key is greater than limit, from the front.
void scene_list_draw_until(int32_t limit);
// Draws and frees every listed object.
void scene_list_draw_all();

// --- Part draw list: one object's parts, far to near ---

struct DrawListItem {
  FixVector position;     // camera space
  FixMatrix orientation;  // model axes seen from the camera
  ModelPart* part;
  // Listed for its place in the order only, and not drawn: the occlusion plan found every
  // pixel it could paint painted over by nearer objects.
  bool skip = false;
};

struct DrawListNode {
  DrawListItem* item;
  DrawListNode* next;
};

extern DrawListNode* draw_list;

// Queues the part in far-to-near order.
DrawListItem* draw_list_insert(ModelPart* part);
// Queues the part first, before everything queued so far.
DrawListItem* draw_list_push(ModelPart* part);
// True when b lies nearer to the camera than a along a's line of sight.
bool draw_item_behind(const DrawListItem* a, const DrawListItem* b);
// Each draws every queued item by its part's draw_kind and empties the list: the first for
// objects that lie far (table projection), the second for near ones (near-plane clipping),
// the third as wireframes in each part's wire_colour.
void draw_list_flush();
void draw_list_flush_clipped();
void draw_list_flush_wire();

// Back to the start state (tests and benchmarks): both lists emptied without drawing, the
// camera at the origin with identity axes.
void camera_reset();
