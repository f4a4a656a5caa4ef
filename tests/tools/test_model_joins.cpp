// The starter models set at the places their units give their parts: a part that attaches to
// another (a wing to its fuselage, a shoulder housing to its torso) must reach into it, or it
// shows floating apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fixmath.h"
#include "tools/models.h"

namespace {

// A model at its place in its unit's frame: moved by `at`, turned by 12-bit angles.
struct Placed {
  int model;
  FixVector at;
  int32_t yaw = 0, pitch = 0, roll = 0;
};

struct Join {
  const char* what;
  Placed body, part;
};

struct V3 {
  double x, y, z;
};
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

std::vector<V3> placed_vertices(const datagen::PolyModel& m, const Placed& p) {
  init_trig_tables();
  const FixMatrix turn = mat_from_angles(p.yaw, p.pitch, p.roll);
  std::vector<V3> out;
  for (const auto& v : m.vertices) {
    const FixVector w = vec_add(p.at, mat_mul_vec(turn, {v.x, v.y, v.z}));
    out.push_back({double(w.x), double(w.y), double(w.z)});
  }
  return out;
}

// One closed convex solid of a placed model: its faces' outward planes and its edges.
struct Solid {
  std::vector<std::pair<V3, double>> planes;  // unit normal n and d: inside where n.p <= d
  std::vector<std::pair<V3, V3>> edges;
};

std::vector<Solid> solids(const datagen::PolyModel& m, const Placed& place) {
  const std::vector<V3> at = placed_vertices(m, place);
  std::vector<int> parent(m.vertices.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::function<int(int)> root = [&](int i) {
    return parent[size_t(i)] == i ? i : parent[size_t(i)] = root(parent[size_t(i)]);
  };
  for (const auto& f : m.faces)
    for (const auto& c : f.corners) parent[size_t(root(c.vertex))] = root(f.corners[0].vertex);
  std::vector<Solid> out(m.vertices.size());
  for (const auto& f : m.faces) {
    Solid& s = out[size_t(root(f.corners[0].vertex))];
    // Outward normal of the clockwise outline, summed over all its edges.
    V3 n{0, 0, 0};
    for (size_t k = 0; k < f.corners.size(); ++k) {
      const V3 a = at[size_t(f.corners[k].vertex)], b = at[size_t(f.corners[(k + 1) % f.corners.size()].vertex)];
      n = {n.x - (a.y - b.y) * (a.z + b.z), n.y - (a.z - b.z) * (a.x + b.x), n.z - (a.x - b.x) * (a.y + b.y)};
      s.edges.push_back({a, b});
    }
    const double l = std::sqrt(dot(n, n));
    if (l < 1) continue;
    const V3 u{n.x / l, n.y / l, n.z / l};
    s.planes.push_back({u, dot(u, at[size_t(f.corners[0].vertex)])});
  }
  std::erase_if(out, [](const Solid& s) { return s.planes.empty(); });
  return out;
}

// Whether some of the segment a..b lies within the solid grown by `slack` on every face.
bool crosses(V3 a, V3 b, const Solid& s, double slack) {
  double lo = 0, hi = 1;
  for (const auto& [n, d] : s.planes) {
    const double fa = dot(n, a) - d - slack, fb = dot(n, b) - d - slack;
    if (fa > 0 && fb > 0) return false;
    if (fa > 0) lo = std::max(lo, fa / (fa - fb));
    if (fb > 0) hi = std::min(hi, fa / (fa - fb));
  }
  return lo <= hi;
}

// Two convex solids that meet have an edge of one within the other.
bool meet(const Solid& a, const Solid& b, double slack) {
  for (const auto& [p, q] : a.edges)
    if (crosses(p, q, b, slack)) return true;
  for (const auto& [p, q] : b.edges)
    if (crosses(p, q, a, slack)) return true;
  return false;
}

// Whether a solid of the part touches or reaches into a solid of the body: within 2 units,
// the rounding of the fixed-point turn.
bool joined(const datagen::PolyLibrary& lib, const Join& j) {
  for (const Solid& b : solids(lib.at(size_t(j.body.model)), j.body))
    for (const Solid& p : solids(lib.at(size_t(j.part.model)), j.part))
      if (meet(b, p, 2)) return true;
  return false;
}

}  // namespace

TEST(ModelJoins, PartsReachIntoWhatTheyHangFrom) {
  // The places are the units' fixed ones. The jet: the fuselage at its origin, the tail and the
  // two wings (one model, the right one turned upside down) set out and drooped. Chassis 6 and
  // 7: the torso stands 110 x 2.6 = 286 above the hips, where the guns, the sensor pod, the
  // shoulder housings and side armour hang; chassis 7's launchers rest on its armour.
  const Join joins[] = {
      {"jet tail", {65, {0, 0, 0}}, {66, {0, -1065, 602}}},
      {"jet left wing", {65, {0, 0, 0}}, {67, {-609, -307, -220}, -110, 0, 400}},
      {"jet right wing", {65, {0, 0, 0}}, {67, {638, -304, -230}, 110, 0, 1672}},
      {"chassis 6 left gun", {627, {0, 0, 286}}, {626, {-833, 303, 1105}}},
      {"chassis 6 right gun", {627, {0, 0, 286}}, {625, {786, 303, 1090}}},
      {"chassis 6 sensor pod", {627, {0, 0, 286}}, {635, {-47, 848, 1257}}},
      {"chassis 6 right housing", {627, {0, 0, 286}}, {636, {1637, 173, 1387}}},
      {"chassis 6 left housing", {627, {0, 0, 286}}, {637, {-1707, 173, 1387}}},
      {"chassis 7 left gun", {933, {0, 0, 286}}, {931, {-663, -45, 1482}}},
      {"chassis 7 right gun", {933, {0, 0, 286}}, {932, {648, -99, 1507}}},
      {"chassis 7 left armour", {933, {0, 0, 286}}, {928, {-1296, -26, 1022}}},
      {"chassis 7 right armour", {933, {0, 0, 286}}, {942, {1266, -88, 1040}}},
      {"chassis 7 left launcher", {928, {-1296, -26, 1022}}, {927, {-1431, -88, 2110}}},
      {"chassis 7 right launcher", {942, {1266, -88, 1040}}, {941, {1460, -88, 2166}}},
  };
  const datagen::PolyLibrary lib = datagen::starter_poly_library();
  for (const Join& j : joins) EXPECT_TRUE(joined(lib, j)) << j.what;
}

// The measure itself, on two boxes: half in, crossing with no corner inside, set clear, and
// turned half round so that it reaches back into the body.
TEST(ModelJoins, JoinedMeansTouchingOrReachingIn) {
  datagen::PolyLibrary lib(3);
  lib[1] = datagen::Shape().box({-100, -100, -100}, {100, 100, 100}, datagen::flat(88)).finish();
  lib[2] = datagen::Shape().box({0, -50, -50}, {300, 50, 50}, datagen::flat(88)).finish();
  EXPECT_TRUE(joined(lib, {"half in", {1, {0, 0, 0}}, {2, {-50, 0, 0}}}));
  EXPECT_TRUE(joined(lib, {"crossing", {1, {0, 0, 0}}, {2, {-150, 0, 0}}}));
  EXPECT_TRUE(joined(lib, {"touching", {1, {0, 0, 0}}, {2, {101, 0, 0}}}));
  EXPECT_FALSE(joined(lib, {"clear", {1, {0, 0, 0}}, {2, {110, 0, 0}}}));
  EXPECT_FALSE(joined(lib, {"clear behind", {1, {0, 0, 0}}, {2, {-410, 0, 0}}}));
  EXPECT_FALSE(joined(lib, {"turned away", {1, {0, 0, 0}}, {2, {-110, 0, 0}, 2048}}));
  EXPECT_TRUE(joined(lib, {"turned back in", {1, {0, 0, 0}}, {2, {150, 0, 0}, 2048}}));
}
