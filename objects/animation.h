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

// Slots of the player's chassis 1..7 ("player0.ani".."player6.ani"); "player7.ani" is slot 11.
constexpr int PLAYER_ANIMATION_SLOTS[7] = {17, 18, 19, 6, 7, 8, 10};

// Null until Load_Animations, and again after Free_Animations.
extern AnimationSet* animation_sets[ANIMATION_SET_COUNT];

// Reads "<name>" of the current directory into the slot's set (made when missing); a file that
// cannot be opened or is shorter than a set stops the program naming it.
void Load_Animation(const char* name, int slot);
// The keyframe orientation of a record: yaw, pitch, roll from angles y, x, z.
FixMatrix Animation_Orientation(const AnimationRecord& record);
