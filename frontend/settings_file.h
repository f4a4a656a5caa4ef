// The two settings files of the front end ("options.cfg", "graphix.cfg"): fixed counts of
// little-endian int32 words in the start directory, read whole or not at all and written
// through a temporary file, so a damaged or half-written file never changes a setting.
#pragma once

#include <cstdint>
#include <string>

// The file's path in the start directory.
std::string Settings_Path(const char* name);

// Reads exactly `count` words into `words`. A missing file changes nothing; a file of any
// other length changes nothing and says so on the console. A word that `in_range` refuses
// keeps its value. Returns whether the file was taken.
bool Read_Settings_Words(const char* name, int32_t* const* words, int count, bool (*in_range)(int word, int32_t value));

// Writes the words; on a failure the old file stays and "Settings not saved" shows for a second.
bool Write_Settings_Words(const char* name, const int32_t* const* words, int count);
// Says for a second that a settings file could not be written.
void Show_Settings_Not_Saved();
// A one-second message in the frame's middle, used by the settings screens.
void Show_Message_For_A_Second(const char* text);
