#include "platform/savefile.h"

#include <cstdio>

#include "machine/dosfs.h"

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
  // Committed first: a rename must never put a name to bytes the disk does not yet hold.
  if (write_file_committed(temp.c_str(), data, size) && dos_rename(temp.c_str(), dos_name) == 0) return true;
  dos_remove(temp.c_str());
  return false;
}
