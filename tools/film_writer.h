// The film writer: films (".mve") of frames given as pixels, with palette changes and sound.
//
// Block-coded frames take, block by block, the cheapest code that gives the frame exactly
// (copies from either buffer with a search over the motion vectors, fills, patterns, raw data),
// and runs of unchanged block pairs become skip runs. Word-map frames copy or carry each block;
// skip-map frames leave unchanged blocks out. The writer keeps the frame buffers as the player
// will hold them, so a film plays back to exactly the frames it was given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

struct FilmOptions {
  uint16_t w_blocks = 40, h_blocks = 25;  // 320x200
  uint8_t fields = 1;                      // word-map frames only
  bool true_colour = false;                // 16-bit pixels
  uint32_t rate_us = 66728;                // microseconds per clock unit
  uint16_t subdivision = 1;                // units per frame
  bool audio = true;
  uint16_t audio_rate = 22050;
  bool stereo = false;
  bool bits16 = true;
  bool compressed = true;  // DPCM (16-bit only)
  uint8_t audio_version = 1;
};

// Film bytes as segments and chunks, for hand-made test films.
class FilmChunks {
 public:
  void segment(uint8_t op, uint8_t version, const std::vector<uint8_t>& data);
  void end_chunk();          // closes the chunk with an end-of-chunk segment
  void end_stream();         // closes the chunk with the end-of-stream segment
  // The file: header, chunks, and the further chunk header that ends it (left off when asked).
  // Empty when a segment or a chunk grew past the 65535 bytes its length field holds.
  std::vector<uint8_t> bytes(bool final_header = true) const;

 private:
  bool ok_ = true;
  std::vector<std::vector<uint8_t>> chunks_;
  std::vector<uint8_t> open_;
};

class FilmEncoder {
 public:
  enum class Kind { Block, Words, WordsSkip };

  explicit FilmEncoder(const FilmOptions& options);

  // Palette changes go out with the next frame; components are 0..63.
  void palette(uint16_t first, const std::vector<uint8_t>& rgb);
  void palette_packed(const std::array<uint8_t, 768>& rgb, const std::array<bool, 256>& which);
  void gradient(const std::array<uint8_t, 6>& bytes);
  // The whole film's sound, interleaved left and right when stereo; 8-bit sound is unsigned.
  // Each frame's chunk carries the slice due two frame periods later; the first carries the
  // first three.
  void audio(const std::vector<int16_t>& samples);
  // A second sound stream (stream mask bit 1), the same length.
  void second_audio(const std::vector<int16_t>& samples);
  // A segment for the next frame's chunk, before its frame.
  void extra_segment(uint8_t op, uint8_t version, const std::vector<uint8_t>& data);
  // Silence in place of the next slice of sound written.
  void silence_next();

  // A frame of W x 8 lines x pixels (x F fields' lines), B bytes a pixel, little-endian.
  void frame(const std::vector<uint8_t>& pixels, Kind kind = Kind::Block);

  std::vector<uint8_t> finish();

  uint32_t frame_bytes() const { return pitch_ * lines_; }
  uint32_t pitch() const { return pitch_; }
  // Samples per frame period (whole film: frame k starts at sample_at(k)).
  uint64_t sample_at(uint64_t frame) const;
  // The sound as the player will decode it (DPCM is lossy), one channel after the other.
  const std::vector<int16_t>& decoded_audio() const { return decoded_; }
  // Bytes of the block data each code used, for checks of the coverage of the codes.
  const std::array<uint32_t, 16>& code_counts() const { return code_counts_; }
  const std::array<uint32_t, 32>& variant_counts() const { return variant_counts_; }

 private:
  std::vector<uint8_t> show_segment() const;
  void block_frame(const std::vector<uint8_t>& target);
  void block_frame16(const std::vector<uint8_t>& target);
  void word_frame(const std::vector<uint8_t>& target, bool skip, std::vector<std::vector<uint8_t>>& segs);
  void audio_slice(uint64_t from, uint64_t to, std::vector<std::vector<uint8_t>>& segs);
  std::vector<uint8_t> audio_segment(const std::vector<int16_t>& samples, uint64_t from, uint64_t to,
                                     uint16_t mask, bool record);

  FilmOptions o_;
  uint32_t B_, pitch_, lines_;
  FilmChunks chunks_;
  std::vector<uint8_t> cur_, prev_;
  std::vector<uint8_t> cur_known_, prev_known_;  // bytes whose value the player holds for sure
  std::vector<std::vector<uint8_t>> pending_;     // segments for the next frame's chunk
  std::vector<int16_t> samples_, samples2_;
  std::vector<int16_t> decoded_;
  bool silence_next_ = false;
  bool palette_changed_ = false;
  uint64_t frames_ = 0;
  uint32_t audio_buffer_ = 0;
  std::array<uint32_t, 16> code_counts_{};
  std::array<uint32_t, 32> variant_counts_{};
};

// The starter films: name, whether it lies in the start directory's "MOVIES" (else in the
// movie directory's), and its shots as {scene, frames} at 15 frames a second.
struct StarterFilm {
  const char* name;
  bool in_start_dir;
  std::vector<std::pair<int, int>> shots;
};
const std::vector<StarterFilm>& starter_films();
using FilmFrames = std::vector<std::vector<uint8_t>>;
struct FilmCodeCounts {
  std::array<uint32_t, 16> codes{};
  std::array<uint32_t, 32> variants{};  // (code - 7) x 4 + variant, codes 7 to 10
};
// Film `index` of starter_films(), with its source frames and the block codes it used.
std::vector<uint8_t> encode_starter_film(size_t index, FilmFrames* frames, FilmCodeCounts* counts);
// Writes the starter films into the movie folder and the start directory's "MOVIES".
bool write_starter_films(const std::string& movie_dir, const std::string& start_movie_dir);

}  // namespace datagen
