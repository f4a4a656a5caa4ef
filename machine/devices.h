// The devices of the stand-in PC. machine_init attaches every device afresh: each claims its
// ports, real-mode interrupts and memory and resets its state to power-on.
#pragma once

void machine_attach_devices();

void vga_attach();       // video BIOS, VGA registers, video memory and scan-out
void keyboard_attach();  // keyboard controller (port 60h, IRQ 1 on int 9)
void mouse_attach();     // mouse driver (int 33h)
