// seeds: GAMEDATA/graphics/font.pcx GAMEDATA/graphics/svgafont.pcx
#include <string>

#include "fuzz/harness.h"
#include "platform/font.h"
#include "platform/video.h"

// Every character, so each cell's width is used.
static std::string all_characters() {
  std::string text;
  // One of each code from FONT_FIRST_CHAR through 255, in order.
  for (int c = FONT_FIRST_CHAR; c < 256; ++c) text.push_back(static_cast<char>(c));
  return text;
}

FUZZ_FILE("font.pcx") {
  static const std::string text = all_characters();
  // The low-resolution and high-resolution fonts each get their own fuzz_run call.
  fuzz_run([] {
    load_font("font.pcx");
    draw_text(text.c_str(), 0, 0, 15);
  });
  fuzz_run([] {
    load_font_hi("font.pcx");
    svga_mode = 1;
    draw_text(text.c_str(), 0, 0, 15);
  });
  svga_mode = 0;
}
