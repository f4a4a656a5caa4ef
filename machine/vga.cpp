// Not built yet: the device is absent.
#include "machine/devices.h"

void vga_attach() {}
