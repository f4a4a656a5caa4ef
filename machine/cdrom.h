// The stand-in CD drive and its CD-ROM extensions on int 2Fh (AH = 15h).
//
// The disc is a host folder (VD_CD): "track02.wav".."trackNN.wav" are its audio tracks (PCM
// 16-bit stereo at 44100 Hz, 2352 bytes a sector, numbered on without a gap); track 01 is the
// data track of 4500 sectors, whose files are the folder's other files, read through the
// drive's letter (VD_CD_DRIVE, D by default). Sector numbers are HSG (Red Book minus 150).
//
// Function 1500h answers BX = 1 drive and CX = its letter (A = 0); 1510h takes a device
// request header at ES:BX for the drive in CX: IOCTL input (3: head location 1, audio channel
// info 4, audio disk info 10, audio track info 11), IOCTL output (12: audio channel control 3),
// seek (131), play audio (132) and stop audio (133). The status word has bit 8 (done), bit 9
// while audio plays, and bit 15 with an error code in the low byte: 2 with no disc, 3 for an
// unknown command. In play the head moves 75 sectors a machine second; a seek, a stop, or a
// file opened on the drive ends the play, the last leaving the head in track 01. The playing
// audio joins the sound card's output, each pair of CD frames averaged, at the volumes of the
// audio channel control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t CD_SECTOR_BYTES = 2352;
constexpr uint32_t CD_FRAMES_PER_SECTOR = 588;
constexpr uint32_t CD_SECTORS_PER_SECOND = 75;
constexpr uint32_t CD_DATA_TRACK_SECTORS = 4500;
constexpr uint16_t CD_STATUS_ERROR = 0x8000;
constexpr uint16_t CD_STATUS_BUSY = 0x0200;
constexpr uint16_t CD_STATUS_DONE = 0x0100;
constexpr uint8_t CD_ERROR_NOT_READY = 2;
constexpr uint8_t CD_ERROR_UNKNOWN_COMMAND = 3;
constexpr uint8_t CD_ERROR_GENERAL = 12;

// Where an audio track's samples lie in its file, from the file's first bytes; false when the
// file is not a 44100 Hz 16-bit stereo PCM WAVE whose data starts within `size` bytes.
struct CdTrackFile {
  uint32_t data_offset = 0;
  uint32_t data_bytes = 0;  // cut to the bytes the file holds
};
bool cd_parse_track_file(const uint8_t* bytes, size_t size, uint64_t file_size, CdTrackFile& out);

// The input-script command `cd eject|insert`.
std::string cdrom_script_command(const std::string& command, bool run);

// For tests: the disc's highest track (0 without a drive) and the head's sector now.
int cdrom_highest_track();
uint32_t cdrom_head_sector();
bool cdrom_playing();
