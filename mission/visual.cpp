// Display visuals: switching the video mode and output device during a mission, and reloading
// every picture and bitmap library that depends on the resolution.
#include "mission/visual.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/campaign_state.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/sound.h"
#include "mission/netduty.h"
#include "mission/player.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/lcd.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/stereo.h"
#include "render/bitmaps.h"
#include "render/sky.h"

uint8_t* sky_image = nullptr;
PackedImage cockpit_image;
uint8_t tactical_picture[TACTICAL_PICTURE_BYTES];
int32_t lcd_glasses_started = 0;

namespace {

// The page the glasses are started on: one entry, its start word 0.
LcdPageEntry lcd_page = {};

constexpr int32_t HMD_DEVICE = 1, STEREO_DEVICE = 2, LCD_DEVICE = 3;
constexpr int32_t LCD_MESSAGE_FRAMES = 40;
// The stereo driver's set-up for the mission: black and white colours and its flip mode.
constexpr int32_t STEREO_BLACK = 0, STEREO_WHITE = 6, STEREO_MODE = 20;
// The second eye's image follows the first 320x200 one.
constexpr int SECOND_EYE_OFFSET = 65536;

// Decides which visuals the NEXT_VISUAL cycle may land on. Flat VGA 0 is always available, and
// SVGA 4 only while hi_res_locked is 0. Visuals 1, 2, 3 and 5 need display_device to name their
// device, and any other number is never available.
bool available(int32_t visual) {
  switch (visual) {
    case 0: return true;
    case 1: return display_device == HMD_DEVICE;
    case 2:
    case 3: return display_device == STEREO_DEVICE;
    case 4: return hi_res_locked == 0;
    case 5: return display_device == LCD_DEVICE;
    default: return false;
  }
}

// Only the stereo driver and the LCD glasses have anything to shut down. The glasses are stopped
// only if lcd_start actually ran, which the flag records, so the fallback to flat VGA in
// Set_Visual stops nothing.
void stop_device(int32_t visual) {
  if (visual == 2 || visual == 3) {
    stereo_enable(0);
    stereo_shutdown();
  } else if (visual == 5 && lcd_glasses_started) {
    lcd_stop();
    lcd_glasses_started = 0;
  }
}

// sky_image stands for the whole set, since load_resources loads all of it together. A null sky
// therefore means nothing is loaded, and a second call does nothing. The cockpit is reset so that
// the freed pointer is not kept.
void free_resources() {
  if (sky_image) {
    std::free(sky_image);
    sky_image = nullptr;
    std::free(cockpit_image.data);
    cockpit_image = PackedImage{};
    free_bitmap_libraries();
  }
}

// 320x400 interleaved eyes: the head-mounted display and the LCD glasses.
void start_interleaved() {
  sky_parallax = 0;
  shift_parallax = 0;
  svga_mode = 0;
  set_graphics_mode(0);
  set_unchained_400();
  second_eye_buffer = frame_memory + SECOND_EYE_OFFSET;
  view_mode = 1;
}

// The driver is initialised before its parameters are read back. Only fast_clock is changed: 1 for
// visual 2, 0 for visual 3. Enabling comes last, after the mode is set.
void start_stereo_driver(int32_t visual) {
  svga_mode = 0;
  stereo_init();
  StereoParams params{};
  stereo_get_params(&params);
  params.fast_clock = visual == 2 ? 1 : 0;
  stereo_set_params(&params);
  stereo_set_black(STEREO_BLACK);
  stereo_set_white(STEREO_WHITE);
  stereo_set_mode(STEREO_MODE);
  stereo_enable(1);
  second_eye_buffer = frame_memory + SECOND_EYE_OFFSET;
  view_mode = 1;
}

// svga_mode must be set before load_resources reads it: 1 picks the 640x480 files, 0 the 320x200
// ones.
void start_flat(int32_t hi_res) {
  svga_mode = hi_res;
  set_graphics_mode(hi_res);
  view_mode = 0;
}

// The chassis whose cockpit is shown: the local bot's, the first when there is none.
int32_t cockpit_chassis() {
  const auto* player = dynamic_cast<const Player*>(local_player);
  // A chassis outside 1..7 also falls back to 1, so the cockpit name always ends in 1..7. For
  // example, chassis 3 at high resolution loads cock6403.pcx.
  if (!player || player->chassis < 1 || player->chassis > 7) return 1;
  return player->chassis;
}

// Slots first..last are inclusive, and empty slots are skipped. The keep-alive goes out for every
// slot, empty or not, so a long library does not stall network peers.
void pack_slots(int first, int last) {
  for (int slot = first; slot <= last; ++slot) {
    Net_Keep_Alive(PKT_KEEP_ALIVE, 0);
    if (!sprite_bitmaps[slot]) continue;
    if (svga_mode)
      pack_sprite128(sprite_bitmaps[slot]);
    else
      pack_sprite64(sprite_bitmaps[slot]);
  }
}

// cd_save_position at the start and cd_done_play(1) at the end bracket all the disk reads. The
// sky's palette is set before anything else is drawn.
void load_resources() {
  // A mission naming a sky that is not there gets the first sky rather than a stop.
  if (sky_number != 0 && !Sky_Files_Present(sky_number)) {
    con_printf("No sky %d, sky 0 instead\n", sky_number);
    sky_number = 0;
  }
  cd_save_position();
  fill_screen(0);
  Loading_Step(nullptr);
  Loading_Step("LOADING SKY AND PALETTE");
  // With svga_mode 1 and sky 2, the files are ssky2.pcx, cock640N.pcx, tacSVGA.pcx, scweap.lib and
  // expl128.lib. The palette sky2.pal serves both resolutions.
  const bool hi = svga_mode != 0;
  const std::string sky_dir = data_dirs[7] + "\\SCREENS\\";
  char name[32];
  std::snprintf(name, sizeof name, hi ? "ssky%d.pcx" : "sky%d.pcx", sky_number);
  sky_image = load_sky((sky_dir + name).c_str());
  std::snprintf(name, sizeof name, "sky%d.pal", sky_number);
  load_palette((sky_dir + name).c_str());
  set_palette(palette);

  change_directory(data_dirs[0]);
  change_directory(data_dirs[7] + "\\screens");
  Loading_Step("LOADING COCKPIT");
  std::snprintf(name, sizeof name, hi ? "cock640%d.pcx" : "cock320%d.pcx", cockpit_chassis());
  uint8_t* cockpit = load_pcx_of_size(name, hi ? HIGH_WIDTH : LOW_WIDTH, hi ? HIGH_HEIGHT : LOW_HEIGHT);
  Loading_Step("COMPRESSING COCKPIT");
  cockpit_image = pack_cockpit(cockpit);
  Loading_Step("LOADING TACSCREEN");
  // The buffer is sized for the high resolution, so the VGA picture fits it too.
  load_pcx_into(tactical_picture, sizeof tactical_picture, hi ? "tacSVGA.pcx" : "tacVGA.pcx");

  change_directory(data_dirs[2] + "\\bitmaps");
  Loading_Step("LOADING COCKPIT WEAPON BITMAPS");
  load_sprite_library(hi ? "scweap.lib" : "cweap.lib", COCKPIT_WEAPON_FIRST_SLOT);
  Loading_Step("LOADING EXPLOSION BITMAPS");
  load_sprite_library(hi ? "expl128.lib" : "expl64.lib", 0);
  Loading_Step("LOADING WEAPON BITMAPS");
  load_billboard_library("weapons.lib", 0);
  Loading_Step("COMPRESSING COCKPIT WEAPON BITMAPS");
  // Explosions loaded at slot 0 are not packed here; only the cockpit weapons from slot 100 to the
  // last slot and the muzzle flashes are.
  pack_slots(COCKPIT_WEAPON_FIRST_SLOT, NUM_SPRITE_SLOTS - 1);
  Loading_Step("COMPRESSING COCKPIT MUZZLE FLASHES");
  pack_slots(MUZZLE_FLASH_FIRST_SLOT, MUZZLE_FLASH_LAST_SLOT);

  change_directory(data_dirs[0]);
  cd_done_play(1);
}

}  // namespace

// Both resolutions' pictures and the palette must exist. A sky missing either picture is therefore
// replaced by sky 0, even when the current resolution's file is present.
bool Sky_Files_Present(int32_t n) {
  const std::string dir = data_dirs[7] + "\\SCREENS\\";
  for (const char* pattern : {"sky%d.pcx", "ssky%d.pcx", "sky%d.pal"}) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, n);
    if (!dos_exists((dir + name).c_str())) return false;
  }
  return true;
}

void Loading_Step(const char* label) {
  // The label is not shown: it only paces the keep-alive.
  if (!label || !*label) return;
  Net_Keep_Alive(PKT_KEEP_ALIVE, 0);
}

void Set_Visual(int32_t visual) {
  if (visual < NEXT_VISUAL || visual >= NUM_VISUALS)
    fatal_error("Assertion failed: current_visual>=-1 && current_visual <NUM_VISUALS");
  // Returns before anything is stopped or freed, so re-selecting the current visual keeps it
  // loaded.
  if (visual == current_visual) return;
  if (visual == NEXT_VISUAL && current_visual == NO_VISUAL) return;

  // The old visual is torn down before the cycle chooses. Even when the cycle comes back to the
  // same visual, everything is reloaded.
  stop_device(current_visual);
  free_resources();

  // The cycle wraps past the last visual to 0. For example, from 0 with no device and
  // hi_res_locked set, it passes 1 to 5 and lands on 0 again.
  if (visual == NEXT_VISUAL) {
    visual = current_visual;
    do visual = (visual + 1) % NUM_VISUALS;
    while (!available(visual));
  }
  current_visual = visual;

  switch (visual) {
    // The menus' mode loads nothing (see the final check).
    case NO_VISUAL:
      svga_mode = 1;
      set_graphics_mode(1);
      break;
    case 0:
    case 4:
      start_flat(visual == 4 ? 1 : 0);
      break;
    case 1:
      start_interleaved();
      break;
    case 2:
    case 3:
      start_stereo_driver(visual);
      break;
    case 5:
      if (lcd_bios_present(nullptr, nullptr)) {
        start_interleaved();
        lcd_page = {};
        // The flag is set only after lcd_start, so stop_device stops the glasses only when they
        // were started.
        lcd_start(3, 1, &lcd_page);
        lcd_glasses_started = 1;
      } else {
        // Without the glasses' BIOS there is nothing to show two eyes on: flat VGA instead.
        Show_Message("LCDBios is not installed", LCD_MESSAGE_FRAMES, 1);
        // Recorded as visual 0, so the next cycle continues from flat VGA and stop_device finds
        // nothing to stop.
        current_visual = 0;
        start_flat(0);
      }
      break;
  }
  if (current_visual != NO_VISUAL) load_resources();
}

// Never sets a mode or loads anything. The flag and page are cleared even when stop_device did not
// run for the glasses.
void visual_reset() {
  stop_device(current_visual);
  free_resources();
  current_visual = NO_VISUAL;
  lcd_glasses_started = 0;
  lcd_page = {};
}
