// Worker: the unarmed four-legged walker of spawn types 9..11, the same unit for all three. It
// walks its script and waypoints, never attacks, and is very tough: it falls only once fewer
// than six of its eight leg segments stand (a lost upper segment takes its lower one along).
#pragma once

#include <cstdint>

#include "units/fourlegged.h"

constexpr int WORKER_PARTS = FOUR_LEGGED_PARTS;
// Leg segments that must stand for the worker to live.
constexpr int WORKER_MIN_SEGMENTS = 6;

// Part 0 is the crane.
class Worker : public FourLegged {
 public:
  explicit Worker(int32_t variant);
  ~Worker() override;

  void Update() override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Draw_Parts() override;
  void Run_AI() override;
  void Attack() override {}
  void Acquire_Target() override {}
  void Move() override;

  // The segments of its legs that stand now.
  int Standing_Segments() const;
};
