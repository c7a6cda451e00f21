// The descriptor table: every message descriptor of the program under the
// key (category << 16 | id), with the per-object records of each one, the
// sender's state of every object it replicates and the receiver's baseline
// of every object it has heard of.
//
//   NetMsgDescTable_Install();                  // at start-up (Network_Install)
//   NetMsgDesc* d = NetMsgDesc_Lookup(152, 7);  // exact key, class default, builder
//   NetReplObject* o = NetReplObject_Create(guid, d, 5.0f, payload);
//   NetMsgDesc_ForgetObject(guid);              // the object is gone
//   NetMsgDesc_DestroyAll();                    // the replication shuts down
//
// The entity classes build their descriptors through the descriptor
// service, which the table answers: Create makes and registers one, and a
// key already taken answers null (the first descriptor stays in use).
#pragma once
#include <cstdint>

#include "entity/objects/services/net_msg_desc.h"

// Field indices 62 and 63 are the wire's markers.
constexpr uint32_t kNetMsgDescMaxFields = 62;
// Answered by NetMsgDesc_GetFieldMode for an offset no field has.
constexpr uint32_t kNetFieldModeUnknown = 5;

inline uint32_t NetMsgDesc_Key(uint32_t category, uint32_t id) { return category << 16 | (id & 0xFFFFu); }

// The sender's record of one replicated object.
struct NetReplObject {
  uint32_t objectId = 0;
  NetMsgDesc* descriptor = nullptr;
  uint8_t* current = nullptr;  // the last message payload (structure size bytes)
  uint8_t* sent = nullptr;     // each field as last sent or considered sent
  uint8_t* repeats = nullptr;  // one counter a field
  uint32_t nextCompleteUpdate = 0;  // frame clock milliseconds
  uint32_t period = 0;              // milliseconds between complete updates
  uint8_t wroteLastPass = 1;
  // Per bundle slot: passes skipped for a far viewpoint (one slot a
  // machine of the network game).
  uint8_t distanceCounters[32] = {};
};

// The receiver's last rebuilt payload of one object.
struct NetReplBaseline {
  uint32_t objectId = 0;
  NetMsgDesc* descriptor = nullptr;
  uint8_t* structure = nullptr;  // structure size bytes, zeroed at creation
};

// The empty table (4 buckets); Clear destroys every descriptor and frees
// the table.
bool NetMsgDescTable_Init();
void NetMsgDescTable_Clear();

// A new descriptor with room for `capacity` fields (at most 62), registered
// under its key; null when the key is taken or memory runs out.
NetMsgDesc* NetMsgDesc_Create(uint32_t category, uint32_t id, uint32_t capacity, uint32_t structSize);
// False when a descriptor with the same key is registered.
bool NetMsgDesc_Register(NetMsgDesc* desc);
// Takes the descriptor out of the table (the caller keeps it).
bool NetMsgDesc_Unregister(NetMsgDesc* desc);
NetMsgDesc* NetMsgDesc_Find(uint32_t key);
// The key (type << 16 | subtype), then (type << 16); when both are absent
// the class's builder may make one and the lookup is repeated.
NetMsgDesc* NetMsgDesc_Lookup(uint32_t type, uint32_t subtype);
// The change mode of the field at offset + the field base; 5 for none.
uint32_t NetMsgDesc_GetFieldMode(const NetMsgDesc* desc, uint32_t offset);

NetReplObject* NetMsgDesc_FindObject(const NetMsgDesc* desc, uint32_t objectId);
NetReplBaseline* NetMsgDesc_FindBaseline(const NetMsgDesc* desc, uint32_t objectId);
// The sender's record of a new object from its first payload (structure
// size bytes): complete updates every periodSeconds, the first one spread
// from those of the objects created with it. Null when the descriptor is
// not registered or memory runs out.
NetReplObject* NetReplObject_Create(uint32_t objectId, NetMsgDesc* desc, float periodSeconds, const void* payload);
// The same at a given frame clock reading.
NetReplObject* NetReplObject_CreateAt(uint32_t objectId, NetMsgDesc* desc, float periodSeconds, const void* payload,
                                      uint32_t now);
void NetReplObject_Destroy(NetReplObject* object);
NetReplBaseline* NetReplBaseline_Create(uint32_t objectId, NetMsgDesc* desc);
void NetReplBaseline_Destroy(NetReplBaseline* baseline);
// The spreading of complete updates starts over (replication starts).
void NetReplObject_ResetSpread();

// Destroys every record of the descriptor, unregisters and frees it.
void NetMsgDesc_Destroy(NetMsgDesc* desc);
void NetMsgDesc_DestroyAll();
uint32_t NetMsgDesc_Count();

// Installs the table as the descriptor service, the descriptor source of
// the objects' state and the network base's calls; Uninstall restores the
// defaults and destroys every descriptor.
void NetMsgDescTable_Install();
void NetMsgDescTable_Uninstall();
