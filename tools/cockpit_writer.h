// The mission's 2D cockpit pictures, one per chassis and resolution, and the tactical-map
// pictures the map and objectives views are drawn over. All use only the colours that every
// mission palette shares with the general palette (never the terrain ramp 8..71).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// The colour of an opaque panel's screen.
constexpr uint8_t PANEL_SCREEN_COLOUR = 73;

// "cock320<n>.pcx" (320x200) or "cock640<n>.pcx" (640x480) of chassis n: colour 0 wherever the
// 3D view shows, a frame round the box of each of the game's MFD places (mission/cockpit.h),
// the box itself colour 0 for a darkened panel (glass over the view) above the dashboard's
// bottom strip and the screen colour otherwise.
std::vector<uint8_t> make_cockpit_picture(int chassis, int width, int height);

// "tacVGA.pcx" (320x200) or "tacSVGA.pcx" (640x480): a console with the map screen round the
// clip window (23, 16)-(220, 186) of the map view, wide and deep enough for the objectives'
// texts, and a side screen for the participant list.
std::vector<uint8_t> make_tactical_picture(int width, int height);

// Writes the fourteen cockpit pictures and the two tactical pictures into the folder.
bool write_cockpit_pictures(const std::string& folder);

}  // namespace datagen
