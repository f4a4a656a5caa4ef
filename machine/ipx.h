// The stand-in network card and its IPX driver: int 2Fh AX = 7A00h answers AL = FFh, and int
// 7Ah (reached through DPMI 0300h) takes BX = 0 open socket (AL 0; FFh already open; FEh for a
// socket outside 6900h..6999h), 1 close socket (listens on it end with FCh), 3 send, 4 listen
// (in-use FEh until a packet arrives; FFh on a closed socket) and 9 the internetwork address
// (network 00000001h, then the node). There is no far-call entry and no service routine.
//
// The card of slot VD_NET_SLOT has the node (slot + 1, 0, 0, 0, 0, 0) and binds UDP port
// VD_NET_PORT_BASE + slot on 127.0.0.1 (every interface when VD_NET_PEERS names other hosts);
// with the port taken there is no driver. Packets travel as machine/netwire.h says; one that
// does not come from the port of the slot its envelope names, or whose IPX source node is not
// that slot's, is dropped, so no program can speak as another machine's card. A send
// completes at once (a fragment outside 30..576 bytes: FDh); a packet for a socket the
// receiver has not open is dropped; packets wait for a posted listen, at most 256 of them.
// Received packets are handed to listens when the machine pumps: at clock reads, waits, port
// reads and presented frames.
//
// VD_NET_SYNC = n under the virtual clock ties the machine times of slots 0..n-1: time moves
// in steps of at most L (VD_NET_LATENCY_MS), each once every peer has reported at least the
// step's end - L, and a packet sent at t arrives just after t + L, so runs repeat exactly.
#pragma once

#include <cstdint>
#include <string>

// Input-script command `net cut|restore|loss <percent>`: game packets lost both ways (time
// reports still travel), or a share of the sent packets lost (drawn from a generator seeded
// by the slot).
std::string ipx_script_command(const std::string& command, bool run);

// For tests: whether the card has its port, and the packets waiting for a listen.
bool ipx_card_bound();
int ipx_card_waiting();
// Runs the card's pump once (the machine does this by itself).
void ipx_pump();

// Called by the machine: time reports at exit, and the virtual clock's lockstep.
void ipx_detach();
// The end of the next step of machine time from `now` toward `target` that the lockstep
// allows, waiting (in real time) for the peers as needed; `target` without lockstep.
int64_t ipx_sync_step(int64_t now, int64_t target);
// Machine time has reached `now`: reports it to the peers when due.
void ipx_time_reached(int64_t now);
// How many time reports from the peers were taken in so far: a new one may promise
// serial bytes the peer sent before it.
uint64_t ipx_reports_taken();
