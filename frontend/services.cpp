/*
 * Gives the display name of the input bound to a control, choosing the name table by the binding's
 * source.
 */
#include "frontend/services.h"

#include "platform/controls.h"

const char* Binding_Name(int32_t binding) {
  if (binding < 0 || binding >= NUM_BINDINGS) return "";
  const ControlBinding& b = controls.bindings[binding];
  // The movement and head keys drive axes from the keyboard whatever their source says.
  const bool movement = binding >= BIND_MOVE_RIGHT && binding <= BIND_HEAD_UP;
  auto pick = [&b](const char* const* table, int32_t size) -> const char* {
    // The code is checked against the table's size and for a null name, so the result is never
    // null.
    if (b.code < 0 || b.code >= size || !table[b.code]) return "";
    return table[b.code];
  };
  if (movement) return pick(key_names, 128);
  switch (b.source) {
    case SOURCE_MOUSE:
      return pick(mouse_button_names, 3);
    case SOURCE_JOYSTICK:
      return pick(joystick_button_names, 14);
    case SOURCE_PUCK:
      return pick(puck_button_names, 3);
    default:
      return pick(key_names, 128);
  }
}

