#include "units/beacon.h"

#include <algorithm>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/layout.h"

namespace {

constexpr int32_t BODY_MODEL = 119, MAST_MODEL = 120, LAMP_MODEL = 121;
constexpr int32_t BODY_HIT_POINTS = 1024, PART_LIMIT = 3072;
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t LAST_LAMP = 6;
constexpr int GLOW_VERTEX = 2;
constexpr int32_t GLOW_SIZE = 128;

}  // namespace

Beacon::Beacon(int32_t) {
  Set_Body(BODY_MODEL, BODY_HIT_POINTS);
  Set_Parts(parts, 1, MAST_MODEL, PART_LIMIT);
  Set_Parts(parts + 1, BEACON_PARTS - 1, LAMP_MODEL, PART_LIMIT);
  Hang_Parts(parts, BEACON_PARTS);
  Carry_Damage(parts, 1);
  Take_Blasts(parts, 1);
  // The lamps and the mast stay targets of shots even once they are gone from view.
  hits_hidden_parts_ = true;
  Load_Layout("bot\\beacon.ebt");
  Fit_All();
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  radius = 1024;
  drag = 700;
  armour_class = 0;
  skill = 0;
  Reset_AI(AI_DEFAULT);
  // The parts are placed by the first update, once the factory has set the position.
  dying_time = -1;
}

Beacon::~Beacon() = default;

// The body, then as many parts as the file has records for, at most seven.
void Beacon::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  file.Read_Pivot(body);
  const int32_t count = std::clamp(file.Count(), int32_t{0}, int32_t{BEACON_PARTS});
  for (int32_t i = 0; i < count; ++i) file.Read_Part(parts[i]);
}

void Beacon::Update() {
  if (dying_time < 0) {
    Place_Parts();
    dying_time = 0;
  }
  if (play_mode != 0) {
    Fill_Net_State();
    if (!remote_owned) Net_Sync_Timer();
  }
  if (!body.hidden) body.Update();
  if (dying_time > 0) {
    Dying_Step();
  } else {
    if (body.explode_time != 0 || parts[0].explode_time != 0) {
      Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, 1024, No_Effect_Owner);
      dying_time = 1;
    }
    // The lamps never explode: only the mast's damage counts.
    if (!parts[0].hidden) parts[0].Update();
    GroundBot::Run_AI();
  }
  const int32_t ground = terrain_height(position.x, position.y);
  if (ground != position.z) {
    position.z = ground;
    Place_Parts();
  }
  glow_timer -= time_step;
  if (glow_timer < 0) {
    glow_timer = BEACON_GLOW_STEP;
    lit_part = lit_part >= LAST_LAMP ? 1 : lit_part + 1;
  }
}

void Beacon::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& part : parts)
    if (!part.hidden) draw_list_insert(&part);
  const ModelPart& lamp = parts[std::clamp(lit_part, 1, LAST_LAMP)];
  const Polyhedron* model = find_polyhedron(lamp.model);
  // A lamp model without the glow point shows no glow.
  const bool glows = model && model->vertex_count > GLOW_VERTEX;
  FixVector glow = zero_vector;
  bool behind = false;
  if (glows) {
    glow = vec_add(lamp.position, mat_mul_vec(lamp.orientation, model->vertices[GLOW_VERTEX]));
    behind = vec_dot(vec_sub(glow, position), vec_sub(camera.position, position)) <= 0;
  }
  // A glow on the far side goes first so the parts cover it.
  if (glows && behind) draw_star_glow(glow, GLOW_SIZE + rtl_rand() % 64);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
  if (glows && !behind) draw_star_glow(glow, GLOW_SIZE + rtl_rand() % 64);
}

void Beacon::Merge_Net_Damage(const BotNetState& record) {
  UnitShell<GroundBot>::Merge_Net_Damage(record);
  Place_Parts();
}

void Beacon::Drop_Target() {
  target = nullptr;
  net_state.target_id = NO_NET_ID;
  send_now = 1;
  ai_mode = AI_DEFAULT;
  net_state.ai_mode = AI_DEFAULT;
}

void Beacon::Attack() { Drop_Target(); }
void Beacon::Acquire_Target() { Drop_Target(); }
