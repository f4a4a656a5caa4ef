// The intelligence screen's models against its viewer: every type with a report, posed and
// drawn as the screen poses and draws it (at its placement row, three units out, tilted by
// 128, the starter models and keyframes), keeps within the drawing window's rows 6..170
// through a whole turn and every keyframe: no model is cut at the viewer's top or foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/intel.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "tests/support/mission_scene.h"

namespace {

// The rows a drawing inked.
struct Ink {
  int y0 = 1 << 20, y1 = -1;
};

class IntelViewer : public scenefixture::MissionScene {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("vd_intel_viewer", 1024)); }
};

TEST_F(IntelViewer, EveryModelStaysInsideTheViewer) {
  // The window's rows 6 and 170 are the pixel rows 14 and 407 of 640x480. A model that
  // reaches either is cut there.
  constexpr int TOP = 14, BOTTOM = 407;
  camera.position = {0, 0, 0};
  camera.basis = camera.view = mat_identity;
  IntelScreen s;
  int types = 0;
  for (int32_t type = 0; type < NUM_INTEL_TYPES; ++type) {
    if (!Has_Intel_Entry(type)) continue;
    SCOPED_TRACE(type);
    s.Build_Intel_Model(type);
    ASSERT_NE(s.model, nullptr);
    ++types;
    Ink all;
    for (int32_t key = 0; key < 4; ++key)
      for (int32_t turn = 0; turn < 4096; turn += 512) {
        svga_mode = 1;
        frame_buffer = frame_memory;
        clip_window = {0, 319, 0, 199};
        std::memset(frame_memory, 0, FRAME_BYTES);
        Bot& m = *s.model;
        m.position = {int32_t(int64_t(s.placement.x) * s.distance / 1024),
                      int32_t(int64_t(s.placement.y) * s.distance / 1024),
                      int32_t(int64_t(s.placement.z) * s.distance / 1024)};
        m.orientation = mat_mul(mat_from_angles(turn, 0, 0), mat_from_angles(0, 128, 0));
        if (type == 15) m.aim_orientation = m.orientation;
        m.Animate(key, (key + 1) % 4, 0);
        m.on_screen = 1;
        m.Place_Parts();
        second_light = 0;
        light_level = 15;
        light_direction = {1024, 0, 0};
        m.Draw_Parts();
        for (int y = 0; y < HIGH_HEIGHT; ++y)
          for (int x = 0; x < HIGH_WIDTH; ++x)
            if (frame_memory[y * HIGH_WIDTH + x]) {
              all.y0 = std::min(all.y0, y);
              all.y1 = std::max(all.y1, y);
            }
      }
    ASSERT_GE(all.y1, 0) << "nothing drawn";
    EXPECT_GT(all.y0, TOP) << "reaches above the viewer";
    EXPECT_LT(all.y1, BOTTOM) << "reaches below the viewer";
  }
  EXPECT_EQ(types, 37);
  delete s.model;
  s.model = nullptr;
}

}  // namespace
