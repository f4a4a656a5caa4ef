// The solids the starter models are built from, and the library as a whole.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "tools/models.h"

namespace datagen {

namespace {

// Component-wise vector arithmetic shared by the solid builders, the face orientation check and
// the texture mapping below.
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A zero-length vector comes back as the zero vector instead of dividing by zero; paint() then
// matches no face, since every dot product with it is 0, below 0.9.
Vec3 unit(Vec3 a) {
  double l = length(a);
  return l > 0 ? a * (1 / l) : Vec3{};
}

// A point of a section at position w along the axis.
Vec3 place(Axis axis, Pt p, double w) {
  // The section's (u, v) fill the two coordinates other than the axis, in order: place(Axis::Y,
  // {3, 4}, 7) gives {3, 7, 4}, and Axis::X gives {7, 3, 4}.
  switch (axis) {
    case Axis::X:
      return {w, p.u, p.v};
    case Axis::Y:
      return {p.u, w, p.v};
    case Axis::Z:
      break;
  }
  return {p.u, p.v, w};
}

// The outward normal of a clockwise face (the opposite of the right-hand Newell sum).
Vec3 outward_normal(const std::vector<Vec3>& points, const std::vector<int>& corners) {
  // Newell's sum, negated. For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0), only the third edge
  // adds to n.z: (1 - 0) * (1 + 1) = 2. The result is -2 on z, so a face that runs
  // counter-clockwise seen from +z faces -z.
  Vec3 n{};
  size_t count = corners.size();
  for (size_t k = 0; k < count; ++k) {
    Vec3 p = points[static_cast<size_t>(corners[k])], q = points[static_cast<size_t>(corners[(k + 1) % count])];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  return n * -1;
}

// Malformed solids stop the tool at once, with the reason on stderr.
[[noreturn]] void shape_fault(const char* what) {
  std::fprintf(stderr, "model shape: %s\n", what);
  std::abort();
}

}  // namespace

// Points spaced evenly round (cu, cv), counter-clockwise in (u, v); phase is a fraction of a whole
// turn, so sides 4 and phase 0.125 put the corners at 45, 135, 225 and 315 degrees.
std::vector<Pt> ring(int sides, double r, double cu, double cv, double phase) {
  std::vector<Pt> points;
  for (int k = 0; k < sides; ++k) {
    double a = 2 * std::numbers::pi * (static_cast<double>(k) / sides + phase);
    points.push_back({cu + r * std::cos(a), cv + r * std::sin(a)});
  }
  return points;
}

// The corners run counter-clockwise in (u, v), starting at lo.
std::vector<Pt> rect(Pt lo, Pt hi) { return {{lo.u, lo.v}, {hi.u, lo.v}, {hi.u, hi.v}, {lo.u, hi.v}}; }

// Each point is scaled about (cu, cv) by k and then shifted by (du, dv): (2, 0) with k 0.5, centre
// (0, 0) and du 1 becomes (2, 0).
std::vector<Pt> scaled(const std::vector<Pt>& section, double k, double cu, double cv, double du, double dv) {
  std::vector<Pt> points;
  for (Pt p : section) points.push_back({cu + (p.u - cu) * k + du, cv + (p.v - cv) * k + dv});
  return points;
}

// Returns the new point's index; indices never move unless swap_vertices is called, so faces refer
// to points by them.
int Shape::add(Vec3 p) {
  points_.push_back(p);
  return static_cast<int>(points_.size()) - 1;
}

int Shape::vertex(Vec3 p) { return add(p); }

void Shape::face(const std::vector<int>& corners, Look look) { faces_.push_back({corners, look}); }

// Winding is fixed per face against the centroid of this solid's own vertices, which lies inside a
// convex solid; the builders can therefore list corners in either order.
void Shape::close_solid(int first_vertex, size_t first_face) {
  Vec3 centre{};
  int count = static_cast<int>(points_.size()) - first_vertex;
  for (size_t i = static_cast<size_t>(first_vertex); i < points_.size(); ++i) centre = centre + points_[i];
  centre = centre * (1.0 / count);
  for (size_t f = first_face; f < faces_.size(); ++f) {
    std::vector<int>& corners = faces_[f].corners;
    // Every face of the solid is checked here, including faces added through face() since the
    // solid began.
    if (corners.size() < 3 || corners.size() > MAX_FACE_VERTICES) shape_fault("face corner count");
    Vec3 middle{};
    for (int c : corners) middle = middle + points_[static_cast<size_t>(c)];
    middle = middle * (1.0 / static_cast<double>(corners.size()));
    // An outward normal that points back toward the centroid means the corners run the wrong way,
    // so they are reversed.
    if (dot(outward_normal(points_, corners), middle - centre) < 0) std::reverse(corners.begin(), corners.end());
  }
  // paint() only reaches faces from here on, so painting after a later solid cannot recolour an
  // earlier one.
  last_solid_face_ = first_face;
}

// Recolours the last solid's faces whose unit normal lies within about 26 degrees of the direction
// (cosine above 0.9); a sloped roof needs its own tilted direction.
Shape& Shape::paint(Vec3 direction, Look look) {
  Vec3 d = unit(direction);
  for (size_t f = last_solid_face_; f < faces_.size(); ++f)
    if (dot(unit(outward_normal(points_, faces_[f].corners)), d) > 0.9) faces_[f].look = look;
  return *this;
}

// Vertices 0 to 3 are the bottom at lo.z, 4 to 7 the top; the face lists below assume that order.
Shape& Shape::box(Vec3 lo, Vec3 hi, Look look) {
  int v = add({lo.x, lo.y, lo.z});
  add({hi.x, lo.y, lo.z});
  add({hi.x, hi.y, lo.z});
  add({lo.x, hi.y, lo.z});
  add({lo.x, lo.y, hi.z});
  add({hi.x, lo.y, hi.z});
  add({hi.x, hi.y, hi.z});
  add({lo.x, hi.y, hi.z});
  size_t f = faces_.size();
  for (std::vector<int> q : std::vector<std::vector<int>>{
           {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
    for (int& c : q) c += v;
    face(q, look);
  }
  close_solid(v, f);
  return *this;
}

// Takes a centre and a full size, not two corners.
Shape& Shape::block(Vec3 c, Vec3 s, Look look) {
  return box({c.x - s.x / 2, c.y - s.y / 2, c.z - s.z / 2}, {c.x + s.x / 2, c.y + s.y / 2, c.z + s.z / 2}, look);
}

// Corners of two equal-sized sections pair up by index; a one-point section makes a pyramid, with
// triangles to its apex and no end cap on that side. For example, taper gives two end quads and
// four side quads.
Shape& Shape::loft(Axis axis, const std::vector<Pt>& a, double at_a, const std::vector<Pt>& b, double at_b, Look sides,
                   Look ends) {
  size_t n = std::max(a.size(), b.size());
  bool a_point = a.size() == 1, b_point = b.size() == 1;
  if (n < 3 || n > MAX_FACE_VERTICES || (a_point && b_point) || (!a_point && !b_point && a.size() != b.size()))
    shape_fault("loft sections");
  int first = static_cast<int>(points_.size());
  size_t f = faces_.size();
  std::vector<int> ia, ib;
  for (Pt p : a) ia.push_back(add(place(axis, p, at_a)));
  for (Pt p : b) ib.push_back(add(place(axis, p, at_b)));
  if (!a_point) face(ia, ends);
  if (!b_point) face(ib, ends);
  // Each side joins edge k to k1 of both sections, wrapping from the last corner back to the
  // first.
  for (size_t k = 0; k < n; ++k) {
    size_t k1 = (k + 1) % n;
    if (a_point)
      face({ia[0], ib[k], ib[k1]}, sides);
    else if (b_point)
      face({ia[k], ia[k1], ib[0]}, sides);
    else
      face({ia[k], ia[k1], ib[k1], ib[k]}, sides);
  }
  close_solid(first, f);
  return *this;
}

Shape& Shape::prism(Axis axis, const std::vector<Pt>& section, double from, double to, Look look) {
  return loft(axis, section, from, section, to, look, look);
}

Shape& Shape::prism(Axis axis, const std::vector<Pt>& section, double from, double to, Look sides, Look ends) {
  return loft(axis, section, from, section, to, sides, ends);
}

// Rectangles from lo to hi at each end; lo must stay below hi in both u and v to keep the corner
// order.
Shape& Shape::taper(Axis axis, Pt lo0, Pt hi0, double from, Pt lo1, Pt hi1, double to, Look look) {
  return loft(axis, rect(lo0, hi0), from, rect(lo1, hi1), to, look, look);
}

// Profile pairs are (position along the axis, radius); the bands give one look per gap between
// pairs, so their count is one less.
Shape& Shape::lathe(Axis axis, Pt centre, int sides, const std::vector<std::pair<double, double>>& profile,
                    const std::vector<Look>& bands, Look ends_look) {
  if (sides < 3 || sides > MAX_FACE_VERTICES || profile.size() < 2 || bands.size() + 1 != profile.size())
    shape_fault("lathe profile");
  int first = static_cast<int>(points_.size());
  size_t f = faces_.size();
  std::vector<std::vector<int>> rings;
  for (size_t i = 0; i < profile.size(); ++i) {
    auto [w, r] = profile[i];
    std::vector<int> ids;
    // A zero radius is one point on the axis, allowed only at either end of the profile, where it
    // closes the solid as a cone.
    if (r <= 0) {
      if (i != 0 && i + 1 != profile.size()) shape_fault("lathe point inside the profile");
      ids.push_back(add(place(axis, centre, w)));
    } else {
      // The half-step phase sets the ring between corners: with 4 sides they sit at 45 degrees, so
      // the flat sides face the axes.
      for (Pt p : ring(sides, r, centre.u, centre.v, 0.5 / sides)) ids.push_back(add(place(axis, p, w)));
    }
    rings.push_back(ids);
  }
  // Only full rings get caps; an apex already closes its end.
  if (rings.front().size() > 1) face(rings.front(), ends_look);
  if (rings.back().size() > 1) face(rings.back(), ends_look);
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    Look sides_look = bands[i];
    const std::vector<int>& lo = rings[i];
    const std::vector<int>& hi = rings[i + 1];
    for (size_t k = 0; k < static_cast<size_t>(sides); ++k) {
      size_t k1 = (k + 1) % static_cast<size_t>(sides);
      if (lo.size() == 1)
        face({lo[0], hi[k], hi[k1]}, sides_look);
      else if (hi.size() == 1)
        face({lo[k], lo[k1], hi[0]}, sides_look);
      else
        face({lo[k], lo[k1], hi[k1], hi[k]}, sides_look);
    }
  }
  close_solid(first, f);
  return *this;
}

// The profile needs ascending positions, so reversed ends are swapped first.
Shape& Shape::cylinder(Axis axis, Pt centre, double radius, double from, double to, int sides, Look look) {
  if (from > to) std::swap(from, to);
  return lathe(axis, centre, sides, {{from, radius}, {to, radius}}, look);
}

// The lower position goes first whichever end is the tip, so the apex is always the first or last
// profile entry.
Shape& Shape::cone(Axis axis, Pt centre, double radius, double base, double tip, int sides, Look look) {
  if (base < tip) return lathe(axis, centre, sides, {{base, radius}, {tip, 0}}, look);
  return lathe(axis, centre, sides, {{tip, 0}, {base, radius}}, look);
}

// The top section sits at top.z and the bottom one length below it, so a leg hangs from its joint.
Shape& Shape::leg(Vec3 top, double length, double width_top, double depth_top, double width_bottom, double depth_bottom,
                  Look look) {
  return taper(Axis::Z, {top.x - width_bottom / 2, top.y - depth_bottom / 2},
               {top.x + width_bottom / 2, top.y + depth_bottom / 2}, top.z - length,
               {top.x - width_top / 2, top.y - depth_top / 2}, {top.x + width_top / 2, top.y + depth_top / 2}, top.z,
               look);
}

Shape& Shape::beam(Vec3 from, Vec3 to, double w0, double h0, double w1, double h1, Look look) {
  Vec3 d = unit(to - from);
  Vec3 up{0, 0, 1};
  // A nearly vertical beam would make cross(d, up) vanish, so y stands in as up. From (0,0,0) to
  // (0,1000,0), side is (1,0,0) and lift (0,0,1).
  if (std::fabs(dot(d, up)) > 0.99) up = {0, 1, 0};
  Vec3 side = unit(cross(d, up));
  Vec3 lift = unit(cross(side, d));
  int first = static_cast<int>(points_.size());
  size_t f = faces_.size();
  for (int end = 0; end < 2; ++end) {
    Vec3 c = end ? to : from;
    double w = (end ? w1 : w0) / 2, h = (end ? h1 : h0) / 2;
    add(c + side * -w + lift * -h);
    add(c + side * w + lift * -h);
    add(c + side * w + lift * h);
    add(c + side * -w + lift * h);
  }
  for (std::vector<int> q : std::vector<std::vector<int>>{
           {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
    for (int& c : q) c += first;
    face(q, look);
  }
  close_solid(first, f);
  return *this;
}

// The geometry stays the same; only numbering changes, because each face's corners are renumbered
// along with the points.
void Shape::swap_vertices(int a, int b) {
  std::swap(points_[static_cast<size_t>(a)], points_[static_cast<size_t>(b)]);
  for (Face& f : faces_)
    for (int& c : f.corners) c = c == a ? b : (c == b ? a : c);
}

Shape& Shape::mirror_x() {
  // Negating x turns the handedness over, so every face of every solid so far is reversed to stay
  // clockwise seen from outside.
  for (Vec3& p : points_) p.x = -p.x;
  for (Face& f : faces_) std::reverse(f.corners.begin(), f.corners.end());
  return *this;
}

PolyModel Shape::finish() const {
  PolyModel model;
  for (Vec3 p : points_) {
    PolyVertex v;
    v.x = static_cast<int32_t>(std::lround(p.x));
    v.y = static_cast<int32_t>(std::lround(p.y));
    v.z = static_cast<int32_t>(std::lround(p.z));
    model.vertices.push_back(v);
  }
  for (const Face& f : faces_) {
    PolyFace face;
    face.colour = f.look.colour;
    face.face_type = f.look.type;
    face.texture_page = f.look.page;
    for (int c : f.corners) face.corners.push_back({c, 0, 0, 0});
    // Walls (normal within about 45 degrees of level) take down from world -z pressed into the
    // face; other faces take across from world x. Corners are then stretched over 0 to
    // TEXTURE_PAGE_SIDE - 1: a wall whose s runs 100 to 500 puts a corner at 300 halfway.
    if (is_textured(f.look.type)) {
      // Spread the page over the face: walls keep the page upright, other faces lie along x.
      Vec3 n = unit(outward_normal(points_, f.corners));
      Vec3 down = std::fabs(n.z) < 0.7 ? unit(Vec3{0, 0, -1} - n * dot(Vec3{0, 0, -1}, n)) : Vec3{};
      Vec3 across = std::fabs(n.z) < 0.7 ? unit(cross(n, down)) : unit(Vec3{1, 0, 0} - n * dot(Vec3{1, 0, 0}, n));
      if (std::fabs(n.z) >= 0.7) down = unit(cross(across, n));
      std::vector<double> s, t;
      for (int c : f.corners) {
        Vec3 p = points_[static_cast<size_t>(c)];
        s.push_back(dot(p, across));
        t.push_back(dot(p, down));
      }
      auto [s_lo, s_hi] = std::minmax_element(s.begin(), s.end());
      auto [t_lo, t_hi] = std::minmax_element(t.begin(), t.end());
      // The tiny floor keeps a face that is flat along one direction from dividing by zero.
      double s_span = std::max(*s_hi - *s_lo, 1e-9), t_span = std::max(*t_hi - *t_lo, 1e-9);
      double s0 = *s_lo, t0 = *t_lo;
      for (size_t k = 0; k < face.corners.size(); ++k) {
        face.corners[k].u = static_cast<int32_t>(std::lround((s[k] - s0) / s_span * (TEXTURE_PAGE_SIDE - 1)));
        face.corners[k].v = static_cast<int32_t>(std::lround((t[k] - t0) / t_span * (TEXTURE_PAGE_SIDE - 1)));
      }
    }
    model.faces.push_back(face);
  }
  // Vertex normals are set only once all faces exist.
  set_vertex_normals(model);
  return model;
}

PolyLibrary starter_poly_library() {
  // Every slot exists from the start; each adder writes into its own numbers, and any slot written
  // twice keeps the later adder's model.
  PolyLibrary library(MAX_POLYHEDRA);
  add_unit_models(library);
  add_player_models(library);
  add_building_models(library);
  add_shot_models(library);
  add_cockpit_models(library);
  return library;
}

}  // namespace datagen
