// What the input scripts of network-game runs do as players: clicks at screen points, ESC, and
// the buttons of the login and setup screens (no test framework needed, so benchmarks use it).
#pragma once

#include <cstdio>
#include <string>

namespace netgame {

// A script's mouse: (-2000, -2000) puts the cursor at (10, 10); a move is twice the cursor's.
inline std::string click_at(double t, int x, int y, const char* button = "left") {
  char s[200];
  std::snprintf(s, sizeof s,
                "%.2f mouse move -2000 -2000\n%.2f mouse move %d %d\n%.2f mouse %s down\n%.2f mouse %s up\n", t,
                t + 0.05, 2 * (x - 10), 2 * (y - 10), t + 0.1, button, t + 0.2, button);
  return s;
}
// The centre of a button.
struct Point {
  int x, y;
};
// The intro skipped, the station's communications terminal (329, 212) opens the login.
constexpr const char* TO_LOGIN =
    "0.2 key Escape down\n1 key Escape up\n1.5 mouse move -2000 -2000\n2.5 mouse move 638 404\n"
    "3 mouse left down\n3.1 mouse left up\n";
constexpr Point NETWORK_LOGIN{311, 112}, SINGLE_PLAYER{311, 321};
constexpr Point SHIP_ROOM_LAUNCH{181, 181}, VOTE_ABORT{234, 335}, WORLD_UP{189, 385};
constexpr Point COOP{161, 70}, READY{107, 458}, MORE_CPUS{189, 353}, TEAM_UP{179, 127}, OPTIONS_VIEW{550, 27},
                TEAMS{67, 104};

inline std::string escape_at(double t) {
  char s[80];
  std::snprintf(s, sizeof s, "%.2f key Escape down\n%.2f key Escape up\n", t, t + 0.1);
  return s;
}

// Scripts of two humans of an anarchy game: ready, arm and vote (ESC in the arming bay), then
// what each does in the mission and after it.
inline std::string anarchy_round(const std::string& after) {
  return click_at(12, READY.x, READY.y) + "21 key Escape down\n21.1 key Escape up\n" + after;
}

}  // namespace netgame
