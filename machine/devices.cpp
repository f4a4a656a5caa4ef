#include "machine/devices.h"
#include "machine/ipx.h"
#include "machine/pit.h"
#include "machine/soundkit.h"
#include "machine/uart.h"

void machine_attach_devices() {
  multiplex_attach();
  vga_attach();
  keyboard_attach();
  mouse_attach();
  rtc_attach();
  lcdbios_attach();
  gameport_attach();
  sixaxis_attach();
  headtracker_attach();  // after the keyboard: it may sit in front of its input listener
  soundcard_attach();
  cdrom_attach();  // after the sound card: its audio joins the card's output
  uart_attach();  // before the network card: under the lockstep every listener is up before any peer starts
  ipx_attach();
  pit_attach();
}
