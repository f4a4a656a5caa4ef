// Part layout files (".ebt"): where a unit's parts sit relative to its origin. Each class
// that uses one reads it once in its constructor, in an order of records fixed by the class:
// first the body's record (the pivot), then its parts', each made relative to the pivot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "objects/modelpart.h"

class PartLayoutFile {
 public:
  PartLayoutFile() = default;
  ~PartLayoutFile();
  PartLayoutFile(const PartLayoutFile&) = delete;
  PartLayoutFile& operator=(const PartLayoutFile&) = delete;

  // Opens "<bot data directory>\<name>" and reads the record count; false when the file
  // cannot be opened (the parts then keep their placements). A file that ends before a record
  // its reader takes, or whose record holds no orientation, is named on the console once a
  // run; its reader goes on with what it holds.
  bool Open(const char* name);
  // The record count the file claims; readers bound it by their own part counts.
  int32_t Count() const { return count_; }
  // The next record into the body's offset and local orientation; it becomes the pivot.
  void Read_Pivot(ModelPart& body);
  // The next record into a part, its position made relative to the pivot. Fields past the
  // end of the file keep the values they had.
  void Read_Part(ModelPart& part);
  // The next record into a part as the file holds it, for readers whose pivot comes later.
  void Read_Unpivoted(ModelPart& part);

 private:
  // Reads the 12 words of a record; returns how many of them the file still held.
  int Read_Record(int32_t words[12]);

  // The console line for what is wrong with the file, the first time this run.
  void Report(const char* what, int record);

  FILE* file_ = nullptr;
  std::string path_;
  int records_read_ = 0;
  int32_t count_ = 0;
  FixVector pivot_ = zero_vector;
};
