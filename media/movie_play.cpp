// The game's side of the film player: find the film, silence the CD music, play full screen
// or in a window, and give the game back its screen, palette and music.
#include <cctype>
#include <cstdio>
#include <string>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sounddrv.h"
#include "net/net.h"
#include "platform/draw2d.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "platform/video.h"

namespace {

constexpr int MOVIE_DIR = 20;
constexpr int ESC_SCAN_CODE = 1;

void* Movie_Alloc(uint32_t size) { return rtl_heap_alloc(size); }
void Movie_Free(void* block) { rtl_heap_free(block); }

int Movie_Read(intptr_t handle, void* buffer, uint32_t count) {
  FILE* file = reinterpret_cast<FILE*>(handle);
  return std::fread(buffer, 1, count, file) == count ? 1 : 0;
}

int Movie_Poll() {
  machine_pump();
  // Closing the window ends the film as Esc does.
  return key_down(ESC_SCAN_CODE) || machine_quit_requested() ? 1 : 0;
}

void restart_music(bool was_playing) {
  if (was_playing) cd_play(rtl_rand() % 2 + 2);
}

void set_callbacks() {
  SetMovieMemCallbacks(Movie_Alloc, Movie_Free);
  SetMovieReadCallback(Movie_Read);
  SetMoviePollCallback(Movie_Poll);
  SetMoviePaletteCallback(nullptr);
}

void black_screen() {
  fill_screen(0);
  present_frame();
}

// A film the player refused or could not finish (-1 is the end of the stream): one line,
// naming it and the error.
void report_failure(const char* name, int result) {
  if (result < -1) con_printf("Film %s failed: %s\n", name, MovieErrorText(result));
}

std::string movie_path(int dir, const char* name) { return data_dirs[dir] + "\\MOVIES\\" + name; }

}  // namespace

int Play_Movie(const char* name) {
  std::string path = movie_path(MOVIE_DIR, name);
  if (play_mode != 0) return 0;
  bool was_playing = cd_playing != 0;
  cd_stop();
  cd_check_disk();
  // A film on a disc that is not in the drive cannot be played.
  if (!cd_audio_disk && cd_drive != 0 && !path.empty() && std::toupper(uint8_t(path[0])) - 'A' == cd_drive)
    return 0;
  FILE* file = dos_fopen(path.c_str(), "rb");
  if (!file) {
    restart_music(was_playing);
    return 0;
  }
  set_dac_color(0, 0, 0, 0);
  black_screen();
  SetMovieSoundDriver(digital_sound_on ? int32_t(sound_driver) : -1);
  set_callbacks();
  SetMovieModeFlags(0);
  if (!SetMovieScreenMode(movies_full_screen ? 0xF00 : 0)) {
    // No screen to play on: nothing was played.
    con_printf("Film %s not played: no screen mode for it\n", name);
    std::fclose(file);
    restart_music(was_playing);
    return 0;
  }
  SetMovieWidthScale(movies_full_screen ? 3 : 4);
  if (movie_half) SetMovieModeFlags(5);
  if (movie_dithered) SetMovieModeFlags(6);
  int result = RunMovie(reinterpret_cast<intptr_t>(file), -1, -1, 0);
  report_failure(name, result);
  if (movies_full_screen) SetMovieScreenMode(0x101);
  ReleaseMovieMem();
  SetMovieModeFlags(0);
  std::fclose(file);
  restart_music(was_playing);
  if (result > 0) return 2;
  black_screen();
  set_palette(palette);
  return 1;
}

int Play_Local_Movie(const char* name) {
  std::string path = movie_path(0, name);
  bool was_playing = cd_playing != 0;
  cd_stop();
  FILE* file = dos_fopen(path.c_str(), "rb");
  if (!file) {
    restart_music(was_playing);
    return 0;
  }
  set_dac_color(0, 0, 0, 0);
  black_screen();
  SetMovieSoundDriver(digital_sound_on ? int32_t(sound_driver) : -1);
  set_callbacks();
  SetMovieModeFlags(0);
  SetMovieScreenMode(0xF00);
  SetMovieWidthScale(3);
  report_failure(name, RunMovie(reinterpret_cast<intptr_t>(file), -1, -1, 0));
  SetMovieScreenMode(0x101);
  ReleaseMovieMem();
  std::fclose(file);
  restart_music(was_playing);
  black_screen();
  set_palette(palette);
  return 1;
}
