// The world a joiner of a running game is sent: the network game's
// transfers ask the entity set for the running entities and have each one
// announce itself to the joining player alone.
//
//   StateTransfer_InstallHooks();            // at start-up, once
//   // the host's transfer to player p then runs, entity by entity:
//   StateTransfer_AnnounceEntity(p, guid);
#pragma once
#include <cstdint>

// The GUIDs of every running entity (own and inherited state 1) in the
// set's list order; with no buffer the count alone. At most `capacity`
// are written; the answer is the number written (or counted).
uint32_t StateTransfer_CollectEntities(uint32_t* guids, uint32_t capacity);
// One entity to one player: an entity with a runtime class sends its
// runtime object's creation, routed to that player's machine only.
// Nothing for an entity that is gone or not running, nor for a player of
// this machine, which holds the world already.
void StateTransfer_AnnounceEntity(uint32_t playerId, uint32_t guid);
void StateTransfer_InstallHooks();
