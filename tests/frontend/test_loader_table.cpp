// Every loader of outside input against the files no one should hand it: missing, empty, cut
// short, random bytes of the right size, a device that never ends, a pipe that no one writes,
// a folder and a sparse 4 GiB file. Each load runs in a child process, so a hang or a crash is
// its own row's failure; it must end within seconds, without growing by more than a few
// megabytes, and say what is wrong naming the file (where the file may be left out or the
// format takes what it holds, quietly going on is right too).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "frontend/films.h"
#include "frontend/graphics.h"
#include "frontend/mapview.h"
#include "frontend/options.h"
#include "frontend/savegame.h"
#include "frontend/squad.h"
#include "game/startup.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/movie.h"
#include "media/sounddrv.h"
#include "mission/cues.h"
#include "mission/events.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/dpmi.h"
#include "platform/font.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/stereo.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/poly.h"
#include "tests/support/fixture_file.h"
#include "tests/support/starter_cache.h"
#include "units/build.h"
#include "units/layout.h"

namespace fs = std::filesystem;

namespace {

enum Column { MISSING, EMPTY, TRUNCATED, RANDOM, ENDLESS, FIFO, FOLDER, SPARSE, COLUMNS };
const char* const COLUMN_NAMES[COLUMNS] = {"missing", "empty",    "truncated", "random",
                                           "endless", "fifo",     "folder",    "sparse 4 GiB"};
constexpr unsigned bit(Column c) { return 1u << c; }

constexpr int SECONDS_ALLOWED = 20;
constexpr long GROWTH_ALLOWED_KB = 48 * 1024;

struct Row {
  const char* file;    // where the loader looks, below the scratch start directory
  const char* source;  // a good file of the starter data to cut short, or null
  std::function<void()> load;
  // Columns in which the file may be left out or is a valid file as it stands, so the loader
  // may go on without a word.
  unsigned quiet = 0;
  const char* names = nullptr;  // what the message names, when not the file's own name
};

struct LoaderExit {};
[[noreturn]] void exit_to_test(int) { throw LoaderExit{}; }

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long max_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

class LoaderTable : public testing::Test {
 protected:
  void SetUp() override {
    starter = fs::temp_directory_path() / ("vd_loaders_starter_" + std::to_string(::getpid()));
    scratch = fs::temp_directory_path() / ("vd_loaders_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    ASSERT_TRUE(vd_test::install_starter_data(starter.string()));
  }
  void TearDown() override {
    fs::remove_all(scratch);
    fs::remove_all(starter);
  }

  // One load under way: the child, what it has said so far.
  struct Load {
    pid_t child = -1;
    int out = -1;
    fs::path folder, path;
    std::string said, failure;
  };

  // The file in the column's state at `path`; an exception that names it when it cannot be
  // made so.
  void put_file(const Row& row, Column column, const fs::path& path) const {
    switch (column) {
      case EMPTY:
        vd_test::write_fixture(path, "");
        break;
      case TRUNCATED: {
        const std::string good = read_all(starter / row.source);
        vd_test::write_fixture(path, good.substr(0, good.size() / 2));
        break;
      }
      case RANDOM: {
        // As long as the good file, so that only what it holds is wrong; the same bytes each run.
        std::string bytes(row.source ? read_all(starter / row.source).size() : 4096, '\0');
        uint32_t state = 0x9E3779B9u ^ uint32_t(bytes.size());
        for (char& c : bytes) {
          state = state * 1664525u + 1013904223u;
          c = char(state >> 24);
        }
        vd_test::write_fixture(path, bytes);
        break;
      }
      case ENDLESS:
        fs::create_symlink("/dev/zero", path);
        break;
      case FIFO:
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe " + path.string());
        break;
      case FOLDER:
        fs::create_directories(path);
        break;
      case SPARSE:
        vd_test::write_fixture(path, "");
        fs::resize_file(path, uintmax_t(4) << 30);
        break;
      default:
        break;
    }
  }

  // Puts the file in the column's state in a folder of its own and starts the loader in a child.
  // A file that cannot be made is the load's failure, and no child starts.
  Load start(const Row& row, Column column, size_t batch_slot) {
    Load l;
    l.folder = scratch / (std::to_string(batch_slot) + " " + COLUMN_NAMES[column]);
    l.path = l.folder / row.file;
    try {
      fs::remove_all(l.folder);
      fs::create_directories(l.path.parent_path());
      put_file(row, column, l.path);
    } catch (const std::exception& e) {
      l.failure = e.what();
      return l;
    }
    int out[2];
    if (pipe(out) != 0) {
      l.failure = "no pipe";
      return l;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    l.child = fork();
    if (l.child == 0) {
      ::close(out[0]);
      dup2(out[1], 1);
      dup2(out[1], 2);
      child_load(row, l.folder);
    }
    ::close(out[1]);
    l.out = out[0];
    return l;
  }

  // Waits for the load to end (or its time to run out) and sets its failure when it crashed,
  // hung or grew too much.
  void finish(Load& l, std::chrono::steady_clock::time_point deadline) {
    bool hung = false;
    while (l.out >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        hung = true;
        break;
      }
      pollfd p{l.out, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(l.out, buffer, sizeof buffer);
      if (n <= 0) break;
      if (l.said.size() < 65536) l.said.append(buffer, size_t(n));
    }
    if (l.out >= 0) ::close(l.out);
    if (l.child < 0) return;
    if (hung) kill(l.child, SIGKILL);
    int status = 0;
    waitpid(l.child, &status, 0);
    fs::remove_all(l.folder);
    if (hung) {
      l.failure = "still loading after " + std::to_string(SECONDS_ALLOWED) + " s";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      l.failure = "crashed";
    } else if (const size_t at = l.said.find("LOADER-DONE "); at == std::string::npos) {
      l.failure = "never came back";
    } else if (const long growth = std::atol(l.said.c_str() + at + 12); growth > GROWTH_ALLOWED_KB) {
      l.failure = "grew by " + std::to_string(growth / 1024) + " MiB";
    }
  }

  [[noreturn]] static void child_load(const Row& row, const fs::path& folder) {
    signal(SIGPIPE, SIG_IGN);
    MachineSettings settings;
    settings.display = DisplayKind::Headless;
    settings.clock = ClockKind::Virtual;
    machine_init(settings);
    dpmi_init();
    if (dos_chdir(folder.c_str()) != 0) _exit(3);
    for (std::string& dir : data_dirs) dir = dos_getcwd();
    rtl_set_exit_hook(exit_to_test);
    const long before = max_rss_kb();
    try {
      row.load();
    } catch (const LoaderExit&) {
    }
    std::printf("\nLOADER-DONE %ld\n", max_rss_kb() - before);
    std::fflush(stdout);
    _exit(0);
  }

  fs::path starter, scratch;
};

TEST_F(LoaderTable, EveryLoaderEndsWithAClearMessageInBoundedMemoryAndTime) {
  // Quiet is right where the file may be left out, where the format takes whatever it holds
  // (text, colours, texels, words held to their ranges), and where a short file keeps the
  // rest of its defaults. A device, a pipe or a folder is never a file: every loader names it.
  const unsigned OPTIONAL = bit(MISSING);
  const unsigned SHORT_TAKEN = bit(EMPTY) | bit(TRUNCATED);
  const unsigned CONTENT = OPTIONAL | SHORT_TAKEN | bit(RANDOM) | bit(SPARSE);
  auto mission_tables = [] { Load_Mission_Data(); };
  const Row rows[] = {
      {"miss.mis", "GAMEDATA/world_1/miss1/miss.mis",
       [] {
         Init_World_Lists();
         play_mode = 0;
         Load_Mission_Layout();
         local_player = nullptr;
         Free_World_Lists();
       }},
      // The map's markers: the mission's own load names the file.
      {"miss.mis", "GAMEDATA/world_1/miss1/miss.mis", [] { Read_Map_Markers(); }, CONTENT},
      {"trig.dat", "GAMEDATA/world_1/miss1/trig.dat", mission_tables, OPTIONAL},
      {"time.dat", "GAMEDATA/world_1/miss1/time.dat", mission_tables, OPTIONAL},
      {"winc.dat", "GAMEDATA/world_1/miss1/winc.dat", mission_tables, OPTIONAL},
      {"0bot.dat", "GAMEDATA/world_1/miss1/0bot.dat", mission_tables, OPTIONAL},
      // A list of texts that may be empty or end anywhere.
      {"cues.txt", "GAMEDATA/world_1/miss1/cues.txt", [] { Load_Cues(); }, OPTIONAL | SHORT_TAKEN},
      {"brief.dat", "GAMEDATA/world_1/miss1/brief.dat",
       [] {
         Init_Brief_Key_Points();
         Load_Brief_Key_Points();
       },
       OPTIONAL},
      {"abrief.txt", "GAMEDATA/world_1/miss1/abrief.txt",
       [] {
         Load_Briefing_Pages();
         Free_Briefing_Pages();
       },
       CONTENT},
      {"topo.pcx", "GAMEDATA/world_1/miss1/topo.pcx", [] { Load_Terrain_Maps(); }},
      {"misdesc.txt", "GAMEDATA/world_1/misdesc.txt",
       [] {
         Load_Mission_Descriptions();
         Free_Mission_Descriptions();
       },
       CONTENT},
      {"WORLD_6/branch.dat", "GAMEDATA/world_6/branch.dat",
       [] {
         data_dirs[17] = data_dirs[0];
         Setup_World_6();
       },
       OPTIONAL},
      {"world_6/miss1/equip.dat", "GAMEDATA/world_6/miss1/equip.dat",
       [] {
         data_dirs[17] = data_dirs[0];
         New_Game();
         Load_Equipment(1);
       },
       OPTIONAL},
      {"bot/build77.bsp", "GAMEDATA/bot/build0.bsp",
       [] {
         building_reset();
         Load_Bsp_Tree(77);
       },
       OPTIONAL},
      {"bot/build77.bui", "GAMEDATA/bot/build0.bui",
       [] {
         static Polyhedron shape(1, 0);
         for (Polyhedron*& slot : poly_list) slot = &shape;
         Building building(77);
       },
       OPTIONAL},
      // As the gun turret reads it: the body and eleven parts.
      {"layout.ebt", "GAMEDATA/bot/agun.ebt",
       [] {
         PartLayoutFile file;
         if (!file.Open("layout.ebt")) return;
         ModelPart parts[12];
         file.Read_Pivot(parts[0]);
         for (int i = 1; i < 12; ++i) file.Read_Part(parts[i]);
       },
       OPTIONAL},
      {"BOT/AI0.CPU", "GAMEDATA/BOT/AI0.CPU",
       [] {
         profiles_reset();
         AiProfile profile;
         if (Load_AI_Profile(&profile, 0, 0)) Free_Profile_Slot(&profile);
       }},
      {"player0.ani", "GAMEDATA/animate/player0.ani", [] { Load_Animation("player0.ani", 17); }, bit(RANDOM)},
      {"world1.pol", "GAMEDATA/polys/world1.pol",
       [] {
         graphics_init();
         load_poly_library("world1.pol");
       }},
      {"texlib.tex", "GAMEDATA/textures/texlib.tex", [] { load_texture_library("texlib.tex"); },
       SHORT_TAKEN | bit(RANDOM)},
      {"weapons.lib", "GAMEDATA/bitmaps/weapons.lib", [] { load_billboard_library("weapons.lib", 0); }},
      {"expl64.lib", "GAMEDATA/bitmaps/expl64.lib", [] { load_sprite_library("expl64.lib", 0); }},
      {"font.pcx", "GAMEDATA/graphics/font.pcx", [] { load_font("font.pcx"); }},
      {"arming.pcx", "GAMEDATA/SCREENS/arming.pcx", [] { std::free(load_pcx("arming.pcx")); }},
      {"arm.pal", "GAMEDATA/SCREENS/arm.pal", [] { load_palette("arm.pal"); }, bit(RANDOM)},
            // Bytes without a WAVE header play as a raw sample.
      {"sample.wav", "GAMEDATA/SOUND8/23f.wav", [] { Free_Sample(Load_Sample("sample.wav")); },
       bit(TRUNCATED) | bit(RANDOM)},
      {"MOVIES/intro.mve", "GAMEDATA/MOVIES/intro.mve",
       [] {
         graphics_init();
         set_svga_mode();
         Play_Movie("intro.mve");
       },
       OPTIONAL, "intro.mve"},
      {"credits.fnd", "credits.fnd",
       [] {
         graphics_init();
         credits_screen.Enter();
       },
       OPTIONAL},
      {"fuzz.chs", "heavy.chs",
       [] {
         Start_Campaign();
         current_bot = 1;
         std::snprintf(design_name, sizeof design_name, "fuzz");
         arming_bay_screen.Load_Chassis();
       },
       OPTIONAL},
      {"sav0.sav", nullptr,
       [] {
         data_dirs[17] = data_dirs[0];
         Start_Campaign();
         Read_Save_File(0);
       },
       CONTENT},
      {"filename.sav", nullptr,
       [] {
         char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
         Read_Save_Names(names);
       },
       CONTENT},
      {"dir.flt", "dir.flt", [] { read_data_dirs(); }, OPTIONAL | SHORT_TAKEN},
      {"hmiset.cfg", "hmiset.cfg", [] { Init_Sound_Driver(); }},
      {"player.cfg", "player.cfg",
       [] {
         Controls record;
         init_controls(&record);
         close_controls(&record);
       },
       OPTIONAL | SHORT_TAKEN | bit(RANDOM)},
      {"stereo.cfg", nullptr, [] { load_stereo_config(); }, OPTIONAL | bit(EMPTY) | bit(RANDOM)},
      {"SVRDOS32.DRV", nullptr,
       [] {
         stereo_driver.no_driver_file = 0;
         load_stereo_driver();
       },
       OPTIONAL | bit(EMPTY) | bit(RANDOM)},
      {"options.cfg", "options.cfg", [] { Read_Options_Cfg(); }, OPTIONAL | bit(RANDOM)},
      {"graphix.cfg", "graphix.cfg", [] { Read_Graphix_Cfg(); }, OPTIONAL | bit(RANDOM)},
      {"vdrake.ini", nullptr,
       [] {
         char program[] = "vandrake";
         char* argv[] = {program, nullptr};
         reset_options();
         FILE* ini = dos_fopen("vdrake.ini", "r");
         read_options(ini, 1, argv);
         if (ini) std::fclose(ini);
       },
       OPTIONAL | bit(EMPTY) | bit(RANDOM)},
  };
  // A few rows at a time load side by side, every column in a folder of its own.
  constexpr size_t ROWS_AT_ONCE = 4;
  const size_t count = std::size(rows);
  for (size_t first = 0; first < count; first += ROWS_AT_ONCE) {
    const size_t last = std::min(count, first + ROWS_AT_ONCE);
    Load loads[ROWS_AT_ONCE][COLUMNS];
    for (size_t r = first; r < last; ++r)
      for (int c = 0; c < COLUMNS; ++c)
        if (c != TRUNCATED || rows[r].source) loads[r - first][c] = start(rows[r], Column(c), r - first);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS_ALLOWED);
    for (size_t r = first; r < last; ++r) {
      const Row& row = rows[r];
      for (int c = 0; c < COLUMNS; ++c) {
        if (c == TRUNCATED && !row.source) continue;
        Load& l = loads[r - first][c];
        finish(l, deadline);
        SCOPED_TRACE(std::string(row.file) + ", " + COLUMN_NAMES[c]);
        EXPECT_EQ(l.failure, "") << l.said;
        const std::string name = lower(row.names ? row.names : fs::path(row.file).filename().string());
        if (l.failure.empty() && !(row.quiet & bit(Column(c)))) {
          EXPECT_NE(lower(l.said).find(name), std::string::npos) << "no word naming " << name << ":\n" << l.said;
        }
      }
    }
  }
}

}  // namespace
