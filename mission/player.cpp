// The player's bot: construction by chassis, the weight rule and fitting weapons.
#include "mission/player.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <vector>

#include "frontend/squad.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/world.h"
#include "platform/fade.h"

// Builds a player's bot from one of seven chassis tables and fits its weapons, shield and reactor.
// The constructor picks the controller and the loadout source from `code`: a computer bot (code
// above COMPUTER_BOT_CODE), a roster entry in a network game, or the flown squad design.
// Set_Primary_Weapon and Set_Secondary_Weapon also write the fitted weapon back into the roster
// entry, and Set_Weights recomputes weight and speed_factor after each change.
// Drop_Player_References clears pointers from every Player in the team lists; the constructor
// resets `aim_pitch_assist`, and `respawning` gives network computer players the default weapons.
int32_t aim_pitch_assist = 0;
int32_t respawning = 0;

namespace {

// One of the 19 chassis parts. Only a `placed` part gets `offset` and the three angles; an
// unplaced part keeps the offset and orientation it already had.
struct PartSpec {
  int32_t model;
  int32_t damage_limit;  // 0: the part default
  uint8_t hidden;
  bool placed;
  FixVector offset;
  int32_t yaw, pitch, roll;
};

// A chassis row, indexed by chassis - 1 once the chassis has been clamped to 1..7; `parts` fills
// parts 0..18 in order.
struct ChassisSpec {
  int32_t secondary_count, primary_count, radius;
  FixVector box_min, box_max;
  int32_t mass, armour_class, body_model, hit_points, damping, run_correction, threshold, has_turret, footstep;
  PartSpec parts[19];
};

// P gives a visible, unplaced part and H a hidden, unplaced one; AT places the part and takes its
// hidden flag from the caller.
constexpr PartSpec P(int32_t model, int32_t limit = 0) { return {model, limit, 0, false, zero_vector, 0, 0, 0}; }
constexpr PartSpec H(int32_t model, int32_t limit = 0) { return {model, limit, 1, false, zero_vector, 0, 0, 0}; }
constexpr PartSpec AT(int32_t model, int32_t limit, uint8_t hidden, FixVector at, int32_t yaw = 0, int32_t pitch = 0,
                      int32_t roll = 0) {
  return {model, limit, hidden, true, at, yaw, pitch, roll};
}

// Leg parts 5..12 of a chassis whose legs share their models pairwise.
#define LEGS(a, b, c, d, limit) P(a, limit), P(a, limit), P(b, limit), P(b, limit), P(c, limit), P(c, limit), P(d, limit), P(d, limit)

// Each row lists 19 parts: five (body, three placed parts and a hidden one), the eight LEGS, then
// six more.
const ChassisSpec CHASSIS[7] = {
    {1, 2, 1000, {-768, -768, -1280}, {768, 1024, 768}, 1024, 2, 300, 4096, 150, 425, 400, 0, SOUND_FOOTSTEP,
     {P(304, 4096), AT(301, 4096, 0, {0, 43, 181}), AT(303, 4096, 0, {-205, -122, 173}),
      AT(303, 4096, 0, {210, -124, 173}), AT(302, 4096, 1, {0, 300, 300}, 0, -12, 0), LEGS(305, 306, 307, 308, 5120),
      AT(309, 0, 0, {-250, 450, -125}, -512, 682, 0), AT(309, 0, 0, {250, 450, -125}, 512, 682, 0),
      AT(309, 0, 0, {75, 450, 250}, -113, 512, 0), AT(309, 0, 0, {-75, 450, 250}, 113, 512, 0),
      AT(309, 0, 0, {-250, 275, 250}, -1024, -512, 0), AT(309, 0, 0, {250, 275, 250}, 1024, -512, 0)}},
    {2, 2, 1300, {-768, -768, -1792}, {768, 768, 1280}, 3072, 2, 319, 5120, 175, 425, 400, 0, SOUND_FOOTSTEP,
     {P(322, 5120), AT(320, 5120, 0, {-26, 176, 459}), AT(321, 5120, 0, {-382, -53, 330}),
      AT(321, 5120, 0, {368, -53, 329}), H(0), LEGS(323, 324, 325, 326, 6144), AT(327, 0, 0, {-26, 379, 112}), H(0),
      H(328), H(328), H(328), H(327)}},
    {2, 2, 2000, {-2048, -2048, -2816}, {2048, 2048, 1792}, 1024, 2, 440, 6144, 190, 520, 400, 1, SOUND_FOOTSTEP,
     {P(445, 6144), AT(441, 6144, 0, {43, 238, 30}), AT(444, 6144, 0, {-472, -20, 540}),
      AT(442, 6144, 0, {554, -48, 540}), AT(0, 6144, 1, {0, 300, 300}, 0, -12, 0), LEGS(446, 447, 448, 449, 7168),
      H(309), H(309), H(309), H(309), H(309), H(309)}},
    {3, 2, 2500, {-1280, -2048, -2560}, {1280, 2048, 2560}, 3072, 1, 605, 9216, 210, 232, 6000, 1, SOUND_HEAVY_FOOTSTEP,
     {P(606, 9216), AT(0, 9216, 1, {0, 0, 400}), AT(607, 9216, 0, {616, -9, 375}), AT(607, 9216, 0, {-569, -29, 378}),
      AT(0, 9216, 1, {0, 0, 0}), P(608, 10240), P(608, 10240), P(609, 10240), P(609, 10240), P(610, 10240),
      P(610, 10240), P(611, 10240), P(612, 10240), H(411), H(328), H(328), H(328), H(328), H(327)}},
    {3, 2, 3000, {-1280, -2304, -2560}, {1280, 2304, 2560}, 1024, 1, 613, 7168, 100, 300, 400, 1, SOUND_FOOTSTEP,
     {P(615, 7168), AT(614, 7168, 0, {0, 274, 460}), AT(621, 7168, 0, {0, 0, 0}), AT(622, 7168, 0, {0, 0, 0}),
      AT(302, 7168, 1, {0, 0, 0}), P(616, 8192), P(619, 8192), P(617, 8192), P(620, 8192), P(618, 8192),
      P(618, 8192), H(618, 8192), H(618, 8192), H(309), H(309), H(309), H(309), H(309), H(309)}},
    {4, 2, 4000, {-2560, -2560, -3584}, {2560, 2560, 2560}, 1024, 1, 624, 8192, 200, 350, 4000, 1, SOUND_HEAVY_FOOTSTEP,
     {P(627, 8192), AT(623, 8192, 0, {-47, 303, 920}), AT(626, 8192, 0, {-833, 303, 1105}),
      AT(625, 8192, 0, {786, 303, 1090}), AT(302, 8192, 1, {0, 0, 0}), P(628, 9216), P(632, 9216), P(629, 9216),
      P(633, 9216), P(630, 9216), P(634, 9216), P(631, 9216), P(631, 9216), AT(635, 0, 0, {-47, 848, 1257}),
      AT(636, 0, 0, {1637, 173, 1387}), AT(637, 0, 0, {-1707, 173, 1387}), H(0), H(0), H(0)}},
    {4, 4, 4000, {-2560, -2560, -2560}, {2560, 2560, 2560}, 1024, 1, 929, 9216, 250, 508, 4000, 1, SOUND_HEAVY_FOOTSTEP,
     {P(933, 9216), AT(930, 9216, 0, {-3, -96, 688}), AT(931, 9216, 0, {-663, -45, 1482}),
      AT(932, 9216, 0, {648, -99, 1507}), AT(0, 9216, 1, {0, 0, 0}), P(934, 10240), P(938, 10240), P(935, 10240),
      P(939, 10240), P(936, 10240), P(940, 10240), P(937, 10240), P(937, 10240), AT(927, 0, 0, {-1431, -88, 2110}),
      AT(928, 0, 0, {-1296, -26, 1022}), AT(941, 0, 0, {1460, -88, 2166}), AT(942, 0, 0, {1266, -88, 1040}),
      H(942), H(0)}},
};
#undef LEGS

// Cockpit panels for parts FIRST_COCKPIT_PART onward; they get no roll.
struct PanelSpec {
  int32_t model;
  FixVector offset;
  int32_t yaw, pitch;
};
const PanelSpec PANELS[13] = {
    {330, {0, 1300, -3608}, 0, 0},      {331, {-2252, 1300, -2482}, 0, 0}, {331, {2252, 1300, -2482}, 0, 0},
    {332, {0, 3962, -2180}, 0, 0},      {333, {0, 3860, -1800}, 0, 0},     {334, {-1948, 2529, 210}, 0, -512},
    {334, {-1948, -748, 1472}, 0, 0},   {334, {0, 1095, 1370}, 1024, 0},   {334, {1948, 2529, 210}, 0, -512},
    {334, {1948, -748, 1472}, 0, 0},    {335, {-1179, 3450, -1398}, 0, 0}, {335, {0, 3450, -1210}, 0, 0},
    {335, {1179, 3450, -1398}, 0, 0},
};

// The gun and pack of the default loadout, used by computer bots and by network computer players
// without a profile or while respawning.
constexpr int32_t LT_LASER = 1, PACK_18 = 51;
constexpr uint8_t LEVEL_1_SHIELD = 100, LEVEL_1_REACTOR = 103;
// The roster state that marks a computer participant in a network game.
constexpr int32_t NETWORK_COMPUTER_STATE = 9;
// Sounds a Player holds for its life, the footstep's after the first ten.
constexpr int REQUESTED_SOUNDS[] = {SOUND_SHIELD_HIT,         SOUND_WARN_DAMAGE,    SOUND_PLAYER_HIT,
                                    SOUND_TORSO_TWIST,        SOUND_WARN_DESTROYED, SOUND_WARN_SHIELD_LOADED,
                                    SOUND_WARN_GUN_EMPTY,     SOUND_WARN_SECONDARY_EMPTY, SOUND_WARN_HEAT,
                                    SOUND_CLICK};
// Requested after the footstep sound and released in the same order by the destructor.
constexpr int LATER_SOUNDS[] = {SOUND_BUMP, SOUND_TARGET_LOCK, SOUND_PICKUP};

// Ids beyond the item table (from a pickup or a roster byte) weigh nothing.
int32_t item_weight(int32_t id) { return id >= 0 && id < NUM_ITEMS ? inventory[id].weight : 0; }

// The design flown: current_bot, else the first with a chassis, else design 1.
const BotLoadout& flown_design() {
  // Squad entries run from 1 to NUM_BOTS; an out-of-range current_bot falls through to the search.
  if (current_bot >= 1 && current_bot <= NUM_BOTS) return squad[current_bot];
  for (int b = 1; b <= NUM_BOTS; ++b)
    if (squad[b].chassis != 0) return squad[b];
  return squad[1];
}

}  // namespace

bool Player::local_human() const { return controller == CONTROLLER_HUMAN && remote_owned == 0; }

// The chassis is carried in the code, so chassis 3 gives code COMPUTER_BOT_CODE + 3, and the
// constructor gets back 3. Returns null when allocation fails.
Bot* Create_Computer_Player(int32_t chassis) { return new (std::nothrow) Player(COMPUTER_BOT_CODE + chassis); }

Player::Player(int32_t code) {
  aim_pitch_assist = 0;
  position = zero_vector;
  orientation = mat_identity;
  aim_orientation = mat_identity;
  aim_yaw = aim_pitch = 0;
  heading = pitch = 0;
  auto_aim = auto_aim_default != 0;
  for (WeaponMount& m : primary_mounts) m.weapon_type = 0;
  for (WeaponMount& m : secondary_mounts) m.weapon_type = 0;

  // A code outside the roster uses roster entry 0 below.
  const bool in_roster = code >= 0 && code < MAX_PLAYERS;
  const AiProfile* profile = nullptr;
  // Checked in this order: a code above the computer base means a local computer bot, then a
  // roster entry in state 9 in a network game, and otherwise a human.
  if (code > COMPUTER_BOT_CODE)
    controller = CONTROLLER_COMPUTER;
  else if (play_mode != 0 && in_roster && roster[code].state == NETWORK_COMPUTER_STATE)
    controller = CONTROLLER_NET_COMPUTER;
  else
    controller = CONTROLLER_HUMAN;
  if (controller != CONTROLLER_HUMAN) destination_set = 0;
  // Provisional; the chassis row overwrites it below.
  armour_class = 1;

  // The chassis: a computer bot's from its code, else the roster's in a network game, else the
  // flown design's.
  int32_t c;
  if (controller != CONTROLLER_HUMAN && code > COMPUTER_BOT_CODE) {
    c = code - COMPUTER_BOT_CODE;
  } else if (play_mode != 0) {
    const int r = in_roster ? code : 0;
    roster_index = static_cast<uint8_t>(r);
    player_id = roster[r].id;
    team = roster[r].team;
    // A profile replaces the roster's chassis with its own for chassis_class, clamped to 0..2, so
    // the roster shows the chassis actually built.
    profile = Player_Profile(this);
    if (profile) roster[r].chassis = profile->chassis[std::clamp(chassis_class, 0, 2)];
    c = roster[r].chassis;
  } else {
    c = flown_design().chassis;
    roster_index = 0;
    player_id = 0;
  }
  // Out-of-range values are forced into the table: 0 becomes 1 and 9 becomes 7.
  chassis = static_cast<uint8_t>(std::clamp(c, 1, 7));
  const ChassisSpec& spec = CHASSIS[chassis - 1];

  secondary_count = spec.secondary_count;
  primary_count = spec.primary_count;
  radius = spec.radius;
  box_min = spec.box_min;
  box_max = spec.box_max;
  has_turret = spec.has_turret;
  remove = 0;
  body.damage_limit = spec.hit_points;
  body.model = spec.body_model;
  body.draw_kind = 0;
  body.Fit_Bounds();
  for (int i = 0; i < 19; ++i) {
    const PartSpec& s = spec.parts[i];
    ModelPart& part = parts[i];
    part.model = s.model;
    part.draw_kind = 0;
    // A limit of 0 in the table keeps the part's current damage limit.
    if (s.damage_limit) part.damage_limit = s.damage_limit;
    part.hidden = s.hidden;
    if (s.placed) {
      part.offset = s.offset;
      part.local_orientation = mat_from_angles(s.yaw, s.pitch, s.roll);
    }
    part.Fit_Bounds();
  }
  mass = spec.mass;
  damping = spec.damping;
  animation = animation_sets[PLAYER_ANIMATION_SLOTS[chassis - 1]];
  run_correction = spec.run_correction;
  threshold = spec.threshold;
  armour_class = spec.armour_class;

  // Weapons, shield and reactor.
  int32_t gun = 0, mounts[PLAYER_MOUNTS] = {};
  bool fitted = false;
  if (controller == CONTROLLER_NET_COMPUTER) {
    shield_item = profile ? profile->shield[std::clamp(chassis_class, 0, 2)] : LEVEL_1_SHIELD;
    reactor_item = profile ? profile->reactor[std::clamp(chassis_class, 0, 2)] : LEVEL_1_REACTOR;
    // Only the gun and secondary mount 0 are filled; the other mounts stay at weapon 0.
    if (respawning || !profile) {
      gun = LT_LASER;
      mounts[0] = PACK_18;
    } else {
      fit_from_profile(profile);
      fitted = true;
    }
  } else if (controller == CONTROLLER_COMPUTER) {
    gun = LT_LASER;
    for (int32_t& m : mounts) m = PACK_18;
    // Computer bots get fixed shield and reactor items whatever their chassis.
    shield_item = 102;
    reactor_item = 105;
  } else if (play_mode != 0) {
    const RosterEntry& e = roster[roster_index < MAX_PLAYERS ? roster_index : 0];
    gun = e.main_gun;
    for (int i = 0; i < PLAYER_MOUNTS; ++i) mounts[i] = e.mounts[i];
    shield_item = e.shield;
    reactor_item = e.reactor;
  } else {
    const BotLoadout& d = flown_design();
    gun = d.gun;
    for (int i = 0; i < PLAYER_MOUNTS; ++i) mounts[i] = d.mount[i];
    shield_item = static_cast<uint8_t>(d.shield);
    reactor_item = static_cast<uint8_t>(d.reactor);
  }
  // fit_from_profile has already set weapons and weights, so this block only runs for the other
  // sources.
  if (!fitted) {
    Set_Primary_Weapon(this, gun, -1);
    for (int i = 0; i < secondary_count; ++i) Set_Secondary_Weapon(this, i, mounts[i], -1);
    // A computer player's own fit that is too heavy for its chassis takes the lightest shield
    // and reactor rather than stopping the game.
    if (controller == CONTROLLER_NET_COMPUTER && !Set_Weights(this)) step_down_power();
  }

  // Mount placement.
  for (int m = 0; m < primary_count; ++m) {
    // Mounts 0 and 2 sit at +256, mounts 1 and 3 at -256; mounts 0 and 1 sit at -133 and the rest
    // at 122. For example, mount 3 ends up at (-256, 0, 122) with yaw -5 and pitch -3.
    primary_mounts[m].offset = {m % 2 == 0 ? 256 : -256, 0, m < 2 ? -133 : 122};
    primary_mounts[m].local_orientation = mat_from_angles(m % 2 == 0 ? 5 : -5, m < 2 ? 3 : -3, 0);
  }
  for (int i = 0; i < secondary_count; ++i) {
    // Mount 0 turns -8, mount 1 turns 0, and every later mount turns 8. The offset comes from
    // animation frame 15, node 10 + i, and is left as it was when the chassis has no animation.
    secondary_mounts[i].local_orientation = mat_from_angles(i == 0 ? -8 : (i == 1 ? 0 : 8), 0, 0);
    if (animation) secondary_mounts[i].offset = animation->frames[15][10 + i].offset;
  }
  shield_generator.Set_Type(shield_item);
  shield_generator.model = SHIELD_MODEL;
  shield_generator.draw_kind = 0;
  shield_generator.offset = zero_vector;
  shield_generator.local_orientation = mat_identity;
  shield_generator.Fit_Bounds();
  reactor.Set_Type(reactor_item);

  for (int i = 0; i < 13; ++i) {
    ModelPart& part = parts[FIRST_COCKPIT_PART + i];
    part.model = PANELS[i].model;
    part.draw_kind = 0;
    part.offset = PANELS[i].offset;
    part.local_orientation = mat_from_angles(PANELS[i].yaw, PANELS[i].pitch, 0);
    part.Fit_Bounds();
  }

  throttle = speed = thrust = 0;
  push_force = zero_vector;
  chase_angle = 1024;
  // The chase camera starts 8192 beyond the chassis radius.
  chase_distance = radius + 8192;
  target = nullptr;
  walk_frame() = walk_previous() = walk_blend() = 0;
  dying_time = 0;

  // Run again because the reactor type is only set just above, and speed_factor depends on its
  // output.
  Set_Weights(this);
  send_now = 0;
  remote_owned = 0;
  // Gives a first send delay between 3072 and 7167, so bots built together don't all send at once.
  send_timer = (rtl_rand() & 0xFFF) + 3072;
  net_id = 0;
  turn_rate = 0;
  death_event_1 = death_event_2 = 1;
  ai_mode = 0;
  path_marker = 0;

  if (controller != CONTROLLER_HUMAN) {
    last_attacker = 0;
    climb_limit = 700;
    skill = profile ? profile->skill : 7;
  } else {
    climb_limit = 0;
    // Only the local machine's own bot resets the view mode.
    if (play_mode == 0 || roster_index == own_index) view_mode = 0;
  }
  footstep_sound = spec.footstep;
  for (int s : REQUESTED_SOUNDS) Request_Sound(s);
  Request_Sound(footstep_sound);
  for (int s : LATER_SOUNDS) Request_Sound(s);
}

// Releases each sound the constructor requested, once each, including the chassis footstep.
Player::~Player() {
  for (int m = 0; m < primary_count; ++m) primary_mounts[m].Release_Sounds();
  if (torso_sound_on) Stop_Loop_Sound(&torso_sound);
  for (int s : {SOUND_SHIELD_HIT, SOUND_WARN_DAMAGE, SOUND_WARN_DESTROYED, SOUND_PLAYER_HIT, SOUND_TORSO_TWIST,
                SOUND_WARN_SHIELD_LOADED, SOUND_WARN_GUN_EMPTY, SOUND_WARN_SECONDARY_EMPTY, SOUND_WARN_HEAT, SOUND_CLICK})
    Unrequest_Sound(s);
  Unrequest_Sound(footstep_sound);
  for (int s : LATER_SOUNDS) Unrequest_Sound(s);
}

// Drops to the lightest shield and reactor; the weight can still be over the allowance afterwards.
void Player::step_down_power() {
  shield_item = LEVEL_1_SHIELD;
  reactor_item = LEVEL_1_REACTOR;
  Set_Weights(this);
}

// Guns first, then each secondary mount in turn from the previous mount's launcher on, each the
// first of the profile's list that keeps the weight within the allowance.
void Player::fit_from_profile(const AiProfile* profile) {
  // Power is cut first, so the weapon search starts from the lightest shield and reactor whenever
  // the current fit is already too heavy.
  if (!Set_Weights(this)) step_down_power();
  uint8_t gun = 0;
  do {
    // Tries each gun in the profile's list until one fits. When the list runs out, gun 0 is
    // fitted.
    gun = Next_Primary_Weapon(profile, gun);
    Set_Primary_Weapon(this, gun, -1);
  } while (gun != 0 && !Set_Weights(this));
  uint8_t previous = 0;
  for (int i = 0; i < secondary_count; ++i) {
    uint8_t launcher = previous;
    do {
      // Each mount starts its search after the previous mount's launcher, so later mounts take
      // later or equal list entries.
      launcher = Next_Secondary_Weapon(profile, launcher);
      Set_Secondary_Weapon(this, i, launcher, -1);
    } while (launcher != 0 && !Set_Weights(this));
    // Once the list is exhausted, this mount and all later ones keep weapon 0.
    if (launcher == 0) break;
    previous = launcher;
  }
}

// Counts only primary mount 0, the shield and the reactor, plus each loaded secondary. A secondary
// that recharges counts its full weight; any other scales by ammo over max ammo, so weight 300
// with 5 of 20 rounds adds 75. Returns whether the total is within the chassis allowance.
bool Set_Weights(Player* p) {
  p->weight_allowance = Chassis_Max_Weight(p->chassis);
  int32_t w = item_weight(p->primary_mounts[0].weapon_type) + item_weight(p->shield_item) + item_weight(p->reactor_item);
  for (int i = 0; i < p->secondary_count; ++i) {
    const WeaponMount& m = p->secondary_mounts[i];
    if (m.weapon_type == 0 || m.max_ammo == 0) continue;
    const int32_t weight = item_weight(m.weapon_type);
    w += m.recharges ? weight : static_cast<int32_t>(int64_t{weight} * m.ammo / m.max_ammo);
  }
  p->total_weight = w;
  const int64_t a = p->weight_allowance, power = p->reactor.output;
  const int64_t divisor = (int64_t{w} + a) * 1024;
  // Example: power 100, allowance 1000, weight 1000 gives (6000 << 20) / 2048000 = 3072, so
  // speed_factor is 1536. A non-positive divisor gives 0.
  const int64_t q = divisor > 0 ? ((40 * power + 2 * a) << 20) / divisor : 0;
  p->speed_factor = static_cast<int32_t>(q / 2);
  // Only an overweight human is slowed; computer bots keep the full factor.
  if (p->controller == CONTROLLER_HUMAN && w > a) p->speed_factor /= 2;
  return w <= a;
}

int Set_Primary_Weapon(Player* p, int32_t weapon, int32_t ammunition) {
  // The roster copy follows every change, so the roster's loadout stays in step with the mounts.
  if (p->roster_index < MAX_PLAYERS) roster[p->roster_index].main_gun = static_cast<uint8_t>(weapon);
  for (int m = 0; m < p->primary_count; ++m) {
    WeaponMount& mount = p->primary_mounts[m];
    mount.Release_Sounds();
    mount.Set_Type(weapon);
    mount.Fit_Bounds();
    // Each primary mount halves its flash size, and even mounts shift their icon by 3, once per
    // fitting.
    mount.flash.size /= 2;
    mount.player_weapon = 1;
    mount.side = m % 2;
    // The owner id is the player id plus 100.
    mount.owner_id = p->player_id + 100;
    if (m % 2 == 0) mount.icon += 3;
    // An ammunition of -1 keeps whatever ammo Set_Type gave the mount.
    if (ammunition >= 0) mount.Set_Ammo(ammunition);
  }
  return p->primary_count;
}

void Set_Secondary_Weapon(Player* p, int mount, int32_t weapon, int32_t ammunition) {
  // A mount index outside 0..PLAYER_MOUNTS-1 changes nothing.
  if (mount < 0 || mount >= PLAYER_MOUNTS) return;
  if (p->roster_index < MAX_PLAYERS) roster[p->roster_index].mounts[mount] = static_cast<uint8_t>(weapon);
  WeaponMount& m = p->secondary_mounts[mount];
  m.Release_Sounds();
  m.Set_Type(weapon);
  m.Fit_Bounds();
  m.side = mount % 2;
  m.player_weapon = 1;
  m.owner_id = p->player_id + 100;
  // Assigned directly, unlike the primaries, which go through Set_Ammo.
  if (ammunition >= 0) m.ammo = ammunition;
}


void Player::Dying_Step() { Die_Step(); }

namespace {

// The object as a Player, or null: dynamic_cast's answer, which depends only on the object's
// type. The answer for each type is kept, since the cast itself walks the class tree for every
// unit of every frame where only a handful of types ever meet it.
Player* as_player(GameObject* o) {
  if (!o) return nullptr;
  struct Known {
    const std::type_info* type;
    bool player;
  };
  // One entry per dynamic type seen, so each type pays for dynamic_cast only once.
  static std::vector<Known> known;
  const std::type_info* type = &typeid(*o);
  for (const Known& k : known)
    if (k.type == type) return k.player ? static_cast<Player*>(o) : nullptr;
  Player* p = dynamic_cast<Player*>(o);
  known.push_back({type, p != nullptr});
  return p;
}

}  // namespace

// With `all` set, it clears every offered pickup, target node and aim target. Otherwise it clears
// only the ones whose object has `remove` set, so no Player keeps a pointer to a unit marked for
// removal.
void Drop_Player_References(bool all) {
  auto gone = [all](const GameObject* o) { return o && (all || o->remove); };
  for (int t = 0; t < MAX_TEAMS; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      Player* p = as_player(n->object);
      if (!p) continue;
      if (gone(p->offered_pickup)) p->offered_pickup = nullptr;
      if (gone(p->target_node)) p->target_node = nullptr;
      if (gone(p->aim_target)) p->aim_target = nullptr;
    }
}

void player_reset() {
  aim_pitch_assist = 0;
  respawning = 0;
  view_mode = 0;
  mission_start_clock = mission_minutes = mission_seconds = 0;
  map_camera_yaw = 0;
  // The overhead map camera's starting distance.
  map_camera_distance = 102400;
  for (int32_t& id : ai_respawn_ids) id = 0;
  torso_twist_enabled = 1;
  auto_aim_default = 1;
}

// Fills gun at 0, secondaries from 1, shield at 5 and reactor at 6. Returns false and leaves
// `items` untouched when local_player is not a Player.
bool Player_Bot_Items(int32_t items[7]) {
  const auto* p = dynamic_cast<const Player*>(local_player);
  if (!p) return false;
  items[0] = p->primary_mounts[0].weapon_type;
  for (int i = 0; i < PLAYER_MOUNTS; ++i) items[1 + i] = p->secondary_mounts[i].weapon_type;
  items[5] = p->shield_item;
  items[6] = p->reactor_item;
  return true;
}
