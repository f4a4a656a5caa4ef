// The modem dialogues (see net/modem.h); modem_dial and modem_answer are declared with the
// link settings in net/net.h.
#include "net/modem.h"

#include <cstdio>
#include <cstring>

#include "machine/comkit.h"
#include "machine/machine.h"
#include "net/net.h"
#include "net/serial.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/video.h"

int32_t modem_text_row = 220;

namespace {

constexpr int32_t FIRST_ROW = 220, ROW_STEP = 15, TEXT_X = 240;
constexpr uint8_t TEXT_COLOUR = 47;
constexpr int32_t VERIFY_TIMEOUT_MS = 5000;
constexpr int32_t RESULT_WAIT_MS = 500;
constexpr int RESULT_LINE_CHARS = 80;
constexpr int32_t MINIMUM_RATE = 9600;
constexpr int32_t LINE_FEED_WAIT_MS = 50;
constexpr const char* FAILURES[] = {"NO DIAL TONE", "BUSY", "NO ANSWER", "NO CARRIER", "VOICE"};

void progress(const char* text) {
  draw_text_hi(text, TEXT_X, modem_text_row, TEXT_COLOUR);
  present_frame();
  modem_text_row += ROW_STEP;
}

void wait_one_second() {
  const int64_t end = machine_time_us() + 1000000;
  while (machine_time_us() < end && !machine_quit_requested()) rtl_delay(10);
}

bool begins(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

// ESC (or the window closing) gives up a wait.
bool escape_pressed() {
  poll_controls(&controls);
  return controls.bindings[BIND_EXIT_MISSION].state != 0 || machine_quit_requested();
}

// The port as the login screen's link settings give it.
bool open_port() {
  modem_text_row = FIRST_ROW;
  serial_com_index = link_com_port;
  serial_baud = link_baud;
  serial_open();
  return serial_port_open != 0;
}

// A failed call: an empty command line (it hangs up a modem still on line), then the port shut.
void hang_up_and_close() {
  hayes_send(serial_port, "", '\r');
  serial_close();
}

int wait_for_connection() {
  for (;;) {
    const int result = modem_read_result();
    if (result != 0) return result;
    if (escape_pressed()) return -1;
  }
}

}  // namespace

int modem_result_of_line(const char* line, int32_t* rate, const char** shown) {
  *shown = nullptr;
  for (const char* failure : FAILURES) {
    if (begins(line, failure)) {
      *shown = failure;
      return -2;
    }
  }
  if (!begins(line, "CONNECT")) return 0;
  int value = 0;
  if (std::sscanf(line, "CONNECT %d", &value) == 1 && value >= MINIMUM_RATE) {
    *rate = value;
    return 1;
  }
  *shown = "Baud Rate Below Minimum";
  return -1;
}

bool modem_verify() {
  progress("Please Wait, Verifying Modem");
  wait_one_second();
  hayes_set_timeout(VERIFY_TIMEOUT_MS);
  rtl_delay(100);
  hayes_send(serial_port, "AT", -1);
  rtl_delay(100);
  const int error = hayes_command(serial_port, "AT");
  if (error == 0) return true;
  char text[80];
  std::snprintf(text, sizeof text, "Unable to Verify Modem on COM %d, Error# %d", int(serial_com_index + 1), error);
  progress(text);
  wait_one_second();
  return false;
}

int modem_read_result() {
  if (comkit_carrier(serial_port)) {
    carrier_seen = 1;
  } else if (carrier_seen) {
    carrier_seen = 0;
    return -3;
  }
  char line[RESULT_LINE_CHARS + 1];
  if (hayes_read_line(serial_port, line, sizeof line, RESULT_WAIT_MS) == 0) return 0;
  int32_t rate = 0;
  const char* shown = nullptr;
  const int result = modem_result_of_line(line, &rate, &shown);
  if (result == 1) {
    modem_connect_rate = rate;
    // The report ends in CR LF and the line was handed over at its CR: the LF, a byte time
    // behind, would otherwise open the first frame of the call and spoil it.
    comkit_read_wait(serial_port, LINE_FEED_WAIT_MS);
  }
  if (shown) {
    progress(shown);
    wait_one_second();
  }
  return result;
}

int modem_dial() {
  if (!open_port()) return 0;
  if (!modem_verify()) {
    serial_close();
    return 0;
  }
  // The text box leaves blanks behind the number; a number of blanks only is none.
  char number[PHONE_NUMBER_CHARS + 2];
  std::snprintf(number, sizeof number, "%s", phone_number);
  for (size_t n = std::strlen(number); n > 0 && number[n - 1] == ' '; --n) number[n - 1] = 0;
  if (number[0] == 0) {
    progress("Invalid Phone Number");
    wait_one_second();
    // Closed like every other failure: only a port the login opened is closed later.
    serial_close();
    return 0;
  }
  char text[40];
  std::snprintf(text, sizeof text, "DIALING %s", number);
  progress(text);
  hayes_reset(serial_port);
  hayes_command(serial_port, modem_init_string);
  hayes_dial(serial_port, number);
  carrier_seen = 0;
  progress("Waiting for Connection");
  if (wait_for_connection() == 1) return 1;
  hang_up_and_close();
  return 0;
}

bool modem_answer() {
  if (!open_port()) return false;
  if (!modem_verify()) {
    serial_close();
    return false;
  }
  hayes_reset(serial_port);
  hayes_command(serial_port, modem_init_string);
  hayes_command(serial_port, "AT");
  progress("Waiting for Ring");
  bool rang = false;
  char line[RESULT_LINE_CHARS + 1];
  for (;;) {
    if (hayes_read_line(serial_port, line, sizeof line, RESULT_WAIT_MS) > 0 && begins(line, "RING")) {
      rang = true;
      break;
    }
    if (escape_pressed()) break;
  }
  if (!rang) {
    hang_up_and_close();
    progress("Error returned while waiting for ring");
    return false;
  }
  hayes_answer(serial_port);
  progress("Call Answered");
  carrier_seen = 0;
  progress("Waiting for Connection");
  if (wait_for_connection() == 1) {
    progress("CONNECTED");
    return true;
  }
  hang_up_and_close();
  progress("Error returned while waiting for connection");
  return false;
}
