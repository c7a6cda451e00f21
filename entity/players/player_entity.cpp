/*
 * Ties a network player's level entity and its record to a player id, and passes work on to the
 * entity that id names. Construction files an entity in a GUID set, and SetPlayerId files it in a
 * hash table of ids. NetUpdate sends the id out as message 152, from which a record takes it after
 * checking sender and time. Load writes the id without touching the table, so InitialiseState has
 * to run after it. The sets, the table and the nesting counter are globals used without locking.
 */
#include "entity/players/player_entity.h"

#include <cfloat>
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/properties/object_properties.h"

namespace {
// Must stay a power of two, because the bucket is taken with a mask: id 1001 & 15 gives bucket 9,
// and so does 1017.
constexpr uint32_t kPlayerIdBuckets = 16;

// The node owns nothing and does not store its key, so a removal has to be given the id the node
// was inserted under.
struct PlayerIdNode {
  PlayerEntityBase* entity;
  PlayerIdNode* previous;
  PlayerIdNode* next;
};

struct PlayerIdTable {
  PlayerIdNode* buckets[kPlayerIdBuckets];
  uint32_t count;
};
PlayerIdTable g_playerIdTable = {};
uint32_t g_playerPropertyDepth = 0;

// Built on first use, so an entity constructed during static initialisation still finds a working
// set. The comma expression runs the init once, when the static flag is initialised.
EntitySet& PlayerEntitySet() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 4), true);
  (void)made;
  return set;
}

EntitySet& PlayerRecordSet() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 2), true);
  (void)made;
  return set;
}

void PlayerIdTableInsert(PlayerEntityBase* entity, uint32_t id) {
  PlayerIdNode* node = new (std::nothrow) PlayerIdNode{entity, nullptr, nullptr};
  // Without memory the entity keeps its id but cannot be found by it; a later InitialiseState
  // tries the insertion again.
  if (!node) return;
  PlayerIdNode*& head = g_playerIdTable.buckets[id & (kPlayerIdBuckets - 1)];
  // Inserting at the head makes the latest entity win a lookup when two share an id.
  node->next = head;
  if (head) head->previous = node;
  head = node;
  ++g_playerIdTable.count;
}

// Removes the entity's node under key `id`.
void PlayerIdTableRemove(PlayerEntityBase* entity, uint32_t id) {
  // A reference to the bucket itself, so that unlinking the first node updates the table. An
  // entity with no node here leaves the count alone.
  PlayerIdNode*& head = g_playerIdTable.buckets[id & (kPlayerIdBuckets - 1)];
  for (PlayerIdNode* n = head; n; n = n->next) {
    if (n->entity != entity) continue;
    if (n->previous) n->previous->next = n->next;
    else head = n->next;
    if (n->next) n->next->previous = n->previous;
    delete n;
    --g_playerIdTable.count;
    return;
  }
}

// Compares the entity alone, so a node filed under another id of the same bucket counts too.
// Lookups still work then, as they read the id from the entity.
bool PlayerIdTableHolds(const PlayerEntityBase* entity, uint32_t id) {
  for (PlayerIdNode* n = g_playerIdTable.buckets[id & (kPlayerIdBuckets - 1)]; n; n = n->next)
    if (n->entity == entity) return true;
  return false;
}

// Counts one level of pass-through property calls.
class PlayerPropertyDepth {
 public:
  // Tied to scope so that each return path of a property call takes its level off again.
  PlayerPropertyDepth() { ++g_playerPropertyDepth; }
  ~PlayerPropertyDepth() { --g_playerPropertyDepth; }
  bool TooDeep() const { return g_playerPropertyDepth > kPlayerPropertyMaxDepth; }
};

// Who may change a player record by message 152: this machine, the host,
// and the player's own machine.
bool PlayerRecordSenderAllowed(const PlayerRecordBase* record, const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId) return true;
  // A record that has no player id yet has no player's machine either, so this test cannot admit a
  // sender for it.
  if (record->playerId != kPlayerIdNone && NetGame_SenderHostsPlayer(m->sender, record->playerId)) return true;
  Console_PrintfNarrow("Player record %u: message 152 from machine %u refused", record->guid, m->sender);
  return false;
}

class PlayerPropertyServices final : public ObjectPropertyServices {
 public:
  // The object travels as void* and is cast back to EntityCore* by the property calls below, so
  // both finders must convert to exactly that base first; a pointer to another base could have a
  // different address.
  void* FindEntityByGuid(uint32_t guid) override {
    Entity* e = Entity_FindByGuid(guid);
    return e ? static_cast<EntityCore*>(e) : nullptr;
  }
  void* FindRuntimeObject(uint32_t id) override {
    PlayerEntityBase* p = PlayerIdTable_Find(id);
    return p ? static_cast<EntityCore*>(p) : nullptr;
  }
  bool GetProperty(void* object, uint32_t hash, VariantPtr* value, const void*) override {
    return object && static_cast<EntityCore*>(object)->GetProperty(hash, value, nullptr);
  }
  bool SetProperty(void* object, uint32_t hash, const VariantPtr* value, const void*) override {
    return object && static_cast<EntityCore*>(object)->SetProperty(hash, value);
  }
};
PlayerPropertyServices g_playerPropertyServices;
}  // namespace

// ---- the entity base -------------------------------------------------------------

PlayerEntityBase::PlayerEntityBase(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {
  // A second entity with a GUID already in the set is left out, and lookups go on giving the
  // first.
  if (!EntitySet_FindEntityByGuid(&PlayerEntitySet(), guid)) EntitySet_InsertEntity(&PlayerEntitySet(), this);
}

PlayerEntityBase::~PlayerEntityBase() {
  EntitySet_RemoveEntityBoth(&PlayerEntitySet(), this);
  if (playerId != kPlayerIdNone) PlayerIdTableRemove(this, playerId);
}

bool PlayerEntityBase::IsA(uint32_t id) { return id == classId || id == kPlayerEntityClassAlias; }

void PlayerEntityBase::SetPlayerId(uint32_t id) { PlayerEntity_SetPlayerId(this, id); }

void PlayerEntity_SetPlayerId(PlayerEntityBase* e, uint32_t id) {
  // The old node must go while playerId still holds its key. Setting the same id again moves the
  // entity to the front of its bucket, and setting none leaves it out of the table.
  if (e->playerId != kPlayerIdNone) PlayerIdTableRemove(e, e->playerId);
  e->playerId = id;
  if (id != kPlayerIdNone) PlayerIdTableInsert(e, id);
}

bool PlayerEntity_ForwardsType(uint32_t type) {
  switch (type) {
    case 41: case 42: case 58: case 61: case 66: case 67: case 83:
    case 99: case 100: case 101: case 102: case 103: case 105:
    case 123: case 124: case 125: case 126: case 127: case 128:
    case 193: case 194:
      return true;
    default:
      return false;
  }
}

bool PlayerEntityBase::ForwardsMessage(const NetMessage* m) { return m && PlayerEntity_ForwardsType(m->type); }

void PlayerEntity_InitialiseState(PlayerEntityBase* e) {
  EntityCore_SetActive(e, (e->ownState & 1) != 0);
  if (e->playerId != kPlayerIdNone && PlayerIdTableHolds(e, e->playerId)) return;
  // Reached when the table has no node for the loaded id. The field is set to none first so that
  // SetPlayerId does not look for a node to remove, and the virtual call lets a derived class see
  // the id arrive.
  const uint32_t id = e->playerId;
  e->playerId = kPlayerIdNone;
  e->SetPlayerId(id);
}

// A forwarded message is cloned, so the original stays unchanged while the copy gets its own flags
// and destination. The result is true even when the clone fails, so the entity's own handler does
// not see a forwarded type.
bool PlayerEntity_HandleMessage(PlayerEntityBase* e, NetMessage* m) {
  if (!e->ForwardsMessage(m)) return Entity_HandleMessage(e, m);
  if (NetMessage* copy = NetMessage_Clone(m)) {
    copy->flags |= kNetMessageForwarded;
    copy->destination = e->playerId;
    NetMessage_Route(copy, true, false);
  }
  return true;
}

// The entity answers its GUID itself at any depth and the rest depends on the player. With an id
// that names the entity itself, the calls nest until the ninth, where depth 9 exceeds the limit of
// 8 and the chain unwinds with false.
bool PlayerEntity_GetProperty(PlayerEntityBase* e, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  PlayerPropertyDepth depth;
  if (nameHash == kEntityPropGuid) {
    VariantPtr_SetUInt32(out, e->guid);
    return true;
  }
  Entity* player = depth.TooDeep() ? nullptr : Entity_FindByGuid(e->playerId);
  if (nameHash == kPlayerPropEntity) {
    // This query succeeds even without a player: the caller then gets a reference to the none
    // GUID.
    if (player) VariantPtr_SetEntityRef(out, player->guid, player->classId);
    else VariantPtr_SetEntityRef(out, kEntityGuidNone, 2);
    return true;
  }
  if (depth.TooDeep()) {
    Console_PrintfNarrow("Player entity %u: property 0x%08x passes through too many players", e->guid, nameHash);
    return false;
  }
  return player && player->GetProperty(nameHash, out, argument);
}

bool PlayerEntity_SetProperty(PlayerEntityBase* e, uint32_t nameHash, const VariantPtr* value) {
  PlayerPropertyDepth depth;
  if (depth.TooDeep()) {
    Console_PrintfNarrow("Player entity %u: property 0x%08x passes through too many players", e->guid, nameHash);
    return false;
  }
  // Looked up anew on each call instead of keeping a pointer, so a player that is gone gives
  // false. Nothing is set on this entity, not even for the GUID property.
  Entity* player = Entity_FindByGuid(e->playerId);
  return player && player->SetProperty(nameHash, value);
}

void PlayerEntity_NetUpdate(PlayerEntityBase* e) {
  const uint32_t id = e->playerId;
  // The payload is the bare four-byte id that PlayerRecord_HandleMessage copies out again.
  NetMessage* m = NetMessage_Alloc(kPlayerStateMessage, 4, e->classId, &id);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  NetMessage_Route(m, true, true);
}

void PlayerEntity_Load(PlayerEntityBase* e, ChunkReader* r) {
  uint32_t version = 0;
  // An unknown version ends the load before anything is changed, with the rest of the chunk
  // unread.
  if (!ChunkReader_ReadChecked(r, &version, 4) || version != 0) return;
  // The qualified call avoids virtual dispatch, which would lead back into this function without
  // end. Save does the same, and the order of version, entity part and id must match in both.
  e->Entity::Load(r);
  uint32_t id = 0;
  if (ChunkReader_ReadChecked(r, &id, 4)) e->playerId = id;  // the table is repaired by InitialiseState
}

void PlayerEntity_Save(PlayerEntityBase* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  e->Entity::Save(w);
  ChunkWriter_WriteU32(w, e->playerId);
}

void PlayerEntityBase::InitialiseState() { PlayerEntity_InitialiseState(this); }
bool PlayerEntityBase::HandleMessage(NetMessage* m) { return PlayerEntity_HandleMessage(this, m); }
bool PlayerEntityBase::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  return PlayerEntity_GetProperty(this, nameHash, out, argument);
}
bool PlayerEntityBase::SetProperty(uint32_t nameHash, const VariantPtr* value) {
  return PlayerEntity_SetProperty(this, nameHash, value);
}
void PlayerEntityBase::NetUpdate() { PlayerEntity_NetUpdate(this); }
void PlayerEntityBase::Load(ChunkReader* r) { PlayerEntity_Load(this, r); }
void PlayerEntityBase::Save(ChunkWriter* w) { PlayerEntity_Save(this, w); }

// ---- the record base ---------------------------------------------------------------

PlayerRecordBase::PlayerRecordBase(uint16_t cls, EntityGuid id)
    : EntityCore(cls, id), RuntimeObject(id), stateTime(-FLT_MAX) {
  EntitySet_InsertRuntimeUnique(&PlayerRecordSet(), this);
}

PlayerRecordBase::~PlayerRecordBase() { EntitySet_RemoveRuntimeBoth(&PlayerRecordSet(), this); }

bool PlayerRecord_HandleMessage(PlayerRecordBase* record, NetMessage* m) {
  // Message 152 without a payload goes to the base handler like other types, while one of 1 to 3
  // bytes is dropped below because it cannot hold an id.
  if (!m || m->type != kPlayerStateMessage || !m->payload || m->payloadLength == 0)
    return RuntimeObject_HandleMessage(record, m);
  if (m->payloadLength < 4) {
    Console_PrintfNarrow("Player record %u: message 152 of %u bytes dropped", record->guid,
                         uint32_t(m->payloadLength));
    return false;
  }
  if (!PlayerRecordSenderAllowed(record, m)) return false;
  // Strictly newer times count: after a message of time 5.0, one of 4.9 or another of 5.0 changes
  // nothing but is still reported as handled. The start value -FLT_MAX lets the first message in.
  if (m->time > record->stateTime) {
    record->stateTime = m->time;
    uint32_t id = 0;
    // Copied bytewise because the payload need not be aligned for a 32-bit read.
    std::memcpy(&id, m->payload, 4);
    record->SetPlayerId(id);
  }
  return true;
}

bool PlayerRecordBase::HandleMessage(NetMessage* m) { return PlayerRecord_HandleMessage(this, m); }

// ---- tables ----------------------------------------------------------------------

EntitySet* PlayerEntities_Registry() { return &PlayerEntitySet(); }
EntitySet* PlayerRecords_Registry() { return &PlayerRecordSet(); }

PlayerEntityBase* PlayerEntity_FindByGuid(EntityGuid guid) {
  // The downcast relies on the set holding nothing but PlayerEntityBase objects, as the
  // constructor inserts them.
  return static_cast<PlayerEntityBase*>(EntitySet_FindEntityByGuid(&PlayerEntitySet(), guid));
}

PlayerRecordBase* PlayerRecord_FindByGuid(EntityGuid guid) {
  return static_cast<PlayerRecordBase*>(EntitySet_FindRuntimeByGuid(&PlayerRecordSet(), guid));
}

// Checks the entity's present id, which tells apart ids sharing a bucket, such as 1001 and 1017.
PlayerEntityBase* PlayerIdTable_Find(uint32_t id) {
  for (PlayerIdNode* n = g_playerIdTable.buckets[id & (kPlayerIdBuckets - 1)]; n; n = n->next)
    if (n->entity->playerId == id) return n->entity;
  return nullptr;
}

uint32_t PlayerIdTable_Count() { return g_playerIdTable.count; }

uint32_t PlayerIdTable_NodesOf(const PlayerEntityBase* entity) {
  uint32_t n = 0;
  // Walks the whole table, since a node may sit under a key that the entity's present id no longer
  // leads to.
  for (PlayerIdNode* b : g_playerIdTable.buckets)
    for (PlayerIdNode* node = b; node; node = node->next)
      if (node->entity == entity) ++n;
  return n;
}

// Frees the nodes but leaves the entities with their ids; a later removal simply finds nothing.
void PlayerIdTable_Clear() {
  for (PlayerIdNode*& b : g_playerIdTable.buckets) {
    while (b) {
      PlayerIdNode* next = b->next;
      delete b;
      b = next;
    }
  }
  g_playerIdTable.count = 0;
}

void PlayerRegistries_Clear() {
  EntitySet_Clear(&PlayerEntitySet());
  EntitySet_Clear(&PlayerRecordSet());
  PlayerIdTable_Clear();
}

void PlayerEntities_InstallPropertyServices() { ObjectPropertyServices_Install(&g_playerPropertyServices); }
