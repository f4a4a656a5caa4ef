// The mission's 2D cockpit pictures, one per chassis and resolution, and the tactical-map
// pictures the map and objectives views are drawn over. All use only the colours that every
// mission palette shares with the general palette (never the terrain ramp 8..71).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

constexpr int COCKPIT_CHASSIS_COUNT = 7;  // chassis 1..7

// The top-left corners of the left, middle and right display panels of each chassis in
// 320x200 coordinates, and whether the game darkens the view behind each (a glass panel over
// the view; the others are opaque screens in the dashboard).
struct CockpitPanel {
  int x, y;
  bool darkened;
};
const CockpitPanel* cockpit_panels(int chassis);  // three panels; chassis 1..7
constexpr int PANEL_WIDTH = 72, PANEL_HEIGHT = 60;

// The box a panel covers in a picture of that width: columns x..x+72 by rows y..y+60 in
// 320x200; columns 2x..2x+145 by rows y'+3..y'+143 (y' = y * 2457 >> 10) in 640x480.
struct PanelBox {
  int x0, x1, y0, y1;  // inclusive
};
PanelBox panel_box(const CockpitPanel& panel, int width);

// The colour of an opaque panel's screen, and the width of the frame round every panel.
constexpr uint8_t PANEL_SCREEN_COLOUR = 73;
int panel_frame_width(int width);

// "cock320<n>.pcx" (320x200) or "cock640<n>.pcx" (640x480) of chassis n: colour 0 wherever the
// 3D view shows, a frame round each panel box, the panel box itself colour 0 for a darkened
// panel above the dashboard's bottom strip and the screen colour otherwise.
std::vector<uint8_t> make_cockpit_picture(int chassis, int width, int height);

// "tacVGA.pcx" (320x200) or "tacSVGA.pcx" (640x480): a console with the map screen round the
// clip window (23, 16)-(220, 186) of the map view, wide and deep enough for the objectives'
// texts, and a side screen for the participant list.
std::vector<uint8_t> make_tactical_picture(int width, int height);

// Writes the fourteen cockpit pictures and the two tactical pictures into the folder.
bool write_cockpit_pictures(const std::string& folder);

}  // namespace datagen
