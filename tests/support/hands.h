// Input script lines for the mouse: presses, drags and releases at screen places, the cursor
// moved there first (a mouse move is twice the cursor's).
#pragma once

#include <cstdio>
#include <string>

struct Hands {
  int x = 320, y = 240;
  std::string lines;
  Hands& move(double t, int to_x, int to_y) {
    char line[100];
    std::snprintf(line, sizeof line, "%g mouse move %d %d\n", t, 2 * (to_x - x), 2 * (to_y - y));
    lines += line;
    x = to_x;
    y = to_y;
    return *this;
  }
  Hands& press(double t, int at_x, int at_y) {
    move(t, at_x, at_y);
    lines += std::to_string(t + 0.1) + " mouse left down\n";
    return *this;
  }
  Hands& release(double t, int at_x, int at_y) {
    move(t, at_x, at_y);
    lines += std::to_string(t + 0.1) + " mouse left up\n";
    return *this;
  }
  Hands& click(double t, int at_x, int at_y) { return press(t, at_x, at_y).release(t + 0.2, at_x, at_y); }
  Hands& drag(double t, int from_x, int from_y, int to_x, int to_y) {
    return press(t, from_x, from_y).release(t + 0.3, to_x, to_y);
  }
  // The cursor put in the screen's corner, (10, 10).
  Hands& to_corner(double t) {
    char line[60];
    std::snprintf(line, sizeof line, "%g mouse move -2000 -2000\n", t);
    lines += line;
    x = y = 10;
    return *this;
  }
  Hands& text(const std::string& line) {
    lines += line;
    return *this;
  }
};
