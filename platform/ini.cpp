// INI text configuration reader.
#include "platform/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/dosfs.h"
#include "machine/readfile.h"

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

void forget_buffer(IniFile& ini) {
  std::free(ini.text);
  ini.text = nullptr;
  ini.length = 0;
  ini.capacity = 0;
  ini.section = nullptr;
  ini.section_offset = 0;
  ini.value = nullptr;
  ini.list_cursor = nullptr;
  ini.match = nullptr;
  ini.line_cursor = nullptr;
  ini.flags &= static_cast<uint8_t>(~INI_MODIFIED);
}

int hex_digit(char c) {
  static const char digits[] = "0123456789ABCDEF";
  if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; i < 16; ++i)
    if (digits[i] == c) return i;
  return -1;
}

constexpr size_t HEX_DIGITS_MAX = 8;

// A token whose second character is 'x': hexadecimal from its third character on, at most 8
// digits, weighted from the right; a character that is no hex digit counts as -1 at its
// place. Arithmetic is modulo 2^32, as in a 32-bit register.
int32_t parse_hex(const char* tok, size_t len) {
  const size_t digits = std::min(len - 2, HEX_DIGITS_MAX);
  uint32_t v = 0;
  for (size_t i = 0; i < digits; ++i) v = v * 16 + static_cast<uint32_t>(hex_digit(tok[2 + i]));
  return static_cast<int32_t>(v);
}

// Any other token, as the run-time's decimal conversion reads it: an optional sign, then the
// digits up to the first other character ("7;irq" is 7, "abc" is 0); modulo 2^32 beyond.
int32_t parse_decimal(const char* tok, size_t len) {
  size_t i = 0;
  bool negative = false;
  if (len > 0 && (tok[0] == '+' || tok[0] == '-')) {
    negative = tok[0] == '-';
    i = 1;
  }
  uint32_t v = 0;
  for (; i < len && tok[i] >= '0' && tok[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(tok[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

}  // namespace

int ini_open(IniFile& ini, const char* name) {
  forget_buffer(ini);
  size_t name_len = std::strlen(name);
  // A cut name would name another file.
  if (name_len > INI_NAME_MAX) return 0;
  std::memcpy(ini.file_name, name, name_len + 1);

  FILE* f = dos_fopen(name, "rb");
  if (!f) return 0;
  std::vector<uint8_t> bytes;
  const bool whole = read_bounded(f, INI_MAX_BYTES, bytes);
  std::fclose(f);
  if (!whole) return 0;
  size_t length = bytes.size();
  char* text = static_cast<char*>(std::malloc(length + INI_SPARE));
  if (!text) return 0;
  if (length) std::memcpy(text, bytes.data(), length);
  text[length] = '\0';
  ini.text = text;
  ini.length = length;
  ini.capacity = length + INI_SPARE;
  return 1;
}

int ini_find_section(IniFile& ini, const char* name) {
  if (!ini.text) return 0;
  const char* end = ini.text + ini.length;
  size_t name_len = std::strlen(name);
  char* p = ini.text;
  while (p < end) {
    if (*p != '[') {
      ++p;
      continue;
    }
    char* header = p++;
    size_t i = 0;
    while (i < name_len && p < end && *p == name[i]) {
      ++p;
      ++i;
    }
    if (i < name_len || p >= end || *p != ']') continue;  // go on from where it failed
    while (p < end && *p != '\n') ++p;
    if (p < end) ++p;
    ini.section = p;
    ini.section_offset = static_cast<size_t>(header - ini.text);
    ini.match = header;
    return 1;
  }
  return 0;
}

int ini_find_key(IniFile& ini, const char* key) {
  if (!ini.text || !ini.section) return 0;
  const char* end = ini.text + ini.length;
  size_t key_len = std::strlen(key);
  char* p = ini.section;
  for (;; ++p) {
    if (p >= end || *p == '[') return 0;
    if (static_cast<size_t>(end - p) >= key_len && std::memcmp(p, key, key_len) == 0) break;
  }
  ini.match = p;
  p += key_len;
  while (p < end && *p != '=' && !is_line_end(*p)) ++p;
  ini.line_cursor = p;
  ini.value = (p < end && *p == '=') ? p + 1 : nullptr;
  ini.list_cursor = nullptr;
  return 1;
}

int ini_get_int(IniFile& ini, const char* key, int32_t* dest) {
  if (!ini_find_key(ini, key) || !ini.value) return 0;
  const char* end = ini.text + ini.length;
  char* p = ini.value;
  while (p < end && is_blank(*p)) ++p;
  const char* tok = p;
  while (p < end && !is_line_end(*p) && *p != ',' && !is_blank(*p)) ++p;
  size_t len = static_cast<size_t>(p - tok);
  while (p < end && is_blank(*p)) ++p;
  if (p < end && *p == ',') ++p;
  ini.list_cursor = p;

  if (len == 0) return 0;
  len = std::min(len, INI_TOKEN_MAX);  // the token holds its first 31 characters
  *dest = len >= 2 && tok[1] == 'x' ? parse_hex(tok, len) : parse_decimal(tok, len);
  return 1;
}

int ini_close(IniFile& ini) {
  int result = 1;
  if (ini.text && (ini.flags & INI_MODIFIED)) {
    FILE* f = dos_fopen(ini.file_name, "wb");
    if (!f) {
      result = 0;
    } else {
      // A short write is a failed save, not a success.
      if (std::fwrite(ini.text, 1, ini.length, f) != ini.length) result = 0;
      if (std::fclose(f) != 0) result = 0;
    }
  }
  forget_buffer(ini);
  return result;
}
