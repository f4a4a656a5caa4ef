// Whole objects that nearer objects paint over. The scene is drawn from the back, and among
// many units most of the far ones end up wholly under nearer ones. Before a scene list is drawn,
// a plan from its front end (the nearest object) takes each unit in turn: one whose every pixel
// the nearer ones' recorded rows paint is marked and left undrawn; one whose faces are all
// flat and opaque is drawn now with its rows kept (see RowRecording), and its rows join the
// cover. Its Draw later draws the kept rows in its place in the scene, as the listing would
// have drawn them. The pixels stay the same: an undrawn object's box holds every pixel it could
// paint, and the same rows, in the same colours, are drawn over them after it. Pixels that are
// painted over the whole scene after it, whatever lies under them, count as cover from the start.
#pragma once

#include <cstdint>

#include "objects/gameobject.h"
#include "platform/packed.h"

struct SceneListNode;

// Off in tests that draw the scene both ways; on otherwise.
extern bool occlusion_enabled;

// Plans the ordered scene list (see above). Drawing an object of the list before the plan
// ends draws through occlusion_drawn.
void occlusion_plan(SceneListNode* list);
// Ends the plan once its list is drawn: a Draw after it draws in full.
void occlusion_end();

namespace occlusion_detail {
extern uint32_t plan_now;
bool replay(const GameObject& object);
bool plan_holds();
}  // namespace occlusion_detail

// True when the plan in force has drawn the object (its kept rows) or leaves it out; its Draw
// then paints nothing more.
inline bool occlusion_drawn(const GameObject& object) {
  return occlusion_detail::plan_now != 0 && object.plan_stamp == occlusion_detail::plan_now &&
         occlusion_detail::replay(object);
}

// The parts of an object its Draw may leave out (bits as GameObject::parts_covered), each
// wholly painted over by nearer objects; drawn or not, a part keeps its place among the others.
inline uint64_t occlusion_covered_parts(const GameObject& object) {
  return occlusion_detail::plan_now != 0 && object.parts_stamp == occlusion_detail::plan_now &&
                 occlusion_detail::plan_holds()
             ? object.parts_covered
             : 0;
}

// Pixels of the current frame that will be painted after the plans to come and their scene
// lists, whatever lies under them by then (the cockpit's frame): each plan counts them as cover
// from its start. Until set again; null for none.
void occlusion_cover_after(const OpaqueRuns* runs);

// Forgets what was worked out of the models; the models' makers call it whenever one is made,
// freed or has its faces changed.
void occlusion_models_changed();

// How many objects the last plan left out and recorded.
struct OcclusionCounts {
  int32_t hidden = 0, recorded = 0, failed = 0;
  int32_t parts = 0;  // parts left out of objects drawn
};
OcclusionCounts occlusion_counts();
