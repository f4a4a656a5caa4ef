// Walk animations: per set 16 key frames of 16 part records (an angle triple and an offset),
// then the step length, loaded once at start-up into 20 fixed slots that units point into.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

constexpr int ANIMATION_FRAMES = 16;
constexpr int ANIMATION_PARTS = 16;
constexpr int ANIMATION_SET_COUNT = 20;
// The size of one ".ani" file, read whole.
constexpr int ANIMATION_FILE_BYTES = 6148;

struct AnimationRecord {
  int32_t angle_x = 0;  // pitch of the keyframe
  int32_t angle_y = 0;  // its yaw
  int32_t angle_z = 0;  // its roll
  FixVector offset = zero_vector;
};

struct AnimationSet {
  AnimationRecord frames[ANIMATION_FRAMES][ANIMATION_PARTS];
  int32_t step_length = 0;  // how fast ground speed advances the walk cycle
};

// What a set holds is held to these when it is read: no key frame turns a part more than a
// whole turn either way or sets it further from its parent than the map is wide, and no
// stride is backwards or so long that the walk cycle's arithmetic could overflow.
constexpr int32_t ANIMATION_ANGLE_LIMIT = 4096;
constexpr int32_t ANIMATION_OFFSET_LIMIT = 512 << 10;
constexpr int32_t ANIMATION_STEP_LENGTH_MAX = 1 << 16;

// Slots of the player's chassis 1..7 ("player0.ani".."player6.ani"); "player7.ani" is slot 11.
constexpr int PLAYER_ANIMATION_SLOTS[7] = {17, 18, 19, 6, 7, 8, 10};

// Null until Load_Animations, and again after Free_Animations.
extern AnimationSet* animation_sets[ANIMATION_SET_COUNT];

// Reads "<name>" of the current directory into the slot's set (made when missing); a file that
// cannot be opened or is not exactly a set's size stops the program naming it.
void Load_Animation(const char* name, int slot);
// The keyframe orientation of a record: yaw, pitch, roll from angles y, x, z.
FixMatrix Animation_Orientation(const AnimationRecord& record);

struct BlendedRecord {
  int32_t pitch = 0, yaw = 0, roll = 0;
  FixVector offset = zero_vector;
};

// Record `record` blended from keyframe `from` toward `to` by fraction / 1024 (beyond 1024 it
// extrapolates). Angles blend as plain integers, never wrapped at a full turn. Both keyframes
// and the record must lie within the set.
BlendedRecord Blend_Record(const AnimationSet& set, int32_t from, int32_t to, int32_t fraction, int record);
