// Wide-vector forms of the lookup-bound span loops (platform/span_routines.cpp). Each gives the
// bytes of the plain loop it stands in for. The span routines take the AVX-512 forms when the
// processor has the instructions and the row path is the 64-byte one, else the AVX2 forms when
// it has AVX2 and the row path allows 32 bytes (platform/row_path.h; chosen once at start).
#pragma once

#include <cstdint>

struct TexturedPolygon;
struct TextureFrame;
struct TextureRegisters;

// The forms of the span loops, narrowest first.
enum class SpanForm { plain, avx2, avx512 };

// The form in use.
SpanForm span_form();
// Sets the form (tests compare them); a form the processor or the row path lacks leaves the
// plain loops. Returns the previous form.
SpanForm set_span_form(SpanForm form);

// Whether the AVX-512 forms are in use: the renderer's other 64-byte forms go by this too.
bool wide_spans_enabled();
// Switches the wide forms on (the one chosen at start) or off (the plain loops); returns
// whether a wide form, AVX-512 or AVX2, was on, so that the call with that undoes this one.
bool set_wide_spans(bool on);

#if defined(__x86_64__)
// out[k] = block[clamp((level + k * step) >> 8, 0, 127) * 256 + out[k]] for k < count, where
// block is the 128 x 256 shade block. The levels of the whole run fit in 32 bits.
void shade_levels_wide(uint8_t* out, int64_t count, int32_t level, int32_t step, const uint8_t* block);

// out[k] = shade[page[texel(u + k * du, v + k * dv)]] for k < count, the texel from bits 8..13 of
// each coordinate of the 64x64 page; when `masked`, texel 0 leaves out[k] as it was.
void texture_wide(uint8_t* out, int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* page,
                  const uint8_t* shade, bool masked);

// out[k] = table[out[k]] for k < count, with a 256-entry table.
void recolor_wide(uint8_t* out, int64_t count, const uint8_t* table);

// The rows of a clipped, scaled textured polygon as walk_textured (platform/texture_walk.h)
// draws them with the 64x64 page and the shade table.
TextureRegisters texture_polygon_wide(const TexturedPolygon& poly, const TextureFrame& frame, const uint8_t* page,
                                      const uint8_t* shade, bool masked);

// The AVX2 forms of texture_wide and recolor_wide: 32 pixels a step, the shade table by 16
// byte shuffles and a blend tree, the texels by gathers of eight.
void texture_avx2(uint8_t* out, int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const uint8_t* page,
                  const uint8_t* shade, bool masked);
void recolor_avx2(uint8_t* out, int64_t count, const uint8_t* table);
#endif
