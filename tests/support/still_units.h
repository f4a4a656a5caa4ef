// Units of scenes that are not about the AI stand where they are put: every line of every bot
// script is a long pause, which also keeps their target search off.
#pragma once

#include "objects/ai.h"

namespace stillunits {

inline void Hold_Units() {
  for (BotScriptLine& l : bot_scripts) l = {SCRIPT_PATROL_WAIT, 1 << 30, 0};
}

inline void Release_Units() { scripts_reset(); }

}  // namespace stillunits
