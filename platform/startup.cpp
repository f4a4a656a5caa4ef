// The data-directory table, change_directory, fatal_error, and the memory and disk probes:
// the services every loader and the game use.
#include "platform/startup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

std::string data_dirs[NUM_DATA_DIRS];

uint8_t no_cd_audio = 0;
uint8_t debug_mode = 0;
uint32_t ext_control_block = 0;
int32_t free_heap = 0;
int32_t free_heap_at_start = 0;

namespace {

// "vdrake.ini" and "dir.flt" are a few lines; one far larger (or one that never ends) is not
// read.
constexpr size_t SETTINGS_TEXT_MAX = 65536;

// A word of "dir.flt": blank-delimited, at most 79 characters kept; `line` counts the line
// ends passed on the way.
bool read_word(const std::vector<uint8_t>& text, size_t& at, std::string& word, int& line) {
  auto blank = [&](size_t i) { return std::isspace(text[i]) != 0; };
  for (; at < text.size() && blank(at); ++at)
    if (text[at] == '\n') ++line;
  if (at >= text.size()) return false;
  word.clear();
  for (; at < text.size() && !blank(at); ++at) {
    if (word.size() < DATA_DIR_MAX_CHARS) word.push_back(static_cast<char>(text[at]));
  }
  return true;
}

// An entry as DOS resolves it from the start directory, so that a start directory can be
// copied or moved with the data it names: "GAMEDATA", ".\X" and "..\X" join the start
// directory, "\X" takes its drive, and "C:X" joins it when C: is the start directory's drive.
// Entries on another drive are left to that drive's current directory, as DOS leaves them.
std::string resolve_from_start(const std::string& start, const std::string& entry) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  auto same_letter = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  if (start.size() < 2 || start[1] != ':') return entry;
  std::string rest = entry;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (!same_letter(rest[0], start[0])) return entry;
    rest.erase(0, 2);
  }
  if (!rest.empty() && separator(rest[0])) return start.substr(0, 2) + rest;

  std::vector<std::string> parts;
  auto split_into = [&](const std::string& path, size_t from) {
    std::string part;
    for (size_t i = from; i <= path.size(); ++i) {
      if (i < path.size() && !separator(path[i])) {
        part.push_back(path[i]);
        continue;
      }
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    }
  };
  split_into(start, 2);
  split_into(rest, 0);
  std::string path = start.substr(0, 2) + "\\";
  for (size_t i = 0; i < parts.size(); ++i) path += (i ? "\\" : "") + parts[i];
  return path;
}

// The probe's scratch file takes a name that nothing in the directory uses.
std::string scratch_file_name() {
  char name[24];  // room for any int the format could print
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "VDSCR%03d.TMP", i);
    std::string host = dos_host_path(name);
    std::error_code error;
    if (!host.empty() && !std::filesystem::exists(host, error)) return name;
  }
  return "VDSCRTCH.TMP";
}

}  // namespace

bool read_settings_text(FILE* file, const char* name, std::vector<uint8_t>& text) {
  if (read_bounded(file, SETTINGS_TEXT_MAX, text)) return true;
  con_printf("%s is too large for a settings file; not read\n", name);
  return false;
}

void read_data_dirs() {
  errno = 0;
  FILE* file = dos_fopen("dir.flt", "r");
  const int open_error = errno;
  std::vector<uint8_t> text;
  // A file too large to read, or one that cannot be read, counts as a missing one.
  bool read = file && read_settings_text(file, "dir.flt", text);
  if (read && std::ferror(file)) {
    con_printf("dir.flt could not be read (%s); not used\n", std::strerror(errno));
    read = false;
  }
  // What is not a file has been named as such when it was opened. Without the list the data is
  // looked for where the program started: said here, where the data that is not found is not.
  if (!file && !dos_exists("dir.flt"))
    con_printf("dir.flt not found; the data is looked for in the start directory\n");
  else if (!file && open_error != EISDIR && open_error != ENODEV)
    con_printf("dir.flt could not be opened (%s); not used\n", std::strerror(open_error));
  if (file) std::fclose(file);
  if (read) {
    std::string word;
    int entry = 1, line = 1;
    size_t at = 0;
    for (; entry < NUM_DATA_DIRS && read_word(text, at, word, line); ++entry) {
      data_dirs[entry] = resolve_from_start(data_dirs[0], word);
      // The entry is kept: the files looked for there will name themselves. Not printed
      // whole, a damaged word could hold anything.
      std::error_code error;
      const std::string host = dos_host_path(data_dirs[entry]);
      if (host.empty() || !std::filesystem::is_directory(host, error)) {
        std::string shown;
        for (char c : word) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
        con_printf("dir.flt line %d: %s is not a folder\n", line, shown.c_str());
      }
    }
    if (entry == 1) con_printf("dir.flt names no folder; the data is looked for in the start directory\n");
    // A short list repeats its last word; an empty one leaves the start directory.
    std::string rest = entry > 1 ? data_dirs[entry - 1] : data_dirs[0];
    for (; entry < NUM_DATA_DIRS; ++entry) data_dirs[entry] = rest;
  } else {
    std::string here = dos_getcwd();
    for (int entry = 1; entry < NUM_DATA_DIRS; ++entry) data_dirs[entry] = here;
  }
  for (int entry = 1; entry < NUM_DATA_DIRS; ++entry)
    for (char& c : data_dirs[entry])
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

int change_directory(const char* path) {
  const char* colon = std::strchr(path, ':');
  if (!colon) return dos_chdir(path);
  int letter = std::toupper(static_cast<unsigned char>(path[0]));
  if (letter < 'A' || letter > 'Z') return -1;
  unsigned total = 0;
  dos_setdrive(static_cast<unsigned>(letter - 'A' + 1), &total);
  if (dos_getdrive() != static_cast<unsigned>(letter - 'A' + 1)) return -1;
  return dos_chdir(colon + 1);
}

void fatal_error(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  fill_screen(0);  // black
  draw_text(message, 160, 100, 255);
  present_frame();
  // The screen goes when the program ends; the console keeps the reason.
  std::fprintf(stderr, "%s%s", message, message[0] && message[std::strlen(message) - 1] == '\n' ? "" : "\n");
  rtl_delay(1000);
  rtl_exit(1);
}

int probe_memory() {
  void* block = rtl_heap_alloc(PROBE_MEMORY_BYTES);
  if (!block) return 1;
  rtl_heap_free(block);
  return 0;
}

int probe_memory_hi_res() {
  void* block = rtl_heap_alloc(PROBE_MEMORY_HI_RES_BYTES);
  if (!block) return 1;
  rtl_heap_free(block);
  return 0;
}

int probe_disk_space() {
  std::string name = scratch_file_name();
  FILE* file = dos_fopen(name.c_str(), "w");
  if (!file) return -1;
  bool ok = true;
  for (uint32_t i = 0; i < PROBE_DISK_BYTES; ++i) {
    if (std::fputc(0, file) == EOF) {
      ok = false;
      break;
    }
  }
  // Buffered writes fail only when flushed.
  if (std::fclose(file) != 0) ok = false;
  dos_remove(name.c_str());
  return ok ? 1 : 0;
}

void mark_heap() {
  uint64_t bytes = rtl_heap_free_bytes();
  free_heap = static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
}

void probe_free_heap() {
  std::vector<void*> kept;
  uint64_t total = 0;
  uint64_t size = 200000000;
  while (size >= 1024 && kept.size() < 50) {
    uint64_t hi = size, lo = 0;
    size = (hi + lo) / 2;
    for (;;) {
      void* block = rtl_heap_alloc(size);
      if (block) {
        lo = size;
        rtl_heap_free(block);
      } else {
        hi = size;
      }
      if (hi - lo < 1024) break;
      size = (hi + lo) / 2;
    }
    void* block = lo ? rtl_heap_alloc(lo) : nullptr;
    if (!block) break;
    kept.push_back(block);
    total += lo;
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) rtl_heap_free(*it);
  total = std::min<uint64_t>(total, rtl_heap_size());
  free_heap = static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
}

void startup_reset() {
  for (std::string& dir : data_dirs) dir.clear();
  no_cd_audio = 0;
  debug_mode = 0;
  ext_control_block = 0;
  free_heap = 0;
  free_heap_at_start = 0;
}
