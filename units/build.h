// Building: every structure of a mission, a body and up to 50 parts on the synced-object base,
// whose damage travels as part-state lists. Each type has a layout (".bui": models, supports,
// hit points and the part layout file) and may have a draw-order tree (".bsp") that orders its
// parts back to front from any viewpoint without sorting. A part whose support is destroyed
// falls and is destroyed on landing; the building dies once the body and every part have
// exploded.
#pragma once

#include <cstdint>
#include <cstdio>

#include "objects/bot.h"

constexpr int MAX_BUILDING_PARTS = 50;
constexpr int32_t MAX_NUM_BUILDINGS = 200;
// Hit points of a building's body and limit of its parts while no layout gives others.
constexpr int32_t BUILDING_DEFAULT_HIT_POINTS = 20480;
constexpr int32_t BUILDING_DEFAULT_PART_LIMIT = 15360;
// A building is removed once it has been dying this long.
constexpr int32_t BUILDING_DYING_LIMIT = 8192;
// A tree deeper than this is refused as damaged (a building has at most 51 leaves).
constexpr int BSP_MAX_DEPTH = 64;

// One node of a draw-order tree: a split plane (nx x + ny y + nz z + dist, in the building's
// own axes) with two subtrees, or a leaf (part 0 the body, n part n - 1).
struct BspNode {
  float nx = 1, ny = 0, nz = 0, dist = 0;
  int32_t part = -1;
  BspNode* front = nullptr;
  BspNode* back = nullptr;
};

class Building : public SyncedObject {
 public:
  explicit Building(int32_t building_type);

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~Building() override;
  void Apply_Part_States(const uint8_t* record, int words) override;
  // World placement of the body and parts from the building's position; every part hangs
  // from the body.
  virtual void Place_Parts();

  // Box, radius and the centring of the footprint from the body and parts.
  void Compute_Extents();
  // The part a leaf or support names: 0 the body, n part n - 1; null past the parts.
  ModelPart* Numbered_Part(int32_t n);

  ModelPart parts[MAX_BUILDING_PARTS];
  uint8_t support[MAX_BUILDING_PARTS] = {};     // 0 the body, k part k - 1
  uint8_t fall_state[MAX_BUILDING_PARTS] = {};  // 0 standing, 1 falling, 255 landed
  int32_t building_type;

 private:
  void Place_Part(int i);
  void Fill_Part_States();
  void Type_0_Update();
  void Type_0_Draw();
};

// The draw-order trees, one per type, read by the first building of the type and kept.
extern BspNode* bsp_trees[MAX_NUM_BUILDINGS];
// Reads "<bot data directory>\bot\build<type>.bsp"; no tree when the file is missing, damaged
// (reported once per type) or the type is outside the table.
BspNode* Load_Bsp_Tree(int32_t type);
// One node and, for a split node, both subtrees; null when the file ends early, holds a bad
// line or nests deeper than the limit.
BspNode* Read_Bsp_Node(FILE* file, int depth = 0);
void Free_Bsp_Tree(BspNode* node);
// Queues the visible body and parts back to front as seen from (x, y, z), a viewpoint in the
// building's own axes.
void Draw_Bsp_Tree(const BspNode* node, Building* building, float x, float y, float z);
// Reads "<bot data directory>\bot\build<type>.bui" and the part layout file it names; 0 when
// the file is missing or damaged (reported), and the building is left as it was.
int Load_Building_Layout(Building* building, int32_t type);

// A type's missing ".bsp" or ".bui" is said on the console once a mission: each mission's
// load forgets what was said.
void Forget_Missing_Building_Files();

// Back to the start state (tests and benchmarks): no trees read, nothing reported.
void building_reset();
