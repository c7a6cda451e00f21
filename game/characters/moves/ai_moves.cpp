#include "game/characters/moves/ai_moves.h"

#include <cmath>

#include "animation/moves/root_blends.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_controller.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kMoveOptPositioned = 0x10;
constexpr uint32_t kMoveOptOwnSlot = 0x1000;
constexpr float kAnchorLeaveDistanceSq = 1.0f;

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

uint32_t PositionedMove_PositionKind(uint32_t mode) { return (mode & 0xF) * 0x20; }
uint32_t PositionedMove_RotationKind(uint32_t mode) { return (mode & 0xF) * 0x80; }

PositionedMove::PositionedMove(MoveController* c, const char* n) : name(n) {
  GameMove_Construct(this, c, NameHash_Compute(n));
}

bool PositionedMove::Enter(const MoveRequest* request) {
  Actor* self = GameMove_Actor(this);
  if (self) self->facing[0].state = 1;
  if (request) {
    // The controller's copy is zero beyond what the sender wrote.
    const auto* r = reinterpret_cast<const PositionedMoveRequest*>(request);
    if (r->animId) {
      GameMove_SetAnim(this, r->animId);
      GameMoveAnim_SetHold(this, r->hold != 0);
      GameMoveAnim_SetBlend(this, r->blendIn, r->blendOut, r->blendFlag != 0);
      GameMoveAnim_AddPlayFlags(this, 0x40);
      GameMoveAnim_SetControllerHandover(this, r->controllerHandover != 0);
      SetPose(this, r->poseKey0, r->poseKey2);
    }
    options |= kMoveOptPositioned;
    const float c = r->useAnimLength ? GameMove_AnimLength(this) : r->duration;
    Matrix3 target;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) target.m[i][j] = r->rotation[i][j];
    GameMove_MakeRotationBlendToMatrix(this, target, c, PositionedMove_RotationKind(r->rotationMode));
    GameMove_MakePositionBlend(this, r->position, c, PositionedMove_PositionKind(r->positionMode));
    if (self && Actor_IsPlayerBody(self) && !HasAnimation(this)) {
      const float distance = Vec3_Length(Vec3_Sub(r->position, self->GetPosition()));
      positionBlender->duration =
          distance * (Actor_IsStance(self, 2) ? kGlideSecondsPerMetreStanding : kGlideSecondsPerMetre);
    }
    flags = r->loop ? (flags | kMovePersistent) : (flags & ~kMovePersistent);
  }
  return GameMove_Enter(this, request);
}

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
  anchor = self ? self->GetPosition() : Vec3{0, 0, 0};
  return GameMove_Enter(this, request);
}

EngineMove* AICoverIdleMove::Update() {
  // Pushed off its spot: the idle is over.
  if (const Actor* self = GameMove_Actor(this)) {
    const Vec3 d = Vec3_Sub(const_cast<Actor*>(self)->GetPosition(), anchor);
    if (Vec3_Dot(d, d) > kAnchorLeaveDistanceSq) {
      Stop();
      return nullptr;
    }
  }
  return GameMove_Update(this);
}
