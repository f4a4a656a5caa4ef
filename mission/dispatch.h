// The mission's side of the network game: the received messages applied to the world, the
// objects shared out among the machines, and the player bots found by their object ids.
#pragma once

#include <cstdint>
#include <vector>

class Player;

// Object ids above this are players' bots (player id x 100 + 10100).
constexpr int32_t PLAYER_BOT_IDS = 10000;

// Every message that waits, applied by type; then the overload check and the end of the
// statistics' frame. Called every frame of a network mission, while loading and while a world
// transfer runs. The game ends ("Too slow to handle packet traffic - exiting game") when frames
// that lost datagrams to the full receive queue, their datagrams mostly from the game's players,
// went on for two send intervals with no calm spell of half a send interval between them.
void Process_Messages();
// The overload check starts afresh (a mission starts): what overran before counts for nothing.
void Start_Overload_Watch();

// The objects' part of Assign_Drones: each building and unit is simulated by the human whose
// rank its id names; the leaver's bot is destroyed; the other player bots follow their roster
// entries to their new indexes; a computer player's bot runs on its host.
void Assign_Drone_Objects(int32_t change, int32_t index);

// The player's bot with this object id (above 10000) in the team lists; null when none.
Player* Find_Player_Bot(int32_t object_id);
// The bots of the player with this id that have not fallen (dying_time 0), in the team lists.
std::vector<Player*> Standing_Bots(int16_t player_id);

// Message 32 in net_message from roster index `sender`: the bot named by its object id takes the
// item (a gun to its main mounts keeping their load, a launcher to the named secondary mount,
// 1..its count, with its own load) and the pickup it took goes. Only for a bot the sender
// speaks for and an item that can lie as a pickup.
void Apply_Pickup_Taken(int sender, int length);

// Back to the start state (tests and benchmarks): the overload samples and the served joiners.
void dispatch_reset();
