// Whole-file writes that never leave a damaged file behind, for one file or a pair of files that
// must change together.
#pragma once

#include <cstddef>
#include <string>

// The temporary file a replacing write goes through: the same folder and name with the
// extension "$$$" ("C:\GAME\SAV2.SAV" -> "C:\GAME\SAV2.$$$").
std::string replacing_temp_name(const char* dos_name);

// Writes `size` bytes to `dos_name` (made or emptied), checks that every byte was written and
// commits them and the file's folder entry to the disk before the file is closed. False when
// any step fails; the file may then hold part of the bytes.
bool write_file_committed(const char* dos_name, const void* data, size_t size);

// Writes `size` bytes to the temporary file (write_file_committed), then renames it over
// `dos_name`. On any failure the temporary file is removed, an existing `dos_name` keeps its
// bytes, and false is returned.
bool write_file_replacing(const char* dos_name, const void* data, size_t size);

// One file of a pair: its name, the temporary its bytes are written to first, and the bytes.
struct FileWrite {
  const char* name;
  const char* temp;
  const void* data;
  size_t size;
};

// Writes two files as one change. Both temporaries are written and committed, then the first
// is renamed over its file and then the second. The first rename is the change: before it, any
// failure removes both temporaries and returns false with both files as they were. After it the
// result is true; should the second rename fail or never happen, settle_file_pair puts the
// second in place. `second_placed`, when given, tells whether the second is in place now.
bool write_file_pair(const FileWrite& first, const FileWrite& second, bool* second_placed = nullptr);

// Finishes or undoes a write_file_pair that stopped part-way, from the temporaries it left:
// while the first's temporary is there the change never happened and both temporaries go; once
// it is gone, the second's temporary is renamed over its file. After it, the pair is either the
// two old files or the two new ones.
void settle_file_pair(const char* first_temp, const char* second_name, const char* second_temp);
