/*
 * Reads a unit's part layout file: a little-endian record count, then records of twelve 32-bit
 * words, three for the position and nine for the orientation, axis by axis. Open comes first.
 * Read_Pivot must precede Read_Part, since Read_Part subtracts the pivot that Read_Pivot stores.
 * Problems go to the console once per path, and reading goes on with whatever the file held.
 */
#include "units/layout.h"

#include <set>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/startup.h"

namespace {

// Entry of the data-directory table that holds the bot files.
constexpr int BOT_DATA_DIR = 3;
constexpr int RECORD_WORDS = 12;
// A turn's matrix holds nothing beyond 1.0, with a little room for rounding.
constexpr int32_t ORIENTATION_WORD_LIMIT = 1024 + 64;

// Each axis of a turn is a unit vector: none is zero and no word goes past 1.0.
bool is_orientation(const int32_t words[RECORD_WORDS]) {
  // Words 3..11 are the three axes. An axis of three zeros fails, and any word beyond ±1088 fails.
  for (int axis = 0; axis < 3; ++axis) {
    const int32_t* w = words + 3 + 3 * axis;
    if (w[0] == 0 && w[1] == 0 && w[2] == 0) return false;
    for (int i = 0; i < 3; ++i)
      if (w[i] < -ORIENTATION_WORD_LIMIT || w[i] > ORIENTATION_WORD_LIMIT) return false;
  }
  return true;
}

void store_record(ModelPart& part, const int32_t words[RECORD_WORDS], int got, FixVector pivot) {
  int32_t* position[3] = {&part.offset.x, &part.offset.y, &part.offset.z};
  const int32_t pivot_words[3] = {pivot.x, pivot.y, pivot.z};
  // Only the words actually read overwrite fields. If a record yields only 2 words, offset x and y
  // change, while z and the whole orientation keep their old values.
  for (int i = 0; i < 3 && i < got; ++i) *position[i] = fixmath_detail::wrap_sub(words[i], pivot_words[i]);
  FixMatrix& m = part.local_orientation;
  int32_t* orientation[9] = {&m.axis0.x, &m.axis0.y, &m.axis0.z, &m.axis1.x, &m.axis1.y,
                             &m.axis1.z, &m.axis2.x, &m.axis2.y, &m.axis2.z};
  // Word i fills the matrix cell i - 3, row by row.
  for (int i = 3; i < RECORD_WORDS && i < got; ++i) *orientation[i - 3] = words[i];
}

}  // namespace

PartLayoutFile::~PartLayoutFile() {
  // The file stays open for the object's lifetime and is closed only here.
  if (file_) std::fclose(file_);
}

bool PartLayoutFile::Open(const char* name) {
  // The path is the bot data directory and the name joined by a backslash.
  path_ = data_dirs[BOT_DATA_DIR] + "\\" + name;
  file_ = dos_fopen(path_.c_str(), "rb");
  // On failure the count stays 0.
  if (!file_) return false;
  uint8_t bytes[4];
  const bool counted = std::fread(bytes, 1, 4, file_) == 4;
  count_ = counted ? le::get_i32(bytes) : 0;
  // A short or negative count is reported, yet Open still returns true. A negative count_ is kept
  // as it is, for readers to bound.
  if (!counted) Report("ends before its record count", 0);
  else if (count_ < 0) Report("has a negative record count", 0);
  return true;
}

void PartLayoutFile::Report(const char* what, int record) {
  // Every unit of a kind reads its layout: one line a file is enough.
  static std::set<std::string> reported;
  // The set is keyed by path, so only the first problem found in a file is printed; later ones,
  // even about other records, are dropped.
  if (!reported.insert(path_).second) return;
  // Record 0 marks a problem with the file as a whole, printed without a number.
  if (record > 0) con_printf("%s %s %d\n", path_.c_str(), what, record);
  else con_printf("%s %s\n", path_.c_str(), what);
}

int PartLayoutFile::Read_Record(int32_t words[RECORD_WORDS]) {
  int got = 0;
  uint8_t bytes[4];
  while (file_ && got < RECORD_WORDS && std::fread(bytes, 1, 4, file_) == 4) words[got++] = le::get_i32(bytes);
  // The counter rises on every call, even one that reads nothing, so reported record numbers count
  // calls.
  ++records_read_;
  if (file_ && got < RECORD_WORDS) Report("ends inside record", records_read_);
  else if (file_ && !is_orientation(words)) Report("holds no orientation in record", records_read_);
  return got;
}

void PartLayoutFile::Read_Pivot(ModelPart& body) {
  int32_t words[RECORD_WORDS];
  const int got = Read_Record(words);
  store_record(body, words, got, zero_vector);
  // With a zero pivot the body's offset is the file's own position words, or its earlier offset
  // where the file ran short.
  pivot_ = body.offset;
}

void PartLayoutFile::Read_Part(ModelPart& part) {
  int32_t words[RECORD_WORDS];
  const int got = Read_Record(words);
  store_record(part, words, got, pivot_);
}

void PartLayoutFile::Read_Unpivoted(ModelPart& part) {
  int32_t words[RECORD_WORDS];
  const int got = Read_Record(words);
  store_record(part, words, got, zero_vector);
}
