// The tests' fixture files: one that cannot be written whole ends the test that writes it at
// once, rather than leave a program waiting on an input script that was never written.
#include "tests/support/fixture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

// A full disk (/dev/full takes no byte), a folder that does not exist, and a file written whole.
TEST(FixtureFile, AFileThatCannotBeWrittenWholeStopsTheTest) {
  const std::string script = "0.1 type ab\n0.4 key Return down\n";
  EXPECT_THROW(vd_test::write_fixture("/dev/full", script), std::runtime_error);
  EXPECT_THROW(vd_test::write_fixture("/dev/full", script, true), std::runtime_error);
  EXPECT_THROW(vd_test::write_fixture_lines("/dev/full", {"0.1 key A down"}), std::runtime_error);
  const fs::path dir = fresh_test_dir("vd_fixture");
  EXPECT_THROW(vd_test::write_fixture(dir / "missing" / "script.txt", script), std::runtime_error);
  vd_test::write_fixture(dir / "script.txt", script);
  vd_test::write_fixture(dir / "script.txt", "0.5 key A up\n", true);
  EXPECT_EQ(read_file(dir / "script.txt"), script + "0.5 key A up\n");
}
