#include "render/bitmaps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/startup.h"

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

// The whole library file with its header read and checked against the slot table. A missing
// file ends the program the way the game always has; a file that would overrun the table or
// ends before its last image stops it naming the file, before any slot changes.
std::vector<uint8_t> open_library(const char* file_name, int first_slot, int slot_count, int32_t* count,
                                  size_t* entries_at) {
  FILE* file = dos_fopen(file_name, "rb");
  if (!file) {
    con_printf("can't find %s", file_name);
    rtl_exit(1);  // a failure exit is never 0
  }
  std::vector<uint8_t> bytes = le::read_rest(file);
  std::fclose(file);
  if (bytes.size() < LIBRARY_HEADER_BYTES) fatal_error("%s ends before its header is complete.\n", file_name);
  int32_t n = le::get_i32(&bytes[0]);
  int32_t skip = le::get_i32(&bytes[4]);
  if (n < 0 || first_slot < 0 || first_slot > slot_count || n > slot_count - first_slot)
    fatal_error("%s holds %d images for slots %d on; there are %d slots.\n", file_name, n, first_slot, slot_count);
  if (skip < 0 || size_t(skip) > bytes.size() - LIBRARY_HEADER_BYTES)
    fatal_error("%s ends before its images start.\n", file_name);
  *count = n;
  *entries_at = LIBRARY_HEADER_BYTES + size_t(skip);
  return bytes;
}

[[noreturn]] void ends_early(const char* file_name, int32_t image) {
  fatal_error("%s ends inside image %d.\n", file_name, image);
}

uint8_t* allocate_image(size_t bytes) {
  auto* image = static_cast<uint8_t*>(std::malloc(bytes));
  if (!image) fatal_error("unable to allocate memory");
  return image;
}

// Puts the images into their slots, freeing what the slots held. Each image gets `padding`
// zero bytes after its texels.
void fill_slots(uint8_t** slots, int first_slot, const std::vector<uint8_t>& bytes, const std::vector<Entry>& entries,
                size_t padding) {
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t*& slot = slots[first_slot + int(i)];
    std::free(slot);
    slot = nullptr;
    uint8_t* image = allocate_image(entries[i].bytes + padding);
    std::memcpy(image, bytes.data() + entries[i].at, entries[i].bytes);
    std::memset(image + entries[i].bytes, 0, padding);
    slot = image;
  }
}

}  // namespace

void clear_bitmap_libraries() {
  for (uint8_t*& slot : sprite_bitmaps) slot = nullptr;
  for (uint8_t*& slot : billboard_bitmaps) slot = nullptr;
}

void Clear_Bitmap_Tables() { clear_bitmap_libraries(); }

void free_billboard_library() {
  for (uint8_t*& slot : billboard_bitmaps) {
    std::free(slot);
    slot = nullptr;
  }
}

void free_bitmap_libraries() {
  for (uint8_t*& slot : sprite_bitmaps) {
    std::free(slot);
    slot = nullptr;
  }
  free_billboard_library();
}

void load_sprite_library(const char* file_name, int first_slot) {
  int32_t n = 0;
  size_t at = 0;
  std::vector<uint8_t> bytes = open_library(file_name, first_slot, NUM_SPRITE_SLOTS, &n, &at);
  std::vector<Entry> entries;
  for (int32_t i = 0; i < n; ++i) {
    if (at >= bytes.size()) ends_early(file_name, i);
    size_t size = bytes[at] ? SPRITE128_BYTES : SPRITE64_BYTES;
    ++at;
    if (bytes.size() - at < size) ends_early(file_name, i);
    entries.push_back({at, size});
    at += size;
  }
  fill_slots(sprite_bitmaps, first_slot, bytes, entries, 0);
}

void load_billboard_library(const char* file_name, int first_slot) {
  int32_t n = 0;
  size_t at = 0;
  std::vector<uint8_t> bytes = open_library(file_name, first_slot, NUM_BILLBOARD_SLOTS, &n, &at);
  std::vector<Entry> entries;
  for (int32_t i = 0; i < n; ++i) {
    if (bytes.size() - at < size_t(BILLBOARD_BYTES)) ends_early(file_name, i);
    entries.push_back({at, size_t(BILLBOARD_BYTES)});
    at += BILLBOARD_BYTES;
  }
  fill_slots(billboard_bitmaps, first_slot, bytes, entries, BILLBOARD_ALLOC_BYTES - BILLBOARD_BYTES);
}

void load_texture_library(const char* file_name) {
  FILE* file = dos_fopen(file_name, "rb");
  if (!file) {
    con_printf("Can't open file %s", file_name);
    rtl_exit(1);  // a failure exit is never 0
  }
  // A second load replaces the pages instead of losing them.
  free_texture_library();
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  long pages = size > 0 ? size / TEXTURE_PAGE_BYTES : 0;
  int32_t count = pages > MAX_TEXTURE_PAGES ? MAX_TEXTURE_PAGES : int32_t(pages);
  for (int32_t i = 0; i < count; ++i) {
    auto* page = static_cast<TexturePage*>(std::malloc(sizeof(TexturePage)));
    if (!page) {
      std::fclose(file);
      fatal_error("Error allocating memory for textures");
    }
    texture_pages[i] = page;
    texture_page_count = i + 1;
    if (std::fread(*page, 1, TEXTURE_PAGE_BYTES, file) != size_t(TEXTURE_PAGE_BYTES)) {
      std::fclose(file);
      fatal_error("%s ends inside texture page %d.\n", file_name, i);
    }
  }
  std::fclose(file);
}

void free_texture_library() {
  for (int32_t i = 0; i < texture_page_count && i < MAX_TEXTURE_PAGES; ++i) {
    std::free(texture_pages[i]);
    texture_pages[i] = nullptr;
  }
  texture_page_count = 0;
}
