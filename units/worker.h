// Worker: the unarmed four-legged walker of spawn types 9..11, the same unit for all three. It
// walks its script and waypoints, never attacks, and is very tough: it falls only once fewer
// than six of its eight leg segments stand (a lost upper segment takes its lower one along).
#pragma once

#include <cstdint>

#include "units/walker.h"

constexpr int WORKER_PARTS = 9;
constexpr int WORKER_STEP_SOUND = 48;
// Leg segments that must stand for the worker to live.
constexpr int WORKER_MIN_SEGMENTS = 6;

class Worker : public Walker {
 public:
  explicit Worker(int32_t variant);
  ~Worker() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  void Run_AI() override;
  void Attack() override {}
  void Acquire_Target() override {}
  void Move() override;

  // The segments of its legs that stand now.
  int Standing_Segments() const;

  int32_t variant;
  // 0 the crane on the body; legs 1..4 as upper, lower: 1 and 3, 2 and 4, 5 and 7, 6 and 8.
  ModelPart parts[WORKER_PARTS];
};
