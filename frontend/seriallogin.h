// The serial login: two machines on a cable (or a modem line) send each other a login frame
// with their name and a login byte until each has heard the other, then both order the two
// entries alike, take ids 0 and 1 and go on to the setup screen over the serial link.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

// The login frame: type 9, the login byte, the 18 name bytes and one unfilled byte.
constexpr int LOGIN_FRAME_BYTES = 21;
constexpr uint8_t LOGIN_FRAME_TYPE = 9;

class SerialLoginScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // One received frame of `length` bytes: a login from a machine not heard yet adds it to the
  // roster (one peer at most). True when it added an entry.
  bool Take_Login_Frame(const uint8_t* frame, int length);
  // Sorts the roster's entries the same way on both machines: by the first byte of the name,
  // larger first, then by the login byte, larger first.
  static void Order_Entries();
  // The own login frame from roster entry 0.
  static void Build_Login_Frame(uint8_t* frame);

  int32_t counter = 0;

 private:
  void fail();
};

extern SerialLoginScreen serial_login_screen;
