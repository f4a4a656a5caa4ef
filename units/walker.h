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

// Aimed parts turn within these.
constexpr int32_t AIM_PITCH_MIN = -128, AIM_PITCH_MAX = 256;
constexpr int32_t AIM_YAW_LIMIT = 512;

struct BlendedRecord {
  int32_t pitch = 0, yaw = 0, roll = 0;
  FixVector offset = zero_vector;
};

// Record `record` blended from keyframe `from` toward `to` by fraction / 1024 (beyond 1024 it
// extrapolates). Angles blend as plain integers, never wrapped at a full turn.
BlendedRecord Blend_Record(const AnimationSet& set, int32_t from, int32_t to, int32_t fraction, int record);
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

// The shift that gives a walker of this skill its chance of answering a hit.
inline int Skill_Search_Shift(int32_t skill) { return 9 - (skill < 0 ? 0 : skill > 9 ? 9 : skill); }
