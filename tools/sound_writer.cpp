#include "tools/sound_writer.h"

#include "media/sound.h"
#include "media/sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;

void put_u16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& out, uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// A repeatable noise source: the same seed gives the same sound.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  double next() {
    state = state * 1664525u + 1013904223u;
    return ((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
  }
};

int16_t to_value(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

Pcm make_pcm(uint32_t rate, int bits, int channels, size_t frames) {
  Pcm p;
  p.rate = rate;
  p.bits = bits;
  p.channels = channels;
  p.values.assign(frames * size_t(channels), 0);
  return p;
}

// The loudest an effect or a voice peaks: a fight sounds many at once over the music, and the
// card's sum of them must stay clear of full scale.
constexpr double SAMPLE_PEAK = 0.35;

// Writes a mono signal to every channel, the second one a little delayed for width, brought
// down (never up) to peak at SAMPLE_PEAK.
template <typename F>
void fill(Pcm& p, F&& signal) {
  size_t frames = p.values.size() / size_t(p.channels);
  std::vector<double> v(p.values.size());
  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / p.rate;
    v[i * p.channels] = signal(i, t);
    if (p.channels == 2) v[i * 2 + 1] = signal(i, t) * 0.8;
  }
  double peak = 0;
  for (double x : v) peak = std::max(peak, std::abs(x));
  const double scale = peak > SAMPLE_PEAK ? SAMPLE_PEAK / peak : 1.0;
  for (size_t j = 0; j < v.size(); ++j) p.values[j] = to_value(v[j] * scale);
}

// Shots: a train of noise clicks. A loop's length is a whole number of clicks, so it repeats
// without a seam.
Pcm burst(uint32_t rate, int bits, int channels, int clicks, double period, uint32_t seed, double pitch) {
  size_t per = size_t(period * rate);
  Pcm p = make_pcm(rate, bits, channels, per * size_t(clicks));
  Noise noise(seed);
  fill(p, [&](size_t i, double) {
    double in = double(i % per) / per;
    double env = std::exp(-in * 9.0);
    double tone = std::sin(2 * PI * pitch * double(i % per) / rate);
    return 0.7 * env * (0.6 * noise.next() + 0.4 * tone);
  });
  return p;
}

// Beams and launches: a sweep from f0 to f1 with a fading tail.
Pcm chirp(uint32_t rate, int bits, int channels, double seconds, double f0, double f1) {
  Pcm p = make_pcm(rate, bits, channels, size_t(seconds * rate));
  double phase = 0;
  fill(p, [&](size_t, double t) {
    double x = t / seconds;
    phase += 2 * PI * (f0 + (f1 - f0) * x) / rate;
    return 0.6 * (1 - x) * std::sin(phase) + 0.15 * (1 - x) * std::sin(phase * 2.01);
  });
  return p;
}

// Hits and explosions: noise that decays, low-passed the more the bigger the blast.
Pcm noise_decay(uint32_t rate, int bits, int channels, double seconds, double decay, double smooth, uint32_t seed) {
  Pcm p = make_pcm(rate, bits, channels, size_t(seconds * rate));
  Noise noise(seed);
  double low = 0;
  fill(p, [&](size_t, double t) {
    low += (noise.next() - low) * smooth;
    return 0.9 * std::exp(-t * decay) * low / std::max(smooth, 0.25);
  });
  return p;
}

// Engines and motors: harmonics of a fundamental that fits a whole number of times into the
// loop, with a throb that does too, so the loop has no seam.
Pcm hum(uint32_t rate, int bits, int channels, double seconds, int cycles, int throbs, int harmonics) {
  size_t frames = size_t(seconds * rate);
  Pcm p = make_pcm(rate, bits, channels, frames);
  fill(p, [&](size_t i, double) {
    double x = double(i) / frames;
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * PI * cycles * h * x) / h;
    return 0.45 * v * (0.75 + 0.25 * std::sin(2 * PI * throbs * x));
  });
  return p;
}

// Interface clicks and beeps.
Pcm beep(uint32_t rate, int bits, int channels, double seconds, double f) {
  Pcm p = make_pcm(rate, bits, channels, size_t(seconds * rate));
  fill(p, [&](size_t, double t) {
    double env = std::min(1.0, t * 200) * std::exp(-t * 6 / seconds);
    return 0.6 * env * (std::sin(2 * PI * f * t) > 0 ? 1.0 : -1.0) * 0.5;
  });
  return p;
}

// Speech stand-in: a buzzy voice in syllables, with `beeps` short high beeps over it.
Pcm buzz_voice(uint32_t rate, int bits, double f0, int syllables, int beeps) {
  double syllable = 0.18;
  double seconds = 0.15 + syllables * syllable + beeps * 0.22;
  Pcm p = make_pcm(rate, bits, 1, size_t(seconds * rate));
  double phase = 0;
  fill(p, [&](size_t, double t) {
    double v = 0;
    double s = t - 0.05;
    if (s >= 0 && s < syllables * syllable) {
      double in = std::fmod(s, syllable) / syllable;
      double env = std::sin(PI * std::min(in * 1.2, 1.0));
      phase += 2 * PI * f0 * (1.0 + 0.1 * std::sin(2 * PI * 3 * s)) / rate;
      double saw = std::fmod(phase / (2 * PI), 1.0) * 2 - 1;
      v += 0.5 * env * (0.7 * saw + 0.3 * std::sin(phase * 5));
    }
    double b = t - 0.1 - syllables * syllable;
    if (b >= 0 && beeps > 0 && b < beeps * 0.22 && std::fmod(b, 0.22) < 0.12) v += 0.4 * std::sin(2 * PI * 1320 * t);
    return v;
  });
  return p;
}

bool write_pcm(const std::string& path, const Pcm& pcm, bool raw) {
  return raw ? write_raw_sample(path, pcm) : write_wav(path, pcm);
}

std::string join(const std::string& a, const std::string& b) { return (std::filesystem::path(a) / b).string(); }

}  // namespace

bool effect_is_loop(int n) {
  switch (n) {
    case SOUND_CANNON_30MM_SPIN:
    case SOUND_CANNON_50MM_SPIN:
    case SOUND_CANNON_70MM_SPIN:
    case SOUND_DRY_SPIN:
    case SOUND_FIRE_LOOP:
    case SOUND_TORSO_TWIST:
    case SOUND_LIGHT_VTOL_ENGINE:
    case SOUND_GUNSHIP_ENGINE:
    case SOUND_SHOCK_RING:
    case SOUND_AIRCRAFT_ENGINE:
      return true;
    default:
      return false;
  }
}

bool effect_is_raw(int n) {
  return n == SOUND_LIGHT_PLASMA || n == SOUND_ZAP_GUN || n == SOUND_CLICK || n == SOUND_HOLOPROJECTOR;
}

Pcm effect_sound(int n) {
  // The formats vary over the set so that every kind of file is played somewhere.
  uint32_t rate = n % 4 < 2 ? 22050 : 11025;
  int bits = n % 2 == 0 ? 16 : 8;
  int channels = n % 3 == 0 ? 2 : 1;
  if (effect_is_raw(n)) {
    rate = 11025;
    bits = 8;
    channels = 1;
  }
  uint32_t seed = uint32_t(n) + 1;
  if (n == SOUND_DRY_SPIN) return hum(rate, bits, channels, 0.5, 60, 4, 6);                 // barrels spinning dry
  if (n <= 7) return burst(rate, bits, channels, effect_is_loop(n) ? 6 : 3, 0.05 + 0.01 * (n % 4), seed, 300 + 60 * n);
  if (n <= 19) return chirp(rate, bits, channels, 0.25 + 0.02 * (n - 9), 2400 - 90 * (n - 9), 400 + 20 * (n - 9));
  if (n <= 27) return noise_decay(rate, bits, channels, 0.3, 12, 0.5, seed);  // hits
  if (n <= 39) return chirp(rate, bits, channels, 0.5, 200 + 15 * (n - 28), 900 + 40 * (n - 28));  // launches
  if (n <= 49) return burst(rate, bits, channels, 4, 0.06, seed, 180 + 20 * (n - 40));
  if (n == SOUND_FIRE_LOOP) return hum(rate, bits, channels, 1.0, 35, 3, 9);                // rumbling fire
  if (n <= 58) return noise_decay(rate, bits, channels, 0.9 + 0.05 * (n - 50), 4, 0.08, seed);  // blasts
  if (n == SOUND_TORSO_TWIST) return hum(rate, bits, channels, 0.5, 55, 2, 4);                // torso motor
  if (n <= 65) return burst(rate, bits, channels, 2, 0.12, seed, 90 + 10 * (n - 60));  // mech steps
  if (n == SOUND_LIGHT_VTOL_ENGINE || n == SOUND_GUNSHIP_ENGINE)  // hover engines
    return hum(rate, bits, channels, 0.5, n == SOUND_LIGHT_VTOL_ENGINE ? 70 : 90, 5, 7);
  if (n <= 74) return noise_decay(rate, bits, channels, 0.4, 8, 0.3, seed);
  if (n == SOUND_SHOCK_RING) return hum(rate, bits, channels, 1.0, 25, 2, 12);               // shock ring rumble
  if (n == SOUND_AIRCRAFT_ENGINE) return hum(rate, bits, channels, 0.5, 110, 6, 5);               // jet
  if (n <= 78) return chirp(rate, bits, channels, 0.8, 500 + 200 * (n - 77), 150);  // fly-bys
  if (n <= 86) return beep(rate, bits, channels, 0.08 + 0.03 * (n - 79), 600 + 110 * (n - 79));
  return buzz_voice(rate, bits, 110, 2 + (n - FIRST_WARNING_SOUND), 0);                          // pilot voice set 1
}

std::string pcm_bytes(const Pcm& pcm) {
  std::string out;
  out.reserve(pcm.values.size() * size_t(pcm.bits / 8));
  for (int16_t v : pcm.values) {
    if (pcm.bits == 8) {
      out.push_back(static_cast<char>(static_cast<uint8_t>((v >> 8) + 128)));
    } else {
      put_u16(out, static_cast<uint16_t>(v));
    }
  }
  return out;
}

bool write_wav(const std::string& path, const Pcm& pcm) {
  std::string data = pcm_bytes(pcm);
  uint32_t block = uint32_t(pcm.channels * pcm.bits / 8);
  std::string out = "RIFF";
  put_u32(out, 36 + uint32_t(data.size()));
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, uint32_t(pcm.channels));
  put_u32(out, pcm.rate);
  put_u32(out, pcm.rate * block);
  put_u16(out, block);
  put_u16(out, uint32_t(pcm.bits));
  out += "data";
  put_u32(out, uint32_t(data.size()));
  return write_file(path, out + data);
}

bool write_raw_sample(const std::string& path, const Pcm& pcm) {
  if (pcm.bits != 8 || pcm.channels != 1) {
    std::fprintf(stderr, "%s: a raw sample is 8-bit mono\n", path.c_str());
    return false;
  }
  return write_file(path, pcm_bytes(pcm));
}

bool write_starter_sounds(const std::string& data_dir) {
  std::string sound8 = join(data_dir, "SOUND8");
  bool ok = true;
  // The warnings are voice set 1's files, written with the other sets below.
  for (int n = 0; n < FIRST_WARNING_SOUND && ok; ++n)
    ok = write_pcm(join(sound8, EFFECT_SOUND_FILES[n]), effect_sound(n), effect_is_raw(n));
  ok = ok && write_wav(join(sound8, "lumivox.wav"), buzz_voice(22050, 16, 95, 10, 0));
  // The station's announcements and the ship's computer, heard between missions.
  for (int n = 1; n <= 13 && ok; ++n)
    ok = write_wav(join(sound8, "state" + std::to_string(n) + ".wav"), buzz_voice(11025, 8, 105, 3 + n % 5, n % 3));
  for (int n = 1; n <= 5 && ok; ++n)
    ok = write_wav(join(sound8, "corv" + std::to_string(n) + ".wav"), buzz_voice(11025, 8, 170, 2 + n, 1));
  // The graphics screen's realism voices: both switches on (a high whine), invulnerable, and
  // unlimited ammunition (a low boast).
  ok = ok && write_wav(join(sound8, "coward.wav"), buzz_voice(11025, 8, 190, 3, 2));
  ok = ok && write_wav(join(sound8, "bproof.wav"), buzz_voice(11025, 8, 120, 3, 0));
  ok = ok && write_wav(join(sound8, "bigguns.wav"), buzz_voice(11025, 8, 85, 3, 0));
  // Pilot voice sets 1..7, one pitch each; the message's number of syllables tells them apart.
  const int messages[] = {2, 3, 6, 9, 11, 12};
  for (int voice = 1; voice <= 7 && ok; ++voice) {
    for (int m : messages) {
      char name[32];
      std::snprintf(name, sizeof name, "bot%d_%02d.wav", voice, m);
      ok = ok && write_wav(join(sound8, name), buzz_voice(11025, 8, 80 + 20 * voice, 2 + m % 5, 0));
    }
  }
  // Voice cues of the world 1 missions; missions 1 and 2 have their own outcome cues, the
  // others fall back to the common ones.
  std::string cues = join(data_dir, "CUES");
  for (int mission = 1; mission <= 5 && ok; ++mission) {
    for (int t = 1; t <= 3; ++t) {
      char name[32];
      std::snprintf(name, sizeof name, "W1M%dT%d.wav", mission, t);
      ok = ok && write_wav(join(cues, name), buzz_voice(11025, 8, 130, 2, t));
    }
    if (mission <= 2) {
      char name[32];
      std::snprintf(name, sizeof name, "W1M%dWIN.wav", mission);
      ok = ok && write_wav(join(cues, name), buzz_voice(11025, 8, 150, 4, 0));
      std::snprintf(name, sizeof name, "W1M%dLOS.wav", mission);
      ok = ok && write_wav(join(cues, name), buzz_voice(11025, 8, 90, 4, 0));
    }
  }
  ok = ok && write_wav(join(cues, "complete.wav"), buzz_voice(11025, 8, 150, 3, 0));
  ok = ok && write_wav(join(cues, "failed.wav"), buzz_voice(11025, 8, 90, 3, 0));
  // Briefing and debriefing voices: a buzz whose beeps count the page.
  std::string briefs = join(data_dir, "BRIEFS");
  for (int mission = 1; mission <= 5 && ok; ++mission) {
    for (int page = 1; page <= 3; ++page) {
      char name[32];
      std::snprintf(name, sizeof name, "w1m%db%d.wav", mission, page);
      ok = ok && write_wav(join(briefs, name), buzz_voice(11025, 8, 120, 2, page));
      std::snprintf(name, sizeof name, "w1m%dd%d.wav", mission, page);
      ok = ok && write_wav(join(briefs, name), buzz_voice(11025, 8, 140, 2, page));
      std::snprintf(name, sizeof name, "w1m%dd%da.wav", mission, page);
      ok = ok && write_wav(join(briefs, name), buzz_voice(11025, 8, 100, 2, page));
    }
  }
  return ok;
}

Pcm disc_track(int track) {
  const uint32_t rate = 44100;
  const size_t frames = size_t(DISC_TRACK_SECONDS * rate);
  Pcm p = make_pcm(rate, 16, 2, frames);
  // Each track its own key: a pentatonic arpeggio over a bass note, eight notes a second, a
  // chord a bar of one second (I I V IV), the arpeggio's figure changing every twelve bars and
  // the last bar resting on the key note. After the music only the last note dies away.
  const int figures[3][8] = {{0, 2, 4, 7, 9, 12, 9, 7}, {12, 9, 7, 4, 7, 9, 12, 14}, {0, 7, 4, 9, 7, 12, 9, 4}};
  const double key = 110.0 * std::pow(2.0, (track - DISC_FIRST_TRACK) * 5 / 12.0);
  const double note_len = 0.125;
  const int last_bar = int(DISC_MUSIC_SECONDS) - 1;
  double lead_phase = 0, bass_phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const bool playing = t < DISC_MUSIC_SECONDS;
    const int note = playing ? int(t / note_len) : int(DISC_MUSIC_SECONDS / note_len) - 1;
    const double in = (t - note * note_len) / note_len;
    const int bar = note / 8;
    const int chord = bar == last_bar ? 0 : (bar % 4 == 3) ? 5 : (bar % 4 == 2) ? 7 : 0;
    const double root = key * std::pow(2.0, chord / 12.0);
    const int step = bar == last_bar ? 0 : figures[(bar / 12) % 3][note % 8];
    const double f = root * 2 * std::pow(2.0, step / 12.0);
    lead_phase += 2 * PI * f / rate;
    bass_phase += 2 * PI * root / 2 / rate;
    const double decay = bar == last_bar ? 1.5 : 4.0;  // the last bar's key note rings on
    const double lead = std::sin(lead_phase) * std::exp(-in * decay) * DISC_LEAD_LEVEL;
    const double release = playing ? 1.0 : std::exp(-(t - DISC_MUSIC_SECONDS) * 20);
    const double bass = std::sin(bass_phase) * DISC_BASS_LEVEL * release;
    const double fade = std::min({1.0, t * 4, (DISC_TRACK_SECONDS - t) * 20});
    const double pan = 0.5 + 0.4 * std::sin(note * 0.9);
    p.values[i * 2] = to_value((lead * (1 - pan) * 2 + bass) * fade);
    p.values[i * 2 + 1] = to_value((lead * pan * 2 + bass) * fade);
  }
  return p;
}

bool write_starter_disc(const std::string& folder) {
  bool ok = write_file(join(folder, "VANDRAKE.ID"), "Vandrake music disc\r\n");
  for (int t = DISC_FIRST_TRACK; t <= DISC_LAST_TRACK && ok; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", t);
    ok = write_wav(join(folder, name), disc_track(t));
  }
  return ok;
}

}  // namespace datagen
