/*
 * Runs a move from its entry to its end or hand-over. The EngineMove virtuals mostly forward to
 * free EngineMove_ functions, and these call back through the virtuals, so an override takes
 * effect inside the base sequence. Enter comes first and seeds the motion record shared through
 * the manager; each Update then starts waiting parts, advances animation, rotation and position
 * into that record, and decides which move runs next. Stop and End detach the parts, so a move
 * that is entered again needs its parts attached again.
 */
#include "animation/moves/engine_move.h"

#include <cmath>
#include <cstring>

#include "animation/moves/move_manager.h"
#include "animation/moves/move_request.h"
#include "animation/moves/root_blends.h"
#include "entity/objects/game_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

EngineMove::~EngineMove() { AvlMap_Destroy(&followUps); }

void EngineMove_Construct(EngineMove* move, MoveManager* manager, uint32_t moveId) {
  move->manager = manager;
  move->moveId = moveId;
  AvlMap_Init(&move->followUps, true);
  move->anim = nullptr;
  move->positionBlend = nullptr;
  move->rotationBlend = nullptr;
  move->blendSource = nullptr;
  move->stuckTimeout = 0.0f;
  move->stuckMinStepSq = 1e-6f;
  move->enterFrame = 0;
  move->flags = 0;
  if (!manager) return;
  // The first move registered under an id keeps its slot; a later one with the same id is still
  // usable but can't be found through the tree.
  if (MoveTree_Contains(&manager->moves, moveId)) return;
  if (void** slot = MoveTree_AddSlot(&manager->moves, moveId)) *slot = move;
}

bool EngineMove_AddFollowUp(EngineMove* move, EngineMove* followUp) {
  // Refused while EngineMove_FindFollowUp walks the map, since a CanStartUnrequested override runs
  // inside that walk and could otherwise change the tree under it.
  if (!move || !followUp || move->followUps.iterating) return false;
  return AvlMap_Insert(&move->followUps, followUp->moveId, followUp) != nullptr;
}

// ---- virtual defaults ---------------------------------------------------------------------

bool EngineMove::IsFinished() { return EngineMove_IsFinished(this); }
void EngineMove::ReleaseParts() { EngineMove_ReleaseParts(this); }
bool EngineMove::Enter(const MoveRequest* request) { return EngineMove_Enter(this, request); }
EngineMove* EngineMove::Update() { return EngineMove_Update(this); }
void EngineMove::Stop() { EngineMove_Stop(this); }
void EngineMove::End() { EngineMove_End(this); }
void EngineMove::SendStartMessage() { EngineMove_SendStartMessage(this); }
// The notice carries just the move id; a move without a manager names owner 0.
NetMessage* EngineMove::CreateStartMessage() {
  const MoveRequest r{moveId, kMoveRequestNotice, 0};
  return MoveMessage_Make(kMoveMsgStart, manager ? manager->ownerGuid : 0, &r);
}
void EngineMove::FillStartMessage(NetMessage* message) {
  // A payload shorter than a MoveRequest is left untouched, so an override of CreateStartMessage
  // may return a message without room for one.
  if (!message || !message->payload || message->payloadLength < sizeof(MoveRequest)) return;
  const MoveRequest r{moveId, kMoveRequestNotice, 0};
  std::memcpy(message->payload, &r, sizeof r);
}
bool EngineMove::BeginParts() { return EngineMove_BeginParts(this); }
bool EngineMove::UpdateParts(float dt) { return EngineMove_UpdateParts(this, dt); }

bool EngineMove::UpdatePositionBlend(float dt, Vec3* out) {
  if (!positionBlend) return false;
  const bool on = positionBlend->Step(dt, out);
  // The output is recorded even when the step reports its end, so it holds the final position too.
  // The caller must fill *out beforehand, because a Step that writes nothing leaves that value
  // standing.
  positionBlend->output = *out;
  return on;
}

bool EngineMove::UpdateRotationBlend(float dt, Quat* out) {
  if (!rotationBlend) return false;
  return rotationBlend->Step(dt, out);
}

// The clip's root velocity is its body's: it moves the owner the way the
// owner faces (out of the clip's root rotation, into the owner's frame).
bool EngineMove::GetRootVelocity(float dt, Vec3* out) {
  *out = Vec3{0, 0, 0};
  // Used just to ask whether the running clip has a root velocity at all; the vector handed out is
  // computed by the call below.
  Vec3 local{0, 0, 0};
  if (!anim || anim->State() != kPartRunning || !anim->RootVelocity(&local)) return false;
  const Matrix3 owner = manager && manager->owner ? manager->owner->GetOrientation() : Matrix3_Identity();
  EngineMove_GetRootVelocity(this, nullptr, dt, owner, out);
  return true;
}

bool EngineMove::StartAnimation() { return EngineMove_StartAnimation(this); }
bool EngineMove::UpdateAnimation(float dt) { return EngineMove_UpdateAnimation(this, dt); }
void EngineMove::FinishAnimation() { EngineMove_FinishAnimation(this); }
void EngineMove::FinishRotationBlend() {
  if (rotationBlend) rotationBlend->SetState(kPartFinished);
}
void EngineMove::FinishPositionBlend() {
  // An idle blend stays idle here, so it isn't marked finished before its trigger has let it
  // start.
  if (positionBlend && (positionBlend->State() == 1 || positionBlend->State() == 2))
    positionBlend->SetState(kPartFinished);
}

// ---- the base behaviour -------------------------------------------------------------------

bool EngineMove_IsFinished(EngineMove* move) {
  // A missing part counts as finished, so a move with no parts is done at once. The flag decides
  // alone because End has already detached the parts.
  if (move->flags & kMoveEnded) return true;
  const MovePart* parts[3] = {move->anim, move->rotationBlend, move->positionBlend};
  for (const MovePart* p : parts)
    if (p && p->State() != kPartFinished) return false;
  return true;
}

// Parts aren't owned: they are reset and forgotten, not deleted. The kind bits describe the
// attached blend and are cleared with it, so a later blend doesn't inherit them.
void EngineMove_ReleaseParts(EngineMove* move) {
  if (move->anim) {
    move->anim->Reset();
    move->anim = nullptr;
  }
  if (move->rotationBlend) {
    move->flags &= ~kMoveRotationKindMask;
    move->rotationBlend->Reset();
    move->rotationBlend = nullptr;
  }
  if (move->positionBlend) {
    move->flags &= ~kMovePositionKindMask;
    move->positionBlend->Reset();
    move->positionBlend = nullptr;
  }
}

namespace {
void EngineMoveTakeOwnerPosition(MoveMotion& m, GameObject* owner) {
  // Saved before the overwrite. Without an owner the position keeps its old value and the velocity
  // becomes zero.
  m.previousPosition = m.position;
  Vec3 velocity{0, 0, 0};
  if (owner) {
    m.position = owner->GetPosition();
    owner->GetVelocity(&velocity);
  }
  m.startPosition = m.position;
  m.velocity = velocity;
  m.startVelocity = velocity;
}

void EngineMoveTakeOwnerOrientation(MoveMotion& m, GameObject* owner) {
  m.previousOrientation = m.orientation;
  // Unlike the position, the orientation doesn't keep its old value without an owner; it falls
  // back to identity.
  Quat q = Quat_Identity();
  if (owner) Matrix3_ToQuat(&q, owner->GetOrientation());
  m.orientation = q;
  m.startOrientation = q;
}

// A part may wait for another part's end, and a part that isn't attached counts as ended. A part
// told to wait for itself never starts, and two parts waiting for each other both stay idle, which
// also keeps IsFinished false.
bool EngineMovePartMayStart(const EngineMove* move, const MovePart* part) {
  switch (part->Trigger()) {
    case kPartTriggerNow: return true;
    case kPartTriggerAfterRotation:
      return part != move->rotationBlend &&
             (!move->rotationBlend || move->rotationBlend->State() == kPartFinished);
    case kPartTriggerAfterPosition:
      return part != move->positionBlend &&
             (!move->positionBlend || move->positionBlend->State() == kPartFinished);
    case kPartTriggerAfterAnim:
      return part != move->anim && (!move->anim || move->anim->State() == kPartFinished);
    default: return false;
  }
}

void EngineMovePostOwn(EngineMove* move, uint16_t type) {
  MoveManager* m = move->manager;
  // Stop and end notices are posted just where the owner is locally controlled, so other machines
  // running the same move don't repeat them.
  if (!m || !m->IsLocallyControlled(m->ownerGuid)) return;
  const MoveRequest r{move->moveId, kMoveRequestNotice, 0};
  MoveMessage_Post(type, m->ownerGuid, &r);
}
}  // namespace

bool EngineMove_Enter(EngineMove* move, const MoveRequest* /*request*/) {
  // Lets one move object run again after an earlier End; with the flag still set, IsFinished would
  // answer true on the first Update.
  move->flags &= ~kMoveEnded;
  MoveManager* mgr = move->manager;
  if (!mgr) return true;
  MoveMotion& m = mgr->motion;
  // Clears the samples of the previous clip, so a blend that follows the animation root can't read
  // them before StartAnimation has taken new ones.
  m.animRootStart = m.animRootPrevious = m.animRootCurrent = m.animRootEnd = MoveRootSample{};
  move->blendSource = mgr->current;
  const EngineMove* source = move->blendSource;
  // If the current move still has a position blend, the record already holds the blended position
  // and the new move goes on from there. Otherwise the owner's real position is taken. Orientation
  // is decided separately by the same rule, and a source that has released its parts counts as
  // having no blends.
  if (!source || !source->positionBlend) EngineMoveTakeOwnerPosition(m, mgr->owner);
  if (!source || !source->rotationBlend) EngineMoveTakeOwnerOrientation(m, mgr->owner);
  move->enterFrame = FrameClock_Get().frameCounter;
  return true;
}

EngineMove* EngineMove_FindAutoFollow(EngineMove* move) {
  if (!move->AllowsAutoFollow() || !move->manager) return nullptr;
  // List order is priority: the first candidate that can start wins.
  Array<EngineMove*>& list = move->manager->candidates;
  for (uint32_t i = 0; i < list.count; ++i)
    if (list[i]->CanStartUnrequested()) return list[i];
  return nullptr;
}

namespace {
struct EngineMoveFollowSearch {
  EngineMove* found;
};
bool EngineMoveFollowVisit(uint32_t /*key*/, void** value, void* context) {
  auto* search = static_cast<EngineMoveFollowSearch*>(context);
  auto* candidate = static_cast<EngineMove*>(*value);
  if (candidate && candidate->CanStartUnrequested()) {
    search->found = candidate;
    // Returning false ends the walk, so the first startable follow-up is kept.
    return false;
  }
  return true;
}
}  // namespace

EngineMove* EngineMove_FindFollowUp(EngineMove* move) {
  AvlMap& tree = move->followUps;
  if (!tree.root) return nullptr;
  EngineMoveFollowSearch search{nullptr};
  // Locked against insertion while visited; removals wait for the end.
  const uint8_t wasIterating = tree.iterating;
  tree.iterating = 1;
  AvlMap_VisitUntil(&tree, tree.root, &EngineMoveFollowVisit, &search);
  // Restoring the saved value instead of writing 0 keeps an outer walk's lock in place when this
  // search runs inside it; pending removals are then flushed by the outermost walk.
  tree.iterating = wasIterating;
  if (!AvlMap_IsIterated(&tree)) AvlMap_FlushRemovals(&tree);
  return search.found;
}

// BeginParts runs before UpdateParts, so a part that starts this frame also advances this frame. A
// part waiting for another one that finishes during UpdateParts starts on the next Update.
EngineMove* EngineMove_Update(EngineMove* move) {
  MoveManager* mgr = move->manager;
  const float dt = GameClock_Step();
  move->BeginParts();
  move->UpdateParts(dt);
  // Read before any End or Stop below, because both detach the parts and would change the answer.
  const bool finished = move->IsFinished();
  // Manager candidates are asked on each Update and win over follow-ups, which are searched when
  // the move is finished or has kMoveSearchEveryFrame.
  EngineMove* next = EngineMove_FindAutoFollow(move);
  if ((move->flags & kMoveSearchEveryFrame) || finished) {
    if (!next) next = EngineMove_FindFollowUp(move);
  } else if (!next) {
    if (move->stuckTimeout <= 0.0f || !mgr) return move;
    const MoveMotion& m = mgr->motion;
    const float stepSq = Vec3_DistanceSq(m.position, m.previousPosition);
    const float speedSq = Vec3_LengthSq(m.velocity);
    // Stuck means hardly any movement although the record shows a speed. With the default 1e-6 the
    // squared step corresponds to 0.001 units. With a stuckTimeout of 0.5 and steps of 0.25, the
    // second stuck frame in a row reaches the limit; one frame that isn't stuck sets the time back
    // to zero.
    if (!(stepSq < move->stuckMinStepSq && speedSq >= 1e-6f)) {
      mgr->stuckTime = 0.0f;
      return move;
    }
    mgr->stuckTime += dt;
    if (mgr->stuckTime >= move->stuckTimeout) {
      move->Stop();
      return nullptr;
    }
    return move;
  }
  // A persistent move stays current after its end and comes through here on later frames; the flag
  // check keeps End from running, and posting its notice, again.
  if (!(move->flags & kMoveEnded) && finished) move->End();
  if (next) {
    // The old move is closed before the next one enters, so its blends are detached by then. If it
    // finished this frame, End has already run above.
    if (move->flags & kMovePersistent) move->Stop();
    else if (!finished) move->End();
    if (next->Enter(nullptr)) {
      // Sent after Enter has accepted, so a refused start isn't announced. On refusal the result
      // is null, since the old move is already over.
      next->SendStartMessage();
      return next;
    }
    return nullptr;
  }
  if (move->flags & kMovePersistent) return move;
  // Such a move reaches this point on unfinished frames merely because it searched for a follow-up
  // and found none; it goes on.
  if ((move->flags & kMoveSearchEveryFrame) && !finished) return move;
  return nullptr;
}

void EngineMove_Stop(EngineMove* move) {
  if (!(move->flags & kMoveStopByManager)) EngineMovePostOwn(move, kMoveMsgStop);
  // Release needs the model and instance that Reset clears in ReleaseParts, so it has to come
  // first. End keeps the same order.
  if (move->anim) move->anim->Release();
  move->ReleaseParts();
}

void EngineMove_End(EngineMove* move) {
  // Stop doesn't set this flag; End does, and IsFinished relies on it.
  move->flags |= kMoveEnded;
  if (!(move->flags & kMoveSilentEnd)) EngineMovePostOwn(move, kMoveMsgEnded);
  if (move->anim) move->anim->Release();
  move->ReleaseParts();
}

void EngineMove_SendStartMessage(EngineMove* move) {
  if (move->flags & kMoveSilentStart) return;
  NetMessage* m = move->CreateStartMessage();
  if (!m) return;
  // Filling is a separate virtual step, so a derived move can write its own payload into the
  // message made by the base.
  move->FillStartMessage(m);
  const uint32_t guid = move->manager ? move->manager->ownerGuid : 0;
  m->flags |= kNetMessageReliable;
  m->destination = guid;
  m->target = guid;
  NetMessage_Route(m, true, true);
}

bool EngineMove_StartAnimation(EngineMove* move) {
  MoveManager* mgr = move->manager;
  ModelInstance* model = mgr ? mgr->model : nullptr;
  if (!model || !move->anim) return false;
  if (!move->anim->Start(model, (move->flags & kMovePersistent) != 0)) {
    // After the stop the part pointers are null, which is why BeginParts reads them again before
    // using the blends.
    move->Stop();
    return false;
  }
  MoveRootSample first, last;
  // A failed sample may have written part of its output, so it is replaced by a default one.
  if (!move->anim->SampleRoot(0.0f, &first.position, &first.rotation)) first = MoveRootSample{};
  if (!move->anim->SampleRoot(1.0f, &last.position, &last.rotation)) last = MoveRootSample{};
  // Start, previous and current begin equal, so the first difference between previous and current
  // is zero and the root doesn't jump.
  mgr->motion.animRootStart = mgr->motion.animRootPrevious = mgr->motion.animRootCurrent = first;
  mgr->motion.animRootEnd = last;
  return true;
}

bool EngineMove_BeginParts(EngineMove* move) {
  bool ok = true;
  if (move->anim && move->anim->State() == kPartIdle && EngineMovePartMayStart(move, move->anim))
    ok = move->StartAnimation();
  MoveManager* mgr = move->manager;
  if (move->rotationBlend && move->rotationBlend->State() == kPartIdle &&
      EngineMovePartMayStart(move, move->rotationBlend) && mgr) {
    move->rotationBlend->Begin(mgr->motion.orientation);
    // Begin may set a state of its own; running is forced just when the blend is still idle.
    if (move->rotationBlend && move->rotationBlend->State() == kPartIdle) move->rotationBlend->SetState(kPartRunning);
  }
  if (move->positionBlend && move->positionBlend->State() == kPartIdle &&
      EngineMovePartMayStart(move, move->positionBlend) && mgr) {
    RootPositionBlend* b = move->positionBlend;
    b->started = true;
    b->SetState(kPartRunning);
    // The blend starts from the record, which by now may have been moved by other parts since
    // Enter.
    b->start = b->current = b->output = mgr->motion.position;
  }
  return ok;
}

bool EngineMove_UpdateAnimation(EngineMove* move, float dt) {
  MoveAnim* a = move->anim;
  if (!a) return false;
  // An idle animation is waiting for its trigger. True keeps UpdateParts from calling
  // FinishAnimation on it.
  if (a->State() == kPartIdle) return true;
  if (a->State() >= kPartFinished) return false;
  if (!a->Advance(dt)) return false;
  MoveManager* mgr = move->manager;
  // Samples are kept per channel, and just for a blend that follows the animation root.
  const bool rot = move->rotationBlend && move->rotationBlend->animRelativeMode;
  const bool pos = move->positionBlend && move->positionBlend->animRelativeMode;
  if (mgr && (rot || pos)) {
    MoveRootSample s;
    if (a->SampleRoot(a->NormalisedTime(), &s.position, &s.rotation)) {
      MoveMotion& m = mgr->motion;
      if (rot) {
        m.animRootPrevious.rotation = m.animRootCurrent.rotation;
        m.animRootCurrent.rotation = s.rotation;
      }
      if (pos) {
        m.animRootPrevious.position = m.animRootCurrent.position;
        m.animRootCurrent.position = s.position;
      }
    }
  }
  return true;
}

void EngineMove_FinishAnimation(EngineMove* move) {
  if (!move->anim) return;
  move->anim->SetState(kPartFinished);
  MoveManager* mgr = move->manager;
  if (!mgr) return;
  MoveMotion& m = mgr->motion;
  if (move->rotationBlend && move->rotationBlend->animRelativeMode) {
    // Moves the root to the clip's exact end, whatever the last sample was. With a current value
    // of 0.9 and an end of 1.0, previous becomes 0.9 and current 1.0, leaving a step of 0.1; the
    // call on the next frame makes both 1.0 and the step zero.
    m.animRootPrevious.rotation = m.animRootCurrent.rotation;
    m.animRootCurrent.rotation = m.animRootEnd.rotation;
  }
  if (move->positionBlend && move->positionBlend->animRelativeMode) {
    m.animRootPrevious.position = m.animRootCurrent.position;
    m.animRootCurrent.position = m.animRootEnd.position;
  }
}

bool EngineMove_StepRotation(EngineMove* move, float dt) {
  MoveManager* mgr = move->manager;
  if (!mgr) return false;
  MoveMotion& m = mgr->motion;
  if (move->rotationBlend) {
    const uint32_t s = move->rotationBlend->State();
    if (s == kPartIdle) return true;
    if (s > kPartFinished) return false;
    // Seeded with the present orientation, so a blend step that writes nothing leaves the owner's
    // facing unchanged.
    Quat out = m.orientation;
    const bool on = move->UpdateRotationBlend(dt, &out);
    m.previousOrientation = m.orientation;
    m.orientation = out;
    return on;
  }
  if (move->anim) {
    Vec3 axis{0, 0, 0};
    float angle = 0.0f;
    if (move->anim->RootAngularVelocity(move->anim->NormalisedTime(), &axis, &angle) && angle != 0.0f) {
      // Turns the angular speed into a quaternion for this step, which takes half the angle. At 2
      // radians per second and dt 0.5 the turn is 1 radian, so half is 0.5. The axis has to be of
      // unit length for the result to be a pure rotation.
      const float half = angle * dt * 0.5f;
      const float s = std::sin(half);
      const Quat turn{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
      m.previousOrientation = m.orientation;
      Quat out;
      Quat_Mul(m.orientation, &out, turn);
      m.orientation = out;
    }
  }
  // Without a blend, false is harmless: FinishRotationBlend has nothing to finish.
  return false;
}

bool EngineMove_StepPosition(EngineMove* move, float dt) {
  MoveManager* mgr = move->manager;
  if (!mgr) return false;
  MoveMotion& m = mgr->motion;
  RootPositionBlend* b = move->positionBlend;
  if (b) {
    const uint32_t s = b->State();
    if (s == kPartIdle) return true;
    if (s > kPartFinished) return false;
    // Kinds other than velocity give an absolute position, passed on through the manager. The
    // velocity kind falls through to the integration below, as does a move without a position
    // blend.
    if ((move->flags & kMovePositionKindMask) != kMovePositionKindVelocity) {
      Vec3 p = m.position;
      const bool on = move->UpdatePositionBlend(dt, &p);
      MoveManager_SetPosition(mgr, dt, p);
      return on;
    }
  }
  Vec3 v{0, 0, 0};
  const bool on = move->GetRootVelocity(dt, &v);
  m.velocity = v;
  m.previousPosition = m.position;
  // A velocity of 2 along x with dt 0.5 moves the record by 1. When there is no root velocity, v
  // stays zero, so the position holds.
  m.position = Vec3_Add(m.position, Vec3_Scale(v, dt));
  return on;
}

bool EngineMove_UpdateParts(EngineMove* move, float dt) {
  // The animation goes first because it refreshes the root samples for the blends stepped after
  // it. Each step that answers false has its part finished in the same frame. The result speaks
  // for the position alone; EngineMove_Update ignores it and asks IsFinished.
  if (!move->UpdateAnimation(dt)) move->FinishAnimation();
  if (!EngineMove_StepRotation(move, dt)) move->FinishRotationBlend();
  if (EngineMove_StepPosition(move, dt)) return true;
  move->FinishPositionBlend();
  return false;
}
