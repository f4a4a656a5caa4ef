// Every test program runs with the hooks the program sets, so that a lower layer's calls up
// behave as in the game.
#include <gtest/gtest.h>

#include "game/startup.h"
#include "platform/row_path.h"

namespace {
const bool hooks_installed = (install_hooks(), true);

// A run asked to test a row path (VD_ROWS) the processor lacks skips every test, saying so,
// rather than test the widest path it has once more.
class RowPathCheck : public testing::Environment {
 public:
  void SetUp() override {
    const int asked = requested_row_path();
    if (asked && !processor_has_row_path(asked))
      GTEST_SKIP() << "the processor lacks the " << row_path_name(asked) << " row path (VD_ROWS)";
  }
};
testing::Environment* const row_path_check = testing::AddGlobalTestEnvironment(new RowPathCheck);
}  // namespace
