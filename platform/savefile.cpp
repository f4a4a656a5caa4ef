#include "platform/savefile.h"

#include <cstdio>

#include "machine/dosfs.h"

namespace {

// Writes every file to its temporary, then renames them over their files in order. Each is
// committed before any rename: a rename must never put a name to bytes the disk does not yet
// hold. The first rename is the change itself; until it is done every temporary is removed on
// failure, the later ones first, so that a stop part-way never leaves a later temporary
// without the first's (settle_file_pair would take it for a finished change).
bool write_through_temps(const FileWrite* files, size_t count, bool* rest_placed) {
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) ok = write_file_committed(files[i].temp, files[i].data, files[i].size);
  if (ok && dos_rename(files[0].temp, files[0].name) == 0) {
    // A later rename that fails is settled when the files are next read.
    bool placed = true;
    for (size_t i = 1; i < count; ++i) placed = dos_rename(files[i].temp, files[i].name) == 0 && placed;
    if (rest_placed) *rest_placed = placed;
    return true;
  }
  for (size_t i = count; i-- > 0;) dos_remove(files[i].temp);
  if (rest_placed) *rest_placed = false;
  return false;
}

}  // namespace

std::string replacing_temp_name(const char* dos_name) {
  std::string name = dos_name;
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return name + ".$$$";
}

bool write_file_committed(const char* dos_name, const void* data, size_t size) {
  FILE* f = dos_fopen(dos_name, "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (dos_commit(f, dos_name) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool write_file_replacing(const char* dos_name, const void* data, size_t size) {
  const std::string temp = replacing_temp_name(dos_name);
  const FileWrite file{dos_name, temp.c_str(), data, size};
  return write_through_temps(&file, 1, nullptr);
}

bool write_file_pair(const FileWrite& first, const FileWrite& second, bool* second_placed) {
  const FileWrite files[2] = {first, second};
  return write_through_temps(files, 2, second_placed);
}

void settle_file_pair(const char* first_temp, const char* second_name, const char* second_temp) {
  if (dos_exists(first_temp)) {
    // The second goes first: left alone, it would be put in place by the next settle.
    if (dos_exists(second_temp)) dos_remove(second_temp);
    dos_remove(first_temp);
  } else if (dos_exists(second_temp)) {
    dos_rename(second_temp, second_name);
  }
}
