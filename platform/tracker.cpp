// Not built yet: no tracker driver answers, so starting the tracker fails as it does without one.
#include "platform/tracker.h"

TrackerState tracker;

void tracker_init(TrackerState* state) {
  state->enabled = 0;
  state->open = 0;
}
void tracker_read(TrackerState*) {}
void tracker_close(TrackerState* state) { state->open = 0; }
