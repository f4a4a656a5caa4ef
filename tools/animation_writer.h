// Walk animation files (".ani"): 16 frames of 16 part records (angle x, y, z in 4096ths of a
// turn, offset x, y, z in 22.10), then the step length; the starter's 20 sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace datagen {

struct AniRecord {
  int32_t angle_x = 0, angle_y = 0, angle_z = 0;
  int32_t x = 0, y = 0, z = 0;
};

struct AniSet {
  std::array<std::array<AniRecord, 16>, 16> frames{};
  int32_t step_length = 0;
};

std::string encode_animation(const AniSet& set);
bool write_animation(const std::string& path, const AniSet& set);

// The player's chassis c (1..7, and 8 for the spare "player7.ani").
AniSet player_animation(int chassis);
// The light two-legged walker at a scale of its first kind's size (records 1 torso, 2..4 the
// first leg's upper, lower and foot, 5..7 the second's), and the worker (1 the crane, 2..9
// legs 1..4, upper then lower). Walk 0..3, turn 4..7, stand 8, fallen 9.
AniSet biped_animation(double scale);
AniSet worker_animation();
// The seeth (1 the turret, 2..9 legs 1..4, upper then lower).
AniSet seeth_animation();
// The large two-legged walker of kind 0 or 1 (1 the back piece, 2..5 and 6..9 the legs'
// segments from the hip down, 10 the torso's offset).
AniSet heavy_biped_animation(int variant);
// The four-legged walker of kind 0..2 (records 1 the turret, 2..9 legs 1..4, upper then
// lower): walk 0..3, turn 4..7, stand 8, fallen 9, flinch 10..13.
AniSet quadped_animation(int variant);
// The giant walker (1 the neck, 2 the head, 3..14 legs 1..4, upper, lower and foot): walk
// 0..3, turn 4..7, stand 8, fallen 9, flinch 10..13; records 1..10 of keyframe 10 place its
// ten mounts on the head.
AniSet mantis_animation();
// The scorpion walker (1 the rear segment, 2 the head, 3..10 legs 1..4, upper then lower, 13..15
// the tail segments' offsets): walk 0..3, turn 4..7, stand 8, fallen 9.
AniSet scorpion_animation();
// Writes the 20 sets into <data folder>/animate.
bool write_starter_animations(const std::string& data_folder);

}  // namespace datagen
