// Synchronous delivery of entity messages to runtime objects and entities,
// orphans (messages for a GUID without a runtime object), announce requests
// and, in network play, the memory of recently destroyed GUIDs that keeps
// late messages from resurrecting objects.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

struct NetMessage;
class RuntimeObject;

constexpr uint32_t kDeliveryMaxDepth = 20;  // a delivery at a depth above this is refused

bool Entity_SendMessage(NetMessage* message);
bool Entity_DeliverToEntity(NetMessage* message);
bool Entity_DeliverToDestination(NetMessage* message);
bool Entity_BroadcastToDestinations(NetMessage* message);
bool Entity_BroadcastToOtherDestinations(NetMessage* message);
bool Entity_HandleOrphanMessage(NetMessage* message);
bool RuntimeClass_CreateFromMessage(NetMessage* message);
// A type-156 request to the host for the GUID (GUIDs below 1000 ignored).
void Entity_RequestAnnounce(EntityGuid guid, uint32_t classId);
// The windowed form used for orphans: false when refused by the windows.
bool RuntimeClass_RequestAnnounce(EntityGuid guid, uint32_t classId);

// The millisecond clock of the announce windows (tests; null: the engine's).
void Delivery_SetClock(uint32_t (*nowMs)());
uint32_t Delivery_Depth();
// The peer rules for a message from another machine about `guid` (always
// true for local messages); a refusal is printed on the console. The
// receiver is the runtime object of the GUID, else its entity; a class with
// rows in the peer table is judged by them.
bool Delivery_PeerAllowed(const NetMessage* message, EntityGuid guid);

// Who may send a message from another machine to a receiver of a class.
enum DeliveryPeer : uint8_t {
  kDeliveryPeerAnyMember = 0,
  kDeliveryPeerHost = 1,
  kDeliveryPeerHostOrOwner = 2,
  kDeliveryPeerNobody = 3,
};
// The receiver a row is about: the level entity (on the host) or the
// runtime object (on every machine).
enum DeliveryReceiver : uint8_t {
  kDeliveryToEntity = 0,
  kDeliveryToRuntime = 1,
};
constexpr uint16_t kDeliveryAnyType = 0xFFFF;
// One row of the (class, type) peer table; type kDeliveryAnyType stands for
// every type the class has no row of its own for.
struct DeliveryPeerRow {
  uint16_t classId;
  uint16_t type;
  uint8_t receiver;  // DeliveryReceiver
  uint8_t who;       // DeliveryPeer
};
// Adds or replaces the row of (class, type, receiver); false when full.
bool Delivery_SetPeerRow(const DeliveryPeerRow& row);
void Delivery_ClearPeerRows();
// The rule for a message from another machine to a receiver of the class:
// true when the table has a row (exact type first, then any type), with the
// row's rule in *who.
bool Delivery_FindPeerRow(uint16_t classId, uint16_t type, uint8_t receiver, uint8_t* who);
// The GUID a runtime object made during orphan handling takes (999 outside).
EntityGuid Delivery_PendingGuid();
void Delivery_SetPendingGuid(EntityGuid guid);

bool RecentlyDestroyed_Find(EntityGuid guid, float* outTime);
void RecentlyDestroyed_Add(EntityGuid guid, float time);
void Entity_MarkReplicaPresent(EntityGuid guid);
void RecentlyDestroyed_Clear(uint32_t setIndex);
// Once per frame of network play: ages the records by the real frame time.
void RecentlyDestroyed_Tick(float realSeconds);
// Both record sets emptied and their timer reset.
void RecentlyDestroyed_Reset();
// Level reset: both record sets and both announce windows emptied.
void Delivery_ResetLevel();
// Both announce windows empty, the first current, both expiring 1000 ms
// from now.
void Delivery_ResetAnnounceWindows();

// The destination-object set (4 buckets) of the network.
bool DestinationObjects_Insert(RuntimeObject* object);
bool DestinationObjects_Remove(RuntimeObject* object);
void DestinationObjects_Clear();
RuntimeObject* DestinationObject_FindByGuid(EntityGuid guid);

// Hooks of the game (null: none): the delivery hook may claim a message to a
// host entity; the orphan filter claims orphans it drops.
using DeliveryClaimHook = bool (*)(NetMessage* message);
void Delivery_SetGameHooks(DeliveryClaimHook deliveryHook, DeliveryClaimHook orphanFilter);
// The hooks installed now (null: none), so that one can be replaced
// without clearing the other.
DeliveryClaimHook Delivery_GameHook();
DeliveryClaimHook Delivery_GameOrphanFilter();
// Makes the class-3 placed object for orphan messages 161 and 162 (null:
// none is made).
using OrphanPlacedFactory = RuntimeObject* (*)();
void Delivery_SetCutsceneFactory(OrphanPlacedFactory factory);

// Installs the delivery functions as the network router's local hooks.
void Delivery_InstallRouteHooks();
