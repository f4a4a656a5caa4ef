// The serial and modem link settings the login screen edits, and the modem dialogues, which
// have no modem driver to talk to here.
#include <cstdio>
#include <cstring>

#include "machine/machine.h"
#include "net/net.h"
#include "platform/font.h"
#include "platform/video.h"

int32_t link_com_port = 1;
int32_t link_baud = 19200;
char modem_init_string[MODEM_INIT_CHARS + 2];
char phone_number[PHONE_NUMBER_CHARS + 2];
int32_t solo_game = 0;
int32_t last_player_id = 0;

namespace {
constexpr uint8_t PROGRESS_COLOUR = 47;
constexpr int PROGRESS_X = 240, PROGRESS_Y = 220;
constexpr int NO_MODEM_ERROR = 1;

const bool settings_set = [] {
  link_settings_reset();
  return true;
}();

// The modem check's failure: no driver answers on the port.
bool modem_verify() {
  char line[80];
  std::snprintf(line, sizeof line, "Unable to Verify Modem on COM %d, Error# %d", int(link_com_port + 1),
                NO_MODEM_ERROR);
  draw_text_hi(line, PROGRESS_X, PROGRESS_Y, PROGRESS_COLOUR);
  present_frame();
  const int32_t start = rtl_clock();
  while (rtl_clock() - start < CLOCKS_PER_SECOND && !machine_quit_requested()) rtl_delay(10);
  return false;
}
}  // namespace

int modem_dial() { return modem_verify() ? 1 : 0; }
bool modem_answer() { return modem_verify(); }

void link_settings_reset() {
  link_com_port = 1;
  link_baud = 19200;
  std::snprintf(modem_init_string, sizeof modem_init_string, "%-20s", "ATZ");
  std::snprintf(phone_number, sizeof phone_number, "%-13s", "555-0100");
  solo_game = 0;
  last_player_id = 0;
}
