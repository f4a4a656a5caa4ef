#include "objects/animation.h"

#include <cstdio>
#include <string>

#include "machine/dosfs.h"
#include "objects/objects.h"
#include "platform/bytes.h"
#include "platform/startup.h"

AnimationSet* animation_sets[ANIMATION_SET_COUNT] = {};

void Load_Animation(const char* name, int slot) {
  if (slot < 0 || slot >= ANIMATION_SET_COUNT) return;
  std::FILE* file = dos_fopen(name, "rb");
  if (!file) fatal_error("Can't open animation file %s.\n", name);
  uint8_t bytes[ANIMATION_FILE_BYTES];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  if (got != sizeof bytes) fatal_error("%s ends before the end of its animation set.\n", name);
  if (!animation_sets[slot]) animation_sets[slot] = new AnimationSet;
  AnimationSet& set = *animation_sets[slot];
  const uint8_t* p = bytes;
  for (auto& frame : set.frames)
    for (AnimationRecord& r : frame) {
      int32_t* words[6] = {&r.angle_x, &r.angle_y, &r.angle_z, &r.offset.x, &r.offset.y, &r.offset.z};
      for (int32_t* w : words) {
        *w = le::get_i32(p);
        p += 4;
      }
    }
  set.step_length = le::get_i32(p);
}

FixMatrix Animation_Orientation(const AnimationRecord& record) {
  return mat_from_angles(record.angle_y, record.angle_x, record.angle_z);
}

void Load_Animations() {
  char directory[300];
  std::snprintf(directory, sizeof directory, "%s%s", data_dirs[1].c_str(), "\\animate");
  change_directory(directory);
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

void Free_Animations() {
  for (AnimationSet*& set : animation_sets) {
    delete set;
    set = nullptr;
  }
}
