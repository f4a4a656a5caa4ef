// The world handed to a machine that joins an anarchy game while its mission runs: the joiner
// asks, one in-mission machine sends every object and the kill tables, the others wait, then
// all make the joiner's bot and share the objects out again.
#pragma once

#include <cstdint>

class Player;

// Set while a transfer runs; message 26 clears it.
extern int32_t transfer_running;
// Set when the sender's last record has arrived.
extern uint8_t game_data_end;

// The joiner's side, after the mission has loaded; on failure it sets mission_done.
void Receive_Game_Data();
// The in-mission human asked by message 24 sends the world to the joiner.
void Send_Game_Data();
// Every other in-mission human waits while the transfer (message 27) runs.
void Wait_For_Game_Data_Sent();
// One message 25 on the joiner.
void Apply_Game_Data(const uint8_t* message, int length);
// Reloads the height map and makes the joiner's bot.
void Start_Joiner(int32_t index);
// A remote player's bot for a roster index, at that index's start slot.
Player* Create_Network_Player(int32_t index);
// Message 27 to every other in-mission human; message 26 to all.
void Send_Joiner_Notice(int32_t player_id);
void Send_Game_Data_End();
