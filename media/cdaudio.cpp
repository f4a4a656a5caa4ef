/*
 * Plays the game disc's audio tracks through the CD-ROM extensions' int 2Fh interface. finddisk
 * locates the drive and reads the disc's track table. cd_play turns a track number into a sector
 * range and starts it. cd_done_play, called again and again, reads the head to loop the track,
 * restart it, or resume it from the place cd_save_position recorded. Every request is built in the
 * second DOS transfer buffer, with the header first and the control block 500 bytes in, and its
 * status lands in cd_status. Play, stop and polling do nothing until finddisk has set cd_drive to
 * a nonzero value.
 */
#include "media/cdaudio.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/dpmi.h"

// An rtl_clock value; an unforced cd_done_play acts only once the clock has passed it.
int32_t cd_next_poll = 0;
uint32_t cd_last_head = 0;
int32_t cd_clock_now = 0;
// The track number that was asked for, or 0 when nothing plays.
int32_t cd_playing = 0;
int32_t cd_paused = 0;
int32_t cd_drive = 0;
int32_t cd_audio_disk = 0;
uint32_t cd_play_start = 0, cd_play_end = 0;
CdSaved cd_saved;
// cd_play switches this between ON and BAD_HEAD after each start, but leaves OFF as it is.
uint8_t cd_no_polling = 0;
// An empty lambda by default, so cd_wait_for_disk can call it unconditionally.
void (*reading_cd_hook)() = [] {};
int32_t cd_track_count = 0;
uint8_t cd_volume = 0;
// The audio channel block without its leading code. cd_set_volume treats bytes 2, 4, 6 and 8 as
// the four volumes.
uint8_t cd_channels[9] = {};
uint16_t cd_status = 0;
uint8_t cd_lowest_track = 0, cd_highest_track = 0;
uint32_t cd_lead_out = 0;
uint32_t cd_track_start = 0;
uint8_t cd_track_control = 0;
uint16_t cd_drive_count = 0;

namespace {

constexpr uint8_t MULTIPLEX = 0x2F;
constexpr uint16_t INSTALL_CHECK = 0x1500, DEVICE_REQUEST = 0x1510;
// The transfer area shares the 1 KB DOS allocation with the header, so one real-mode segment holds
// both.
constexpr uint32_t TRANSFER_OFFSET = 500;
constexpr uint8_t IOCTL_INPUT = 3, IOCTL_OUTPUT = 12, SEEK = 131, PLAY_AUDIO = 132, STOP_AUDIO = 133;
constexpr uint8_t HEAD_LOCATION = 1, AUDIO_CHANNEL_INFO = 4, AUDIO_DISK_INFO = 10, AUDIO_TRACK_INFO = 11;
constexpr uint8_t AUDIO_CHANNEL_CONTROL = 3;
constexpr uint16_t STATUS_ERROR = 0x8000;
// Low status bits that, together with the error bit, make cd_done_play drop the audio disc.
constexpr uint16_t HEAD_GONE_ERRORS = 0x0E;
constexpr uint8_t TRACK_CONTROL_MASK = 0xD0;
constexpr size_t REQUEST_AREA = 1024;

// Turns a packed minute/second/frame value into a sector by counting 4500 per minute and 75 per
// second, then subtracting the 150-frame pregap. For example, 01:00:00 gives 4350, and anything
// below 00:02:00 clamps to 0.
uint32_t hsg(uint32_t red_book) {
  uint32_t x = ((red_book >> 16) & 0xFF) * 4500 + ((red_book >> 8) & 0xFF) * 75 + (red_book & 0xFF);
  return x >= 150 ? x - 150 : 0;
}

// Sends the request header at the start of the second transfer buffer; keeps its status.
// Without the buffer nothing is sent and the request counts as failed.
uint16_t send(uint8_t length, uint8_t command) {
  uint8_t* area = dpmi_get_dos_buffer2(REQUEST_AREA);
  if (!area) return cd_status = STATUS_ERROR;
  // Request header: length, subunit 0, command code, and a status word cleared for the driver to
  // fill.
  area[0] = length;
  area[1] = 0;
  area[2] = command;
  area[3] = area[4] = 0;
  RealModeRegs r{};
  r.eax = DEVICE_REQUEST;
  r.ecx = static_cast<uint32_t>(cd_drive);
  // The segment:offset split of the linear address, e.g. 12345h gives ES 1234h and BX 5.
  r.es = static_cast<uint16_t>(dpmi_dos_buffer2 >> 4);
  r.ebx = dpmi_dos_buffer2 & 0x0F;
  dpmi_real_int(MULTIPLEX, &r);
  cd_status = le::get_u16(area + 3);
  return cd_status;
}

// The header and the transfer area for a request, cleared.
uint8_t* header() {
  uint8_t* area = dpmi_get_dos_buffer2(REQUEST_AREA);
  // Clears the header and the first 16 bytes of the control block, so no field from an earlier
  // request survives into one that writes fewer fields.
  if (area) std::memset(area, 0, TRANSFER_OFFSET + 16);
  return area;
}

uint8_t* transfer() { return dpmi_get_dos_buffer2(REQUEST_AREA) + TRANSFER_OFFSET; }

// An IOCTL request whose control block is `code` and then `size` bytes of `data`, in a
// transfer of `length` bytes.
uint16_t ioctl(uint8_t command, uint8_t code, uint16_t length, const uint8_t* data = nullptr, size_t size = 0) {
  uint8_t* area = header();
  if (!area) return cd_status = STATUS_ERROR;
  uint32_t linear = dpmi_dos_buffer2 + TRANSFER_OFFSET;
  // The header gets the transfer address as a far pointer (segment in the high word) and the
  // transfer length.
  le::store_u32(area + 14, (linear >> 4) << 16 | (linear & 0x0F));
  le::store_u16(area + 18, length);
  uint8_t* t = transfer();
  t[0] = code;
  // Byte 0 holds the code, so at most length - 1 data bytes fit after it.
  if (data) std::memcpy(t + 1, data, std::min<size_t>(size, length - 1));
  return send(26, command);
}

uint32_t head_location() {
  // Checked first because the result is read from the transfer area. On failure it returns 0 with
  // an error status.
  if (!header()) {
    cd_status = STATUS_ERROR;
    return 0;
  }
  ioctl(IOCTL_INPUT, HEAD_LOCATION, 6);
  // Bytes 2..5 hold the head position; the addressing-mode byte 1 stays 0 from the clear. cd_play
  // and cd_done_play compare this value with hsg sector numbers.
  cd_last_head = le::get_u32(transfer() + 2);
  return cd_last_head;
}

void track_info(int32_t track) {
  uint8_t number = static_cast<uint8_t>(track);
  ioctl(IOCTL_INPUT, AUDIO_TRACK_INFO, 7, &number, 1);
  // The track start comes packed as minute/second/frame and is converted to a sector; only bits
  // D0h of the control byte are kept.
  cd_track_start = hsg(le::get_u32(transfer() + 2));
  cd_track_control = transfer()[6] & TRACK_CONTROL_MASK;
}

void seek(uint32_t sector) {
  uint8_t* area = header();
  if (!area) return;
  // The start sector goes at header offset 20; the addressing byte before it stays 0 from the
  // clear.
  le::store_u32(area + 20, sector);
  send(24, SEEK);
}

void play_sectors(uint32_t start, uint32_t end) {
  uint8_t* area = header();
  if (!area) return;
  le::store_u32(area + 14, start);
  // The header holds a start and a sector count; an end at or before the start sends a count of 0.
  le::store_u32(area + 18, end > start ? end - start : 0);
  send(22, PLAY_AUDIO);
}

void stop_audio() {
  if (header()) send(13, STOP_AUDIO);
}

bool drive_of(const char* path) {
  // Only paths written as "X:..." qualify. 'd' or 'D' gives 3, which is compared with cd_drive.
  // Paths without a drive letter return false.
  if (!path || !path[0] || path[1] != ':') return false;
  return std::toupper(static_cast<unsigned char>(path[0])) - 'A' == cd_drive;
}

}  // namespace

int finddisk() {
  RealModeRegs r{};
  r.eax = INSTALL_CHECK;
  dpmi_real_int(MULTIPLEX, &r);
  // The install check leaves the number of CD drives in BX and the first drive's number in CX; a
  // count of 0 means no drive.
  if ((r.ebx & 0xFFFF) == 0) {
    cd_drive = 0;
    return -1;
  }
  cd_drive_count = static_cast<uint16_t>(r.ebx);
  cd_drive = static_cast<int32_t>(r.ecx & 0xFFFF);
  // Stops whatever the drive may still be playing before the state is reset.
  stop_audio();
  cd_paused = 0;
  cd_playing = 0;
  if (cd_check_disk() != 0) return -2;
  if (header()) {
    ioctl(IOCTL_INPUT, AUDIO_CHANNEL_INFO, 9);
    // Channel info is read only when an audio disc is present; cd_volume takes the first channel's
    // volume.
    std::memcpy(cd_channels, transfer(), sizeof cd_channels);
    cd_volume = cd_channels[2];
  }
  return 0;
}

int cd_check_disk() {
  uint16_t status = ioctl(IOCTL_INPUT, AUDIO_DISK_INFO, 7);
  if (!(status & STATUS_ERROR)) {
    // Control-block bytes 1 and 2 hold the lowest and highest track numbers, and bytes 3..6 hold
    // the lead-out.
    cd_lowest_track = transfer()[1];
    cd_highest_track = transfer()[2];
    cd_lead_out = hsg(le::get_u32(transfer() + 3));
    cd_track_count = cd_highest_track;
  }
  // A disc whose highest track is 1 has no music tracks. After an error, the old track numbers
  // stay as they were.
  if ((status & STATUS_ERROR) || cd_highest_track <= 1) {
    cd_audio_disk = 0;
    return -2;
  }
  cd_audio_disk = 1;
  return 0;
}

void cd_track_range(int32_t track, uint32_t* start, uint32_t* end) {
  // Clamps to the disc's tracks. For example, with tracks 2..9, asking for 12 plays 9 up to the
  // lead-out.
  if (track < cd_lowest_track) track = cd_lowest_track;
  if (track > cd_highest_track) track = cd_highest_track;
  track_info(track);
  *start = cd_track_start;
  // The last track, or any track while polling is off, runs to the lead-out. Otherwise it ends
  // where the next track starts, which overwrites cd_track_start after its value was copied.
  if (track == cd_highest_track || cd_no_polling == CD_POLLING_OFF) {
    *end = cd_lead_out;
  } else {
    track_info(track + 1);
    *end = cd_track_start;
  }
}

void cd_play(int32_t track) {
  if (!cd_drive) return;
  if (!cd_audio_disk) {
    // The disc is looked at again whenever it is not known to hold audio.
    cd_check_disk();
    if (!cd_audio_disk) {
      cd_playing = 0;
      cd_paused = 0;
      return;
    }
  } else if (cd_playing) {
    stop_audio();
  }
  cd_track_range(track, &cd_play_start, &cd_play_end);
  seek(cd_play_start);
  play_sectors(cd_play_start, cd_play_end);
  if (cd_no_polling != CD_POLLING_OFF) {
    // A drive that reports heads outside the track it plays would make the service restart
    // it forever: polling waits until the reports make sense again.
    int64_t head = head_location();
    // For example, with start 10000 the head must lie in 9800..end. A failed head read returns 0
    // and counts as not sane for any start above 200.
    bool sane = head >= int64_t(cd_play_start) - CD_HEAD_SLACK && head <= int64_t(cd_play_end);
    cd_no_polling = sane ? CD_POLLING_ON : CD_POLLING_BAD_HEAD;
  }
  // Keeps the requested number, not the clamped one, so a restart asks for the same track again.
  cd_playing = track;
  cd_paused = 0;
}

void cd_stop() {
  if (!cd_drive) return;
  if (cd_playing) stop_audio();
  cd_paused = 0;
  cd_playing = 0;
}

void cd_stop_at_exit() { cd_stop(); }

void cd_done_play(int32_t force) {
  // In any state but ON nothing happens, not even clearing a pending resume.
  if (cd_no_polling != CD_POLLING_ON) return;
  cd_clock_now = rtl_clock();
  bool acts = force || cd_clock_now > cd_next_poll;
  // With a drive but no audio disc, each due poll checks the disc again and restarts the
  // remembered track once audio is back.
  if (cd_drive && !cd_audio_disk) {
    if (acts) {
      cd_check_disk();
      if (cd_audio_disk && cd_playing) cd_play(cd_playing);
      cd_next_poll = cd_clock_now + CD_POLL_TICKS;
    }
  } else if (cd_drive && cd_playing && acts) {
    uint32_t head = head_location();
    uint16_t status = cd_status;
    if (cd_saved.resume) {
      // A saved place is resumed only when the head lies outside the play range. For example, with
      // a range of 1000..5000, saved 3000 and head 200, play restarts at 3000 and runs to 5000.
      if (head <= cd_play_start || head >= cd_play_end) {
        seek(cd_saved.position);
        play_sectors(cd_saved.position, cd_play_end);
      }
    } else if ((status & STATUS_ERROR) && (status & HEAD_GONE_ERRORS)) {
      cd_audio_disk = 0;
    } else if (head < cd_play_start) {
      seek(cd_play_start);
      play_sectors(cd_play_start, cd_play_end);
    } else if (int64_t(head) > int64_t(cd_play_end) - CD_LOOP_MARGIN) {
      stop_audio();
      seek(cd_play_start);
      play_sectors(cd_play_start, cd_play_end);
    }
    // The call that follows a load keeps the polls' schedule: once a track has looped, the
    // polls fall as it ends, and putting the next one off would leave the music silent.
    if (!cd_saved.resume) cd_next_poll = cd_clock_now + CD_POLL_TICKS;
  }
  // A saved place serves one call only, whether or not that call acted.
  cd_saved.resume = 0;
}

void cd_save_position() {
  if (!cd_drive || !cd_audio_disk || !cd_playing) return;
  cd_saved.resume = 1;
  // Armed only while a track plays; the next cd_done_play consumes it.
  cd_saved.position = head_location();
}

void cd_wait_for_disk(const char* path) {
  if (!cd_drive || !drive_of(path)) return;
  // cd_stop clears cd_playing, so the track number is restored afterwards without play being
  // restarted here.
  int32_t kept = cd_playing;
  cd_stop();
  cd_check_disk();
  if (!dos_exists(path)) {
    // The prompt is shown once, and only when the file is not already there.
    reading_cd_hook();
    // Looked at twice a second; closing the window ends the wait.
    while (!machine_quit_requested()) {
      rtl_delay(CD_WAIT_POLL_MS);
      cd_check_disk();
      if (dos_exists(path)) break;
    }
  }
  cd_playing = kept;
}

void cd_set_volume(uint8_t volume) {
  cd_channels[0] = AUDIO_CHANNEL_CONTROL;
  // Each of the four channels gets the same volume. The local copy changes even without a drive,
  // and only bytes 1..8 are sent after the code.
  cd_channels[2] = cd_channels[4] = cd_channels[6] = cd_channels[8] = volume;
  cd_volume = volume;
  if (cd_drive) ioctl(IOCTL_OUTPUT, AUDIO_CHANNEL_CONTROL, 9, cd_channels + 1, 8);
}

void cdaudio_reset() {
  cd_next_poll = 0;
  cd_last_head = 0;
  cd_clock_now = 0;
  cd_playing = 0;
  cd_paused = 0;
  cd_drive = 0;
  cd_audio_disk = 0;
  cd_play_start = cd_play_end = 0;
  cd_saved = CdSaved{};
  cd_no_polling = CD_POLLING_ON;
  cd_track_count = 0;
  cd_volume = 0;
  std::memset(cd_channels, 0, sizeof cd_channels);
  cd_status = 0;
  cd_lowest_track = cd_highest_track = 0;
  cd_lead_out = 0;
  cd_track_start = 0;
  cd_track_control = 0;
  cd_drive_count = 0;
}
