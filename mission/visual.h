// Display visuals: the video mode, output device and presentation a mission is shown with, and
// the pictures and bitmap libraries that depend on the resolution, reloaded on every switch.
#pragma once

#include <cstdint>

#include "mission/mission.h"
#include "platform/packed.h"
#include "platform/video.h"

// current_visual and NUM_VISUALS (mission.h): 0 VGA 320x200, 1 head-mounted display, 2 stereo
// driver in stereo, 3 the same in mono, 4 SVGA 640x480, 5 LCD shutter glasses. NO_VISUAL (-1)
// is the menus' 640x480.

// Stops the old visual's device, starts visual `visual` (NEXT_VISUAL: the next available one
// after the current; NO_VISUAL: none) and reloads the sky, the cockpit, the tactical picture
// and the bitmap libraries for its resolution. The current visual again changes nothing.
void Set_Visual(int32_t visual);
// The sky's three files ("sky%d.pcx", "ssky%d.pcx", "sky%d.pal") are all there.
bool Sky_Files_Present(int32_t n);

// Between loading steps: a labelled step keeps a network game's peers from timing us out.
// Null or empty labels do nothing.
void Loading_Step(const char* label);

// The resources the visual owns. sky_image is null while no visual is loaded.
extern uint8_t* sky_image;
extern PackedImage cockpit_image;
// The full-screen picture of the tactical map; the front end's screens share the buffer.
constexpr int TACTICAL_PICTURE_BYTES = HIGH_WIDTH * HIGH_HEIGHT;
extern uint8_t tactical_picture[TACTICAL_PICTURE_BYTES];

// The LCD glasses run only when their BIOS extension answered: the present step advances the
// page only while this is set.
extern int32_t lcd_glasses_started;

// Sprite slots the visual loads: the cockpit weapons from 100, the muzzle flashes 40..43.
constexpr int COCKPIT_WEAPON_FIRST_SLOT = 100;
constexpr int MUZZLE_FLASH_FIRST_SLOT = 40;
constexpr int MUZZLE_FLASH_LAST_SLOT = 43;

// Back to the start state (tests and benchmarks): no visual, nothing loaded, no device started.
void visual_reset();
