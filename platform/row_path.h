// The row path: how wide the stores are that fill the rows of the 3D view. The widest path the
// processor has is chosen once at start; the setting VD_ROWS (64, 32, 16 or spans) caps it, so
// that any machine can run a narrower path than its processor allows. Every wide loop of the
// renderer keeps to the cap: the 64-byte forms (AVX-512) run only on the 64-byte path.
//
// Where each path's forms live (a fix to one form looks at its fellows on the other paths):
// - 64-byte: the polygon rows' masked stores and permuted ramps in platform/raster_rows64.cpp;
//   the AVX-512 span loops and recolouring in platform/span_wide.cpp; and AVX-512 forms beside
//   the plain loops in platform/packed.cpp, render/terrain.cpp, render/polydraw.cpp and
//   render/sky.cpp.
// - 32-byte: the polygon rows' stores are the templates of platform/raster_rows.h (put_row
//   through BlockRows, ramp_row through BlockRamp), built for AVX2 in platform/raster_rows32.cpp,
//   which adds the blended rows of listed model faces (platform/face_rows.h lists them for both
//   wide paths); the AVX2 span loops and recolouring in span_wide.cpp; and AVX2 forms beside the
//   plain loops in packed.cpp, render/terrain.cpp and render/polydraw.cpp. platform/draw2d.cpp
//   recolours through either wide path's form.
// - 16-byte: the same templates in the plain build (platform/raster_rows16.cpp), and the plain
//   loops: platform/span_routines.cpp and those of the files above.
// - spans: each polygon row through the span routines (walked in platform/raster_rows16.cpp,
//   drawn by platform/span_routines.cpp), whose bytes every other path keeps.
#pragma once

// A path by the bytes one store writes: 64 (AVX-512), 32 (AVX2), 16 (the plain build, always
// there), or 1 for the span routines, a row at a time.
constexpr int ROWS_SPANS = 1;

// Whether the processor has the path's instructions.
bool processor_has_row_path(int width);
// The widest path the processor has.
int processor_row_path();
// The path VD_ROWS asks for, or 0 when it is not set (or names no path).
int requested_row_path();
// The widest path the processor has within VD_ROWS, chosen once; a path the processor lacks, or a
// value that names no path, is named on a line of the error output when first asked.
int row_path_limit();
// Whether width lies within row_path_limit() and the processor has it.
bool row_path_allowed(int width);
// "64-byte", "32-byte", "16-byte" or "spans".
const char* row_path_name(int width);
