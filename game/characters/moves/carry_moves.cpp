/*
 * Runs the paired moves by which one actor grabs, lifts, carries and puts down another. The
 * carrier's move hands a start request directly to the body's message handler, so the body's side
 * is started from inside the carrier's own Enter. The grab moves leave the set key in the lift
 * moves, which read it when they start. Both sides then follow each other through actor fields:
 * the carrier's heldBodyId and carrying, and the body's holderId and heldState. A heldState of 4,
 * or a body missing from the registry, tells the carrier to let go.
 */
#include "game/characters/moves/carry_moves.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_manager.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "animation/moves/root_blends.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/moves/stance_moves.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kBlendKindP = 0x20;  // position blend kind
constexpr uint32_t kBlendKindR = 0x80;  // rotation blend kind

// A game without a network counts as its own authority. In a networked one only the host writes
// the Characters' copies.
bool HasAuthority() { return !NetGame_IsNetworked() || NetGame_IsHost(); }
Character* CharacterOf(const Actor* a) { return a ? CharacterRegistry_Find(a->guid) : nullptr; }

// A zero key means no set and skips the lookup, so callers test only the returned pointer.
const AttribSet* GrabSet(uint32_t key) { return key ? Blueprint_FindProperty(kMovePlacementClass, key) : nullptr; }

// Whether the held body went away or was let go.
bool HeldBodyGone(const Actor* carrier) {
  const Actor* body = ActorRegistry_Find(carrier->heldBodyId);
  // Dropped leaves 4 on both its End and its Stop, so a finished and an interrupted drop look the
  // same to the carrier.
  return !body || body->heldState == 4;
}

void LowerWeaponItem(Actor* a) {
  if (Actor_IsWeaponItemAtRest(a)) Actor_SetWeaponItemReady(a, false);
}


Quat QuatOf(const Matrix3& m) {
  Quat q;
  Matrix3_ToQuat(&q, m);
  return q;
}

GameMoveRequest PartnerRequest(const char* move, const Actor* self) {
  GameMoveRequest r;
  GameMoveRequest_Init(&r);
  r.head.moveId = NameHash_Compute(move);
  // partnerId names the sender, not the receiver. The body stores it as its holder, and
  // Moves_StartPartner compares it with the receiver to refuse a self-start.
  r.partnerId = self ? self->guid : kEntityGuidNone;
  return r;
}

// Blends of zero length to the controller's present transform.
void HoldAtController(GameMove* m) {
  const MoveMotion& motion = m->manager->motion;
  Moves_SetPairBlends(m, motion.position, 0.0f, motion.orientation, 0.0f);
}

// The carrier's drop animation: the drop entry of the animation table its
// current cell names (0 without a cell, a table or the entry).
uint32_t DroppedCarrierAnim(Actor* carrier) {
  if (!carrier || !carrier->animController || !Actor_QueryAnimController(carrier)) return 0;
  const uint32_t tableKey = Actor_GetCellValue(carrier);
  const AttribSet* table = tableKey ? Blueprint_FindProperty(kMoveAnimTableClass, tableKey) : nullptr;
  return table ? AttribSet_GetHash(table, kDropAnimKey, 0) : 0;
}

// Where the carrier's carry bone is at the start of that animation, turned
// to the carrier's aim.
bool DroppedAimFrame(Actor* carrier, uint32_t anim, Vec3* position, Quat* rotation) {
  Vec3 p;
  Matrix3 m;
  // The outputs are written only after a successful sample, so a caller can fill them with a
  // fallback first and keep it on failure.
  if (!CharAnimCtrl_SampleBoneInAnim(carrier->animController, anim, kCarryBone, 0.0f, &p, &m, false)) return false;
  *position = p;
  *rotation = QuatOf(m);
  return true;
}
}  // namespace

// ---- shared steps --------------------------------------------------------------------------


bool Actor_IsRagdolled(const Actor* a) { return a && a->ragdollLatched != 0; }

bool Dropped_IsFinished(GameMove* m) {
  const Actor* a = GameMove_Actor(m);
  if (a && a->animController && a->animController->IsRagdollActive()) return true;
  return GameMove_IsFinished(m);
}

bool Moves_StartPartner(EntityGuid partner, const GameMoveRequest& request) {
  // Never the starter itself: its controller is inside this start.
  if (partner == request.partnerId) return false;
  Actor* body = ActorRegistry_Find(partner);
  if (!body) return false;
  NetMessage* m = NetMessage_Alloc(kMoveMsgStart, sizeof request, 0, &request);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = partner;
  body->HandleMessage(m);  // the body's own handler, synchronously
  NetMessage_Free(m);
  // True means the message was delivered, not that the partner accepted the move; its Enter may
  // still have refused.
  return true;
}

void Moves_SetPairBlends(GameMove* m, const Vec3& position, float positionTime, const Quat& rotation,
                         float rotationTime) {
  GameMove_MakePositionBlend(m, position, positionTime, kBlendKindP);
  GameMove_MakeRotationBlend(m, rotation, rotationTime, kBlendKindR);
}

void Actor_SetHeldBodyId(Actor* a, EntityGuid id) {
  a->heldBodyId = id;
  if (HasAuthority())
    if (Character* c = CharacterOf(a)) c->partnerId = id;
}

void Actor_SetHolderId(Actor* a, EntityGuid id) {
  a->holderId = id;
  if (HasAuthority())
    if (Character* c = CharacterOf(a)) c->carrierId = id;
}

void Actor_ClearCarrier(Actor* a) {
  a->carrying = 0;
  Actor_SetHeldBodyId(a, kEntityGuidNone);
  a->grabbing = 0;
}

// ---- GrabBody --------------------------------------------------------------------------------

GrabBodyMove::GrabBodyMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_GrabBody")); }

bool GrabBodyMove::Enter(const MoveRequest* r) {
  GameMoveAnim_SetHold(this, true);
  GameMoveAnim_SetBlend(this, 0.2f, 0.0f, true);
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  const AttribSet* set = q ? GrabSet(q->animSetKey) : nullptr;
  Actor* self = GameMove_Actor(this);
  // set is null whenever q is, so the later tests may read q. All refusals come before the stance,
  // the grab flag or the partner is touched.
  if (!set || !self || !q->animSetKey || q->partnerId == self->guid) return false;
  Actor_SetStance(self, kStanceStand, true);
  // Stays 1 through the lift; PickupBody's End clears it, as does Actor_ClearCarrier when the hold
  // is lost.
  self->grabbing = 1;
  GameMove_SetAnim(this, AttribSet_GetHash(set, kGrabSetGrabAnim, 0));
  Actor_PollWeaponItem(self);
  // The carrier's place beside the body, in the body's frame.
  Matrix3 frame;
  Matrix3_FromDirection(&frame, q->direction);
  // A missing offset key counts as 0 on its axis, so a set without offsets puts the carrier on the
  // body's own point.
  const Vec3 offset{AttribSet_GetFloat(set, kGrabSetOffsetX, 0.0f), AttribSet_GetFloat(set, kGrabSetOffsetX + 1, 0.0f),
                    AttribSet_GetFloat(set, kGrabSetOffsetX + 2, 0.0f)};
  const Vec3 point = Vec3_Add(q->position, Matrix3_MulVec3(frame, offset));
  Quat yaw;
  // The set stores degrees and the factor turns them into radians: 180 becomes about 3.1416.
  Quat_FromAxisAngle(&yaw, Vec3{0, 1, 0}, AttribSet_GetFloat(set, kGrabSetYawDegrees, 0.0f) * 0.017453292f);
  // The carrier reaches its place in the first 30% of the clip, so a 2 s grab gives 0.6 s for both
  // position and rotation.
  const float blend = GameMove_AnimLength(this) * 0.3f;
  Moves_SetPairBlends(this, point, blend, Quat_Product(QuatOf(frame), yaw), blend);
  self->heldBodyId = q->partnerId;  // the Character learns it past half the grab
  GameMoveRequest partner = PartnerRequest("Corvane_Move_Grabbed", self);
  partner.position = q->position;
  partner.direction = q->direction;
  partner.animSetKey = q->animSetKey;
  Moves_StartPartner(q->partnerId, partner);
  GameMove_StopOverlayAnims(self);
  // PickupBody takes the set from its own field and not from its request, so the key has to be
  // stored before that move starts.
  if (auto* pickup =
          static_cast<PickupBodyMove*>(MoveManager_FindMove(manager, NameHash_Compute("Corvane_Move_PickupBody"))))
    pickup->setKey = q->animSetKey;
  return GameMove_Enter(this, r);
}

EngineMove* GrabBodyMove::Update() {
  Actor* self = GameMove_Actor(this);
  // The test on carrying makes this run once. With a 2 s clip the carrier counts as carrying after
  // 1 s.
  if (self && !self->carrying && GameMove_AnimPhase(this) > 0.5f) {
    self->carrying = 1;
    // Passing the id back in leaves the actor's field unchanged, but it also writes the
    // Character's copy where this machine has the authority.
    Actor_SetHeldBodyId(self, self->heldBodyId);
  }
  // The carrier's state is cleared before Stop, and the base update is skipped for a move that has
  // just been stopped.
  if (self && self->carrying && HeldBodyGone(self)) {
    Actor_ClearCarrier(self);
    LowerWeaponItem(self);
    Stop();
    return nullptr;
  }
  return GameMove_Update(this);
}

// ---- PickupBody ------------------------------------------------------------------------------

PickupBodyMove::PickupBodyMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_PickupBody"));
}

bool PickupBodyMove::Enter(const MoveRequest* r) {
  // setKey is 0 until a grab has filled it, and the lift is then refused.
  const AttribSet* set = GrabSet(setKey);
  if (!set) return false;
  GameMove_SetAnim(this, AttribSet_GetHash(set, kGrabSetPickupAnim, 0));
  GameMoveAnim_SetHold(this, false);
  GameMoveAnim_SetBlend(this, 0.1f, 0.2f, true);
  HoldAtController(this);
  return GameMove_Enter(this, r);
}

EngineMove* PickupBodyMove::Update() {
  Actor* self = GameMove_Actor(this);
  // Here carrying must already be 1, unlike in GrabBody, which starts with it at 0. Another
  // carrier that takes the body clears it, and this update then ends the lift.
  if (self && (!self->carrying || HeldBodyGone(self))) {
    Actor_ClearCarrier(self);
    LowerWeaponItem(self);
    Stop();
    return nullptr;
  }
  return GameMove_Update(this);
}

bool PickupBodyMove::UpdateParts(float dt) {
  // Sampled before the step so that the step in which the base sets the flag can be told from
  // later ones; the body's move is then flagged once. The IsA test guards the cast, as the body's
  // current move need not be a GameMove.
  const bool wasShort = (options & kMoveOptCutShort) != 0;
  const bool on = GameMove_Step(this, dt);
  // The body's lift ends with the carrier's.
  if (!wasShort && (options & kMoveOptCutShort))
    if (const Actor* self = GameMove_Actor(this))
      if (Actor* body = ActorRegistry_Find(self->heldBodyId))
        if (body->moveController && body->moveController->current &&
            body->moveController->current->IsA(kGameMoveTypeId))
          static_cast<GameMove*>(body->moveController->current)->options |= kMoveOptCutWithoutInput;
  return on;
}

void PickupBodyMove::End() {
  // Only grabbing ends here. carrying stays 1, since the body is still held after the lift.
  if (Actor* self = GameMove_Actor(this)) self->grabbing = 0;
  GameMove_ReleasePhysicsFlag(this);
  GameMove_End(this);
}

// ---- Grabbed ---------------------------------------------------------------------------------

GrabbedMove::GrabbedMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Grabbed")); }

bool GrabbedMove::Enter(const MoveRequest* r) {
  GameMoveAnim_SetHold(this, true);
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  const AttribSet* set = q ? GrabSet(q->animSetKey) : nullptr;
  Actor* self = GameMove_Actor(this);
  // Refusal has to come before the steps below, which take the body from its previous holder and
  // change its state.
  if (!set || !self) return false;
  GameMove_SetAnim(this, AttribSet_GetHash(set, kGrabSetGrabbedAnim, 0));
  // A body held by another carrier is taken from it.
  if (self->holderId != kEntityGuidNone && self->holderId != q->partnerId)
    if (Actor* previous = ActorRegistry_Find(self->holderId)) {
      // The old carrier's move is ended by hand: stopped, reported as ended, then removed as
      // current. running keeps the pointer, because moveId is still needed after Stop. A move that
      // cannot be interrupted is left to run.
      MoveController* c = previous->moveController;
      if (c && c->current && c->current->CanBeInterruptedBy(nullptr)) {
        EngineMove* running = c->current;
        running->Stop();
        c->OnSequenceEnded(running->moveId);
        c->current = nullptr;
      }
      // Done even when the old carrier's move was left running. A running PickupBody then sees
      // carrying at 0 in its next update and stops itself.
      LowerWeaponItem(previous);
      previous->carrying = 0;
      Actor_SetHeldBodyId(previous, kEntityGuidNone);
    }
  // A 4 left by an earlier drop would make HeldBodyGone true and cause the new carrier to release
  // the body as soon as it is carrying.
  if (self->heldState != 0) self->heldState = 0;
  Actor_SetHolderId(self, q->partnerId);
  Actor_JoinUpdateSet(self);
  if (Character* character = CharacterOf(self)) {
    character->carriedByPlayer = 1;
    Character_RegisterActive(character);
  }
  Matrix3 frame;
  Matrix3_FromDirection(&frame, q->direction);
  if (Actor_IsRagdolled(self)) {
    FixedTransformSource parent{q->position, QuatOf(frame)};
    Actor_LeaveRagdoll(self, &parent);
    // The blend out of the ragdoll takes 0.5 s, or 75% of the clip if that is shorter: a 0.4 s
    // clip gives 0.3 s and a 2 s clip keeps 0.5 s. When no clip resource is found, length is not
    // used and 0.5 s stands.
    const float length = GameMoveAnim_FindAnimResource(moveAnim) ? GameMove_AnimLength(this) : 0.0f;
    float blend = 0.5f;
    if (GameMoveAnim_FindAnimResource(moveAnim) && 0.75f * length < 0.5f) blend = 0.75f * length;
    GameMoveAnim_SetBlend(this, blend, 0.0f, true);
  } else {
    GameMoveAnim_SetBlend(this, 0.2f, 0.0f, true);
    Actor_LeaveRagdoll(self, nullptr);
  }
  // The position has no blend time, so the body is placed on the grab point at once while its
  // rotation takes 0.1 s to turn.
  Moves_SetPairBlends(this, q->position, 0.0f, QuatOf(frame), 0.1f);
  // The lookup needs the name given to the constructor, which differs from what GetName returns
  // for this move.
  if (auto* lifted = static_cast<PickedupMove*>(MoveManager_FindMove(manager, NameHash_Compute("Corvane_Pickedup"))))
    lifted->setKey = q->animSetKey;
  return GameMove_Enter(this, r);
}

// ---- Pickedup and Carried -------------------------------------------------------------------

PickedupMove::PickedupMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Pickedup")); }

bool PickedupMove::Enter(const MoveRequest* r) {
  const AttribSet* set = GrabSet(setKey);
  if (!set) return false;
  GameMove_SetAnim(this, AttribSet_GetHash(set, kGrabSetPickedupAnim, 0));
  GameMoveAnim_SetHold(this, true);
  GameMoveAnim_SetBlend(this, 0.1f, 0.0f, true);
  HoldAtController(this);
  // heldState is 1 during the lift and 2 after its End. Neither is 4, so the carrier's check keeps
  // the hold.
  if (Actor* self = GameMove_Actor(this)) self->heldState = 1;
  return GameMove_Enter(this, r);
}

void PickedupMove::End() {
  GameMove_End(this);
  if (Actor* self = GameMove_Actor(this)) self->heldState = 2;
}

CarriedMove::CarriedMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Carried")); }

bool CarriedMove::Enter(const MoveRequest* r) {
  if (!GameMove_SetAnimByKey(this, kCarriedAnimKey)) return false;
  GameMoveAnim_AddPlayFlags(this, 0x10000);  // loops
  // A start without a request blends in over 0.1 s; one with a request shows the carried pose
  // immediately.
  GameMoveAnim_SetBlend(this, r ? 0.0f : 0.1f, 0.0f, true);
  GameMoveAnim_SetHold(this, true);
  return GameMove_Enter(this, r);
}

EngineMove* CarriedMove::Update() {
  EngineMove* next = GameMove_Update(this);
  // The controller's transform follows the body, which follows the carrier.
  if (Actor* self = GameMove_Actor(this)) {
    // Without this the motion would stay where the body was picked up, and a later move that
    // starts from the controller's transform would begin there. The previous values are saved
    // first, as the present ones are about to be replaced.
    MoveMotion& motion = manager->motion;
    motion.previousPosition = motion.position;
    motion.previousOrientation = motion.orientation;
    motion.position = self->GetPosition();
    motion.orientation = QuatOf(self->GetOrientation());
  }
  return next;
}

// ---- DropBody and Dropped --------------------------------------------------------------------

DropBodyMove::DropBodyMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_DropBody")); }

bool DropBodyMove::Enter(const MoveRequest* r) {
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  Actor* self = GameMove_Actor(this);
  // Refuses a missing request, a drop aimed at the carrier itself and a key without an animation,
  // all before the partner is started.
  if (!q || (self && q->partnerId == self->guid) || !GameMove_SetAnimByKey(this, q->animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.1f, 0.2f, true);
  GameMoveRequest partner = PartnerRequest("Corvane_Move_Dropped", self);
  partner.position = q->position;
  // The body's facing comes from the request's vector field; its direction field is not used for
  // the partner.
  partner.direction = q->vector;
  // The body's clip must match the carrier's: the plain drop key selects kDroppedAfterDropKey, and
  // every other key selects kDroppedOtherKey.
  partner.animKey = q->animKey == kDropAnimKey ? kDroppedAfterDropKey : kDroppedOtherKey;
  if (self) {
    self->dropping = 1;
    Moves_StartPartner(q->partnerId, partner);
  }
  return GameMove_Enter(this, r);
}

EngineMove* DropBodyMove::Update() {
  Actor* self = GameMove_Actor(this);
  // The hold ends halfway through the clip, after 1 s of a 2 s drop, and only once because
  // carrying becomes 0.
  if (self && self->carrying == 1 && GameMove_AnimPhase(this) > 0.5f) {
    self->carrying = 0;
    // Written directly, since Actor_SetHeldBodyId would also clear the actor's heldBodyId, which
    // is kept until End or Stop.
    if (HasAuthority())
      if (Character* c = CharacterOf(self)) c->partnerId = kEntityGuidNone;
  }
  return GameMove_Update(this);
}

void DropBodyMove::End() {
  if (Actor* self = GameMove_Actor(this)) {
    Actor_SetWeaponItemReady(self, false);
    // The setter is not needed here: the update past half the clip has already cleared the
    // Character's copy.
    self->heldBodyId = kEntityGuidNone;
    self->dropping = 0;
  }
  GameMove_End(this);
}

void DropBodyMove::Stop() {
  if (Actor* self = GameMove_Actor(this)) {
    Actor_SetWeaponItemReady(self, false);
    // A stop can come before the halfway release, so carrying and both copies of the held id are
    // cleared here as well.
    self->carrying = 0;
    Actor_SetHeldBodyId(self, kEntityGuidNone);
    self->dropping = 0;
  }
  GameMove_Exit(this);
}

DroppedMove::DroppedMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Dropped")); }

bool DroppedMove::IsFinished() { return Dropped_IsFinished(this); }

bool DroppedMove::Enter(const MoveRequest* r) {
  const GameMoveRequest* q = r ? GameMoveRequest_Of(r) : nullptr;
  Actor* self = GameMove_Actor(this);
  if (!q || !self || !GameMove_SetAnimByKey(this, q->animKey)) return false;
  GameMoveAnim_SetBlend(this, 0.1f, 0.2f, true);
  Actor_SetHeldState(self, kHeldStateDropping);
  // P and R start as the body's own transform and remain so if the carrier has no drop clip or the
  // sample fails.
  Vec3 P = self->GetPosition();
  Quat R = QuatOf(self->GetOrientation());
  // The carrier's carry bone as it is now.
  Vec3 B{0, 0, 0};
  Matrix3 boneRotation = Matrix3_Identity();
  bool bone = false;
  // The carrier is found through the stored holderId and not the request's partnerId, so the
  // holder must still be set when this move starts.
  Actor* carrier = ActorRegistry_Find(self->holderId);
  // In this move setKey holds the hash of the carrier's drop clip, not a grab set key. Zero means
  // there is no clip to follow.
  setKey = DroppedCarrierAnim(carrier);
  if (setKey) DroppedAimFrame(carrier, setKey, &P, &R);
  // Two frames are in play: P and R, from the start of the drop clip, are what the blends aim at,
  // while B and the bone's rotation are where the carry bone is now.
  if (carrier && carrier->animController && carrier->animController->model)
    bone = ModelInstance_FindBoneByHash(carrier->animController->model, kCarryBone, &B, &boneRotation, true, -1);
  const Quat Q = QuatOf(boneRotation);
  if (Actor_IsRagdolled(self)) {
    FixedTransformSource parent{B, Q};
    // Without a bone the parent is null, because B and Q would then be only the origin and the
    // identity.
    Actor_LeaveRagdoll(self, bone ? &parent : nullptr);
    GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  }
  Moves_SetPairBlends(this, P, 0.1f, R, 0.1f);
  if (!GameMove_Enter(this, r)) return false;
  // Reached only when the base accepted the start. The motion is set to the bone's present place,
  // or to the body's own when no bone was found.
  MoveMotion& motion = manager->motion;
  motion.previousPosition = motion.position;
  motion.previousOrientation = motion.orientation;
  motion.position = bone ? B : self->GetPosition();
  motion.orientation = bone ? Q : QuatOf(self->GetOrientation());
  return true;
}

bool DroppedMove::UpdateParts(float dt) {
  // The blends follow the carry bone's frame in the carrier's drop
  // animation, every step.
  Actor* self = GameMove_Actor(this);
  // With setKey at 0 the carrier is not looked up, and the blends keep the targets given in Enter.
  Actor* carrier = self && setKey ? ActorRegistry_Find(self->holderId) : nullptr;
  Vec3 P;
  Quat R;
  if (carrier && carrier->animController && DroppedAimFrame(carrier, setKey, &P, &R)) {
    // The targets are moved before GameMove_Step so that this step already uses them. The sample
    // is always the clip's first frame, so what changes is the carrier's placement and not the
    // clip's progress.
    if (positionBlender) positionBlender->target = P;
    if (rotationBlender) rotationBlender->target = R;
  }
  return GameMove_Step(this, dt);
}

void DroppedMove::End() {
  GameMove_End(this);
  if (Actor* self = GameMove_Actor(this)) {
    // The holder is removed only now because UpdateParts looks the carrier up through holderId on
    // every step.
    Actor_SetHolderId(self, kEntityGuidNone);
    self->heldState = 4;
  }
}

void DroppedMove::Stop() {
  GameMove_Exit(this);
  if (Actor* self = GameMove_Actor(this)) {
    Actor_SetHolderId(self, kEntityGuidNone);
    // An interrupted drop must leave the same state as a finished one, or a carrier still holding
    // the id would not see that the body was let go.
    self->heldState = 4;
  }
}
