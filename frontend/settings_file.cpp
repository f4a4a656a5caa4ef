/*
 * Reads, writes and leaves the front end's settings files. A file is taken only at exactly four
 * bytes per word, and then each word is range-checked on its own. For an ignored file, the words
 * as the read left them are kept, so leaving a screen rewrites the file only once a word differs.
 * A failed write keeps the old file and shows a boxed message.
 */
#include "frontend/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/screen.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/savefile.h"
#include "platform/startup.h"
#include "platform/video.h"

std::string Settings_Path(const char* name) { return data_dirs[0] + "\\" + name; }

namespace {
SettingsRead read_words(SettingsFile& file) {
  const std::string path = Settings_Path(file.name);
  FILE* f = dos_fopen(path.c_str(), "rb");
  if (!f) return SettingsRead::Missing;
  std::vector<uint8_t> bytes;
  // Four bytes per word, so ten words need exactly 40 bytes. A file of 39 or 41 bytes is ignored.
  const size_t expected = size_t(file.count) * 4;
  const bool bounded = read_bounded(f, expected, bytes);
  std::fclose(f);
  // Both a failed bounded read and a read of the wrong size lead here; no word has been changed
  // yet.
  if (!bounded || bytes.size() != expected) {
    con_printf("%s is not %d bytes long; ignored\n", file.name, int(expected));
    if (file.when_ignored) file.when_ignored();
    return SettingsRead::Ignored;
  }
  for (int i = 0; i < file.count; ++i) {
    const int32_t value = le::get_i32(bytes.data() + 4 * i);
    // Each word is checked alone, so one refused word keeps its value while the rest still change.
    if (file.in_range(i, value)) *file.words[i] = value;
  }
  return SettingsRead::Taken;
}
}  // namespace

SettingsRead Read_Settings_File(SettingsFile& file) {
  const SettingsRead result = read_words(file);
  if (file.after_read) file.after_read();
  // What an ignored file is left for: kept until a word differs from this.
  file.ignored = result == SettingsRead::Ignored;
  file.as_read.clear();
  // The words are captured after after_read, so the comparison in Leave_Settings_File sees the
  // values as they stand once reading is over.
  if (file.ignored)
    for (int i = 0; i < file.count; ++i) file.as_read.push_back(*file.words[i]);
  return result;
}

bool Write_Settings_File(SettingsFile& file) {
  std::string out;
  for (int i = 0; i < file.count; ++i) le::put_i32(out, *file.words[i]);
  if (write_file_replacing(Settings_Path(file.name).c_str(), out.data(), out.size())) {
    // With ignored cleared, every later Leave_Settings_File writes the file again.
    file.ignored = false;
    return true;
  }
  Show_Settings_Not_Saved();
  return false;
}

void Leave_Settings_File(SettingsFile& file) {
  // The write is skipped only for an ignored file whose count words all still equal as_read. Any
  // other file is always written.
  if (file.ignored && std::equal(file.as_read.begin(), file.as_read.end(), file.words,
                                 [](int32_t kept, const int32_t* live) { return kept == *live; }))
    return;
  Write_Settings_File(file);
}

void Show_Boxed_Message(const char* text, int32_t seconds) {
  draw_text_hi(text, 200, 250, 255);
  draw_rect_outline(180, 224, 400, 273, 255);
  present_frame();
  wait_seconds(seconds);
}

void Show_Settings_Not_Saved() { Show_Boxed_Message("Settings not saved", 1); }
