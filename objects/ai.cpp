#include "objects/ai.h"

#include <algorithm>
#include <vector>

#include "machine/machine.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {
void send_nothing(int32_t, int32_t, int32_t) {}
}  // namespace

void (*send_event_hook)(int32_t, int32_t, int32_t) = send_nothing;

void ai_reset() { send_event_hook = send_nothing; }

const BotScriptLine& Current_Script_Line(Bot& unit) {
  if (unit.script_line < 0 || unit.script_line >= MAX_SCRIPT_LINES) unit.script_line = 0;
  if (unit.script_slot < 0 || unit.script_slot >= NUM_BOT_SCRIPTS) unit.script_slot = 0;
  return bot_scripts[unit.script_line * NUM_BOT_SCRIPTS + unit.script_slot];
}

int32_t Held_Skill(int32_t skill) { return std::clamp(skill, 0, 9); }

int Target_Draw(int32_t skill) {
  const int32_t s = Held_Skill(skill);
  if ((rtl_rand() & 0x3FF) < (time_step >> (9 - s))) return 1;
  if ((rtl_rand() & 0x3FF) < (time_step >> (s + 2))) return 2;
  return 0;
}

void Drop_Target(Bot& unit) {
  unit.target = nullptr;
  unit.net_state.target_id = NO_NET_ID;
  unit.send_now = 1;
}

FixVector Wander_Point(const Bot& unit) {
  const int64_t r1 = (int64_t{(rtl_rand() & 0x7FF) - 1024} * unit.wander_range) >> 10;
  const int64_t r2 = (int64_t{(rtl_rand() & 0x7FF) - 1024} * unit.wander_range) >> 10;
  const int32_t x = static_cast<int32_t>(unit.position.x + r1);
  const int32_t y = static_cast<int32_t>(unit.position.y + r2);
  return {x, y, terrain_height(x, y)};
}

bool Sight_Blocked(FixVector a, FixVector b) {
  const FixVector p = vec_add(a, sight_offset), q = vec_add(b, sight_offset);
  FixVector ground;
  return terrain_line_hit(p.x, p.y, p.z, q.x, q.y, q.z, &ground) != 0;
}

namespace {

// The nearest unit of another team within range and in sight, the first found among equals, by
// walking the team lists and keeping each nearer one in sight.
GameObject* walk_for_nearest(Bot& unit) {
  int32_t best = TARGET_RANGE;
  GameObject* found = nullptr;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == unit.team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (c == &unit || !Is_Target_Candidate(*c)) continue;
      const int32_t d = vec_length_fast(vec_sub(c->position, unit.position));
      if (d < best && !c->remove && !Sight_Blocked(c->position, unit.position)) {
        found = c;
        best = d;
      }
    }
  }
  return found;
}

// The same unit from the units near the searcher. The walk keeps the nearest unit in sight, the
// first found among equals; so the candidates are tried nearest first, in walk order among
// equals, and the first in sight that no unit still to come can match is the one. A candidate is
// looked at only when its least possible distance comes up, and sight tests are pure: looking at
// fewer changes nothing else.
class NearestInSight : public UnitRingVisitor {
 public:
  explicit NearestInSight(const Bot& unit) : unit_(unit) { heap_.clear(); }
  void Unit(GameObject* c, int32_t order, int64_t least) override {
    if (least >= TARGET_RANGE) return;
    push({least, false, order, c});
  }
  bool Ring_Done(int64_t bound) override {
    while (!heap_.empty() && heap_.front().distance < bound) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      const Candidate c = heap_.back();
      heap_.pop_back();
      if (!c.exact) {
        // Nothing left can come nearer than its least distance: measure it.
        if (!Is_Target_Candidate(*c.object) || c.object->remove) continue;
        const int32_t d = vec_length_fast(vec_sub(c.object->position, unit_.position));
        if (d < TARGET_RANGE) push({d, true, c.order, c.object});
        continue;
      }
      if (!Sight_Blocked(c.object->position, unit_.position)) {
        found = c.object;
        return true;
      }
    }
    return false;
  }
  GameObject* found = nullptr;

 private:
  struct Candidate {
    int64_t distance;  // exact, or the least it can be
    bool exact;
    int32_t order;
    GameObject* object;
  };
  // Nearest first; at one distance the unmeasured first (they may equal it and come earlier in
  // the walk), then walk order.
  static bool later(const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance > b.distance;
    if (a.exact != b.exact) return a.exact;
    return a.order > b.order;
  }
  void push(const Candidate& c) {
    heap_.push_back(c);
    std::push_heap(heap_.begin(), heap_.end(), later);
  }
  const Bot& unit_;
  static inline std::vector<Candidate> heap_;
};

bool nearest_from_index(Bot& unit, GameObject** result) {
  NearestInSight search(unit);
  if (!Walk_Unit_Rings(unit.position, TARGET_RANGE, unit.team, &unit, search)) return false;
  *result = search.found;
  return true;
}

}  // namespace

void Search_Nearest_Target(Bot& unit) {
  GameObject* found = nullptr;
  if (!nearest_from_index(unit, &found)) found = walk_for_nearest(unit);
#ifdef VD_CHECK_UNIT_INDEX
  else if (found != walk_for_nearest(unit)) unit_index_mismatch("target search");
#endif
  if (!found) return;
  unit.target = found;
  unit.net_state.target_id = found->net_id;
  unit.net_state.ai_mode = unit.ai_mode;
  const FixVector towards = vec_normalize_fast(vec_sub(found->position, unit.position));
  unit.destination = vec_sub(found->position, vec_scale(towards, TARGET_STAND_OFF));
  unit.net_state.destination = unit.destination;
  unit.send_now = 1;
}

GameObject* Find_Target(int32_t mode, Bot* unit) {
  const int32_t range = unit->type == GIANT_WALKER_TYPE ? 153600 : TARGET_RANGE;
  int32_t threshold = mode != 0 ? 500 : -1024;
  GameObject* best = nullptr;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == unit->team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (c == unit || !Is_Target_Candidate(*c)) continue;
      const FixVector d = vec_sub(c->position, unit->position);
      if (!(vec_length_fast(d) < range)) continue;
      const int32_t f = vec_dot(vec_normalize_fast(d), unit->aim_orientation.axis1);
      if (!(f > threshold) || c->remove || c->dying_time != 0) continue;
      if (mode != 0 || !Sight_Blocked(c->position, unit->position)) {
        best = c;
        threshold = f;
      }
    }
  }
  return best;
}
