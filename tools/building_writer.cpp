/*
 * Turns a building's layout and draw-order tree into text. The layout gives a part count, a body
 * line with support 0, one "model,support,hit points" line per part, then the part layout file
 * name. The tree is written depth-first: a leaf as "0 part", a split as "1" and four plane numbers
 * followed by its front and then its back subtree. plan_bsp_tree builds that tree from boxes by
 * splitting them again and again at a gap.
 */
#include "tools/building_writer.h"

#include <algorithm>
#include <cstdio>

#include "tools/datagen.h"

namespace datagen {

std::string encode_bui(const BuiLayout& layout) {
  std::string out = std::to_string(layout.parts.size()) + "\n";
  out += std::to_string(layout.body_model) + ",0," + std::to_string(layout.body_hit_points) + "\n";
  for (const BuiPart& p : layout.parts)
    out += std::to_string(p.model) + "," + std::to_string(p.support) + "," + std::to_string(p.hit_points) + "\n";
  out += layout.layout_name + "\n";
  return out;
}

bool write_bui(const std::string& path, const BuiLayout& layout) { return write_file(path, encode_bui(layout)); }

BspTree bsp_leaf(int32_t part) {
  BspTree t;
  t.part = part;
  return t;
}

BspTree bsp_split(std::array<float, 4> plane, BspTree front, BspTree back) {
  BspTree t;
  t.plane = plane;
  t.children.push_back(std::move(front));
  t.children.push_back(std::move(back));
  return t;
}

namespace {

void encode_node(const BspTree& t, std::string& out) {
  char line[128];
  // Any node without exactly two children is written as a leaf.
  if (t.children.size() != 2) {
    std::snprintf(line, sizeof line, "0 %d\n", t.part);
    out += line;
    return;
  }
  std::snprintf(line, sizeof line, "1 %g %g %g %g\n", t.plane[0], t.plane[1], t.plane[2], t.plane[3]);
  out += line;
  encode_node(t.children[0], out);
  encode_node(t.children[1], out);
}

// Parts the boxes by the widest gap along any axis; front is the side of larger values.
bool plan(std::vector<PieceBox> boxes, BspTree* tree) {
  if (boxes.size() == 1) {
    *tree = bsp_leaf(boxes[0].leaf);
    return true;
  }
  // Boxes that touch may be parted at the face they share.
  int best_axis = -1;
  size_t best_index = 0;
  double best_gap = -1, best_at = 0;
  // For each axis, sort by lower bound and sweep: reach is the highest upper bound so far, and a
  // box starting at or past it opens a gap. For x-ranges [0,2], [1,3], [5,6] the gap is 2 at index
  // 2, and the plane goes at 4.
  for (int axis = 0; axis < 3; ++axis) {
    std::stable_sort(boxes.begin(), boxes.end(),
                     [axis](const PieceBox& a, const PieceBox& b) { return a.lo[axis] < b.lo[axis]; });
    double reach = boxes[0].hi[axis];
    for (size_t i = 1; i < boxes.size(); ++i) {
      const double gap = boxes[i].lo[axis] - reach;
      // The strict comparison keeps the earliest of equal gaps, so a lower axis wins ties.
      if (gap >= 0 && gap > best_gap) {
        best_gap = gap;
        best_axis = axis;
        best_index = i;
        best_at = reach + gap / 2;
      }
      reach = std::max(reach, boxes[i].hi[axis]);
    }
  }
  if (best_axis < 0) return false;
  // The search left the boxes sorted by its last axis. Stable re-sorting restores the order it
  // measured on, so best_index still falls at the gap.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [best_axis](const PieceBox& a, const PieceBox& b) { return a.lo[best_axis] < b.lo[best_axis]; });
  const std::vector<PieceBox> back(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(best_index));
  const std::vector<PieceBox> front(boxes.begin() + static_cast<std::ptrdiff_t>(best_index), boxes.end());
  BspTree f, k;
  if (!plan(front, &f) || !plan(back, &k)) return false;
  // The plane reads x - best_at = 0 on the chosen axis, positive on the larger side, which is the
  // front subtree.
  std::array<float, 4> plane{0, 0, 0, static_cast<float>(-best_at)};
  plane[static_cast<size_t>(best_axis)] = 1;
  *tree = bsp_split(plane, std::move(f), std::move(k));
  return true;
}

}  // namespace

std::string encode_bsp(const BspTree& tree) {
  std::string out;
  encode_node(tree, out);
  return out;
}

bool write_bsp(const std::string& path, const BspTree& tree) { return write_file(path, encode_bsp(tree)); }

bool plan_bsp_tree(const std::vector<PieceBox>& boxes, BspTree* tree) {
  // An empty list has no leaf to make, so it fails here before plan runs.
  if (boxes.empty()) return false;
  return plan(boxes, tree);
}

}  // namespace datagen
