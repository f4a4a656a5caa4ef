#pragma once
// Copying a start directory for a test's program run.
#include <filesystem>
#include <system_error>

namespace vd_test {

// Copies a start directory into `to` (made if missing). The disc's tracks, two thirds of the
// bytes, are hard links to the same files: the program only reads a disc, and the data builder
// replaces a file rather than writing into it, so a test that makes its own disc leaves the
// other copies' alone. Anything else that wrote into a copy's disc would change them all.
inline bool copy_start_dir(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return false;
  for (fs::directory_iterator entry(from, error); !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path target = to / entry->path().filename();
    if (entry->path().filename() != "disc" || !entry->is_directory()) {
      fs::copy(entry->path(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
      if (error) return false;
      continue;
    }
    fs::create_directories(target, error);
    for (fs::directory_iterator track(entry->path(), error); !error && track != fs::directory_iterator();
         track.increment(error)) {
      const fs::path link = target / track->path().filename();
      fs::remove(link, error);
      fs::create_hard_link(track->path(), link, error);
      if (error) fs::copy_file(track->path(), link, fs::copy_options::overwrite_existing, error);
      if (error) return false;
    }
    if (error) return false;
  }
  return !error;
}

}  // namespace vd_test
