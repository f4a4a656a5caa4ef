// seeds:
#include "fuzz/harness.h"
#include "objects/fire.h"
#include "objects/world.h"

// A received fire message flown as a shot; the shot takes its first steps so that whatever
// the message carried is used.
FUZZ_BYTES(data, size) {
  static bool lists = false;
  if (!lists) Init_World_Lists();
  lists = true;
  Apply_Fire_Message(data, static_cast<int>(size));
  Update_World_Objects();
  Update_World_Objects();
  for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next) n->object->remove = 1;
  Remove_Dead_Objects();
}
