/*
 * Starts, steers and ends scripted body moves: positioned glides, cover idles, reactions,
 * pointing, grenade responses and turns. An Enter picks a clip from its request or a property set,
 * configures hold, blend and pose on the move, and finishes with GameMove_Enter; returning false
 * before that refuses the start. Clip ids of 0 mean that nothing was found. Most starts also set
 * facing slot 0 of the actor to state 1. The clip must be set before its length is read, because
 * blend durations are derived from that length. Reaction variants come from pickers kept per
 * reaction kind, not per move.
 */
#include "game/characters/moves/ai_moves.h"

#include <cmath>
#include <cstring>
#include <cstdio>

#include "animation/moves/root_blends.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor_queries.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/char_move_support.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/math/quat.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kMoveOptPositioned = 0x10;
constexpr uint32_t kMoveOptOwnSlot = 0x1000;
// Squared, so Update can compare it with a dot product and needs no square root.
constexpr float kAnchorLeaveDistanceSq = 1.0f;

// Key 1 is fixed at 2 and the last two keys at 0; moves that need another key 1 fill the array
// themselves.
void SetPose(GameMove* m, uint32_t key0, uint32_t key2) {
  GameMoveAnim* a = GameMove_Anim(m);
  a->poseKeys[0] = key0;
  a->poseKeys[1] = 2;
  a->poseKeys[2] = key2;
  a->poseKeys[3] = 0;
  a->poseKeys[4] = 0;
  a->usePose = 1;
}

bool HasAnimation(const GameMove* m) { return m->moveAnim && m->moveAnim->animId != 0; }

}  // namespace

// Only the low four bits of the mode count: 3 gives 0x60, and 0x13 gives 0x60 as well.
uint32_t PositionedMove_PositionKind(uint32_t mode) { return (mode & 0xF) * 0x20; }
// The same masking with a larger step: mode 3 gives 0x180, the value AITurnMove passes directly.
uint32_t PositionedMove_RotationKind(uint32_t mode) { return (mode & 0xF) * 0x80; }

PositionedMove::PositionedMove(MoveController* c, const char* n) : name(n) {
  GameMove_Construct(this, c, NameHash_Compute(n));
}

// Every float of the request the move reads (a start from any sender).
bool PositionedMove_IsFinite(const PositionedMoveRequest* r) {
  // Six scalars come first, then the nine floats of the 3x3 rotation, copied in from index 6; a
  // new float in the request needs a larger array here.
  float values[15] = {r->position.x, r->position.y, r->position.z, r->blendIn, r->blendOut, r->duration};
  std::memcpy(values + 6, r->rotation, sizeof r->rotation);
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool PositionedMove::Enter(const MoveRequest* request) {
  // The controller's copy is zero beyond what the sender wrote.
  const auto* r = reinterpret_cast<const PositionedMoveRequest*>(request);
  // Tested before anything is changed, so a refused request leaves the actor, the options and the
  // blenders as they were.
  if (r && !PositionedMove_IsFinite(r)) return false;
  Actor* self = GameMove_Actor(this);
  if (self) self->facing[0].state = 1;
  if (r) {
    // A request without a clip skips this block and just moves and turns the body through the
    // blends below.
    if (r->animId) {
      GameMove_SetAnim(this, r->animId);
      GameMoveAnim_SetHold(this, r->hold != 0);
      GameMoveAnim_SetBlend(this, r->blendIn, r->blendOut, r->blendFlag != 0);
      GameMoveAnim_AddPlayFlags(this, 0x40);
      GameMoveAnim_SetControllerHandover(this, r->controllerHandover != 0);
      SetPose(this, r->poseKey0, r->poseKey2);
    }
    options |= kMoveOptPositioned;
    // One duration serves both blends. The clip has to be set by now, since useAnimLength reads
    // the length of the move's current clip.
    const float c = r->useAnimLength ? GameMove_AnimLength(this) : r->duration;
    Matrix3 target;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) target.m[i][j] = r->rotation[i][j];
    GameMove_MakeRotationBlendToMatrix(this, target, c, PositionedMove_RotationKind(r->rotationMode));
    GameMove_MakePositionBlend(this, r->position, c, PositionedMove_PositionKind(r->positionMode));
    // A player's body without a clip glides at a pace per metre: the position blend's duration
    // becomes distance times the stance's factor, so twice the distance takes twice as long. The
    // rotation blend keeps the duration computed above. This has to follow
    // GameMove_MakePositionBlend, whose blender it changes.
    if (self && Actor_IsPlayerBody(self) && !HasAnimation(this)) {
      const float distance = Vec3_Length(Vec3_Sub(r->position, self->GetPosition()));
      positionBlender->duration =
          distance * (Actor_IsStance(self, 2) ? kGlideSecondsPerMetreStanding : kGlideSecondsPerMetre);
    }
    // Written both ways, so that a looping start does not leave the flag behind for a later start
    // that does not loop.
    flags = r->loop ? (flags | kMovePersistent) : (flags & ~kMovePersistent);
  }
  return GameMove_Enter(this, request);
}

// For a player's body the answer is the unit direction of the whole glide, not of what remains:
// from (0,0,0) to (0,0,4) it is (0,0,1) throughout. A glide of zero length, or no position blend,
// gives a zero vector instead of a division by zero. Other bodies get the base answer.
bool PositionedMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  const Actor* self = GameMove_Actor(this);
  if (!self || !Actor_IsPlayerBody(self)) return GameMove_GetMoveRequest(this, direction, distanceClass);
  Vec3 d{0, 0, 0};
  if (positionBlender) {
    d = Vec3_Sub(positionBlender->target, positionBlender->start);
    const float l = Vec3_Length(d);
    d = l > 0.0f ? Vec3_Scale(d, 1.0f / l) : Vec3{0, 0, 0};
  }
  *direction = d;
  *distanceClass = 1;
  return true;
}

// Puts back to 0 the facing slot state that Enter set to 1, before the base class ends the move.
void PositionedMove::End() {
  GameMove_Body(this)->SetAttachSlotState(0, 0);
  GameMove_End(this);
}

AICoverIdleMove::AICoverIdleMove(MoveController* c, bool h) : high(h) {
  GameMove_Construct(this, c, NameHash_Compute(h ? "Corvane_Move_AICover_InHigh" : "Corvane_Move_AICover_In"));
}

bool AICoverIdleMove::Enter(const MoveRequest* request) {
  options &= ~kMoveOptOwnSlot;
  Actor* self = GameMove_Actor(this);
  if (self) self->facing[0].state = 1;
  const AttribSet* set = Blueprint_FindProperty(kMoveAnimTableClass, high ? kAICoverHighSet : kAICoverLowSet);
  const uint32_t anim = set ? AttribSet_GetHash(set, high ? kAICoverHighAnim : kAICoverLowAnim, 0) : 0;
  // A missing set or clip does not refuse the start: the move is still entered, but without the
  // pose, the positioned option and the persistent flag set here.
  if (anim) {
    GameMove_SetAnim(this, anim);
    GameMoveAnim_SetHold(this, true);
    GameMoveAnim_SetBlend(this, 0.1f, 0.0f, true);
    GameMoveAnim_AddPlayFlags(this, 0x40);
    GameMoveAnim_SetControllerHandover(this, true);
    SetPose(this, 0, high ? 0 : 3);
    options |= kMoveOptPositioned;
    flags |= kMovePersistent;
  }
  // The reference point for Update, taken anew on every start.
  anchor = self ? self->GetPosition() : Vec3{0, 0, 0};
  return GameMove_Enter(this, request);
}

EngineMove* AICoverIdleMove::Update() {
  // Pushed off its spot: the idle is over.
  if (const Actor* self = GameMove_Actor(this)) {
    const Vec3 d = Vec3_Sub(const_cast<Actor*>(self)->GetPosition(), anchor);
    // Height counts too. An offset of (0.8, 0, 0.7) gives 0.64 + 0.49 = 1.13 and ends the idle;
    // exactly 1 does not.
    if (Vec3_Dot(d, d) > kAnchorLeaveDistanceSq) {
      Stop();
      // Returns at once so that the base update does not run on a move that was just stopped.
      return nullptr;
    }
  }
  return GameMove_Update(this);
}

// ---- reactions ------------------------------------------------------------------------------

namespace {

class ReactionPicker : public ReactionVariantPicker {
 public:
  RandomSequence sequence;
};

const AttribSet* ReactionSet(uint32_t key) { return Blueprint_FindProperty(kMoveAnimTableClass, key); }

}  // namespace

// Numbers start at 1 and are padded to two digits: 3 becomes "Anim.03". The buffer just holds the
// longest result, five characters plus ten digits and the terminator.
uint32_t ReactionVariant_Key(uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "Anim.%02u", number);
  return NameHash_Compute(text);
}

// Draws the next clip of a reaction kind from a sequence that all moves of that kind share; 0
// means an unknown kind, a missing set or no variant.
uint32_t ReactionVariant_Pick(uint32_t kind) {
  if (kind >= kReactionVariantPickers) return 0;
  const AttribSet* set = ReactionSet(kReactionSets[kind]);
  if (!set) return 0;
  ReactionVariantPicker*& slot = Moves_VariantPickers()[kind];
  // Made on first use and kept in the slot. The variants are counted only here, so a set that
  // grows later is not counted again.
  if (!slot) {
    auto* picker = new ReactionPicker();
    picker->sequence.n = int32_t(AttribSet_CountNumbered(set, "Anim.%02d"));
    RandomSequence_Begin(&picker->sequence);
    slot = picker;
  }
  // The cast is unchecked: these slots may hold nothing but a ReactionPicker.
  RandomSequence& sequence = static_cast<ReactionPicker*>(slot)->sequence;
  int32_t i = RandomSequence_Next(&sequence);
  // A negative index means the sequence has run out, so it is begun again and asked once more. If
  // that is negative too, there are no variants and the answer is 0. Index 0 stands for "Anim.01".
  if (i < 0) {
    RandomSequence_Begin(&sequence);
    i = RandomSequence_Next(&sequence);
  }
  return i < 0 ? 0 : AttribSet_GetHash(set, ReactionVariant_Key(uint32_t(i) + 1), 0);
}

ReactionMove::ReactionMove(MoveController* c, const char* n, uint32_t k) : name(n), kind(k) {
  GameMove_Construct(this, c, NameHash_Compute(n));
}

bool ReactionMove::Enter(const MoveRequest* request) {
  const uint32_t anim = ReactionVariant_Pick(kind);
  Actor* self = GameMove_Actor(this);
  if (!anim || !self) return false;
  GameMove_SetAnim(this, anim);
  GameMoveAnim_SetHold(this, true);
  flags &= ~kMovePersistent;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  GameMoveAnim_SetControllerHandover(this, true);
  if (kind != kReactionReturnToPassive) self->facing[0].state = 1;
  // The pose keys below read upperBodyState from the controller, so a body without one cannot
  // start a reaction.
  if (!self->animController) return false;
  GameMoveAnim* a = GameMove_Anim(this);
  a->poseKeys[0] = Actor_GetSpeedMode(self);
  a->poseKeys[1] = uint32_t(self->animController->upperBodyState);
  a->poseKeys[2] = a->poseKeys[3] = a->poseKeys[4] = 0;
  a->usePose = 1;
  return GameMove_Enter(this, request);
}

PointForwardMove::PointForwardMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_PointForward"));
}

bool PointForwardMove::Enter(const MoveRequest* request) {
  const AttribSet* set = ReactionSet(kPointForwardSet);
  if (!set) return false;
  const uint32_t n = AttribSet_CountNumbered(set, "Anim.%02d");
  const uint32_t x = Random_Next();
  // With n = 3 and x = 11, 5 % 3 + 1 picks "Anim.03". The lower bound of 1 avoids a modulo by
  // zero; an empty set then looks up "Anim.01", gets 0 and is refused below. No sequence is kept,
  // so a clip may repeat.
  const uint32_t anim = AttribSet_GetHash(set, ReactionVariant_Key((x >> 1) % (n > 1 ? n : 1) + 1), 0);
  if (!anim) return false;
  GameMove_SetAnim(this, anim);
  GameMoveAnim_SetHold(this, true);
  flags &= ~kMovePersistent;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  return GameMove_Enter(this, request);
}

void PointForwardMove::Stop() {
  GameMove_FitBlendOut(this);
  GameMove_Exit(this);
}

void PointForwardMove::End() {
  GameMove_FitBlendOut(this);
  GameMove_End(this);
}

// ---- the grenade reaction -------------------------------------------------------------------

uint32_t GrenadeReaction_DodgeKey(const Vec3& v, const Matrix3& rotation) {
  // Sorts the vector into one of four quadrants of the body's frame, a zero dot product counting
  // as front or as the positive side. Unrotated, with v = (1, 0, -2), forward is (0, 0, 1), the
  // front product is -2 and the side product 1, so the key is kGrenadeBackPos.
  Vec3 forward = Matrix3_Column(rotation, 2);
  forward.y = v.y;
  const float l = Vec3_Length(forward);
  if (l > 0.0f) forward = Vec3_Scale(forward, 1.0f / l);
  const Vec3 right = Matrix3_Column(rotation, 0);
  const bool front = Vec3_Dot(v, forward) >= 0.0f;
  const bool side = v.x * right.x + v.z * right.z >= 0.0f;
  if (front) return side ? kGrenadeFrontPos : kGrenadeFrontNeg;
  return side ? kGrenadeBackPos : kGrenadeBackNeg;
}

GrenadeReactionMove::GrenadeReactionMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_GrenadeReaction"));
}

// Another grenade reaction may restart this one with a new threat; a request for any other move is
// turned down.
bool GrenadeReactionMove::CanBeInterruptedBy(const MoveRequest* request) {
  return !request || request->moveId == moveId;
}

bool GrenadeReactionMove::Enter(const MoveRequest* request) {
  threatVector = Vec3{0, 0, 0};
  if (request) threatVector = reinterpret_cast<const GrenadeReactionRequest*>(request)->threat;
  Actor* self = GameMove_Actor(this);
  uint32_t k = 0;
  // A threat shorter than 0.001 counts as having no direction: a persistent variant plays instead
  // of a one-off dodge. GetMoveRequest repeats this test, and the two limits must stay equal so
  // that only a dodge reports a direction.
  if (Vec3_Dot(threatVector, threatVector) < 1e-6f) {
    const uint32_t anim = ReactionVariant_Pick(kReactionGrenade);
    if (!anim) return false;
    GameMove_SetAnim(this, anim);
    GameMoveAnim_SetHold(this, true);
    flags |= kMovePersistent;
  } else {
    const AttribSet* set = ReactionSet(kReactionSets[kReactionGrenade]);
    const Matrix3 rotation = self ? self->GetOrientation() : Matrix3_Identity();
    const uint32_t anim = set ? AttribSet_GetHash(set, GrenadeReaction_DodgeKey(threatVector, rotation), 0) : 0;
    if (!anim) return false;
    GameMove_SetAnim(this, anim);
    GameMoveAnim_SetHold(this, true);
    flags &= ~kMovePersistent;
    k = 2;
  }
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  GameMoveAnim_SetControllerHandover(this, true);
  if (self) self->facing[0].state = 1;
  SetPose(this, k, 0);
  // Clears bits 0x10 and 0x40 and sets 0x20, whatever an earlier start left in them.
  options = (options & ~0x50u) | 0x20u;
  return GameMove_Enter(this, request);
}

bool GrenadeReactionMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  // Only a dodge reports movement of its own, with the threat vector at the length it was
  // received.
  if (Vec3_Dot(threatVector, threatVector) < 1e-6f) return GameMove_GetMoveRequest(this, direction, distanceClass);
  *direction = threatVector;
  *distanceClass = 2;
  return true;
}

// ---- the turn -------------------------------------------------------------------------------

uint32_t AITurn_Pair(float angle) {
  // The sign is dropped here because the caller passes the side separately to
  // CharAnimSet_TurnAnim. An angle exactly on a limit takes the larger pair.
  const float b = std::fabs(angle);
  if (b < kTurnPairLimit45) return 0;
  if (b < kTurnPairLimit90) return 1;
  return 2;
}

AITurnMove::AITurnMove(MoveController* c) { GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_AITurn")); }

bool AITurnMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  if (!request || !self) return false;
  self->facing[0].state = 1;
  // The held weapon names the pose grid and the controller supplies its cell, so the turn clip
  // cannot be looked up without both.
  if (!Actor_GetWeaponItem(self) || !self->animController) return false;
  const auto* r = reinterpret_cast<const AITurnRequest*>(request);
  const float b = r->angle;
  // A NaN would fail both comparisons in AITurn_Pair and come out as the largest turn.
  if (!std::isfinite(b)) return false;
  // The turn clips of the weapon's pose cell.
  const uint32_t grid = GameWeaponsHands_Get()->Item_GridId(self);
  const AnimSetEntry* cell = CharAnimCtrl_GetAnimSet(self->animController, grid, r->poseKey1, r->poseKey2, 0);
  const uint32_t anim = CharAnimSet_TurnAnim(cell, AITurn_Pair(b), b >= 0.0f);
  if (!anim) return false;
  GameMove_SetAnim(this, anim);
  GameMoveAnim_SetBlend(this, 0.2f, 0.1f, true);
  GameMoveAnim_SetHold(this, true);
  GameMoveAnim_SetControllerHandover(this, true);
  GameMoveAnim_AddPlayFlags(this, 0x40);
  // Done only once a clip is found, so a refused turn leaves the overlays playing.
  GameMove_StopOverlayAnims(self);
  // The body's forward axis turned by b about its up axis.
  const Matrix3 rotation = self->GetOrientation();
  Quat turn;
  Quat_FromAxisAngle(&turn, Matrix3_Column(rotation, 1), b);
  Matrix3 target;
  Matrix3_FromDirection(&target, Quat_Rotated(turn, Matrix3_Column(rotation, 2)));
  Actor_SetSpeedMode(self, 0);
  options |= kMoveOptCutAllowed;
  GameMoveAnim* a = GameMove_Anim(this);
  a->poseKeys[0] = 0;
  a->poseKeys[1] = r->poseKey1;
  a->poseKeys[2] = r->poseKey2;
  a->poseKeys[3] = a->poseKeys[4] = 0;
  a->usePose = 1;
  // The body reaches its new heading in the first fifth of the clip: a clip of 2 seconds turns it
  // in 0.4.
  GameMove_MakeRotationBlendToMatrix(this, target, GameMove_AnimLength(this) * 0.2f, 0x180);
  return GameMove_Enter(this, request);
}
