// Whole-file writes that never leave a damaged file behind.
#pragma once

#include <cstddef>
#include <string>

// The temporary file a replacing write goes through: the same folder and name with the
// extension "$$$" ("C:\GAME\SAV2.SAV" -> "C:\GAME\SAV2.$$$").
std::string replacing_temp_name(const char* dos_name);

// Writes `size` bytes to `dos_name` (made or emptied), checks that every byte was written and
// commits them and the file's folder entry to the disk before the file is closed. False when
// any step fails; the file may then hold part of the bytes.
bool write_file_committed(const char* dos_name, const void* data, size_t size);

// Writes `size` bytes to the temporary file (write_file_committed), then renames it over
// `dos_name`. On any failure the temporary file is removed, an existing `dos_name` keeps its
// bytes, and false is returned.
bool write_file_replacing(const char* dos_name, const void* data, size_t size);
