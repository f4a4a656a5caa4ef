// Writing a test's fixture files. A file that cannot be written whole (a full disk, a missing
// folder) ends the running test at once by an exception naming it, so that no program is left
// waiting on an input script that was never written.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vd_test {

// For a fixture that one of the data builder's writers put at `path`, by what the writer
// returned. Thrown rather than asserted, as write_fixture's failure is: an assertion inside a
// helper returns from the helper only, and the test would go on to run without its fixture.
inline void require_written(bool written, const std::filesystem::path& path) {
  if (!written) throw std::runtime_error("cannot write the test's file " + path.string());
}

// `bytes` as the whole file, or added to its end; false when it could not be written whole,
// for a caller (a benchmark) that reports rather than throws.
inline bool fixture_written(const std::filesystem::path& path, const std::string& bytes, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
  out.close();
  return bool(out);
}

// `bytes` as the whole file, or added to its end.
inline void write_fixture(const std::filesystem::path& path, const std::string& bytes, bool append = false) {
  require_written(fixture_written(path, bytes, append), path);
}

// Lines, each ended by "\n".
inline void write_fixture_lines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  write_fixture(path, text);
}

}  // namespace vd_test
