// What the real program played, as VD_AUDIO_CAPTURE wrote it (22050 Hz, 16-bit stereo WAVE).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sound_writer.h"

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

// A stand-in for a sample file: a steady tone at 11025 Hz, 16-bit mono, so that the capture
// tells when it sounded.
inline datagen::Pcm tone_pcm(double hz, double seconds) {
  datagen::Pcm p;
  p.rate = 11025;
  p.bits = 16;
  p.channels = 1;
  const size_t frames = size_t(seconds * p.rate);
  for (size_t i = 0; i < frames; ++i) p.values.push_back(int16_t(16000 * std::sin(2 * M_PI * hz * double(i) / p.rate)));
  return p;
}

// The amplitude of one frequency over a stretch of the capture (Goertzel).
inline double amplitude_at(const std::vector<int16_t>& left, size_t from, size_t count, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / CAPTURE_RATE);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < from + count && i < left.size(); ++i) {
    const double s0 = left[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(count);
}

// The first time (seconds) from `from` on at which the tone sounds in a 50 ms window at more
// than `least`, or -1.
inline double tone_heard_at(const std::vector<int16_t>& left, double hz, double from, double least) {
  const size_t window = CAPTURE_RATE / 20;
  for (size_t at = size_t(from * CAPTURE_RATE); at + window <= left.size(); at += window / 2)
    if (amplitude_at(left, at, window, hz) > least) return double(at) / CAPTURE_RATE;
  return -1;
}
