// Computer-player profiles "BOT\AI<n>.CPU": the name line, then the skill, the gun and launcher
// lists each ended by 0, and per chassis class the chassis, reactor level and shield level.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace datagen {

struct ProfileSpec {
  std::string name;
  int skill = 5;
  std::vector<int> guns;       // by preference; the writer adds the ending 0 below 20 entries
  std::vector<int> launchers;  // the same
  std::array<int, 3> chassis = {1, 1, 1};  // for the light, medium and heavy classes
  std::array<int, 3> reactor_level = {0, 0, 0};
  std::array<int, 3> shield_level = {0, 0, 0};
};

// The file's text, CR LF line ends.
std::string ai_profile_text(const ProfileSpec& profile);
bool write_ai_profile(const std::string& path, const ProfileSpec& profile);

constexpr int STARTER_PROFILE_COUNT = 16;
// Sixteen profiles: their names, skills 3..9, gun and launcher lists reaching over every size
// class with a light choice last, and per class a chassis with a reactor and shield that leave
// room for a gun and a launcher.
const std::vector<ProfileSpec>& starter_profiles();
// "BOT\AI0.CPU".."BOT\AI15.CPU" in the data folder.
bool write_starter_profiles(const std::string& data_dir);

}  // namespace datagen
