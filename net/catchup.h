// What a machine sends that changes a mission's world for good (pickups laid and taken, kills,
// units and buildings removed, bots brought in), kept for the drop time after it went out, so
// that a peer cut off for less than that is sent what it missed once it is heard again, and a
// player added after this machine was cut off gets what went out meanwhile.
#pragma once

#include <cstdint>

// Whether messages of this type are kept: they change the world for good. A peer heard again
// after a silence that cut only one way is sent some of them twice.
bool Kept_For_Catch_Up(uint8_t type);
// A message queued for every other machine (its `length` bytes, the type first), during a
// mission only. It is sent again only once it has left (Kept_Messages_Left), so that a catch-up
// never sends what the next flush sends anyway.
void Keep_Sent(const uint8_t* message, int length);
// Everything kept so far has left this machine (the send buffer was flushed).
void Kept_Messages_Left();
// Roster entry `index` was heard at `now`: after a silence in this mission longer than the
// stall time it is sent directly, in order, what left here since it was heard before. Also
// notes this machine's own silences (nobody heard for more than the stall time).
void Heard_After(int index, int32_t now);
// A human was added to the roster at `index`: when this machine heard nobody for more than the
// stall time within the drop time before, the new player is sent what left here since.
void Added_After_Silence(int index, int32_t now);
// A new mission: nothing kept, no silence.
void Forget_Kept_Messages();
// The count of messages kept (tests).
int Kept_Message_Count();
