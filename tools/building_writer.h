// Building files: the layout (".bui", text) that names a building type's models, supports, hit
// points and part layout file, and the draw-order tree (".bsp", text) that orders its body and
// parts back to front from any viewpoint.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct BuiPart {
  int32_t model = 0;
  int32_t support = 0;     // 0 the body, k part k - 1
  int32_t hit_points = 0;  // units of 1024; 0 means 10
};

struct BuiLayout {
  int32_t body_model = 0;
  int32_t body_hit_points = 0;
  std::vector<BuiPart> parts;
  std::string layout_name;  // the part layout file, relative to the bot data directory
};

std::string encode_bui(const BuiLayout& layout);
bool write_bui(const std::string& path, const BuiLayout& layout);

// A node of a draw-order tree: a leaf names the body (0) or part n - 1 (n); a split node has a
// plane nx x + ny y + nz z + dist (building axes, world units) and two subtrees, front (the
// plane's positive side) first.
struct BspTree {
  int32_t part = -1;
  std::array<float, 4> plane{1, 0, 0, 0};
  std::vector<BspTree> children;  // front, back
};
BspTree bsp_leaf(int32_t part);
BspTree bsp_split(std::array<float, 4> plane, BspTree front, BspTree back);

std::string encode_bsp(const BspTree& tree);
bool write_bsp(const std::string& path, const BspTree& tree);

// An axis-aligned box of the body or a part, in building axes.
struct PieceBox {
  int32_t leaf = 0;  // 0 the body, n part n - 1
  std::array<double, 3> lo{}, hi{};
};
// A tree whose every plane lies in a gap between the boxes on its two sides, so that it orders
// them right from every viewpoint. False when some boxes cannot be parted by such a plane.
bool plan_bsp_tree(const std::vector<PieceBox>& boxes, BspTree* tree);

}  // namespace datagen

namespace datagen {

// The starter buildings: "bot\build<type>.bui", ".bsp" and ".ebt" in the bot data directory.
bool write_starter_buildings(const std::string& bot_data_dir);
// The building types the starter data has, and the one of them that comes without a tree.
std::vector<int32_t> starter_building_types();
constexpr int32_t STARTER_BUILDING_WITHOUT_TREE = 11;

}  // namespace datagen
