// The multi-player login screen: the callsign, the choice of a network, serial, modem or
// single-player game, and on its second page the link options.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

class LoginScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  int32_t page = 1;  // 1 the games, 2 the link options

 private:
  void click(int32_t button);
  void show_page(int32_t n);
  void draw_page_1();
  void draw_page_2();
  void edit_callsign(const char* prompt);
  void edit_phone_number();
  void edit_init_string();
};

extern LoginScreen login_screen;
