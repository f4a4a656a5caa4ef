// The starter data set as a whole. Later formats add their writers' output here.
#include <cstdio>
#include <filesystem>

#include "tools/animation_writer.h"
#include "tools/bitmap_writer.h"
#include "tools/brief_writer.h"
#include "tools/intel_writer.h"
#include "tools/campaign_writer.h"
#include "tools/building_writer.h"
#include "tools/ebt_writer.h"
#include "tools/check_picture.h"
#include "tools/cockpit_writer.h"
#include "tools/controls_writer.h"
#include "tools/film_writer.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/frame_pictures.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/profile_writer.h"
#include "tools/screens_writer.h"
#include "tools/save_writer.h"
#include "tools/settings_pictures.h"
#include "tools/squad_pictures.h"
#include "tools/station_pictures.h"
#include "tools/sky_writer.h"
#include "tools/sound_writer.h"
#include "tools/terrain_writer.h"

namespace datagen {

namespace {
// Every data directory of "dir.flt" points at one folder beside the settings files.
constexpr const char* DATA_FOLDER = "GAMEDATA";
// How many lines dir.flt gets; each is the same relative folder name.
constexpr int DIR_FLT_ENTRIES = 20;
// The music disc's folder, which `make run` puts in the CD drive.
constexpr const char* DISC_FOLDER = "disc";
}  // namespace

// Builds the whole starter set under start_dir and returns true only if every writer reports
// success. Because each step is joined with &&, the first writer that fails stops all later ones,
// so the order of the calls decides which files exist after a failure. create_directories reports
// into error, which the function does not read; only the writers' results decide the return value.
bool build_starter_data(const std::string& start_dir) {
  std::error_code error;
  std::filesystem::create_directories(start_dir, error);
  // With start_dir "run", this gives "run/GAMEDATA", the folder that every dir.flt entry names.
  std::string data = (std::filesystem::path(start_dir) / DATA_FOLDER).string();
  std::filesystem::create_directories(data, error);

  // Relative entries resolve from the start directory, so the set can be copied or moved whole.
  std::vector<std::string> entries(DIR_FLT_ENTRIES, DATA_FOLDER);
  // The vector holds DIR_FLT_ENTRIES copies of "GAMEDATA", so all twenty entries name one folder.
  bool ok = write_dir_flt((std::filesystem::path(start_dir) / "dir.flt").string(), entries);
  // The settings files hmiset.cfg, options.cfg and graphix.cfg, as well as credits.fnd, go in
  // start_dir itself rather than under GAMEDATA.
  ok = ok && write_hmiset_cfg((std::filesystem::path(start_dir) / "hmiset.cfg").string());
  ok = ok && write_control_files(start_dir);

  // The fonts, the palette and the check pictures all share this graphics folder under the data
  // folder.
  std::filesystem::path graphics = std::filesystem::path(data) / "graphics";
  ok = ok && write_font_pcx((graphics / "font.pcx").string(), 8);
  ok = ok && write_font_pcx((graphics / "svgafont.pcx").string(), 16);
  ok = ok && write_palette_file((graphics / "test.pal").string(), general_palette());
  // Two check pictures are written, one at 320x200 and one at 640x480.
  ok = ok && write_check_picture((graphics / "test320.pcx").string(), 320, 200);
  ok = ok && write_check_picture((graphics / "test640.pcx").string(), 640, 480);
  ok = ok && write_texture_library((std::filesystem::path(data) / "textures" / "texlib.tex").string());
  ok = ok && write_bitmap_libraries((std::filesystem::path(data) / "bitmaps").string());
  ok = ok && write_poly_library((std::filesystem::path(data) / "polys" / "world1.pol").string(), starter_poly_library());
  // This call and the front-end picture writers after it each receive the same GAMEDATA/SCREENS
  // path.
  ok = ok && write_skies((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_starter_terrains(data);
  ok = ok && write_starter_missions(data);
  ok = ok && write_starter_briefings(data);
  ok = ok && write_intel_reports(data);
  ok = ok && write_transition_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_cockpit_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_starter_campaign(data);
  ok = ok && write_front_end_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_cryo_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_frame_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_credits((std::filesystem::path(start_dir) / "credits.fnd").string());
  ok = ok && write_arming_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_planets(data);
  // Designs are the only writer given both start_dir and the data folder.
  ok = ok && write_starter_designs(start_dir, data);
  ok = ok && write_settings_pictures((std::filesystem::path(data) / "SCREENS").string());
  ok = ok && write_options_cfg((std::filesystem::path(start_dir) / "options.cfg").string());
  ok = ok && write_graphix_cfg((std::filesystem::path(start_dir) / "graphix.cfg").string());
  ok = ok && write_starter_buildings(data);
  ok = ok && write_starter_unit_layouts(data);
  ok = ok && write_starter_sounds(data);
  // Films get two MOVIES folders: one under GAMEDATA and one directly under start_dir.
  ok = ok && write_starter_films((std::filesystem::path(data) / "MOVIES").string(),
                                 (std::filesystem::path(start_dir) / "MOVIES").string());
  ok = ok && write_starter_animations(data);
  ok = ok && write_starter_profiles(data);
  // The disc folder sits beside the settings files, outside GAMEDATA.
  ok = ok && write_starter_disc((std::filesystem::path(start_dir) / DISC_FOLDER).string());
  // ok is false if any writer that ran returned false.
  return ok;
}

}  // namespace datagen
