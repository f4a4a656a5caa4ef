// The planet globe of the holoprojector: the planet picture wrapped round a sphere and drawn in
// software, and the projection of a point of the picture onto it.
#pragma once

#include <cstdint>

constexpr int PLANET_WIDTH = 512;   // columns: longitude, 512 per turn
constexpr int PLANET_HEIGHT = 256;  // rows: latitude
constexpr int GLOBE_RECIPROCALS = 131072;

extern int32_t globe_longitude;  // the picture column at the view's centre, less 128
extern int32_t globe_radius;     // held to 4..127 by Draw_Globe
extern int32_t globe_centre_x;   // 320x200 units
extern int32_t globe_centre_y;
extern int32_t* globe_reciprocals;  // entry i = 2^30 / i; null outside the holoprojector
extern uint8_t* planet_picture;     // 512x256, null when not loaded
extern uint8_t world6_available;    // the custom world has a planet of its own

// Draws the sphere into the 640x480 frame buffer.
void Draw_Globe();
// Turns a point of the planet picture into 320x200 screen coordinates in place; false for a
// point on the far side, which is then put on the globe's edge.
bool Project_To_Globe(int32_t* x, int32_t* y);
void Init_Globe();
void Free_Globe();

// The projection's angles (4096 a turn) of a picture point: latitude, and longitude relative to
// the view, each in 0..4095.
int32_t Globe_Latitude(int32_t y);
int32_t Globe_Relative_Longitude(int32_t x);

// Back to the start state (tests and benchmarks).
void globe_reset();
