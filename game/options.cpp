// Options from "vdrake.ini" and the command line: each sets a global of the subsystem it
// configures, so they are read here, above every library.
#include "game/startup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/startup.h"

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

