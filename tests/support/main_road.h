// Input script lines that take the real program along the main road to world 1's first mission
// and, after it, back out through the screens to the end.
#pragma once

#include <cstdio>
#include <string>

// The exit key held through the intro: it stops the opening film at once, leaves the pictures
// for the station and stops the film after them.
#define VD_SKIP_INTRO "0.2 key Escape down\n1 key Escape up\n"
inline const char* const SKIP_INTRO = VD_SKIP_INTRO;

// The intro skipped, "Go on Campaign" with the cursor from the corner, then the ship room's
// holoprojector area: the holoprojector shows by 7 s, the cursor at (400, 150).
#define VD_TO_HOLOPROJECTOR                                                                                     \
  VD_SKIP_INTRO                                                                                                 \
  "1.5 mouse move -2000 -2000\n"                                                                                \
  "2.5 mouse move 140 440\n3 mouse left down\n3.1 mouse left up\n"  /* (80, 230): campaign */               \
  "6 mouse move 640 -160\n6.5 mouse left down\n6.6 mouse left up\n" /* (400, 150) */
inline const char* const TO_HOLOPROJECTOR = VD_TO_HOLOPROJECTOR;
// Then its "Mission Briefing", (120, 455), pressed at 9.5 s.
inline const char* const TO_BRIEFING = VD_TO_HOLOPROJECTOR "9 mouse move -560 610\n9.5 mouse left down\n9.52 mouse left up\n";

// The intro skipped, "Go on Campaign" in the station, where the cursor starts (100, 100), then
// the ship room's launch area, the cursor moved to (180, 180). The mission's first frame comes
// at 7.279 s of machine time.
inline const char* const LAUNCH_FIRST_MISSION =
    VD_SKIP_INTRO
    "2 mouse left down\n2 mouse left up\n"
    "5 mouse move 160 160\n5.11 mouse left down\n5.2 mouse left up\n";

// The station's exit from `t`: the warning, the exit (whose release ends the closing picture)
// and the exit key that ends the credits; the program ends.
inline std::string leave_from_station(double t) {
  char lines[512];
  std::snprintf(lines, sizeof lines,
                "%g key Escape down\n%g key Escape up\n"  // station: the warning
                "%g key Escape down\n%g key Escape up\n"  // and the exit
                "%g key Escape down\n%g key Escape up\n",  // the credits
                t, t + 0.1, t + 1.5, t + 1.6, t + 2.5, t + 2.6);
  return lines;
}

// From the results screen, showing by `t` seconds: the exit key leaves it, the debriefing, the
// holoprojector, the ship room and the station, whose exit ends the program.
inline std::string walk_out_from_results(double t) {
  char lines[512];
  std::snprintf(lines, sizeof lines,
                "%g key Escape down\n%g key Escape up\n"  // results
                "%g key Escape down\n%g key Escape up\n"  // debriefing
                "%g key Escape down\n%g key Escape up\n"  // holoprojector
                "%g key Escape down\n%g key Escape up\n",  // ship room
                t, t + 0.1, t + 1, t + 1.1, t + 3, t + 3.1, t + 4, t + 4.1);
  return lines + leave_from_station(t + 7);
}
