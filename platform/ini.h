// Reader for INI-style text files (the sound card's "hmiset.cfg"). The whole file is held in
// memory; sections and keys are found by plain text search and values are read as decimal or
// hexadecimal integers.
//
// Text format: a header is '[' name ']' and the rest of its line; the section's body runs from
// the next line to the next '['. A key line is the key's name, optional text, '=' and the
// value. A value is one token: leading blanks are skipped and the token ends at a line end
// (CR or LF), a comma, a blank or a tab. Nothing is read beyond the text's length.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t INI_MODIFIED = 0x80;  // `flags` bit: the text must be written back on close
constexpr size_t INI_NAME_MAX = 127;
constexpr size_t INI_SPARE = 1024;      // room left in the buffer after the text
constexpr size_t INI_TOKEN_MAX = 31;
// A settings text far larger than any the game reads (or one that never ends) is not opened.
constexpr size_t INI_MAX_BYTES = 1 << 20;

struct IniFile {
  uint8_t flags = 0;
  char file_name[INI_NAME_MAX + 1] = {};
  char* text = nullptr;            // heap; `length` bytes of text and a terminating NUL
  size_t length = 0;
  size_t capacity = 0;             // length + INI_SPARE
  char* section = nullptr;         // first byte after the current section's header line
  size_t section_offset = 0;       // offset of that header's '[' in the text
  char* value = nullptr;           // first character after the current key's '=', or null
  char* list_cursor = nullptr;     // inside the value: just after the last token read
  char* match = nullptr;           // the last header or key matched
  char* line_cursor = nullptr;     // where the last key's line scan stopped ('=' or line end)
};

// Reads the whole file (a DOS name) into a new buffer. 1 on success; 0 when the file cannot
// be opened or read whole, holds more than INI_MAX_BYTES, its name is too long, or no memory
// is left (nothing stays held).
int ini_open(IniFile& ini, const char* name);

// Makes the first section whose header is exactly [name] current. 1 when found; 0 otherwise
// (the current section stays as it was).
int ini_find_section(IniFile& ini, const char* name);

// Finds the first occurrence of `key` in the current section and points `value` after the
// '=' of its line (null when the line has none). 1 when the key was found; 0 otherwise.
int ini_find_key(IniFile& ini, const char* key);

// Reads the key's value token (its first 31 characters) as a number: hexadecimal when its
// second character is 'x' (the digits after it, at most 8), else decimal as the run-time
// reads it (optional sign and the digits up to the first other character, so "7;irq" is 7).
// 1 and `*dest` set when the key has a non-empty token; 0 and `*dest` untouched when the key
// is missing or has no value.
int ini_get_int(IniFile& ini, const char* key, int32_t* dest);

// Writes the text back when it was modified, frees the buffer. 1 on success; 0 when the
// write-back failed (the buffer is freed all the same).
int ini_close(IniFile& ini);
