// Sample files and the music disc: canonical 44-byte RIFF WAVE files and raw 8-bit files, the
// starter's synthesised effects, voices and cues, and a disc folder of music tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// PCM as the game's samples hold it: `frames` frames of `channels` values each, in -32768..32767.
struct Pcm {
  uint32_t rate = 11025;
  int bits = 8;       // 8 (stored unsigned, value / 256 + 128) or 16
  int channels = 1;   // 1 or 2
  std::vector<int16_t> values;  // interleaved
};

// The bytes of the sample data as the file stores them.
std::string pcm_bytes(const Pcm& pcm);
// A canonical WAVE file: "RIFF", "fmt " of 16 bytes, then "data".
bool write_wav(const std::string& path, const Pcm& pcm);
// A raw file: the 8-bit bytes alone (played as mono at 11025 Hz).
bool write_raw_sample(const std::string& path, const Pcm& pcm);

// The numbers whose effect is a loop: its end joins its start without a seam.
bool effect_is_loop(int number);
// The effect of a number as the starter writes it, and whether it goes out raw.
Pcm effect_sound(int number);
bool effect_is_raw(int number);

// "SOUND8" with the 93 effects, "lumivox.wav", the station's voices "state1".."state13.wav" and
// the ship's "corv1".."corv5.wav", and the pilot voices "bot%d_NN.wav" of voice
// sets 1..7; "CUES" with the world 1 missions' cues and the outcome cues; "BRIEFS" with the
// briefing and debriefing voices. All under `data_dir`.
bool write_starter_sounds(const std::string& data_dir);

// The music tracks on the starter disc (tracks 02 to 07) and their length: a minute of music
// and a short tail. The game looks at the drive every ten seconds in a mission (every five
// between missions) and starts a track again when it finds the head in its last 1.33 s: the
// look that falls at the music's end, a whole number of tens of seconds after the start, lands
// in the tail, so the music goes round without a pause.
constexpr int DISC_FIRST_TRACK = 2;
constexpr int DISC_LAST_TRACK = 7;
constexpr double DISC_MUSIC_SECONDS = 60.0;
constexpr double DISC_TAIL_SECONDS = 1.2;
constexpr double DISC_TRACK_SECONDS = DISC_MUSIC_SECONDS + DISC_TAIL_SECONDS;
// The music's parts peak together below 0.4 of full scale, leaving the effects room over it;
// the bass alone holds it above 0.15.
constexpr double DISC_LEAD_LEVEL = 0.12;  // up to 1.8 times this on the side it is panned to
constexpr double DISC_BASS_LEVEL = 0.16;
// A music track: 44100 Hz 16-bit stereo in its own key.
Pcm disc_track(int track);
// "track02.wav".."track07.wav" and a data file in `folder`.
bool write_starter_disc(const std::string& folder);

}  // namespace datagen
