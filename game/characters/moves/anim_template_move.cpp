/*
 * Plays an object-animation template as a move and can carry the body to a target while it runs.
 * Enter builds a new clip from the start request, picks one of three sources for the root's
 * transform and then hands over to the shared GameMove start. Stop and End first run the shared
 * ending and then fade the clip's rows. For a target supplied from outside, the controller
 * forwards points that are written straight into the manager's motion.
 */
#include "game/characters/moves/anim_template_move.h"

#include <new>

#include "animation/assets/object_anim_component.h"
#include "animation/moves/move_anim_asset.h"
#include "animation/moves/move_manager.h"
#include "foundation/math/matrix3.h"
#include "game/entities/base/object_move.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"

namespace {
void AnimTemplateSetRowWeights(AnimTemplateMove* m) {
  ObjectMove_FadeRows(GameMove_Body(m)->AnimComponent(), m->templateSource);
}
}  // namespace

AnimTemplateMove::AnimTemplateMove(MoveController* c) {
  GameMove_Construct(this, c, kAnimTemplateMoveId);
  targetPositionBlend.move = this;
  targetRotationBlend.move = this;
  targetRotationBlend.tolerance = 1e-6f;
}

AnimTemplateMove::~AnimTemplateMove() {
  // anim may point at the owned clip, so it is cleared before the delete and no later destructor
  // step can reach freed memory through it.
  if (anim == templateSource) anim = nullptr;
  delete templateSource;
}

bool AnimTemplateMove::Enter(const MoveRequest* r) {
  return AnimTemplateMove_Enter(this, reinterpret_cast<const AnimTemplateStartRequest*>(r));
}
void AnimTemplateMove::Stop() { AnimTemplateMove_Exit(this); }
void AnimTemplateMove::End() { AnimTemplateMove_End(this); }

bool ActorAnimTemplateMove::Enter(const MoveRequest* r) {
  GameMove_Body(this)->SetAttachSlotState(0, 1);
  return AnimTemplateMove::Enter(r);
}

void ActorAnimTemplateMove::OnControllerForward(const Vec3& point, const Matrix3& rotation) {
  ActorAnimTemplateMove_SetTarget(this, point, rotation);
}

float AnimTemplateMove_BlendTime(float length, float startFraction) { return ObjectMove_BlendTime(length, startFraction); }

bool AnimTemplateMove_Enter(AnimTemplateMove* m, const AnimTemplateStartRequest* r) {
  if (!r) return false;
  // A restart drops the alias before the old clip is deleted. If the allocation then fails, anim
  // is already null and the start is refused.
  if (m->anim == m->templateSource) m->anim = nullptr;
  delete m->templateSource;
  m->templateSource = new (std::nothrow) AssetMoveAnim();
  AssetMoveAnim* src = m->templateSource;
  if (!src) return false;
  MoveAnim_Construct(src, GameMove_Body(m)->AnimComponent(), r->assetId, r->layer, r->nodeId);
  // Released, the clip stays on the model: the component fades it out.
  src->flags |= kMoveAnimKeepInstance;
  // clipStart is a fraction of the clip, not seconds: 0.25 of a 2 s clip starts at 0.5 s.
  src->elapsed = r->clipStart * src->duration;
  src->ownerMove = m;
  m->anim = src;

  // flagBit2 decides first. With it clear, flagBit0 has no effect and the request's position and
  // rotation are never read.
  const bool useTarget = r->flagBit2 != 0, externalTarget = r->flagBit0 != 0;
  if (!useTarget) {
    m->flags = (m->flags & ~0x1C000u) | 0x2000u;
  } else if (externalTarget) {
    m->flags = (m->flags & ~0x1BC00u) | 0x4200u;
  } else {
    // Both blends share this time, so position and rotation arrive together.
    const float d = AnimTemplateMove_BlendTime(src->duration, r->clipStart);
    RootRotationBlender& rot = m->targetRotationBlend;
    rot.flags = (rot.flags & ~0x600u) | 0x180u;
    rot.flags |= kRotBlendTimed;
    rot.duration = d;
    rot.flags |= 0x2;
    rot.target = Quat{r->rotation[0], r->rotation[1], r->rotation[2], r->rotation[3]};
    rot.flags |= 0x40;
    rot.referenceDirection = Vec3{0, 1, 0};
    RootPositionBlender& pos = m->targetPositionBlend;
    pos.flags = (pos.flags & ~0x180u) | 0x60u;
    pos.flags |= kPosBlendTimed;
    pos.duration = d;
    pos.flags |= 0x2;
    pos.target = Vec3{r->position[0], r->position[1], r->position[2]};
    // The base class gets the addresses of member blenders, which live as long as the move, so
    // nothing is allocated here.
    m->rotationBlend = &rot;
    m->flags = (m->flags & ~0x1C00u) | 0x200u;
    m->positionBlend = &pos;
    m->flags = (m->flags & ~0x1A000u) | 0x4000u;
  }
  return GameMove_Enter(m, reinterpret_cast<const MoveRequest*>(r));
}

void AnimTemplateMove_Exit(AnimTemplateMove* m) {
  GameMove_Exit(m);
  AnimTemplateSetRowWeights(m);
}

void AnimTemplateMove_End(AnimTemplateMove* m) {
  GameMove_End(m);
  AnimTemplateSetRowWeights(m);
}

void ActorAnimTemplateMove_SetTarget(ActorAnimTemplateMove* m, const Vec3& point, const Matrix3& rotation) {
  if (!m->manager) return;
  MoveMotion& motion = m->manager->motion;
  // The old values must be saved before they are overwritten, or previous and present would be
  // equal and the step between them lost.
  motion.previousPosition = motion.position;
  motion.position = point;
  motion.previousOrientation = motion.orientation;
  Matrix3_ToQuat(&motion.orientation, rotation);
}
