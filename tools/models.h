// The starter polyhedron library: one original low-polygon shape for every model number the
// game names (tools/MODELS.md lists them), built from a few parametric solids. Each family of
// models has its own file (models_units.cpp, models_player.cpp, models_buildings.cpp,
// models_shots.cpp, models_cockpit.cpp) with one function per model or per family, so a
// later change of one unit's look touches only its own function.
//
// Model space: x right, y forward, z up; 1024 units are one map cell. Every solid the builder
// makes is closed and convex, with its faces clockwise seen from outside.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/poly_writer.h"

namespace datagen {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// A point of a cross-section, in the plane across a solid's axis: for axis X the plane is
// (y, z), for Y it is (x, z), for Z it is (x, y).
struct Pt {
  double u = 0, v = 0;
};

enum class Axis { X, Y, Z };

// How the faces of a solid are drawn. Textured faces get their corners spread over the whole
// page (u and v 0..63 over the face's extent).
struct Look {
  int32_t colour = 88;
  uint8_t type = FACE_FLAT;
  int32_t page = 0;
};

// Colours of the general palette (tools/FORMATS.md) that the models use. A flat face's colour
// is shaded by its light, 32 of 63 being the colour itself, so the bases sit mid-ramp. None
// lies in 8..71, which each mission palette gives to its terrain.
namespace colour {
constexpr int32_t GREY_DARK = 80, GREY = 88, GREY_LIGHT = 96;
constexpr int32_t RED = 110, RED_DARK = 106, ORANGE = 126, GREEN = 142, GREEN_DARK = 138;
constexpr int32_t CYAN = 158, BLUE = 174, BLUE_DARK = 170, PURPLE = 187, YELLOW = 198;
constexpr int32_t TAN = 214, TAN_DARK = 210, MAGENTA = 230, STEEL = 243, STEEL_DARK = 241;
constexpr int32_t OLIVE = 139, CONCRETE = 90, TYRE = 76;
}  // namespace colour

inline Look flat(int32_t c) { return {c, FACE_FLAT, 0}; }
inline Look textured(int32_t page) { return {0, FACE_TEXTURED, page}; }
// A see-through face: it remaps what lies behind it through the shade table. Only the models
// tools/MODELS.md lists as see-through have such faces.
inline Look glassy(int32_t shade_table) { return {shade_table, FACE_TRANSLUCENT, 0}; }

// Builds one model solid by solid. Each solid has its own vertices, added in the order the
// function states, so callers can rely on vertex numbers of the first solid they add.
class Shape {
 public:
  // Box from corner lo to corner hi. Vertices: (lo.x, lo.y, lo.z), (hi.x, lo.y, lo.z),
  // (hi.x, hi.y, lo.z), (lo.x, hi.y, lo.z), then the same four at hi.z; so 0, 1, 5, 4 run
  // round the face at lo.y (the back).
  Shape& box(Vec3 lo, Vec3 hi, Look look);
  // Box given by its centre and full sizes.
  Shape& block(Vec3 centre, Vec3 size, Look look);
  // Solid between two parallel cross-sections across `axis`: `a` at `at_a`, `b` at `at_b`,
  // point k of one matching point k of the other, the edges of `b` parallel to those of `a`
  // (a shifted, scaled copy), so the side faces are flat. Either section may be a single
  // point (a pyramid). Sections are convex, at most 10 points. `ends` draws the two ends.
  Shape& loft(Axis axis, const std::vector<Pt>& a, double at_a, const std::vector<Pt>& b, double at_b, Look sides,
              Look ends);
  Shape& loft(Axis axis, const std::vector<Pt>& a, double at_a, const std::vector<Pt>& b, double at_b, Look look) {
    return loft(axis, a, at_a, b, at_b, look, look);
  }
  // A convex section pushed straight along `axis` from `from` to `to`.
  Shape& prism(Axis axis, const std::vector<Pt>& section, double from, double to, Look look);
  Shape& prism(Axis axis, const std::vector<Pt>& section, double from, double to, Look sides, Look ends);
  // Rectangle (lo0..hi0) at `from` tapering to rectangle (lo1..hi1) at `to` along `axis`.
  Shape& taper(Axis axis, Pt lo0, Pt hi0, double from, Pt lo1, Pt hi1, double to, Look look);
  // Body of revolution round `axis` through `centre`: rings of `sides` (3..10) points at the
  // (position, radius) pairs of `profile`, positions rising; a radius of 0 at either end is a
  // point. The profile must bulge outward (radii a concave function of position).
  // `bands` gives the look of each band between two rings (profile.size() - 1 of them).
  Shape& lathe(Axis axis, Pt centre, int sides, const std::vector<std::pair<double, double>>& profile,
               const std::vector<Look>& bands, Look ends);
  Shape& lathe(Axis axis, Pt centre, int sides, const std::vector<std::pair<double, double>>& profile, Look sides_look,
               Look ends_look) {
    return lathe(axis, centre, sides, profile, std::vector<Look>(profile.size() - 1, sides_look), ends_look);
  }
  Shape& lathe(Axis axis, Pt centre, int sides, const std::vector<std::pair<double, double>>& profile, Look look) {
    return lathe(axis, centre, sides, profile, look, look);
  }
  Shape& cylinder(Axis axis, Pt centre, double radius, double from, double to, int sides, Look look);
  Shape& cone(Axis axis, Pt centre, double radius, double base, double tip, int sides, Look look);
  // A leg segment: hangs from its joint at `top` down to (top.x, top.y, top.z - length),
  // tapering from width x depth at the top to the given sizes at the bottom.
  Shape& leg(Vec3 top, double length, double width_top, double depth_top, double width_bottom, double depth_bottom,
             Look look);

  // Gives the faces of the last solid whose outward normal lies within about 25 degrees of
  // `direction` another look (a front plate, a screen, a roof).
  Shape& paint(Vec3 direction, Look look);

  // A straight bar from `from` to `to`, w0 x h0 at the start and w1 x h1 at the end, its height
  // across the bar in the vertical plane through it (across y for an upright bar).
  Shape& beam(Vec3 from, Vec3 to, double w0, double h0, double w1, double h1, Look look);
  Shape& beam(Vec3 from, Vec3 to, double w, double h, Look look) { return beam(from, to, w, h, w, h, look); }

  // Raw building for shapes that are no closed solid: vertices and faces as given.
  int vertex(Vec3 p);
  void face(const std::vector<int>& corners, Look look);

  // Swaps two vertex numbers (so a named point can sit at the number the game reads).
  void swap_vertices(int a, int b);
  // Mirrors every solid added so far in x (left-hand copy) keeping the faces outward.
  Shape& mirror_x();

  int vertex_count() const { return static_cast<int>(points_.size()); }
  // The model: integer positions, outward vertex normals, texture corners.
  PolyModel finish() const;

 private:
  struct Face {
    std::vector<int> corners;
    Look look;
  };
  int add(Vec3 p);
  // Turns the faces from `first_face` on so they run clockwise seen from outside the convex
  // solid made of the vertices from `first_vertex` on.
  void close_solid(int first_vertex, size_t first_face);

  std::vector<Vec3> points_;
  std::vector<Face> faces_;
  size_t last_solid_face_ = 0;
};

// A regular polygon section of `sides` points and radius r round (cu, cv), starting at
// angle `phase` (in turns).
std::vector<Pt> ring(int sides, double r, double cu = 0, double cv = 0, double phase = 0);
// A rectangle section, corners lo and hi.
std::vector<Pt> rect(Pt lo, Pt hi);
// A section scaled by k about (cu, cv) and moved by (du, dv).
std::vector<Pt> scaled(const std::vector<Pt>& section, double k, double cu = 0, double cv = 0, double du = 0,
                       double dv = 0);

// The 1000 models of the starter "world1.pol" (empty where no model is named).
using PolyLibrary = std::vector<PolyModel>;
PolyLibrary starter_poly_library();

// The proportions of the player's chassis 1..7, which both their models and their keyframes
// ("player<n>.ani") follow: the overall scale, then every size before it.
struct ChassisProportions {
  double scale;
  double hip_w, hip_d;      // frame footprint
  double torso_w, torso_d;  // torso footprint
  double torso_h;
  double thigh, shin, ankle, foot;  // leg segments' heights
  double leg_w;                     // thigh width
};
const ChassisProportions& chassis_proportions(int chassis);

// The scale of the large two-legged walkers, kind 0 (four-segment legs, unit type 28) and kind
// 1 (type 29), which their models and keyframes share.
double heavy_biped_scale(int kind);

// The families, each filling its own slots.
void add_unit_models(PolyLibrary& library);
void add_player_models(PolyLibrary& library);
void add_building_models(PolyLibrary& library);
void add_shot_models(PolyLibrary& library);
void add_cockpit_models(PolyLibrary& library);

}  // namespace datagen
