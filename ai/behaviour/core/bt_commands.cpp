// The instance's commands to the actor and its animation request.
#include <cstring>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kAnimationMessage = 61;
// Set when neither the caller nor the animation gave an end transform, so the record holds the
// actor's own.
constexpr uint32_t kAnimFlagOwnTransform = 0x1;
constexpr uint32_t kAnimFlagLoop = 0x2;
constexpr uint32_t kAnimFlagState3 = 0x4;
constexpr uint32_t kScopeQuerySettings = 811;
constexpr uint32_t kScopeFactor = 812;

struct DefaultNavObjects {
  WaypointFilter filter;
  NavTargetRegion region;
};
// Built on first use and kept until the program ends, so the pointers handed out stay valid. All
// instances share the one filter and region.
DefaultNavObjects& Defaults() {
  static DefaultNavObjects objects;
  return objects;
}

static_assert(sizeof(BTAnimationRecord) == 40, "message 61 carries the record as it is");

// The gate of one channel: true (and the channel takes the priority) when
// the request may be carried out.
bool PassGate(BTInstance* instance, uint32_t channel, const BTCommandPriority& p) {
  // A forced request skips the test but still takes the channel, so later requests are measured
  // against its priority. A refused one leaves the channel as it was.
  if (!p.force && !instance->CanOverride(instance->priorityChannels[channel], p.priority)) return false;
  instance->priorityChannels[channel] = p.priority;
  return true;
}

// The far past start time makes the elapsed time exceed any real length, and the id of all ones
// marks that nothing plays.
void ClearRecord(BTInstance* instance) {
  instance->animation.startTime = -1e30f;
  instance->animation.animationId = 0xFFFFFFFFu;
}

// Fills the record with the transform the animation should end at, taken from the first source
// available: the caller's target, the animation's own end offset, or the actor as it stands. The
// record goes out only once it is complete.
void StartAnimation(BTInstance* instance, uint32_t id, const Vec3& target, const float rotation[4], bool loop) {
  BTAnimationRecord& r = instance->animation;
  r.animationId = id;
  r.startTime = GameClock_Time();
  r.flags = loop ? kAnimFlagLoop : 0;
  const Vec3 position = instance->GetActorPosition(0);
  const Matrix3 orientation = instance->GetActorOrientation();
  Quat own;
  Matrix3_ToQuat(&own, orientation);
  // Only x is tested, so a caller without a target must put kBTNoPoint there; the rotation passed
  // is then ignored.
  if (target.x != kBTNoPoint) {
    std::memcpy(r.position, &target, sizeof r.position);
    std::memcpy(r.rotation, rotation, sizeof r.rotation);
  } else {
    Vec3 offset{0.0f, 0.0f, 0.0f};
    Quat end = Quat_Identity();
    BTCoreServices* services = BTCoreServices_Get();
    // The quaternion goes out as a pointer to its first float, so its four members must stay in a
    // row.
    if (services && services->Animation_EndTransform(id, instance->owner, &offset, &end.x)) {
      // The offset is in the actor's frame: it is turned by the orientation before it is added to
      // the world position.
      const Vec3 at = Vec3_Add(position, Matrix3_MulVec3(orientation, offset));
      const Quat turned = Quat_Product(own, end);
      std::memcpy(r.position, &at, sizeof r.position);
      std::memcpy(r.rotation, &turned, sizeof r.rotation);
    } else {
      std::memcpy(r.position, &position, sizeof r.position);
      std::memcpy(r.rotation, &own, sizeof r.rotation);
      r.flags |= kAnimFlagOwnTransform;
    }
  }
  if (instance->owner && instance->owner->GetPhysicsType() == 3) r.flags |= kAnimFlagState3;
  BTInstance_SendAnimationState(instance);
}

bool AssetExists(uint32_t id) {
  BTCoreServices* services = BTCoreServices_Get();
  return services && services->Animation_Exists(id);
}

// Sends the cleared record and also drops a request still waiting, so it cannot start afterwards.
void EndAnimation(BTInstance* instance) {
  ClearRecord(instance);
  BTInstance_SendAnimationState(instance);
  instance->pendingAnimation.state = 0;
}

}  // namespace

// ---- commands ------------------------------------------------------------------------

Vec3 BTInstance::GetActorPosition(uint32_t boneHash) {
  return owner ? owner->GetPosition(boneHash) : Vec3{0.0f, 0.0f, 0.0f};
}
bool BTInstance::SetActorPosition(const Vec3& position, bool flag) { return owner && owner->MoveTo(position, flag); }
Vec3 BTInstance::GetActorVelocity() { return owner ? owner->GetVelocity() : Vec3{0.0f, 0.0f, 0.0f}; }

void BTInstance::SetActorVelocity(const Vec3& velocity, const BTCommandPriority& priority) {
  // The owner is tested first, so a call without one does not take the channel.
  if (owner && PassGate(this, kBTVelocityChannel, priority)) owner->SetVelocity(velocity);
}

Matrix3 BTInstance::GetActorOrientation() { return owner ? owner->GetOrientation() : Matrix3_Identity(); }

void BTInstance::SetActorUp(const Vec3& up, const BTCommandPriority& priority) {
  if (!owner || !PassGate(this, kBTOrientationChannel, priority)) return;
  // The new forward is the old second axis reversed, (0, -1, 0) for an unturned actor. It must be
  // read before the orientation is replaced.
  const Vec3 direction = Vec3_Scale(Matrix3_Column(owner->GetOrientation(), 1), -1.0f);
  Matrix3 turned;
  Matrix3_FromForwardUp(&turned, direction, up);
  owner->SetOrientation(turned);
}

void BTInstance::SetActorOrientation(const Matrix3& orientation, const BTCommandPriority& priority) {
  if (owner && PassGate(this, kBTOrientationChannel, priority)) owner->SetOrientation(orientation);
}

void BTInstance::TeleportActor(const Vec3& position, const Matrix3& orientation, bool flag) {
  if (owner) owner->SetTransform(position, orientation, flag);
}

void BTInstance::PushActorMode(uint32_t value) {
  if (!owner) return;
  // The current type must be saved before the new one is set, or the pop would restore the wrong
  // one.
  BTInstance_PushModeValue(this, owner->GetPhysicsType());
  SetActorMode(value);
}

void BTInstance::PopActorMode() {
  if (modeCount == 0) return;
  const uint32_t saved = modeStack[modeCount - 1];
  SetActorMode(saved);
  --modeCount;
}

void BTInstance::SetActorCollision(bool collidable) {
  if (owner) owner->SetCollidable(collidable);
}
bool BTInstance::GetActorBodyFlag0() { return owner && owner->GetBodyFlag0(); }
void BTInstance::SetActorBodyFlag0(bool on) {
  if (owner) owner->SetBodyFlag0(on);
}
bool BTInstance::GetActorBodyFlag1() { return owner && owner->GetBodyFlag1(); }
void BTInstance::SetActorBodyFlag1(bool on) {
  if (owner) owner->SetBodyFlag1(on);
}
bool BTInstance::GetAnimatedVelocity(Vec3* out) { return owner && owner->GetAnimatedVelocity(out); }

float BTInstance::GetSettleTime() {
  Vec3 v{0.0f, 0.0f, 0.0f};
  if (!GetAnimatedVelocity(&v)) return 2.0f;
  const float t = 0.4f * Vec3_Length(v);
  return t < 2.0f ? 2.0f : (t > 4.0f ? 4.0f : t);
}

// The numbers are not a plain ranking. A 2 gives way to 3 but a 3 does not give way to 2, while 5
// gives way to 2 and 2 refuses 5. A request of 0 cannot displace 1 to 6.
bool BTInstance::CanOverride(uint32_t current, uint32_t requested) {
  switch (current) {
    case 0: return true;
    case 1: return requested != 0;
    case 2: return requested >= 2 && requested <= 4;
    case 3:
    case 4: return requested == 3 || requested == 4;
    case 5:
    case 6: return requested >= 2;
    default: return true;
  }
}

const NavTargetRegion* BTInstance::GetNavTargetRegion() { return &Defaults().region; }
const WaypointFilter* BTInstance::GetNavFilter() { return &Defaults().filter; }
const WaypointFilter* BTInstance_DefaultNavFilter() { return &Defaults().filter; }

WaypointQueryNode* BTInstance::CreateWaypointQuery(uint32_t type) {
  BTCoreServices* services = BTCoreServices_Get();
  return services ? services->Queries_Create(type) : nullptr;
}

void BTInstance::DestroyWaypointQuery(WaypointQueryNode* query) {
  BTCoreServices* services = BTCoreServices_Get();
  if (query && services) services->Queries_Destroy(query);
}

BTDefNode* BTInstance::FindEnclosingQuerySettings(BTNode* node) {
  // The search starts at the parent, so a node never finds itself, and the nearest match wins.
  for (BTNode* a = node ? node->parent : nullptr; a; a = a->parent)
    if (a->IsA(kScopeQuerySettings)) return a->GetDefinition();
  return nullptr;
}

float BTInstance::GetEnclosingFactor(BTNode* node) {
  for (BTNode* a = node ? node->parent : nullptr; a; a = a->parent)
    if (a->IsA(kScopeFactor)) return a->GetFactor();
  return 0.0f;
}

void BTInstance::SetActorMode(uint32_t value) {
  if (owner) owner->SetPhysicsType(value);
}

// ---- the animation request -----------------------------------------------------------

void BTInstance_PlayAnimation(BTInstance* instance, uint32_t id, bool loop, const Vec3& target,
                              const Matrix3& rotation) {
  Quat q;
  Matrix3_ToQuat(&q, rotation);
  // During a tick the request is only noted, for BTInstance_ApplyAnimationRequest to carry out.
  // There is one slot, so a later play or stop replaces an earlier one.
  if (instance->flags & kBTInstanceTicking) {
    BTAnimationRequest& p = instance->pendingAnimation;
    p.state = 1;
    p.animationId = id;
    p.flags = loop ? kAnimFlagLoop : 0;
    std::memcpy(p.position, &target, sizeof p.position);
    std::memcpy(p.rotation, &q, sizeof p.rotation);
    return;
  }
  if (AssetExists(id)) {
    StartAnimation(instance, id, target, &q.x, loop);
  } else {
    // An unknown animation ends the one that is playing rather than leaving it on.
    EndAnimation(instance);
  }
}

void BTInstance_StopAnimation(BTInstance* instance) {
  if (instance->flags & kBTInstanceTicking) {
    instance->pendingAnimation.state = 2;
    return;
  }
  EndAnimation(instance);
}

// State 1 plays, 2 stops and 0 does nothing. The state is cleared last, since the rotation is read
// straight from the request while the animation starts.
void BTInstance_ApplyAnimationRequest(BTInstance* instance) {
  BTAnimationRequest& p = instance->pendingAnimation;
  if (p.state == 1) {
    if (AssetExists(p.animationId)) {
      Vec3 target;
      std::memcpy(&target, p.position, sizeof target);
      StartAnimation(instance, p.animationId, target, p.rotation, (p.flags & kAnimFlagLoop) != 0);
    } else {
      ClearRecord(instance);
      BTInstance_SendAnimationState(instance);
    }
  } else if (p.state == 2) {
    ClearRecord(instance);
    BTInstance_SendAnimationState(instance);
  }
  p.state = 0;
}

bool BTInstance_IsAnimationDone(BTInstance* instance, uint32_t id) {
  // An animation that is not in the record counts as done, unless it is the one waiting to start.
  // A node that asks in the same tick as its request is therefore told to wait.
  if (id != instance->animation.animationId)
    return !(instance->pendingAnimation.state == 1 && instance->pendingAnimation.animationId == id);
  // An unknown animation is done at once, so nobody waits for it. Past this test the services are
  // known to exist.
  if (!AssetExists(id)) return true;
  const float length = BTCoreServices_Get()->Animation_Length(id, instance->owner);
  // Started at 10.0 with a length of 1.5, it is done only after 11.5. The loop flag is not looked
  // at, so a looped one counts as done after one pass.
  return GameClock_Time() - instance->animation.startTime > length;
}

float BTInstance_GetAnimationLength(BTInstance* instance, uint32_t id) {
  BTCoreServices* services = BTCoreServices_Get();
  return services ? services->Animation_Length(id, instance->owner) : 0.0f;
}

// Sends the record as it stands, so every change to it has to come before this call. When no
// message can be allocated the record stays changed but nothing is sent.
void BTInstance_SendAnimationState(BTInstance* instance) {
  NetMessage* m = NetMessage_Alloc(kAnimationMessage, sizeof(BTAnimationRecord), 0, &instance->animation);
  if (!m) return;
  const uint32_t guid = instance->owner ? instance->owner->GetGuid() : kEntityGuidNone;
  m->destination = guid;
  m->target = guid;
  NetMessage_Route(m, true, true);
}
