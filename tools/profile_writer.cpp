/*
 * Writes the computer-player profile files as CR LF text and holds the sixteen starter profiles.
 * `ai_profile_text` lays out one profile line by line. `starter_profiles` builds the fixed set
 * from small preference tables on its first call, and `write_starter_profiles` writes them as
 * AI0..AI15 under the folder's BOT.
 */
#include "tools/profile_writer.h"

#include <filesystem>

#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr size_t LIST_ENTRIES = 20;

// Every id is followed by a space, and the ending 0 is added only below 20 entries. Example: {3,
// 2} gives "3 2 0", an empty list gives "0", and a full 20-entry list has no 0.
void put_list(std::string& text, const std::vector<int>& list) {
  for (int id : list) text += std::to_string(id) + " ";
  if (list.size() < LIST_ENTRIES) text += "0";
  text += "\r\n";
}

void put_three(std::string& text, const std::array<int, 3>& values) {
  text += std::to_string(values[0]) + " " + std::to_string(values[1]) + " " + std::to_string(values[2]) + "\r\n";
}

// Gun and launcher tastes, heavy first; each ends with weapons every class allows.
const std::vector<int> GUNS[4] = {
    {10, 6, 8, 5, 4, 9, 1},
    {3, 2, 7, 4, 1},
    {6, 8, 2, 9, 4, 1},
    {10, 3, 5, 7, 1, 4},
};
const std::vector<int> LAUNCHERS[4] = {
    {56, 55, 52, 53, 66, 51, 50},
    {59, 58, 57, 64, 61, 51},
    {65, 55, 67, 54, 62, 66, 50, 51},
    {58, 56, 63, 52, 50, 51, 61},
};

// Chassis with reactor and shield levels per class: the light chassis keep both at 3000 or
// less, the middle ones at 4000 or less, so that a gun and an 18-pack always fit.
struct Fit {
  // Chassis id with the reactor and shield levels fitted to it for one size class.
  int chassis, reactor, shield;
};
const Fit LIGHT[4] = {{1, 0, 1}, {2, 1, 1}, {3, 1, 1}, {1, 1, 0}};
const Fit MEDIUM[4] = {{4, 1, 2}, {3, 1, 1}, {5, 2, 2}, {2, 0, 1}};
const Fit HEAVY[4] = {{6, 2, 2}, {7, 2, 2}, {5, 2, 1}, {4, 2, 2}};

const char* const NAMES[STARTER_PROFILE_COUNT] = {
    "Grell Ashmantle", "Tova Quill",   "Brannoc",      "Sable Wren",  "Ivo Markhand",  "Dessa Kore",
    "Pell Oxbury",     "Ruun",         "Hask Vedder",  "Marrow",      "Ottilie Fenn",  "Cask Ironmere",
    "Juno Ravel",      "Thessaly Dorn", "Wick",        "Anselm Gaunt",
};

}  // namespace

std::string ai_profile_text(const ProfileSpec& p) {
  std::string text = p.name + "\r\n" + std::to_string(p.skill) + "\r\n";
  put_list(text, p.guns);
  put_list(text, p.launchers);
  put_three(text, p.chassis);
  put_three(text, p.reactor_level);
  put_three(text, p.shield_level);
  return text;
}

bool write_ai_profile(const std::string& path, const ProfileSpec& profile) {
  return write_file(path, ai_profile_text(profile));
}

const std::vector<ProfileSpec>& starter_profiles() {
  // Built once on the first call; later calls return the same vector.
  static const std::vector<ProfileSpec> profiles = [] {
    std::vector<ProfileSpec> list;
    for (int n = 0; n < STARTER_PROFILE_COUNT; ++n) {
      ProfileSpec p;
      p.name = NAMES[n];
      // Skills cycle through 3..9 over the sixteen profiles.
      p.skill = 3 + n % 7;
      p.guns = GUNS[n % 4];
      // Launcher tastes are offset from gun tastes each group of four, so pairings vary. Example:
      // n = 5 takes GUNS[1], LAUNCHERS[2], LIGHT[1], MEDIUM[2] and HEAVY[1].
      p.launchers = LAUNCHERS[(n / 4 + n) % 4];
      const Fit fits[3] = {LIGHT[n % 4], MEDIUM[(n / 2) % 4], HEAVY[(n / 3) % 4]};
      for (int c = 0; c < 3; ++c) {
        p.chassis[c] = fits[c].chassis;
        p.reactor_level[c] = fits[c].reactor;
        p.shield_level[c] = fits[c].shield;
      }
      list.push_back(p);
    }
    return list;
  }();
  return profiles;
}

bool write_starter_profiles(const std::string& data_dir) {
  const std::filesystem::path folder = std::filesystem::path(data_dir) / "BOT";
  bool ok = true;
  // Stops at the first failed write, leaving the later files unwritten.
  for (int n = 0; n < STARTER_PROFILE_COUNT && ok; ++n)
    ok = write_ai_profile((folder / ("AI" + std::to_string(n) + ".CPU")).string(), starter_profiles()[n]);
  return ok;
}

}  // namespace datagen
