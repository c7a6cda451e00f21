/*
 * Runs nodes that keep a list of attached entities and pass messages on to them, and attractors
 * that also look for a physical object to draw in. A message goes first to the behaviour tree the
 * node owns, then to the attached entities or the base class; an attractor puts its route tree and
 * current target ahead of that. Trees live in a shared registry under an id made from the node's
 * GUID, and a flag on the node tells whether it has to remove its tree. An attractor without a
 * target searches at short intervals and offers itself by message, and Load and Save carry all
 * this through versioned streams.
 */
#include "entity/engine_classes/nodes/gs2_node.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
constexpr uint16_t kGS2MessageForwardAll = 101;
// Prefix, GUID and suffix make the name whose hash is the tree's id, as in "GS2 Node 42 BT".
constexpr const char* kGS2NodeTreePrefix = "GS2 Node ";
constexpr const char* kGS2NodeTreeSuffix = " BT";
constexpr const char* kGS2RouteTreePrefix = "GS2 Attractor ";
constexpr const char* kGS2RouteTreeSuffix = " En-Route BT";

ClassObjectTable* GS2NodeTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}

// Attractors are in this table and in GS2NodeTable, since the base constructor enters them there,
// so GS2Node_FindById finds them too.
ClassObjectTable* GS2AttractorTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

bool GS2NodeForwards(uint16_t type) {
  switch (type) {
    case 58: case 66: case 99: case 100: case 103: case 105: case 106: case 110: case 120: case 150:
      return true;
    default:
      return type >= 122 && type <= 128;
  }
}

// A narrower set than the node's: with a target, these types go to it alone, while the others
// still reach GS2Node::HandleMessage and may go to the attached list.
bool GS2AttractorForwards(uint16_t type) {
  switch (type) {
    case 58: case 66: case 99: case 100: case 101: case 103: case 105:
      return true;
    default:
      return false;
  }
}

bool GS2Registered(uint32_t treeId) { return BTDefinitionRegistry_Find(treeId) != nullptr; }

bool GS2CandidateAlive(PhysicalObject* o) { return EntityCore_IsRunning(o) && o->GetHealth() > 0.0f; }

// Sends 193 or 194 carrying the attractor's GUID.
void GS2AttractorSend(GS2Attractor* a, uint16_t type, EntityGuid to) {
  const uint32_t payload = a->guid;
  NetMessage* m = NetMessage_Alloc(type, 4, a->classId, &payload);
  if (!m) return;
  m->destination = to == kEntityGuidNone ? a->guid : to;
  m->target = a->guid;
  NetMessage_Route(m, true, true);
}

// Mode 3: the candidate's definition is the attractor's, or derives from keyB.
bool GS2DefinitionMatches(const GS2Attractor* a, const PhysicalObject* o) {
  // Both definitions have to be found; two failed lookups do not count as a match.
  const AttribSet* want = Blueprint_FindProperty(a->keyA, a->keyB);
  if (!want) return false;
  const AttribSet* has = Blueprint_FindProperty(o->blueprintKey, o->blueprintEntry);
  if (!has) return false;
  if (has == want) return true;
  return has->key != 0 && has->parent && (a->keyB == has->key || AttribSet_HasId(has, a->keyB, false));
}
}  // namespace

// ---- trees and attached lists ---------------------------------------------------

uint32_t GS2Tree_ChooseId(const char* prefix, EntityGuid guid, const char* suffix) {
  // The longest name is 14 characters of prefix, 10 digits and 12 of suffix, 36 in all, which fits
  // the buffer.
  char name[96];
  std::snprintf(name, sizeof(name), "%s%u%s", prefix, guid, suffix);
  // An id already in use is raised by one until a free one is found, so it is not a pure function
  // of the name; callers have to keep the returned id instead of computing it again.
  uint32_t id = NameHash_Compute(name);
  while (GS2Registered(id)) ++id;
  return id;
}

bool GS2Tree_Read(ChunkReader* r, const char* prefix, EntityGuid guid, const char* suffix, uint32_t* treeId) {
  *treeId = 0;
  const uint32_t id = GS2Tree_ChooseId(prefix, guid, suffix);
  BTTreeRecord* record = BTTreeRecord_New();
  if (!record) return false;
  const bool read = BTTreeRecord_Load(record, r);
  // Set after the load, so that the id chosen here replaces whatever the record took from the
  // stream.
  record->treeId = id;
  // An insert result at or above the bucket count means failure. The record is then still owned
  // here and is deleted, and the caller is left with id 0.
  if (!read || BTDefinitionRegistry_Insert(id, record) >= kBTRegistryBuckets) {
    Console_PrintfNarrow("%s%u%s: the tree could not be read or registered", prefix, guid, suffix);
    BTTreeRecord_Delete(record);
    return false;
  }
  *treeId = id;
  return true;
}

// Reads the older layout, a bare node tree without a record around it, and wraps it in a new
// record.
bool GS2Tree_ReadNested(ChunkReader* r, const char* prefix, EntityGuid guid, const char* suffix, uint32_t* treeId) {
  *treeId = 0;
  bool ok = true;
  BTDefNode* root = BTDefNode_LoadTree(r, &ok);
  if (!ok || !root) {
    delete root;
    return false;
  }
  BTTreeRecord* record = BTTreeRecord_New();
  if (!record) {
    delete root;
    return false;
  }
  const uint32_t id = GS2Tree_ChooseId(prefix, guid, suffix);
  record->treeId = id;
  // From here the record owns the root, so the failure path below deletes the record alone; before
  // this point the root has to be deleted by itself.
  BTTreeRecord_SetRoot(record, root);
  if (BTDefinitionRegistry_Insert(id, record) >= kBTRegistryBuckets) {
    BTTreeRecord_Delete(record);
    return false;
  }
  *treeId = id;
  return true;
}

void GS2Tree_Write(ChunkWriter* w, uint32_t treeId) {
  if (const BTTreeRecord* r = BTDefinitionRegistry_Find(treeId)) {
    BTTreeRecord_Save(r, w);
    return;
  }
  // An id with no registered tree is written as an empty record, so a reader that expects a record
  // at this place still finds one.
  BTTreeRecord empty;
  empty.treeId = treeId;
  BTTreeRecord_Save(&empty, w);
}

BTDefNode* GS2Tree_Root(uint32_t treeId) {
  const BTTreeRecord* r = BTDefinitionRegistry_Find(treeId);
  return r ? r->root : nullptr;
}

// Each receiver gets its own clone, so the original message keeps its destination and flags. The
// target becomes the forwarding node's GUID.
void GS2_ForwardTo(EntityGuid to, const NetMessage* message, EntityGuid from) {
  NetMessage* copy = NetMessage_Clone(message);
  if (!copy) return;
  copy->destination = to;
  copy->flags |= kNetMessageForwarded;
  copy->target = from;
  NetMessage_Route(copy, true, true);
}

void GS2_ForwardToAttached(List* attached, const NetMessage* message, EntityGuid from) {
  // A delivery may detach characters: the GUIDs are taken first.
  const uint32_t n = attached->count;
  if (n == 0) return;
  auto* guids = static_cast<EntityGuid*>(Heap_AllocArray(sizeof(EntityGuid), n));
  if (!guids) return;
  uint32_t k = 0;
  for (ListNode* node = List_First(attached); node != List_End(attached) && k < n; node = List_Next(node))
    guids[k++] = EntityGuid(node->value);
  for (uint32_t i = 0; i < k; ++i) GS2_ForwardTo(guids[i], message, from);
  Heap_Free(guids);
}

void GS2_SaveAttached(ChunkWriter* w, List* attached) {
  ChunkWriter_WriteU32(w, attached->count);
  for (ListNode* n = List_First(attached); n != List_End(attached); n = List_Next(n))
    ChunkWriter_WriteU32(w, uint32_t(n->value));
}

void GS2_LoadAttached(ChunkReader* r, List* attached, EntityGuid owner) {
  List_Clear(attached);
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  const uint64_t room = ChunkReader_BytesAvailable(r) / 4;
  // Each GUID takes 4 bytes, so a count of 1000 with 40 bytes left is cut to 10 before the loop
  // starts.
  if (count > room) {
    Console_PrintfNarrow("GS2 %u: %u attached GUIDs stored, room for %u", owner, count, uint32_t(room));
    count = uint32_t(room);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t g = kEntityGuidNone;
    ChunkReader_ReadU32(r, &g);
    // Appending keeps the saved order, which matters because the position in the list tells who
    // attached first.
    List_PushBack(attached, int32_t(g));
  }
}

void GS2_FirstAttachedProperty(List* attached, VariantPtr* out) {
  // Attach pushes to the front, so the tail is the entity that has been attached longest. An empty
  // list gives kEntityGuidNone.
  const uint32_t tail = attached->count ? uint32_t(static_cast<ListNode*>(attached->tail.prev)->value) : kEntityGuidNone;
  VariantPtr_SetEntityRef(out, tail, 2);
}

// ---- the node ----------------------------------------------------------------------

GS2Node::GS2Node(EntityGuid id, uint16_t cls) : OrientedNode(id, cls) { ClassObjectTable_Insert(GS2NodeTable(), this); }

GS2Node::~GS2Node() {
  Heap_Free(linkWeights);
  // Without the flag treeId is just a number carried through the stream, and removing it could
  // take away a tree that belongs to another node.
  if (gs2Flags & kGS2FlagTree) BTDefinitionRegistry_Remove(treeId);
  List_ClearNoThrow(&attached);
  ClassObjectTable_Remove(GS2NodeTable(), this);
}

Entity* GS2Node_Create(EntityGuid guid) { return new (std::nothrow) GS2Node(guid); }

GS2Node* GS2Node_FindById(EntityGuid guid) {
  return static_cast<GS2Node*>(ClassObjectTable_Find(GS2NodeTable(), guid));
}

void GS2Node_Attach(GS2Node* node, EntityGuid guid) {
  node->SetOccupied(true);
  // The GUID goes into the list before the event fires, so what the event sets off already finds
  // it there.
  List_PushFront(&node->attached, int32_t(guid));
  EngineClass_FireEventLinks(node, kGS2EventAttached);
}

BTDefNode* GS2Node_GetTree(GS2Node* node) {
  return (node->gs2Flags & kGS2FlagTree) ? GS2Tree_Root(node->treeId) : nullptr;
}

// Any set bit of the count mask makes the node unavailable, even when the base class would allow
// it.
bool GS2Node::IsAvailable() { return OrientedNode::IsAvailable() && !(gs2Flags & kGS2FlagCountMask); }

bool GS2Node::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kGS2PropFirstAttached) {
    GS2_FirstAttachedProperty(&attached, out);
    return true;
  }
  return OrientedNode::GetProperty(nameHash, out, argument);
}

bool GS2Node::HandleMessage(NetMessage* m) {
  if (!m) return false;
  bool consumed = false;
  // The tree sees each message first, but its answer stops only the base class call at the end;
  // forwarding and link weights are handled even when it consumed the message.
  if (BTDefNode* root = GS2Node_GetTree(this)) consumed = root->HandleMessage(m);
  if (GS2NodeForwards(m->type) || m->type == kGS2MessageForwardAll) {
    GS2_ForwardToAttached(&attached, m, guid);
    return true;
  }
  if (m->type == kGS2MessageLinkWeights) {
    uint32_t count = 0;
    // The count alone takes 4 bytes, so a shorter payload is dropped, yet still reported as
    // handled.
    if (!m->payload || m->payloadLength < 4) return true;
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    std::memcpy(&count, p, 4);
    // A count the payload cannot hold drops the message whole.
    if (count > (m->payloadLength - 4u) / 12u) return true;
    // Entries are 12 bytes of target, enabled and weight after the 4-byte count: a 28-byte payload
    // holds two, at offsets 4 and 16. They are copied with memcpy because the payload need not be
    // aligned.
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t target = 0, enabled = 0;
      float weight = 0.0f;
      std::memcpy(&target, p + 4 + 12 * i, 4);
      std::memcpy(&enabled, p + 8 + 12 * i, 4);
      std::memcpy(&weight, p + 12 + 12 * i, 4);
      // A disabled entry leaves the link's present weight as it is.
      if (!enabled || !linkWeights || !nodeLinks) continue;
      for (uint32_t k = 0; k < LinkCount(); ++k)
        if (nodeLinks[k] == target) {
          linkWeights[k] = weight;
          break;
        }
    }
    gs2Flags |= kGS2FlagWeighted;
    return true;
  }
  if (consumed) return true;
  // The node's handling marks the index entry of a destroyed node dead.
  return OrientedNode::HandleMessage(m);
}

void GS2Node::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGS2NodeVersion);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, gs2Flags);
  GS2_SaveAttached(w, &attached);
  // With the flag a whole tree record follows, without it a single word. Load chooses by the same
  // flag, so the two have to agree.
  if (gs2Flags & kGS2FlagTree) GS2Tree_Write(w, treeId);
  else ChunkWriter_WriteU32(w, treeId);
  // No count is stored: Load takes it from the links in the node block, so a weight has to be
  // written for each link even when none are allocated.
  for (uint32_t i = 0; i < LinkCount(); ++i) ChunkWriter_WriteF32(w, linkWeights ? linkWeights[i] : 0.0f);
  ChunkWriter_WriteU16(w, 0);
  ChunkWriter_WriteU16(w, scriptIndex);
  ChunkWriter_WriteU32(w, extra);
}

void GS2Node::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  OrientedNode_LoadBlock(this, r);
  // For an unsupported version only the base block is taken; the remaining fields keep their
  // values.
  if (version < 7 || version > kGS2NodeVersion) return;
  // A tree of an earlier load goes before the new one is read.
  if (gs2Flags & kGS2FlagTree) BTDefinitionRegistry_Remove(treeId);
  ChunkReader_ReadU32(r, &gs2Flags);
  if (version < 10) gs2Flags &= ~kGS2FlagArrivalRadius;
  GS2_LoadAttached(r, &attached, guid);
  // Up to version 8 the stream holds only the entry, and the blueprint key is a fixed one.
  if (version <= 8) {
    ChunkReader_ReadU32(r, &blueprintEntry);
    blueprintKey = kGS2NodeOldBlueprint;
  }
  treeId = 0;
  if (version == 7) {
    uint32_t dropped = 0;
    ChunkReader_ReadU32(r, &dropped);
    // The stored flag is not relied on for version 7; it is set again only once the nested tree
    // has been read and registered.
    gs2Flags &= ~kGS2FlagTree;
    if (GS2Tree_ReadNested(r, kGS2NodeTreePrefix, guid, kGS2NodeTreeSuffix, &treeId)) gs2Flags |= kGS2FlagTree;
  } else if (gs2Flags & kGS2FlagTree) {
    // Clearing the flag on failure keeps GS2Node_GetTree from looking up id 0 and the destructor
    // from removing it.
    if (!GS2Tree_Read(r, kGS2NodeTreePrefix, guid, kGS2NodeTreeSuffix, &treeId)) gs2Flags &= ~kGS2FlagTree;
  } else {
    ChunkReader_ReadU32(r, &treeId);
  }
  // The node block may have brought a different number of links, so the old array cannot be
  // reused.
  Heap_Free(linkWeights);
  linkWeights = nullptr;
  if (const uint32_t links = LinkCount()) {
    linkWeights = static_cast<float*>(Heap_AllocArray(sizeof(float), links));
    // The weights are read even if the allocation failed, because the fields after them would
    // otherwise be read from the wrong place.
    for (uint32_t i = 0; i < links; ++i) {
      float v = 0.0f;
      ChunkReader_ReadF32(r, &v);
      if (linkWeights) linkWeights[i] = v;
    }
  }
  uint16_t dropped16 = 0;
  ChunkReader_ReadU16(r, &dropped16);
  ChunkReader_ReadU16(r, &scriptIndex);
  if (version == 10) ChunkReader_ReadU32(r, &extra);
}

// ---- the attractor ---------------------------------------------------------------------

GS2Attractor::GS2Attractor(EntityGuid id, uint16_t cls) : GS2Node(id, cls) {
  ClassObjectTable_Insert(GS2AttractorTable(), this);
  regFlags |= kEntityRegWantsUpdates;
  // The flag records membership of the update set, so the entity is inserted once even if it was
  // already put there.
  if (!(regFlags & kEntityRegInUpdateSet)) {
    EntitySet_InsertEntity(EntitySets_Update(), this);
    regFlags |= kEntityRegInUpdateSet;
  }
}

GS2Attractor::~GS2Attractor() {
  if (hasRouteTree) BTDefinitionRegistry_Remove(routeTreeId);
  ClassObjectTable_Remove(GS2AttractorTable(), this);
}

Entity* GS2Attractor_Create(EntityGuid guid) { return new (std::nothrow) GS2Attractor(guid); }

GS2Attractor* GS2Attractor_FindById(EntityGuid guid) {
  return static_cast<GS2Attractor*>(ClassObjectTable_Find(GS2AttractorTable(), guid));
}

bool GS2Attractor::HandleMessage(NetMessage* m) {
  if (!m) return false;
  bool consumed = false;
  if (hasRouteTree)
    if (BTDefNode* root = GS2Tree_Root(routeTreeId)) consumed = root->HandleMessage(m);
  // With a target these types go straight to it and return, so neither the node's own tree nor the
  // attached list sees them.
  if (currentTarget != kEntityGuidNone && GS2AttractorForwards(m->type)) {
    GS2_ForwardTo(currentTarget, m, guid);
    return true;
  }
  if (consumed) return true;
  return GS2Node::HandleMessage(m);
}

void GS2Attractor::Update() {
  if (!EntityCore_IsRunning(this) || currentTarget != kEntityGuidNone) return;
  searchTimer -= FrameClock_Get().gameDelta;
  if (searchTimer < 0.0f) {
    Search();
    // The wait is 0.225 plus a random part of up to 0.05, so between 0.225 and 0.275; the spread
    // keeps attractors from all searching in the same frame.
    searchTimer = 0.225f + float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * 0.050000012f;
  }
}

void GS2Attractor::OnActivated() {
  GS2Node::OnActivated();
  Search();
}

void GS2Attractor::OnDeactivated() {
  // Released before the base class deactivates, while the target is still known.
  Release();
  GS2Node::OnDeactivated();
}

void GS2Attractor::Attract(PhysicalObject* object) { GS2AttractorSend(this, kGS2MessageAttract, object->guid); }

void GS2Attractor::Release() {
  if (currentTarget != kEntityGuidNone) {
    PhysicalObject* o = PhysicalObject_FindByGuid(currentTarget);
    // A dead or stopped target gets no message, but currentTarget is cleared in each case, which
    // lets Update search again.
    if (o && GS2CandidateAlive(o)) GS2AttractorSend(this, kGS2MessageRelease, currentTarget);
  }
  currentTarget = kEntityGuidNone;
}

// Works in one of three ways: a single named target, a list sorted by distance, or a quarter of
// all physical objects per call. Attract only sends a message and does not set currentTarget, so
// the loops check that field to see whether an offer was taken.
void GS2Attractor::Search() {
  const Vec3 at{position[0], position[1], position[2]};
  auto within = [&](PhysicalObject* o, float* sq) {
    const Vec3 d = Vec3_Sub(o->GetWorldPosition(), at);
    *sq = Vec3_Dot(d, d);
    // A radius of 0 or less means no limit. Squares are compared to save the root: with radius 10,
    // an offset of (6, 0, 8) gives 100 and is just inside.
    return radius <= 0.0f || *sq <= radius * radius;
  };
  if (filterMode == 1 || filterMode > 3) {
    if (targetGuid == kEntityGuidNone) return;
    PhysicalObject* o = PhysicalObject_FindByGuid(targetGuid);
    if (!o || !GS2CandidateAlive(o)) return;
    const Vec3 d = Vec3_Sub(o->GetWorldPosition(), at);
    if (radius == 0.0f || Vec3_Dot(d, d) < radius * radius) Attract(o);
    return;
  }
  const bool byKeys = filterMode == 2;
  auto keysMatch = [&](const PhysicalObject* o) { return o->blueprintKey == keyA && o->blueprintEntry == keyB; };
  if (sortMode != 0) {
    // Insertion into a list by squared distance, ascending for mode 1.
    uint32_t n = 0, capacity = 0;
    struct Candidate {
      PhysicalObject* object;
      float sq;
    };
    Candidate* list = nullptr;
    {
      // The enclosing braces end the walk over the set before any message is sent from the sorted
      // list.
      EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
      while (void* member = walk.Next()) {
        auto* o = static_cast<PhysicalObject*>(static_cast<Entity*>(member));
        float sq = 0.0f;
        if (!GS2CandidateAlive(o) || (byKeys && !keysMatch(o)) || !within(o, &sq)) continue;
        if (n == capacity) {
          const uint32_t grown = capacity ? capacity * 2 : 8;
          auto* bigger = static_cast<Candidate*>(Heap_AllocArray(sizeof(Candidate), grown));
          // If the list cannot grow the walk stops, and the candidates gathered so far are still
          // used.
          if (!bigger) break;
          if (list) std::memcpy(bigger, list, sizeof(Candidate) * n);
          Heap_Free(list);
          list = bigger;
          capacity = grown;
        }
        // Mode 1 puts the nearest first, any other non-zero mode the farthest. With squares 4, 9,
        // 25 and a new 16 in mode 1, k stops at 2 and 25 moves up one place. Of equal distances,
        // the later one found goes first.
        uint32_t k = 0;
        while (k < n && (sortMode == 1 ? list[k].sq < sq : list[k].sq > sq)) ++k;
        for (uint32_t j = n; j > k; --j) list[j] = list[j - 1];
        list[k] = Candidate{o, sq};
        ++n;
      }
    }
    // Offers go out one at a time in order, and stop as soon as the attractor has a target.
    for (uint32_t k = 0; k < n && currentTarget == kEntityGuidNone; ++k) Attract(list[k].object);
    Heap_Free(list);
    return;
  }
  // Each call looks only at GUIDs whose remainder by 4 equals the counter: at 1 those are 1, 5, 9
  // and so on. A given object is therefore considered once in four calls, which spreads the cost.
  searchCounter = (searchCounter + 1) % 4;
  EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
  while (void* member = walk.Next()) {
    // Checked before each member, because the offer made in the previous round may have been
    // accepted.
    if (currentTarget != kEntityGuidNone) return;
    auto* o = static_cast<PhysicalObject*>(static_cast<Entity*>(member));
    if (o->guid % 4 != searchCounter || !GS2CandidateAlive(o)) continue;
    if (byKeys && !keysMatch(o)) continue;
    if (filterMode == 3 && !GS2DefinitionMatches(this, o)) continue;
    float sq = 0.0f;
    if (within(o, &sq)) Attract(o);
  }
}

void GS2Attractor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGS2AttractorVersion);
  // The base class writes its own version and fields after the attractor's version, and Load reads
  // the two numbers in the same order.
  GS2Node::Save(w);
  ChunkWriter_WriteF32(w, radius);
  for (uint32_t v : {sortMode, filterMode, targetGuid, keyA, keyB, currentTarget}) ChunkWriter_WriteU32(w, v);
  ChunkWriter_WriteU8(w, hasRouteTree ? 1 : 0);
  if (hasRouteTree) GS2Tree_Write(w, routeTreeId);
  else ChunkWriter_WriteU32(w, routeTreeId);
}

void GS2Attractor::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  GS2Node::Load(r);
  if (version != 4 && version != 5) return;
  ChunkReader_ReadF32(r, &radius);
  // Version 4 has neither the sort mode nor the two keys, so they keep their present values.
  if (version == 5) ChunkReader_ReadU32(r, &sortMode);
  ChunkReader_ReadU32(r, &filterMode);
  ChunkReader_ReadU32(r, &targetGuid);
  if (version == 5) {
    ChunkReader_ReadU32(r, &keyA);
    ChunkReader_ReadU32(r, &keyB);
  }
  ChunkReader_ReadU32(r, &currentTarget);
  // Done before hasRouteTree is overwritten, since it still describes the tree of an earlier load;
  // otherwise that tree would stay registered with no owner.
  if (hasRouteTree) BTDefinitionRegistry_Remove(routeTreeId);
  uint8_t has = 0;
  ChunkReader_ReadU8(r, &has);
  hasRouteTree = has != 0;
  routeTreeId = 0;
  if (hasRouteTree) {
    // A failed read leaves the attractor without a route tree, so HandleMessage skips it and the
    // destructor removes nothing.
    if (!GS2Tree_Read(r, kGS2RouteTreePrefix, guid, kGS2RouteTreeSuffix, &routeTreeId)) hasRouteTree = false;
  } else {
    ChunkReader_ReadU32(r, &routeTreeId);
  }
}
