// Images the 3D view draws besides polyhedra: texture pages for faces, square sprites
// (explosions, smoke, flashes, cockpit weapon pictures) and billboards seen from 17 directions.
//
// Texture pages are loaded once at start-up; the sprite and billboard libraries are loaded
// into their slots by every display set-up and freed by the next one. A slot's library
// decides its sprite size: the caller chooses the 64- or 128-texel drawer.
#pragma once

#include <cstdint>

constexpr int MAX_TEXTURE_PAGES = 500;
constexpr int NUM_SPRITE_SLOTS = 150;
constexpr int NUM_BILLBOARD_SLOTS = 50;

constexpr int TEXTURE_PAGE_SIDE = 64;  // texels a row and rows a page
constexpr int TEXTURE_PAGE_BYTES = TEXTURE_PAGE_SIDE * TEXTURE_PAGE_SIDE;
constexpr int SPRITE64_BYTES = 64 * 64;
constexpr int SPRITE128_BYTES = 128 * 128;
constexpr int BILLBOARD_FRAMES = 17;
constexpr int BILLBOARD_FRAME_BYTES = 64 * 32;  // 32 rows of 64 texels
constexpr int BILLBOARD_BYTES = BILLBOARD_FRAMES * BILLBOARD_FRAME_BYTES;
// The billboard drawer reads each frame as a 64-row texture page; a loaded billboard carries
// one more transparent frame so that the last frame's page stays inside its allocation.
constexpr int BILLBOARD_ALLOC_BYTES = BILLBOARD_BYTES + BILLBOARD_FRAME_BYTES;

// 64x64 texels, texel (u, v) at v * 64 + u.
using TexturePage = uint8_t[TEXTURE_PAGE_BYTES];

// Null = empty slot. Texel 0 of a sprite or billboard is transparent.
extern uint8_t* sprite_bitmaps[NUM_SPRITE_SLOTS];
extern uint8_t* billboard_bitmaps[NUM_BILLBOARD_SLOTS];
extern TexturePage* texture_pages[MAX_TEXTURE_PAGES];
extern int32_t texture_page_count;

// Empties every sprite and billboard slot without freeing what they held: the pictures are
// forgotten, the caller's to free.
void clear_bitmap_libraries();
// Start-up's call.
void Clear_Bitmap_Tables();
// Frees every loaded sprite and billboard and empties all slots (display set-up and mission end).
void free_bitmap_libraries();
// Frees the loaded billboards and empties their slots (the intelligence screen on leaving).
void free_billboard_library();

// Load a library from the current directory into the slots from `first_slot` on; an image
// already in a slot is freed first. A missing file prints "can't find <name>" and exits with
// code 1; a file whose entries would leave the table, that ends early, or that holds more than
// its images could (one that never ends, say) stops the program through fatal_error naming the
// file. Every sprite must be of the current display's size (128 texels in 640x480, 64 in
// 320x200, as its drawers and packers take them); a library holding one of the other size is
// refused naming the file.
void load_sprite_library(const char* file_name, int first_slot);
void load_billboard_library(const char* file_name, int first_slot);

// Loads at most MAX_TEXTURE_PAGES pages of 4096 bytes; a partial last page is ignored.
// A missing file prints "Can't open file <name>" and exits with code 1; a file of more than
// twice MAX_TEXTURE_PAGES pages stops the program through fatal_error naming the file.
void load_texture_library(const char* file_name);
void free_texture_library();

// Back to the start state (tests and benchmarks): every loaded sprite, billboard and texture
// page freed and every slot empty. A picture put in a slot by its caller stays the caller's.
void bitmaps_reset();
