// The starter data builder: one writer per file format. The game's tests use the same
// writers to make their fixtures. Every writer returns false (and says why on stderr) when the
// file cannot be written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// "dir.flt": one data directory a line, entries 1 to 20.
bool write_dir_flt(const std::string& path, const std::vector<std::string>& entries);

// "hmiset.cfg": the sound card's settings as CR LF INI text.
struct SoundCardSettings {
  int32_t digital_id = 0x1;
  int32_t digital_port = 0x220;
  int32_t digital_dma = 1;
  int32_t digital_irq = 7;
  int32_t midi_id = 0;
  int32_t midi_port = 0x330;
};
bool write_hmiset_cfg(const std::string& path, const SoundCardSettings& settings = {});

// Writes any text or bytes, creating the folders on the way.
bool write_file(const std::string& path, const std::string& bytes);

// A host path as DOS names it: drive C: is the host root.
std::string dos_name_of_host_path(const std::string& host_path);

// The whole starter data set: the start directory at `start_dir` with its settings files,
// and the data folder that "dir.flt" names.
bool build_starter_data(const std::string& start_dir);

}  // namespace datagen
