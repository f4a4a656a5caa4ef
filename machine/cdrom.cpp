/*
 * Emulates a CD-ROM drive for the machine. The disc is a folder of trackNN.wav files laid out
 * after a fixed-size data track, and programs reach it through a multiplex handler whose device
 * requests seek, play, stop and query the head, the tracks and the channel settings. A play only
 * records its start time; the head position and the end of play are worked out from machine time
 * whenever they are asked for. The sound card calls mix for each output block, which reads the
 * current and previous plays from the WAV files and applies the drive's channel routing and
 * volumes. cdrom_attach sets everything up, and script commands eject or insert the disc.
 */
#include "machine/cdrom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "machine/devices.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/soundkit.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
// CD audio rate. mix_play takes two CD frames for every output frame, so output runs at half this
// rate.
constexpr uint32_t CD_RATE = 44100;
// Multiplex number whose calls go to extensions.
constexpr uint8_t CD_MULTIPLEX = 0x15;
// Only this many leading bytes of each WAV are parsed, so its data chunk header must lie within
// them.
constexpr size_t TRACK_HEADER_READ = 4096;
constexpr int MAX_TRACKS = 99;
// A file read leaves the head here, inside the data track.
constexpr uint32_t DATA_READ_SECTOR = 16;
// Red Book addresses count 150 frames, two seconds of lead-in, more than HSG sectors.
constexpr uint32_t RED_BOOK_OFFSET = 150;
// Minimum header lengths for IOCTL, seek and play requests; a shorter request fails with a general
// error.
constexpr size_t IOCTL_HEADER_BYTES = 26;
constexpr size_t SEEK_HEADER_BYTES = 24;
constexpr size_t PLAY_HEADER_BYTES = 22;

// One audio track: its place on the disc in sectors, the WAV's path and parsed data layout, and a
// handle opened on first read.
struct Track {
  uint32_t start = 0;    // HSG sector
  uint32_t sectors = 0;
  std::string path;
  CdTrackFile file;
  // Opened by read_disc when first needed and kept open until close_tracks.
  FILE* open = nullptr;
};

// One play request: from `start` until `end`, begun at machine time t0 and ended early at
// `stop_us` by a stop, a seek or a file read.
struct Play {
  bool used = false;
  uint32_t start = 0, end = 0;
  int64_t t0_us = 0;
  // Stays INT64_MAX while the play runs; playing treats any other value as stopped.
  int64_t stop_us = INT64_MAX;
};

// The single emulated drive; audio holds tracks 2 upward in order, each starting where the
// previous one ended.
struct Drive {
  bool exists = false;
  unsigned letter = 0;  // A = 0
  std::string folder;
  bool inserted = true;
  std::vector<Track> audio;  // tracks 2..highest
  // First sector after the last track; start_play cuts every play there.
  uint32_t lead_out = CD_DATA_TRACK_SECTORS;
  uint32_t head = 0;
  // previous keeps the play before the current one, so the part that was still sounding before the
  // new play began goes on mixing up to its stop time.
  Play play, previous;
  // Channel settings in the IOCTL layout, an input channel and a volume for each output. Only the
  // first two pairs are mixed: the default sends input 0 left and input 1 right, both at full
  // volume.
  uint8_t channels[8] = {0, 255, 1, 255, 2, 0, 3, 0};
  // Scratch buffer for read_disc, reused on every mix call.
  std::vector<int16_t> frames;
};

// Function-local static, so the drive exists on first use whatever the order of global
// construction.
Drive& drive() {
  static Drive d;
  return d;
}

uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Converts an HSG sector to Red Book frame, second and minute, packed from the low byte up. For
// example sector 16 gives 166, which is 16 frames and 2 seconds, so 0x0210.
uint32_t red_book(uint32_t hsg) {
  uint32_t x = hsg + RED_BOOK_OFFSET;
  return (x % 75) | ((x / 75) % 60) << 8 | (x / 4500) << 16;
}

// Inverse of red_book; an address below 150 frames gives sector 0 rather than wrapping.
uint32_t from_red_book(uint32_t rb) {
  uint32_t x = ((rb >> 16) & 0xFF) * 4500 + ((rb >> 8) & 0xFF) * 75 + (rb & 0xFF);
  return x >= RED_BOOK_OFFSET ? x - RED_BOOK_OFFSET : 0;
}

void close_tracks() {
  for (Track& t : drive().audio) {
    if (t.open) std::fclose(t.open);
    t.open = nullptr;
  }
}

// Rebuilds the track list. Tracks are numbered from 2 and laid back to back after the data track;
// the first missing or unusable file ends the disc, so a gap in the numbering hides every later
// track.
void scan_disc() {
  Drive& d = drive();
  close_tracks();
  d.audio.clear();
  uint32_t next = CD_DATA_TRACK_SECTORS;
  for (int number = 2; number <= MAX_TRACKS; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", number);
    std::string path = (std::filesystem::path(d.folder) / name).string();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) break;
    uint8_t header[TRACK_HEADER_READ];
    size_t got = std::fread(header, 1, sizeof header, f);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    std::fclose(f);
    Track t;
    if (ec || !cd_parse_track_file(header, got, size, t.file)) {
      std::fprintf(stderr, "VD_CD: %s is not 44100 Hz 16-bit stereo PCM; the disc ends before it\n", path.c_str());
      break;
    }
    t.path = path;
    t.start = next;
    // Sectors are rounded up with a minimum of one, so even an empty data chunk takes one sector.
    t.sectors = std::max<uint32_t>(1, (t.file.data_bytes + CD_SECTOR_BYTES - 1) / CD_SECTOR_BYTES);
    next += t.sectors;
    d.audio.push_back(t);
  }
  d.lead_out = next;
}

// Track 1 is the data track, so the highest number is one more than the count of audio tracks.
int highest_track() { return 1 + static_cast<int>(drive().audio.size()); }

// Numbers of 1 and below start at sector 0; callers must keep number within highest_track.
uint32_t track_start(int number) {
  const Drive& d = drive();
  return number <= 1 ? 0 : d.audio[size_t(number - 2)].start;
}

// Ends the play when its time has run out; the head stays at its end.
void update_play() {
  Drive& d = drive();
  if (!d.play.used || d.play.stop_us != INT64_MAX) return;
  int64_t now = machine_time_us();
  // Sectors passed since t0. The stop time is set to the exact end rather than to now, so the
  // mixer cuts the play where its audio ends.
  int64_t moved = (now - d.play.t0_us) * CD_SECTORS_PER_SECOND / US_PER_SECOND;
  if (d.play.start + moved >= d.play.end) {
    d.play.stop_us = d.play.t0_us + int64_t(d.play.end - d.play.start) * US_PER_SECOND / CD_SECTORS_PER_SECOND;
    d.head = d.play.end;
  }
}

// update_play runs first, so every query sees a play whose time has run out as stopped.
bool playing() {
  update_play();
  const Play& p = drive().play;
  return p.used && p.stop_us == INT64_MAX;
}

// While a play runs, the head is derived from elapsed time; otherwise the stored head is returned.
uint32_t head_now() {
  Drive& d = drive();
  if (!playing()) return d.head;
  int64_t moved = (machine_time_us() - d.play.t0_us) * CD_SECTORS_PER_SECOND / US_PER_SECOND;
  return d.play.start + static_cast<uint32_t>(moved);
}

// Freezes the head where the play has reached and records the stop time; a play that is already
// stopped is left as it is.
void stop_play() {
  Drive& d = drive();
  if (playing()) {
    d.head = head_now();
    d.play.stop_us = machine_time_us();
  }
}

void start_play(uint32_t start, uint32_t count) {
  Drive& d = drive();
  stop_play();
  // The end is clamped to lead_out; an empty or past-the-end range only stops any play and moves
  // the head.
  uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(start) + count, d.lead_out));
  d.head = start;
  if (start >= end) return;
  // The stopped play becomes previous, so its audio is still mixed up to its stop time.
  d.previous = d.play;
  d.play = Play{true, start, end, machine_time_us(), INT64_MAX};
}

// `count` frames of the disc from absolute CD frame `at` (sector * 588), silence where no
// audio data lies.
void read_disc(int64_t at, int count, int16_t* out) {
  Drive& d = drive();
  // Output starts silent, so frames that lie in no track or are not read stay zero.
  std::fill(out, out + size_t(count) * 2, 0);
  int done = 0;
  while (done < count) {
    int64_t frame = at + done;
    Track* track = nullptr;
    // Searches the tracks for the one holding this frame; a frame in no track is skipped one at a
    // time.
    for (Track& t : d.audio) {
      int64_t first = int64_t(t.start) * CD_FRAMES_PER_SECTOR;
      if (frame >= first && frame < first + int64_t(t.sectors) * CD_FRAMES_PER_SECTOR) track = &t;
    }
    if (!track) {
      ++done;
      continue;
    }
    int64_t track_end = int64_t(track->start + track->sectors) * CD_FRAMES_PER_SECTOR;
    // The run is cut at the track's end, so the next pass of the loop finds the following track.
    int n = static_cast<int>(std::min<int64_t>(count - done, track_end - frame));
    // Four bytes per stereo 16-bit frame; frames past the file's data, such as the last sector's
    // padding, stay silent.
    uint64_t offset = uint64_t(frame - int64_t(track->start) * CD_FRAMES_PER_SECTOR) * 4;
    if (offset < track->file.data_bytes) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(uint64_t(n) * 4, track->file.data_bytes - offset));
      if (!track->open) track->open = std::fopen(track->path.c_str(), "rb");
      if (track->open && std::fseek(track->open, long(track->file.data_offset + offset), SEEK_SET) == 0) {
        std::vector<uint8_t> bytes(want);
        size_t got = std::fread(bytes.data(), 1, want, track->open);
        // Samples are read as little-endian 16-bit values; a short read leaves the rest silent.
        for (size_t i = 0; i + 1 < got; i += 2) out[size_t(done) * 2 + i / 2] = int16_t(get_u16(&bytes[i]));
      }
    }
    done += n;
  }
}

// Adds one play's audio to acc for the output frames first to first + count - 1, each a left and
// right pair.
void mix_play(const Play& p, int64_t first, int count, int32_t* acc) {
  Drive& d = drive();
  if (!p.used) return;
  // Output frame F is at machine time F / 22050 s; the play's CD frame there is 2F - P0.
  int64_t p0 = (p.t0_us * CD_RATE + US_PER_SECOND - 1) / US_PER_SECOND;
  // The play's length in CD frames; c + 1 < limit keeps both CD frames averaged into an output
  // frame inside the play.
  int64_t limit = int64_t(p.end - p.start) * CD_FRAMES_PER_SECTOR;
  int from = -1, to = -1;
  for (int i = 0; i < count; ++i) {
    int64_t f = first + i;
    int64_t c = 2 * f - p0;
    // A stopped play covers only output frames before stop_us, compared as f / KIT_OUTPUT_RATE <
    // stop_us / 1e6 in integers.
    bool in = c >= 0 && c + 1 < limit && (p.stop_us == INT64_MAX || f * US_PER_SECOND < p.stop_us * KIT_OUTPUT_RATE);
    if (in && from < 0) from = i;
    if (in) to = i + 1;
  }
  if (from < 0) return;
  int n = to - from;
  d.frames.resize(size_t(n) * 4);
  int64_t c0 = 2 * (first + from) - p0;
  // Two CD frames per output frame, read as one span starting from the first frame in range.
  read_disc(int64_t(p.start) * CD_FRAMES_PER_SECTOR + c0, n * 2, d.frames.data());
  uint8_t in_left = d.channels[0] & 1, in_right = d.channels[2] & 1;
  int32_t vol_left = d.channels[1], vol_right = d.channels[3];
  for (int i = 0; i < n; ++i) {
    const int16_t* a = &d.frames[size_t(i) * 4];
    // Each two CD frames are averaged per channel. The routing bit picks which input channel feeds
    // each output, scaled by volume / 255; for example, volumes 255 and 128 give full left and
    // about half right.
    int32_t pair[2] = {(int32_t(a[0]) + a[2]) >> 1, (int32_t(a[1]) + a[3]) >> 1};
    acc[size_t(from + i) * 2] += pair[in_left] * vol_left / 255;
    acc[size_t(from + i) * 2 + 1] += pair[in_right] * vol_right / 255;
  }
}

// The sound card's CD mixer callback. An ejected disc adds nothing, and previous is mixed before
// the current play.
void mix(int64_t first, int count, int32_t* acc) {
  Drive& d = drive();
  if (!d.inserted) return;
  mix_play(d.previous, first, count, acc);
  mix_play(d.play, first, count, acc);
}

bool disc_present() { return drive().inserted; }

// dosfs's hook for a file read from the disc: any play stops and the head moves into the data
// track.
void file_read() {
  Drive& d = drive();
  stop_play();
  d.head = DATA_READ_SECTOR;
}

// IOCTL input codes: 1 is the head position (byte 1 picks Red Book or HSG), 4 the channel
// settings, 10 the track range and lead-out, 11 one track's start and control byte. count is
// checked before each write.
uint16_t ioctl_input(uint8_t* block, uint16_t count) {
  Drive& d = drive();
  switch (block[0]) {
    case 1: {
      if (count < 6) return CD_STATUS_ERROR | CD_ERROR_GENERAL;
      uint32_t head = head_now();
      put_u32(block + 2, block[1] == 1 ? red_book(head) : head);
      return 0;
    }
    case 4:
      if (count < 9) return CD_STATUS_ERROR | CD_ERROR_GENERAL;
      std::memcpy(block + 1, d.channels, 8);
      return 0;
    case 10:
      if (count < 7) return CD_STATUS_ERROR | CD_ERROR_GENERAL;
      block[1] = 1;
      block[2] = static_cast<uint8_t>(highest_track());
      put_u32(block + 3, red_book(d.lead_out));
      return 0;
    case 11: {
      if (count < 7 || block[1] < 1 || block[1] > highest_track()) return CD_STATUS_ERROR | CD_ERROR_GENERAL;
      put_u32(block + 2, red_book(track_start(block[1])));
      block[6] = block[1] == 1 ? 0x40 : 0x00;  // data track; audio tracks of two channels
      return 0;
    }
    default:
      return CD_STATUS_ERROR | CD_ERROR_UNKNOWN_COMMAND;
  }
}

// One device request; returns its status word.
uint16_t device_request(uint8_t* header) {
  Drive& d = drive();
  uint8_t length = header[0];
  uint8_t command = header[2];
  // Only IOCTL input (3), IOCTL output (12), seek (131), play (132) and stop (133) are handled.
  bool known = command == 3 || command == 12 || command == 131 || command == 132 || command == 133;
  if (!known) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_UNKNOWN_COMMAND;
  // While the disc is ejected, every known command is refused as not ready.
  if (!d.inserted) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_NOT_READY;
  uint16_t status = 0;
  if (command == 3 || command == 12) {
    if (length < IOCTL_HEADER_BYTES) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_GENERAL;
    uint32_t transfer = get_u32(header + 14);
    uint16_t count = get_u16(header + 18);
    // The transfer address is a real-mode segment:offset; a zero count or a null block is a
    // general error.
    uint8_t* block = count ? conv_ptr((transfer >> 16) * 16 + (transfer & 0xFFFF), count) : nullptr;
    if (!block) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_GENERAL;
    if (command == 3) {
      status = ioctl_input(block, count);
    } else if (block[0] == 3 && count >= 9) {
      std::memcpy(d.channels, block + 1, 8);
    } else {
      status = CD_STATUS_ERROR | CD_ERROR_UNKNOWN_COMMAND;
    }
  } else if (command == 131) {
    if (length < SEEK_HEADER_BYTES) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_GENERAL;
    uint32_t at = get_u32(header + 20);
    stop_play();
    // Byte 13 is the addressing mode, 1 for Red Book and otherwise HSG; a seek stops any play
    // first.
    d.head = header[13] == 1 ? from_red_book(at) : at;
  } else if (command == 132) {
    if (length < PLAY_HEADER_BYTES) return CD_STATUS_ERROR | CD_STATUS_DONE | CD_ERROR_GENERAL;
    uint32_t at = get_u32(header + 14);
    start_play(header[13] == 1 ? from_red_book(at) : at, get_u32(header + 18));
  } else {
    stop_play();
  }
  // Busy is reported whenever a play is running once the command is done, for example right after
  // a play request.
  if (!(status & CD_STATUS_ERROR) && playing()) status |= CD_STATUS_BUSY;
  return status | CD_STATUS_DONE;
}

// Multiplex handler. Function 0 reports one drive and its letter in the low words of BX and CX;
// function 0x10 passes the device request at ES:BX for that drive. Any other function is ignored.
void extensions(RealModeRegs& r) {
  Drive& d = drive();
  uint8_t function = lo8(r.eax);
  if (function == 0x00) {
    r.ebx = (r.ebx & 0xFFFF0000u) | 1;
    r.ecx = (r.ecx & 0xFFFF0000u) | d.letter;
    return;
  }
  if (function != 0x10) return;
  if (lo16(r.ecx) != d.letter) {
    r.eax = (r.eax & 0xFFFF0000u) | 0x000F;  // invalid drive
    r.flags |= CARRY_FLAG;
    return;
  }
  uint8_t* header = conv_ptr(uint32_t(r.es) * 16 + lo16(r.ebx), 13);
  if (!header) {
    r.flags |= CARRY_FLAG;
    return;
  }
  uint16_t status = device_request(header);
  // The status is written back at offset 3 of the header, and carry is cleared even when that
  // status holds an error.
  put_u16(header + 3, status);
  r.flags &= static_cast<uint16_t>(~CARRY_FLAG);
}

}  // namespace

// Parses a WAV header from its first size bytes. Only PCM with two channels at 44100 Hz and 16
// bits is accepted, and fmt must come before data. data_bytes is the smallest of the declared
// chunk, the file's bytes after data_offset, and the 32-bit limit.
bool cd_parse_track_file(const uint8_t* bytes, size_t size, uint64_t file_size, CdTrackFile& out) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  bool format_ok = false;
  size_t at = 12;
  while (at + 8 <= size) {
    uint32_t chunk = get_u32(bytes + at + 4);
    const uint8_t* body = bytes + at + 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      // The fmt body needs 16 bytes inside the header that was read.
      if (chunk < 16 || at + 8 + 16 > size) return false;
      format_ok = get_u16(body) == 1 && get_u16(body + 2) == 2 && get_u32(body + 4) == CD_RATE &&
                  get_u16(body + 14) == 16;
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      if (!format_ok) return false;
      out.data_offset = static_cast<uint32_t>(at + 8);
      uint64_t present = file_size > out.data_offset ? file_size - out.data_offset : 0;
      out.data_bytes = static_cast<uint32_t>(std::min<uint64_t>({chunk, present, 0xFFFFFFFFu}));
      return true;
    }
    // Chunks are padded to an even length.
    uint64_t next = uint64_t(at) + 8 + chunk + (chunk & 1);
    // A chunk running past the bytes read fails the parse, so the data chunk must start within
    // them.
    if (next > size) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

// Checks a "cd eject" or "cd insert" line and applies it only when run is set. A syntax error
// returns a message; success, a check-only call or a missing drive return empty.
std::string cdrom_script_command(const std::string& command, bool run) {
  std::istringstream in(command);
  std::string device, what, extra;
  in >> device >> what >> extra;
  if (device != "cd" || (what != "eject" && what != "insert") || !extra.empty()) return "expected cd eject|insert";
  if (!run) return "";
  Drive& d = drive();
  if (!d.exists) return "";
  if (what == "eject") {
    stop_play();
    // Eject forgets both plays, so nothing is mixed after it.
    d.play = d.previous = Play{};
    d.inserted = false;
    d.head = 0;
    close_tracks();
  } else if (!d.inserted) {
    scan_disc();
    d.inserted = true;
    d.head = 0;
  }
  return "";
}

int cdrom_highest_track() { return drive().exists ? highest_track() : 0; }
uint32_t cdrom_head_sector() { return head_now(); }
bool cdrom_playing() { return playing(); }

// Rebuilds the drive from the machine settings; an empty CD folder leaves no drive and unhooks the
// mixer. Otherwise the letter comes from the settings (A = 0), the disc is scanned, and the drive
// is registered with dosfs under a 1-based number, with the multiplex handler and with the mixer.
void cdrom_attach() {
  Drive& d = drive();
  // Open handles are closed before the drive is replaced, so none is left open.
  close_tracks();
  d = Drive{};
  const MachineSettings& s = machine_settings();
  if (s.cd_folder.empty()) {
    soundcard_set_cd_mixer(nullptr);
    return;
  }
  d.exists = true;
  d.folder = s.cd_folder;
  d.letter = static_cast<unsigned>(s.cd_drive - 'A');
  scan_disc();
  dosfs_set_cd_drive(d.letter + 1, d.folder, DosCdDrive{disc_present, file_read});
  machine_set_multiplex(CD_MULTIPLEX, extensions);
  soundcard_set_cd_mixer(mix);
}
