// EntitySet: the GUID-keyed set of entities (or of runtime objects) with a
// member list grouped by class id. Removal is safe while the set is walked:
// nodes are only flagged and are unlinked when the last walk ends.
//
//   EntitySet set;
//   EntitySet_Init(&set, 8);                    // 256 buckets
//   EntitySet_Insert(&set, core);
//   {
//     EntitySetListWalk walk(&set, true);        // skips pending members
//     while (void* m = walk.Next()) ...;         // removals deferred
//   }
//
// Within the list the members of one class are contiguous, the newest first;
// a class seen for the first time goes to the front. A set holds one kind of
// member: EntityCore objects or RuntimeObject objects (the runtime forms of
// the operations); the pointers are not owned.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/containers/hash_set.h"

class Entity;
class EntityCore;
class RuntimeObject;

struct SetNode {
  void* member;
  uint16_t classId;
  int16_t removed;
  SetNode* previous;
  SetNode* next;
};

struct ClassGroup {
  SetNode* first;
  SetNode* last;
  uint16_t classId;
};

constexpr uint32_t kEntitySetTearingDown = 0x1u;
constexpr uint32_t kEntitySetListPurgePending = 0x2u;

struct EntitySet {
  HashSet hash;          // GUID hash; its iteration count is the bucket walks'
  HashSet classIndex;    // ClassGroup records keyed by class id, 128 buckets
  SetNode* listHead = nullptr;
  int32_t listIterations = 0;
  uint32_t setFlags = 0;
  uint8_t kind = 0;      // EntitySetKind: what the members are
};

enum EntitySetKind : uint8_t {
  kEntitySetCores = 0,     // EntityCore objects
  kEntitySetEntities = 1,  // Entity objects
  kEntitySetRuntime = 2,   // RuntimeObject objects
};

// 2^log2Buckets GUID buckets; false when out of memory.
bool EntitySet_Init(EntitySet* set, uint32_t log2Buckets);
bool EntitySet_InitRuntime(EntitySet* set, uint32_t log2Buckets);
bool EntitySet_InitEntities(EntitySet* set, uint32_t log2Buckets);
// Whether GUID 999 can be found (off by default).
void EntitySet_SetAllowNone(EntitySet* set, bool allow);
void EntitySet_Destroy(EntitySet* set);
// Frees every node and group; the set stays usable.
void EntitySet_Clear(EntitySet* set);
int32_t EntitySet_Count(const EntitySet* set);

bool EntitySet_Insert(EntitySet* set, EntityCore* object);
bool EntitySet_InsertRuntime(EntitySet* set, RuntimeObject* object);
bool EntitySet_InsertEntity(EntitySet* set, Entity* entity);
// Refuses (false) a GUID already held by a live member.
bool EntitySet_InsertRuntimeUnique(EntitySet* set, RuntimeObject* object);
// The hash part; false when the member is absent.
bool EntitySet_Remove(EntitySet* set, EntityCore* object);
bool EntitySet_RemoveRuntime(EntitySet* set, RuntimeObject* object);
// The list part (deferred during a list walk).
bool EntitySet_RemoveFromClassIndex(EntitySet* set, EntityCore* object);
bool EntitySet_RemoveRuntimeFromClassIndex(EntitySet* set, RuntimeObject* object);
// Both parts, the list part only when the hash held it and the set is not
// being torn down.
bool EntitySet_RemoveBoth(EntitySet* set, EntityCore* object);
bool EntitySet_RemoveRuntimeBoth(EntitySet* set, RuntimeObject* object);
bool EntitySet_RemoveEntityBoth(EntitySet* set, Entity* entity);

// Lookups: null for 999 (unless allowed), for a member pending destruction
// (unless pendingToo) and for everything while the level is cleared.
EntityCore* EntitySet_FindByGuid(const EntitySet* set, EntityGuid guid);
RuntimeObject* EntitySet_FindRuntimeByGuid(const EntitySet* set, EntityGuid guid);
RuntimeObject* EntitySet_FindRuntimeAny(const EntitySet* set, EntityGuid guid);
Entity* EntitySet_FindEntityByGuid(const EntitySet* set, EntityGuid guid);
// The member of a GUID in the hash chain: flagged nodes skipped and, with
// liveOnly, members pending destruction and everything while the level is
// cleared; null for 999 unless allowed.
void* EntitySet_FindMember(const EntitySet* set, EntityGuid guid, bool liveOnly);
// The class group of a class id, or null.
ClassGroup* EntitySet_FindClassGroup(const EntitySet* set, uint16_t classId);

// The members (EntityCore*, Entity* or RuntimeObject* as the set holds) in
// list order.
class EntitySetListWalk {
 public:
  EntitySetListWalk(EntitySet* set, bool skipPending);
  ~EntitySetListWalk();
  EntitySetListWalk(const EntitySetListWalk&) = delete;
  EntitySetListWalk& operator=(const EntitySetListWalk&) = delete;
  void* Next();

 private:
  EntitySet* set_;
  SetNode* node_;
  bool started_ = false;
  bool skipPending_;
};

// The members in bucket order (HashSet walk); skips pending members when asked.
class EntitySetBucketWalk {
 public:
  EntitySetBucketWalk(EntitySet* set, bool skipPending);
  void* Next();

 private:
  EntitySet* set_;
  HashSetWalk walk_;
  bool skipPending_;
};

// The core of a member of this set.
EntityCore* EntitySet_CoreOf(const EntitySet* set, void* member);

// The global sets (made on first use): every Entity (1024 buckets), the
// entity update set (256), every RuntimeObject (1024), the runtime update
// set (128).
EntitySet* EntitySets_All();
EntitySet* EntitySets_Update();
EntitySet* EntitySets_Runtime();
EntitySet* EntitySets_RuntimeUpdate();
// The container class table (256 buckets); the container class fills it.
EntitySet* EntitySets_Containers();
// A container entity by GUID; with liveOnly clear, one pending destruction
// is found too (never 999, nothing while the level is cleared).
Entity* ContainerEntity_FindByGuid(EntityGuid guid, bool liveOnly);
// Empties the two update sets (level clear).
void EntitySets_ClearUpdateSets();
