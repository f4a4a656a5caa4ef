/*
 * Writes each entry followed by CR LF, through write_file; nothing else goes in.
 */
#include "tools/datagen.h"

namespace datagen {

bool write_dir_flt(const std::string& path, const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + "\r\n";
  return write_file(path, text);
}

}  // namespace datagen
