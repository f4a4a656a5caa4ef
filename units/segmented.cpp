#include "units/segmented.h"

#include <algorithm>
#include <climits>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "platform/fade.h"
#include "objects/groundbot.h"
#include "units/layout.h"

namespace {

constexpr int32_t HIT_POINTS = 6144, SEGMENT_LIMIT = 6144;
constexpr int32_t SHORT_MODELS[5] = {959, 960, 960, 961, 962};
constexpr int32_t LONG_MODELS[SEGMENTED_PARTS] = {954, 955, 955, 955, 955, 957, 963, 964};
constexpr int SHORT_COUNT = 5;
// The wheels of the eight-segment vehicle.
constexpr int WHEELS[4] = {3, 4, 1, 2};
// From this segment on the segments are the rear ones that break off.
constexpr int FIRST_REAR_SEGMENT = 4;

}  // namespace

SegmentedVehicle::SegmentedVehicle(int32_t variant_number) : variant(variant_number) {
  const bool short_one = variant == 0;
  segment_count = short_one ? SHORT_COUNT : SEGMENTED_PARTS;
  Set_Body(short_one ? 958 : 953, HIT_POINTS);
  for (int i = 0; i < SEGMENTED_PARTS; ++i) {
    Set_Parts(parts + i, 1, i < segment_count ? (short_one ? SHORT_MODELS[i] : LONG_MODELS[i]) : 0, SEGMENT_LIMIT);
    parts[i].hidden = i < segment_count ? 0 : 1;
  }
  Take_Parts(parts, segment_count);
  Load_Layout(short_one ? "bot\\bull.ebt" : "bot\\eb.ebt");
  radius = 2048;
  armour_class = 3;
  Finish_Setup(700, 400);
}

// The records come in an order of their own; the body's is the pivot of every counted segment.
void SegmentedVehicle::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  if (variant == 0) {
    file.Read_Unpivoted(body);
    for (int i = 0; i < SHORT_COUNT; ++i) file.Read_Unpivoted(parts[i]);
  } else {
    for (int i : {1, 2, 3, 4}) file.Read_Unpivoted(parts[i]);
    file.Read_Unpivoted(body);
    for (int i : {5, 0, 6, 7}) file.Read_Unpivoted(parts[i]);
  }
  for (int i = 0; i < segment_count; ++i) parts[i].offset = vec_sub(parts[i].offset, body.offset);
}

void SegmentedVehicle::Update() {
  Hold_And_Sync();
  if (!body.hidden) body.Update();
  for (int i = 0; i < segment_count; ++i)
    if (!parts[i].hidden) parts[i].Update();
  if (dying_time > 0) {
    Dying_Step();
  } else {
    Run_AI();
    Follow_Terrain();
    Move();
    Avoid_Collisions();
    bool destroyed = body.explode_time != 0;
    for (int i = 0; i < segment_count; ++i) destroyed = destroyed || parts[i].explode_time != 0;
    if (destroyed) {
      dying_time = 1;
      Dying_Step();
    }
  }
  Place_Parts();
  Run_Engine();
}

void SegmentedVehicle::Place_Parts() {
  UnitShell<GroundBot>::Place_Parts();
  if (variant == 0) return;
  const int32_t travelled = static_cast<int32_t>(static_cast<uint32_t>(speed) * static_cast<uint32_t>(time_step)) >> 10;
  // The wheel angle lives in the volley counter, which this vehicle has no use for.
  burst_count = fixmath_detail::wrap_sub(burst_count, travelled) % ANGLE_STEPS;
  const FixMatrix turn = mat_from_angles(0, burst_count, 0);
  for (int w : WHEELS) parts[w].orientation = mat_mul(parts[w].orientation, turn);
}

// The rear breaks off after a while. It is removed when the body's or the first segment's
// explosion is over, or, while neither of them burns (a rear segment killed it and no blast
// reaches the front), once its dying time runs out, so that it never stands forever.
void SegmentedVehicle::Dying_Step() {
  if ((dying_time >> 10) > 1)
    for (int i = FIRST_REAR_SEGMENT; i < SEGMENTED_PARTS; ++i) parts[i].damage = parts[i].damage_limit + 1;
  if (parts[0].hidden) remove = 1;
  dying_limit_ = (body.explode_time != 0 || parts[0].explode_time != 0) ? INT32_MAX : UNIT_DYING_LIMIT;
  Dying_Step_Silenced();
}
