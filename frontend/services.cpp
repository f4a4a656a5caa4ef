#include "frontend/services.h"

#include "platform/controls.h"

// Until the controls screen names the inputs themselves, a binding shows its own name.
const char* Binding_Name(int32_t binding) {
  if (binding < 0 || binding >= NUM_BINDINGS) return "";
  return binding_names[binding];
}

