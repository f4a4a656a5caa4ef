// The control bindings record and its settings file.
#pragma once

struct Controls {};

extern Controls controls;

void init_controls(Controls* record);
void close_controls(Controls* record);
