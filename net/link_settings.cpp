// The serial and modem link settings the login screen edits.
#include <cstdio>
#include <cstring>

#include "net/net.h"

int32_t link_com_port = 1;
int32_t link_baud = 19200;
char modem_init_string[MODEM_INIT_CHARS + 2];
char phone_number[PHONE_NUMBER_CHARS + 2];
int32_t solo_game = 0;
int32_t last_player_id = 0;

namespace {
// Calls link_settings_reset while this file's statics are initialized, so the settings start with
// their values without an explicit call.
const bool settings_set = [] {
  link_settings_reset();
  return true;
}();
}  // namespace

void link_settings_reset() {
  link_com_port = 1;
  link_baud = 19200;
  // Pads with spaces to 20 characters (the number below to 13); snprintf cuts at the buffer size
  // and always ends with a zero.
  std::snprintf(modem_init_string, sizeof modem_init_string, "%-20s", "ATZ");
  std::snprintf(phone_number, sizeof phone_number, "%-13s", "555-0100");
  solo_game = 0;
  last_player_id = 0;
}
