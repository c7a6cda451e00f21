/*
 * Keeps a linked list of user GUIDs for each anchor and answers whether a point lies in the
 * anchor's sphere or volume. Activation and deactivation walk the list and write the anchor's GUID
 * into the characters found; adding or removing a user changes the list alone. The service
 * functions at the end look the anchor up by id on every call and forward to the same free
 * functions. Save and Load must keep the same field order.
 */
#include "game/entities/ai_markup/anchor_point.h"

#include <new>

#include "app/console.h"
#include "entity/volumes/volume.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "foundation/streams/variant.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/game_entities_service.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

AnchorPoint::AnchorPoint(EntityGuid id) : Node(id, kAnchorPointClassId) {
  // The allocation may yield null, so code that uses the volume tests it first.
  volume = new (std::nothrow) Volume();
  registered = EntityRegistry_Add(AnchorPointRegistry(), this);
}

AnchorPoint::~AnchorPoint() {
  AnchorPoint_ClearUsers(this);
  delete volume;
  if (registered) EntityRegistry_Remove(AnchorPointRegistry(), this);
}

Entity* AnchorPoint_Create(EntityGuid guid) { return new (std::nothrow) AnchorPoint(guid); }

AnchorPoint* AnchorPoint_Find(uint32_t guid) {
  // The class is checked before the downcast, so a GUID of another kind of entity gives null.
  Entity* e = AnchorPointRegistry_Find(guid);
  return e && e->IsA(kAnchorPointClassId) ? static_cast<AnchorPoint*>(e) : nullptr;
}

void AnchorPoint_AddUser(AnchorPoint* a, uint32_t guid) {
  for (AnchorUser* u = a->usersHead; u; u = u->next)
    if (*u->guid == guid) return;
  auto* node = static_cast<AnchorUser*>(Heap_Alloc(sizeof(AnchorUser)));
  auto* cell = static_cast<uint32_t*>(Heap_Alloc(sizeof(uint32_t)));
  // Both blocks are obtained before the list is touched, so a failed allocation leaves the list
  // and count unchanged.
  if (!node || !cell) {
    Heap_Free(node);
    Heap_Free(cell);
    return;
  }
  *cell = guid;
  *node = AnchorUser{a->usersTail, nullptr, cell};
  if (a->usersTail) a->usersTail->next = node;
  else a->usersHead = node;
  a->usersTail = node;
  ++a->userCount;
}

void AnchorPoint_RemoveUser(AnchorPoint* a, uint32_t guid) {
  for (AnchorUser* u = a->usersHead; u; u = u->next) {
    // Unlinking falls back to the head or tail pointer where a neighbour is missing; removing the
    // sole entry therefore sets both to null.
    if (*u->guid != guid) continue;
    (u->prev ? u->prev->next : a->usersHead) = u->next;
    (u->next ? u->next->prev : a->usersTail) = u->prev;
    Heap_Free(u->guid);
    Heap_Free(u);
    --a->userCount;
    return;
  }
}

void AnchorPoint_ClearUsers(AnchorPoint* a) {
  for (AnchorUser* u = a->usersHead; u;) {
    // The next pointer is read before its node is freed.
    AnchorUser* next = u->next;
    Heap_Free(u->guid);
    Heap_Free(u);
    u = next;
  }
  a->usersHead = a->usersTail = nullptr;
  a->userCount = 0;
}

bool AnchorPoint_ContainsPoint(AnchorPoint* a, const Vec3& p) {
  // With useVolume set the radius is ignored, and a missing volume contains nothing.
  if (a->useVolume) return a->volume && Volume_ContainsPoint(a->volume, p);
  const float dx = p.x - a->position[0], dy = p.y - a->position[1], dz = p.z - a->position[2];
  // Squared lengths avoid a square root, and the surface counts as outside: at radius 10, an
  // offset of (6, 8, 0) gives 100 < 100, which is false.
  return dx * dx + dy * dy + dz * dz < a->radius * a->radius;
}

bool AnchorPoint::ContainsPoint(const Vec3& point) { return AnchorPoint_ContainsPoint(this, point); }

bool AnchorPoint::HandleMessage(NetMessage* m) {
  const NetGame* game = NetGame_Get();
  if (m->sender != kNetMachineLocal && game && m->sender != game->hostPlayerId) {
    Console_PrintfNarrow("AnchorPoint %u: message %u from machine %u dropped (only the host drives anchors)", guid,
                         uint32_t(m->type), m->sender);
    // Returning true reports the message as handled although it was dropped, and the base class
    // never sees it.
    return true;
  }
  return Node::HandleMessage(m);
}

bool AnchorPoint::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kAnchorPointPropExposed) {
    VariantPtr_SetBool(out, exposedFlag != 0);
    return true;
  }
  return Node::GetProperty(nameHash, out, argument);
}

// The users take this anchor's GUID; the base activation step is not run.
void AnchorPoint::OnActivated() {
  // Users whose GUID finds no character are skipped but stay listed.
  for (AnchorUser* u = usersHead; u; u = u->next)
    if (Character* c = CharacterRegistry_Find(*u->guid)) c->anchorId = guid;
}

// Only the users still on this anchor lose it.
void AnchorPoint::OnDeactivated() {
  // The list survives deactivation, so a later activation hands out the GUID again.
  for (AnchorUser* u = usersHead; u; u = u->next) {
    Character* c = CharacterRegistry_Find(*u->guid);
    if (c && c->anchorId == guid) c->anchorId = kEntityGuidNone;
  }
  DisableUpdates();
}

void AnchorPoint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAnchorPointVersion);
  Node_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, userCount);
  for (AnchorUser* u = usersHead; u; u = u->next) ChunkWriter_WriteU32(w, *u->guid);
  if (volume) {
    Volume_Save(volume, w);
  } else {
    // An empty volume is written in place of a missing one, so that the fields after it keep their
    // place in the stream.
    Volume empty;
    Volume_Save(&empty, w);
  }
  ChunkWriter_WriteI32(w, mode);
  ChunkWriter_WriteU8(w, useVolume);
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteU8(w, exposedFlag);
}

void AnchorPoint::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  SquadsAndAnchors_TraceLoad("anchor point", guid, kAnchorPointClassName, classId);
  // A version below 100 reads nothing more, while one above 100 still gets its node block and then
  // stops, leaving the anchor's own fields as they were.
  if (version < kAnchorPointVersion) return;
  Node_LoadBlock(this, r);
  if (version != kAnchorPointVersion) return;
  // The user count comes from the stream: one that cannot fit in what is
  // left (or reads negative) is refused and the rest of the record dropped.
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // The product is taken in 64 bits because a count of 0x40000000 times 4 would wrap to 0 in 32
  // bits and pass. A count of 5 with 16 bytes left needs 20 and is refused.
  if (int32_t(count) < 0 || uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("AnchorPoint %u: %d users past the end of its data dropped", guid, int32_t(count));
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t user = kEntityGuidNone;
    ChunkReader_ReadU32(r, &user);
    // Duplicates in the stream are dropped here, so userCount can end up below count.
    AnchorPoint_AddUser(this, user);
  }
  // On failure the users already read stay, and mode, useVolume, radius and exposedFlag keep their
  // earlier values.
  if (volume && !Volume_Load(volume, r)) {
    Console_PrintfNarrow("AnchorPoint %u: its volume does not load", guid);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  ChunkReader_ReadI32(r, &mode);
  ChunkReader_ReadU8(r, &useVolume);
  ChunkReader_ReadF32(r, &radius);
  ChunkReader_ReadU8(r, &exposedFlag);
}

bool GameEntitiesService::Anchor_Contains(uint32_t anchorId, const Vec3& position, bool* inside) {
  AnchorPoint* a = AnchorPoint_Find(anchorId);
  // The result tells whether the anchor exists; when it does not, inside is left unwritten.
  if (!a) return false;
  *inside = AnchorPoint_ContainsPoint(a, position);
  return true;
}

bool GameEntitiesService::Anchor_IsActive(uint32_t anchorId) {
  const AnchorPoint* a = AnchorPoint_Find(anchorId);
  // An unknown anchor counts as inactive.
  return a && EntityCore_IsRunning(a);
}

void GameEntitiesService::Anchor_AddUser(uint32_t anchorId, uint32_t userId) {
  // An unknown anchor id is ignored silently, here and in the removal below.
  if (AnchorPoint* a = AnchorPoint_Find(anchorId)) AnchorPoint_AddUser(a, userId);
}

void GameEntitiesService::Anchor_RemoveUser(uint32_t anchorId, uint32_t userId) {
  if (AnchorPoint* a = AnchorPoint_Find(anchorId)) AnchorPoint_RemoveUser(a, userId);
}
