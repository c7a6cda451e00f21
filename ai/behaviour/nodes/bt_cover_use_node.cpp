// The cover-use leaf (see the header).
#include "ai/behaviour/nodes/bt_cover_use_node.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"

namespace {

// At this speed a step covers at most about 10 m before the 2 s limit ends it, so a goal further
// away is given up rather than reached.
constexpr float kCoverStepSpeed = 5.0f;
constexpr float kCoverStepTimeLimit = 2.0f;
// Compared with the squared distance in Steer, which spares a square root.
constexpr float kCoverArrivedSq = 0.01f;

// A draw in [0.75 x, 1.25 x).
float CoverAroundTime(float x) { return x * (0.75f + 0.5f * Random_Float01()); }

// Steps and the zero velocities that end them go out with this same priority, so a stop ranks
// equal to the step it replaces.
BTCommandPriority CoverStepPriority() {
  BTCommandPriority p;
  p.priority = 5;
  return p;
}

// Standing points are flag bits 1 and 2; bit 0 allows holding at the cover.
uint32_t CoverStandingCount(uint32_t coverFlags) { return (coverFlags >> 1) & 3u; }

// Builds the node in memory handed in by the factory and allocates nothing; the size registered
// below must therefore be that of this class.
BTNode* ConstructCoverUse(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTCoverUseNode(instance, type);
}

}  // namespace

// Evaluates the cover point, wait time and hold time anew on each start. If one cannot be
// evaluated the start fails before SetState, so no timer is drawn.
bool BTCoverUseNode::Start() {
  BeginStart();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(118)) return false;
  const BTActionDef* def = static_cast<const BTActionDef*>(d);
  if (!BTParam_EvalEntity(&def->params[0], this, &coverGuid, nullptr) ||
      !BTParam_EvalFloat(&def->params[1], this, &waitTime) ||
      !BTParam_EvalFloat(&def->params[2], this, &holdTime))
    return false;
  SetState(kCoverWaiting);
  return true;
}

// Does the entry work of a state. Choosing is passed through at once: it calls SetState again with
// the state picked, or marks the node done, so Update has no case for it.
void BTCoverUseNode::SetState(uint32_t s) {
  // Tests the state being left, so this must come before the assignment below; otherwise the actor
  // would keep the last step velocity while holding or waiting.
  if (state == kCoverSteppingOut || state == kCoverSteppingBack)
    instance->SetActorVelocity(Vec3{0.0f, 0.0f, 0.0f}, CoverStepPriority());
  state = s;
  switch (s) {
    case kCoverWaiting: timer = CoverAroundTime(waitTime); break;
    case kCoverChoosing: {
      uint32_t coverFlags = 0;
      if (!EngineEntityService_Get()->CoverpointNode_Find(coverGuid, &coverFlags)) {
        SetDone(true);
        break;
      }
      const uint32_t n = CoverStandingCount(coverFlags);
      const bool mayHold = (coverFlags & 1u) != 0;
      if (n == 0) {
        if (mayHold) SetState(kCoverHoldingAtCover);
        else SetDone(true);
        break;
      }
      // Holding counts as one more equal choice. With coverFlags 5, n is 2 and holding is allowed,
      // so k is 0 to 2: 0 and 1 step out, 2 holds. With coverFlags 4 the modulus is 2 and k never
      // equals n.
      const uint32_t k = (Random_Next() >> 1) % (mayHold ? n + 1 : n);
      if (k == n) {
        SetState(kCoverHoldingAtCover);
      } else {
        pointIndex = k;
        SetState(kCoverSteppingOut);
      }
      break;
    }
    case kCoverHolding:
    case kCoverHoldingAtCover: timer = CoverAroundTime(holdTime); break;
    case kCoverSteppingOut:
    // While stepping, the timer counts up as time spent; in the waiting and holding states it
    // counts down from a drawn time.
    case kCoverSteppingBack: timer = 0.0f; break;
    default: SetDone(true); break;
  }
}

bool BTCoverUseNode::Steer(const Vec3& goal) {
  Vec3 p{0.0f, 0.0f, 0.0f};
  p = instance->GetActorPosition(0);
  Vec3 d = Vec3_Sub(goal, p);
  // Ends the step without a command; the caller's SetState then sends the zero velocity. The
  // distance test also keeps a near-zero vector away from the normalisation.
  if (timer > kCoverStepTimeLimit || Vec3_LengthSq(d) < kCoverArrivedSq) return false;
  Vec3_Normalize(&d);
  instance->SetActorVelocity(Vec3_Scale(d, kCoverStepSpeed), CoverStepPriority());
  return true;
}

void BTCoverUseNode::Update(float dt) {
  EngineEntityService* entities = EngineEntityService_Get();
  uint32_t coverFlags = 0;
  // Looked up on every update, since the cover point may vanish in any state; the flags it returns
  // also serve the standing-point check below.
  if (!entities->CoverpointNode_Find(coverGuid, &coverFlags)) SetDone(true);
  if (flags & kBTNodeDone) return;
  switch (state) {
    case kCoverWaiting:
      timer -= dt;
      if (timer < 0.0f) SetState(kCoverChoosing);
      break;
    case kCoverSteppingOut: {
      timer += dt;
      Vec3 goal{0.0f, 0.0f, 0.0f};
      if (pointIndex < CoverStandingCount(coverFlags) &&
          !entities->CoverpointNode_GetStandingPoint(coverGuid, pointIndex, &goal))
        goal = Vec3{0.0f, 0.0f, 0.0f};
      if (!Steer(goal)) SetState(kCoverHolding);
      break;
    }
    case kCoverHolding:
      timer -= dt;
      if (timer < 0.0f) SetState(kCoverSteppingBack);
      break;
    case kCoverHoldingAtCover:
      timer -= dt;
      // The actor never left the cover point in this state, so it goes straight back to waiting,
      // without the step back that follows kCoverHolding.
      if (timer < 0.0f) SetState(kCoverWaiting);
      break;
    case kCoverSteppingBack: {
      timer += dt;
      Vec3 goal{0.0f, 0.0f, 0.0f};
      entities->CoverpointNode_GetPosition(coverGuid, &goal);
      if (!Steer(goal)) SetState(kCoverWaiting);
      break;
    }
    default: SetDone(true); break;
  }
}

// Sends the zero velocity whatever the state, and sets the state directly so that no timer is
// drawn for a node that is no longer running.
void BTCoverUseNode::Stop() {
  instance->SetActorVelocity(Vec3{0.0f, 0.0f, 0.0f}, CoverStepPriority());
  flags &= ~kBTNodeActive;
  state = kCoverWaiting;
}

// Reads everything into locals first, so a short stream leaves the node as it was. The state is
// set without SetState, which would replace the saved timer with a new draw; a restored step goes
// on because Update steers again each time.
bool BTCoverUseNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t guid = in.U32();
  const float wait = in.F32(), hold = in.F32();
  const uint32_t s = in.U32();
  const float t = in.F32();
  const uint32_t index = in.U32();
  if (!in.ok) return false;
  coverGuid = guid;
  waitTime = wait;
  holdTime = hold;
  state = s;
  timer = t;
  pointIndex = index;
  return true;
}

// The order must match LoadState, which reads the fields by position.
void BTCoverUseNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, coverGuid);
  ChunkWriter_WriteF32(w, waitTime);
  ChunkWriter_WriteF32(w, holdTime);
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteF32(w, timer);
  ChunkWriter_WriteU32(w, pointIndex);
}

void BTCoverUseNode_Register() { BTNodeFactory_Register(118, sizeof(BTCoverUseNode), &ConstructCoverUse); }
