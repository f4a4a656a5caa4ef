// Not built yet: the device is absent.
#include "machine/devices.h"

void keyboard_attach() {}
