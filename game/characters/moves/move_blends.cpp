/*
 * Builds the root blends a move hands to GameMove_Enter and answers small questions about its
 * actor and clip. The readers return null or 0 when a link is absent, so moves can call them
 * without checking for a clip or controller first.
 */
#include "game/characters/moves/move_blends.h"

#include <cmath>

#include "animation/moves/root_blends.h"
#include "animation/playback/anim_node.h"
#include "foundation/math/matrix3.h"
#include "animation/character/char_anim_ctrl.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"

namespace {
constexpr uint32_t kPositionControl = 516;  // snap, velocity kept
constexpr uint32_t kRotationControl = 4;    // snap
}  // namespace

void GameMove_MakePositionBlend(GameMove* m, const Vec3& target, float duration, uint32_t kind) {
  // The move owns its blender, and one left from an earlier run is deleted before being replaced.
  delete m->positionBlender;
  m->positionBlender = new RootPositionBlender(m);
  m->positionBlender->target = target;
  m->positionBlender->duration = duration;
  // The mask lets only interpolation bits through, so a caller's kind cannot alter the control
  // bits: 0x40 passes, while 0x4 is dropped.
  m->positionBlender->flags = kPositionControl | kPosBlendTimed | (kind & 0x1E0u);
}

void GameMove_MakeRotationBlend(GameMove* m, const Quat& target, float duration, uint32_t kind) {
  delete m->rotationBlender;
  m->rotationBlender = new RootRotationBlender(m);
  m->rotationBlender->tolerance = 1e-6f;
  m->rotationBlender->target = target;
  m->rotationBlender->duration = duration;
  // The rotation mask differs from the position one, so a position kind such as 0x40 would be
  // dropped to 0 here.
  m->rotationBlender->flags = kRotationControl | kRotBlendTimed | (kind & 0x780u);
}

void GameMove_MakeRotationBlendToMatrix(GameMove* m, const Matrix3& target, float duration, uint32_t kind) {
  Quat q;
  Matrix3_ToQuat(&q, target);
  GameMove_MakeRotationBlend(m, q, duration, kind);
}

Actor* GameMove_Actor(const GameMove* m) {
  const MoveController* c = GameMove_Controller(m);
  return c ? c->actor : nullptr;
}

float GameMove_AnimLength(GameMove* m) { return m->moveAnim ? GameMoveAnim_GetAnimLength(m->moveAnim) : 0.0f; }

float GameMove_AnimPhase(const GameMove* m) { return m->moveAnim ? m->moveAnim->NormalisedTime() : 0.0f; }

uint32_t GameMove_AnimEvents(const GameMove* m) {
  // Events come from the playing instance, so they read 0 before the clip starts and after it is
  // gone.
  AnimInstance* inst = m->moveAnim ? GameMoveAnim_GetInstance(m->moveAnim) : nullptr;
  return inst ? inst->GetMarkerBits() : 0;
}

Vec3 Vec3_FlatNormal(const Vec3& v) {
  Vec3 f{v.x, 0.0f, v.z};
  const float l = std::sqrt(f.x * f.x + f.z * f.z);
  // The test avoids dividing by zero for a vertical or zero vector. For example (3, 5, 4) has flat
  // length 5 and gives (0.6, 0, 0.8).
  if (l > 0.0f) f = Vec3{f.x / l, 0.0f, f.z / l};
  return f;
}

void GameMove_StopOverlayAnims(Actor* a, bool immediate) {
  if (CharAnimCtrl* c = a ? a->animController : nullptr) CharAnimCtrl_StopFlinches(c, immediate);
}

bool GameMoveRequest_IsFinite(const GameMoveRequest* r) {
  const Vec3* vectors[3] = {&r->position, &r->direction, &r->vector};
  for (const Vec3* v : vectors)
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  return true;
}
