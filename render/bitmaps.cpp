#include "render/bitmaps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "platform/bytes.h"
#include "platform/startup.h"
#include "platform/video.h"

uint8_t* sprite_bitmaps[NUM_SPRITE_SLOTS] = {};
uint8_t* billboard_bitmaps[NUM_BILLBOARD_SLOTS] = {};
TexturePage* texture_pages[MAX_TEXTURE_PAGES] = {};
int32_t texture_page_count = 0;

namespace {

constexpr size_t LIBRARY_HEADER_BYTES = 8;

// One image of a library: where its texels start in the file and how many there are.
struct Entry {
  size_t at;
  size_t bytes;
};

// The images of a library file, with its header read and checked against the slot table and
// the skipped bytes passed over unread. A missing file ends the program the way the game always
// has; a file that would overrun the table, ends before its images or holds more than its
// largest images could (an endless device, say) stops it naming the file, before any slot
// changes. `entries_at` is where the first image starts in the bytes returned.
std::vector<uint8_t> open_library(const char* file_name, int first_slot, int slot_count, size_t largest_image,
                                  int32_t* count, size_t* entries_at) {
  FILE* file = dos_fopen(file_name, "rb");
  if (!file) {
    con_printf("can't find %s", file_name);
    rtl_exit(1);  // a failure exit is never 0
  }
  uint8_t header[LIBRARY_HEADER_BYTES];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    fatal_error("%s ends before its header is complete.\n", file_name);
  }
  int32_t n = le::get_i32(&header[0]);
  int32_t skip = le::get_i32(&header[4]);
  if (n < 0 || first_slot < 0 || first_slot > slot_count || n > slot_count - first_slot) {
    std::fclose(file);
    fatal_error("%s holds %d images for slots %d on; there are %d slots.\n", file_name, n, first_slot, slot_count);
  }
  std::vector<uint8_t> bytes;
  const bool skipped = skip >= 0 && std::fseek(file, skip, SEEK_CUR) == 0;
  const bool whole = skipped && read_bounded(file, size_t(n) * largest_image, bytes);
  std::fclose(file);
  if (!skipped || (n > 0 && bytes.empty())) fatal_error("%s ends before its images start.\n", file_name);
  if (!whole) fatal_error("%s holds more than its %d images.\n", file_name, n);
  *count = n;
  *entries_at = 0;
  return bytes;
}

[[noreturn]] void ends_early(const char* file_name, int32_t image) {
  fatal_error("%s ends inside image %d.\n", file_name, image);
}

// What the loaders allocated, slot by slot: a slot may also hold a picture that is not theirs
// (a test's or a benchmark's), which is never freed here.
uint8_t* loaded_sprites[NUM_SPRITE_SLOTS];
uint8_t* loaded_billboards[NUM_BILLBOARD_SLOTS];
TexturePage* loaded_pages[MAX_TEXTURE_PAGES];

uint8_t* allocate_image(size_t bytes) {
  auto* image = static_cast<uint8_t*>(std::malloc(bytes));
  if (!image) fatal_error("unable to allocate memory");
  return image;
}

// Puts the images into their slots, freeing what the slots held. Each image gets `padding`
// zero bytes after its texels.
void fill_slots(uint8_t** slots, uint8_t** loaded, int first_slot, const std::vector<uint8_t>& bytes,
                const std::vector<Entry>& entries, size_t padding) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const int n = first_slot + int(i);
    std::free(loaded[n]);
    slots[n] = loaded[n] = nullptr;
    uint8_t* image = allocate_image(entries[i].bytes + padding);
    std::memcpy(image, bytes.data() + entries[i].at, entries[i].bytes);
    std::memset(image + entries[i].bytes, 0, padding);
    slots[n] = loaded[n] = image;
  }
}

void free_slots(uint8_t** slots, uint8_t** loaded, int count) {
  for (int n = 0; n < count; ++n) {
    std::free(loaded[n]);
    slots[n] = loaded[n] = nullptr;
  }
}

}  // namespace

void clear_bitmap_libraries() {
  for (int n = 0; n < NUM_SPRITE_SLOTS; ++n) sprite_bitmaps[n] = loaded_sprites[n] = nullptr;
  for (int n = 0; n < NUM_BILLBOARD_SLOTS; ++n) billboard_bitmaps[n] = loaded_billboards[n] = nullptr;
}

void Clear_Bitmap_Tables() { clear_bitmap_libraries(); }

void free_billboard_library() { free_slots(billboard_bitmaps, loaded_billboards, NUM_BILLBOARD_SLOTS); }

void free_bitmap_libraries() {
  free_slots(sprite_bitmaps, loaded_sprites, NUM_SPRITE_SLOTS);
  free_billboard_library();
}

void load_sprite_library(const char* file_name, int first_slot) {
  int32_t n = 0;
  size_t at = 0;
  std::vector<uint8_t> bytes = open_library(file_name, first_slot, NUM_SPRITE_SLOTS, 1 + SPRITE128_BYTES, &n, &at);
  // The display's drawers and packers take every sprite at the display's size, so an entry of
  // the other size would be read, or packed, far past its block.
  const bool large = svga_mode == 1;
  std::vector<Entry> entries;
  for (int32_t i = 0; i < n; ++i) {
    if (at >= bytes.size()) ends_early(file_name, i);
    if ((bytes[at] != 0) != large)
      fatal_error("%s: image %d is %d texels wide; this display's sprites are %d.\n", file_name, i,
                  bytes[at] ? 128 : 64, large ? 128 : 64);
    size_t size = bytes[at] ? SPRITE128_BYTES : SPRITE64_BYTES;
    ++at;
    if (bytes.size() - at < size) ends_early(file_name, i);
    entries.push_back({at, size});
    at += size;
  }
  fill_slots(sprite_bitmaps, loaded_sprites, first_slot, bytes, entries, 0);
}

void load_billboard_library(const char* file_name, int first_slot) {
  int32_t n = 0;
  size_t at = 0;
  std::vector<uint8_t> bytes = open_library(file_name, first_slot, NUM_BILLBOARD_SLOTS, BILLBOARD_BYTES, &n, &at);
  std::vector<Entry> entries;
  for (int32_t i = 0; i < n; ++i) {
    if (bytes.size() - at < size_t(BILLBOARD_BYTES)) ends_early(file_name, i);
    entries.push_back({at, size_t(BILLBOARD_BYTES)});
    at += BILLBOARD_BYTES;
  }
  fill_slots(billboard_bitmaps, loaded_billboards, first_slot, bytes, entries, BILLBOARD_ALLOC_BYTES - BILLBOARD_BYTES);
}

void load_texture_library(const char* file_name) {
  FILE* file = dos_fopen(file_name, "rb");
  if (!file) {
    con_printf("Can't open file %s", file_name);
    rtl_exit(1);  // a failure exit is never 0
  }
  // Pages past the table's 500 are ignored, but a file of more than twice that many is no
  // texture library (or never ends).
  std::vector<uint8_t> bytes;
  const bool whole = read_bounded(file, size_t(2) * MAX_TEXTURE_PAGES * TEXTURE_PAGE_BYTES, bytes);
  std::fclose(file);
  if (!whole) fatal_error("%s is too large for a texture library.\n", file_name);
  // A second load replaces the pages instead of losing them.
  free_texture_library();
  const size_t pages = bytes.size() / TEXTURE_PAGE_BYTES;
  const int32_t count = pages > size_t(MAX_TEXTURE_PAGES) ? MAX_TEXTURE_PAGES : int32_t(pages);
  for (int32_t i = 0; i < count; ++i) {
    // Each page starts a cache line, so every 64-texel row is one line to the texel reads.
    auto* page = static_cast<TexturePage*>(std::aligned_alloc(64, sizeof(TexturePage)));
    if (!page) fatal_error("Error allocating memory for textures");
    std::memcpy(*page, bytes.data() + size_t(i) * TEXTURE_PAGE_BYTES, TEXTURE_PAGE_BYTES);
    texture_pages[i] = loaded_pages[i] = page;
    texture_page_count = i + 1;
  }
}

void free_texture_library() {
  for (int32_t i = 0; i < MAX_TEXTURE_PAGES; ++i) {
    std::free(loaded_pages[i]);
    texture_pages[i] = loaded_pages[i] = nullptr;
  }
  texture_page_count = 0;
}

void bitmaps_reset() {
  free_bitmap_libraries();
  free_texture_library();
}
