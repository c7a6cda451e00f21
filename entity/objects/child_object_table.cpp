/*
 * Builds child objects from blueprint attribute sets and shows them on the owner's mesh or on
 * another child's mesh. AddChild picks the kind through CreateChild, attaches the child, then
 * files it in the key set and its groups; the free functions and network messages find it again by
 * key. Deleting a child makes it take itself out of the groups and the key set, so the table has
 * to outlive its children. A drop can turn a child into a spawned entity, which is remembered
 * under the child's key until a child with that key is added again.
 */
#include "entity/objects/child_object_table.h"

#include <cstring>

#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/blueprint.h"

namespace {
uint32_t ChildKeyOf(const void* item) { return static_cast<const ChildObject*>(item)->key; }
uint32_t ChildGroupKeyOf(const void* item) { return static_cast<const ChildGroup*>(item)->hash; }

// A random entry of the numbered list of a base hash, or `none`.
uint32_t ChildRandomPick(const AttribSet* set, uint32_t base, uint32_t none) {
  Array<int32_t> list;
  Attrib_ReadNumberedIntList(set, base, 0, &list);
  // The empty list has to leave here, as the modulo below would divide by zero. The shift drops
  // the lowest random bit first: with three entries and a random value of 14, 7 % 3 picks entry 1.
  if (list.count == 0) return none;
  return uint32_t(list[(Random_Next() >> 1) % list.count]);
}

ObjectModel* ChildOwnerMesh(const ChildObjectTable* t) { return t->owner ? t->owner->renderModel.modelInstance : nullptr; }

// The mesh a child hangs on: the owner's, or the mesh carried by the node of
// the parent child (the given key, else the stored one).
ObjectModel* ChildTargetMesh(ChildObject* c, uint32_t parentKey) {
  // The key passed in is not saved, so a later call with 0 goes back to the stored parent, or to
  // the owner's mesh when that is 0 too.
  const uint32_t k = parentKey ? parentKey : c->parentKey;
  if (!k) return ChildOwnerMesh(c->table);
  ChildObject* parent = ChildObjectTable_Find(c->table, k);
  // The parent is looked up afresh each time, so one that was deleted, or that has no node (a mask
  // child), gives no mesh and the attach fails.
  if (!parent || !parent->node) return nullptr;
  return parent->node->ChildMesh();
}

// A child whose node is built from a definition id and a list of ids. When the set names no
// definition the node stays null, which the methods here and in the base class test for.
class IdListChild : public ChildObject {
 public:
  IdListChild(ChildObjectTable* t, const AttribSet* s, uint32_t k) : ChildObject(kChildObjectIdList, t, s, k) {
    uint32_t id = AttribSet_GetHash(s, kChildAttrIdList, 0);
    // The single value wins; the random pick from the numbered list runs only when that value is
    // missing or 0.
    if (id == 0) id = ChildRandomPick(s, kChildAttrIdList, 0);
    if (id == 0) return;
    int32_t count = ContainerService_Get()->BlockDefinitionIdCount(id);
    // Keeps the count between 1 and kIdListMax: slot 0 is written without a check, and the loop
    // must stay inside ids.
    if (count < 1) count = 1;
    if (count > int32_t(kIdListMax)) count = int32_t(kIdListMax);
    IdList list;
    list.count = uint32_t(count);
    list.ids[0] = kChildIdListFirst;
    for (uint32_t i = 1; i < list.count; ++i) list.ids[i] = kChildIdListOther;
    auto* n = new IdListAttachment();
    IdListAttachment_Construct(n, id, list, t->owner ? t->owner->guid : kEntityGuidNone);
    n->key = k;
    node = n;
  }
  IdListAttachment* Node() { return static_cast<IdListAttachment*>(node); }
  void SetValue(uint32_t value, uint32_t index) override {
    // The change is made on a copy and handed over whole through ModelComponent_SetIdList. An
    // index at or past the list's count is ignored.
    if (!node || index >= Node()->list.count) return;
    IdList list = Node()->list;
    list.ids[index] = value;
    ModelComponent_SetIdList(&Node()->components[0], list, node);
  }
  void SetComponentFlag(bool on) override {
    if (!node) return;
    // The component's flag has the opposite sense: on clears it and off sets it.
    for (ModelComponent& c : Node()->components) ModelComponent_SetFlag40(&c, !on);
  }
  // Spawns an entity at the bone's present place with the child's ids, slot 0 replaced in a copy.
  // The child itself is left alone; ChildObjectTable_Drop detaches and deletes it afterwards.
  // Without a running net game, a node, an owner mesh or a matching bone nothing is spawned.
  EntityGuid Drop(const Vec3& offset) override {
    if (!NetGame_IsRunning() || !node) return kEntityGuidNone;
    ObjectModel* ownerMesh = ChildOwnerMesh(table);
    Matrix3 r;
    Vec3 p;
    if (!ownerMesh || !ObjectModel_FindBoneByHash(ownerMesh, boneHash, &r, &p, 1, -1)) return kEntityGuidNone;
    Quat q;
    Matrix3_ToQuat(&q, r);
    IdList list = Node()->list;
    list.ids[0] = kChildIdListDropped;
    ContainerService* containers = ContainerService_Get();
    const EntityGuid spawned = containers->SpawnDynamic(Node()->definitionId, list, p, q, offset, Vec3{0, 0, 0});
    if (spawned == kEntityGuidNone) return kEntityGuidNone;
    containers->WakeBodies(spawned);
    GameObjectPhysicsLink* physics = GameObjectPhysics_Link();
    const EntityGuid ownerGuid = table->owner->guid;
    // Gives the new entity's parts the owner's physics handle as one to ignore, which is possible
    // only when the owner exists in physics.
    if (physics->Exists(ownerGuid)) containers->SetPartsIgnoreHandle(spawned, physics->HandleId(ownerGuid));
    ChildObjectTable_RecordSpawned(table, key, spawned);
    return spawned;
  }
};

// A model part that takes part in its owner's ray tests: a ray that meets
// its mesh names the part (its key) as the hit's sub-part.
class PartAttachNode final : public BoneAttachNode {
 public:
  explicit PartAttachNode(ObjectModel* carried) : BoneAttachNode(carried) {}
  bool RayTest(const Vec3& position, const Matrix3& rotation, const RayQuery& query, RayHit* hit) override {
    if (!carried) return false;
    // Placing the part is a write a read-only cast may not make.
    if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
    // The carried mesh is moved to the place under test first, because its own RayTest takes no
    // position.
    carried->SetTransform(position, rotation);
    return carried->RayTest(query, hit);
  }
};

// A child that carries an extra mesh on its node. The child owns that mesh and frees it; the node
// only borrows the pointer.
class ModelChild : public ChildObject {
 public:
  ModelChild(ChildObjectTable* t, const AttribSet* s, uint32_t k) : ChildObject(kChildObjectModel, t, s, k) {
    uint32_t hash = AttribSet_GetHash(s, kChildAttrModel, 0);
    if (hash == 0) hash = ChildRandomPick(s, kChildAttrModel, 0);
    if (hash == 0) return;
    mesh = ObjectModel_Construct(hash);
    if (!mesh) return;
    // A part whose blueprint sets the node flag is hit as itself.
    const bool hitPart = AttribSet_GetBool(s, kChildAttrNodeFlag, false);
    BoneAttachNode* n = hitPart ? new PartAttachNode(mesh) : new BoneAttachNode(mesh);
    n->key = k;
    if (hitPart) n->SetAttachId(int32_t(k));
    node = n;
  }
  // The order matters: the node leaves its target while the mesh still exists, then the mesh is
  // freed, then carried is cleared, because the base destructor still has to use and delete the
  // node.
  ~ModelChild() override {
    if (node && node->IsAttached()) node->Detach();
    delete mesh;
    mesh = nullptr;
    if (node) static_cast<BoneAttachNode*>(node)->carried = nullptr;
  }
  void SetValue(uint32_t value, uint32_t /*index*/) override {
    // The value names an attribute of the child's set, not a model. The model hash is read from
    // that attribute, and a missing or zero one changes nothing.
    const uint32_t hash = AttribSet_GetHash(set, value, 0);
    if (hash && node && node->ChildMesh()) ObjectModel_SetModel(node->ChildMesh(), hash, 0);
  }
};

// A child without a node: it switches one entry of the owner's part mask. Attach shows the part
// and Detach hides it, so the table can treat it like the kinds that hang on bones.
class MaskChild : public ChildObject {
 public:
  MaskChild(ChildObjectTable* t, const AttribSet* s, uint32_t k) : ChildObject(kChildObjectMask, t, s, k) {
    maskIndex = AttribSet_GetInt(s, kChildAttrMask, -1);
    // -1 stands for no mask and is also what the pick returns for an empty list, so the index
    // stays -1 when the set names none.
    if (maskIndex == -1) maskIndex = int32_t(ChildRandomPick(s, kChildAttrMask, uint32_t(-1)));
  }
  bool SetShown(bool on) {
    ObjectModel* ownerMesh = ChildOwnerMesh(table);
    if (maskIndex == -1 || !ownerMesh) return false;
    // An index outside the mask writes nothing, yet the call still answers true: with a
    // partMaskCount of 8, index 8 is skipped.
    if (maskIndex >= 0 && uint32_t(maskIndex) < ownerMesh->partMaskCount && uint32_t(maskIndex) < kModelPartMaskBytes)
      ownerMesh->partMask[maskIndex] = on ? 1 : 0;
    return true;
  }
  bool Attach(uint32_t /*parentKey*/) override { return SetShown(true); }
  bool Detach() override { return SetShown(false); }
  bool IsActive() override {
    ObjectModel* ownerMesh = ChildOwnerMesh(table);
    if (!ownerMesh) return false;
    // An index with no entry in the mask cannot be hidden, so it counts as shown.
    if (maskIndex < 0 || uint32_t(maskIndex) >= ownerMesh->partMaskCount || uint32_t(maskIndex) >= kModelPartMaskBytes)
      return true;
    return ownerMesh->partMask[maskIndex] != 0;
  }
};

// The copy lets the payload sit at any alignment. The index counts 32-bit words, so word 2 is
// bytes 8 to 11, and the caller must have checked the length.
uint32_t ChildMsgWord(const NetMessage* m, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + 4 * index, 4);
  return v;
}

void ChildDestroy(ChildObject* c) { delete c; }
}  // namespace

// ---- ChildObject -----------------------------------------------------------------

ChildObject::ChildObject(uint32_t k, ChildObjectTable* t, const AttribSet* s, uint32_t childKey)
    : kind(k), key(childKey), set(s), table(t) {
  boneHash = s ? AttribSet_GetHash(s, kChildAttrBone, 0) : 0;
}

// Runs after the subclass destructor, when virtual calls no longer reach the subclass; whoever
// needs its Detach, such as the mask's hiding, has to call it before deleting. The child leaves
// the table before its memory goes, since the sets hold plain pointers and read the key through
// them.
ChildObject::~ChildObject() {
  if (node && node->IsAttached()) node->Detach();
  ChildObjectTable_RemoveChild(table, this);
  delete node;
  node = nullptr;
}

bool ChildObject::Attach(uint32_t parent) {
  // A child that is already attached counts as success and stays where it is; the parent given is
  // not looked at.
  if (IsActive()) return true;
  if (!node || boneHash == 0) return false;
  ObjectModel* target = ChildTargetMesh(this, parent);
  if (!target) return false;
  return node->AttachTo(target, boneHash, 0);
}

bool ChildObject::Detach() { return IsActive() && node->Detach(); }
bool ChildObject::IsActive() { return node && node->IsAttached(); }
bool ChildObject::GetNodeFlag() { return node && (node->flags & kAttachNodeFlag4); }
void ChildObject::SetNodeFlag(bool on) {
  if (!node) return;
  if (on)
    node->flags |= kAttachNodeFlag4;
  else
    node->flags &= ~kAttachNodeFlag4;
}

bool ChildObject::MoveTo(uint32_t bone, uint32_t parent) {
  // Has to be stored first, because MoveToBone finds its target through the stored key.
  parentKey = parent;
  return MoveToBone(bone);
}

bool ChildObject::MoveToBone(uint32_t bone) {
  // The bone is kept even when the move fails, so a later Attach uses it.
  boneHash = bone;
  if (!node || bone == 0) return false;
  ObjectModel* target = ChildTargetMesh(this, 0);
  return target && node->MoveToBone(target, bone);
}

// ---- ChildObjectTable --------------------------------------------------------------

ChildObjectTable::ChildObjectTable(GameObject* o) : owner(o), kindHash(kChildTableKindHash) {
  HashSet_Init(&children, 16, &ChildKeyOf);
  HashSet_Init(&groups, 8, &ChildGroupKeyOf);
}

ChildObjectTable::~ChildObjectTable() {
  // The children go first: their destructors still reach into both sets, which are destroyed last.
  ChildObjectTable_ClearAll(this);
  spawned.Release();
  // Groups empty with their last member; anything left is freed here.
  {
    HashSetWalk walk(&groups);
    while (void* g = walk.Next()) {
      auto* group = static_cast<ChildGroup*>(g);
      HashSet_Destroy(&group->members);
      HashSet_Remove(&groups, group);
      delete group;
    }
  }
  HashSet_Destroy(&groups);
  HashSet_Destroy(&children);
}

// The first selecting attribute found decides, so a set with both an id list and a model makes an
// id-list child. Each attribute may be present directly or as numbered entry 1. The new child is
// not in the table yet; AddChild files it.
ChildObject* ChildObjectTable::CreateChild(const AttribSet* s, uint32_t key) {
  if (!s) return nullptr;
  if (AttribSet_FindEntry(s, kChildAttrIdList, true) || AttribSet_FindEntry(s, Attrib_NumberedKey(kChildAttrIdList, 1), true))
    return new IdListChild(this, s, key);
  if (AttribSet_FindEntry(s, kChildAttrModel, true) || AttribSet_FindEntry(s, Attrib_NumberedKey(kChildAttrModel, 1), true))
    return new ModelChild(this, s, key);
  if (AttribSet_FindEntry(s, kChildAttrMask, true) || AttribSet_FindEntry(s, Attrib_NumberedKey(kChildAttrMask, 1), true))
    return new MaskChild(this, s, key);
  return nullptr;
}

// Returns the key the child was filed under, or 0 when the set is missing, the key is 0 or taken,
// or no kind fits. A failed attach is no refusal: the child is filed all the same and can be
// attached later.
uint32_t ChildObjectTable::AddChild(const AttribSet* s, uint32_t key, uint32_t bone, uint32_t parent) {
  if (!s) return 0;
  if (key == 0) key = AttribSet_GetHash(s, kChildAttrId, s->key);
  if (key == 0 || ChildObjectTable_Find(this, key)) return 0;
  ChildObject* child = CreateChild(s, key);
  if (!child) return 0;
  // Bone 0 keeps the bone the constructor read from the set.
  if (bone != 0) child->MoveToBone(bone);
  child->Attach(parent);
  if (!HashSet_Find(&children, key)) HashSet_Add(&children, child);
  child->SetComponentFlag(AttribSet_GetBool(s, kChildAttrComponentFlag, false));
  child->SetNodeFlag(AttribSet_GetBool(s, kChildAttrNodeFlag, child->GetNodeFlag()));
  Array<int32_t> groupHashes;
  Attrib_ReadNumberedIntList(s, kChildAttrGroup, 0, &groupHashes);
  // Must follow the insertion above, because AddToGroup finds the child through the table.
  for (int32_t g : groupHashes) ChildObjectTable_AddToGroup(this, key, uint32_t(g));
  for (uint32_t i = 0; i < spawned.count; ++i)
    if (spawned[i].key == key) {
      // The key has a live child again, so the entity recorded by an earlier drop is forgotten.
      Array_RemoveAt(spawned, i);
      break;
    }
  return key;
}

ChildObject* ChildObjectTable_Find(ChildObjectTable* t, uint32_t key) {
  return static_cast<ChildObject*>(HashSet_Find(&t->children, key));
}

void ChildObjectTable_Delete(ChildObjectTable* t, uint32_t key) {
  ChildObject* c = ChildObjectTable_Find(t, key);
  if (!c) return;
  // Detaching while the child is still whole lets a mask child hide its part; the destructor then
  // takes the child out of the table.
  c->Detach();
  ChildDestroy(c);
}

EntityGuid ChildObjectTable_Drop(ChildObjectTable* t, uint32_t key) {
  ChildObject* c = ChildObjectTable_Find(t, key);
  if (!c) return kEntityGuidNone;
  // A detached child answers no entity but is destroyed all the same.
  EntityGuid result = kEntityGuidNone;
  if (c->IsActive()) result = c->Drop(Vec3{0, 0, 0});
  c->Detach();
  ChildDestroy(c);
  return result;
}

// Only detaches. The child stays filed under its key, so ChildObjectTable_Reattach can bring it
// back.
void ChildObjectTable_Invoke(ChildObjectTable* t, uint32_t key) {
  if (ChildObject* c = ChildObjectTable_Find(t, key)) c->Detach();
}

void ChildObjectTable_Reattach(ChildObjectTable* t, uint32_t key) {
  if (ChildObject* c = ChildObjectTable_Find(t, key)) c->Attach(0);
}

void ChildObjectTable_SetValue(ChildObjectTable* t, uint32_t key, uint32_t value) {
  // The index is fixed at 0, so on an id-list child this replaces the first id.
  if (ChildObject* c = ChildObjectTable_Find(t, key)) c->SetValue(value, 0);
}

bool ChildObjectTable_MoveChildToBone(ChildObjectTable* t, uint32_t key, uint32_t bone) {
  ChildObject* c = ChildObjectTable_Find(t, key);
  if (!c) return false;
  // The same bone counts as done, whether or not the child is attached at the moment.
  if (c->boneHash == bone) return true;
  return c->MoveToBone(bone);
}

uint32_t ChildObjectTable_GetBone(ChildObjectTable* t, uint32_t key) {
  ChildObject* c = ChildObjectTable_Find(t, key);
  return c ? c->boneHash : 0;
}

AttachNode* ChildObjectTable_GetObject(ChildObjectTable* t, uint32_t key) {
  ChildObject* c = ChildObjectTable_Find(t, key);
  return c ? c->node : nullptr;
}

void ChildObjectTable_TickAll(ChildObjectTable* t) {
  HashSetWalk walk(&t->children);
  while (void* c = walk.Next()) static_cast<ChildObject*>(c)->Tick();
}

void ChildObjectTable_ClearAll(ChildObjectTable* t) {
  HashSetWalk walk(&t->children);
  while (void* item = walk.Next()) {
    auto* c = static_cast<ChildObject*>(item);
    if (c->IsActive()) c->Detach();
    // The delete removes the child from the set being walked, so the walk has to cope with losing
    // its current item.
    ChildDestroy(c);
  }
}

ChildGroup* ChildObjectTable_FindGroup(ChildObjectTable* t, uint32_t hash) {
  return static_cast<ChildGroup*>(HashSet_Find(&t->groups, hash));
}

// Makes the group on first use and drops it again if it cannot be set up or filed. Groups only
// borrow their members; the key set decides which children exist.
void ChildObjectTable_AddToGroup(ChildObjectTable* t, uint32_t childKey, uint32_t hash) {
  ChildObject* c = ChildObjectTable_Find(t, childKey);
  if (!c) return;
  ChildGroup* g = ChildObjectTable_FindGroup(t, hash);
  if (!g) {
    g = new ChildGroup();
    g->hash = hash;
    if (!HashSet_Init(&g->members, 16, &ChildKeyOf) || !HashSet_Add(&t->groups, g)) {
      HashSet_Destroy(&g->members);
      delete g;
      return;
    }
  }
  if (HashSet_Find(&g->members, childKey) != c) HashSet_Add(&g->members, c);
}

void ChildObjectTable_RemoveChild(ChildObjectTable* t, ChildObject* c) {
  {
    HashSetWalk walk(&t->groups);
    while (void* item = walk.Next()) {
      auto* g = static_cast<ChildGroup*>(item);
      // Passes over groups that did not hold the child or still have other members; a group that
      // just lost its last one is freed below.
      if (!HashSet_Remove(&g->members, c) || g->members.elementCount != 0) continue;
      HashSet_Remove(&t->groups, g);
      HashSet_Destroy(&g->members);
      delete g;
    }
  }
  HashSet_Remove(&t->children, c);
}

// Keeps one entry per key, sorted by key; an existing entry stays and the new GUID is ignored.
// With keys 3, 7 and 9, adding 8 looks at 7, then 9, and inserts at index 2. Capacity starts at 5
// and doubles.
void ChildObjectTable_RecordSpawned(ChildObjectTable* t, uint32_t childKey, EntityGuid guid) {
  PairArray& list = t->spawned;
  if (list.count == list.capacity && !Array_Reserve(list, list.capacity ? list.capacity * 2 : 5)) return;
  if (guid == kEntityGuidNone) return;
  uint32_t lo = 0, hi = list.count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (list[mid].key < childKey)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < list.count && list[lo].key == childKey) return;
  Array_InsertAt(list, lo, U32Pair{childKey, guid});
}

EntityGuid ChildObjectTable_FindSpawned(const ChildObjectTable* t, uint32_t childKey) {
  for (const U32Pair& p : t->spawned)
    if (p.key == childKey) return p.value;
  return kEntityGuidNone;
}

// Answers whether the type belongs to the child table, not whether anything changed: a short
// payload or an unknown key still gives true.
bool ChildObjectTable_HandleMessage(ChildObjectTable* t, NetMessage* m) {
  if (!m || m->type < 123 || m->type > 128) return false;
  // Only whole words count: 11 bytes make 2 words, too few for an add, which reads the key, the
  // bone and the definition.
  const uint32_t words = m->payload ? m->payloadLength / 4u : 0;
  const uint32_t need = m->type == kMessageChildAdd ? 3 : m->type == kMessageChildSetValue ? 2 : 1;
  if (words < need) return true;
  const uint32_t key = ChildMsgWord(m, 0);
  switch (m->type) {
    case kMessageChildAdd: {
      const uint32_t definition = ChildMsgWord(m, 2);
      if (definition == 0) break;
      if (const AttribSet* s = Blueprint_FindProperty(kChildBlueprintCategory, definition))
        t->AddChild(s, key, ChildMsgWord(m, 1), 0);
      break;
    }
    case kMessageChildDelete: ChildObjectTable_Delete(t, key); break;
    case kMessageChildDrop: ChildObjectTable_Drop(t, key); break;
    case kMessageChildDetach: ChildObjectTable_Invoke(t, key); break;
    case kMessageChildReattach: ChildObjectTable_Reattach(t, key); break;
    case kMessageChildSetValue: ChildObjectTable_SetValue(t, key, ChildMsgWord(m, 1)); break;
    default: break;
  }
  return true;
}
