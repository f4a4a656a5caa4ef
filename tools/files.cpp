#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/datagen.h"

namespace datagen {

bool write_file(const std::string& path, const std::string& bytes) {
  std::error_code error;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  // A new file in place of the old, not written through it: a name that shares its file with
  // others (a hard link) leaves theirs as they were.
  std::filesystem::remove(path, error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string dos_name_of_host_path(const std::string& host_path) {
  std::string absolute = std::filesystem::absolute(host_path).lexically_normal().string();
  std::string dos = "C:";
  for (char c : absolute) dos.push_back(c == '/' ? '\\' : c);
  if (dos.size() > 3 && dos.back() == '\\') dos.pop_back();
  return dos;
}

}  // namespace datagen
