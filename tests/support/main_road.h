// Input script lines that take the real program along the main road to world 1's first mission
// and, after it, back out through the screens to the end.
#pragma once

#include <cstdio>
#include <string>

// "Go on Campaign" in the station, where the cursor starts (100, 100), then the ship room's
// launch area, the cursor moved to (180, 180). The mission's first frame comes at 7.279 s of
// machine time.
inline const char* const LAUNCH_FIRST_MISSION =
    "2 mouse left down\n2 mouse left up\n"
    "5 mouse move 160 160\n5.11 mouse left down\n5.2 mouse left up\n";

// From the results screen, showing by `t` seconds: the exit key leaves it, the holoprojector
// after the debriefing, the ship room and, pressed twice, the station; the closing screen and
// the credits follow, and the program ends.
inline std::string walk_out_from_results(double t) {
  char lines[512];
  std::snprintf(lines, sizeof lines,
                "%g key Escape down\n%g key Escape up\n"  // results
                "%g key Escape down\n%g key Escape up\n"  // holoprojector
                "%g key Escape down\n%g key Escape up\n"  // ship room
                "%g key Escape down\n%g key Escape up\n"  // station: the warning
                "%g key Escape down\n%g key Escape up\n",  // and the exit
                t, t + 0.1, t + 3, t + 3.1, t + 4, t + 4.1, t + 7, t + 7.1, t + 8.5, t + 8.6);
  return lines;
}
