// The starter films' scenes: the game's terrain painter, sky, model drawer, planet globe and
// font draw every frame, in a child process so that none of the renderer's tables that the
// caller may hold change.
#include "tools/film_scenes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/globe.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/terrain_load.h"
#include "platform/fixmath.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tools/animation_writer.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/models.h"
#include "tools/poly_writer.h"
#include "tools/sky_writer.h"
#include "tools/station_pictures.h"
#include "tools/terrain_writer.h"

namespace datagen {

namespace {

constexpr int W = 320, H = 200;
constexpr size_t FRAME = size_t(W) * H;
constexpr int32_t CELL = 1024;

// A model placed in the world.
struct Placed {
  int model;
  FixVector at;
  FixMatrix basis;
};

void look_from(FixVector at, int32_t yaw, int32_t pitch) {
  camera.position = at;
  camera.basis = mat_from_angles(yaw, pitch, 0);
  const FixMatrix& b = camera.basis;
  camera.view = mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x,
                              b.axis2.y, b.axis2.z);
}

// Models far to near, each whole over what lies behind it.
void draw_models(std::vector<Placed> parts) {
  struct Seen {
    Polyhedron* poly;
    FixVector p;
    FixMatrix m;
    FixVector world;
  };
  std::vector<Seen> seen;
  for (const Placed& part : parts) {
    Polyhedron* poly = find_polyhedron(part.model);
    if (!poly) continue;
    seen.push_back({poly, mat_mul_vec(camera.view, vec_sub(part.at, camera.position)), mat_mul(camera.view, part.basis),
                    part.at});
  }
  std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.p.y > b.p.y; });
  for (const Seen& s : seen) {
    // Lit as the game lights an object at that place: the sun, the ground's shade and the fog.
    light_level_at(s.world.x, s.world.y, s.world.z);
    if (s.p.y > 256) draw_polyhedron_clipped(s.poly, s.p, s.m);
  }
}

// The heavy walker of kind 0 posed by keyframes `a` and `b` of its set mixed by `mix` (0..1),
// standing at `at` on the ground, facing `yaw`; `tilt` rolls the whole walker onto its side.
void add_walker(std::vector<Placed>& parts, const AniSet& set, int a, int b, double mix, FixVector at, int32_t yaw,
                int32_t tilt) {
  auto rec = [&](int r) {
    const AniRecord& p = set.frames[size_t(a)][size_t(r)];
    const AniRecord& q = set.frames[size_t(b)][size_t(r)];
    auto lerp = [&](int32_t u, int32_t v) { return int32_t(std::lround(u + (v - u) * mix)); };
    return AniRecord{lerp(p.angle_x, q.angle_x), lerp(p.angle_y, q.angle_y), lerp(p.angle_z, q.angle_z),
                     lerp(p.x, q.x),             lerp(p.y, q.y),             lerp(p.z, q.z)};
  };
  // A part placed from `at` (its offset in that part's frame) and turned with `turned`.
  auto place = [&](const Placed& at, const Placed& turned, int r, int model) {
    const AniRecord k = rec(r);
    Placed p;
    p.model = model;
    p.at = vec_add(at.at, mat_mul_vec(at.basis, {k.x, k.y, k.z}));
    p.basis = mat_mul(turned.basis, mat_from_angles(k.angle_y, k.angle_x, k.angle_z));
    return p;
  };
  const Placed ground{0, at, mat_mul(mat_from_angles(yaw, 0, 0), mat_from_angles(0, 0, tilt))};
  const Placed body = place(ground, ground, 0, 891);
  parts.push_back(body);
  Placed piece = place(body, body, 1, 893);
  parts.push_back(piece);
  Placed torso = place(body, body, 10, 892);
  torso.basis = body.basis;
  parts.push_back(torso);
  // The thigh hangs at the body; the shin sits at the body too but turns with the thigh.
  const int legs[2][4] = {{894, 895, 896, 900}, {897, 898, 899, 901}};
  for (int l = 0; l < 2; ++l) {
    const int r = 2 + 4 * l;
    const Placed thigh = place(body, body, r, legs[l][0]);
    const Placed shin = place(body, thigh, r + 1, legs[l][1]);
    const Placed ankle = place(shin, shin, r + 2, legs[l][2]);
    const Placed foot = place(ankle, ankle, r + 3, legs[l][3]);
    parts.insert(parts.end(), {thigh, shin, ankle, foot});
  }
}

// The walk cycle at frame t: keyframes 0..3, two frames each.
void add_walking(std::vector<Placed>& parts, const AniSet& set, int t, FixVector at, int32_t yaw) {
  const int k = (t / 2) % 4;
  add_walker(parts, set, k, (k + 1) % 4, (t % 2) * 0.5, at, yaw, 0);
}

FixVector on_ground(int32_t x, int32_t y) { return {x, y, terrain_height(x, y)}; }

struct Stage {
  std::filesystem::path dir;
  std::vector<uint8_t> sky;
  AniSet walker;
};

// A landscape under one of the starter skies, from that sky's palette and fog.
void set_landscape(Stage& stage, TerrainKind kind, int sky, Palette& palette) {
  write_terrain(stage.dir.string(), make_terrain(kind), sky_palette(sky));
  dos_chdir(stage.dir.c_str());
  Load_Terrain_Maps();
  const bool light_fog = sky == SKY_DAY || sky == SKY_OVERCAST;
  Set_Fog_Tables(40, light_fog ? FOG_LINEAR_LIGHT : FOG_LINEAR_DARK);
  const auto tables = make_shade_tables(sky_palette(sky), sky_shade_rule(sky));
  std::copy(tables.begin(), tables.end(), shade_block);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
  stage.sky = make_sky_picture(sky, W, H);
  palette = sky_palette(sky);
}

// The sky slides with the view's heading as a mission frame slides it.
void draw_landscape(const Stage& stage, int32_t yaw) {
  std::memset(frame_memory, 0, FRAME);
  draw_sky(stage.sky.data(), (yaw * 6 >> 4) % 320, 140 + ((camera.basis.axis1.z * 184) >> 10));
  render_terrain_high();
}

// A line of the game's font centred on x = 160.
void title(const char* text, int32_t y, uint8_t colour) {
  const int32_t width = int32_t(std::strlen(text)) * 8;
  draw_text(text, 160 - width / 2, y, colour);
}

// The starfield of space, fixed to the view, in the palette's brightest colours.
void stars(uint8_t* frame, const Palette& palette, uint32_t seed) {
  uint8_t bright = 0, dim = 0;
  int best = -1, second = -1;
  for (int i = 1; i < 256; ++i) {
    if (i >= 8 && i <= 71) continue;
    const int sum = palette[size_t(3 * i)] + palette[size_t(3 * i + 1)] + palette[size_t(3 * i + 2)];
    if (sum > best) second = best, dim = bright, best = sum, bright = uint8_t(i);
    else if (sum > second && sum < best) second = sum, dim = uint8_t(i);
  }
  for (int i = 0; i < 90; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = int(seed >> 8) % W;
    seed = seed * 1103515245u + 12345u;
    const int y = int(seed >> 8) % H;
    frame[size_t(y) * W + size_t(x)] = i % 3 ? dim : bright;
  }
}

// The planet drawn by the holoprojector's globe at 640x480, brought down to 320x200 over
// `frame` (not the frame buffer, which the globe draws into).
void planet(uint8_t* frame, int32_t longitude, int32_t radius, int32_t cx, int32_t cy) {
  svga_mode = 1;
  std::memset(frame_memory, 0, FRAME_BYTES);
  globe_longitude = longitude;
  globe_radius = radius;
  globe_centre_x = cx;
  globe_centre_y = cy;
  Draw_Globe();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t c = frame_memory[size_t(y * HIGH_HEIGHT / H) * HIGH_WIDTH + size_t(2 * x)];
      if (c) frame[size_t(y) * W + size_t(x)] = c;
    }
  svga_mode = 0;
}

void capture(SceneFrames& out) { out.frames.emplace_back(frame_memory, frame_memory + FRAME); }

void night_walk(Stage& stage, SceneFrames& out) {
  set_landscape(stage, TerrainKind::Hills, SKY_NIGHT, out.palette);
  const int32_t x0 = 250 * CELL, y0 = 250 * CELL;
  for (int t = 0; t < FILM_SCENE_FRAMES; ++t) {
    // The camera low in the hills turns after the walker, a little behind it.
    const int32_t wx = x0 - 4500 + t * 300, wy = y0 + 12000;
    const FixVector eye = vec_add(on_ground(x0, y0), {0, 0, 1500});
    const double bearing = std::atan2(double(wx - x0), double(wy - y0)) * 4096 / (2 * M_PI);
    const int32_t yaw = int32_t(std::lround(-0.8 * bearing)) & 4095;
    look_from(eye, yaw, 90);
    draw_landscape(stage, yaw);
    std::vector<Placed> parts;
    add_walking(parts, stage.walker, t, on_ground(wx, wy), 3072);
    draw_models(parts);
    capture(out);
  }
}

void departure(Stage& stage, SceneFrames& out) {
  out.palette = planet_palette(1);
  const auto tables = make_shade_tables(out.palette);
  std::copy(tables.begin(), tables.end(), shade_block);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
  std::vector<uint8_t> backdrop(FRAME, 0);
  stars(backdrop.data(), out.palette, 7);
  planet(backdrop.data(), 40, 127, 160, 150);
  (void)stage;
  look_from({0, -6500, 1400}, 0, -50);
  for (int t = 0; t < FILM_SCENE_FRAMES; ++t) {
    std::memcpy(frame_memory, backdrop.data(), FRAME);
    std::vector<Placed> parts;
    // The station's dock: a pad on girders, a control room and masts beside it.
    for (int i = -1; i <= 1; ++i) parts.push_back({517, {i * 2600, 3000, -2600}, mat_identity});
    parts.push_back({512, {0, 3000, -1800}, mat_identity});
    parts.push_back({503, {-4200, 5200, -1800}, mat_identity});
    parts.push_back({506, {4200, 5200, -1800}, mat_identity});
    // The ship lifts off the pad, then climbs away ahead, nose up.
    const int32_t lift = std::min(t, 8) * 140, away = std::max(0, t - 8);
    const FixVector ship = {0, 3000 + away * away * 60 + away * 300, -1300 + lift + away * 150};
    const FixMatrix turn = mat_from_angles(0, std::min(away * 20, 160), 0);
    parts.push_back({74, ship, turn});
    parts.push_back({76, vec_add(ship, mat_mul_vec(turn, {0, 900, 0})), turn});
    parts.push_back({75, vec_add(ship, mat_mul_vec(turn, {-300, 0, 100})), turn});
    const FixMatrix right = mat_mul(turn, mat_from_angles(2048, 0, 0));
    parts.push_back({75, vec_add(ship, mat_mul_vec(turn, {300, 0, 100})), right});
    draw_models(parts);
    capture(out);
  }
}

void planet_turning(SceneFrames& out) {
  out.palette = planet_palette(1);
  for (int t = 0; t < FILM_SCENE_FRAMES; ++t) {
    std::vector<uint8_t> sky(FRAME, 0);
    stars(sky.data(), out.palette, 3);
    planet(sky.data(), 100 + t * 3, 127, 160, 92);
    std::memcpy(frame_memory, sky.data(), FRAME);
    title("V A N D R A K E", 176, 15);
    capture(out);
  }
}

void victory(Stage& stage, SceneFrames& out) {
  set_landscape(stage, TerrainKind::Plateaus, SKY_DAY, out.palette);
  const int32_t x0 = 300 * CELL, y0 = 260 * CELL;
  const FixVector walker = on_ground(x0, y0);
  for (int t = 0; t < FILM_SCENE_FRAMES; ++t) {
    // The camera slides past the walker, which stands before the base it took.
    const FixVector eye = vec_add(walker, {-2500 + t * 120, -9000, 2200});
    look_from(eye, 0, -60);
    draw_landscape(stage, 0);
    std::vector<Placed> parts;
    add_walker(parts, stage.walker, 8, 8, 0, walker, 0, 0);
    parts.push_back({502, on_ground(x0 - 6000, y0 + 9000), mat_identity});
    parts.push_back({504, on_ground(x0 + 5000, y0 + 7000), mat_identity});
    parts.push_back({505, on_ground(x0 - 2500, y0 + 12000), mat_identity});
    draw_models(parts);
    if (t >= 10) title("VICTORY", 20, 15);
    capture(out);
  }
}

void defeat(Stage& stage, SceneFrames& out) {
  set_landscape(stage, TerrainKind::Craters, SKY_OVERCAST, out.palette);
  const int32_t x0 = 200 * CELL, y0 = 300 * CELL;
  const FixVector walker = on_ground(x0, y0);
  for (int t = 0; t < FILM_SCENE_FRAMES; ++t) {
    // The walker folds and topples onto its side over the first frames; the camera draws back.
    const FixVector eye = vec_add(walker, {0, -5000 - t * 150, 1500 + t * 40});
    look_from(eye, 0, -120);
    draw_landscape(stage, 0);
    std::vector<Placed> parts;
    const double fall = std::min(1.0, t / 10.0);
    add_walker(parts, stage.walker, 8, 9, fall, walker, 0, int32_t(900 * fall * fall));
    draw_models(parts);
    if (t >= 14) title("DEFEAT", 20, 15);
    capture(out);
  }
}

// Draws every scene into `out`; the program's tables are this process's own.
bool draw_scenes(const std::filesystem::path& dir, std::vector<SceneFrames>& out) {
  MachineSettings settings;
  settings.display = DisplayKind::Headless;
  settings.clock = ClockKind::Virtual;
  machine_init(settings);
  init_trig_tables();
  init_scale_tables();
  graphics_init();
  svga_mode = 0;
  frame_buffer = frame_memory;
  clip_window = {0, W - 1, 0, H - 1};
  light_level = 64;
  light_direction = vec_normalize({300, -500, 800});
  sun_direction = light_direction;

  Stage stage;
  stage.dir = dir;
  if (!write_poly_library((dir / "world1.pol").string(), starter_poly_library())) return false;
  if (!write_texture_library((dir / "texlib.tex").string())) return false;
  if (!write_font_pcx((dir / "font.pcx").string(), 8)) return false;
  if (dos_chdir(dir.c_str()) != 0) return false;
  load_poly_library("world1.pol");
  load_texture_library("texlib.tex");
  load_font("font.pcx");
  stage.walker = heavy_biped_animation(0);
  Init_Globe();
  const std::vector<uint8_t> picture = make_planet_picture(1);
  planet_picture = static_cast<uint8_t*>(std::malloc(picture.size()));
  if (!planet_picture) return false;
  std::memcpy(planet_picture, picture.data(), picture.size());

  out.assign(FILM_SCENE_COUNT, {});
  night_walk(stage, out[SCENE_NIGHT_WALK]);
  departure(stage, out[SCENE_DEPARTURE]);
  planet_turning(out[SCENE_PLANET]);
  victory(stage, out[SCENE_VICTORY]);
  defeat(stage, out[SCENE_DEFEAT]);
  return true;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool read_all(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

std::vector<SceneFrames> draw_in_child() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vd_film_scenes_" + std::to_string(::getpid()));
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::vector<SceneFrames> scenes;
    bool ok = draw_scenes(dir, scenes);
    for (size_t s = 0; ok && s < scenes.size(); ++s) {
      ok = scenes[s].frames.size() == size_t(FILM_SCENE_FRAMES) &&
           write_all(pipe_ends[1], scenes[s].palette.data(), scenes[s].palette.size());
      for (const auto& f : scenes[s].frames) ok = ok && write_all(pipe_ends[1], f.data(), f.size());
    }
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::vector<SceneFrames> scenes(FILM_SCENE_COUNT);
  bool ok = child > 0;
  for (SceneFrames& s : scenes) {
    ok = ok && read_all(pipe_ends[0], s.palette.data(), s.palette.size());
    for (int f = 0; ok && f < FILM_SCENE_FRAMES; ++f) {
      s.frames.emplace_back(FRAME);
      ok = read_all(pipe_ends[0], s.frames.back().data(), FRAME);
    }
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  std::filesystem::remove_all(dir, error);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return scenes;
}

}  // namespace

const std::vector<SceneFrames>& film_scenes() {
  static const std::vector<SceneFrames> scenes = draw_in_child();
  return scenes;
}

}  // namespace datagen
