/*
 * Runs the film and picture screens around the campaign: the intro, the instruction pages, the
 * end-of-world and defeat films, the closing picture and the scrolling credits. Each screen loops
 * while running holds and usually ends through leave_to, which names the next screen and sets
 * done. Pictures are read from the screens folder under data_dirs[7], and the working directory
 * then goes back to data_dirs[0]. The world film's Leave moves the campaign on to its next world.
 * The credits are decoded from a run-length bit file into a heap buffer that Leave or films_reset
 * frees.
 */
#include "frontend/films.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "frontend/options.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"

IntroScreen intro_screen;
InstructionsScreen instructions_screen;
WorldFilmScreen world_film_screen;
DefeatFilmScreen defeat_film_screen;
ClosingScreen closing_screen;
CreditsScreen credits_screen;

namespace {
// Whole seconds are compared, so a picture stays until 7 seconds have passed: 6.9 seconds rounds
// down to 6 and keeps it.
constexpr int32_t PICTURE_SECONDS = 6;   // a picture stays while the whole seconds are not above this
constexpr int32_t CLOSING_SECONDS = 20;
// The credits text starts at row 470 and scrolls up until its row passes -3500.
constexpr int32_t CREDITS_FIRST_ROW = 470;
constexpr int32_t CREDITS_LAST_ROW = -3500;
constexpr int INSTRUCTION_PAGES = 5;

bool running(const Screen& s) { return !s.done && !quit_game && !machine_quit_requested(); }

void leave_to(Screen& screen, int32_t id) {
  current_screen = id;
  screen.done = 1;
}

// Picks CD track 2 or 3 at random.
void front_end_music() { cd_play(rtl_rand() % 2 + 2); }

void screens_directory() {
  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
}

// A picture and palette of the current (screens) folder over a black frame.
void show_picture(const char* pcx, const char* pal) {
  load_pcx_into(screen_background, sizeof screen_background, pcx);
  load_palette(pal);
  std::memcpy(screen_palette, palette, sizeof screen_palette);
  fill_screen(Colour_Black());
  present_frame();
  set_palette(screen_palette);
}

void instruction_page(int32_t page) {
  char name[24];  // room for any int the format could print
  // Page 0 is "inst01.pcx" and page 4 "inst05.pcx"; the directory goes back to data_dirs[0] after
  // loading.
  std::snprintf(name, sizeof name, "inst0%d.pcx", page + 1);
  screens_directory();
  load_pcx_into(screen_background, sizeof screen_background, name);
  change_directory(data_dirs[0]);
}

void end_frame(Screen& screen) {
  Chat_Tick();
  screen.Idle();
  present_frame();
}
}  // namespace

// --- Intro ---

void IntroScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  click_latch = 0;
  done = 0;
  // Stage -1 means no picture is up yet, so Run shows the first without waiting.
  stage = -1;
  Read_Options_Cfg();
  Set_Sound_Volumes(effects_volume_setting, music_volume_setting);
  screens_directory();
}

void IntroScreen::Draw_Background() {
  Restore_Status_Area();
  copy_full_frame(screen_background);
}

void IntroScreen::Run() {
  // A quick network start skips the movies and pictures and goes straight to the station.
  if (quick_net_start) {
    current_screen = SCREEN_STATION;
    return;
  }
  Play_Movie("intro.mve");
  shown_at = rtl_clock();
  while (running(*this)) {
    Draw_Background();
    Front_End_Input(*this);
    present_frame();
    // Front_End_Input can end the screen, and this stops the loop before another picture is shown.
    if (done) break;
    // While a picture is up and within its time, the frame ends here.
    if (stage >= 0 && (rtl_clock() - shown_at) / CLOCKS_PER_SECOND <= PICTURE_SECONDS) continue;
    if (stage < 0) stage = 0;
    // Stages 0..2 show the three pictures; stage 3 leaves for the station, and running then ends
    // the loop.
    switch (stage) {
      case 0:
        show_picture("qillorax.pcx", "intro.pal");
        break;
      case 1:
        Play_Voice_File("lumivox.wav");
        show_picture("lumivox.pcx", "lumivox.pal");
        break;
      case 2:
        show_picture("title.pcx", "title.pal");
        break;
      default:
        leave_to(*this, SCREEN_STATION);
        break;
    }
    shown_at = rtl_clock();
    ++stage;
  }
  // This film plays however the loop ended, except after the quick start, which returned above.
  Play_Movie("film7.mve");
}

void IntroScreen::Leave() {
  change_directory(data_dirs[0]);
  // A voice still playing is stopped.
  if (!Sound_Done(VOICE_SOUND)) Stop_Sound(VOICE_SOUND);
  intro_done = 1;
  if (!quick_net_start) front_end_music();
  previous_screen = SCREEN_INTRO;
}

// --- Instructions ---

void InstructionsScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  done = 0;
  page = 0;
  last_button = 3;
  click_latch = 0;
  // All buttons are cleared first so none from an earlier screen stays active; button 0 turns to
  // the next page, 1 to the previous one and 2 goes back to the station.
  for (Button& b : buttons) b = Button{};
  screens_directory();
  show_picture("inst01.pcx", "instruct.pal");
  change_directory(data_dirs[0]);
  Set_Button(*this, 0, 554, 412, 615, 442, Button_Enabled());
  Set_Button(*this, 1, 490, 412, 550, 442, Button_Enabled());
  Set_Button(*this, 2, 24, 410, 88, 443, Button_Enabled());
}

void InstructionsScreen::Draw_Background() {
  Restore_Status_Area();
  copy_full_frame(screen_background);
}

void InstructionsScreen::Run() {
  while (running(*this)) {
    Draw_Background();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    const bool down = Click_Down();
    if (down && !click_latch && hovered_button != NO_BUTTON) {
      Play_Sound(SOUND_CLICK);
      if (hovered_button == 2) {
        leave_to(*this, SCREEN_STATION);
      } else {
        // Next adds 1 and previous adds 4, both mod 5: previous from page 0 gives page 4.
        page = (page + (hovered_button == 0 ? 1 : INSTRUCTION_PAGES - 1)) % INSTRUCTION_PAGES;
        instruction_page(page);
      }
    }
    click_latch = down ? 1 : 0;
    end_frame(*this);
  }
}

void InstructionsScreen::Leave() { change_directory(data_dirs[0]); }

// --- End-of-world film ---

void WorldFilmScreen::Run() {
  // Only worlds 1 and 2 have a film here.
  if (current_world == 1) Play_Movie("film9.mve");
  if (current_world == 2) Play_Movie("film3.mve");
}

void WorldFilmScreen::Leave() {
  // World 1 moves to world 2 at mission 1; world 2 moves to world 3 and goes to the credits; world
  // 5 moves to world 6 at mission 1.
  switch (current_world + 1) {
    case 2:
      current_world = 2;
      Setup_World_2();
      current_mission = 1;
      current_screen = SCREEN_SHIP_ROOM;
      break;
    case 3:
      current_world = 3;
      skip_transition = 1;
      current_screen = SCREEN_CREDITS;
      break;
    case 6:
      current_world = 6;
      Setup_World_6();
      current_mission = 1;
      current_screen = SCREEN_SHIP_ROOM;
      break;
    default:
      // A world without a next one stays where it is.
      current_screen = SCREEN_SHIP_ROOM;
      break;
  }
}

// --- Defeat film ---

void DefeatFilmScreen::Leave() {
  // The film plays as the screen is left.
  Play_Movie("film6.mve");
  skip_transition = 1;
  front_end_music();
}

// --- Closing picture ---

void ClosingScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  old_cursor_x = old_cursor_y = 0;
  done = 0;
  Load_Screen_Picture("upsell");
}

void ClosingScreen::Draw_Background() { copy_full_frame(screen_background); }

void ClosingScreen::Run() {
  // The keys as they are now are the ones to compare with: a key held from the screen before
  // ends the picture when it is let go.
  while (keys_changed()) {
  }
  // From here the picture ends on a change of keys or once more than 20 whole seconds have passed,
  // that is at 21 seconds.
  const int32_t start = rtl_clock();
  while (running(*this)) {
    Draw_Background();
    poll_controls(&controls);
    if (keys_changed() || (rtl_clock() - start) / CLOCKS_PER_SECOND > CLOSING_SECONDS) leave_to(*this, SCREEN_CREDITS);
    end_frame(*this);
  }
}

void ClosingScreen::Leave() { skip_transition = 1; }

// --- Credits ---

size_t Decode_Credits(const uint8_t* data, size_t size, char* out, size_t out_size, bool* ended) {
  if (ended) *ended = false;
  // Without a buffer nothing is written and ended stays false.
  if (!out || out_size == 0) return 0;
  const size_t limit = out_size - 1;
  size_t length = 0;
  uint8_t current = 0;
  int bits = 0;
  int bit = 0;
  for (size_t i = 0; i < size && length < limit; ++i) {
    for (int run = data[i]; run > 0 && length < limit; --run) {
      current = uint8_t(current << 1 | bit);
      if (++bits == 8) {
        out[length++] = char(current);
        current = 0;
        bits = 0;
      }
    }
    bit ^= 1;
  }
  out[length] = '\0';
  // The text ends at its own terminator, the last byte its bits give.
  const size_t text_length = std::strlen(out);
  // ended is true only when the first NUL is the last decoded byte and the buffer was not filled:
  // "AB" plus a NUL decodes 3 bytes, strlen gives 2, and 2 + 1 == 3.
  if (ended) *ended = text_length + 1 == length && length < limit;
  return text_length;
}

void CreditsScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  // A buffer left from an earlier visit is freed first.
  std::free(text);
  text = static_cast<char*>(std::malloc(CREDITS_BYTES));
  if (!text) fatal_error("YOU SUCK!");
  // Without credits.fnd the text stays empty and draws nothing.
  text[0] = '\0';
  old_cursor_x = old_cursor_y = 0;
  done = 0;
  if (FILE* f = dos_fopen("credits.fnd", "rb")) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    // Every byte gives at most 255 bits: far fewer bytes than this fill the text.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < CREDITS_BYTES * 8 * 2)
      bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    bool ended = false;
    const size_t length = Decode_Credits(bytes.data(), bytes.size(), text, CREDITS_BYTES, &ended);
    // The text is shown as it is; a damaged one is named.
    const bool text_only = std::all_of(text, text + length, [](char c) {
      return (c >= 32 && c < 127) || c == '\n' || c == '\r' || c == '\t';
    });
    // An unterminated text is reported ahead of one holding non-text characters; at most one
    // message is printed.
    if (!ended) con_printf("credits.fnd is damaged: its text does not end where its bits do\n");
    else if (!text_only) con_printf("credits.fnd is damaged: it holds what is not text\n");
  }
  Load_Screen_Picture("credits");
}

void CreditsScreen::Draw_Background() { copy_full_frame(screen_background); }

void CreditsScreen::Run() {
  int32_t stepped_at = rtl_clock();
  row = CREDITS_FIRST_ROW;
  while (running(*this)) {
    Draw_Background();
    poll_controls(&controls);
    const bool exit = controls.bindings[EXIT_BINDING].state != 0;
    // The exit binding acts on its press edge, tracked by esc_latch.
    if (exit && !esc_latch) leave_to(*this, SCREEN_QUIT);
    esc_latch = exit ? 1 : 0;
    // One row every two ticks, however long a frame takes.
    while (rtl_clock() - stepped_at >= 2) {
      --row;
      // stepped_at advances by whole steps, so 5 ticks move 2 rows and carry 1 tick into the next
      // frame.
      stepped_at += 2;
    }
    // Both scrolling past the last row and pressing exit lead to SCREEN_QUIT.
    if (row < CREDITS_LAST_ROW) leave_to(*this, SCREEN_QUIT);
    if (text) draw_text_hi(text, 250, row, 255);
    present_frame();
  }
}

void CreditsScreen::Leave() {
  con_printf("Freeing Credits\n");
  std::free(text);
  text = nullptr;
}

// Frees the credits text and puts the intro stage, the instruction page and the credits row back
// to their start values.
void films_reset() {
  std::free(credits_screen.text);
  credits_screen.text = nullptr;
  intro_screen.stage = -1;
  instructions_screen.page = 0;
  credits_screen.row = CREDITS_FIRST_ROW;
}
