/*
 * Runs the shared life of a character move: entry, per-frame update, normal end and interruption,
 * with helpers that pick a clip and aim the body at a partner. The virtual slots forward to free
 * functions, which do the character work around the matching EngineMove call. A subclass normally
 * sets up the clip and the blenders first and calls GameMove_Enter last, since entry hands those
 * parts to the engine and starts the blends from the controller's current motion. Cutting a move
 * short passes through the option bits: the update notes the clip's mark, the step turns it into a
 * cut, and IsFinished reports it.
 */
#include "game/characters/moves/game_move.h"

#include <cmath>

#include "animation/moves/move_manager.h"
#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "animation/moves/root_blends.h"
#include "animation/playback/anim_node.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "physics/characters/char_physics.h"
#include "physics/queries/shape_cast.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kMoveAlternateAnimTable = 0x1000;  // body flag word
constexpr uint32_t kPlacementBack = 0x175B182A;       // a
constexpr uint32_t kPlacementSide = 0xE0AE400F;       // c
constexpr uint32_t kPlacementFront = 0xE33B7BC6;      // b
constexpr uint32_t kPlacementDrop = 0xE7C735C8;       // d
constexpr uint32_t kPlacementTimeScale = 0x1FDF5DCF;  // s

bool GameMovePositionModeIsBlend(const GameMove* m) {
  return (m->flags & kMovePositionKindMask) == kMovePositionModeBlend;
}
bool GameMoveAlive(const GameMove* m) { return GameMove_Body(m)->Health() > 0.0f; }

// The end phase of an early end: one blend-out after the present phase
// (the present phase without one), the clip's end for a clip without length.
float GameMoveEarlyEndPhase(float length, float phase, float blendOut) {
  // Without a blend-out the answer is the present phase, so the clip stops where it is. With
  // length 2, phase 0.25 and blend-out 0.2 it is (0.2 + 0.5) / 2 = 0.35.
  if (blendOut == 0.0f) return phase;
  return length > 0.0f ? (blendOut + length * phase) / length : 1.0f;
}

// Ends the playing instance early when more than the blend-out remains (or
// the move loops).
void GameMoveCutInstance(GameMove* m) {
  AnimInstance* inst = m->moveAnim ? GameMoveAnim_GetInstance(m->moveAnim) : nullptr;
  if (!inst) return;
  const float L = inst->duration, p = inst->time;
  const float b = (m->moveAnim->flags & kGameMoveAnimBlend) ? m->moveAnim->blendOut : 0.0f;
  // Time is a phase, so L * p is the part played. With L = 2 and b = 0.2, a clip at phase 0.95 has
  // played 1.9, past 1.8, and is left to end by itself. A persistent move skips that test, and its
  // end phase may pass 1 and run into the next loop.
  if (L * p < L - b || (m->flags & kMovePersistent)) AnimInstance_SetLoopCount(inst, GameMoveEarlyEndPhase(L, p, b));
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

GameMove::~GameMove() {
  delete moveAnim;
  delete positionBlender;
  delete rotationBlender;
}

void GameMove_Construct(GameMove* m, MoveController* c, uint32_t id) {
  EngineMove_Construct(m, c, id);
  m->moveAnim = nullptr;
  m->attachState = 1;
  m->aimDirection = Vec3{0, 0, 0};
  m->aimCone = 1.0471976f;
  m->positionBlender = nullptr;
  m->rotationBlender = nullptr;
  m->stateCode = 0;
  m->posture = 0;
  m->distanceClass = 0;
  m->options = kGameMoveDefaultOptions;
}

MoveController* GameMove_Controller(const GameMove* m) { return static_cast<MoveController*>(m->manager); }
MoveBody* GameMove_Body(const GameMove* m) {
  const MoveController* c = GameMove_Controller(m);
  // A move without a controller gets the null body, which is why the callers below use the result
  // without a null check.
  return c ? c->body : MoveBody_Null();
}

// ---- the slots ----------------------------------------------------------------------------

bool GameMove::IsFinished() { return GameMove_IsFinished(this); }
void GameMove::ReleaseParts() { GameMove_ReleaseSources(this); }
bool GameMove::Enter(const MoveRequest* r) { return GameMove_Enter(this, r); }
EngineMove* GameMove::Update() { return GameMove_Update(this); }
void GameMove::Stop() { GameMove_Exit(this); }
void GameMove::End() { GameMove_End(this); }
bool GameMove::UpdateParts(float dt) { return GameMove_Step(this, dt); }
bool GameMove::BeginParts() { return GameMove_ApplyStartTransforms(this); }
bool GameMove::UpdateAnimation(float dt) { return GameMove_StepAnim(this, dt); }
bool GameMove::GetMoveRequest(Vec3* d, int32_t* c) { return GameMove_GetMoveRequest(this, d, c); }
uint32_t GameMove::GetWeaponPose() { return moveAnim ? GameMoveAnim_GetWeaponPose(moveAnim) : 0; }

void GameMove::ApplyAnimEvents(uint32_t) {
  AnimInstance* inst = moveAnim ? GameMoveAnim_GetInstance(moveAnim) : nullptr;
  // Only the low four marker bits go to the body. A move with no playing clip still makes the
  // call, with 0.
  GameMove_Body(this)->TriggerAnimEvents(inst ? inst->GetMarkerBits() & 0xF : 0);
}

bool GameMove::IsMoveInputActive(MoveBody*) {
  float lengthSq = 0.0f;
  if (!manager || !GamePlayerLocal_Get()->LocalPlayer_MoveInput(manager->ownerGuid, &lengthSq)) return false;
  // The input length is squared, so 0.81 asks for a deflection of at least 0.9. A slight push does
  // not count as wanting to move.
  return lengthSq >= 0.81f;
}

bool GameMove_IsFinished(GameMove* m) {
  if (EngineMove_IsFinished(m)) return true;
  // Both bits are needed: a cut-short bit on a move that may not be cut does not finish it.
  return (m->options & kMoveOptCutAllowed) && (m->options & kMoveOptCutShort);
}

void GameMove_ReleaseSources(GameMove* m) {
  // GameMove_Enter lends the two blenders to the engine's positionBlend and rotationBlend, so the
  // engine lets go of its parts before they are deleted. Nulling them afterwards keeps the
  // destructor from deleting them again.
  EngineMove_ReleaseParts(m);
  delete m->positionBlender;
  m->positionBlender = nullptr;
  delete m->rotationBlender;
  m->rotationBlender = nullptr;
}

namespace {
// "Corvane.TraceCharacters" shows each game move a body enters and each
// that runs to its end.
void GameMoveTrace(GameMove* m, const char* what) {
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u %s move \"%s\"", m->manager ? m->manager->ownerGuid : 0u,
                         what, m->GetName());
}
}  // namespace

bool GameMove_Enter(GameMove* m, const MoveRequest* r) {
  // The engine entry comes first. If it refuses, no blend is started, no physics flag is taken and
  // the options stay as they were.
  if (!EngineMove_Enter(m, r)) return false;
  MoveBody* body = GameMove_Body(m);
  // A move without an animation id leaves the engine's anim alone and can run on its blends only.
  if (m->moveAnim && GameMoveAnim_HasAnim(m->moveAnim)) {
    m->anim = m->moveAnim;
    m->moveAnim->owner = m;
  }
  const MoveMotion* motion = m->manager ? &m->manager->motion : nullptr;
  if (m->positionBlender) {
    RootPositionBlend_Start(m->positionBlender, motion ? motion->position : Vec3{0, 0, 0});
    m->positionBlend = m->positionBlender;
    // The position mode sits in bits 0x1E000. Clearing 0x1A000 and setting 0x4000 leaves exactly
    // that one bit, which is mode 2, whatever was there before. The rotation mode below works the
    // same way in 0x1E00 and ends as mode 1.
    m->flags = (m->flags & ~0x1A000u) | kMovePositionModeBlend;
  }
  if (m->rotationBlender) {
    m->rotationBlender->flags |= 0x40;
    m->rotationBlender->referenceDirection = Vec3{0, -1, 0};
    RootRotationBlend_Start(m->rotationBlender, motion ? motion->orientation : Quat_Identity(), m);
    m->rotationBlend = m->rotationBlender;
    m->flags = (m->flags & ~0x1C00u) | kMoveRotationModeBlend;
  }
  // The physics flag taken here is given back by GameMove_End or GameMove_Exit, which repeat this
  // mode test. Changing the position mode while the move runs would upset that pairing.
  if (GameMovePositionModeIsBlend(m))
    if (CharPhysics* wrapper = body->PhysicsWrapper()) CharPhysics_AcquireFlag(wrapper, kMovePhysicsFlag);
  if (!body->IsAIBody()) {
    body->SetAttachSlotState(0, m->attachState);
    body->SetFacingSlot(0, m->aimDirection, m->aimCone);
  }
  // Clears what an earlier run of the same move object left behind, or it would count as finished
  // at once. A subclass that wants kMoveOptCutWithoutInput has to set it after this call;
  // kMoveOptCutAllowed survives it.
  m->options &= ~(kMoveOptCutReached | kMoveOptCutShort | kMoveOptCutWithoutInput);
  GameMoveTrace(m, "enters");
  return true;
}

EngineMove* GameMove_Update(GameMove* m) {
  // A clip that cannot start has interrupted the move already.
  if (!m->BeginParts()) {
    // Stop runs only while anim is still set, so a move that was already interrupted does not go
    // through its exit work twice.
    if (m->anim) m->Stop();
    return nullptr;
  }
  if (m->options & kMoveOptCutAllowed) {
    AnimInstance* inst = m->moveAnim ? GameMoveAnim_GetInstance(m->moveAnim) : nullptr;
    // The mark is latched: once seen it stays in the options until the next entry, so the player
    // may push the stick some frames after the mark and still cut the move.
    if (inst && (inst->GetMarkerBits() & kAnimMarkerCutMark)) m->options |= kMoveOptCutReached;
  }
  return EngineMove_Update(m);
}

bool GameMove_Step(GameMove* m, float dt) {
  const uint32_t o = m->options;
  // There are two ways to a cut. Options 0x3 (allowed, mark reached) wait for move input; options
  // 0x9 (allowed, without input) cut at the next step, with neither mark nor input. A move whose
  // IsMoveInputActive answers false, like the fall, can be cut only the second way.
  if ((o & kMoveOptCutAllowed) && (o & (kMoveOptCutReached | kMoveOptCutWithoutInput)) &&
      ((o & kMoveOptCutWithoutInput) || m->IsMoveInputActive(GameMove_Body(m))))
    m->options |= kMoveOptCutShort;
  return EngineMove_UpdateParts(m, dt);
}

int32_t GameMove_DistanceClass(const Vec3& travel) {
  // Height is left out and no root is taken. A travel of (1.5, 0.4, 2) gives 2.25 + 4 = 6.25,
  // which is class 2; a value exactly on a threshold falls in the higher class.
  const float d = travel.x * travel.x + travel.z * travel.z;
  if (d < 1.5625f) return 0;
  if (d < 4.0f) return 1;
  if (d < 36.0f) return 2;
  return 3;
}

bool GameMove_ApplyStartTransforms(GameMove* m) {
  // Read before the engine begins the parts, because a successful start moves the clip out of
  // idle. This way the distance class is measured once per start, and after the start, when the
  // clip has the model and instance that sampling needs. If sampling fails the earlier class
  // stays.
  const bool starting = m->anim && m->anim->State() == kPartIdle;
  if (!EngineMove_BeginParts(m)) return false;
  Vec3 travel{0, 0, 0};
  if (starting && m->moveAnim && m->anim == m->moveAnim && m->moveAnim->State() != kPartIdle &&
      m->moveAnim->SampleDisplacement(m->moveAnim->endPhase, &travel))
    m->distanceClass = GameMove_DistanceClass(travel);
  return true;
}

bool GameMove_StepAnim(GameMove* m, float dt) {
  const bool on = EngineMove_UpdateAnimation(m, dt);
  GameMoveAnim* a = m->moveAnim;
  if (!a || m->anim != a || !a->sampleEndPose || !m->manager) return on;
  if (a->State() != 1 && a->State() != 2) return on;
  // The engine may be using a different blend from the move's own, so the flags are read only when
  // the two pointers match.
  const auto* pos = static_cast<const RootPositionBlender*>(m->positionBlend == m->positionBlender ? m->positionBlender : nullptr);
  const auto* rot = static_cast<const RootRotationBlender*>(m->rotationBlend == m->rotationBlender ? m->rotationBlender : nullptr);
  const bool wantPosition = pos && (pos->flags & 0x1E0);
  const bool wantRotation = rot && (rot->flags & 0x780);
  if (!wantPosition && !wantRotation) return on;
  Vec3 p{0, 0, 0};
  Quat q = Quat_Identity();
  // Samples the clip's full end at phase 1, not at endPhase. Only the halves the blenders ask for
  // are written, and a failed sample leaves the stored end pose as it was.
  if (!a->SampleRoot(1.0f, &p, &q)) return on;
  MoveMotion& motion = m->manager->motion;
  if (wantPosition) motion.animRootEnd.position = p;
  if (wantRotation) motion.animRootEnd.rotation = q;
  return on;
}

bool GameMove_GetMoveRequest(GameMove* m, Vec3* direction, int32_t* distanceClass) {
  const Vec3 v = m->manager ? m->manager->motion.velocity : Vec3{0, 0, 0};
  Vec3 flat{v.x, 0.0f, v.z};
  // The limit is on the squared speed, so below 0.01 the body counts as standing. That also keeps
  // a near-zero vector from being normalised. The answer is true either way; a zero direction is
  // how the caller recognises standing.
  if (Vec3_LengthSq(flat) >= 1e-4f) {
    Vec3_Normalize(&flat);
    *direction = flat;
    *distanceClass = m->distanceClass;
  } else {
    *direction = Vec3{0, 0, 0};
    *distanceClass = 0;
  }
  return true;
}

void GameMove_End(GameMove* m) {
  MoveBody* body = GameMove_Body(m);
  body->SetAttachSlotState(0, 0);
  if (m->moveAnim && m->moveAnim->controllerHandover) body->SetAnimVariation(Random_Float01());
  CharPhysics* wrapper = body->PhysicsWrapper();
  // The clear-velocity flag is passed inverted: the last argument is true when the velocity is not
  // to be cleared.
  if ((m->options & kMoveOptSnapAtEnd) && wrapper && m->manager)
    CharPhysics_SetTransform(wrapper, m->manager->motion.orientation, m->manager->motion.position,
                             !(m->flags & kMoveClearVelocityAtSnap));
  const bool followUp = EngineMove_FindFollowUp(m) != nullptr;
  const bool alive = GameMoveAlive(m);
  // A move that is not blend-driven and has a follow-up leaves the physics flag as it is for the
  // next move. A blend-driven one releases the hold it took at entry, follow-up or not. A dead
  // body's flag is not released here.
  if ((!followUp || GameMovePositionModeIsBlend(m)) && alive) GameMove_ReleasePhysicsFlag(m);
  if (alive && m->moveAnim && (m->moveAnim->flags & kGameMoveAnimHold) && m->moveAnim->blendOut <= 0.0f && !followUp)
    m->OnHeldAnimEnd();
  // Has to come before EngineMove_End, while the instance can still be found through the animation
  // part.
  if ((m->options & kMoveOptCutAllowed) && (m->options & kMoveOptCutShort)) GameMoveCutInstance(m);
  GameMoveTrace(m, "ends");
  EngineMove_End(m);
}

void GameMove_Exit(GameMove* m) {
  MoveBody* body = GameMove_Body(m);
  body->SetAttachSlotState(0, 0);
  if (body->HasAnimController()) body->SetAnimVariation(Random_Float01());
  const bool alive = GameMoveAlive(m);
  if (GameMovePositionModeIsBlend(m) && alive) GameMove_ReleasePhysicsFlag(m);
  // The blend-out is fitted only when the body lives on; with death, destruction or a level being
  // cleared the clip is left alone.
  if ((m->options & kMoveOptCutAllowed) && alive && !body->IsPendingDestruction() && !EntityLevel_IsClearing())
    GameMove_FitBlendOut(m);
  // Resetting the animation part does not remove a held clip from the model, so an interrupted one
  // without a blend-out is given one here. It must precede EngineMove_Stop, since a reset part has
  // no model or instance id left to find the clip by.
  if (m->moveAnim && (m->moveAnim->flags & kGameMoveAnimHold) && m->moveAnim->blendOut <= 0.0f)
    GameMove_ForceBlendOut(m);
  EngineMove_Stop(m);
}

void GameMove_FitBlendOut(GameMove* m) { GameMoveCutInstance(m); }

void GameMove_ForceBlendOut(GameMove* m) {
  GameMoveAnim* a = m->moveAnim;
  if (!a || !(a->flags & kGameMoveAnimHold) || a->blendOut > 0.0f) return;
  const uint32_t flags = a->flags;
  const float in = a->blendIn, out = a->blendOut;
  // The flag and the time are set only for the two calls below: the first writes the times into
  // the live link, the second counts the blend-out only when the flag is set. At length 2 and
  // phase 0.5 the clip then ends at (0.2 + 1) / 2 = 0.6. The configured values are put back
  // afterwards so the next play is unchanged.
  a->flags |= kGameMoveAnimBlend;
  a->blendOut = 0.2f;
  GameMoveAnim_ApplyBlendTimes(a);
  GameMove_FitBlendOut(m);
  a->flags = (a->flags & ~kGameMoveAnimBlend) | (flags & kGameMoveAnimBlend);
  a->blendIn = in;
  a->blendOut = out;
}

// ---- the animation part -------------------------------------------------------------------

GameMoveAnim* GameMove_Anim(GameMove* m) {
  if (!m->moveAnim) {
    m->moveAnim = new GameMoveAnim();
    // Body and actor are taken once, when the part is made, so the move must already have its
    // controller by the first configuration call.
    m->moveAnim->body = GameMove_Body(m);
    if (const MoveController* c = GameMove_Controller(m)) m->moveAnim->actor = c->actor;
  }
  return m->moveAnim;
}

void GameMove_SetAnim(GameMove* m, uint32_t animId) { GameMoveAnim_SetAnimId(GameMove_Anim(m), animId); }
// Bits only accumulate here, and they stay for later plays of the same move.
void GameMoveAnim_AddPlayFlags(GameMove* m, uint32_t bits) { GameMove_Anim(m)->extraPlayFlags |= bits; }
void GameMoveAnim_SetPlayOption(GameMove* m, uint32_t value) { GameMove_Anim(m)->playOption = value; }
void GameMoveAnim_SetHold(GameMove* m, bool on) {
  GameMoveAnim* a = GameMove_Anim(m);
  a->flags = on ? (a->flags | kGameMoveAnimHold) : (a->flags & ~kGameMoveAnimHold);
}
void GameMoveAnim_ClearTracking(GameMove* m) { GameMove_Anim(m)->flags &= ~kGameMoveAnimTracking; }
void GameMoveAnim_SetBlend(GameMove* m, float blendIn, float blendOut, bool blendFlag) {
  GameMoveAnim* a = GameMove_Anim(m);
  a->blendIn = blendIn;
  a->blendOut = blendOut;
  // The blend-out time is stored either way, but an early end counts it only with this flag. With
  // the flag and a fade-in, the clip also stands still until it has faded in.
  a->flags = blendFlag ? (a->flags | kGameMoveAnimBlend) : (a->flags & ~kGameMoveAnimBlend);
}
void GameMoveAnim_SetEndPhase(GameMove* m, float end) {
  GameMoveAnim* a = GameMove_Anim(m);
  a->startPhase = 0.0f;
  a->endPhase = end;
}
void GameMoveAnim_SetControllerHandover(GameMove* m, bool on) { GameMove_Anim(m)->controllerHandover = on ? 1 : 0; }

bool GameMove_SetAnimByKey(GameMove* m, uint32_t key) {
  MoveBody* body = GameMove_Body(m);
  uint32_t normal = 0, alternate = 0, tableKey = 0;
  // A body that names no weapon tables leaves the key at 0, which skips the lookup.
  if (body->WeaponAnimKeys(&normal, &alternate)) tableKey = (body->FlagWord() & kMoveAlternateAnimTable) ? alternate : normal;
  const AttribSet* table = tableKey ? Blueprint_FindProperty(kMoveAnimTableClass, tableKey) : nullptr;
  // Only a dead body falls back to the default table, and only when no
  // table was found at all.
  if (!table && body->Health() <= 0.0f) table = Blueprint_FindProperty(kMoveAnimTableClass, kMoveAnimTableDefault);
  if (!table) return false;
  const uint32_t animId = AttribSet_GetHash(table, key, 0);
  // An id of 0 means the table has no entry for the key. Each failure returns before the clip is
  // changed, so a caller can try another key.
  if (!animId) return false;
  GameMove_SetAnim(m, animId);
  return true;
}

// ---- physics and placement ----------------------------------------------------------------

CharPhysics* GameMove_GetPhysicsWrapper(GameMove* m) { return GameMove_Body(m)->PhysicsWrapper(); }

void GameMove_ReleasePhysicsFlag(GameMove* m) {
  if (CharPhysics* wrapper = GameMove_GetPhysicsWrapper(m))
    CharPhysics_ReleaseFlag(wrapper, kMovePhysicsFlag, (m->options & kMoveOptReleaseKeepsPosition) != 0);
}

// ---- the probe ahead and the weapon stop --------------------------------------------------

bool GameMove_ProbeAhead(GameMove* m, int32_t* bodyId) {
  MoveBody* body = GameMove_Body(m);
  MoveBodyBox box;
  if (!body->IsPlayerControlled() || !body->CollisionBox(&box)) return false;
  // The bounds are in the body's own space and need not be centred on its position. Bounds from
  // (-0.4, -1.8, -0.4) to (0.4, 0, 0.4) give the centre (0, -0.9, 0) and half extents (0.4, 0.9,
  // 0.4); the centre is then turned by the orientation and added to the position.
  const Vec3 centre = Vec3_Scale(Vec3_Add(box.boundsMin, box.boundsMax), 0.5f);
  const Vec3 half = Vec3_Scale(Vec3_Sub(box.boundsMax, box.boundsMin), 0.5f);
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(Vec3_Add(box.position, Matrix3_MulVec3(box.orientation, centre)));
  q.motion = Vec4_FromVec3(Vec3_Scale(Matrix3_Column(box.orientation, 2), 0.01f));
  q.halfExtents = Vec4{half.x, half.y, half.z, 0.0f};
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(box.orientation, k));
  q.ignoreBodyA = box.bodyId;
  q.excludeMask = box.group;
  // The level takes part in the sweep, so a wall met before a body makes the answer false.
  q.flags = kShapeCastSinglePass | kShapeCastAnyBodies | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  *bodyId = r.bodyId;
  return r.bodyId != -1;
}

void GameMove_StopBusyWeapon(GameMove* m) {
  const MoveController* c = GameMove_Controller(m);
  Actor* a = c ? c->actor : nullptr;
  WeaponHolder* holder = nullptr;
  const uint32_t item = a ? Actor_GetWeaponItemOf(a, &holder) : 0;
  // Also covers a move without a controller or actor, for which the item stays 0 and the holder
  // null.
  if (!item) return;
  GameWeaponsItemState* weapons = GameWeaponsItemState_Get();
  if (!weapons->WeaponItem_IsBusy(holder, item, false)) return;
  if ((weapons->WeaponItem_ModeWord(holder, item) & 0xFu) != 1) return;
  weapons->WeaponItem_Stop(holder, item, 1, 0);
}

bool GameMove_AlignToRequest(GameMove* m, const GameMoveRequest* r) {
  const AttribSet* set = r && r->animSetKey ? Blueprint_FindProperty(kMovePlacementClass, r->animSetKey) : nullptr;
  // Without a request, a set key or a blueprint nothing has been changed yet, and the move keeps
  // its phases and blenders.
  if (!set) return false;
  GameMoveAnim_SetEndPhase(m, 1.0f);
  const float a = AttribSet_GetFloat(set, kPlacementBack, 0.0f);
  const float c = AttribSet_GetFloat(set, kPlacementSide, 0.0f);
  const float b = AttribSet_GetFloat(set, kPlacementFront, 0.0f);
  const float d = AttribSet_GetFloat(set, kPlacementDrop, 0.0f);
  const float s = AttribSet_GetFloat(set, kPlacementTimeScale, 1.0f);
  // The side axis: the direction turned a quarter turn about the vertical.
  const Vec3 dir = r->direction;
  // For the direction (0, 0, 1) this is (1, 0, 0).
  const Vec3 side{dir.z, dir.y, -dir.x};
  // With position (10, 0, 5), direction (0, 0, 1), a = 0.25, b = 1 and c = 0.5, the point is 0.75
  // back along the direction and 0.5 to the side: (10.5, 0, 4.25).
  Vec3 point = Vec3_Add(Vec3_Sub(r->position, Vec3_Scale(dir, b - a)), Vec3_Scale(side, c));
  point.y += d;  // y points down: lowered by d
  // The length comes from the clip chosen so far, so the animation has to be set before this call;
  // otherwise the fallback clip's length is used.
  const float duration = GameMoveAnim_GetAnimLength(GameMove_Anim(m)) * s;

  // Replaces a blender from an earlier alignment. Call this before GameMove_Enter, which starts
  // the new blenders and points the engine at them; after entry the engine would still hold the
  // deleted one.
  delete m->positionBlender;
  m->positionBlender = new RootPositionBlender(m);
  m->positionBlender->duration = duration;
  m->positionBlender->target = point;
  // Leaves 0x40 as the only bit in the 0x1E0 field. It is non-zero, so GameMove_StepAnim supplies
  // the clip's end position when the part samples its end pose.
  m->positionBlender->flags = (m->positionBlender->flags & ~0x1A0u) | 0x40u | kPosBlendTimed;

  delete m->rotationBlender;
  m->rotationBlender = new RootRotationBlender(m);
  m->rotationBlender->tolerance = 1e-6f;
  m->rotationBlender->duration = duration;
  Matrix3 facing;
  // The direction is negated: the body ends up facing against the request's direction.
  Matrix3_FromDirection(&facing, Vec3_Neg(dir));
  Matrix3_ToQuat(&m->rotationBlender->target, facing);
  m->rotationBlender->flags |= kRotBlendTimed;
  return true;
}
