// The data builder's command line, run as the built program: its options print or refuse and
// never become the name of a folder it fills.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

// Runs vdbuild with one argument in `dir`, keeping what it prints on each stream.
Outcome run_vdbuild(const fs::path& dir, const std::string& argument) {
  const std::string command = "cd '" + dir.string() + "' && '" VD_TEST_BINARY_DIR "/vdbuild' '" + argument +
                              "' 2>'" + (dir / "..err").string() + "'";
  Outcome o;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) o.out.append(buffer, n);
  const int status = pclose(pipe);
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(dir / "..err", std::ios::binary);
  o.err.assign(std::istreambuf_iterator<char>(err), {});
  fs::remove(dir / "..err");
  return o;
}

bool starts_with_usage(const std::string& text) { return text.rfind("usage: vdbuild ", 0) == 0; }

TEST(VdbuildOptions, HelpPrintsTheUsageAndUnknownOptionsAreRefusedWritingNothing) {
  struct Case {
    const char* argument;
    int exit_code;
    bool usage_on_stdout;
  } cases[] = {
      {"--help", 0, true}, {"-h", 0, true}, {"--version", 2, false}, {"-x", 2, false}, {"-", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const fs::path dir = fresh_test_dir("vd_vdbuild");
    const Outcome o = run_vdbuild(dir, c.argument);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_TRUE(starts_with_usage(c.usage_on_stdout ? o.out : o.err)) << o.out << o.err;
    EXPECT_TRUE((c.usage_on_stdout ? o.err : o.out).empty()) << o.out << o.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "something was written for " << c.argument;
  }
}

// The one option that does work still prints the mission table, and writes nothing either.
TEST(VdbuildOptions, MissionsStillPrintsTheTable) {
  const fs::path dir = fresh_test_dir("vd_vdbuild");
  const Outcome o = run_vdbuild(dir, "--missions");
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out.rfind("# The starter missions\n", 0), 0u) << o.out;
  EXPECT_TRUE(o.err.empty()) << o.err;
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
