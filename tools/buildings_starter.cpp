// The starter buildings, made from the building kit (models 500..523). Each part stands on the
// top of what supports it, or on the ground beside the body; the part layout puts the body's
// record at the origin, and the draw-order tree is planned from the boxes where the game will
// place the pieces.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "tools/building_writer.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/models.h"

namespace datagen {

namespace {

// The game widens a model's box by this (1024 = 1.0) before centring the building on it.
constexpr int32_t HIT_BOX_GROWTH = 1200;

struct Piece {
  int32_t model;
  int32_t x, y;
  int32_t support;  // 0 the body, k part k - 1
  int32_t hit_points;
  bool beside = false;  // on the ground beside the body rather than on its top; it still falls with it
};

struct Plan {
  int32_t type;
  int32_t body_model;
  int32_t body_hit_points;
  std::vector<Piece> parts;
};

struct Bounds {
  std::array<int32_t, 3> lo{}, hi{};
};

Bounds bounds_of(const PolyModel& m) {
  Bounds b{{1 << 30, 1 << 30, 1 << 30}, {-(1 << 30), -(1 << 30), -(1 << 30)}};
  for (const PolyVertex& v : m.vertices) {
    const int32_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::min(b.lo[k], c[k]);
      b.hi[k] = std::max(b.hi[k], c[k]);
    }
  }
  return b;
}

int32_t grown(int32_t v) { return static_cast<int32_t>((int64_t{v} * HIT_BOX_GROWTH) >> 10); }

// A grid of pieces round the origin, spaced wide enough for the kit's largest footprints.
std::vector<Piece> grid(const std::vector<int32_t>& models, int columns, int32_t spacing, int32_t hit_points) {
  std::vector<Piece> out;
  const int rows = (static_cast<int>(models.size()) + columns - 1) / columns;
  for (size_t i = 0; i < models.size(); ++i) {
    const int c = static_cast<int>(i) % columns, r = static_cast<int>(i) / columns;
    out.push_back({models[i], (2 * c - (columns - 1)) * spacing / 2, (2 * r - (rows - 1)) * spacing / 2, 0, hit_points,
                   true});
  }
  return out;
}

std::vector<Plan> plans() {
  std::vector<Plan> p;
  // The enemy's buildings are what missions send a pilot to destroy, and a building stands until
  // its body is destroyed: so each one's body is its main structure, what a pilot takes for the
  // building and shoots at, never a flat foundation that looks like rubble once the rest is
  // down. What stands on the body, or beside it, falls with it.
  //
  // A new pilot flies the starting load-out (two light lasers of 50 shots, an 18-pack of rockets)
  // on every building mission of the first world and of the network worlds 4 and 5, whose
  // missions are all open from the start, and carries half as much again as the bodies
  // the mission asks for take without waiting on the lasers' recharge. The rockets fly level from
  // the shoulder: a body lower than that (the bunkers, the depot's generator) falls to the lasers
  // alone.
  //
  // Type 0: a computer core before a yard of pylons, crates and mast; part 33 is the field gate
  // round which lightning plays while the mission's counter runs.
  {
    std::vector<int32_t> models;
    for (int i = 0; i < 36; ++i) models.push_back(i == 33 ? 508 : (i % 3 == 0 ? 509 : (i % 3 == 1 ? 516 : 514)));
    Plan t{0, 523, 10, grid(models, 6, 5000, 8)};
    for (Piece& piece : t.parts) piece.y += 16000;
    p.push_back(t);
  }
  // Types 1 and 2 are the first buildings a pilot must bring down: bunkers, each falling to 31
  // light-laser hits. Type 1, with a mast on its roof, is also the layout of low types without
  // one; type 2 carries a radar dish.
  p.push_back({1, 500, 7, {{506, 0, 0, 0, 3}}});
  // Type 162: a hangar on a slab with a radar dish beside it (the layout of high types without one).
  p.push_back({162, 522, 30, {{501, 0, 1000, 0, 25}, {505, 0, -2600, 0, 8}}});
  // Type 104: a landing pad with a control room on a tower.
  p.push_back({104, 512, 20, {{502, 4000, 0, 0, 30}, {503, 4000, 0, 1, 12}}});
  // Type 161: a generator under an antenna mast; lightning plays above while the mast stands.
  p.push_back({161, 514, 25, {{506, 0, 0, 0, 10}}});
  // The enemy's others, types 2..11.
  p.push_back({2, 500, 7, {{505, 0, 0, 0, 4}}});
  p.push_back({3, 510, 9, {{511, 0, 3400, 0, 10, true}}});                                // hall, smokestack
  p.push_back({4, 513, 7, {{516, 3500, 0, 0, 5, true}, {516, -3500, 0, 0, 5, true}}});    // barracks, crates
  p.push_back({5, 500, 8, {{507, 0, 2600, 0, 20, true}, {507, 0, -2600, 0, 20, true}}});  // walled bunker
  // Type 6: a relay station, its circuit-faced block the body and an antenna mast on its roof.
  // Its footprint is no wider than the block, so a gun aimed at its middle, half its radius
  // above the ground, strikes the block itself.
  p.push_back({6, 523, 9, {{506, 0, 0, 0, 6}}});
  p.push_back({7, 509, 20, {{506, 0, 0, 0, 6}}});                                  // signal post: pylon, mast
  p.push_back({8, 514, 7, {{505, 0, 0, 0, 10}}});                                 // depot: generator, dish
  p.push_back({9, 519, 16, {{520, 3000, 0, 0, 20, true}, {520, -3000, 0, 0, 20, true}}});  // monolith, spires
  p.push_back({10, 521, 35, {{506, 3200, 0, 0, 6, true}}});                        // dome, mast
  p.push_back({11, 502, 7, {{503, 0, 0, 0, 12}, {506, 0, 0, 1, 6}}});             // tower, control room, mast
  // The side's own, on slabs and pads, from the kit.
  const std::vector<std::vector<Piece>> kits = {
      {{502, -2000, 0, 0, 10}, {503, -2000, 0, 1, 5}, {504, 2000, 0, 0, 6}},
      {{510, 0, 0, 0, 40}, {511, 0, 3400, 0, 10}},
      {{513, 0, 0, 0, 30}, {516, 3500, 0, 0, 5}, {516, -3500, 0, 0, 5}},
      {{507, 0, 2600, 0, 20}, {507, 0, -2600, 0, 20}, {500, 0, 0, 0, 20}},
      {{504, -2000, -2000, 0, 15}, {504, 2000, -2000, 0, 15}, {515, 0, 2000, 0, 18}},
      {{509, -2500, 0, 0, 8}, {509, 2500, 0, 0, 8}, {517, 0, 0, 0, 12}},
      {{505, 0, 0, 0, 10}, {514, 3000, 0, 0, 20}},
      {{519, 0, 0, 0, 63}, {520, 3000, 0, 0, 20}, {520, -3000, 0, 0, 20}},
      {{521, 0, 0, 0, 35}, {506, 3200, 0, 0, 6}},
      {{502, 0, 0, 0, 30}, {503, 0, 0, 1, 12}, {506, 0, 0, 2, 6}},
  };
  const int32_t high_types[] = {100, 101, 102, 103, 105, 106, 107, 108, 109, 110};
  for (size_t i = 0; i < kits.size(); ++i) {
    std::vector<Piece> parts = kits[(i + 3) % kits.size()];
    p.push_back({high_types[i], i % 2 ? 512 : 522, 28, parts});
  }
  return p;
}

}  // namespace

std::vector<int32_t> starter_building_types() {
  std::vector<int32_t> out;
  for (const Plan& plan : plans()) out.push_back(plan.type);
  return out;
}

bool write_starter_buildings(const std::string& bot_data_dir) {
  const PolyLibrary library = starter_poly_library();
  const std::filesystem::path bot = std::filesystem::path(bot_data_dir) / "bot";
  std::error_code error;
  std::filesystem::create_directories(bot, error);
  bool ok = true;
  for (const Plan& plan : plans()) {
    const std::string stem = "build" + std::to_string(plan.type);
    // Where each piece stands, its record's position: on the top of its support.
    const Bounds body = bounds_of(library[static_cast<size_t>(plan.body_model)]);
    std::vector<std::array<int32_t, 3>> at;
    std::vector<Bounds> box;
    for (const Piece& piece : plan.parts) {
      const Bounds b = bounds_of(library[static_cast<size_t>(piece.model)]);
      const int32_t top = piece.beside         ? 0
                          : piece.support == 0 ? body.hi[2]
                                               : at[static_cast<size_t>(piece.support - 1)][2] +
                                                     box[static_cast<size_t>(piece.support - 1)].hi[2];
      at.push_back({piece.x, piece.y, top - b.lo[2]});
      box.push_back(b);
    }
    // The centre the game takes off the body's place, from the widened boxes.
    int64_t lo[2] = {grown(body.lo[0]), grown(body.lo[1])}, hi[2] = {grown(body.hi[0]), grown(body.hi[1])};
    for (size_t i = 0; i < at.size(); ++i)
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min<int64_t>(lo[k], grown(box[i].lo[k]) + at[i][k]);
        hi[k] = std::max<int64_t>(hi[k], grown(box[i].hi[k]) + at[i][k]);
      }
    const int64_t centre[2] = {(hi[0] + lo[0]) / 2, (hi[1] + lo[1]) / 2};

    std::vector<PieceBox> pieces;
    const auto add = [&](int32_t leaf, const Bounds& b, std::array<int32_t, 3> p) {
      PieceBox piece;
      piece.leaf = leaf;
      for (int k = 0; k < 3; ++k) {
        const double shift = p[static_cast<size_t>(k)] - (k < 2 ? centre[k] : 0);
        piece.lo[static_cast<size_t>(k)] = b.lo[static_cast<size_t>(k)] + shift;
        piece.hi[static_cast<size_t>(k)] = b.hi[static_cast<size_t>(k)] + shift;
      }
      pieces.push_back(piece);
    };
    add(0, body, {0, 0, 0});
    for (size_t i = 0; i < at.size(); ++i) add(static_cast<int32_t>(i + 1), box[i], at[i]);

    BuiLayout bui;
    bui.body_model = plan.body_model;
    bui.body_hit_points = plan.body_hit_points;
    bui.layout_name = "bot\\" + stem + ".ebt";
    std::vector<EbtRecord> records(1);
    for (size_t i = 0; i < plan.parts.size(); ++i) {
      bui.parts.push_back({plan.parts[i].model, plan.parts[i].support, plan.parts[i].hit_points});
      EbtRecord r;
      r.position = at[i];
      records.push_back(r);
    }
    ok = ok && write_bui((bot / (stem + ".bui")).string(), bui);
    ok = ok && write_ebt((bot / (stem + ".ebt")).string(), records);
    if (plan.type == STARTER_BUILDING_WITHOUT_TREE) continue;
    BspTree tree;
    if (!plan_bsp_tree(pieces, &tree)) {
      std::fprintf(stderr, "building %d: its pieces cannot be ordered by planes\n", plan.type);
      return false;
    }
    ok = ok && write_bsp((bot / (stem + ".bsp")).string(), tree);
  }
  return ok;
}

}  // namespace datagen
