#include "units/layout.h"

#include <string>

#include "machine/dosfs.h"
#include "platform/bytes.h"
#include "platform/startup.h"

namespace {

// Entry of the data-directory table that holds the bot files.
constexpr int BOT_DATA_DIR = 3;
constexpr int RECORD_WORDS = 12;

void store_record(ModelPart& part, const int32_t words[RECORD_WORDS], int got, FixVector pivot) {
  int32_t* position[3] = {&part.offset.x, &part.offset.y, &part.offset.z};
  const int32_t pivot_words[3] = {pivot.x, pivot.y, pivot.z};
  for (int i = 0; i < 3 && i < got; ++i) *position[i] = fixmath_detail::wrap_sub(words[i], pivot_words[i]);
  FixMatrix& m = part.local_orientation;
  int32_t* orientation[9] = {&m.axis0.x, &m.axis0.y, &m.axis0.z, &m.axis1.x, &m.axis1.y,
                             &m.axis1.z, &m.axis2.x, &m.axis2.y, &m.axis2.z};
  for (int i = 3; i < RECORD_WORDS && i < got; ++i) *orientation[i - 3] = words[i];
}

}  // namespace

PartLayoutFile::~PartLayoutFile() {
  if (file_) std::fclose(file_);
}

bool PartLayoutFile::Open(const char* name) {
  const std::string path = data_dirs[BOT_DATA_DIR] + "\\" + name;
  file_ = dos_fopen(path.c_str(), "rb");
  if (!file_) return false;
  uint8_t bytes[4];
  count_ = std::fread(bytes, 1, 4, file_) == 4 ? le::get_i32(bytes) : 0;
  return true;
}

int PartLayoutFile::Read_Record(int32_t words[RECORD_WORDS]) {
  int got = 0;
  uint8_t bytes[4];
  while (file_ && got < RECORD_WORDS && std::fread(bytes, 1, 4, file_) == 4) words[got++] = le::get_i32(bytes);
  return got;
}

void PartLayoutFile::Read_Pivot(ModelPart& body) {
  int32_t words[RECORD_WORDS];
  const int got = Read_Record(words);
  store_record(body, words, got, zero_vector);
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
