#include "mission/transfer.h"

#include "mission/mission.h"

int32_t transfer_running = 0;
uint8_t game_data_end = 0;

// Nothing can be fetched yet, so a join ends before play.
void Receive_Game_Data() { mission_done = 1; }
void Send_Game_Data() {}
void Wait_For_Game_Data_Sent() {}
void Apply_Game_Data(const uint8_t*, int) {}
void Start_Joiner(int32_t) {}
Player* Create_Network_Player(int32_t) { return nullptr; }
void Send_Joiner_Notice(int32_t) {}
void Send_Game_Data_End() {}
