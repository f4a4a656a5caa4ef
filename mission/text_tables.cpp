#include "mission/text_tables.h"

#include <cstring>

#include "machine/machine.h"

namespace text_tables {

int32_t Line_Count(const char* first_line) {
  // The line end is not one of the line's characters.
  if (std::strcspn(first_line, "\r\n") < 9) return 0;
  int32_t count = 0;
  bool any = false;
  for (int i = 7; i <= 8; ++i) {
    const char c = first_line[i];
    if (c >= '0' && c <= '9') {
      count = count * 10 + (c - '0');
      any = true;
    } else if (!(c == ' ' && !any)) {
      break;
    }
  }
  return count;
}

void Report_Short_Table(const char* name, int32_t rows, int32_t count) {
  con_printf("%s ends after %d of its %d rows\n", name, rows, count);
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
