// seeds: disc/track02.wav
#include "fuzz/harness.h"
#include "machine/cdrom.h"

FUZZ_BYTES(data, size) {
  CdTrackFile track;
  if (cd_parse_track_file(data, size, size, track)) {
    // The data the drive would read lies inside the file.
    if (uint64_t(track.data_offset) + track.data_bytes > size) __builtin_trap();
  }
}
