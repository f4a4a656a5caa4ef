// What the real program played, as VD_AUDIO_CAPTURE wrote it (22050 Hz, 16-bit stereo WAVE).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

constexpr int CAPTURE_RATE = 22050;

// The left channel of a captured WAV; empty when there is none.
inline std::vector<int16_t> captured_left(const std::filesystem::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  const size_t data = bytes.find("data");
  if (data == std::string::npos) return left;
  for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4)
    left.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
  return left;
}

// The loudest sample between two machine times, in seconds.
inline int captured_peak(const std::vector<int16_t>& left, double from, double to) {
  int peak = 0;
  const size_t end = std::min(left.size(), size_t(to * CAPTURE_RATE));
  for (size_t i = size_t(from * CAPTURE_RATE); i < end; ++i) peak = std::max(peak, std::abs(int(left[i])));
  return peak;
}
