// The child objects of a game object: attachment nodes, extra meshes and
// part-visibility switches made from blueprint attribute sets, keyed by a
// 32-bit key, grouped under group hashes, attached to bones of the owner's
// mesh (or of another child's mesh), shown, hidden, detached and dropped.
// The table also remembers which entity a dropped child turned into.
//
//   ChildObjectTable* t = GameObject_GetChildTable(object);
//   uint32_t key = t->AddChild(set, 0, boneHash, 0);   // 0: refused
//   EntityGuid dropped = ChildObjectTable_Drop(t, key); // 999: none
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/containers/array.h"
#include "foundation/containers/hash_set.h"
#include "foundation/math/vec.h"

class AttachNode;
class ChildObjectTable;
class GameObject;
class ObjectModel;
struct AttribSet;
struct NetMessage;

// Selecting attributes of the three kinds, in the order they are tested.
constexpr uint32_t kChildAttrIdList = 0xE7814C81u;
constexpr uint32_t kChildAttrModel = 0x0035E57Du;
constexpr uint32_t kChildAttrMask = 0x0D2482DFu;
constexpr uint32_t kChildAttrBone = 0x0E875596u;
constexpr uint32_t kChildAttrId = 0x00000D1Bu;
constexpr uint32_t kChildAttrComponentFlag = 0x3CFED3EBu;
constexpr uint32_t kChildAttrNodeFlag = 0x72348879u;
constexpr uint32_t kChildAttrGroup = 0x05E0F67Fu;
constexpr uint32_t kChildBlueprintCategory = 0xD3F3CBB0u;
constexpr uint32_t kChildIdListFirst = 0x201C7DA4u;
constexpr uint32_t kChildIdListOther = 109935u;
constexpr uint32_t kChildIdListDropped = 0x3E428B72u;

enum ChildObjectKind : uint32_t {
  kChildObjectBase = 0,
  kChildObjectIdList = 1,
  kChildObjectModel = 2,
  kChildObjectMask = 3,
};

class ChildObject {
 public:
  ChildObject(uint32_t kind, ChildObjectTable* table, const AttribSet* set, uint32_t key);
  virtual ~ChildObject();
  ChildObject(const ChildObject&) = delete;
  ChildObject& operator=(const ChildObject&) = delete;

  virtual void Tick() {}
  virtual bool Attach(uint32_t parentKey);
  virtual bool Detach();
  virtual void SetValue(uint32_t /*value*/, uint32_t /*index*/) {}
  virtual EntityGuid Drop(const Vec3& /*offset*/) { return 0; }
  virtual bool IsActive();
  virtual bool GetNodeFlag();
  virtual void SetComponentFlag(bool /*on*/) {}
  virtual void SetNodeFlag(bool on);
  virtual bool MoveTo(uint32_t boneHash, uint32_t parentKey);
  virtual bool MoveToBone(uint32_t boneHash);
  bool IsA(uint32_t k) const { return kind == k; }

  uint32_t kind;
  uint32_t key;
  const AttribSet* set;
  uint32_t boneHash = 0;
  uint32_t parentKey = 0;
  ChildObjectTable* table;
  AttachNode* node = nullptr;
  ObjectModel* mesh = nullptr;  // model children
  int32_t maskIndex = -1;         // mask children
};

struct ChildGroup {
  uint32_t hash;
  HashSet members;
};

class ChildObjectTable {
 public:
  explicit ChildObjectTable(GameObject* owner);
  virtual ~ChildObjectTable();
  ChildObjectTable(const ChildObjectTable&) = delete;
  ChildObjectTable& operator=(const ChildObjectTable&) = delete;

  virtual ChildObject* CreateChild(const AttribSet* set, uint32_t key);
  virtual uint32_t AddChild(const AttribSet* set, uint32_t key, uint32_t boneHash, uint32_t parentKey);

  GameObject* owner;
  uint32_t kindHash;
  HashSet children;  // 16 buckets by key
  HashSet groups;    // 8 buckets by group hash
  PairArray spawned; // {child key, entity GUID} sorted by key
};

bool ChildObjectTable_HandleMessage(ChildObjectTable* table, NetMessage* message);
ChildObject* ChildObjectTable_Find(ChildObjectTable* table, uint32_t key);
void ChildObjectTable_Delete(ChildObjectTable* table, uint32_t key);
EntityGuid ChildObjectTable_Drop(ChildObjectTable* table, uint32_t key);
void ChildObjectTable_Invoke(ChildObjectTable* table, uint32_t key);
void ChildObjectTable_Reattach(ChildObjectTable* table, uint32_t key);
void ChildObjectTable_SetValue(ChildObjectTable* table, uint32_t key, uint32_t value);
bool ChildObjectTable_MoveChildToBone(ChildObjectTable* table, uint32_t key, uint32_t boneHash);
uint32_t ChildObjectTable_GetBone(ChildObjectTable* table, uint32_t key);
AttachNode* ChildObjectTable_GetObject(ChildObjectTable* table, uint32_t key);
void ChildObjectTable_TickAll(ChildObjectTable* table);
void ChildObjectTable_ClearAll(ChildObjectTable* table);
void ChildObjectTable_AddToGroup(ChildObjectTable* table, uint32_t childKey, uint32_t groupHash);
ChildGroup* ChildObjectTable_FindGroup(ChildObjectTable* table, uint32_t groupHash);
void ChildObjectTable_RemoveChild(ChildObjectTable* table, ChildObject* child);
void ChildObjectTable_RecordSpawned(ChildObjectTable* table, uint32_t childKey, EntityGuid guid);
// The GUID a child key's drop turned into, or 999.
EntityGuid ChildObjectTable_FindSpawned(const ChildObjectTable* table, uint32_t childKey);
