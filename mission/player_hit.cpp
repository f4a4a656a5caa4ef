// Shots and blasts reaching a player's bot: the shield takes them first while it has room;
// otherwise a shot tests the body, its pods, the hip and the legs, and a blast damages the bot
// all over.
#include <algorithm>
#include <limits>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/player.h"
#include "net/net.h"
#include "platform/fade.h"

namespace {

constexpr int HIT_SOUND_BIAS = 9, PART_HIT_LOUDNESS = 50, SHIELD_LOUDNESS = 35;
constexpr int32_t SHIELD_FLASH_FRAMES = 6;
constexpr int32_t QUARTER_TURN = 1024;
// Parts a blast damages beside the body: the hip, the right pod and the upper three leg
// segments of each side.
constexpr int BLAST_PARTS[] = {0, 3, 5, 6, 7, 8, 9, 10};
constexpr int LEFT_LEG[] = {5, 7, 9, 11}, RIGHT_LEG[] = {6, 8, 10, 12};

int32_t add_damage(int32_t damage, int32_t amount) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{damage} + amount, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void brighten_screen(const Player& p) {
  if (p.local_human() && fade_time == 0) palette_fade_brighten();
}

void tint_screen(const Player& p) {
  if (p.local_human() && fade_time == 0) palette_fade_tint();
}

// The pilot's damage cue, once per bot.
void damage_cue(Player& p) {
  if (p.warning_latches[DAMAGE_CUE_LATCH] != 0 || p.remote_owned) return;
  Play_Sound(SOUND_WARN_DAMAGE);
  p.warning_latches[DAMAGE_CUE_LATCH] = 1;
}

FixMatrix transposed(const FixMatrix& m) {
  return {{m.axis0.x, m.axis1.x, m.axis2.x}, {m.axis0.y, m.axis1.y, m.axis2.y}, {m.axis0.z, m.axis1.z, m.axis2.z}};
}

bool shield_up(const Player& p) {
  const ShieldGenerator& s = p.shield_generator;
  if (s.hidden || s.damage >= s.damage_limit) return false;
  return play_mode == 0 || network_shields != 0;
}

// Tests one part; the nearest of the bot's hits so far stays in `best`.
bool test_part(ModelPart& part, FixVector p0, FixVector p1, FixVector* best, bool* any) {
  FixVector at;
  if (!part.Hit_Segment(p0, p1, &at, false)) return false;
  if (!*any || vec_length(vec_sub(at, p0)) < vec_length(vec_sub(*best, p0))) *best = at;
  *any = true;
  return true;
}

}  // namespace

int Player::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixMatrix to_body = transposed(body.orientation);
  const FixVector l0 = mat_mul_vec(to_body, vec_sub(p0, body.position));
  const FixVector l1 = mat_mul_vec(to_body, vec_sub(p1, body.position));
  const bool human = controller == CONTROLLER_HUMAN;
  if (human && invulnerable) return 0;
  FixVector local;
  if (!segment_box_entry(l0, l1, box_min, box_max, &local)) return 0;

  bool any = false;
  if (!shield_up(*this)) {
    FixVector nearest = zero_vector;
    if (!body.hidden) {
      test_part(body, p0, p1, &nearest, &any);
      for (int i : {1, 2, 3})
        if (!parts[i].hidden) test_part(parts[i], p0, p1, &nearest, &any);
    }
    if (!parts[0].hidden && test_part(parts[0], p0, p1, &nearest, &any) && !trace_probe) brighten_screen(*this);
    // A lost segment shields the ones below it.
    for (const int* chain : {LEFT_LEG, RIGHT_LEG})
      for (int k = 0; k < 4 && !parts[chain[k]].hidden; ++k) test_part(parts[chain[k]], p0, p1, &nearest, &any);
    if (human && !trace_probe && (body.damage > 0 || parts[0].damage > 0)) {
      brighten_screen(*this);
      damage_cue(*this);
    }
    if (any) {
      *hit = nearest;
      if (!trace_probe) Play_Sound_3D(SOUND_PLAYER_HIT, nearest, HIT_SOUND_BIAS, PART_HIT_LOUDNESS, 0);
    }
  } else {
    any = true;
    if (!trace_probe) shield_flash = SHIELD_FLASH_FRAMES;
    // The shield's flash turns to face the impact on its sphere.
    FixVector offset = vec_scale(vec_normalize_fast(local), radius);
    offset.z = 0;
    ModelPart& s = shield_generator;
    s.offset = offset;
    FixVector out = vec_normalize_fast(offset);
    FixVector side = mat_mul_vec(mat_from_angles(-QUARTER_TURN, 0, 0), out);
    side.z = 0;
    side = vec_normalize_fast(side);
    s.local_orientation = {side, out, vec_cross(side, out)};
    *hit = vec_add(mat_mul_vec(body.orientation, local), body.position);
    hit_point = *hit;
    hit_part = &shield_generator;
    if (human && !trace_probe) {
      send_now = 2;
      tint_screen(*this);
      Play_Sound_3D(SOUND_SHIELD_HIT, *hit, HIT_SOUND_BIAS, SHIELD_LOUDNESS, 0);
    }
  }
  if (!any) return 0;

  // The owning machine sends a drone's damage; a local shot's lands on nobody's part.
  if (remote_owned && hit_part != &shield_generator) hit_part = &drone_hit_part;
  hit_armour = armour_class;
  if (controller != CONTROLLER_HUMAN && !remote_owned && ai_mode > AI_MODE_TWO) {
    const int shift = std::clamp(9 - skill, 0, 31);
    if (!target || (rtl_rand() & 0x3FF) < (time_step >> shift)) Acquire_Target();
  }
  send_now = 2;
  return 1;
}

int Player::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  const bool human = controller == CONTROLLER_HUMAN;
  if (human && invulnerable) return 0;
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;

  ShieldGenerator& s = shield_generator;
  const int64_t overflow = int64_t{amount} + s.damage - s.damage_limit;
  int64_t rest = amount;
  if (s.damage < s.damage_limit && (play_mode == 0 || network_shields != 0)) {
    s.damage = add_damage(s.damage, amount);
    send_now = 2;
    tint_screen(*this);
    rest = overflow;
  }
  if (rest > 0) {
    const auto d = static_cast<int32_t>(std::min<int64_t>(rest, std::numeric_limits<int32_t>::max()));
    if (!remote_owned) {
      brighten_screen(*this);
      body.damage = add_damage(body.damage, d);
      for (int i : BLAST_PARTS) parts[i].damage = add_damage(parts[i].damage, d);
    }
    if (human && !remote_owned && (body.damage > 0 || parts[0].damage > 0)) damage_cue(*this);
    send_now = 2;
  }
  return 1;
}
