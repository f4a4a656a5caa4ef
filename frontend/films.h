// The screens that frame the game: the intro, the training pages, the end-of-world and defeat
// films, the closing picture and the scrolling credits read from "credits.fnd".
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/screen.h"

class IntroScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  int32_t stage = -1;      // the picture shown: 0 the publisher's, 1 the maker's, 2 the title
  int32_t shown_at = 0;    // clock of the picture's appearance
};

class InstructionsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  int32_t page = 0;  // 0..4
};

class WorldFilmScreen : public Screen {
 public:
  void Run() override;
  void Leave() override;
};

class DefeatFilmScreen : public Screen {
 public:
  void Leave() override;
};

class ClosingScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
};

constexpr size_t CREDITS_BYTES = 20000;

class CreditsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  char* text = nullptr;  // CREDITS_BYTES, zero-terminated
  int32_t row = 470;
};

extern IntroScreen intro_screen;
extern InstructionsScreen instructions_screen;
extern WorldFilmScreen world_film_screen;
extern DefeatFilmScreen defeat_film_screen;
extern ClosingScreen closing_screen;
extern CreditsScreen credits_screen;

// The text of "credits.fnd" bytes into `out` (`out_size` bytes with its terminator): runs of
// equal bits, 0-bits first, the bits filling bytes from the top bit down. Returns the length;
// `*ended` (when given) tells whether the text's own terminator was the last byte of the bits.
size_t Decode_Credits(const uint8_t* data, size_t size, char* out, size_t out_size, bool* ended = nullptr);

// Back to the start state (tests and benchmarks).
void films_reset();
