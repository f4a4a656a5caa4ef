// Not built yet: no bindings are read or written.
#include "platform/controls.h"

Controls controls;

void init_controls(Controls*) {}
void close_controls(Controls*) {}
