// The free-for-all world's first mission as a fixture, for the network-game runs and the
// benchmark that plays it (no test framework here: tests/support/net_game.h wraps it).
//
// On the flat test ground, so that shots fly level. Slots 0 and 2 stand ANARCHY_PAIR_GAP cells
// behind slots 1 and 3, all four facing +y (heading 0): the first of each pair has the second,
// its back turned, in its sights at short range, and the pairs stand 40 cells apart, out of
// each other's line. The other twelve slots stand on a grid 80 cells apart far from them,
// beyond the computer players' sight of each other and of the pairs. One pickup point per slot,
// on the west edge, so that the host adds none at places of its own choosing. No objective, or
// with `objective` one that nothing reaches, so that a pilot leaves with two ESCs.
#pragma once

#include <filesystem>

#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace netgame {

constexpr int ANARCHY_PAIR_GAP = 10;

inline datagen::LayoutSlot anarchy_slot(int i) {
  if (i < 4) return {100 + 40 * (i / 2), 100 + ANARCHY_PAIR_GAP * (i % 2), 0};
  return {230 + 80 * ((i - 4) % 4), 230 + 100 * ((i - 4) / 4), 0};
}

// Writes the mission into world_4\miss1 of the start directory `start`.
inline bool write_anarchy_fixture(const std::filesystem::path& start, bool objective = false) {
  datagen::MissionFolder m;
  if (objective) m.objectives.push_back({0, 1, 0, "Hold the ground."});
  m.sky = datagen::starter_mission(4, 1).sky;
  for (int i = 0; i < 16; ++i) {
    m.layout.slots[i] = anarchy_slot(i);
    m.layout.objects.push_back({200 + (i % 2 ? 50 : 4), 30, 150 + 20 * i});
  }
  const std::filesystem::path folder = start / "GAMEDATA" / "world_4" / "miss1";
  return datagen::write_mission_folder(folder.string(), m) &&
         datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                datagen::sky_palette(m.sky));
}

}  // namespace netgame
