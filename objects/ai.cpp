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
  return terrain_line_blocked(vec_add(a, sight_offset), vec_add(b, sight_offset));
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
// measured only once its least possible distance is inside a ring's bound, and sight tests are
// pure: testing fewer changes nothing else.
bool nearest_from_index(Bot& unit, GameObject** result) {
  // A searcher whose eye is below ground sees no unit a step or more away in x or y (every such
  // line ends in the ground), so the rings need go no further.
  const bool eye_below = terrain_point_below(vec_add(unit.position, sight_offset));
  UnitRings rings;
  if (!rings.Start(unit.position, eye_below ? TERRAIN_LINE_STEP : TARGET_RANGE, unit.team, &unit)) return false;
  // Units waiting for a ring whose bound passes their least distance, and the measured ones
  // (`least` now the fast length) not yet tried, from `nearest` on, nearest first, the first in
  // walk order among equals first. Each ring's units lie mostly beyond those of the rings before,
  // so they are inserted from the far end, where they mostly stay. The candidates are copied
  // whole and written field by field, never built aside and copied in, which would stall
  // reading back what was just stored.
  static std::vector<RingUnit> waiting, measured;
  waiting.clear();
  measured.clear();
  size_t nearest = 0;
  for (;;) {
    const UnitRing ring = rings.Next();
    for (size_t i = 0; i < ring.count; ++i) {
      if (ring.units[i].least >= TARGET_RANGE) continue;
      Prefetch_Unit(ring.units[i].object);
      waiting.push_back(ring.units[i]);
    }
    // Measure what may lie inside the bound; the rest waits for a later ring.
    size_t kept = 0;
    for (const RingUnit& c : waiting) {
      if (c.least >= ring.bound) {
        waiting[kept++] = c;
        continue;
      }
      if (!Is_Target_Candidate(*c.object) || c.object->remove) continue;
      const int32_t d = vec_length_fast(vec_sub(c.object->position, unit.position));
      if (d >= TARGET_RANGE) continue;
      size_t at = measured.size();
      measured.emplace_back();
      for (; at > nearest && (measured[at - 1].least > d || (measured[at - 1].least == d && measured[at - 1].order > c.order)); --at)
        measured[at] = measured[at - 1];
      measured[at].least = d;
      measured[at].order = c.order;
      measured[at].object = c.object;
    }
    waiting.resize(kept);
    // Nearest first; anything outside the bound may yet be matched by a unit still to come.
    for (; nearest < measured.size() && measured[nearest].least < ring.bound; ++nearest) {
      GameObject* c = measured[nearest].object;
      if (!Sight_Blocked(c->position, unit.position)) {
        *result = c;
        return true;
      }
    }
    if (ring.bound == INT64_MAX) {
      *result = nullptr;
      return true;
    }
  }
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
