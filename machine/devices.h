// The devices of the stand-in PC. machine_init attaches every device afresh: each claims its
// ports, real-mode interrupts and memory and resets its state to power-on.
#pragma once

void machine_attach_devices();

void vga_attach();       // video BIOS, VGA registers, video memory and scan-out
void keyboard_attach();  // keyboard controller (port 60h, IRQ 1 on int 9)
void mouse_attach();     // mouse driver (int 33h)
void rtc_attach();       // real-time clock (ports 70h/71h, IRQ 8 on int 70h), interrupt masks
void lcdbios_attach();   // the LCD glasses' video-BIOS extension, when the settings ask for it
void gameport_attach();  // game port 201h
void sixaxis_attach();   // the six-axis controller's driver, when the settings ask for it
void headtracker_attach();  // the head tracker's driver on int 33h, when the settings ask for it
void multiplex_attach();  // int 2Fh, shared by resident drivers by AH
void cdrom_attach();
void ipx_attach();       // the network card and its IPX driver (int 2Fh AH = 7Ah, int 7Ah)     // the CD drive and its extensions on int 2Fh, when VD_CD names a disc
