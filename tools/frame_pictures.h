// The screens that frame the game and the missions: the intro's three pictures, the five
// training pages, the closing picture, the credits' backdrop and "credits.fnd", and the
// briefing, debriefing and intelligence screens' backgrounds. 640x480 pictures with the general
// palette's layout, each with a ".pal" of its own named as the game loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// "credits.fnd": the text's bits as runs of equal bits, 0-bits first, each run a byte of
// 0..255 (a longer run goes on after a run of 0 of the other bit).
std::string encode_credits(const std::string& text);
// The starter credits.
std::string starter_credits_text();

// The debriefing's glass (640x480, edges included): every text the debriefing draws keeps
// inside it.
struct ScreenArea {
  int x1, y1, x2, y2;
};
constexpr ScreenArea DEBRIEF_GLASS = {30, 50, 606, 418};
// The credits' heading with the rule under it, in the band left of the rolling text.
constexpr ScreenArea CREDITS_HEADING = {54, 40, 176, 70};

// The pictures by file name ("qillorax", "inst03", "hbrief", ...): 640x480 pixels.
std::vector<uint8_t> make_frame_picture(const std::string& name);

// Every picture and palette into the screens folder, and "credits.fnd" into the start folder.
bool write_frame_pictures(const std::string& screens_folder);
bool write_credits(const std::string& path);

}  // namespace datagen
