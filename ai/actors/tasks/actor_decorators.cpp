/*
 * Wraps a child task in a side effect on the acting character: watching a body, riding on another
 * entity, waiting for flags, tagging the brain or recording an occupied waypoint. Start applies
 * the effect and starts the first child, Tick turns the child's result into the node's own, and
 * Stop ends the effect and clears the active flag. The nodes share state through the brain, so
 * what Start writes there has to be matched in Stop.
 */
#include "ai/actors/tasks/actor_decorators.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_child_rules.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"

namespace {
// Set on the watched body by Start and taken off again by Stop.
constexpr uint32_t kEngagedBit = 0x100u;

// Finish takes true for failure. The failed flag is cleared first, so a child that is still
// running leaves this node unfinished and not failed.
void CopyChildFlags(BTNode* node, const BTNode* child) {
  node->flags &= ~kBTNodeFailed;
  if (BTChild_IsDone(child)) node->Finish(BTChild_IsFailed(child));
}
}  // namespace

// No child counts as immediate success, while a child that refuses to start fails the node and
// returns false. A child may also finish inside its own Start, so its result is copied at once and
// not left for the next Tick.
bool BTGameDecoratorTask::StartChild() {
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return true;
  }
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  CopyChildFlags(this, c);
  return true;
}

// ---- 3000 ---------------------------------------------------------------------------------

bool BTWatchBodyNode::Start() {
  BTNode::Start();
  AIActorBrain* brain = Brain();
  // The id is remembered so that Tick can notice the brain switching to another body and Stop can
  // still find the one that was marked.
  watchedId = brain->bodyId;
  Character* body = watchedId != kEntityGuidNone ? CharacterRegistry_Find(watchedId) : nullptr;
  // Health of exactly 0 counts as dead. This fails before anything is marked on the body.
  if (!body || body->GetHealth() <= 0.0f) {
    Finish(true);
    return false;
  }
  body->engageFlags |= kEngagedBit;
  brain->WatchBody(0);
  const float draw = Random_StepFloat01(Random_Global()) * 100.0f;
  // The draw is scaled to a percentage: with chancePercent at 25, a draw of 24.9 sets the flag and
  // 25 does not. Without a character the flag is 0.
  brain->chanceFlag = brain->character && draw < brain->character->chancePercent ? 1 : 0;
  // Tested here because StartChild would report success for a missing child, whereas this node
  // finishes as failed.
  if (!firstChild) {
    Finish(true);
    return true;
  }
  return StartChild();
}

void BTWatchBodyNode::Tick(float) {
  if (flags & kBTNodeDone) return;
  BTNode* c = firstChild;
  if (c && BTChild_IsDone(c)) {
    Finish(BTChild_IsFailed(c));
    return;
  }
  Character* body = watchedId != kEntityGuidNone ? CharacterRegistry_Find(watchedId) : nullptr;
  const bool changed = Brain()->bodyId != watchedId;
  const bool dead = body && body->GetHealth() <= 0.0f;
  if (body && !dead && !changed) return;
  // A running child that cannot be interrupted holds the node open, and the test repeats next
  // tick. A body that died while still watched ends in success; one that vanished or was replaced
  // ends in failure.
  if (!c || !BTChild_IsActive(c) || BTChild_CanBeInterrupted(c)) Finish(!body || changed);
}

void BTWatchBodyNode::Stop() {
  Brain()->bodyId = kEntityGuidNone;
  Character* body = watchedId != kEntityGuidNone ? CharacterRegistry_Find(watchedId) : nullptr;
  if (body && (body->engageFlags & kEngagedBit)) {
    body->engagedValue = 0;
    body->engageFlags &= ~kEngagedBit;
  }
  flags &= ~kBTNodeActive;
}

// ---- 3001 ---------------------------------------------------------------------------------

namespace {
GameEntity* OwnerEntity(BTNode* node) {
  BTOwner* owner = node->instance ? node->instance->owner : nullptr;
  return owner ? GameEntityRegistry_Find(owner->GetGuid()) : nullptr;
}
}  // namespace

// Evaluates the parent entity and then the bone. The parent id is stored even when the bone fails,
// so callers must go by the result and not by the fields.
bool BTAttachToEntityNode::Resolve() {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(3001)) return false;
  auto* def = static_cast<BTAttachToEntityDef*>(d);
  uint32_t id = kEntityGuidNone;
  if (!BTParam_EvalEntity(&def->p1, this, &id)) return false;
  parentId = id;
  VariantPtr v{nullptr};
  const bool ok = BTParam_Evaluate(&def->p2, this, &v, nullptr);
  const VariantHashPair* bone = ok ? Variant_Cast<VariantHashPair>(v.value) : nullptr;
  // The hash is copied out before the release, because bone points into the value that v holds.
  if (bone) boneHash = bone->payload.hash;
  VariantPtr_Release(&v);
  return bone != nullptr;
}

// Fails only when the owner has no entity or already rides on something. A refused attachment
// still returns true: the child runs, and attached stays 0 so that Stop detaches nothing.
bool BTAttachToEntityNode::Attach() {
  GameEntity* e = OwnerEntity(this);
  if (!e || e->parentGuid != kEntityGuidNone) return false;
  attached = PhysicalObject_AttachToParent(e, parentId, boneHash, true) ? 1 : 0;
  return true;
}

bool BTAttachToEntityNode::Start() {
  BTNode::Start();
  // Cleared before anything can fail, so a Stop after a failed Start does not undo an attachment
  // made elsewhere.
  attached = 0;
  if (Resolve() && Attach()) return StartChild();
  Finish(true);
  return false;
}

void BTAttachToEntityNode::Tick(float) {
  if (flags & kBTNodeDone) return;
  if (firstChild) CopyChildFlags(this, firstChild);
  else Finish(false);
}

// Evaluates the parameters again for a node that was running when saved, so their results replace
// the ids read by Load.
void BTAttachToEntityNode::PostLoad() {
  if (!(flags & kBTNodeActive)) return;
  if (!Resolve() || !Attach()) Finish(true);
}

void BTAttachToEntityNode::Stop() {
  // Only the attachment this node made is undone: an owner that rode on
  // something before it started stays where it is.
  GameEntity* e = OwnerEntity(this);
  // The parent is tested again because something else may have detached the owner in the meantime.
  if (e && attached && e->parentGuid != kEntityGuidNone) PhysicalObject_Detach(e);
  attached = 0;
  flags &= ~kBTNodeActive;
}

bool BTAttachToEntityNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  uint32_t version = 0;
  const BTTaskLoadHead head = BTGameTask_LoadHead(this, reader, in, 0, 0, &version);
  // When the head says keep, loading succeeds without reading the two ids.
  if (head != BTTaskLoadHead::kRead) return head == BTTaskLoadHead::kKeep;
  const uint32_t id = in.U32();
  const uint32_t bone = in.U32();
  if (!in.ok) return false;
  // Assigned only once both reads have succeeded, so a short record leaves the old ids in place.
  parentId = id;
  boneHash = bone;
  // PostLoad attaches a running node again.
  attached = 0;
  return true;
}

// The order must match Load. Whether the owner was attached is not written, since PostLoad settles
// it again.
void BTAttachToEntityNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  ChunkWriter_WriteU32(w, parentId);
  ChunkWriter_WriteU32(w, boneHash);
}

// ---- 3002 ---------------------------------------------------------------------------------

bool BTFlagGateNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(3002)) return false;
  auto* def = static_cast<BTFlagGateDef*>(d);
  for (const BTParam& p : def->p) {
    bool value = false;
    // Without its three flags the gate stays active and unfinished.
    if (!BTParam_EvalBool(&p, this, &value)) return false;
  }
  return StartChild();
}

void BTFlagGateNode::Tick(float) {
  if (flags & kBTNodeDone) return;
  // A childless gate that passed was already finished by StartChild, so there is nothing left to
  // do for it here.
  if (firstChild) CopyChildFlags(this, firstChild);
}

// ---- 3003 ---------------------------------------------------------------------------------

void BTTagByOutcomeNode::SetTag(uint32_t which) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(3003)) return;
  auto* def = static_cast<BTTagByOutcomeDef*>(d);
  // Slot 0 applies at start, 1 at stop, 2 on success and 3 on failure. A slot whose flag is off
  // leaves the current tag standing.
  if (def->flags[which]) Brain()->behaviourTag = def->values[which];
}

bool BTTagByOutcomeNode::Start() {
  BTNode::Start();
  if (!GetDefinition()->IsA(3003)) return false;
  SetTag(0);
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return true;
  }
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  // A child that finishes within Start replaces the start tag straight away; Tick then sees the
  // done flag and does not tag again.
  if (BTChild_IsDone(c)) {
    SetTag(BTChild_IsFailed(c) ? 3 : 2);
    Finish(BTChild_IsFailed(c));
  }
  return true;
}

void BTTagByOutcomeNode::Tick(float) {
  if (flags & kBTNodeDone) return;
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return;
  }
  if (!BTChild_IsDone(c)) return;
  SetTag(BTChild_IsFailed(c) ? 3 : 2);
  Finish(BTChild_IsFailed(c));
}

void BTTagByOutcomeNode::Stop() {
  // Written after any outcome tag, so an enabled stop tag has the last word.
  SetTag(1);
  flags &= ~kBTNodeActive;
}

// ---- 806, actor form ----------------------------------------------------------------------

bool BTActorOccupyNodeNode::Start() {
  const bool started = BTOccupyNodeNode::Start();
  AIActorBrain* brain = static_cast<AIActorBrain*>(instance);
  // Recorded whether or not the base start succeeded, but only for a brain with a walker.
  if (brain->HasWalker()) List_PushFront(&brain->occupiedNodes, int32_t(GetNodeGuid()));
  return started;
}

void BTActorOccupyNodeNode::Stop() {
  // The guid is taken before the base Stop runs, so the key is read while the node is still in its
  // started state.
  List_RemoveByKey(&static_cast<AIActorBrain*>(instance)->occupiedNodes, int32_t(GetNodeGuid()));
  BTOccupyNodeNode::Stop();
}
