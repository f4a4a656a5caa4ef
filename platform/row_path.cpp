/*
 * Chooses which row path runs. processor_has_row_path asks the processor for each width, and
 * processor_row_path takes the widest it has. choose caps that by VD_ROWS, writing a line to
 * stderr and keeping the widest when the setting names no path or a path the processor lacks.
 * row_path_limit holds the result in a function-local static, so the setting is read and any
 * warning printed only on the first call.
 */
#include "platform/row_path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool processor_has_row_path(int width) {
  // Spans and the 16-byte path need no extra instructions, so they are always reported present.
  if (width == ROWS_SPANS || width == 16) return true;
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (width == 32) return __builtin_cpu_supports("avx2");
  if (width == 64)
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
#endif
  return false;
}

int processor_row_path() {
  for (int width : {64, 32})
    if (processor_has_row_path(width)) return width;
  return 16;
}

namespace {

// The path VD_ROWS names: 0 when it is not set, -1 when it names no path.
int path_of(const char* text) {
  if (!text || !*text) return 0;
  constexpr struct {
    const char* text;
    int width;
  } PATHS[] = {{"64", 64}, {"32", 32}, {"16", 16}, {"spans", ROWS_SPANS}};
  for (const auto& path : PATHS)
    if (std::strcmp(text, path.text) == 0) return path.width;
  return -1;
}

int choose() {
  const char* text = std::getenv("VD_ROWS");
  const int asked = path_of(text);
  const int widest = processor_row_path();
  if (asked == 0) return widest;
  if (asked < 0) {
    std::fprintf(stderr, "VD_ROWS=%s is not one of 64, 32, 16, spans: the %s path runs\n", text, row_path_name(widest));
    return widest;
  }
  if (!processor_has_row_path(asked)) {
    std::fprintf(stderr, "VD_ROWS=%s: the processor lacks the %s path; the %s path runs\n", text,
                 row_path_name(asked), row_path_name(widest));
    return widest;
  }
  return asked;
}

}  // namespace

// The max turns -1, a value naming no path, into 0, the same as unset.
int requested_row_path() { return std::max(path_of(std::getenv("VD_ROWS")), 0); }

int row_path_limit() {
  static const int limit = choose();
  return limit;
}

// The limit is at least 1, so spans passes any limit; for example, a limit of 32 refuses 64.
bool row_path_allowed(int width) { return width <= row_path_limit() && processor_has_row_path(width); }

const char* row_path_name(int width) {
  switch (width) {
    case 64: return "64-byte";
    case 32: return "32-byte";
    case 16: return "16-byte";
    case ROWS_SPANS: return "spans";
  }
  return "unknown";
}
