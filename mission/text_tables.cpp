#include "mission/text_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"

namespace text_tables {

namespace {

// The count of the first line's 8th and 9th characters; false when the line is shorter or
// they are not a number.
bool count_of(const char* first_line, int32_t* count) {
  // The line end is not one of the line's characters.
  if (std::strcspn(first_line, "\r\n") < 9) return false;
  *count = 0;
  bool any = false;
  for (int i = 7; i <= 8; ++i) {
    const char c = first_line[i];
    if (c >= '0' && c <= '9') {
      *count = *count * 10 + (c - '0');
      any = true;
    } else if (!(c == ' ' && !any)) {
      break;
    }
  }
  return any;
}

// Tables hold printable characters, tabs, line ends and DOS's end-of-file mark.
bool is_text(uint8_t c) { return c >= 32 || c == '\t' || c == '\n' || c == '\r' || c == 26; }

// Whether the line read into `line` goes on past it: a line longer than the table's lines. A
// line end that did not fit is taken, so a line just as long as the table's lines is whole.
bool goes_on(FILE* file, const char* line) {
  if (std::strchr(line, '\n')) return false;
  int next = std::fgetc(file);
  if (next == '\r') {
    next = std::fgetc(file);
    if (next != '\n' && next != EOF) std::ungetc(next, file);
    return false;
  }
  if (next == EOF || next == '\n') return false;
  std::ungetc(next, file);
  return true;
}

// Passes over the rest of a line longer than the table's lines, so that its tail is no row.
void skip_rest(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
  }
}

// How a row read into `line` stands. Every row of these tables ends at its ';': a number is
// ended by ',' or ';', so the last one of a row without its ';' would not be read. Before the
// ';' stand at least its table's first `fields` comma-separated fields; what follows it on the
// line is a remark.
enum class RowState { Whole, Early, Long };

RowState row_state(FILE* file, const char* line, int32_t fields) {
  const size_t end = std::strcspn(line, ";\r\n");
  if (line[end] != ';') return goes_on(file, line) ? RowState::Long : RowState::Early;
  int32_t held = end == 0 ? 0 : 1;
  for (size_t i = 0; i < end; ++i) held += line[i] == ',';
  return held < fields ? RowState::Early : RowState::Whole;
}

}  // namespace

int32_t Line_Count(const char* first_line) {
  int32_t count = 0;
  return count_of(first_line, &count) ? count : 0;
}

FILE* Open_Table(const char* name, bool counted, bool* unreadable) {
  // No table of a mission folder comes near this.
  constexpr size_t TABLE_BYTES_MAX = size_t(1) << 20;
  FILE* file = dos_fopen(name, "rb");
  if (!file) {
    // What is there but does not open is unreadable; dos_fopen has named what is not a file.
    const int reason = errno;
    if (dos_exists(name)) {
      if (reason != EISDIR && reason != ENODEV) con_printf("%s could not be read (%s)\n", name, std::strerror(reason));
      *unreadable = true;
    }
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  const char* wrong = nullptr;
  if (!read_bounded(file, TABLE_BYTES_MAX, bytes)) wrong = "is too long for a table";
  else if (std::ferror(file)) wrong = "could not be read";
  else if (!std::all_of(bytes.begin(), bytes.end(), is_text)) wrong = "is not text";
  else if (counted) {
    // The count's characters are all of the first line that matters.
    const std::string first(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 10));
    int32_t count = 0;
    if (!count_of(first.c_str(), &count)) wrong = "has no row count in its first line";
  }
  if (wrong || std::fseek(file, 0, SEEK_SET) != 0) {
    con_printf("%s %s\n", name, wrong ? wrong : "could not be read");
    std::fclose(file);
    *unreadable = true;
    return nullptr;
  }
  return file;
}

int32_t Read_Count(FILE* file, char* line, int size) {
  if (!Read_Line(file, line, size)) return 0;
  if (goes_on(file, line)) skip_rest(file);
  return Line_Count(line);
}

bool Read_Rows(FILE* file, const char* name, int32_t count, int32_t fields, char* line, int size,
               const std::function<bool(int32_t)>& row) {
  for (int32_t n = 1; n <= count;) {
    if (!Read_Line(file, line, size)) {
      con_printf("%s ends after %d of its %d rows\n", name, n - 1, count);
      return false;
    }
    if (line[0] == ';') {
      if (goes_on(file, line)) skip_rest(file);
      continue;
    }
    const RowState state = row_state(file, line, fields);
    if (state == RowState::Long) {
      con_printf("%s row %d of its %d is longer than %d characters\n", name, n, count, size - 1);
      return false;
    }
    if (state == RowState::Early) {
      con_printf("%s row %d of its %d ends early\n", name, n, count);
      return false;
    }
    if (goes_on(file, line)) skip_rest(file);
    if (!row(n)) {
      con_printf("%s row %d of its %d holds a number that is not 1 to 3 digits\n", name, n, count);
      return false;
    }
    ++n;
  }
  return true;
}

bool Read_Line(FILE* file, char* line, int size) {
  if (!file || !std::fgets(line, size, file)) {
    line[0] = 0;
    return false;
  }
  return true;
}

bool Short_Number(const char* line, int& at, const char* ends, int32_t* value) {
  int length = 0;
  while (length < 3 && line[at + length] >= '0' && line[at + length] <= '9') ++length;
  if (length == 0 || line[at + length] == 0 || !std::strchr(ends, line[at + length])) return false;
  int32_t v = 0;
  for (int i = 0; i < length; ++i) v = v * 10 + (line[at + i] - '0');
  *value = v;
  at += length;
  return true;
}

void Skip_To(const char* line, int& at, const char* chars) {
  while (line[at] != 0 && !std::strchr(chars, line[at])) ++at;
}

}  // namespace text_tables
