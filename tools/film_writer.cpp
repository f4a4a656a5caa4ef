/*
 * Encodes a film of 8x8-pixel blocks with sound into chunked bytes. FilmEncoder keeps two picture
 * buffers, each with per-byte known flags, as the player would hold them. Each frame() picks, for
 * every block, the shortest code that rebuilds it from those buffers or from its own colours, and
 * puts the frame's audio slices, queued palette and extra segments and picture segments into
 * FilmChunks as one chunk. finish() then builds the header chunk from the options and from the
 * largest sound slice seen, so it comes after the last frame.
 */
#include "tools/film_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace datagen {

namespace {

constexpr uint32_t PIT_HZ = 1193182;
// Frames of sound the film carries ahead of its pictures: more than a sound card mixes ahead
// of what is heard (a window's host device mixes 50 ms ahead; a frame is 67 ms).
constexpr uint64_t AUDIO_LEAD_FRAMES = 2;
// The sound buffer size in slices: the player's ring, half as large again, holds the slice
// playing, the ones ahead and the one being written.
constexpr uint32_t AUDIO_BUFFER_SLICES = 4;

// Low byte first; put32 writes its low 16 bits before its high 16.
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// The sound steps of the compressed sound: 0..127 as listed, 128 is 1, the rest mirrored.
std::array<int16_t, 256> dpcm_steps() {
  static const int16_t upper[] = {
      47,    51,    56,    61,    66,    72,    79,    86,    94,    102,   112,   122,   133,
      145,   158,   173,   189,   206,   225,   245,   267,   292,   318,   348,   379,   414,
      452,   493,   538,   587,   640,   699,   763,   832,   908,   991,   1081,  1180,  1288,
      1405,  1534,  1673,  1826,  1993,  2175,  2373,  2590,  2826,  3084,  3365,  3672,  4008,
      4373,  4772,  5208,  5683,  6202,  6767,  7385,  8059,  8794,  9597,  10472, 11428, 12471,
      13609, 14851, 16206, 17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, -29973, -26728,
      -23186, -19322, -15105, -10503, -5481, -1};
  std::array<int16_t, 256> t{};
  // Entries 0 to 43 step by their own index, so a difference under 44 is matched exactly; entries
  // 44 to 127 come from upper in order.
  for (int i = 0; i < 44; ++i) t[i] = int16_t(i);
  for (int i = 44; i < 128; ++i) t[i] = upper[i - 44];
  t[128] = 1;
  // The negative half: t[256 - i] = -t[i], so byte 255 steps by -t[1] = -1; t[128] keeps 1, since
  // 256 - i never reaches 128.
  for (int i = 1; i < 128; ++i) t[256 - i] = int16_t(-t[i]);
  return t;
}

struct Vec {
  int dx, dy;
};
// b under 56 gives dx 8..14, dy 0..7 (b = 10 gives 11, 1); from 56 on, dx runs -14..14 and dy from
// 8 (b = 56 gives -14, 8; b = 255 gives 11, 14).
Vec forward_vec(int b) {
  return b < 56 ? Vec{8 + b % 7, b / 7} : Vec{-14 + (b - 56) % 29, 8 + (b - 56) / 29};
}
// Nibbles minus 8, both -8..7: 0x9A gives dx 2, dy 1.
Vec local_vec(int b) { return Vec{(b & 15) - 8, (b >> 4) - 8}; }

// One coded area: colours and the pattern that picks them.
struct Area {
  std::vector<uint16_t> cells;
};

// The cells of an area of cols x rows cells of cw x ch pixels; false when a cell is not uniform.
bool cells_of(const uint8_t* t, int ax, int ay, int cols, int rows, int cw, int ch, std::vector<uint8_t>& out) {
  // t is an 8x8 block with rows of 8 bytes; each cell's colour is its top-left pixel, and cells go
  // out row by row. With 1x1 cells this always succeeds, which is why some callers ignore its
  // result.
  out.clear();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      uint8_t v = t[(ay + r * ch) * 8 + ax + c * cw];
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
          if (t[(ay + r * ch + y) * 8 + ax + c * cw + x] != v) return false;
      out.push_back(v);
    }
  }
  return true;
}

// Colours for `n` slots covering the cells' colours, with the pair orders asked for
// (greater[i]: slot 2i must be above slot 2i+1, else not above). False when too many colours.
bool choose_colours(const std::vector<uint8_t>& cells, int n, const bool* greater, uint8_t* slots) {
  std::set<uint8_t> s(cells.begin(), cells.end());
  if (int(s.size()) > n) return false;
  std::vector<uint8_t> v(s.begin(), s.end());
  // Spare slots take the lowest values not among the colours, so the two values of a pair always
  // differ and can be ordered as asked: cells {3, 7} with n = 4 give 3, 7, 0, 1.
  for (int d = 0; int(v.size()) < n; ++d)
    if (!s.count(uint8_t(d))) v.push_back(uint8_t(d));
  for (int i = 0; i < n / 2; ++i) {
    uint8_t a = std::min(v[2 * i], v[2 * i + 1]), b = std::max(v[2 * i], v[2 * i + 1]);
    slots[2 * i] = greater[i] ? b : a;
    slots[2 * i + 1] = greater[i] ? a : b;
  }
  return true;
}

// Falls back to slot 0 when c is absent; the callers pass only colours that choose_colours put in
// slots.
int index_of(const uint8_t* slots, int n, uint8_t c) {
  for (int i = 0; i < n; ++i)
    if (slots[i] == c) return i;
  return 0;
}

// Appends the colours and 1-bit pattern of an area.
bool area1(const std::vector<uint8_t>& cells, bool greater, std::vector<uint8_t>& out, int pattern_bytes) {
  uint8_t slots[2];
  if (!choose_colours(cells, 2, &greater, slots)) return false;
  out.push_back(slots[0]);
  out.push_back(slots[1]);
  // Bit k is set when cell k takes slot 1, written low byte first: 64 cells need 8 bytes, 16 cells
  // 2.
  uint64_t bits = 0;
  for (size_t k = 0; k < cells.size(); ++k)
    if (index_of(slots, 2, cells[k]) == 1) bits |= uint64_t(1) << k;
  for (int i = 0; i < pattern_bytes; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  return true;
}

bool area2(const std::vector<uint8_t>& cells, bool g01, bool g23, std::vector<uint8_t>& out, int pattern_bytes) {
  uint8_t slots[4];
  bool g[2] = {g01, g23};
  if (!choose_colours(cells, 4, g, slots)) return false;
  out.insert(out.end(), slots, slots + 4);
  std::vector<uint8_t> pat(pattern_bytes, 0);
  // Cell k sits in bits 2*(k % 4) of byte k / 4: 16 cells fill 4 bytes, 64 cells 16.
  for (size_t k = 0; k < cells.size(); ++k) pat[k / 4] |= uint8_t(index_of(slots, 4, cells[k]) << (2 * (k % 4)));
  out.insert(out.end(), pat.begin(), pat.end());
  return true;
}

constexpr int QX[4] = {0, 0, 4, 4}, QY[4] = {0, 4, 0, 4};

// The cheapest drawing code for an 8x8 block of palette colours: code, variant, data bytes.
struct Drawn {
  int code = 11, variant = 0;
  std::vector<uint8_t> data;
};

// Gathers every code that can draw the block and returns the one with the fewest data bytes; the
// raw code 11 is always added, so a choice exists, and min_element keeps the earliest candidate on
// ties.
Drawn cheapest_drawing(const uint8_t* t) {
  std::vector<Drawn> options;
  std::vector<uint8_t> cells, cells2;
  auto add = [&](int code, int variant, std::vector<uint8_t> d) { options.push_back({code, variant, std::move(d)}); };
  std::set<uint8_t> all(t, t + 64);
  if (all.size() == 1) add(14, 0, {t[0]});
  {
    bool ok = true;
    // Each pixel must equal t[0] or t[1] by the parity of row plus column: a two-colour
    // checkerboard in 2 bytes.
    for (int i = 0; i < 64 && ok; ++i) ok = t[i] == t[((i % 8) + (i / 8)) % 2];
    if (ok) add(15, 0, {t[0], t[1]});
  }
  if (cells_of(t, 0, 0, 2, 2, 4, 4, cells)) add(13, 0, {cells[0], cells[1], cells[2], cells[3]});
  // Sixteen uniform 2x2 cells: code 7 variant 1 costs 4 bytes, code 12 costs 16, code 9 variant 1
  // costs 8.
  if (cells_of(t, 0, 0, 4, 4, 2, 2, cells)) {
    std::vector<uint8_t> d;
    if (area1(cells, true, d, 2)) add(7, 1, d);
    add(12, 0, cells);
    d.clear();
    if (area2(cells, false, true, d, 4)) add(9, 1, d);
  }
  {
    // Pixel by pixel: code 7 variant 0 costs 10 bytes, code 9 variant 0 costs 20.
    cells_of(t, 0, 0, 8, 8, 1, 1, cells);
    std::vector<uint8_t> d;
    if (area1(cells, false, d, 8)) add(7, 0, d);
    d.clear();
    if (area2(cells, false, false, d, 16)) add(9, 0, d);
  }
  {  // code 8 halves: left/right, top/bottom
    std::vector<uint8_t> d;
    cells_of(t, 0, 0, 4, 8, 1, 1, cells);
    cells_of(t, 4, 0, 4, 8, 1, 1, cells2);
    // Left half's pair ordered high-low, right half's low-high; 12 bytes in all. Top and bottom
    // below both order high-low.
    if (area1(cells, true, d, 4) && area1(cells2, false, d, 4)) add(8, 1, d);
    d.clear();
    cells_of(t, 0, 0, 8, 4, 1, 1, cells);
    cells_of(t, 0, 4, 8, 4, 1, 1, cells2);
    if (area1(cells, true, d, 4) && area1(cells2, true, d, 4)) add(8, 2, d);
    d.clear();
    bool ok = true;
    for (int q = 0; q < 4 && ok; ++q) {
      cells_of(t, QX[q], QY[q], 4, 4, 1, 1, cells);
      // Quarters in QX/QY order, 4 bytes each; only the second and fourth order their pair
      // high-low.
      ok = area1(cells, q == 0 ? false : (q % 2 == 1), d, 2);
    }
    if (ok) add(8, 0, d);
  }
  {  // code 9 2x1 and 1x2
    std::vector<uint8_t> d;
    if (cells_of(t, 0, 0, 4, 8, 2, 1, cells) && area2(cells, true, false, d, 8)) add(9, 2, d);
    d.clear();
    if (cells_of(t, 0, 0, 8, 4, 1, 2, cells) && area2(cells, true, true, d, 8)) add(9, 3, d);
  }
  {  // code 10
    std::vector<uint8_t> d;
    cells_of(t, 0, 0, 4, 8, 1, 1, cells);
    cells_of(t, 4, 0, 4, 8, 1, 1, cells2);
    // Four colours per half, 12 bytes each; the quarters below cost 8 each, 32 in all.
    if (area2(cells, true, false, d, 8) && area2(cells2, false, true, d, 8)) add(10, 1, d);
    d.clear();
    cells_of(t, 0, 0, 8, 4, 1, 1, cells);
    cells_of(t, 0, 4, 8, 4, 1, 1, cells2);
    if (area2(cells, true, true, d, 8) && area2(cells2, true, false, d, 8)) add(10, 2, d);
    d.clear();
    bool ok = true;
    for (int q = 0; q < 4 && ok; ++q) {
      cells_of(t, QX[q], QY[q], 4, 4, 1, 1, cells);
      // Pair orders per quarter: first and second low-high twice, third low-high then high-low,
      // fourth high-low then low-high.
      ok = area2(cells, q == 0 ? false : q == 3, q == 2, d, 4);
    }
    if (ok) add(10, 0, d);
  }
  add(11, 0, std::vector<uint8_t>(t, t + 64));
  return *std::min_element(options.begin(), options.end(),
                           [](const Drawn& a, const Drawn& b) { return a.data.size() < b.data.size(); });
}

}  // namespace

// ---- chunks -------------------------------------------------------------------------------------

void FilmChunks::segment(uint8_t op, uint8_t version, const std::vector<uint8_t>& data) {
  // Data over 0xFFFF bytes cannot be held in the 16-bit length, so ok_ goes false and bytes() will
  // return nothing.
  if (data.size() > 0xFFFF) ok_ = false;
  put16(open_, uint32_t(data.size()));
  open_.push_back(op);
  open_.push_back(version);
  open_.insert(open_.end(), data.begin(), data.end());
}

void FilmChunks::end_chunk() {
  // Op 1 closes a frame's chunk; an oversized chunk fails like an oversized segment.
  segment(1, 0, {});
  if (open_.size() > 0xFFFF) ok_ = false;
  chunks_.push_back(std::move(open_));
  open_.clear();
}

void FilmChunks::end_stream() {
  segment(0, 0, {});
  if (open_.size() > 0xFFFF) ok_ = false;
  chunks_.push_back(std::move(open_));
  open_.clear();
}

std::vector<uint8_t> FilmChunks::bytes(bool final_header) const {
  std::vector<uint8_t> out;
  if (!ok_) return out;
  // The text, its zero byte and three words make 26 bytes, the count finish skips in the second
  // stream.
  const std::string magic = "Quillorax MVE File\x1A";
  for (char c : magic) out.push_back(uint8_t(c));
  out.push_back(0);
  put16(out, 26);
  put16(out, 0x0100);
  put16(out, 0x1133);
  for (const auto& c : chunks_) {
    put16(out, uint32_t(c.size()));
    put16(out, 0);
    out.insert(out.end(), c.begin(), c.end());
  }
  // Two zero words after the last chunk.
  if (final_header) {
    put16(out, 0);
    put16(out, 0);
  }
  return out;
}

// ---- encoder ------------------------------------------------------------------------------------

FilmEncoder::FilmEncoder(const FilmOptions& options) : o_(options) {
  // 40 by 25 blocks, one field, 8-bit give pitch_ 320, lines_ 200 and a 64000-byte buffer.
  B_ = o_.true_colour ? 2 : 1;
  pitch_ = uint32_t(o_.w_blocks) * 8 * B_;
  lines_ = uint32_t(o_.h_blocks) * 8 * o_.fields;
  cur_.assign(size_t(pitch_) * lines_, 0);
  prev_ = cur_;
  // Known flags mark bytes the player's buffers hold from earlier frames; all start at 0, so the
  // first frame can copy nothing.
  cur_known_.assign(cur_.size(), 0);
  prev_known_ = cur_known_;
}

// Queued as op 12 for the next frame: first entry, entry count, then the RGB bytes.
void FilmEncoder::palette(uint16_t first, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> d;
  put16(d, first);
  put16(d, uint32_t(rgb.size() / 3));
  d.insert(d.end(), rgb.begin(), rgb.end());
  pending_.push_back({12, 0});
  pending_.back().insert(pending_.back().end(), d.begin(), d.end());
}

void FilmEncoder::palette_packed(const std::array<uint8_t, 768>& rgb, const std::array<bool, 256>& which) {
  // For each group of 8 entries a mask byte, bit k for entry 8g + k, then the RGB of each marked
  // entry: only entry 9 changed gives mask 2 in group 1 and 35 data bytes.
  std::vector<uint8_t> s = {13, 0};
  for (int g = 0; g < 32; ++g) {
    uint8_t mask = 0;
    for (int k = 0; k < 8; ++k)
      if (which[8 * g + k]) mask |= uint8_t(1 << k);
    s.push_back(mask);
    for (int k = 0; k < 8; ++k)
      if (which[8 * g + k]) s.insert(s.end(), rgb.begin() + 3 * (8 * g + k), rgb.begin() + 3 * (8 * g + k) + 3);
  }
  pending_.push_back(s);
}

void FilmEncoder::gradient(const std::array<uint8_t, 6>& b) {
  // Like the palette segments, op 11 makes the next frame's show segment name every entry.
  std::vector<uint8_t> s = {11, 0};
  s.insert(s.end(), b.begin(), b.end());
  pending_.push_back(s);
}

void FilmEncoder::audio(const std::vector<int16_t>& samples) { samples_ = samples; }
void FilmEncoder::second_audio(const std::vector<int16_t>& samples) { samples2_ = samples; }
void FilmEncoder::silence_next() { silence_next_ = true; }

void FilmEncoder::extra_segment(uint8_t op, uint8_t version, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> s = {op, version};
  s.insert(s.end(), data.begin(), data.end());
  pending_.push_back(s);
}

uint64_t FilmEncoder::sample_at(uint64_t frame) const {
  // Counted from frame 0 each time, so slices do not drift: with rate_us 66728, subdivision 1 and
  // audio_rate 22050, period is 79627 and frames 1 and 2 start at samples 1471 and 2943.
  uint64_t period = uint64_t(uint64_t(o_.rate_us) * 10000 / 8380) * o_.subdivision;
  return frame * period * o_.audio_rate / PIT_HZ;
}

std::vector<uint8_t> FilmEncoder::audio_segment(const std::vector<int16_t>& samples, uint64_t from, uint64_t to,
                                                uint16_t mask, bool record) {
  const uint32_t ch = o_.stereo ? 2 : 1;
  static const std::array<int16_t, 256> steps = dpcm_steps();
  std::vector<uint8_t> body;
  std::vector<int16_t> heard;
  // Samples past the end of the stream read as 0, so the last slice may run over it.
  auto sample = [&](uint64_t frame, uint32_t c) -> int16_t {
    uint64_t i = frame * ch + c;
    return i < samples.size() ? samples[i] : 0;
  };
  uint32_t frames = uint32_t(to - from);
  // length is what the slice decodes to; a compressed body holds 2 seed bytes per channel, then
  // one byte per later sample.
  uint32_t length = frames * ch * (o_.bits16 ? 2 : 1);
  if (o_.bits16 && o_.compressed) {
    int16_t last[2] = {0, 0};
    for (uint32_t c = 0; c < ch; ++c) {
      // The first sample of each channel goes out whole and is what is heard for the slice's first
      // frame.
      last[c] = sample(from, c);
      put16(body, uint16_t(last[c]));
    }
    for (uint32_t f = 0; f < frames; ++f) {
      for (uint32_t c = 0; c < ch; ++c) {
        if (f == 0) {
          heard.push_back(last[c]);
          continue;
        }
        int target = sample(from + f, c);
        int best = 0, best_err = 1 << 30;
        // Takes the step byte whose result lands closest to the target inside the 16-bit range,
        // the lowest byte on ties: from 1000 to 1003, byte 3.
        for (int b = 0; b < 256; ++b) {
          int v = last[c] + steps[b];
          if (v < -32768 || v > 32767) continue;
          int err = std::abs(v - target);
          if (err < best_err) best_err = err, best = b;
        }
        body.push_back(uint8_t(best));
        // last follows the decoded value, not the source, so an error is corrected at the next
        // sample instead of adding up.
        last[c] = int16_t(last[c] + steps[best]);
        heard.push_back(last[c]);
      }
    }
  } else {
    for (uint32_t f = 0; f < frames; ++f) {
      for (uint32_t c = 0; c < ch; ++c) {
        int16_t s = sample(from + f, c);
        if (o_.bits16) {
          put16(body, uint16_t(s));
          heard.push_back(s);
        } else {
          // The high byte offset by 128: -256 becomes 127 and is heard as -256, 300 becomes 129
          // and is heard as 256.
          uint8_t u = uint8_t((s >> 8) + 128);
          body.push_back(u);
          heard.push_back(int16_t((u - 128) << 8));
        }
      }
    }
  }
  std::vector<uint8_t> seg = {8, 0};
  put16(seg, 0);
  put16(seg, mask);
  put16(seg, length);
  seg.insert(seg.end(), body.begin(), body.end());
  if (record) decoded_.insert(decoded_.end(), heard.begin(), heard.end());
  // The header's buffer size is four times the largest decoded slice.
  audio_buffer_ = std::max(audio_buffer_, AUDIO_BUFFER_SLICES * length);
  return seg;
}

void FilmEncoder::audio_slice(uint64_t from, uint64_t to, std::vector<std::vector<uint8_t>>& segs) {
  // Op 9 carries mask 1 and the decoded length with no body; decoded_ gets zeros for those
  // samples.
  if (silence_next_) {
    std::vector<uint8_t> seg = {9, 0};
    uint32_t length = uint32_t(to - from) * (o_.stereo ? 2 : 1) * (o_.bits16 ? 2 : 1);
    put16(seg, 0);
    put16(seg, 1);
    put16(seg, length);
    segs.push_back(seg);
    decoded_.insert(decoded_.end(), size_t(to - from) * (o_.stereo ? 2 : 1), 0);
    audio_buffer_ = std::max(audio_buffer_, AUDIO_BUFFER_SLICES * length);
    silence_next_ = false;
  } else {
    segs.push_back(audio_segment(samples_, from, to, 1, true));
  }
  // The second stream rides every slice under mask 2 and is not recorded.
  if (!samples2_.empty()) segs.push_back(audio_segment(samples2_, from, to, 2, false));
}

void FilmEncoder::frame(const std::vector<uint8_t>& pixels, Kind kind) {
  std::vector<uint8_t> target = pixels;
  target.resize(cur_.size(), 0);
  std::vector<std::vector<uint8_t>> segs;
  if (o_.audio && !samples_.empty()) {
    // The sound runs AUDIO_LEAD_FRAMES ahead of the pictures: the first frame carries its own
    // slice and the next ones, so that the player's queue always holds more than a sound
    // card mixes ahead of what is heard. Slices past the end of the sound are not written.
    const uint64_t sound_frames = samples_.size() / (o_.stereo ? 2 : 1);
    // Frame 0 carries slices 0 to 2, each later frame n slice n + 2; slice 0 is always written,
    // later ones only while they start inside the sound.
    const uint64_t first = frames_ == 0 ? 0 : frames_ + AUDIO_LEAD_FRAMES;
    for (uint64_t slice = first; slice <= frames_ + AUDIO_LEAD_FRAMES; ++slice) {
      const uint64_t from = sample_at(slice), to = sample_at(slice + 1);
      if (slice > 0 && from >= sound_frames) break;
      audio_slice(from, to, segs);
    }
  }
  segs.push_back({4, 0});
  // Palette changes reach the screen with the show: it names the entries that changed.
  palette_changed_ = false;
  for (auto& p : pending_) {
    segs.push_back(p);
    // Ops 11 to 13 are the gradient and the two palette forms; any one makes show_segment name the
    // whole palette.
    if (p[0] >= 11 && p[0] <= 13) palette_changed_ = true;
  }
  pending_.clear();

  std::vector<uint8_t> map, data;
  uint8_t op = 17, version = 3;
  uint16_t flags = 1;
  std::vector<uint8_t> words, skip;
  if (kind == Kind::Block) {
    // The buffer two frames old becomes the one drawn into and the last frame's becomes prev_;
    // each block is tested against cur_ with this frame's earlier blocks already placed and the
    // rest still old.
    std::swap(cur_, prev_);
    std::swap(cur_known_, prev_known_);
    // The walk decides each block against the buffers as the player holds them then.
    const uint32_t W = o_.w_blocks, H = o_.h_blocks;
    const uint64_t fb = cur_.size();
    std::vector<int> codes(size_t(W) * H, 1);
    std::vector<uint8_t> vec_stream;
    auto block_off = [&](uint32_t bx, uint32_t by) { return int64_t(8 * by) * pitch_ + int64_t(8 * bx) * B_; };
    auto matches = [&](const std::vector<uint8_t>& buf, const std::vector<uint8_t>& known, int64_t src,
                       int64_t dst) {
      // A source matches only when its whole span lies in the buffer and every byte is known and
      // equals the target's; one that runs off a line's side reads the next line and still counts
      // if its bytes agree.
      int64_t span = 7 * int64_t(pitch_) + 8 * B_;
      if (src < 0 || src + span > int64_t(fb)) return false;
      for (int y = 0; y < 8; ++y) {
        const uint8_t* s = buf.data() + src + y * pitch_;
        const uint8_t* k = known.data() + src + y * pitch_;
        const uint8_t* t = target.data() + dst + y * pitch_;
        if (std::memcmp(s, t, 8 * B_) != 0) return false;
        for (uint32_t x = 0; x < 8 * B_; ++x)
          if (!k[x]) return false;
      }
      return true;
    };
    // Later blocks of this frame may copy from a block placed here.
    auto place = [&](int64_t dst) {
      for (int y = 0; y < 8; ++y) {
        std::memcpy(cur_.data() + dst + y * pitch_, target.data() + dst + y * pitch_, 8 * B_);
        std::memset(cur_known_.data() + dst + y * pitch_, 1, 8 * B_);
      }
    };
    if (o_.true_colour) {
      std::vector<uint8_t> main_stream;
      for (uint32_t by = 0; by < H; ++by) {
        for (uint32_t bx = 0; bx < W; ++bx) {
          int64_t dst = block_off(bx, by);
          int code = 11;
          std::vector<uint8_t> bytes, vb;
          // Code 1: the buffer being drawn already holds the block; code 0: the last frame holds
          // it in the same place.
          if (matches(cur_, cur_known_, dst, dst)) {
            code = 1;
          } else if (matches(prev_, prev_known_, dst, dst)) {
            code = 0;
          } else {
            bool uniform = true;
            for (int y = 0; y < 8 && uniform; ++y)
              for (int x = 0; x < 8 && uniform; ++x)
                uniform = std::memcmp(target.data() + dst + y * pitch_ + 2 * x, target.data() + dst, 2) == 0;
            // Code 14 with the 2 colour bytes; the vector searches then do nothing, as code is no
            // longer 11.
            if (uniform) {
              code = 14;
              bytes = {target[dst], target[dst + 1]};
            }
            for (int b = 0; b < 256 && code == 11; ++b) {
              Vec v = forward_vec(b);
              // dx counts pixels, so its byte offset is doubled; code 2 copies from this frame,
              // code 4 from the last.
              if (matches(cur_, cur_known_, dst + int64_t(v.dy) * pitch_ + 2 * v.dx, dst)) code = 2, vb = {uint8_t(b)};
            }
            for (int b = 0; b < 256 && code == 11; ++b) {
              Vec v = local_vec(b);
              if (matches(prev_, prev_known_, dst + int64_t(v.dy) * pitch_ + 2 * v.dx, dst)) code = 4, vb = {uint8_t(b)};
            }
            if (code == 11)
              for (int y = 0; y < 8; ++y)
                bytes.insert(bytes.end(), target.begin() + dst + y * pitch_, target.begin() + dst + y * pitch_ + 16);
          }
          codes[by * W + bx] = code;
          main_stream.insert(main_stream.end(), bytes.begin(), bytes.end());
          vec_stream.insert(vec_stream.end(), vb.begin(), vb.end());
          ++code_counts_[code];
          place(dst);
        }
      }
      // Leading word is 2 plus the main stream's size, which locates the vector bytes after it.
      put16(data, uint32_t(2 + main_stream.size()));
      data.insert(data.end(), main_stream.begin(), main_stream.end());
      data.insert(data.end(), vec_stream.begin(), vec_stream.end());
    } else {
      for (uint32_t by = 0; by < H; ++by) {
        for (uint32_t bx = 0; bx < W; ++bx) {
          int64_t dst = block_off(bx, by);
          int code = -1, variant = 0;
          std::vector<uint8_t> bytes;
          if (matches(cur_, cur_known_, dst, dst)) {
            code = 1;
          } else if (matches(prev_, prev_known_, dst, dst)) {
            code = 0;
          }
          uint8_t t[64];
          for (int y = 0; y < 8; ++y) std::memcpy(t + 8 * y, target.data() + dst + y * pitch_, 8);
          Drawn drawn;
          // The copy searches run only when the drawing costs more than they do: one byte for
          // codes 2, 3 and 4, two for code 5.
          if (code < 0) drawn = cheapest_drawing(t);
          if (code < 0 && drawn.data.size() > 1) {
            for (int b = 0; b < 256 && code < 0; ++b) {
              Vec v = forward_vec(b);
              if (matches(cur_, cur_known_, dst + int64_t(v.dy) * pitch_ + v.dx, dst)) code = 2, bytes = {uint8_t(b)};
              else if (matches(cur_, cur_known_, dst - int64_t(v.dy) * pitch_ - v.dx, dst)) code = 3, bytes = {uint8_t(b)};
            }
            for (int b = 0; b < 256 && code < 0; ++b) {
              Vec v = local_vec(b);
              if (matches(prev_, prev_known_, dst + int64_t(v.dy) * pitch_ + v.dx, dst)) code = 4, bytes = {uint8_t(b)};
            }
          }
          if (code < 0 && drawn.data.size() > 2) {
            // Only the square's edge at each r, 8r offsets (64 at r = 8); offsets under 8 are
            // local_vec's, and dx, dy go out as signed bytes.
            for (int r = 8; r <= 12 && code < 0; ++r)
              for (int dy = -r; dy <= r && code < 0; ++dy)
                for (int dx = -r; dx <= r && code < 0; ++dx) {
                  if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                  if (matches(prev_, prev_known_, dst + int64_t(dy) * pitch_ + dx, dst))
                    code = 5, bytes = {uint8_t(int8_t(dx)), uint8_t(int8_t(dy))};
                }
          }
          if (code < 0) {
            code = drawn.code;
            variant = drawn.variant;
            bytes = drawn.data;
          }
          codes[by * W + bx] = code;
          data.insert(data.end(), bytes.begin(), bytes.end());
          vec_stream.clear();
          ++code_counts_[code];
          // Four slots per code 7 to 10: code 9 variant 3 counts at 11.
          if (code >= 7 && code <= 10) ++variant_counts_[(code - 7) * 4 + variant];
          place(dst);
        }
      }
    }
    // The map; runs of unchanged pairs become skip runs in the 8-bit family.
    const uint64_t pairs = uint64_t(W / 2) * H;
    auto pair_codes = [&](uint64_t i) {
      uint64_t row = i / (W / 2), col = (i % (W / 2)) * 2;
      return std::pair<int, int>(codes[row * W + col], codes[row * W + col + 1]);
    };
    for (uint64_t i = 0; i < pairs;) {
      uint64_t run = 0;
      if (!o_.true_colour)
        while (i + run < pairs && pair_codes(i + run) == std::pair<int, int>(1, 1)) ++run;
      // No block gets code 6, so low nibble 6 marks a run of 2 to 17 pairs of code-1 blocks, count
      // minus 2 above it: 5 pairs give 0x36, 20 give 0xF6 then 0x16; a lone pair stays 0x11.
      if (run >= 2) {
        uint64_t k = std::min<uint64_t>(run, 17);
        map.push_back(uint8_t(((k - 2) << 4) | 6));
        ++code_counts_[6];
        i += k;
        continue;
      }
      auto [a, b] = pair_codes(i);
      map.push_back(uint8_t(a | (b << 4)));
      ++i;
    }
  } else {
    word_frame(target, kind == Kind::WordsSkip, segs);
    for (auto& sg : segs) chunks_.segment(sg[0], sg[1], std::vector<uint8_t>(sg.begin() + 2, sg.end()));
    chunks_.end_chunk();
    ++frames_;
    return;
  }
  // Op 15 holds the map; then op 17 version 3 with four zero words, size in blocks, flags 1 and
  // the block data.
  segs.push_back({15, 0});
  segs.back().insert(segs.back().end(), map.begin(), map.end());
  std::vector<uint8_t> f = {op, version};
  put16(f, 0);
  put16(f, 0);
  put16(f, 0);
  put16(f, 0);
  put16(f, o_.w_blocks);
  put16(f, o_.h_blocks);
  put16(f, flags);
  f.insert(f.end(), data.begin(), data.end());
  segs.push_back(f);
  segs.push_back(show_segment());
  for (auto& s : segs) chunks_.segment(s[0], s[1], std::vector<uint8_t>(s.begin() + 2, s.end()));
  chunks_.end_chunk();
  ++frames_;
}

void FilmEncoder::word_frame(const std::vector<uint8_t>& target, bool skip, std::vector<std::vector<uint8_t>>& segs) {
  // Skip frames keep drawing into the same buffer, so blocks it already holds can be left out.
  if (!skip) {
    std::swap(cur_, prev_);
    std::swap(cur_known_, prev_known_);
  }
  const uint32_t W = o_.w_blocks, H = o_.h_blocks, F = o_.fields;
  const uint64_t n = uint64_t(F) * W * H;
  const int64_t fb = int64_t(cur_.size());
  const int64_t step = int64_t(F) * pitch_;
  auto at = [&](uint64_t i) {
    uint64_t f = i / (uint64_t(W) * H), rest = i % (uint64_t(W) * H);
    return int64_t(f + 8 * F * (rest / W)) * pitch_ + int64_t(8 * (rest % W) * B_);
  };
  auto equal = [&](const std::vector<uint8_t>& buf, const std::vector<uint8_t>* known, int64_t src, int64_t dst) {
    int64_t span = 7 * step + 8 * B_;
    if (src < 0 || src + span > fb) return false;
    for (int y = 0; y < 8; ++y) {
      if (std::memcmp(buf.data() + src + y * step, target.data() + dst + y * step, 8 * B_) != 0) return false;
      if (known)
        for (uint32_t x = 0; x < 8 * B_; ++x)
          if (!(*known)[src + y * step + x]) return false;
    }
    return true;
  };
  std::vector<uint8_t> coded(n, 1);
  std::vector<uint16_t> words(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    int64_t dst = at(i);
    if (skip && equal(cur_, &cur_known_, dst, dst)) {
      coded[i] = 0;
      continue;
    }
    bool found = false;
    // Searches the last frame up to 2 lines up or down and 4 pixels sideways, word 0xC000 plus
    // pixel offset k: one field, pitch 320, 8-bit, one line up and 2 right is k = -318, word
    // 0xBEC2.
    for (int dy = 0; dy <= 2 && !found; ++dy)
      for (int sgn = 1; sgn >= -1 && !found; sgn -= 2)
        for (int dx = -4; dx <= 4 && !found; ++dx) {
          int64_t k = int64_t(sgn * dy) * step / B_ + dx;
          if (equal(prev_, &prev_known_, dst + k * B_, dst)) {
            words[i] = uint16_t(0xC000 + k);
            found = true;
          }
        }
    if (found) continue;
    uint64_t j = i % W;
    // Else a block equal to its left neighbour copies from 8 pixels back in this frame; word 0
    // means raw.
    if (j > 0 && equal(target, nullptr, dst - 8 * B_, dst)) words[i] = uint16_t(0x4000 - 8);
  }
  std::vector<uint8_t> sim;
  // Replays the words: raw blocks first, then copies in block order 4 bytes at a time, each
  // reading sim as it then stands; any copy not ending equal to its target turns raw and the
  // replay repeats. Each round turns at least one word to 0 and none back, so it ends.
  for (int round = 0;; ++round) {
    sim = cur_;
    for (int pass = 0; pass < 2; ++pass) {
      for (uint64_t i = 0; i < n; ++i) {
        if (!coded[i]) continue;
        int64_t dst = at(i);
        if (pass == 0 && words[i] == 0) {
          for (int y = 0; y < 8; ++y)
            std::memcpy(sim.data() + dst + y * step, target.data() + dst + y * step, 8 * B_);
        } else if (pass == 1 && words[i] != 0) {
          // Under 0x8000 copies from this frame, offset from 0x4000; the rest from the last,
          // offset from 0xC000.
          bool current = words[i] < 0x8000;
          int64_t k = current ? int64_t(words[i]) - 0x4000 : int64_t(words[i]) - 0xC000;
          const std::vector<uint8_t>& src = current ? sim : prev_;
          int64_t from = dst + k * B_;
          if (from < 0 || from + 7 * step + 8 * B_ > fb) continue;
          for (int y = 0; y < 8; ++y)
            for (uint32_t u = 0; u < 8 * B_; u += 4)
              std::memmove(sim.data() + dst + y * step + u, src.data() + from + y * step + u, 4);
        }
      }
    }
    bool again = false;
    for (uint64_t i = 0; i < n; ++i) {
      if (!coded[i] || words[i] == 0) continue;
      if (!equal(sim, nullptr, at(i), at(i))) {
        words[i] = 0;
        again = true;
      }
    }
    if (!again) break;
  }
  cur_ = sim;
  std::vector<uint8_t> word_bytes, raw, skip_bytes;
  for (uint64_t i = 0; i < n; ++i) {
    if (!coded[i]) continue;
    int64_t dst = at(i);
    for (int y = 0; y < 8; ++y) std::memset(cur_known_.data() + dst + y * step, 1, 8 * B_);
    put16(word_bytes, words[i]);
    ++code_counts_[words[i] == 0 ? 11 : words[i] < 0x8000 ? 2 : 0];
    if (words[i] == 0)
      for (int y = 0; y < 8; ++y)
        raw.insert(raw.end(), target.begin() + dst + y * step, target.begin() + dst + y * step + 8 * B_);
  }
  std::vector<uint8_t> header;
  put16(header, 0);
  put16(header, 0);
  put16(header, 0);
  put16(header, 0);
  put16(header, W);
  put16(header, H);
  put16(header, skip ? 0 : 1);
  // Skip frames use three segments, ops 14, 15 and 16; others put header, words and raw pixels in
  // one op 6 segment.
  if (skip) {
    // 15 blocks a word, block b at bit 15 - b, plus one bit just past the last: 20 blocks give one
    // word with bit 0 set and one with bit 10.
    for (uint64_t i = 0; i < n; i += 15) {
      uint64_t k = std::min<uint64_t>(15, n - i);
      uint32_t w = 1u << (15 - k);
      for (uint64_t b = 0; b < k; ++b)
        if (coded[i + b]) w |= 1u << (15 - b);
      put16(skip_bytes, w);
    }
    std::vector<uint8_t> s14 = {14, 0};
    s14.insert(s14.end(), skip_bytes.begin(), skip_bytes.end());
    segs.push_back(s14);
    std::vector<uint8_t> s15 = {15, 0};
    s15.insert(s15.end(), word_bytes.begin(), word_bytes.end());
    segs.push_back(s15);
    std::vector<uint8_t> s16 = {16, 0};
    s16.insert(s16.end(), header.begin(), header.end());
    s16.insert(s16.end(), raw.begin(), raw.end());
    segs.push_back(s16);
  } else {
    std::vector<uint8_t> s6 = {6, 0};
    s6.insert(s6.end(), header.begin(), header.end());
    s6.insert(s6.end(), word_bytes.begin(), word_bytes.end());
    s6.insert(s6.end(), raw.begin(), raw.end());
    segs.push_back(s6);
  }
  segs.push_back(show_segment());
}

std::vector<uint8_t> FilmEncoder::show_segment() const {
  // Data reads as three words: 0, 0, 0, or 0, 256, 0 after a change.
  if (!palette_changed_) return {7, 1, 0, 0, 0, 0, 0, 0};
  return {7, 1, 0, 0, 0, 1, 0, 0};  // entries 0 to 255
}

std::vector<uint8_t> FilmEncoder::finish() {
  FilmChunks head;
  std::vector<uint8_t> d;
  put32(d, o_.rate_us);
  put16(d, o_.subdivision);
  head.segment(2, 0, d);
  if (o_.audio && !samples_.empty()) {
    d.clear();
    put16(d, 0);
    uint16_t flags = uint16_t((o_.stereo ? 1 : 0) | (o_.bits16 ? 2 : 0) | (o_.bits16 && o_.compressed ? 4 : 0));
    put16(d, flags);
    put16(d, o_.audio_rate);
    // Version 0 has room for 16 bits of the buffer size; either way it is only known once every
    // slice is coded.
    if (o_.audio_version >= 1) {
      put32(d, audio_buffer_);
    } else {
      put16(d, audio_buffer_);
    }
    head.segment(3, o_.audio_version, d);
  }
  d.clear();
  put16(d, o_.w_blocks);
  put16(d, o_.h_blocks);
  put16(d, o_.fields);
  put16(d, o_.true_colour ? 1 : 0);
  head.segment(5, 2, d);
  head.end_chunk();
  std::vector<uint8_t> first = head.bytes(false);
  // end_stream appends to chunks_, so finish is called once.
  chunks_.end_stream();
  std::vector<uint8_t> rest = chunks_.bytes(true);
  if (first.empty() || rest.empty()) return {};
  // The second stream's 26-byte header is dropped, leaving one header for both.
  first.insert(first.end(), rest.begin() + 26, rest.end());
  return first;
}

}  // namespace datagen
