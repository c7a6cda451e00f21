// What animation and game flow read of the AI actors and characters: health,
// stances, moves, flags and the other answers of the actor subsystem. The
// null default answers "no actor".
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class ModelInstance;

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ModelInstance;
struct Actor;

// The owner's turn values: turn speed and fast turn speed (rad/s) and the
// two angle thresholds between which the speed rises.
struct ActorTurnValues {
  float speed = 0.0f;
  float fastSpeed = 0.0f;
  float angle0 = 0.0f;
  float angle1 = 0.0f;
};

// The directional hit-reaction pick: primary and secondary animation with
// their weights.
struct HitReactionPick {
  uint32_t primary = 0;
  uint32_t secondary = 0;
  float primaryWeight = 0.0f;
  float secondaryWeight = 0.0f;
};

struct DamageRecord;
// Owned by the character: the copy is freed with it.
struct DamageCopySlot {
  DamageRecord* copy = nullptr;
  float time = 0.0f;
};

class ActorView {
 public:
  virtual ~ActorView() = default;
  // The navigation nodes' per-level state.
  virtual void Navigation_ResetNodes() {}
  // The live actor of a GUID in the actors' set, or none.
  virtual Actor* ActorSet_FindByGuid(uint32_t /*guid*/) { return nullptr; }
  virtual bool Actor_IsItemInHand(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsWeaponBusy(Actor* /*actor*/) { return false; }
  // Health of the actor's entity base; 0 or below is dead.
  virtual float Actor_Health(Actor* /*actor*/) { return 0.0f; }
  virtual uint32_t Actor_Guid(Actor* /*actor*/) { return 0; }
  // The state flag word (bit 2 follows move requests, bit 4 player-controlled).
  virtual bool Actor_IsPlayerControlled(Actor* /*actor*/) { return false; }
  // The body is run by the AI (no player controls it).
  virtual bool Actor_IsAIBody(Actor* /*actor*/) { return false; }
  // The level teardown's release of the moves' shared variant pickers
  // (Moves_ReleaseVariantPickers of the characters).
  virtual void Moves_ReleaseVariantPickers() {}
  virtual bool Actor_UsesMoveRequest(Actor* /*actor*/) { return false; }
  // The owner's flag bits 0-3, 5, 6, 14, 26 and 27 in their places.
  virtual uint32_t Actor_FlagBits(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_GetSpeedLevel(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_GetBehaviourLevel(Actor* /*actor*/) { return 0; }
  // Stance codes 0 crouched, 1 prone, 2 standing, 3 incapacitated (the
  // override stance when the override flag is set).
  virtual int32_t Actor_Stance(Actor* /*actor*/) { return 2; }
  // The actor's own posture code (1, 2, 4 to 6, 12, 13 have meanings here).
  virtual int32_t Actor_Posture(Actor* /*actor*/) { return 0; }
  virtual bool Actor_IsAimPitchLow(Actor* /*actor*/) { return false; }
  virtual bool Actor_GetMoveRequest(Actor* /*actor*/, Vec3* /*vector*/, int32_t* /*mode*/) { return false; }
  virtual bool Actor_HasCurrentMove(Actor* /*actor*/) { return false; }
  virtual uint32_t Actor_CurrentMoveId(Actor* /*actor*/) { return 0; }
  // The current move's state and its animation descriptor's state and flags
  // (0x80 animation override, 0x400 overlays allowed, bit 12 transitions).
  virtual int32_t Actor_CurrentMoveState(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_MoveDescriptorState(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_MoveDescriptorFlags(Actor* /*actor*/) { return 0; }
  // True while the current move's override animation is fully in.
  virtual bool Actor_MoveOverrideFull(Actor* /*actor*/) { return false; }
  virtual bool Actor_MoveNoBlend(Actor* /*actor*/) { return false; }
  virtual bool Actor_MoveLocksAnimation(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsFrozenInPlace(Actor* /*actor*/) { return false; }
  // The cover code of the current move when it answers one, else the actor's.
  virtual int32_t Actor_CoverCode(Actor* /*actor*/) { return 0; }
  // Vehicle or turret id, 999 none.
  virtual uint32_t Actor_VehicleId(Actor* /*actor*/) { return 999; }
  virtual bool Actor_IsAttached(Actor* /*actor*/) { return false; }
  // 0 none, 1 carrying a body, 2 being carried.
  virtual int32_t Actor_CarryState(Actor* /*actor*/) { return 0; }
  virtual bool Actor_IncapacitatedPose(Actor* /*actor*/) { return false; }
  virtual bool Actor_InHurry(Actor* /*actor*/) { return false; }
  virtual bool Actor_IdleSuppressed(Actor* /*actor*/) { return false; }
  virtual ActorTurnValues Actor_TurnValues(Actor* /*actor*/) { return ActorTurnValues(); }
  virtual float Actor_SpeedCap(Actor* /*actor*/) { return 0.0f; }
  virtual uint32_t Actor_TransitionSetId(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_FaceSetId(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_ModelHash(Actor* /*actor*/, uint32_t /*slot*/) { return 0; }
  // The latest direction of the position history, else the stored move
  // direction (world frame); false when neither exists.
  virtual bool Actor_MoveDirection(Actor* /*actor*/, Vec3* /*out*/) { return false; }
  virtual void Actor_GetTransform(Actor* /*actor*/, Vec3* /*position*/, Matrix3* /*orientation*/) {}
  virtual uint32_t Actor_BlueprintKey(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_NameKey(Actor* /*actor*/) { return 0; }
  // The actor switches its body to ragdoll.
  virtual void Actor_StartRagdoll(Actor* /*actor*/, const Vec3& /*position*/, const Matrix3& /*orientation*/) {}
  // Hands an entity message to the actor itself (type, payload by length).
  virtual void Actor_SendToSelf(Actor* /*actor*/, uint32_t /*type*/, const void* /*payload*/, uint32_t /*size*/) {}
  virtual bool Actor_HasLinkedController(Actor* /*actor*/) { return false; }
  // The requested stance of the "Item" child, 4 when none.
  virtual int32_t Actor_ItemStance(Actor* /*actor*/) { return 4; }
  virtual uint32_t HitReactionSet_PickRandom(Actor* /*actor*/, int32_t /*hitPart*/, const Vec3& /*direction*/,
                                             bool /*diagonal*/) { return 0; }
  virtual HitReactionPick HitReactionSet_PickDirectional(Actor* /*actor*/, int32_t /*hitPart*/,
                                                         const Vec3& /*direction*/) { return HitReactionPick(); }
  virtual uint32_t HitReactionSet_PickAlongMove(Actor* /*actor*/, int32_t /*hitPart*/, const Vec3& /*direction*/) {
    return 0;
  }
  virtual uint32_t HitReactionSet_PickBodyReaction(Actor* /*actor*/, bool /*fatal*/) { return 0; }
  virtual int32_t HitPart_GetGroup(int32_t /*hitPart*/) { return 0; }
  // The animation controller lets go of the actor: its move controller is
  // told, and its entity side is reset with the game time.
  virtual void Actor_AnimCtrlReleased(Actor* /*actor*/) {}
  virtual void Actor_ResetEntitySide(Actor* /*actor*/, float /*gameTime*/) {}
  // The cover code the current move answers (0: none or no move).
  virtual int32_t Actor_MoveCoverCode(Actor* /*actor*/) { return 0; }
  // The damage filter's slot of a character (CharacterRegistry_Find): the
  // copy of the last accepted damage record and its message time; null when
  // there is no such character.
  virtual DamageCopySlot* Character_DamageCopy(uint32_t /*characterId*/) { return nullptr; }
  // ---- the actor sets as the level's sliced animation step walks them:
  // set 0 the actor set, set 1 the second body set. A removed entry answers
  // null; while the entity set's deferred-removal flag is set nothing is
  // taken from any set.
  virtual bool EntitySet_DeferredRemoval() { return false; }
  virtual uint32_t ActorSet_Count(uint32_t /*set*/) { return 0; }
  virtual Actor* ActorSet_At(uint32_t /*set*/, uint32_t /*index*/) { return nullptr; }
  virtual bool Actor_IsActiveAndEnabled(Actor* /*actor*/) { return false; }
  virtual ModelInstance* Actor_ModelInstance(Actor* /*actor*/) { return nullptr; }
  // The adversarial network game's hit-reaction budget step.
  virtual void Characters_UpdateHitReactionBudget(int32_t /*value*/) {}
  // The ragdoll hand-over: the owner's velocity (world axes, per second),
  // its ragdolled mark (flag 0x200), its dead flag, the ragdoll-body flag
  // (0x400) of its physics, its physics body's flags (set, or replaced) and
  // its collision mask.
  virtual bool Actor_Velocity(Actor* /*actor*/, Vec3* /*out*/) { return false; }
  virtual void Actor_SetRagdolled(Actor* /*actor*/) {}
  virtual bool Actor_IsFlaggedDead(Actor* /*actor*/) { return false; }
  virtual void Actor_SetRagdollBodyFlag(Actor* /*actor*/, bool /*on*/) {}
  virtual void Actor_SetBodyFlags(Actor* /*actor*/, uint32_t /*flags*/, bool /*replace*/) {}
  virtual uint32_t Actor_CollisionMask(Actor* /*actor*/) { return 0; }
  // The world transform of the owner's physics attachment.
  virtual void Actor_SetPhysicsAttachTransform(Actor* /*actor*/, const Vec3& /*position*/,
                                               const Matrix3& /*orientation*/) {}
  // The face rig id (0 none).
  virtual uint32_t Actor_FaceRigId(Actor* /*actor*/) { return 0; }
  // Look and aim: the aim target direction (world), the vehicle-look
  // answer, the timed and incapacitated states, the move controller, the
  // free-turn postures, the local player, the forward axis, the per-frame
  // look request and the turn scale.
  virtual bool Actor_AimTarget(Actor* /*actor*/, Vec3* /*direction*/) { return false; }
  virtual bool Actor_VehicleLook(Actor* /*actor*/) { return false; }
  virtual bool Actor_InTimedState(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsIncapacitated(Actor* /*actor*/) { return false; }
  virtual bool Actor_HasMoveController(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsPosture4To6(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsLocalPlayer(Actor* /*actor*/) { return false; }
  virtual void Actor_ClearLookRequest(Actor* /*actor*/) {}
  virtual void Actor_SetTurnScale(Actor* /*actor*/, float /*scale*/) {}
  // The owner's item suppresses the arm IK; the weapon-state answer.
  virtual bool Actor_WeaponStateBlocksIk(Actor* /*actor*/) { return false; }
  // The height answer for a debris spawn position (the owner's first query).
  virtual float Actor_SpawnAnswer(Actor* /*actor*/, const Vec3& /*position*/) { return 0.0f; }
  virtual uint32_t Actor_EntityId(Actor* /*actor*/) { return 0; }
  // The actor's rendered model (null none).
  virtual ModelInstance* Actor_RenderedModel(Actor* /*actor*/) { return nullptr; }
  // The actor's body-state code (4 while its aim layers apply); 0 none.
  virtual int32_t Actor_BodyStateCode(Actor* /*actor*/) { return 0; }
  // The state of the first of the actor's attachment (facing) slots whose
  // state is not 0; 0 when all are empty.
  virtual int32_t Actor_ActiveAttachSlotState(Actor* /*actor*/) { return 0; }
  // ---- what the game flow asks of the characters: the footprint table at
  // level start, the footprint settings at start-up and the release of the
  // Character tree at level end.
  virtual void FootprintTable_Build() {}
  virtual void Footprints_LoadSettings() {}
  virtual void CharacterTree_Release() {}
  // The current item of the actor's "Item" child: its state and kind word;
  // false when there is no such child or item.
  virtual bool Actor_ItemChildCurrent(Actor* /*actor*/, int32_t* /*state*/, uint32_t* /*kind*/) { return false; }
  // The game flow's ragdoll clean-up: the actor's ragdoll may be released
  // (crowded: more than 9 ragdolls remain; forced: whatever its last update).
  virtual bool Actor_MayReleaseRagdoll(Actor* /*actor*/, bool /*crowded*/, bool /*forced*/) { return false; }  // The game flow's light step: every Character samples its light exposure.
  virtual void Characters_SampleLight() {}
};

ActorView* ActorView_Get();
void ActorView_Install(ActorView* service);
