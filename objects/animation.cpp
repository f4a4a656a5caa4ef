/*
 * Reads animation sets from fixed-size files into the slots of animation_sets and blends between
 * their frames. Load_Animations enters the second data directory's animate folder, gives every
 * slot a set, loads the listed files in order and returns to the first data directory.
 * Load_Animation accepts only a file of exactly one set's size and clamps each word it stores.
 * Blend_Record interpolates one record between two frames, and Free_Animations deletes every set.
 */
#include "objects/animation.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/dosfs.h"
#include "objects/objects.h"
#include "platform/bytes.h"
#include "platform/startup.h"

AnimationSet* animation_sets[ANIMATION_SET_COUNT] = {};

void Load_Animation(const char* name, int slot) {
  // An out-of-range slot is ignored before the file is opened.
  if (slot < 0 || slot >= ANIMATION_SET_COUNT) return;
  std::FILE* file = dos_fopen(name, "rb");
  if (!file) fatal_error("Can't open animation file %s.\n", name);
  // One byte more than a set tells a longer file from a whole one.
  uint8_t bytes[ANIMATION_FILE_BYTES + 1];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  if (got < ANIMATION_FILE_BYTES) fatal_error("%s ends before the end of its animation set.\n", name);
  if (got > ANIMATION_FILE_BYTES) fatal_error("%s is longer than an animation set.\n", name);
  if (!animation_sets[slot]) animation_sets[slot] = new AnimationSet;
  AnimationSet& set = *animation_sets[slot];
  const uint8_t* p = bytes;
  // Reads a signed 32-bit word, clamps it to -limit..limit and moves on four bytes; each record
  // takes six words, angles then offsets, with records in frame order.
  auto word = [&p](int32_t limit) {
    const int32_t w = std::clamp(le::get_i32(p), -limit, limit);
    p += 4;
    return w;
  };
  for (auto& frame : set.frames)
    for (AnimationRecord& r : frame) {
      r.angle_x = word(ANIMATION_ANGLE_LIMIT);
      r.angle_y = word(ANIMATION_ANGLE_LIMIT);
      r.angle_z = word(ANIMATION_ANGLE_LIMIT);
      r.offset.x = word(ANIMATION_OFFSET_LIMIT);
      r.offset.y = word(ANIMATION_OFFSET_LIMIT);
      r.offset.z = word(ANIMATION_OFFSET_LIMIT);
    }
  // The word after the last record; a negative length is held to 0.
  set.step_length = std::clamp(le::get_i32(p), 0, ANIMATION_STEP_LENGTH_MAX);
}

// The stored x angle is the pitch, y the yaw and z the roll, the names Blend_Record gives them, so
// y goes first.
FixMatrix Animation_Orientation(const AnimationRecord& record) {
  return mat_from_angles(record.angle_y, record.angle_x, record.angle_z);
}

namespace {
// Widened before the difference, which two words of a set could overflow.
int32_t blend(int32_t a, int32_t b, int32_t f) {
  // fraction is in 1024ths: a=100, b=300, f=512 gives 200.
  return static_cast<int32_t>(a + ((static_cast<int64_t>(b) - a) * f >> 10));
}
}  // namespace

// The frame and record indices are not checked.
BlendedRecord Blend_Record(const AnimationSet& set, int32_t from, int32_t to, int32_t fraction, int record) {
  const AnimationRecord& a = set.frames[from][record];
  const AnimationRecord& b = set.frames[to][record];
  BlendedRecord r;
  r.pitch = blend(a.angle_x, b.angle_x, fraction);
  r.yaw = blend(a.angle_y, b.angle_y, fraction);
  r.roll = blend(a.angle_z, b.angle_z, fraction);
  r.offset = {blend(a.offset.x, b.offset.x, fraction), blend(a.offset.y, b.offset.y, fraction),
              blend(a.offset.z, b.offset.z, fraction)};
  return r;
}

void Load_Animations() {
  char directory[300];
  std::snprintf(directory, sizeof directory, "%s%s", data_dirs[1].c_str(), "\\animate");
  change_directory(directory);
  // Slots that no file below names still hold a default set.
  for (AnimationSet*& set : animation_sets)
    if (!set) set = new AnimationSet;
  static const struct {
    const char* name;
    int slot;
  } order[] = {{"biped0", 0},  {"quadped0", 3}, {"player0", 17}, {"player1", 18}, {"player2", 19},
               {"biped1", 1},  {"biped2", 2},   {"quadped1", 4}, {"quadped2", 5}, {"worker0", 9},
               {"scorpion", 12}, {"seeth", 13}, {"mantis", 14},  {"player3", 6},  {"player4", 7},
               {"player5", 8}, {"player6", 10}, {"player7", 11}, {"biped3", 15},  {"biped4", 16}};
  for (const auto& f : order) Load_Animation((std::string(f.name) + ".ani").c_str(), f.slot);
  change_directory(data_dirs[0]);
}

// Clearing each slot lets a later load allocate it again.
void Free_Animations() {
  for (AnimationSet*& set : animation_sets) {
    delete set;
    set = nullptr;
  }
}
