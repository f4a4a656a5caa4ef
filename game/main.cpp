// The program: start-up, the front end's main loop, shut-down.
#include "frontend/frontend.h"
#include "game/startup.h"
#include "machine/machine.h"

int main(int argc, char** argv) {
  machine_init(machine_settings_from_env());
  if (!machine_input_script_ok()) {
    machine_shutdown();
    return 2;
  }
  // Closing the window (or the machine's quit time) leaves through the front end's own
  // quit, so shut-down runs and the settings are saved.
  machine_set_quit_hook([] { quit_game = 1; });
  install_hooks();

  start_up(argc, argv);
  if (machine_quit_requested()) quit_game = 1;
  while (!quit_game) Front_End_Tick();
  shut_down();
  rtl_exit(0);
}
