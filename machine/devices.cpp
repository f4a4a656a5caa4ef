#include "machine/devices.h"

void machine_attach_devices() {
  vga_attach();
  keyboard_attach();
  mouse_attach();
}
