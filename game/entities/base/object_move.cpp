/*
 * Plays a clip on an object's body as an engine move and can blend the root towards a target
 * position and rotation. GameEntityBody_CreateObjectMove sets up the animation component, the
 * manager and the move. Enter leads to ObjectMove_Start, which replaces the clip player and
 * chooses the blenders before it enters the engine move. Stop and End finish the engine move first
 * and then fade out the component's rows.
 */
#include "game/entities/base/object_move.h"

#include <new>

#include "animation/assets/object_anim_component.h"
#include "animation/model/attach_node.h"
#include "animation/moves/move_anim_asset.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "game/entities/base/game_entity_body.h"

namespace {
// The body's own components are object-animation components (it makes
// them through GameEntityBody_CreateAnimComponent).
ObjectAnimComponent* ObjectMoveComponent(const ObjectMove* m) {
  // Without a manager or an owner the result is null, which ObjectMove_FadeRows accepts.
  GameObject* owner = m->manager ? m->manager->owner : nullptr;
  return owner ? static_cast<ObjectAnimComponent*>(owner->animComponent) : nullptr;
}
}  // namespace

ObjectMove::ObjectMove(MoveManager* m) : targetPositionBlend(this), targetRotationBlend(this) {
  EngineMove_Construct(this, m, kAnimTemplateMoveId);
  targetRotationBlend.tolerance = kObjectMoveRotationTolerance;
}

ObjectMove::~ObjectMove() {
  // anim can point at the same object as player, which this move owns, so it is cleared before the
  // delete leaves it dangling.
  if (anim == player) anim = nullptr;
  delete player;
}

bool ObjectMove::Enter(const MoveRequest* r) {
  // The request is reinterpreted, not converted, so callers must pass an AnimTemplateStartRequest.
  return ObjectMove_Start(this, reinterpret_cast<const AnimTemplateStartRequest*>(r));
}

void ObjectMove::Stop() {
  EngineMove_Stop(this);
  ObjectMove_FadeRows(ObjectMoveComponent(this), player);
}

void ObjectMove::End() {
  EngineMove_End(this);
  ObjectMove_FadeRows(ObjectMoveComponent(this), player);
}

float ObjectMove_BlendTime(float length, float startFraction) {
  const float d = length * (1.0f - startFraction);
  return d > kObjectMoveMinBlend ? d : kObjectMoveMinBlend;
}

void ObjectMove_FadeRows(ObjectAnimComponent* component, const AssetMoveAnim* player) {
  if (!component) return;
  float w = 0.0f;
  // The rows fade over the clip's own time only if it has a blend kind; otherwise the time is 0.
  if (player && player->currentClip && player->currentClip->blendKind != 0) w = player->currentClip->fadeOutTime;
  for (uint32_t row = 0; row < component->rowCount; ++row) ObjectAnimComponent_FadeOutRow(component, row, w);
}

bool ObjectMove_Start(ObjectMove* m, const AnimTemplateStartRequest* r) {
  if (!r) return false;
  if (m->anim == m->player) m->anim = nullptr;
  delete m->player;
  m->player = new (std::nothrow) AssetMoveAnim();
  AssetMoveAnim* p = m->player;
  if (!p) return false;
  MoveAnim_Construct(p, ObjectMoveComponent(m), r->assetId, r->layer, r->nodeId);
  // Released, the clip stays on the model: the component fades it out.
  p->flags |= kMoveAnimKeepInstance;
  // clipStart is a fraction of the clip, not a time: 0.25 of a duration of 2 starts at 0.5.
  p->elapsed = r->clipStart * p->duration;
  p->ownerMove = m;
  m->anim = p;
  if (m->manager && m->manager->owner) m->manager->model = AttachNode_AsModelInstance(m->manager->owner->GetModelInstance());

  const bool useTarget = r->flagBit2 != 0, externalTarget = r->flagBit0 != 0;
  m->positionBlend = nullptr;
  m->rotationBlend = nullptr;
  if (!useTarget) {
    m->flags = (m->flags & ~0x1C000u) | 0x2000u;
  } else {
    m->flags = (m->flags & ~0x1BC00u) | 0x4200u;
    // With an external target the flags still announce one, but both blend pointers stay null
    // here.
    if (!externalTarget) {
      const float d = ObjectMove_BlendTime(p->duration, r->clipStart);
      RootRotationBlender& rot = m->targetRotationBlend;
      RootRotationBlend_Reset(&rot);
      // Timed, towards the target, about the reference axis.
      rot.flags = (rot.flags & ~0x600u) | 0x180u | kRotBlendTimed | 0x2u | 0x40u;
      rot.duration = d;
      rot.target = Quat{r->rotation[0], r->rotation[1], r->rotation[2], r->rotation[3]};
      rot.referenceDirection = Vec3{0, 1, 0};
      RootPositionBlender& pos = m->targetPositionBlend;
      RootPositionBlend_Reset(&pos);
      pos.flags = (pos.flags & ~0x180u) | 0x60u | kPosBlendTimed | 0x2u;
      pos.duration = d;
      pos.target = Vec3{r->position[0], r->position[1], r->position[2]};
      m->rotationBlend = &rot;
      m->positionBlend = &pos;
    }
  }
  return EngineMove_Enter(m, reinterpret_cast<const MoveRequest*>(r));
}

bool GameEntityBody_CreateObjectMove(GameEntityBody* b) {
  if (!b) return false;
  if (!b->animComponent) b->animComponent = b->CreateAnimComponent();
  if (!b->animComponent) return false;
  // A body that already has a move manager counts as done, so calling this twice creates nothing
  // new.
  if (b->moveManager) return true;
  MoveManager* manager = new (std::nothrow) MoveManager(b);
  if (!manager) return false;
  manager->model = AttachNode_AsModelInstance(b->GetModelInstance());
  // The manager owns the move from here on (its move tree).
  if (!new (std::nothrow) ObjectMove(manager)) {
    delete manager;
    return false;
  }
  // Both pointers are set only once the move exists, so a failed call leaves no deleted manager on
  // the body.
  b->objectMoveManager = manager;
  b->moveManager = manager;
  return true;
}

uint32_t GameEntityBody::PendingCommandCount() {
  if (!moveManager) return 0;
  const EngineMove* current = moveManager->current;
  // Ranges from 0 to 2: a pending message and a current move that has not ended count one each.
  return (moveManager->pendingMessage ? 1u : 0u) + (current && !(current->flags & kMoveEnded) ? 1u : 0u);
}

uint32_t GameEntityBody::RunningCommandType() {
  const EngineMove* current = moveManager ? moveManager->current : nullptr;
  return current && !(current->flags & kMoveEnded) ? current->moveId : 0u;
}
