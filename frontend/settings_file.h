// The two settings files of the front end ("options.cfg", "graphix.cfg"): fixed counts of
// little-endian int32 words in the start directory, read whole or not at all and written
// through a temporary file, so a damaged or half-written file never changes a setting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file's path in the start directory.
std::string Settings_Path(const char* name);

// One settings file and the live words it holds, in the file's order.
struct SettingsFile {
  SettingsFile(const char* file_name, int32_t* const* file_words, int word_count,
               bool (*word_in_range)(int word, int32_t value), void (*on_ignored)() = nullptr,
               void (*on_read)() = nullptr)
      : name(file_name),
        words(file_words),
        count(word_count),
        in_range(word_in_range),
        when_ignored(on_ignored),
        after_read(on_read) {}

  const char* name;
  int32_t* const* words;
  int count;
  bool (*in_range)(int word, int32_t value);  // a word it refuses keeps its value
  // Sets the words that an ignored file leaves otherwise than they were; null for none.
  void (*when_ignored)();
  // Sets the words that live state decides over the file, after every read (taken, missing or
  // ignored); null for none.
  void (*after_read)();
  // The file had another length and was ignored (one from another version of the program);
  // the words as that reading left them.
  bool ignored = false;
  std::vector<int32_t> as_read;
};

enum class SettingsRead { Taken, Missing, Ignored };
// Reads exactly `count` words. A missing file changes nothing; a file of any other length is
// ignored as if missing, says so on the console and then takes `when_ignored`. Then, whatever
// the file was, `after_read`.
SettingsRead Read_Settings_File(SettingsFile& file);
// Writes the words; on a failure the old file stays and "Settings not saved" shows for a second.
bool Write_Settings_File(SettingsFile& file);
// The write of a screen that is left: an ignored file stays as it is until a word changes.
void Leave_Settings_File(SettingsFile& file);
// Says for a second that a settings file could not be written.
void Show_Settings_Not_Saved();
// A message boxed in the frame's middle for `seconds`, used by the settings screens.
void Show_Boxed_Message(const char* text, int32_t seconds);
