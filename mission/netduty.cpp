#include "mission/netduty.h"

int32_t keep_alive_clock = 0;

void Net_Keep_Alive(uint8_t, uint8_t) {}
void Check_Net_Timeouts() {}
void Answer_Ping() {}
void Draw_Net_Status() {}
void Check_Team_Victory(int32_t) {}

void netduty_reset() { keep_alive_clock = 0; }
