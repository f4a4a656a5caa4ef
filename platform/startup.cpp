// Options, the data-directory table, the memory and disk probes, change_directory and
// fatal_error.
#include "platform/startup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "frontend/frontend.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/font.h"
#include "platform/draw2d.h"
#include "platform/video.h"

std::string data_dirs[NUM_DATA_DIRS];

uint8_t no_cd_audio = 0;
uint8_t debug_mode = 0;
uint32_t ext_control_block = 0;
int32_t free_heap = 0;
int32_t free_heap_at_start = 0;

namespace {

constexpr size_t LINE_BUFFER = 256;

// Number scanning as the option formats read it: leading blanks, an optional sign, digits.
// Returns false when no digit follows; the value saturates instead of overflowing.
bool scan_long(const char* text, int base, long& out) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
    p += 2;
  bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p));
  if (!digit) return false;
  errno = 0;
  out = std::strtol(text, nullptr, base);
  return true;
}

// The first blank-delimited word of the value, as "%s" reads it.
bool scan_word(const char* text, std::string& out) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  const char* end = text;
  while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == text) return false;
  out.assign(text, end);
  return true;
}

// Scanned as a 32-bit value: "%x" and " %d" leave 0 when nothing converts.
int32_t scan_int32(const char* value, int base) {
  long v = 0;
  if (!scan_long(value, base, v)) return 0;
  if (base == 16) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v)));
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

void option_socket(const char* value) {
  int64_t socket = int64_t(ipx_socket) + scan_int32(value, 16);
  if (socket > IPX_SOCKET_LAST) {
    ipx_socket = IPX_SOCKET_LAST;
    con_printf("Socket value too high, using %X\n", ipx_socket);
  } else if (socket < IPX_SOCKET_BASE) {
    ipx_socket = IPX_SOCKET_BASE;
    con_printf("Socket value too low, using %X\n", ipx_socket);
  } else {
    ipx_socket = static_cast<int32_t>(socket);
    con_printf("Using socket %X\n", ipx_socket);
  }
}

void option_control(const char* value) {
  long v = 0;
  if (!scan_long(value, 10, v)) return;
  uint32_t far_address = static_cast<uint32_t>(static_cast<unsigned long>(v));
  uint32_t linear = (far_address >> 16) * 16 + (far_address & 0xFFFF);
  // A block outside conventional memory cannot be the driver's; it is ignored.
  if (!conv_ptr(linear, EXT_CONTROL_BLOCK_SIZE)) return;
  ext_control_block = linear;
}

void option_handle(const char* value) {
  std::string word;
  if (scan_word(value, word)) {
    word.resize(std::min<size_t>(word.size(), PLAYER_HANDLE_CHARS));
    std::memcpy(player_handle, word.c_str(), word.size() + 1);
  }
  con_printf("Handle set to %s\n", player_handle);
}

void option_timeout(const char* value) {
  int32_t timeout = scan_int32(value, 10);
  if (timeout >= 10) {
    // Timeouts are multiplied by the send interval and added to clock readings.
    timeout = std::min(timeout, NET_TIMEOUT_MAX);
    net_timeout = timeout;
    net_timeout_half = timeout / 2;
    con_printf("Timeout value now %d\n", net_timeout);
  } else {
    con_printf("Timeout value (%d) too low, using %d\n", timeout, net_timeout);
  }
}

struct Option {
  const char* name;
  bool takes_value;
  void (*apply)(const char* value);
};

// In matching order: the first whose characters begin the text wins.
const Option options[] = {
    {"-nocd", false, [](const char*) { no_cd_audio = 1; con_printf("No CD Audio\n"); }},
    {"-control", true, option_control},
    {"-socket", true, option_socket},
    {"-handle", true, option_handle},
    {"-ipxgame", false, [](const char*) { quick_net_start = 1; con_printf("Jump quick to IPX game\n"); }},
    {"-netgame", false, [](const char*) { quick_net_start = 1; con_printf("Jump quick to IPX game\n"); }},
    {"-timeout", true, option_timeout},
    {"-noloop", false, [](const char*) { cd_no_polling = 1; con_printf("No CD polling\n"); }},
    {"-nopoll", false, [](const char*) { cd_no_polling = 1; con_printf("No CD polling\n"); }},
    {"-window", false, [](const char*) { movies_full_screen = 0; con_printf("Windowed movies\n"); }},
    {"-debug", false, [](const char*) { debug_mode = 1; con_printf("Debug mode\n"); }},
    {"-half", false, [](const char*) { movie_half = 1; }},
    {"-dithered", false, [](const char*) { movie_dithered = 1; }},
    {"-no640", false, [](const char*) { hi_res_locked = 1; con_printf("Locking out hi-res\n"); }},
};

const Option* match_option(const char* text) {
  for (const Option& option : options)
    if (std::strncmp(text, option.name, std::strlen(option.name)) == 0) return &option;
  return nullptr;
}

void copy_line(char (&line)[LINE_BUFFER], const char* text) {
  std::strncpy(line, text, LINE_BUFFER - 1);
  line[LINE_BUFFER - 1] = '\0';
}

// "vdrake.ini" and "dir.flt" are a few lines; one far larger (or one that never ends) is not
// read.
constexpr size_t SETTINGS_TEXT_MAX = 65536;

// The text of an open settings file, or false (with a console line) when it is too large.
bool read_settings_text(FILE* file, const char* name, std::vector<uint8_t>& text) {
  if (read_bounded(file, SETTINGS_TEXT_MAX, text)) return true;
  con_printf("%s is too large for a settings file; not read\n", name);
  return false;
}

// The next line as fgets takes it into the line buffer: up to its line end, at most 255
// characters (a longer line goes on in the next piece). False at the end of the text.
bool next_line(const std::vector<uint8_t>& text, size_t& at, char (&line)[LINE_BUFFER]) {
  if (at >= text.size()) return false;
  size_t n = 0;
  while (n < LINE_BUFFER - 1 && at + n < text.size()) {
    if (text[at + n++] == '\n') break;
  }
  std::memcpy(line, text.data() + at, n);
  line[n] = '\0';
  at += n;
  return true;
}

// A word of "dir.flt": blank-delimited, at most 79 characters kept.
bool read_word(const std::vector<uint8_t>& text, size_t& at, std::string& word) {
  auto blank = [&](size_t i) { return std::isspace(text[i]) != 0; };
  while (at < text.size() && blank(at)) ++at;
  if (at >= text.size()) return false;
  word.clear();
  for (; at < text.size() && !blank(at); ++at) {
    if (word.size() < DATA_DIR_MAX_CHARS) word.push_back(static_cast<char>(text[at]));
  }
  return true;
}

// The probe's scratch file takes a name that nothing in the directory uses.
std::string scratch_file_name() {
  char name[16];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "VDSCR%03d.TMP", i);
    std::string host = dos_host_path(name);
    std::error_code error;
    if (!host.empty() && !std::filesystem::exists(host, error)) return name;
  }
  return "VDSCRTCH.TMP";
}

}  // namespace

void reset_options() {
  no_cd_audio = 0;
  ext_control_block = 0;
  ipx_socket = IPX_SOCKET_BASE;
  std::strcpy(player_handle, "BLANK");
  quick_net_start = 0;
  net_timeout = 20;
  net_timeout_half = 10;
  cd_no_polling = 0;
  movies_full_screen = 1;
  debug_mode = 0;
  movie_half = 0;
  movie_dithered = 0;
  hi_res_locked = 0;
}

void read_options(FILE* ini, int argc, char** argv) {
  char line[LINE_BUFFER];
  std::vector<uint8_t> text;
  if (ini && read_settings_text(ini, "vdrake.ini", text)) {
    for (size_t at = 0; next_line(text, at, line);) {
      if (line[0] != '-') continue;
      const Option* option = match_option(line);
      if (option) option->apply(line + std::strlen(option->name));
    }
  }
  for (int i = 1; i < argc; ++i) {
    copy_line(line, argv[i]);
    const Option* option = match_option(line);
    if (!option) continue;
    if (!option->takes_value) {
      option->apply("");
      continue;
    }
    // The value is the next argument unless that is an option itself or there is none; then
    // the option's own word stands as its value.
    if (i + 1 < argc && argv[i + 1][0] != '-') {
      char value[LINE_BUFFER];
      copy_line(value, argv[++i]);
      option->apply(value);
    } else {
      option->apply(line);
    }
  }
}

void read_data_dirs() {
  FILE* file = dos_fopen("dir.flt", "r");
  std::vector<uint8_t> text;
  // A file too large to read counts as a missing one.
  const bool read = file && read_settings_text(file, "dir.flt", text);
  if (file) std::fclose(file);
  if (read) {
    std::string word;
    int entry = 1;
    size_t at = 0;
    for (; entry < NUM_DATA_DIRS && read_word(text, at, word); ++entry) data_dirs[entry] = word;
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
  fill_screen(Colour_Black());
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
  if (!file) return 0;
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
