// The starter films' scenes, drawn by the game's own renderer from the starter models,
// terrains, skies, planet and font: 320x200 frames in palette colours.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

enum FilmScene {
  SCENE_NIGHT_WALK,  // a heavy walker crossing the hills at night
  SCENE_DEPARTURE,   // the drop ship lifting off the station's pad and leaving for the planet
  SCENE_PLANET,      // the planet turning under the game's title
  SCENE_VICTORY,     // the walker standing among the taken base by day
  SCENE_DEFEAT,      // the walker fallen under an overcast sky
  FILM_SCENE_COUNT
};
constexpr int FILM_SCENE_FRAMES = 30;  // frames drawn of each scene

struct SceneFrames {
  Palette palette{};
  std::vector<std::vector<uint8_t>> frames;  // FILM_SCENE_FRAMES of 320x200
};

// Every scene's frames. The renderer works on the program's own tables, so the frames are drawn
// in a child process and the caller's state stays as it was; drawn once a process. Empty when
// the drawing failed.
const std::vector<SceneFrames>& film_scenes();

}  // namespace datagen
