// Not built yet: no network packets, statistics or comments are kept, and nothing is sent.
#include "net/net.h"

#include <cstdarg>

int32_t ipx_socket = IPX_SOCKET_BASE;
char player_handle[PLAYER_HANDLE_CHARS + 1] = "BLANK";
int32_t net_timeout = 20;
int32_t net_timeout_half = 10;
int32_t play_mode = 0;
int32_t ipx_error_counts[3] = {0, 0, 0};
uint16_t own_id = 0;

int ipx_alloc_packets() { return 0; }
void clear_net_stats() {}
void write_net_stats() {}
void Alloc_Player_Comments() {}
void Free_Player_Comments() {}

int Build_Message(int, int count, ...) {
  va_list fields;
  va_start(fields, count);
  int length = 1;
  for (int i = 0; i < count; ++i) {
    va_arg(fields, const void*);
    length += va_arg(fields, int);
  }
  va_end(fields);
  return length;
}

void Send_Message_All(int) {}
void net_flush() {}
// A lone machine is the one that makes every crater.
int Send_Crater(FixVector, int16_t) { return 1; }
