// Keyframe animation shared by the animated walkers. Each frame a walker's Move advances the
// walk cycle from its speed over the ground or its turn rate and calls Animate with two
// keyframes and a fraction; Animate blends the keyframes' part records into the parts' local
// placements, and Place_Parts chains those down the part tree into world placements. While
// the unit dies, the blend runs on toward the fallen keyframe and past it.
#pragma once

#include <cstdint>

#include "objects/animation.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/weapons.h"
#include "units/unit.h"

struct ObjectListNode;

// Keyframes of the walkers' sets.
constexpr int32_t WALK_FIRST = 0, WALK_LAST = 3;
constexpr int32_t TURN_FIRST = 4, TURN_LAST = 7;
constexpr int32_t STAND_KEYFRAME = 8;
constexpr int32_t FALLEN_KEYFRAME = 9;

// A speed over the ground up to this counts as not walking.
constexpr int32_t WALK_SPEED_MIN = 8;
// Phase per unit of turn rate, as the step length is per unit of ground speed.
constexpr int32_t TURN_STEP_LENGTH = 5000;
// Standing rates (phase per nominal frame) of the light and of the slow walkers.
constexpr int32_t STAND_RATE_FAST = 128, STAND_RATE_SLOW = 64;

// At most sixteen keyframes of phase in one frame (a walker at full speed takes under five): a
// long frame or a step length from a file can then neither loop the wraps for long nor
// overflow the phase.
constexpr int64_t WALK_PHASE_STEP_LIMIT = 16 * 1024;
// The dying blend grows by an eighth a frame, so at a high frame rate it would overflow and
// spin the extrapolated pose; it stops here, twice past the fallen keyframe, which a unit at
// the nominal rate never reaches before it is removed.
constexpr int32_t DYING_PHASE_LIMIT = 2048;

// The flinch keyframes, by where a blast came from in the walker's own frame.
constexpr int32_t FLINCH_AHEAD = 10, FLINCH_BEHIND = 11, FLINCH_RIGHT = 12, FLINCH_LEFT = 13;

// Aimed parts turn within these.
constexpr int32_t AIM_PITCH_MIN = -128, AIM_PITCH_MAX = 256;
constexpr int32_t AIM_YAW_LIMIT = 512;

// The record's blend written into the part's local position and orientation.
void Interpolate_Keyframe(const Bot& unit, ModelPart& part, int32_t from, int32_t to, int32_t fraction, int record);

// How Animate applies a record to its part.
enum class RecordUse : uint8_t {
  both,
  offset_only,
  // The aimed part: its orientation comes from aiming while the unit lives.
  orientation_while_dying,
};

struct RecordLink {
  int record;
  ModelPart* part;
  RecordUse use;
};

// A walker's Animate: nothing while no view listed the unit last frame (the parts keep their
// pose); else record 0 onto the body and the class's records onto its parts.
void Animate_Walker(Bot& unit, int32_t from, int32_t to, int32_t fraction, const RecordLink* links, int count);

struct PartLink {
  ModelPart* part;
  const ModelPart* parent;
};

// A walker's Place_Parts. `aimed` is the aiming part (a child of the body) and `aims` says
// whether it follows the aim angles, which are clamped and written back first; the mounts
// hang from it; `others` are placed in order, parents first. Off screen the others only
// follow their parents' positions, unturned.
void Place_Walker_Parts(Bot& unit, ModelPart* aimed, bool aims, ModelPart* const* mounts, int mount_count,
                        const PartLink* others, int count);

// One part whose position hangs from one parent and whose turn from another (the same part
// for an ordinary child).
void Place_Part(ModelPart& part, const ModelPart& position_parent, const ModelPart& orientation_parent);

// Walk-cycle steps; each returns after wrapping the phase back into its range.
// Walking: adds the phase, runs keyframes 0..3 either way; returns the foot-falls (the
// keyframe reached is 1 or 3).
int Walk_Phase_Step(Bot& unit, int64_t phase_delta);
// Turning: keyframes 4..7 either way, the phase within -1023..1023.
void Turn_Phase_Step(Bot& unit, int64_t phase_delta);
// Standing: blends on into keyframe 8 and stays there.
void Stand_Phase_Step(Bot& unit, int64_t phase_delta);

struct StepSound {
  int sound;
  int priority_bias;
  int loudness;
  // A giant's footfalls are heard alike everywhere: played without a position.
  bool positioned = true;
};

enum class WalkMode : uint8_t { walking, turning, standing };

// The speed over the ground along the forward axis (negative backwards).
int32_t Ground_Speed(const Bot& unit);
// The tail of a walker's Move: sets ground_speed, picks the mode, steps the phase, plays the
// foot-falls and calls Animate. Returns the mode taken.
WalkMode Walk_Cycle(Bot& unit, int32_t stand_rate, const StepSound& step);

// The dying blend toward the fallen keyframe; n is the dying counter in nominal frames taken
// before the counter advances, d the class's rate.
void Dying_Blend(Bot& unit, int32_t n, int32_t d);

// The attack of the walkers whose pair of guns turns with `aimed`: the target is dropped once
// the walker has fired more volleys at it than its skill allows or when it is gone (both send the
// walker back to its default behaviour) and when it is dying (the same with `reset_on_dying`).
// Otherwise the guns turn toward the target's middle, both fire while it lies within `window`
// of the aim, and the walker closes in, turning on the spot while slow.
void Attack_With_Twin_Guns(GroundBot& unit, const ModelPart& aimed, WeaponMount& first, WeaponMount& second,
                           int32_t window, bool reset_on_dying);

// The end of a shot's test on a walker once it struck a part: a line-of-fire probe only learns
// of the hit; a drone's hit stands for the part on the machine that owns it; the owner's walker
// may look for whoever fired, by a chance of (time_step >> search_shift) in 1024 (never while
// search_shift is negative). The damage goes out at once. Returns 1, the hit.
int Walker_Struck(GroundBot& unit, int search_shift);

// What every walker does alike in two slots: it reports only whether it pushed off something,
// and it stands while a script makes it wait.
class Walker : public WalkerSlots<GroundBot> {
 public:
  int Avoid_Collisions() override;
  void Wait() override;
};

// The walkers' state at construction: keyframes, phase, aim and turn at rest, no volleys fired.
void Reset_Walk_State(GroundBot& unit);

// A chain of parts hanging one from the next (a leg, top first): a hidden part hides the ones
// below it. Update and draw go down the chain as far as it shows; Update returns how many of
// its parts showed (a leg is whole when all did). Every showing part is hit-tested, even after
// an earlier hit, so the shared record keeps the nearest.
int Update_Chain(ModelPart* parts, const int* chain, int length);
void Draw_Chain(ModelPart* parts, const int* chain, int length);
bool Hit_Chain(ModelPart* parts, const int* chain, int length, FixVector p0, FixVector p1, FixVector* hit);

// The part tree of the four-legged walkers: part 0 on the body, legs 1..4 as upper and lower
// part 1 and 3, 2 and 4, 5 and 7, 6 and 8, in records 2..9 in that order.
constexpr int FOUR_LEGS[4][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};
// Part 0 is aimed and carries the two mounts when they are given; else it takes its keyframe
// turn like the legs.
void Place_Four_Legged(GroundBot& unit, ModelPart* parts, ModelPart* first_mount, ModelPart* second_mount);
void Animate_Four_Legged(GroundBot& unit, ModelPart* parts, bool aimed, int32_t from, int32_t to, int32_t fraction);
// Lit where it stands: the body, part 0 and each leg down as far as it shows; the mounts are
// not drawn.
void Draw_Four_Legged(GroundBot& unit, ModelPart* parts);
// The segment against every showing part, so that the nearest hit wins; true when any is hit.
bool Hit_Four_Legged(GroundBot& unit, ModelPart* parts, FixVector p0, FixVector p1, FixVector* hit);

// While the aimed part stands it and its two guns update, and the guns' reserve is topped up:
// a weapon that reloads draws on it for ever, one that does not fires its load only.
constexpr int32_t GUN_RESERVE = 6000;
void Update_Aimed_Guns(ModelPart& aimed, WeaponMount& first, WeaponMount& second);
// The walker's idle voice, now and then (16 in 1024 a frame).
void Chatter(const GroundBot& unit);

// Ends a walker's Draw: the far flush for a unit the scene marked far, else the clipped one.
void Flush_Walker(const GameObject& unit);

// The segment against the unit's box, taken around the body's world position. A segment that
// enters the box is carried on to the box's far side (p1 moved), for the parts' tests.
bool Segment_Meets_Box(const GroundBot& unit, FixVector p0, FixVector& p1, FixVector* hit);
// A blow on an aimed torso turns it away from the box face it entered and stops the walker.
void Knock_Torso(GroundBot& unit);
constexpr int32_t TORSO_KNOCK = 512;

// A blast's damage on the owning machine: unscaled on the body and on `count` parts from
// `first`, then sent at once. A drone takes nothing and sends nothing.
void Take_Blast_Damage(GroundBot& unit, ModelPart* first, int count, int32_t amount);
// The flinch after a blast centred at d (in the walker's own frame): the larger component
// picks the keyframe, a diagonal counting as sideways; the blend then starts from that pose
// back toward the keyframe it was coming from.
void Flinch(GroundBot& unit, FixVector d);
// A walker whose aiming part is gone stands jerking between random walk and turn keyframes.
void Twitch(GroundBot& unit);

// Target search. The other side's building list; and the object of `list` within `range` most
// ahead of the aim, in sight and not removed, better than `best` (which it raises), or null.
ObjectListNode* Enemy_Buildings(const GroundBot& unit);
GameObject* Best_Facing(const GroundBot& unit, ObjectListNode* list, int32_t range, int32_t& best);
// The same over the units of every other team.
GameObject* Best_Facing_Unit(const GroundBot& unit, int32_t range, int32_t& best);

// The walkers stop this far short of their target.
constexpr int32_t WALKER_STAND_OFF = 10240;
struct VoiceCue {
  int priority_bias;
  int32_t loudness;
};
// Takes `found` as the target and heads for a point short of it; the voice, when given, plays
// only if the walker had no target before.
void Engage_Target(GroundBot& unit, GameObject* found, const VoiceCue* voice);
// The search of the walkers that prefer buildings: the other side's building most ahead in
// sight within `range`; only when there is none, the unit of another team most ahead. Each
// kind of target has its voice, or none.
void Acquire_Buildings_First(GroundBot& unit, int32_t range, const VoiceCue* building_voice,
                             const VoiceCue* unit_voice);

// Once a leg of a two-legged walker is lost (an explosion on one of its segments), it rolls
// over ever faster, one way for each leg, the foot of the lost leg goes, and the body takes
// damage each frame; both legs lost or a roll past the limit destroy it.
constexpr int32_t FALL_LIMIT = 750;
constexpr int32_t KILL_DAMAGE = 1024000;
struct LegFall {
  bool first_lost, second_lost;
  ModelPart& first_foot;
  ModelPart& second_foot;
};
// The two-legged walkers' Move: their own drive with speeds up to `speed_max` forward and 2048
// back, the fall, then the walk cycle at the fast standing rate.
void Two_Legged_Move(GroundBot& unit, int32_t& fall_rate, int32_t speed_max, const LegFall& legs);

// The opening of a walker's Dying_Step. With death blasts on, the dying walker's explosion
// damages what stands near it, hit points × (time_step >> blast_shift) >> 10; the dying
// blend restarts in the first nominal frame; the death events fire once. Returns n, the dying
// counter in nominal frames before it advances.
int32_t Begin_Dying_Step(GroundBot& unit, int blast_shift);
// Each listed part destroyed (damage one above its limit).
void Wreck_Parts(ModelPart* parts, const int* which, int count);
// The scorch mark under the unit.
void Scorch(const GameObject& unit, int32_t radius);
