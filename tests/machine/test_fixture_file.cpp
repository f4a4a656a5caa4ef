// The tests' fixture files: one that cannot be written whole ends the test that writes it at
// once, rather than leave a program waiting on an input script that was never written.
#include "tests/support/fixture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What `write` throws, which must name the file; empty when it throws nothing.
template <typename Write>
std::string thrown_by(Write write) {
  try {
    write();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// A full disk (/dev/full takes no byte), a folder that does not exist, a data builder's writer
// that says it failed, and a file written whole.
TEST(FixtureFile, AFileThatCannotBeWrittenWholeStopsTheTest) {
  const std::string script = "0.1 type ab\n0.4 key Return down\n";
  const std::string said = "cannot write the test's file ";
  EXPECT_EQ(thrown_by([&] { vd_test::write_fixture("/dev/full", script); }), said + "/dev/full");
  EXPECT_EQ(thrown_by([&] { vd_test::write_fixture("/dev/full", script, true); }), said + "/dev/full");
  EXPECT_EQ(thrown_by([&] { vd_test::write_fixture_lines("/dev/full", {"0.1 key A down"}); }), said + "/dev/full");
  const fs::path dir = fresh_test_dir("vd_fixture");
  const fs::path missing = dir / "missing" / "script.txt";
  EXPECT_EQ(thrown_by([&] { vd_test::write_fixture(missing, script); }), said + missing.string());
  EXPECT_EQ(thrown_by([&] { vd_test::require_written(false, dir / "SCREENS"); }), said + (dir / "SCREENS").string());
  EXPECT_EQ(thrown_by([&] { vd_test::require_written(true, dir / "SCREENS"); }), "");
  vd_test::write_fixture(dir / "script.txt", script);
  vd_test::write_fixture(dir / "script.txt", "0.5 key A up\n", true);
  EXPECT_EQ(read_file(dir / "script.txt"), script + "0.5 key A up\n");
}
