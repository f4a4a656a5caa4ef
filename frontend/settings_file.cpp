#include "frontend/settings_file.h"

#include <cstdio>
#include <vector>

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

bool Read_Settings_Words(const char* name, int32_t* const* words, int count, bool (*in_range)(int, int32_t)) {
  const std::string path = Settings_Path(name);
  FILE* f = dos_fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  const size_t expected = size_t(count) * 4;
  const bool bounded = read_bounded(f, expected, bytes);
  std::fclose(f);
  if (!bounded || bytes.size() != expected) {
    con_printf("%s is not %d bytes long; settings kept\n", name, int(expected));
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const int32_t value = le::get_i32(bytes.data() + 4 * i);
    if (in_range(i, value)) *words[i] = value;
  }
  return true;
}

bool Write_Settings_Words(const char* name, const int32_t* const* words, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) le::put_i32(out, *words[i]);
  if (write_file_replacing(Settings_Path(name).c_str(), out.data(), out.size())) return true;
  Show_Settings_Not_Saved();
  return false;
}

void Show_Message_For_A_Second(const char* text) {
  draw_text_hi(text, 200, 250, 255);
  draw_rect_outline(180, 224, 400, 273, 255);
  present_frame();
  const int32_t start = rtl_clock();
  while (rtl_clock() - start < CLOCKS_PER_SECOND && !machine_quit_requested()) rtl_delay(10);
}

void Show_Settings_Not_Saved() { Show_Message_For_A_Second("Settings not saved"); }
