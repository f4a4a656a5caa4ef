// What a machine sends that changes a mission's world for good (pickups laid and taken, kills,
// units and buildings removed, bots brought in), kept for the drop time after it went out, so
// that a peer cut off for less than that is sent what it missed once it is heard again, and a
// player added after this machine was cut off gets what went out meanwhile.
//
// Such a message carries, behind its catalogue fields, a telling: the player id of the machine
// that first sent it and that machine's number for it (1, 2, .. in each mission). However often
// and by whomever it is told again, a machine applies it once. A machine also keeps what it
// received of these messages, and tells a peer back from a cut what a player who left meanwhile
// had sent, before that peer learns of the leave.
#pragma once

#include <cstdint>

#include "net/net.h"

// The telling's bytes: the first sender's player id (i16), its number (u16).
constexpr int TELLING_BYTES = 4;
// A keep-alive of this length tells the highest number its sender told in this mission:
// type, player id, number (u16). One of 7 bytes asks a player for its kept messages above a
// number: type, player id, the asked player's id, the number.
constexpr int TOLD_NUMBERS_BYTES = 5;
constexpr int CATCH_UP_ASK_BYTES = 7;

// Whether messages of this type are kept and numbered: they change the world for good.
bool Kept_For_Catch_Up(uint8_t type);
// A message about to be queued for every other machine (`length` bytes at `message`, the type
// first, with room for TELLING_BYTES more): during a mission one of a kept type gets its
// telling and is kept. Returns the length to send.
int Tell_Kept(uint8_t* message, int length);
// The telling of a message (`length` bytes, the type first) that carries one.
struct Telling {
  int16_t origin;
  uint16_t number;
};
bool Read_Telling(const uint8_t* message, int length, Telling* telling);
// A received message of a kept type in net_message (`length` bytes) from roster index `sender`
// (NO_ROSTER_SLOT for a stranger): false when it must change nothing here (applied before, an
// own message told back, or told for another player by a machine that may not). Otherwise
// true, with `sender` the roster index of the player who first told it, so that the handler
// judges what it speaks for; a message without a telling passes as it is.
bool Take_Telling(int length, int* sender);
// The player with this id was removed here (it left of its own accord, or was dropped): a peer
// back from a cut is told so (message 14) right after what the player had sent, before what
// others told since, which may follow from it (its computer players passed on).
void Keep_Removal(int16_t id, bool left);
// Roster entry `index` was heard at `now`: after a silence in this mission longer than the
// stall time it is sent directly, in order, what left here since it was heard before and what
// players who have left since had sent here, and it is asked for what it sent that this
// machine has not had. Also notes this machine's own silences (nobody heard for more than the
// stall time).
void Heard_After(int index, int32_t now);
// Whether roster entry `index` went unheard for longer than the stall time in this mission: a
// peer cut off, which is told of a leave only after what the leaver had sent (Heard_After).
bool Unheard_Lately(int index);
// A keep-alive in net_message (`length` bytes) from roster entry `sender`: one that asks this
// machine for its kept messages numbered above the one it names is answered directly, with
// what players who left had sent; one that tells the sender's highest number has it asked for
// what is missing here of its numbers, however short the silence that lost them.
void Take_Catch_Up_Ask(int sender, int length);
// Once a send interval in a mission, while a number told here is younger than the drop time,
// every other machine is told the highest: a peer that lost the last of them learns so.
void Tell_Numbers();
// Which numbers of each player were applied here, as a world handed to a joiner holds them: the
// floor (every number up to it), the top, and which of the 32 numbers above the floor (bit k:
// floor + 1 + k); the numbers beyond those 32 up to the top count as applied.
struct HandedNumbers {
  int16_t origin;
  uint16_t floor, top;
  uint32_t above;
};
constexpr int HANDED_NUMBERS_MAX = 2 * MAX_PLAYERS + 1;
constexpr int HANDED_NUMBERS_BYTES = 10;
// Fills at most `room` records (this machine's own numbers first) and returns their count.
int Applied_Numbers(HandedNumbers* out, int room);
// A joiner takes what its world holds: none of those numbers is applied again.
void Take_Applied_Numbers(const HandedNumbers* numbers, int count);
// A human was added to the roster at `index`: when this machine heard nobody for more than the
// stall time within the drop time before, the new player is sent what left here since.
void Added_After_Silence(int index, int32_t now);
// A new mission: nothing kept or applied, no silence, and numbering starts again.
void Forget_Kept_Messages();
// The count of messages kept, own and received (tests).
int Kept_Message_Count();
