// The network layer's entry points and option globals used by start-up and shut-down.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

constexpr int32_t IPX_SOCKET_BASE = 0x6900;
constexpr int32_t IPX_SOCKET_LAST = 0x6999;
constexpr int PLAYER_HANDLE_CHARS = 8;

extern int32_t ipx_socket;
extern char player_handle[PLAYER_HANDLE_CHARS + 1];
extern int32_t net_timeout;
extern int32_t net_timeout_half;
extern int32_t play_mode;  // 0 single player, 1 network game, 2 joining a game in progress
extern int32_t ipx_error_counts[3];
extern uint16_t own_id;  // the local participant's player id

constexpr uint8_t PKT_KEEP_ALIVE = 10;

int ipx_alloc_packets();
void clear_net_stats();
void write_net_stats();
void Alloc_Player_Comments();
void Free_Player_Comments();

// Builds a message in the shared buffer: the type, then `count` pairs (const void* source,
// int byte count); returns its length.
int Build_Message(int type, int count, ...);
// Queues the message in the shared buffer for every other machine.
void Send_Message_All(int length);
// Sends the pending datagram to the other machines.
void net_flush();
// Offers a crater to the other machines: 1 when this machine announced it (and so makes it),
// 0 when another machine will send it.
int Send_Crater(FixVector position, int16_t radius);
