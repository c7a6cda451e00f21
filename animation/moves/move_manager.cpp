/*
 * Runs an object's moves. Update lets the current move name its successor and repeats within the
 * frame until the current move stays the same, trying the candidates whenever nothing is current.
 * HandleMessage applies start and stop requests to the same current pointer, but parks a message
 * that arrives while a move's own Update is running. In batch mode Update just queues the manager
 * in a global tree, and the flush later runs it. That tree holds plain pointers, so a manager has
 * to cancel its entry before it dies.
 */
#include "animation/moves/move_manager.h"

#include <cstring>

#include "animation/moves/engine_move.h"
#include "animation/moves/move_request.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/objects/game_object.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

// ---- the move tree ------------------------------------------------------------------------

void** MoveTree_Contains(const MoveTree* tree, uint32_t moveId) { return AvlMap_Find(tree, moveId); }

void** MoveTree_AddSlot(MoveTree* tree, uint32_t moveId) {
  if (AvlMap_IsIterated(tree)) return nullptr;
  return AvlMap_Insert(tree, moveId, nullptr);
}

void MoveTree_Destroy(MoveTree* tree) { AvlMap_Destroy(tree); }

// ---- construction -------------------------------------------------------------------------

MoveManager::MoveManager(GameObject* o) : owner(o), ownerGuid(o ? o->guid : 0) { AvlMap_Init(&moves, true); }
MoveManager::~MoveManager() { MoveManager_Destruct(this); }

void MoveManager::Update() { MoveManager_Update(this); }
void MoveManager::PostUpdate() {
  if (current) current->PostUpdate();
}
bool MoveManager::HandleMessage(NetMessage* message) { return MoveManager_HandleMessage(this, message); }
void MoveManager::StopCurrent() { MoveManager_StopCurrent(this); }
void MoveManager::OnSequenceEnded(uint32_t lastMoveId) { MoveManager_NotifySequenceEnded(this, lastMoveId); }

namespace {
void MoveMgrDeleteMove(uint32_t /*key*/, void** value, void* /*context*/) {
  delete static_cast<EngineMove*>(*value);
  *value = nullptr;
}

// Stops a move with the manager's stop flag held (no message 187 back).
void MoveMgrStopHeld(EngineMove* move) {
  // The earlier state of the bit is put back, so a move that already carried kMoveStopByManager
  // keeps it. The flags are read again after Stop, which preserves other bits that Stop changed.
  const uint32_t before = move->flags & kMoveStopByManager;
  move->flags |= kMoveStopByManager;
  move->Stop();
  move->flags = (move->flags & ~kMoveStopByManager) | before;
}
}  // namespace

// The tree owns the moves; current and candidates merely point at them, so current is cleared
// before the deletions. CancelDeferred must run before the manager's memory goes, or a later flush
// would call Update through a dangling pointer.
void MoveManager_Destruct(MoveManager* m) {
  m->current = nullptr;
  // Locked while the moves are deleted: a destructor cannot register anew.
  m->moves.iterating = 1;
  if (m->moves.root) AvlMap_ForEach(&m->moves, m->moves.root, &MoveMgrDeleteMove);
  m->moves.iterating = 0;
  AvlMap_FlushRemovals(&m->moves);
  if (m->pendingMessage) NetMessage_Free(m->pendingMessage);
  m->pendingMessage = nullptr;
  MoveManager_CancelDeferred(m->ownerGuid);
  MoveTree_Destroy(&m->moves);
  m->candidates.Release();
}

EngineMove* MoveManager_FindMove(const MoveManager* m, uint32_t moveId) {
  void** slot = AvlMap_Find(&m->moves, moveId);
  return slot ? static_cast<EngineMove*>(*slot) : nullptr;
}

// List order is priority, because Update takes the first candidate willing to start. Capacity goes
// 0, 4, 8, 16. A null move or a failed reserve answers false, and duplicates are not looked for.
bool MoveManager_AddCandidate(MoveManager* m, EngineMove* move) {
  if (!move) return false;
  Array<EngineMove*>& list = m->candidates;
  if (list.count == list.capacity && !Array_Reserve(list, list.capacity ? list.capacity * 2 : 4)) return false;
  return Array_Append(list, move);
}

bool MoveManager_OwnerRunsMoves(const MoveManager* m) { return m->owner && m->owner->RunsMoves(); }

uint32_t MoveManager_StartPayloadSize(uint32_t moveId) {
  return moveId == kAnimTemplateMoveId ? 56u : uint32_t(sizeof(MoveRequest));
}

// ---- deferred updates ---------------------------------------------------------------------

namespace {
struct MoveDeferredState {
  bool batchMode = false;
  bool flushing = false;
  AvlMap tree;  // owner GUID -> manager
  uint32_t* removals = nullptr;
  uint32_t removalCount = 0;
  uint32_t removalCapacity = 0;
  AvlMapSnapshot* snapshot = nullptr;  // the flush's walk
};
MoveDeferredState g_moveDeferred;
}  // namespace

void MoveManager_SetBatchMode(bool on) { g_moveDeferred.batchMode = on; }
bool MoveManager_BatchMode() { return g_moveDeferred.batchMode; }
uint32_t MoveManager_DeferredCount() { return uint32_t(g_moveDeferred.tree.count); }

void MoveManager_ClearDeferred() {
  MoveDeferredState& d = g_moveDeferred;
  AvlMap_Destroy(&d.tree);
  Heap_Free(d.removals);
  d.removals = nullptr;
  d.removalCount = 0;
  d.removalCapacity = 0;
}

// Outside a walk the node is unlinked and freed, and the count is corrected by hand. During a walk
// the node stays in place and its value is nulled, which FlushDeferredUpdates takes as a sign to
// skip it.
void MoveManager_CancelDeferred(uint32_t guid) {
  MoveDeferredState& d = g_moveDeferred;
  if (!AvlMap_IsIterated(&d.tree)) {
    AvlMapNode* n = AvlMap_RemoveNode(&d.tree, &d.tree.root, guid, 0);
    if (n) {
      Heap_Free(n);
      --d.tree.count;
    }
    return;
  }
  // During the flush: the list grows as needed (managers never queued
  // cancel into it too), and the walk must not call this manager again.
  if (d.removalCount == d.removalCapacity) {
    const uint32_t capacity = d.removalCapacity ? d.removalCapacity * 2 : 16;
    auto* grown = static_cast<uint32_t*>(Heap_Alloc(uint64_t(capacity) * sizeof(uint32_t)));
    if (grown) {
      if (d.removals) std::memcpy(grown, d.removals, d.removalCount * sizeof(uint32_t));
      Heap_Free(d.removals);
      d.removals = grown;
      d.removalCapacity = capacity;
    }
  }
  // If growing failed the GUID is not recorded, yet the slot below is still nulled, so the walk
  // skips the manager either way.
  if (d.removalCount < d.removalCapacity) d.removals[d.removalCount++] = guid;
  if (void** slot = AvlMap_Find(&d.tree, guid)) *slot = nullptr;
}

void MoveManager_FlushDeferredUpdates() {
  MoveDeferredState& d = g_moveDeferred;
  if (d.tree.count <= 0) return;
  // With flushing set, Update does its real work; otherwise batch mode would make it queue itself
  // again.
  d.flushing = true;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &d.tree);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    auto* m = static_cast<MoveManager*>(n->value);
    if (m) m->Update();
  }
  // The snapshot is released before ClearDeferred destroys the tree whose nodes it walked.
  AvlMapSnapshot_Release(&snap);
  MoveManager_ClearDeferred();
  d.flushing = false;
}

// ---- update -------------------------------------------------------------------------------

void MoveManager_Update(MoveManager* m) {
  MoveDeferredState& d = g_moveDeferred;
  if (d.batchMode && !d.flushing) {
    if (AvlMap_IsIterated(&d.tree)) return;
    AvlMap_Insert(&d.tree, m->ownerGuid, m);  // a second queueing is dropped
    return;
  }
  // Kept for the end-of-sequence test at the bottom, which reads its moveId. A move must therefore
  // not be deleted from inside Update.
  EngineMove* first = m->current;
  if (!MoveManager_OwnerRunsMoves(m)) {
    if (m->current) {
      // Cleared before Stop, so code called from Stop finds no current move. Unlike StopCurrent,
      // this stop does not hold kMoveStopByManager.
      EngineMove* c = m->current;
      m->current = nullptr;
      c->Stop();
    }
    if (m->pendingMessage) NetMessage_Free(m->pendingMessage);
    m->pendingMessage = nullptr;
  } else {
    // The flag both forces the first pass and tells HandleMessage that a move's Update is in
    // progress. Example: A returns B, so the flag is set again and B updates in the same frame; B
    // returns itself, the flag stays clear and the loop ends.
    m->updateFlags |= kMoveMgrRunAgain;
    const uint32_t frame = FrameClock_Get().frameCounter;
    while (m->updateFlags & kMoveMgrRunAgain) {
      EngineMove* was = m->current;
      EngineMove* next = was ? was->Update() : nullptr;
      // Must be cleared before the parked message is handled, or HandleMessage would park it
      // again.
      m->updateFlags &= ~kMoveMgrRunAgain;
      m->current = next;
      if (NetMessage* pending = m->pendingMessage) {
        // Detached first, because HandleMessage may replace and free pendingMessage; the local
        // pointer is then freed exactly once.
        m->pendingMessage = nullptr;
        m->HandleMessage(pending);
        NetMessage_Free(pending);
      }
      if (m->current) {
        if (m->current != was) m->updateFlags |= kMoveMgrRunAgain;
        continue;
      }
      for (uint32_t i = 0; i < m->candidates.count; ++i) {
        EngineMove* c = m->candidates[i];
        // Passes over the move that just ended and those whose enterFrame has reached this frame:
        // at frame 100 a value of 99 passes and 100 does not.
        if (c == was || c->enterFrame >= frame) continue;
        if (!c->CanStartUnrequested()) continue;
        if (MoveManager_StartMove(m, c, nullptr)) m->updateFlags |= kMoveMgrRunAgain;
        // One willing candidate is tried per pass, whether or not it starts. If it fails, the flag
        // stays clear and nothing runs until the next Update.
        break;
      }
    }
  }
  // A hand-over to another move is no end. The notice needs a current move on entry and none on
  // exit.
  if (first && !m->current) m->OnSequenceEnded(first->moveId);
}

// A null request means the manager starts the move by itself, and then the start message is sent,
// after Enter has succeeded. On refusal the move is stopped and current becomes null, so a caller
// with a running move must stop it beforehand.
bool MoveManager_StartMove(MoveManager* m, EngineMove* move, const MoveRequest* request) {
  if (move->CanStart(request) && move->Enter(request)) {
    if (!request) move->SendStartMessage();
    // With a move still current, the new one continues its sequence and the first id is kept.
    if (!m->current) m->sequenceFirstMoveId = move->moveId;
    m->current = move;
    // Previous equals present at the start, so the new move sees no step left over from before it.
    m->motion.previousPosition = m->motion.position;
    m->motion.previousOrientation = m->motion.orientation;
    return true;
  }
  MoveMgrStopHeld(move);
  m->current = nullptr;
  return false;
}

void MoveManager_ForwardToCurrent(MoveManager* m, const Vec3& point, const Matrix3& rotation) {
  if (m) m->ForwardToCurrent(point, rotation);
}

void MoveManager_StopCurrent(MoveManager* m) {
  if (!m->current) return;
  EngineMove* c = m->current;
  m->current = nullptr;
  MoveMgrStopHeld(c);
}

namespace {
// Requests and notices may come from this machine, the host or the machine
// that owns the object; the payload must hold what its kind carries. A
// notice can start the move too (without a session), so it is held to the
// same size as a request.
bool MoveMgrAccepts(const MoveManager* m, const NetMessage* msg, MoveRequest* request) {
  if (!MoveMessage_ReadRequest(msg, request)) {
    Console_PrintfNarrow("Move message %u for object %u dropped: %u payload bytes", uint32_t(msg->type), m->ownerGuid,
                         uint32_t(msg->payloadLength));
    return false;
  }
  // A start for kAnimTemplateMoveId with 8 bytes passes the read above but is dropped here, since
  // 56 are needed.
  if (msg->type == kMoveMsgStart) {
    const uint32_t need = MoveManager_StartPayloadSize(request->moveId);
    if (msg->payloadLength < need) {
      Console_PrintfNarrow("Move start %08x for object %u dropped: %u payload bytes, %u needed", request->moveId,
                           m->ownerGuid, uint32_t(msg->payloadLength), need);
      return false;
    }
  }
  if (msg->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || msg->sender == game->hostPlayerId || NetGame_SenderOwns(msg, m->ownerGuid)) return true;
  Console_PrintfNarrow("Move message %u for object %u from machine %u refused", uint32_t(msg->type), m->ownerGuid,
                       msg->sender);
  return false;
}
}  // namespace

// True means the message was dealt with, which includes refused, ignored and parked ones; it does
// not mean that a move started.
bool MoveManager_HandleMessage(MoveManager* m, NetMessage* msg) {
  if (!msg || (msg->type != kMoveMsgStart && msg->type != kMoveMsgStop)) return false;
  MoveRequest request{};
  if (!MoveMgrAccepts(m, msg, &request)) return true;
  // With the base class answers, both false, a notice is ignored during a game session and applied
  // outside one.
  if (request.flags & kMoveRequestNotice) {
    if (m->IsLocallyControlled(msg->target)) return true;
    if (NetService_Get()->Lobby_HasGameSession() && !m->AcceptsRemoteNotice(msg->target)) return true;
  }
  if (m->updateFlags & kMoveMgrRunAgain) {
    // One message is parked at a time, the latest replacing the earlier. It is cloned because
    // Update frees it later.
    if (m->pendingMessage) NetMessage_Free(m->pendingMessage);
    m->pendingMessage = NetMessage_Clone(msg);
    return true;
  }
  if (msg->type == kMoveMsgStop) {
    MoveManager_StopCurrent(m);
    return true;
  }
  if (!MoveManager_OwnerRunsMoves(m)) return true;
  EngineMove* move = MoveManager_FindMove(m, request.moveId);
  if (!move) return false;
  // The payload as the moves read it (the anim-template move reads 56 bytes).
  const MoveRequest* payload = static_cast<const MoveRequest*>(msg->payload);
  // CanStart is asked before the running move is stopped, since a refusal inside StartMove would
  // leave nothing current. A forced request skips both questions.
  if (m->current && !(request.flags & kMoveRequestForce)) {
    if (!m->current->CanBeInterruptedBy(payload) || !move->CanStart(payload)) return true;
  }
  if (m->current) MoveManager_StopCurrent(m);
  MoveManager_StartMove(m, move, payload);
  return true;
}

void MoveManager_NotifySequenceEnded(MoveManager* m, uint32_t lastMoveId) {
  if (!(m->updateFlags & kMoveMgrPostSequence)) return;
  const uint32_t payload[2] = {m->sequenceFirstMoveId, lastMoveId};
  MoveMessage_Post(kMoveMsgSequenceEnded, m->ownerGuid, payload);
}

void MoveManager_SetPosition(MoveManager* m, float dt, const Vec3& p) {
  MoveMotion& motion = m->motion;
  const Vec3 old = motion.position;
  motion.previousPosition = old;
  motion.position = p;
  // Example with dt 0.1: a step of 3 gives speed 30, squared 900, and is accepted; a step of 3.2
  // gives 1024 and is refused. When dt is zero or less the old velocity is tested and kept
  // instead, avoiding the division.
  const Vec3 v = dt > 0.0f ? Vec3_Scale(Vec3_Sub(p, old), 1.0f / dt) : motion.velocity;
  if (Vec3_LengthSq(v) < 1000.0f) {
    motion.velocity = v;
    return;
  }
  // On refusal the root stays at its old position with its old velocity, and previousPosition
  // holds the refused point.
  motion.previousPosition = p;
  motion.position = old;
}
