// Every test program runs with the hooks the program sets, so that a lower layer's calls up
// behave as in the game.
#include "game/startup.h"

namespace {
const bool hooks_installed = (install_hooks(), true);
}  // namespace
