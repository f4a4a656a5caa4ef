#pragma once
// The starter data for tests. Building it takes seconds (about a minute under the sanitizers),
// so the tests of one build share a copy made once by the builder and made again whenever the
// builder program is relinked; each test gets its own copy to change as it likes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/datagen.h"
#include "tests/support/fixture_file.h"
#include "tests/support/start_dir.h"

namespace vd_test {

// The builder's time and size name the data it makes: any change to what writes the starter
// data relinks the builder.
inline std::string starter_builder_stamp() {
  struct stat st {};
  const std::string builder = std::string(VD_TEST_BINARY_DIR) + "/vdbuild";
  if (::stat(builder.c_str(), &st) != 0) return {};
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size);
}

// Puts a fresh copy of the starter data in `dir` (made if missing).
inline bool install_starter_data(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const std::string stamp = starter_builder_stamp();
  if (stamp.empty()) return datagen::build_starter_data(dir.string());
  const fs::path cache = fs::path(VD_TEST_BINARY_DIR) / "starter-cache";
  const std::string stamp_file = cache.string() + ".stamp";

  const int lock = ::open((cache.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock < 0) return datagen::build_starter_data(dir.string());
  ::flock(lock, LOCK_EX);  // released when the descriptor closes
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};

  std::ifstream in(stamp_file);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code error;
  if (kept != stamp || !fs::is_directory(cache)) {
    fs::remove(stamp_file, error);
    fs::remove_all(cache, error);
    const fs::path fresh = cache.string() + ".new";
    fs::remove_all(fresh, error);
    if (!datagen::build_starter_data(fresh.string())) return false;
    fs::rename(fresh, cache, error);
    if (error) return false;
    vd_test::write_fixture(stamp_file, stamp);
  }
  return copy_start_dir(cache, dir);
}

}  // namespace vd_test
