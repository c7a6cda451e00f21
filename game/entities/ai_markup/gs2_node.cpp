/*
 * Keeps every GS2 node and attractor of these two classes in a guid-searchable set from
 * construction to destruction, wraps the engine's saved block with an extra word, and filters
 * messages by their sender. Both classes run the same sender check before the engine's handler.
 * The attractor loads and saves its own engine block first and then goes through the node's
 * functions, which tell by classId that only the marker is left to handle. A search runs the
 * engine's scan and then tries the one character named by targetGuid.
 */
#include "game/entities/ai_markup/gs2_node.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/character/character.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
struct GS2Sets {
  EntitySet nodes, attractors;
  GS2Sets() {
    EntitySet_InitEntities(&nodes, 7);
    EntitySet_InitEntities(&attractors, 5);
  }
  ~GS2Sets() {
    EntitySet_Destroy(&nodes);
    EntitySet_Destroy(&attractors);
  }
};
// The sets are built on first use, so the first constructor or lookup finds them initialised
// whatever the start-up order.
GS2Sets& GS2SetsGet() {
  static GS2Sets s;
  return s;
}
}  // namespace

// A null message, a local one, or one arriving while there is no net game is accepted. With host
// 3, a message from machine 5 is dropped and one from 3 passes.
bool CorvaneGS2_AcceptsSender(const Entity* e, const NetMessage* m) {
  if (!m || m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId) return true;
  Console_PrintfNarrow("Message %u for GS2 node %u from machine %u dropped: only the host sends it",
                       uint32_t(m->type), e->guid, m->sender);
  return false;
}

// ---- the node

CorvaneGS2Node::CorvaneGS2Node(EntityGuid id) : GS2Node(id, kGS2NodeClassId) {
  EntitySet_InsertEntity(&GS2SetsGet().nodes, this);
}

CorvaneGS2Node::~CorvaneGS2Node() { EntitySet_RemoveEntityBoth(&GS2SetsGet().nodes, this); }

Entity* CorvaneGS2Node_Create(EntityGuid guid) { return new (std::nothrow) CorvaneGS2Node(guid); }

// The set is private to this file and filled only by this class's constructor, which is what makes
// the downcast valid.
CorvaneGS2Node* CorvaneGS2Node_FindById(EntityGuid guid) {
  return static_cast<CorvaneGS2Node*>(EntitySet_FindEntityByGuid(&GS2SetsGet().nodes, guid));
}

bool CorvaneGS2Node::IsA(uint32_t cls) {
  return cls == kNodeClassId || cls == kOrientedNodeClassId || cls == kGS2NodeClassId || cls == classId;
}

bool CorvaneGS2Node::HandleMessage(NetMessage* m) {
  return CorvaneGS2_AcceptsSender(this, m) && GS2Node::HandleMessage(m);
}

void CorvaneGS2Node::Load(ChunkReader* r) { CorvaneGS2Node_Load(this, r); }
void CorvaneGS2Node::Save(ChunkWriter* w) { CorvaneGS2Node_Save(this, w); }

void CorvaneGS2Node_Load(GS2Node* n, ChunkReader* r) {
  // Peeking leaves the word in the stream, so an unmarked record still starts at its engine block.
  // A first word of 1000000 counts as marked, 999999 does not.
  const bool marked = ChunkReader_BytesLeft(r) >= 4 && r->PeekU32() >= kCorvaneGS2Marker;
  if (marked) {
    uint32_t marker = 0;
    ChunkReader_ReadU32(r, &marker);
    // An attractor has another classId, so only the marker is consumed here; its engine block was
    // read before this call.
    if (n->classId == kGS2NodeClassId) n->GS2Node::Load(r);
  } else {
    n->GS2Node::Load(r);  // data written before the marker existed
  }
  n->Node::SetOccupied(false);
}

void CorvaneGS2Node_Save(GS2Node* n, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCorvaneGS2Marker);
  if (n->classId == kGS2NodeClassId) n->GS2Node::Save(w);
}

// ---- the attractor

CorvaneGS2Attractor::CorvaneGS2Attractor(EntityGuid id) : GS2Attractor(id, kGS2AttractorClassId) {
  EntitySet_InsertEntity(&GS2SetsGet().attractors, this);
}

CorvaneGS2Attractor::~CorvaneGS2Attractor() { EntitySet_RemoveEntityBoth(&GS2SetsGet().attractors, this); }

Entity* CorvaneGS2Attractor_Create(EntityGuid guid) { return new (std::nothrow) CorvaneGS2Attractor(guid); }

CorvaneGS2Attractor* CorvaneGS2Attractor_FindById(EntityGuid guid) {
  return static_cast<CorvaneGS2Attractor*>(EntitySet_FindEntityByGuid(&GS2SetsGet().attractors, guid));
}

bool CorvaneGS2Attractor::IsA(uint32_t cls) {
  return cls == kNodeClassId || cls == kOrientedNodeClassId || cls == kGS2NodeClassId ||
         cls == kGS2AttractorClassId || cls == classId;
}

bool CorvaneGS2Attractor::HandleMessage(NetMessage* m) {
  // The engine attractor's handler runs the node's as well.
  return CorvaneGS2_AcceptsSender(this, m) && GS2Attractor::HandleMessage(m);
}

void CorvaneGS2Attractor::Load(ChunkReader* r) {
  // Word, attractor block and marker are read in the order Save writes them; a change to one side
  // needs the same change in the other.
  uint32_t leading = 0;  // its value is not used
  ChunkReader_ReadU32(r, &leading);
  GS2Attractor::Load(r);
  CorvaneGS2Node_Load(this, r);
}

void CorvaneGS2Attractor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  GS2Attractor::Save(w);
  CorvaneGS2Node_Save(this, w);
}

void CorvaneGS2Attractor::Search() {
  GS2Attractor::Search();
  CorvaneGS2Attractor_Update(this);
}

void CorvaneGS2Attractor_Update(CorvaneGS2Attractor* a) {
  // Search calls this after the engine's scan, so a target already held is kept.
  if (a->filterMode != 1 || a->currentTarget != kEntityGuidNone || a->targetGuid == kEntityGuidNone) return;
  Character* c = CharacterRegistry_Find(a->targetGuid);
  if (!c || !EntityCore_IsRunning(c) || c->health <= 0.0f) return;
  // Squared lengths are compared, and the edge is outside: at radius 10 a distance of 10 gives 100
  // >= 100 and is refused.
  if (a->radius != 0.0f) {
    const Vec3 d = Vec3_Sub(c->GetWorldPosition(), Vec3{a->position[0], a->position[1], a->position[2]});
    if (Vec3_Dot(d, d) >= a->radius * a->radius) return;
  }
  a->Attract(c);
}
