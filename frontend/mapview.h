// The wireframe map: the terrain seen in perspective from `camera` with its compass, the
// briefing's markers from the mission file, the mission's live markers, and the briefing files of
// a mission folder ("brief.dat" key points, "abrief.txt" pages) that steer the flight over it.
// Everything draws in 320x200 coordinates inside `clip_window`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixmath.h"

// One marker of the briefing map.
struct MapMarker {
  FixVector position;  // map coordinates (1024 a cell); z the height byte under it x 128
  int32_t unit_flag;   // the object's type is below 100
  int32_t kind;        // 0 the player's start, 1 a unit, 2 a building
};
constexpr int MAX_MAP_MARKERS = 49;
constexpr int32_t MARKER_PLAYER_START = 0, MARKER_UNIT = 1, MARKER_BUILDING = 2;
extern MapMarker map_markers[MAX_MAP_MARKERS];
extern int32_t map_marker_count;

// One camera key point of the briefing's flight: 28 bytes in "brief.dat".
struct BriefKeyPoint {
  FixVector position;
  int32_t yaw;    // 12-bit angle
  int32_t pitch;  // 12-bit angle
  int32_t zoom;   // the depth scale, 6..48
  int32_t page;   // the voice and text page shown from here
};
constexpr int MAX_KEY_POINTS = 100;
constexpr int KEY_POINT_BYTES = 28;
extern BriefKeyPoint brief_key_points[MAX_KEY_POINTS];
extern int32_t brief_key_point_count;

// "abrief.txt": page n (1..29) is line n; entry 0 is never used.
constexpr int MAX_BRIEF_PAGES = 30;
constexpr int BRIEF_PAGE_BYTES = 500;
extern char* briefing_pages[MAX_BRIEF_PAGES];
extern int32_t briefing_page_count;

// The colour slots of map_colours.
constexpr int MAP_OWN = 0, MAP_ENEMY = 1, MAP_BUILDING = 2, MAP_PLAYER = 3, MAP_TERRAIN = 4, MAP_BUILDING2 = 5;

// The marker list from "miss.mis" of the current folder: the player's start, then the units and
// buildings, at most 49; a missing or short file gives what it holds.
void Read_Map_Markers();
// The 100 default key points and a count of 0; then "brief.dat" of the current folder, if any.
void Init_Brief_Key_Points();
void Load_Brief_Key_Points();
// The pages of "abrief.txt" of the current folder (none when it is missing).
void Load_Briefing_Pages();
void Free_Briefing_Pages();
// Forgets the pages without freeing them; once at start-up.
void Init_Briefing_Text();
// The page's line, or "" when the page has none.
const char* Briefing_Page(int32_t page);

// The terrain's wireframe and the compass.
void Draw_Map_Terrain();
// The briefing's markers; also makes the terrain colour the briefing's.
void Draw_Briefing_Markers();
// The mission's live objects and the local player.
void Draw_Map_Markers();

// The parsers behind the readers, for any bytes (tests and fuzzing).
void Parse_Map_Markers(const uint8_t* data, size_t size);
void Parse_Brief_Key_Points(const uint8_t* data, size_t size);
void Parse_Briefing_Pages(const char* text, size_t size);

// Back to the start state (tests and benchmarks).
void mapview_reset();
