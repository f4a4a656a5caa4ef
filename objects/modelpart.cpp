/*
 * Carries a model part through its destruction, tests segments against its hit shape and fits that
 * shape to the model. Hit_Segment turns the segment into the part's own frame, tests it against
 * box_min/box_max and, if asked, against the polyhedron's faces, then keeps the nearest hit in the
 * shared hit_point/hit_part. Fit_Bounds sets the box, scale and size that Hit_Segment reads, so it
 * runs after model, draw_kind and size are set. Update only moves the part on once damage passes
 * damage_limit.
 */
#include "objects/modelpart.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "media/sound.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/poly.h"

// Shared by every part: Hit_Segment reads hit_point only while hit_part is non-null, so clearing
// hit_part alone starts a new search.
FixVector hit_point = zero_vector;
ModelPart* hit_part = nullptr;
int32_t hit_armour = 0;
ModelPart drone_hit_part;

namespace {

// Hit boxes are this much larger than the model (1200 / 1024).
constexpr int32_t HIT_BOX_GROWTH = 1200;
// Seeds for the running minimum and maximum of the vertex coordinates.
constexpr int32_t BOUNDS_START = 1000000;

// Inverts a rotation, so that world offsets can be turned into the part's frame.
FixMatrix transpose(const FixMatrix& m) {
  return mat_from_rows(m.axis0.x, m.axis0.y, m.axis0.z, m.axis1.x, m.axis1.y, m.axis1.z, m.axis2.x, m.axis2.y,
                       m.axis2.z);
}

// Float copies of fixed-point vectors, so the face test multiplies coordinates in float.
struct Vec3f {
  float x, y, z;
};
Vec3f to_float(FixVector v) { return {float(v.x), float(v.y), float(v.z)}; }
Vec3f sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether the line through q0 and q1 (the part's frame) crosses this face inside its outline.
bool line_hits_face(const Polyhedron& poly, const PolyFace& face, Vec3f q0, Vec3f q1) {
  const int n = face.vertex_count;
  // A face with fewer than three corners, or more than the buffer holds, counts as missed.
  if (n < 3 || n > MAX_FACE_VERTICES) return false;
  Vec3f w[MAX_FACE_VERTICES];
  for (int k = 0; k < n; ++k) {
    if (face.corner[k] >= poly.vertex_count) return false;
    w[k] = to_float(poly.vertices[face.corner[k]]);
  }
  // The plane comes from the first three corners; the edge test below wants each (b-a)×(x-a) to
  // point against this normal, so a point exactly on an edge is a miss.
  const Vec3f normal = cross(sub(w[2], w[1]), sub(w[1], w[0]));
  const float d = -dot(normal, w[0]);
  const Vec3f dir = sub(q1, q0);
  const float along = dot(normal, dir);
  if (along == 0.0f) return false;  // parallel to the plane
  // t is not limited to 0..1: this is the whole line, and the box test has already bounded the
  // segment. Normal (0,0,1), d -5, q0.z 0, q1.z 10: t = 5/10 = 0.5, so x.z = 5.
  const float t = -(dot(normal, q0) + d) / along;
  const Vec3f x = {q0.x + t * dir.x, q0.y + t * dir.y, q0.z + t * dir.z};
  for (int k = 0; k < n; ++k) {
    const Vec3f a = w[k], b = w[(k + 1) % n];
    if (!(dot(normal, cross(sub(b, a), sub(x, a))) < 0.0f)) return false;
  }
  return true;
}

// Adds in 64 bits and clamps, so explode_time stops at INT32_MAX and never wraps negative.
int32_t saturating_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

ModelPart::ModelPart() = default;

void ModelPart::Update() {
  // Read before this update's growth, so the first destroyed update still shows frame 0 and the
  // sprite switch comes one update later.
  const int32_t f = explode_time >> 10;
  if (damage > damage_limit) {
    damage = damage_limit + 1;  // never runs further past the limit
    if (explode_time == 0) {
      Play_Sound_3D(SOUND_EXPLOSION, position, 7, 50, 0);
      explode_time = 1024;
    }
    // Half a time step per update: with time_step 1024 the frame moves on every second update.
    explode_time = saturating_add(explode_time, time_step >> 1);
  }
  if (f > 0) {
    draw_kind = svga_mode ? 6 : 4;  // the explosion sprite from now on
    frame = std::clamp(f, 0, LAST_EXPLOSION_FRAME);
    // explode_time 8192 gives f 8: frame stays at 7 and the part hides.
    if (f > LAST_EXPLOSION_FRAME) hidden = 1;
  }
}

int ModelPart::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit, bool exact) {
  const FixMatrix r = transpose(orientation);
  // Subtract the position, then rotate by the inverse, giving both ends in the part's frame.
  const FixVector q0 = mat_mul_vec(r, vec_sub(p0, position));
  const FixVector q1 = mat_mul_vec(r, vec_sub(p1, position));
  FixVector entry;
  if (!segment_box_entry(q0, q1, box_min, box_max, &entry)) return 0;

  // The polygon test only decides whether there is a hit; the entry point stays the box's.
  const Polyhedron* poly = draw_kind == 0 ? find_polyhedron(model) : nullptr;
  if (exact && poly) {
    const Vec3f f0 = to_float(q0), f1 = to_float(q1);
    bool any = false;
    for (int32_t i = 0; i < poly->face_count && !any; ++i) any = line_hits_face(*poly, poly->faces[i], f0, f1);
    if (!any) return 0;
  }

  *hit = vec_add(mat_mul_vec(orientation, entry), position);
  // Keeps whichever hit lies nearest p0 across calls; on a tie the earlier part stays.
  if (!hit_part || vec_length(vec_sub(*hit, p0)) < vec_length(vec_sub(hit_point, p0))) {
    hit_point = *hit;
    hit_part = this;
  }
  return 1;
}

void ModelPart::Fit_Bounds() {
  const int32_t neg = fixmath_detail::wrap_sub(0, size);
  box_min = {neg, neg, neg};
  box_max = {size, size, size};
  // Kind 2 is half as wide in x and z and keeps full height, with y scaled by 512 against FIX_ONE.
  if (draw_kind == 2) {
    box_min = {neg >> 1, neg, neg >> 1};
    box_max = {size >> 1, size, size >> 1};
    scale = {FIX_ONE, 512, FIX_ONE};
    return;
  }
  if (draw_kind != 0) return;

  const Polyhedron* poly = require_polyhedron(model);
  // A model without vertices keeps the ±size cube set above.
  if (poly->vertex_count <= 0) return;
  int32_t lo[3] = {BOUNDS_START, BOUNDS_START, BOUNDS_START};
  int32_t hi[3] = {-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
  for (int32_t i = 0; i < poly->vertex_count; ++i) {
    const FixVector& v = poly->vertices[i];
    const int32_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // The factor that maps the model's extent onto two units; an axis without extent keeps 1.0.
  int32_t s[3];
  for (int k = 0; k < 3; ++k) {
    const int64_t extent = int64_t{hi[k]} - lo[k];
    // Extent 1024 gives 2048*1024/1024 = 2048; extent 4096 gives 512.
    s[k] = extent > 0 ? static_cast<int32_t>(int64_t{2048} * 1024 / extent) : FIX_ONE;
  }
  scale = {s[0], s[1], s[2]};
  box_min = vec_scale({lo[0], lo[1], lo[2]}, HIT_BOX_GROWTH);
  box_max = vec_scale({hi[0], hi[1], hi[2]}, HIT_BOX_GROWTH);
  // size becomes the grown box's height along y.
  size = fixmath_detail::wrap_sub(box_max.y, box_min.y);
}
